// The update check: version order, build coercion, platform keys, the evaluation of manifests, the
// cache file's time stamps, and whole checks against an HTTPS server on 127.0.0.1 that the test
// starts with a certificate authority of its own.
#include "updates/ReleaseVersion.h"
#include "updates/UpdateChecker.h"
#include "updates/UpdateManifestRules.h"
#include "updates/UpdatePlatform.h"
#include "updates/UpdateTimestamps.h"

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using Kind = UpdateDecision::Kind;
using System = UpdatePlatformFacts::System;

// Lets the test tables carry these enumerations as columns. The macro has to stand at global
// scope, so it comes before the unnamed namespace.
Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(System)

namespace {

// Malformed text makes parse throw, so this helper is meant for literals known to be valid JSON.
UpdateManifest json(const char* text)
{
    return UpdateManifest::parse(text);
}

// A file that can't be opened gives empty bytes, just like an empty file. Tests that care about
// the difference ask QFile::exists.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Truncation keeps the tail of a longer old file from staying behind. The file is closed when f
// goes out of scope, so the bytes are on disk before a checker is started.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    f.write(bytes);
}

// Local wall-clock time some minutes ago, in the cache file's form.
QByteArray localTimeMinutesAgo(int minutes)
{
    // A negative number gives a time in the future, which cacheUse_data uses with -30. The text
    // carries no zone, since parseLocalTimestamp refuses one.
    return QDateTime::currentDateTime().addSecs(-60 * minutes).toString(u"yyyy-MM-dd'T'HH:mm:ss"_s).toUtf8();
}

// Puts the pieces together without escaping, so that rows can pass odd times. data has to be JSON
// text of its own, such as an object, and not a bare string.
QByteArray cacheFileText(const QByteArray& cachedAt, bool beta, const QByteArray& data)
{
    return "{\"cached_at\": \"" + cachedAt + "\", \"is_beta_check\": " + (beta ? "true" : "false")
        + ", \"data\": " + data + "}";
}

// An HTTP/1.1 server over TLS that answers each path from a table and records what it was asked.
class TestHttpsServer : public QObject
{
public:
    // One canned answer. The defaults describe an empty JSON reply with status 200, and the
    // factories below change what a test needs.
    struct Response
    {
        int status = 200;
        QByteArray reason = "OK";
        QByteArray contentType = "application/json";
        QByteArray body;
        QByteArray location;
        bool hang = false; // read the request, never answer

        static Response answer(int status, const QByteArray& reason, const QByteArray& type, const QByteArray& body)
        {
            Response r;
            r.status = status;
            r.reason = reason;
            r.contentType = type;
            r.body = body;
            return r;
        }
        // An empty body and a Location line; read() sends that line just when location isn't
        // empty.
        static Response redirect(const QByteArray& location)
        {
            Response r = answer(302, "Found", "text/plain", {});
            r.location = location;
            return r;
        }
        static Response silence()
        {
            Response r;
            r.hang = true;
            return r;
        }
    };
    struct Request
    {
        QByteArray path;
        QHash<QByteArray, QByteArray> headers; // names in lower case
    };

    // Sets up TLS before listening, so that the first connection already finds the certificate. No
    // port is named, so the system picks a free one and parallel test runs don't collide.
    bool listen(const QSslCertificate& certificate, const QSslKey& key)
    {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(certificate);
        tls.setPrivateKey(key);
        // The server asks the client for no certificate. This has no bearing on the client, which
        // still checks the server's.
        tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        m_server.setSslConfiguration(tls);
        // QSslServer hands a connection over once its handshake is done.
        connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, &TestHttpsServer::accept);
        return m_server.listen(QHostAddress::LocalHost);
    }

    // Valid after listen() has succeeded, since the port isn't known earlier.
    QUrl url(const QString& path) const
    {
        return QUrl(u"https://127.0.0.1:%1%2"_s.arg(m_server.serverPort()).arg(path));
    }

    // A second call for the same path replaces the first answer.
    void route(const QByteArray& path, const Response& response) { m_routes.insert(path, response); }
    void serveJson(const QByteArray& path, const QByteArray& body)
    {
        route(path, Response::answer(200, "OK", "application/json", body));
    }

    // In order of arrival, including requests for unknown paths and those left unanswered, so its
    // size tells how often a checker really asked.
    QList<Request> requests;

private:
    // One signal can stand for several waiting connections, hence the loop until none is left.
    void accept()
    {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            // The request may have come in with the handshake, before the connection was handed over.
            read(socket);
        }
    }

    void read(QTcpSocket* socket)
    {
        // A request can arrive in pieces, so the bytes are gathered for each socket until the
        // blank line that ends the headers. What has come so far stays in the buffer for the next
        // readyRead.
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        // Splitting at the newline leaves the CR on each line; trimming the header values removes
        // it. In the first line the path is the second word, so the CR at its end does no harm.
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        // Emptied once the lines are copied out. Without this, another readyRead would find the
        // same request again, record it twice and answer it twice.
        buffer.clear();
        Request request;
        request.path = lines.value(0).split(' ').value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            // Cuts at the first colon, so a value with a colon of its own, such as a host with a
            // port, stays whole. Lines without a name before the colon are skipped.
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        // Recorded before the answer is chosen, so that a request that is left hanging still
        // counts in timesOut.
        requests.append(request);

        // A path without a route gets a 404, so a checker that asks for the wrong address fails in
        // a way the test can see.
        const Response response
            = m_routes.value(request.path, Response::answer(404, "Not Found", "text/plain", "nothing here"));
        if (response.hang)
            return;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + response.reason + "\r\n";
        head += "Content-Type: " + response.contentType + "\r\n";
        head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        if (!response.location.isEmpty())
            head += "Location: " + response.location + "\r\n";
        head += "Connection: close\r\n\r\n";
        // disconnectFromHost closes after the pending bytes are written, so the answer isn't cut
        // short. The announced length and "Connection: close" tell the client where the body ends.
        socket->write(head + response.body);
        socket->disconnectFromHost();
    }

    QSslServer m_server;
    QHash<QByteArray, Response> m_routes;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};

// What a check reported. count covers the three signals together, so a checker that reports two
// different outcomes shows up as 2.
struct Outcome
{
    QString signal; // "updateAvailable", "noUpdateAvailable", "checkFailed", or "none"
    UpdateManifest manifest;
    QString text;
    int count = 0;
};

// Runs a checker to its end and gives its one outcome; the event loop keeps the test's servers going.
Outcome runCheck(UpdateChecker& checker)
{
    // Stays "none" if the time limit ends the loop before a signal comes, and the comparison of
    // signal then fails with that word.
    Outcome outcome {u"none"_s, {}, {}, 0};
    QEventLoop loop;
    // With the loop as receiver, the lambdas run in this thread even when the checker emits from
    // its own, so outcome needs no lock. The connections end with the loop, before the references
    // they hold become invalid.
    QObject::connect(&checker, &UpdateChecker::updateAvailable, &loop, [&](const UpdateManifest& manifest) {
        // The old count is read before the assignment, so it survives the replacement of the other
        // members.
        outcome = {u"updateAvailable"_s, manifest, {}, outcome.count + 1};
        loop.quit();
    });
    QObject::connect(&checker, &UpdateChecker::noUpdateAvailable, &loop, [&](const QString& version) {
        outcome = {u"noUpdateAvailable"_s, {}, version, outcome.count + 1};
        loop.quit();
    });
    QObject::connect(&checker, &UpdateChecker::checkFailed, &loop, [&](const QString& message) {
        outcome = {u"checkFailed"_s, {}, message, outcome.count + 1};
        loop.quit();
    });
    // Far above every time-out used here: reaching it means the checker hung.
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    // Started after the connections are made, so that no signal can be missed.
    checker.start();
    // The test's HTTPS server lives in this thread too. Blocking here instead of running the loop
    // would leave the checker without an answer.
    loop.exec();
    // The signal can come before the thread has finished. Waiting for its end lets callers destroy
    // the checker afterwards.
    checker.wait(QDeadlineTimer(20000));
    // A second signal would be queued by now.
    QCoreApplication::processEvents();
    return outcome;
}

} // namespace

// Lets outcomesOverHttps_data use whole answers as a column. It has to follow the full definition
// of the type.
Q_DECLARE_METATYPE(TestHttpsServer::Response)

class TestUpdateChecker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Runs before each test function and each of its data rows, so no route, recorded request or
    // cache file is carried over from one row to the next.
    void init();

    void versionOrder_data();
    void versionOrder();
    void invalidVersions_data();
    void invalidVersions();
    void buildCoercion_data();
    void buildCoercion();
    void platformKeys_data();
    void platformKeys();
    void evaluation_data();
    void evaluation();
    void timestamps();

    void outcomesOverHttps_data();
    void outcomesOverHttps();
    void sendsUserAgentAndFollowsRedirects();
    void refusesUntrustedCertificate();
    void timesOut_data();
    void timesOut();
    void cacheUse_data();
    void cacheUse();
    void cacheFileIsExact();
    void unusableCacheFolder();

private:
    // The defaults describe the usual check: cache in use, no beta, running version 1.4.0, ten
    // seconds of patience. Tests name just what differs.
    UpdateChecker* makeChecker(const QString& path, bool useCache = true, bool beta = false,
                               const QString& version = u"1.4.0"_s,
                               std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Repeats the name that the checker uses inside its cache folder; the two have to agree, or
    // cacheUse would prepare a file that is not read.
    QString cacheFile() const { return m_cacheDir->filePath(u"update_cache.json"_s); }

    QTemporaryDir m_certDir;
    QSslCertificate m_ca;
    QSslCertificate m_serverCert;
    QSslKey m_serverKey;
    // The checkers are declared after the server and the cache folder, so at the end they are
    // destroyed first, while both still exist.
    std::unique_ptr<TestHttpsServer> m_server;
    std::unique_ptr<QTemporaryDir> m_cacheDir;
    std::vector<std::unique_ptr<UpdateChecker>> m_checkers;
    QString m_key; // this system's PlatformKey
};

void TestUpdateChecker::initTestCase()
{
    // A certificate authority of the test's own and a server certificate for 127.0.0.1 signed by it.
    QVERIFY(m_certDir.isValid());
    const QString dir = m_certDir.path();
    // The client compares the address it asked for with this extension, so the IP address has to
    // be listed here. Without it the handshake would fail although the authority is known.
    writeFile(dir + u"/server.ext"_s,
              "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n");
    // The order matters: the first step makes the authority, the second a key and a request for
    // the server, and the third signs that request with the authority's key. The certificates are
    // made anew for each run of the program and last two days.
    const QList<QStringList> steps {
        {u"req"_s, u"-x509"_s, u"-newkey"_s, u"ec"_s, u"-pkeyopt"_s, u"ec_paramgen_curve:prime256v1"_s, u"-nodes"_s,
         u"-keyout"_s, u"ca.key"_s, u"-out"_s, u"ca.pem"_s, u"-days"_s, u"2"_s, u"-subj"_s, u"/CN=Zizezir Test CA"_s,
         u"-addext"_s, u"basicConstraints=critical,CA:TRUE"_s, u"-addext"_s,
         u"keyUsage=critical,keyCertSign,cRLSign"_s},
        {u"req"_s, u"-newkey"_s, u"ec"_s, u"-pkeyopt"_s, u"ec_paramgen_curve:prime256v1"_s, u"-nodes"_s, u"-keyout"_s,
         u"server.key"_s, u"-out"_s, u"server.csr"_s, u"-subj"_s, u"/CN=127.0.0.1"_s},
        {u"x509"_s, u"-req"_s, u"-in"_s, u"server.csr"_s, u"-CA"_s, u"ca.pem"_s, u"-CAkey"_s, u"ca.key"_s,
         u"-CAcreateserial"_s, u"-out"_s, u"server.pem"_s, u"-days"_s, u"2"_s, u"-extfile"_s, u"server.ext"_s},
    };
    for (const QStringList& args : steps) {
        QProcess openssl;
        // The steps name their files without a folder, so they are written and found here. The
        // folder is removed with the test object.
        openssl.setWorkingDirectory(dir);
        openssl.start(u"openssl"_s, args);
        // Also false if openssl can't be started, so a missing program ends here and not in a
        // puzzling failure further on.
        QVERIFY2(openssl.waitForFinished(30000), "openssl did not finish");
        QVERIFY2(openssl.exitStatus() == QProcess::NormalExit && openssl.exitCode() == 0,
                 openssl.readAllStandardError().constData());
    }
    m_ca = QSslCertificate(readFile(dir + u"/ca.pem"_s));
    m_serverCert = QSslCertificate(readFile(dir + u"/server.pem"_s));
    m_serverKey = QSslKey(readFile(dir + u"/server.key"_s), QSsl::Ec);
    // A file that couldn't be read or parsed gives a null object. Checked here, it stops the tests
    // before they fail one by one on handshakes.
    QVERIFY(!m_ca.isNull() && !m_serverCert.isNull() && !m_serverKey.isNull());
    QVERIFY2(QSslSocket::supportsSsl(), "no TLS backend");
    m_key = UpdateCheck::_get_platform_name();
}

void TestUpdateChecker::init()
{
    // Checkers of the previous test go first, since they were made with the address of the old
    // server and the path of the old folder that are replaced next.
    m_checkers.clear();
    m_server = std::make_unique<TestHttpsServer>();
    QVERIFY(m_server->listen(m_serverCert, m_serverKey));
    m_cacheDir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_cacheDir->isValid());
}

// The member list owns the checker; the pointer is on loan and valid until the next init().
// Because the list holds pointers, a further call doesn't move checkers made before. The test's
// authority is passed along, so the handshake with m_server succeeds.
UpdateChecker* TestUpdateChecker::makeChecker(const QString& path, bool useCache, bool beta, const QString& version,
                                              std::chrono::milliseconds timeout)
{
    m_checkers.push_back(std::make_unique<UpdateChecker>(version, beta, m_cacheDir->path(), timeout, useCache,
                                                         UpdateChecker::Server {m_server->url(path), {m_ca}}));
    return m_checkers.back().get();
}

// ---------------------------------------------------------------------------------------------------------------
// Pure rules

void TestUpdateChecker::versionOrder_data()
{
    // Each row is read in both directions by versionOrder, so a pair need not be listed the other
    // way round.
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("order"); // -1: a < b, 0: equal, 1: a > b

    QTest::addRow("missing trailing numbers are 0") << u"1.4"_s << u"1.4.0"_s << 0;
    // As text or as a decimal fraction 1.10 would be the smaller; compared as whole numbers, 10 is
    // above 9.
    QTest::addRow("numbers compare as numbers") << u"1.10"_s << u"1.9"_s << 1;
    QTest::addRow("leading zeros") << u"1.01"_s << u"1.1"_s << 0;
    // The first number has one digit more. Compared as text the nines would win, and a fixed-size
    // integer could overflow.
    QTest::addRow("huge numbers") << u"1.100000000000000000000"_s << u"1.99999999999999999999"_s << 1;
    QTest::addRow("v prefix and blanks") << u"  v1.4.0 "_s << u"1.4.0"_s << 0;
    QTest::addRow("beta before release") << u"1.5.0-beta1"_s << u"1.5.0"_s << -1;
    QTest::addRow("beta spelled b") << u"1.5.0-BETA1"_s << u"1.5.0b1"_s << 0;
    QTest::addRow("alpha without number") << u"1.5alpha"_s << u"1.5a0"_s << 0;
    QTest::addRow("c, pre, preview are rc") << u"1.0c1"_s << u"1.0rc1"_s << 0;
    QTest::addRow("pre is rc") << u"1.0.pre_2"_s << u"1.0rc2"_s << 0;
    QTest::addRow("preview is rc") << u"1.0-preview3"_s << u"1.0rc3"_s << 0;
    QTest::addRow("a before b") << u"1.0a9"_s << u"1.0b1"_s << -1;
    QTest::addRow("b before rc") << u"1.0b9"_s << u"1.0rc1"_s << -1;
    QTest::addRow("pre-release numbers") << u"1.0rc2"_s << u"1.0rc10"_s << -1;
    QTest::addRow("rc before release") << u"1.0rc9"_s << u"1.0"_s << -1;
    QTest::addRow("dev of release first") << u"1.0.dev1"_s << u"1.0a1"_s << -1;
    QTest::addRow("dev numbers") << u"1.0.dev2"_s << u"1.0.dev10"_s << -1;
    QTest::addRow("dev of a pre-release") << u"1.0a1.dev1"_s << u"1.0a1"_s << -1;
    // With the row before, this fixes a development version between two pre-releases: 1.0a0, then
    // 1.0a1.dev1, then 1.0a1.
    QTest::addRow("dev of a pre-release after the one before") << u"1.0a1.dev1"_s << u"1.0a0"_s << 1;
    QTest::addRow("release before post") << u"1.0"_s << u"1.0.post1"_s << -1;
    // A dash followed by a bare number means a post-release, not a pre-release, so 1.0-1 is newer
    // than 1.0.
    QTest::addRow("post by dash") << u"1.0-1"_s << u"1.0.post1"_s << 0;
    QTest::addRow("post spelled rev") << u"1.0rev2"_s << u"1.0.post2"_s << 0;
    QTest::addRow("post spelled r without number") << u"1.0r"_s << u"1.0post0"_s << 0;
    QTest::addRow("dev of a post") << u"1.0.post1.dev1"_s << u"1.0.post1"_s << -1;
    QTest::addRow("dev of a post after the release") << u"1.0.post1.dev1"_s << u"1.0"_s << 1;
    QTest::addRow("dev separators") << u"1.0_dev"_s << u"1.0.dev0"_s << 0;
    // The epoch outweighs the numbers after it, so 1!0.1 is above 2.0 although 0.1 is below it.
    QTest::addRow("epoch first") << u"1!0.1"_s << u"2.0"_s << 1;
    QTest::addRow("epoch 0 is none") << u"0!2.0"_s << u"2.0"_s << 0;
    QTest::addRow("local after plain") << u"1.0+local"_s << u"1.0"_s << 1;
    // With the row before, a local version lies between its release and the first post-release:
    // 1.0, then 1.0+local, then 1.0.post0.
    QTest::addRow("local before next post") << u"1.0+local"_s << u"1.0.post0"_s << -1;
    QTest::addRow("local letters before numbers") << u"1.0+abc"_s << u"1.0+1"_s << -1;
    QTest::addRow("local longer after prefix") << u"1.0+1.a"_s << u"1.0+1"_s << 1;
    QTest::addRow("local separators and case") << u"1.0+Ubuntu-1"_s << u"1.0+ubuntu.1"_s << 0;
}

void TestUpdateChecker::versionOrder()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, order);
    const auto va = ReleaseVersion::parse(a);
    const auto vb = ReleaseVersion::parse(b);
    // Both have to hold a value before they are dereferenced in the comparison.
    QVERIFY2(va && vb, "both versions parse");
    const auto c = *va <=> *vb;
    QCOMPARE(c < 0 ? -1 : (c > 0 ? 1 : 0), order);
    // The comparison the other way has to give the opposite sign, and 0 has to stay 0. A rule that
    // answers "less" in both directions would pass the first check alone.
    const auto reverse = *vb <=> *va;
    QCOMPARE(reverse < 0 ? -1 : (reverse > 0 ? 1 : 0), -order);
}

void TestUpdateChecker::invalidVersions_data()
{
    QTest::addColumn<QString>("text");
    // Several are valid texts with a piece missing or too much: "1.0-" lacks the number that makes
    // 1.0-1 a post-release, "1!" has an epoch but no release, and "v" is the prefix alone. The
    // quotes in the row name keep the blank ones apart.
    for (const char* text :
         {"", "   ", "1.x", "abc", "1.4.0-beta1-foo", "1..0", "1.0+", "1.0 beta", ".1", "1.0-", "v", "1.0+a..b", "1!"})
        QTest::addRow("'%s'", text) << QString::fromLatin1(text);
}

void TestUpdateChecker::invalidVersions()
{
    QFETCH(QString, text);
    QString error;
    QVERIFY(!ReleaseVersion::parse(text, &error));
    // The message quotes the text as it was given, with its blanks, even though parse ignores
    // blanks around a valid version.
    QCOMPARE(error, u"Invalid version: '%1'"_s.arg(text));
}

void TestUpdateChecker::buildCoercion_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<qint64>("build");

    QTest::addRow("integer") << QByteArray("7") << qint64(7);
    QTest::addRow("negative") << QByteArray("-3") << qint64(-3);
    QTest::addRow("fraction cut") << QByteArray("2.9") << qint64(2);
    // The fraction is cut off, so -2.9 becomes -2; rounding down would give -3.
    QTest::addRow("negative fraction toward zero") << QByteArray("-2.9") << qint64(-2);
    QTest::addRow("true") << QByteArray("true") << qint64(1);
    QTest::addRow("false") << QByteArray("false") << qint64(0);
    QTest::addRow("digit text") << QByteArray("\"7\"") << qint64(7);
    QTest::addRow("signed text with blanks") << QByteArray("\" +12 \"") << qint64(12);
    // From here on come values that can't be read as a whole number; they give 1. That is also the
    // build _get_local_platform_build reports, so with equal versions an unreadable build doesn't
    // offer an update.
    QTest::addRow("text with a point") << QByteArray("\"7.0\"") << qint64(1);
    QTest::addRow("text without number") << QByteArray("\"seven\"") << qint64(1);
    QTest::addRow("empty text") << QByteArray("\"\"") << qint64(1);
    QTest::addRow("null") << QByteArray("null") << qint64(1);
    QTest::addRow("array") << QByteArray("[5]") << qint64(1);
    QTest::addRow("object") << QByteArray("{\"build\": 5}") << qint64(1);
    // Numbers too large for 64 signed bits end at the largest value instead of wrapping round to a
    // negative one, which would make a newer build look older.
    QTest::addRow("beyond 64 bits") << QByteArray("\"99999999999999999999999\"") << std::numeric_limits<qint64>::max();
    QTest::addRow("large unsigned") << QByteArray("18446744073709551615") << std::numeric_limits<qint64>::max();
}

void TestUpdateChecker::buildCoercion()
{
    QFETCH(QByteArray, value);
    QFETCH(qint64, build);
    QCOMPARE(UpdateCheck::_coerce_build(json(value.constData())), build);
}

void TestUpdateChecker::platformKeys_data()
{
    QTest::addColumn<System>("system");
    QTest::addColumn<QString>("machine");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("windowsType"); // empty: no value

    QTest::addRow("windows with uninstaller")
        << System::Windows << u"x86_64"_s << QStringList {u"Zizezir.exe"_s, u"unins000.exe"_s} << u"windows_installer"_s
        << u"windows_installer"_s;
    // File names on Windows don't distinguish case, so the capitals have to match too. The number
    // in the name may also differ from 000.
    QTest::addRow("windows uninstaller in capitals")
        << System::Windows << u"x86_64"_s << QStringList {u"UNINS001.EXE"_s} << u"windows_installer"_s
        << u"windows_installer"_s;
    // "uninstall.txt" begins like an uninstaller but isn't one, so the folder still counts as
    // portable.
    QTest::addRow("windows without uninstaller")
        << System::Windows << u"x86_64"_s << QStringList {u"Zizezir.exe"_s, u"uninstall.txt"_s} << u"windows_portable"_s
        << u"windows_portable"_s;
    QTest::addRow("mac arm64") << System::MacOS << u"arm64"_s << QStringList {} << u"macos_silicon"_s << QString();
    QTest::addRow("mac aarch64") << System::MacOS << u"AARCH64"_s << QStringList {} << u"macos_silicon"_s << QString();
    QTest::addRow("mac x86_64") << System::MacOS << u"x86_64"_s << QStringList {} << u"macos_intel"_s << QString();
    // The folder's entries matter on Windows alone: an uninstaller lying here changes nothing.
    QTest::addRow("linux") << System::Linux << u"x86_64"_s << QStringList {u"unins000.exe"_s} << u"linux"_s
                           << QString();
    // An unknown system falls back to the key windows_portable, yet it has no Windows distribution
    // type. The two functions differ here on purpose of the table, and both columns are checked.
    QTest::addRow("other system") << System::Other << u"sparc"_s << QStringList {} << u"windows_portable"_s
                                  << QString();
}

void TestUpdateChecker::platformKeys()
{
    QFETCH(System, system);
    QFETCH(QString, machine);
    QFETCH(QStringList, entries);
    QFETCH(QString, key);
    QFETCH(QString, windowsType);
    // System, machine and folder entries are passed in as plain data, so the rules for each system
    // can be tested on whichever one runs the test.
    const UpdatePlatformFacts facts {system, machine, entries};
    QCOMPARE(UpdateCheck::_get_platform_name(facts), key);
    // An empty text in the table stands for no value, which value_or produces from an empty
    // optional.
    QCOMPARE(UpdateCheck::detect_windows_distribution_type(facts).value_or(QString()), windowsType);
    QCOMPARE(UpdateCheck::_get_local_platform_build(key), qint64(1));
}

void TestUpdateChecker::evaluation_data()
{
    QTest::addColumn<QByteArray>("manifest");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("key");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("message");

    const QString processing = u"Error processing version data: "_s;
    const QString invalidData = u"Invalid version data from server."_s;
    const QString v140 = u"1.4.0"_s;
    const QString onLinux = u"linux"_s;

    // The running build counts as 1. With equal versions, build 2 is above it and offered, while
    // build 1 in a later row is not.
    QTest::addRow("same version, newer build")
        << QByteArray(R"({"version": "1.4.0", "platforms": {"linux": {"build": 2}}})") << v140 << onLinux
        << Kind::UpdateAvailable << QString();
    QTest::addRow("1.4 equals 1.4.0, build decides")
        << QByteArray(R"({"version": "1.4", "platforms": {"linux": {"build": 2}}})") << v140 << onLinux
        << Kind::UpdateAvailable << QString();
    QTest::addRow("same version, same build")
        << QByteArray(R"({"version": "1.4.0", "platforms": {"linux": {"build": 1}}})") << v140 << onLinux
        << Kind::NoUpdate << QString();
    // A newer version alone isn't enough: without an entry for this system there is nothing to
    // offer. The two rows after it say the same for an empty entry and for a missing list.
    QTest::addRow("newer version, no entry for the key")
        << QByteArray(R"({"version": "1.5.0", "platforms": {"macos_intel": {"build": 1}}})") << v140 << onLinux
        << Kind::NoUpdate << QString();
    QTest::addRow("newer version, empty entry") << QByteArray(R"({"version": "1.5.0", "platforms": {"linux": {}}})")
                                                << v140 << onLinux << Kind::NoUpdate << QString();
    QTest::addRow("newer version, no platforms")
        << QByteArray(R"({"version": "1.5.0"})") << v140 << onLinux << Kind::NoUpdate << QString();
    // The entry has content, so it counts as present, and the newer version decides without a
    // build number.
    QTest::addRow("newer version, entry without build")
        << QByteArray(R"({"version": "1.5.0", "platforms": {"linux": {"url": "https://x.org/a"}}})") << v140 << onLinux
        << Kind::UpdateAvailable << QString();
    // Builds are compared just between equal versions, so a 9 can't lift 1.3.9 above 1.4.0.
    QTest::addRow("older version, higher build")
        << QByteArray(R"({"version": "1.3.9", "platforms": {"linux": {"build": 9}}})") << v140 << onLinux
        << Kind::NoUpdate << QString();
    // A missing build is read as 1, which is not above the running build of 1.
    QTest::addRow("equal, entry without build")
        << QByteArray(R"({"version": "1.4.0", "platforms": {"linux": {"size": 5}}})") << v140 << onLinux
        << Kind::NoUpdate << QString();
    QTest::addRow("build as text") << QByteArray(R"({"version": "1.4.0", "platforms": {"linux": {"build": "7"}}})")
                                   << v140 << onLinux << Kind::UpdateAvailable << QString();
    QTest::addRow("build as text without number")
        << QByteArray(R"({"version": "1.4.0", "platforms": {"linux": {"build": "new"}}})") << v140 << onLinux
        << Kind::NoUpdate << QString();
    // The release follows its own beta, so someone running 1.5.0-beta1 is offered 1.5.0 although
    // the numbers are the same.
    QTest::addRow("beta running, release offered")
        << QByteArray(R"({"version": "1.5.0", "platforms": {"linux": {"build": 1}}})") << u"1.5.0-beta1"_s << onLinux
        << Kind::UpdateAvailable << QString();
    QTest::addRow("entry of another key") << QByteArray(R"({"version": "1.4.0", "platforms": {"linux": {"build": 2}}})")
                                          << v140 << u"windows_installer"_s << Kind::NoUpdate << QString();
    QTest::addRow("windows installer entry")
        << QByteArray(R"({"version": "1.4.0", "platforms": {"windows_installer": {"build": 2}}})") << v140
        << u"windows_installer"_s << Kind::UpdateAvailable << QString();

    QTest::addRow("version missing") << QByteArray(R"({"platforms": {}})") << v140 << onLinux << Kind::Failed
                                     << invalidData;
    // Empty values of each JSON type count as a missing version and share one message. A value
    // with content but of the wrong type, such as the number 2 further down, gets a message that
    // names its type.
    for (const char* empty : {"\"\"", "null", "false", "0", "[]", "{}"}) {
        QTest::addRow("version %s", empty)
            << ("{\"version\": " + QByteArray(empty) + "}") << v140 << onLinux << Kind::Failed << invalidData;
    }
    QTest::addRow("version not in the scheme") << QByteArray(R"({"version": "1.x"})") << v140 << onLinux << Kind::Failed
                                               << u"Invalid version format: Invalid version: '1.x'"_s;
    // The running version is parsed by the same rules, so a bad one fails the check too and the
    // message quotes that version.
    QTest::addRow("current version not in the scheme")
        << QByteArray(R"({"version": "1.5.0"})") << u"one"_s << onLinux << Kind::Failed
        << u"Invalid version format: Invalid version: 'one'"_s;
    QTest::addRow("manifest an array") << QByteArray(R"([{"version": "1.5.0"}])") << v140 << onLinux << Kind::Failed
                                       << processing + u"the update data is an array, not a JSON object"_s;
    QTest::addRow("manifest a text") << QByteArray(R"("1.5.0")") << v140 << onLinux << Kind::Failed
                                     << processing + u"the update data is a text, not a JSON object"_s;
    QTest::addRow("version a number") << QByteArray(R"({"version": 2})") << v140 << onLinux << Kind::Failed
                                      << processing + u"\"version\" is a number, not a text"_s;
    QTest::addRow("platforms an array") << QByteArray(R"({"version": "1.5.0", "platforms": ["linux"]})") << v140
                                        << onLinux << Kind::Failed
                                        << processing + u"\"platforms\" is an array, not a JSON object"_s;
    // A null is not the same as a missing "platforms": the missing one means no update, while null
    // is reported as the wrong type.
    QTest::addRow("platforms null") << QByteArray(R"({"version": "1.5.0", "platforms": null})") << v140 << onLinux
                                    << Kind::Failed << processing + u"\"platforms\" is null, not a JSON object"_s;
    QTest::addRow("entry a text") << QByteArray(R"({"version": "1.5.0", "platforms": {"linux": "yes"}})") << v140
                                  << onLinux << Kind::Failed
                                  << processing
            + u"the entry \"linux\" of \"platforms\" is a text, not a JSON object"_s;
    // An empty text passes as an empty entry before its type is looked at, whereas "yes" in the
    // row before is an error.
    QTest::addRow("entry an empty text counts as empty")
        << QByteArray(R"({"version": "1.5.0", "platforms": {"linux": ""}})") << v140 << onLinux << Kind::NoUpdate
        << QString();
}

void TestUpdateChecker::evaluation()
{
    QFETCH(QByteArray, manifest);
    QFETCH(QString, current);
    QFETCH(QString, key);
    QFETCH(Kind, kind);
    QFETCH(QString, message);
    const UpdateDecision decision = UpdateCheck::evaluateManifest(json(manifest.constData()), current, key);
    // Compared before the kind, so that an unexpected failure shows its message in the test's
    // output.
    QCOMPARE(decision.message, message);
    QCOMPARE(decision.kind, kind);
}

void TestUpdateChecker::timestamps()
{
    using namespace UpdateCheck;
    // 2026-04-21T10:20:30 as wall-clock microseconds.
    const qint64 base = QDateTime(QDate(2026, 4, 21), QTime(10, 20, 30), QTimeZone::utc()).toMSecsSinceEpoch() * 1000;
    // base counts wall-clock time as if it were UTC, so no zone or daylight saving enters. Without
    // microseconds the fraction is left out; otherwise it has six digits, so 1234 becomes .001234
    // and 500000 becomes .500000.
    QCOMPARE(formatLocalTimestamp(base), u"2026-04-21T10:20:30"_s);
    QCOMPARE(formatLocalTimestamp(base + 1234), u"2026-04-21T10:20:30.001234"_s);
    QCOMPARE(formatLocalTimestamp(base + 500000), u"2026-04-21T10:20:30.500000"_s);

    // The rows with nullopt have to be refused. The accepted ones allow for other spellings: a
    // blank for the T, a comma for the point, no seconds (30 seconds less than base), and a
    // fraction of another length, where .5 means 500000 and the seventh digit of .1234567 is
    // dropped.
    const struct
    {
        const char* text;
        std::optional<qint64> micros;
    } cases[] = {
        {"2026-04-21T10:20:30", base},
        {"2026-04-21T10:20:30.001234", base + 1234},
        {"2026-04-21T10:20:30.5", base + 500000},
        {"2026-04-21T10:20:30.1234567", base + 123456},
        {"2026-04-21 10:20:30", base},
        {"2026-04-21T10:20", base - 30 * 1000000},
        {"2026-04-21T10:20:30,5", base + 500000},
        {"2026-04-21T10:20:30+02:00", std::nullopt},
        {"2026-04-21T10:20:30Z", std::nullopt},
        {"2026-02-30T10:20:30", std::nullopt},
        {"2026-04-21T24:00:00", std::nullopt},
        {"2026-04-21T24:00", std::nullopt},
        {"2026-04-21T10:20.5", std::nullopt},
        {"2026/04/21T10:20:30", std::nullopt},
        {"2026-04-21T10:20:30 ", std::nullopt},
        {"2026-04-21", std::nullopt},
        {"yesterday", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        QVERIFY2(parseLocalTimestamp(QString::fromLatin1(c.text)) == c.micros, c.text);

    // The present, written and read back, is the present.
    const qint64 now = currentLocalWallMicros();
    // now is read before the text is made, so the time read back can't be earlier unless the
    // fraction was lost on the way. The upper limit of a minute leaves room for a slow machine.
    const std::optional<qint64> back = parseLocalTimestamp(currentLocalTimestamp());
    QVERIFY(back && *back >= now && *back - now < qint64(60) * 1000 * 1000);
}

// ---------------------------------------------------------------------------------------------------------------
// Whole checks

void TestUpdateChecker::outcomesOverHttps_data()
{
    QTest::addColumn<TestHttpsServer::Response>("response");
    QTest::addColumn<QString>("signal");
    QTest::addColumn<QString>("text"); // the version or failure text; a leading "^" means "starts with"
    QTest::addColumn<bool>("cached"); // whether the body was JSON and so went into the cache file

    const auto jsonBody = [](const QString& body) {
        return TestHttpsServer::Response::answer(200, "OK", "application/json", body.toUtf8());
    };
    // Manifests have to name the system the test runs on, or the rows for newer versions would end
    // as no update.
    const QString key = UpdateCheck::_get_platform_name();

    QTest::addRow("newer version") << jsonBody(
        u"{\"version\": \"1.5.0\", \"platforms\": {\"%1\": {\"build\": 1}}}"_s.arg(key))
                                   << u"updateAvailable"_s << QString() << true;
    QTest::addRow("newer build") << jsonBody(
        u"{\"version\": \"1.4.0\", \"platforms\": {\"%1\": {\"build\": 2}}}"_s.arg(key))
                                 << u"updateAvailable"_s << QString() << true;
    QTest::addRow("equal") << jsonBody(u"{\"version\": \"1.4.0\", \"platforms\": {\"%1\": {\"build\": 1}}}"_s.arg(key))
                           << u"noUpdateAvailable"_s << u"1.4.0"_s << true;
    QTest::addRow("no entry for this system")
        << jsonBody(u"{\"version\": \"2.0.0\", \"platforms\": {\"nowhere\": {\"build\": 9}}}"_s)
        << u"noUpdateAvailable"_s << u"1.4.0"_s << true;
    QTest::addRow("empty entry") << jsonBody(u"{\"version\": \"2.0.0\", \"platforms\": {\"%1\": {}}}"_s.arg(key))
                                 << u"noUpdateAvailable"_s << u"1.4.0"_s << true;
    // The check fails, yet the body is cached: what goes into the cache is decided by whether it
    // parses as JSON, not by what it says.
    QTest::addRow("empty version") << jsonBody(u"{\"version\": \"\"}"_s) << u"checkFailed"_s
                                   << u"Invalid version data from server."_s << true;
    QTest::addRow("404") << TestHttpsServer::Response::answer(404, "Not Found", "text/html", "<h1>gone</h1>")
                         << u"checkFailed"_s << u"Server error: HTTP 404 - Not Found"_s << false;
    QTest::addRow("500") << TestHttpsServer::Response::answer(500, "Internal Server Error", "text/plain", "oops")
                         << u"checkFailed"_s << u"Server error: HTTP 500 - Internal Server Error"_s << false;
    // The status is fine, so the failure comes from the parser. Just the start is compared, as the
    // rest of the parser's message is beside the point.
    QTest::addRow("HTML with 200")
        << TestHttpsServer::Response::answer(200, "OK", "text/html", "<html><body>Hello</body></html>")
        << u"checkFailed"_s << u"^Data error: Invalid response from update server.\n[json.exception.parse_error.101]"_s
        << false;
    // A hundred thousand open brackets have to be turned down by a limit on depth, with a message,
    // instead of exhausting the stack.
    QTest::addRow("nested beyond reason")
        << TestHttpsServer::Response::answer(200, "OK", "application/json", QByteArray(100000, '[')) << u"checkFailed"_s
        << u"^Data error: Invalid response from update server.\nthe document is nested more than"_s << false;
    // Valid JSON, so it is cached like a good answer, although evaluation then rejects an array.
    QTest::addRow("JSON array") << jsonBody(u"[1, 2, 3]"_s) << u"checkFailed"_s
                                << u"Error processing version data: the update data is an array, not a JSON object"_s
                                << true;
}

void TestUpdateChecker::outcomesOverHttps()
{
    QFETCH(TestHttpsServer::Response, response);
    QFETCH(QString, signal);
    QFETCH(QString, text);
    QFETCH(bool, cached);
    m_server->route("/latest_version.json", response);

    UpdateChecker* checker = makeChecker(u"/latest_version.json"_s);
    const Outcome outcome = runCheck(*checker);
    QCOMPARE(outcome.signal, signal);
    QCOMPARE(outcome.count, 1);
    // The caret is a mark of the table and not part of the message, so it is cut off before the
    // comparison.
    if (text.startsWith(u'^'))
        QVERIFY2(outcome.text.startsWith(text.mid(1)), qPrintable(outcome.text));
    else
        QCOMPARE(outcome.text, text);
    if (signal == u"updateAvailable"_s)
        QCOMPARE(outcome.manifest, UpdateManifest::parse(response.body.constData()));
    // One request per check: neither an error status nor a body that can't be parsed leads to a
    // second try.
    QCOMPARE(m_server->requests.size(), 1);

    // Whatever the server sent as JSON has been cached as received; other answers leave no cache.
    if (cached) {
        const UpdateManifest cache = UpdateManifest::parse(readFile(cacheFile()).constData());
        QCOMPARE(cache["data"], UpdateManifest::parse(response.body.constData()));
    } else {
        // An HTML page or an error text in the cache would be of no use to the next check, so such
        // answers must not create the file.
        QVERIFY(!QFile::exists(cacheFile()));
    }
}

void TestUpdateChecker::sendsUserAgentAndFollowsRedirects()
{
    // The target is given as a full address, made from the port the server got in init().
    m_server->route("/old", TestHttpsServer::Response::redirect(m_server->url(u"/new"_s).toEncoded()));
    m_server->serveJson("/new", R"({"version": "1.4.0"})");

    UpdateChecker* checker = makeChecker(u"/old"_s, true, false, u"1.4.0"_s);
    const Outcome outcome = runCheck(*checker);
    // The answer has the running version and no platforms, so this outcome shows that the body
    // behind the redirect was read.
    QCOMPARE(outcome.signal, u"noUpdateAvailable"_s);
    QCOMPARE(m_server->requests.size(), 2);
    QCOMPARE(m_server->requests[0].path, QByteArray("/old"));
    QCOMPARE(m_server->requests[1].path, QByteArray("/new"));
    // The header has to be there on the redirected request too. The number in it is the running
    // version passed to the checker.
    for (const auto& request : m_server->requests)
        QCOMPARE(request.headers.value("user-agent"), QByteArray("Zizezir/1.4.0"));
}

void TestUpdateChecker::refusesUntrustedCertificate()
{
    // Version 9.0.0 is far above the running one, and the answer is there for the taking, but the
    // check has to end before it is asked for.
    m_server->serveJson("/latest_version.json", R"({"version": "9.0.0"})");
    // The system's trust store alone does not know the test's authority.
    UpdateChecker checker(u"1.4.0"_s, false, m_cacheDir->path(), std::chrono::seconds(10), true,
                          UpdateChecker::Server {m_server->url(u"/latest_version.json"_s), {}});
    const Outcome outcome = runCheck(checker);
    QCOMPARE(outcome.signal, u"checkFailed"_s);
    QVERIFY2(outcome.text.startsWith(u"Network error: Unable to connect to update server.\n"_s),
             qPrintable(outcome.text));
    // The fixed first line has to be followed by the actual cause, so the text must be longer than
    // that line.
    QVERIFY(outcome.text.size() > QStringLiteral("Network error: Unable to connect to update server.\n").size());
    // The handshake is broken off by the client, so no HTTP request reaches the server.
    QVERIFY(m_server->requests.isEmpty());
    QVERIFY(!QFile::exists(cacheFile()));
}

void TestUpdateChecker::timesOut_data()
{
    QTest::addColumn<bool>("handshakes");
    QTest::addColumn<QString>("text");
    // The two rows stop at different stages, and the messages tell them apart: here the TLS
    // handshake gets no reply, in the next row the request does.
    QTest::addRow("accepts and never answers")
        << false << u"Network error: Unable to connect to update server.\nConnection timed out after 0.5 seconds."_s;
    QTest::addRow("takes the request and never answers")
        << true << u"Unexpected error while checking for updates:\nNo data from the update server for 0.5 seconds."_s;
}

void TestUpdateChecker::timesOut()
{
    QFETCH(bool, handshakes);
    QFETCH(QString, text);
    // A plain TCP server: connections to it succeed, but nobody speaks TLS. It has to live until
    // runCheck returns, or the connection would be refused and not time out.
    QTcpServer silent;
    QUrl url;
    if (handshakes) {
        m_server->route("/latest_version.json", TestHttpsServer::Response::silence());
        url = m_server->url(u"/latest_version.json"_s);
    } else {
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        url = QUrl(u"https://127.0.0.1:%1/latest_version.json"_s.arg(silent.serverPort()));
    }
    // Built directly, because makeChecker takes its address from m_server. The 500 milliseconds
    // return in the messages as "0.5 seconds".
    UpdateChecker checker(u"1.4.0"_s, false, m_cacheDir->path(), std::chrono::milliseconds(500), true,
                          UpdateChecker::Server {url, {m_ca}});
    const Outcome outcome = runCheck(checker);
    QCOMPARE(outcome.signal, u"checkFailed"_s);
    QCOMPARE(outcome.text, text);
    // Shows that the right stage was reached: the request arrived in one case, and m_server was
    // not involved in the other.
    QCOMPARE(m_server->requests.size(), handshakes ? 1 : 0);
}

void TestUpdateChecker::cacheUse_data()
{
    QTest::addColumn<QByteArray>("cache");
    QTest::addColumn<bool>("useCache");
    QTest::addColumn<bool>("fetches");

    // The cache offers 9.0.0 and the server 1.4.0, so the outcome itself tells which of the two
    // was used. KEY is replaced in cacheUse by this system's key.
    const QByteArray offer = R"({"version": "9.0.0", "platforms": {"KEY": {"build": 1}}})";
    // With the row for 61 minutes, this fixes the lifetime at about an hour; the minute on either
    // side leaves time for the test to run.
    QTest::addRow("59 minutes old") << cacheFileText(localTimeMinutesAgo(59), false, offer) << true << false;
    // A time ahead of the clock has a negative age, which is below the limit, so the cache counts
    // as fresh.
    QTest::addRow("written in the future") << cacheFileText(localTimeMinutesAgo(-30), false, offer) << true << false;
    QTest::addRow("61 minutes old") << cacheFileText(localTimeMinutesAgo(61), false, offer) << true << true;
    QTest::addRow("other beta flag") << cacheFileText(localTimeMinutesAgo(1), true, offer) << true << true;
    QTest::addRow("fresh, but cache not wanted")
        << cacheFileText(localTimeMinutesAgo(1), false, offer) << false << true;
    // An object without members counts as no data, although the time and the flag are right.
    QTest::addRow("empty data") << cacheFileText(localTimeMinutesAgo(1), false, "{}") << true << true;
    QTest::addRow("no data") << QByteArray("{\"cached_at\": \"" + localTimeMinutesAgo(1) + "\"}") << true << true;
    QTest::addRow("beta flag missing counts as false")
        << QByteArray("{\"cached_at\": \"" + localTimeMinutesAgo(1) + "\", \"data\": " + offer + "}") << true << false;
    QTest::addRow("not JSON") << QByteArray("{\"cached_at\": ") << true << true;
    QTest::addRow("not an object") << QByteArray("[1, 2]") << true << true;
    // The age would be fine, but a time with a zone isn't accepted, so the cache can't be used and
    // the checker fetches.
    QTest::addRow("time with zone") << cacheFileText(localTimeMinutesAgo(1) + "+00:00", false, offer) << true << true;
    QTest::addRow("time not a text") << QByteArray("{\"cached_at\": 5, \"data\": " + offer + "}") << true << true;
    QTest::addRow("not UTF-8") << QByteArray("{\"cached_at\": \"\xff\"}") << true << true;
}

void TestUpdateChecker::cacheUse()
{
    QFETCH(QByteArray, cache);
    QFETCH(bool, useCache);
    QFETCH(bool, fetches);
    // replace changes the array itself, so the comparison at the end is with the bytes that were
    // written, key included.
    writeFile(cacheFile(), cache.replace("KEY", m_key.toUtf8()));
    m_server->serveJson("/latest_version.json", R"({"version": "1.4.0", "served": true})");

    UpdateChecker* checker = makeChecker(u"/latest_version.json"_s, useCache);
    const Outcome outcome = runCheck(*checker);
    QCOMPARE(m_server->requests.size(), fetches ? 1 : 0);
    // The two answers lead to opposite outcomes, which confirms the count of requests from the
    // other side.
    QCOMPARE(outcome.signal, fetches ? u"noUpdateAvailable"_s : u"updateAvailable"_s);

    // Parsed without exceptions, so that a broken file gives a discarded value and a failed
    // comparison instead of ending the test program.
    const UpdateManifest written = UpdateManifest::parse(readFile(cacheFile()).constData(), nullptr, false);
    if (fetches) {
        // Rewritten with the fetched manifest and a fresh time stamp.
        QCOMPARE(written["data"], json(R"({"version": "1.4.0", "served": true})"));
        QCOMPARE(written["is_beta_check"], UpdateManifest(false));
        const auto at
            = UpdateCheck::parseLocalTimestamp(QString::fromStdString(written["cached_at"].get<std::string>()));
        QVERIFY(at && UpdateCheck::currentLocalWallMicros() - *at < qint64(60) * 1000 * 1000);
    } else {
        // A cache that was used must be left as it was, byte for byte. A new time stamp would
        // prolong its life with each check, and it would not run out.
        QCOMPARE(readFile(cacheFile()), cache);
    }
}

void TestUpdateChecker::cacheFileIsExact()
{
    // Keys out of alphabetical order, text outside ASCII (one character beyond the 16-bit range).
    const QByteArray body = "{\"version\":\"1.5.0\",\"release_date\":\"21. Mai \xe2\x80\x93 2026\","
                            "\"notes\":\"Gr\xc3\xb6\xc3\x9f"
                            "e \xf0\x9f\x98\x80\",\"platforms\":{\"zz\":{\"size\":1536,"
                            "\"build\":2},\"aa\":[]},\"empty\":{},\"list\":[1,2.5,null,true]}";
    m_server->serveJson("/latest_version_beta.json", body);
    // useCache is false, and still the file is expected afterwards: the setting stops the reading
    // of the cache, not the writing.
    UpdateChecker* checker = makeChecker(u"/latest_version_beta.json"_s, false, true, u"1.5.0-beta1"_s);
    const Outcome outcome = runCheck(*checker);
    // 1.5.0 is newer than the running beta, but the platforms "zz" and "aa" belong to no system,
    // so there is no update to offer.
    QCOMPARE(outcome.signal, u"noUpdateAvailable"_s);
    QCOMPARE(outcome.text, u"1.5.0-beta1"_s);

    const QByteArray written = readFile(cacheFile());
    // The time is the one part that can't be known in advance. The fraction is optional because a
    // time that falls on a whole second is written without it.
    const QRegularExpression stamp(
        u"\\A\\{\\n  \"cached_at\": \"(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d(\\.\\d{6})?)\","_s);
    const QRegularExpressionMatch m = stamp.match(QString::fromUtf8(written));
    QVERIFY2(m.hasMatch(), written.constData());
    // A fraction of six zeros would break the rule that whole seconds carry none. If the group
    // didn't take part, the captured text is empty and passes.
    QVERIFY(!m.captured(2).endsWith(u"000000"_s));
    const QByteArray expected = "{\n"
                                "  \"cached_at\": \""
        + m.captured(1).toUtf8()
        + "\",\n"
          "  \"is_beta_check\": true,\n"
          "  \"data\": {\n"
          "    \"version\": \"1.5.0\",\n"
          "    \"release_date\": \"21. Mai \\u2013 2026\",\n"
          "    \"notes\": \"Gr\\u00f6\\u00dfe \\ud83d\\ude00\",\n"
          "    \"platforms\": {\n"
          "      \"zz\": {\n"
          "        \"size\": 1536,\n"
          "        \"build\": 2\n"
          "      },\n"
          "      \"aa\": []\n"
          "    },\n"
          "    \"empty\": {},\n"
          "    \"list\": [\n"
          "      1,\n"
          "      2.5,\n"
          "      null,\n"
          "      true\n"
          "    ]\n"
          "  }\n"
          "}";
    QCOMPARE(written, expected);
    // Nothing but the cache file is left in the folder: the write went through a renamed temporary file.
    QCOMPARE(QDir(m_cacheDir->path()).entryList(QDir::Files | QDir::Hidden), QStringList {u"update_cache.json"_s});
}

void TestUpdateChecker::unusableCacheFolder()
{
    // A cache folder that cannot be made (a file stands in its way) costs the cache, not the check.
    const QString blocker = m_cacheDir->filePath(u"blocker"_s);
    // A folder can't be created below a path that is a file, on whichever system the test runs and
    // whatever rights it has.
    writeFile(blocker, "x");
    m_server->serveJson("/latest_version.json", R"({"version": "1.4.0"})");
    UpdateChecker checker(u"1.4.0"_s, false, blocker + u"/cache"_s, std::chrono::seconds(10), true,
                          UpdateChecker::Server {m_server->url(u"/latest_version.json"_s), {m_ca}});
    // An empty path is how the checker says that it works without a cache.
    QVERIFY(checker.cacheFilePath().isEmpty());
    const Outcome outcome = runCheck(checker);
    QCOMPARE(outcome.signal, u"noUpdateAvailable"_s);
}

// The tests show no windows, so a core application is enough: it provides the event loop that the
// sockets, the timers and the queued signals need.
QTEST_GUILESS_MAIN(TestUpdateChecker)
#include "tst_update_checker.moc"
