// The update check; see UpdateChecker.h.
#include "updates/UpdateChecker.h"

#include "files/GetBaseNames.h"
#include "updates/UpdatePlatform.h"
#include "updates/UpdateTimestamps.h"
#include "window/Global.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QSslConfiguration>
#include <QTimer>
#include <memory>
#include <stdexcept>

using namespace Qt::Literals::StringLiterals;
using Global::About;
using Global::Version;

namespace {

// One hour. The product starts as qint64 because 3,600,000,000 does not fit a 32-bit int.
constexpr qint64 kCacheLifetimeMicros = qint64(60) * 60 * 1000 * 1000;
// A manifest is a few hundred bytes; anything this large is not one, and is not read into memory.
constexpr qint64 kMaxDocumentBytes = qint64(8) * 1024 * 1024;
// Writing a value back (the cache file) recurses once per level; a server's document nested deeper
// than this is refused instead of risking the thread's stack.
constexpr int kMaxNestingDepth = 200;

// First lines of failure messages, with the detail added after the line break. An HTTP error
// status has its own wording instead.
const QString kNetworkError = u"Network error: Unable to connect to update server.\n"_s;
const QString kDataError = u"Data error: Invalid response from update server.\n"_s;
const QString kUnexpectedError = u"Unexpected error while checking for updates:\n"_s;

// Thrown from inside the parser's callback to stop the parse. As a runtime_error it is caught by
// the same std::exception handlers as nlohmann's own errors.
class NestingTooDeep : public std::runtime_error
{
public:
    NestingTooDeep()
        : std::runtime_error("the document is nested more than " + std::to_string(kMaxNestingDepth) + " levels deep")
    { }
};

// Parses UTF-8 JSON, keeping key order. Throws nlohmann's parse errors or NestingTooDeep.
UpdateManifest parseDocument(const QByteArray& bytes)
{
    const auto limitDepth = [](int depth, UpdateManifest::parse_event_t, UpdateManifest&) {
        // The callback runs while the parse is under way, so a document is refused at its first
        // level past the limit, not after the whole tree is built.
        if (depth > kMaxNestingDepth)
            throw NestingTooDeep();
        // True keeps the parsed value; false would drop it from the result.
        return true;
    };
    return UpdateManifest::parse(bytes.cbegin(), bytes.cend(), limitDepth);
}

QString secondsText(std::chrono::milliseconds duration)
{
    // 1500 ms gives "1.5" and 10000 ms gives "10".
    return QString::number(double(duration.count()) / 1000.0);
}

} // namespace

UpdateChecker::UpdateChecker(const QString& current_version, bool check_beta, const QString& cache_dir,
                             std::chrono::milliseconds timeout, bool use_cache, Server server, QObject* parent)
    : QThread(parent)
    , current_version(current_version)
    , check_beta(check_beta)
    , timeout(timeout)
    , use_cache(use_cache)
    , m_server(std::move(server))
{
    QString folder = cache_dir;
    if (folder.isEmpty()) {
        try {
            folder = GetBaseNames().get_writable_path(u"cache"_s);
        } catch (const GetBaseNamesError&) {
            // No cache then; the check itself does not need one.
        }
    }
    // mkpath also succeeds when the folder exists. If it fails, m_cacheFile stays empty, which
    // loading, saving and clearing all take to mean that there is no cache.
    if (!folder.isEmpty() && QDir().mkpath(folder))
        m_cacheFile = QDir(folder).filePath(u"update_cache.json"_s);
}

void UpdateChecker::clear_cache()
{
    if (!m_cacheFile.isEmpty())
        QFile::remove(m_cacheFile);
}

// The thread's body: tries the cache, then the server, and judges whichever manifest it got. By
// the switch, either data is set and judged or decision is Failed.
void UpdateChecker::run()
{
    UpdateDecision decision;
    std::optional<UpdateManifest> data;
    try {
        if (use_cache) {
            data = _load_cache();
            if (data && UpdateCheck::isEmptyValue(*data))
                data.reset();
        }
        if (!data) {
            FetchResult fetched = _fetch_version_manifest();
            if (fetched.manifest) {
                // Saved before the move below empties the fetched manifest. This happens with
                // use_cache off as well: that switch only stops the cache from being read.
                _save_cache(*fetched.manifest);
                data = std::move(fetched.manifest);
            } else {
                decision = UpdateDecision {UpdateDecision::Kind::Failed, fetched.error};
            }
        }
        if (data)
            decision = _process_version_data(*data);
    } catch (const std::exception& e) {
        // An exception must not leave run, as nothing further up the thread handles it; it becomes
        // a failed check.
        decision = UpdateDecision {UpdateDecision::Kind::Failed, kUnexpectedError + QString::fromUtf8(e.what())};
    }

    // One signal, whatever happened above.
    switch (decision.kind) {
        case UpdateDecision::Kind::UpdateAvailable:
            // data holds a value here, because this kind can only come from _process_version_data,
            // which is called only with one.
            emit updateAvailable(*data);
            break;
        case UpdateDecision::Kind::NoUpdate:
            emit noUpdateAvailable(current_version);
            break;
        case UpdateDecision::Kind::Failed:
            emit checkFailed(decision.message);
            break;
    }
}

std::optional<UpdateManifest> UpdateChecker::_load_cache() const
{
    // Every way in which the file cannot be used makes it count as absent.
    if (m_cacheFile.isEmpty())
        return std::nullopt;
    QFile file(m_cacheFile);
    // The size is checked before reading, so an oversized file never gets into memory.
    if (!file.exists() || !file.open(QIODevice::ReadOnly) || file.size() > kMaxDocumentBytes)
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    // readAll has no failure result of its own; without this test a partly read file would go on
    // to the parser.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;

    UpdateManifest cache;
    try {
        cache = parseDocument(bytes);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // Texts such as [] or 3 are valid JSON too, but have no members to look up.
    if (!cache.is_object())
        return std::nullopt;

    const auto cachedAt = cache.find("cached_at");
    // The type is tested first because get would throw on a number, and outside the try above that
    // would fail the whole check instead of leading to a fetch.
    if (cachedAt == cache.end() || !cachedAt->is_string())
        return std::nullopt;
    const std::optional<qint64> written
        = UpdateCheck::parseLocalTimestamp(QString::fromStdString(cachedAt->get<std::string>()));
    // An entry 59 minutes old is used, one 61 minutes old is not; exactly one hour still counts.
    if (!written || UpdateCheck::currentLocalWallMicros() - *written > kCacheLifetimeMicros)
        return std::nullopt;

    bool cachedBeta = false;
    if (const auto beta = cache.find("is_beta_check"); beta != cache.end()) {
        if (!beta->is_boolean())
            return std::nullopt;
        cachedBeta = beta->get<bool>();
    }
    // Both kinds of check share one cache file, so a manifest fetched for one must not answer the
    // other. A file without the member counts as not beta.
    if (cachedBeta != check_beta)
        return std::nullopt;

    const auto data = cache.find("data");
    if (data == cache.end())
        return std::nullopt;
    return *data;
}

// Runs a local event loop until the reply finishes, which makes the asynchronous request a
// blocking call, then turns the way it ended into a manifest or an error text.
UpdateChecker::FetchResult UpdateChecker::_fetch_version_manifest() const
{
    QUrl url = m_server.manifestUrl;
    if (url.isEmpty())
        url = QUrl(QString(check_beta ? Version::VERSION_CHECK_URL_BETA : Version::VERSION_CHECK_URL));

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QString(About::APP_NAME) + u'/' + current_version);
    // Redirects are followed, but never from HTTPS down to plain HTTP.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // setCaCertificates replaces the whole list, so the system's certificates are put back in
    // along with the extra ones.
    if (!m_server.extraCaCertificates.isEmpty())
        tls.setCaCertificates(QSslConfiguration::systemCaCertificates() + m_server.extraCaCertificates);
    request.setSslConfiguration(tls);

    // Everything below lives on this thread and ends with this call.
    QNetworkAccessManager manager;
    // Declared after manager so that it is deleted first; otherwise manager would delete its child
    // reply and this pointer would delete it again.
    const std::unique_ptr<QNetworkReply> reply(manager.get(request));
    QEventLoop loop;
    QTimer idle;
    idle.setSingleShot(true);
    // The limit is on silence, not on the whole transfer: a slow download that keeps delivering
    // restarts the timer each time.
    idle.setInterval(timeout);

    // Until the TLS handshake is done (again after each redirect) a silence is a failure to connect;
    // after it, a silence is a wait for data that ran out.
    bool connected = false;
    bool timedOut = false;
    bool tooLarge = false;
    const auto stillAlive = [&] {
        idle.start();
    };
    // loop is the context of these connections and is destroyed before reply, so signals sent
    // while the reply is torn down reach no lambda holding dead references.
    QObject::connect(reply.get(), &QNetworkReply::socketStartedConnecting, &loop, stillAlive);
    QObject::connect(reply.get(), &QNetworkReply::encrypted, &loop, [&] {
        connected = true;
        idle.start();
    });
    // Plain HTTP never sends encrypted, so a sent request also counts as connected.
    QObject::connect(reply.get(), &QNetworkReply::requestSent, &loop, [&] {
        connected = true;
        idle.start();
    });
    QObject::connect(reply.get(), &QNetworkReply::redirected, &loop, [&] {
        connected = false;
        idle.start();
    });
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &loop, stillAlive);
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64) {
        idle.start();
        if (received > kMaxDocumentBytes && !tooLarge) {
            // Set before abort, which sends finished before it returns; the flag also prevents a
            // second abort.
            tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(&idle, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    // The window interrupts its checks when it closes; the check then ends at once.
    bool interrupted = false;
    QTimer interruptPoll;
    // Requesting an interruption only sets a flag and wakes no event loop, so the flag is polled,
    // with a delay of about 50 ms at most.
    interruptPoll.setInterval(50);
    QObject::connect(&interruptPoll, &QTimer::timeout, &loop, [&] {
        if (isInterruptionRequested() && !interrupted) {
            interrupted = true;
            reply->abort();
        }
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    idle.start();
    interruptPoll.start();
    // If the reply has already finished, its signal has passed and the loop would wait for a quit
    // that never comes.
    if (!reply->isFinished())
        loop.exec();
    idle.stop();
    interruptPoll.stop();

    // The reasons for our own aborts are tested first, since an aborted reply also reports an
    // error and would otherwise show Qt's general text.
    if (interrupted)
        return {std::nullopt, kUnexpectedError + u"The check was cancelled."_s};

    if (timedOut) {
        if (!connected)
            return {std::nullopt,
                    kNetworkError + u"Connection timed out after %1 seconds."_s.arg(secondsText(timeout))};
        return {std::nullopt,
                kUnexpectedError + u"No data from the update server for %1 seconds."_s.arg(secondsText(timeout))};
    }
    if (tooLarge)
        return {std::nullopt, kUnexpectedError + u"The update server's answer is larger than 8 MiB."_s};

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Comes before the error test because Qt reports an error for a 404 too, and this message
    // names the code. The status is invalid when no HTTP answer arrived.
    if (status.isValid()) {
        const int code = status.toInt();
        if (code < 200 || code > 299) {
            const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
            return {std::nullopt, u"Server error: HTTP %1 - %2"_s.arg(code).arg(reason)};
        }
    }
    if (reply->error() != QNetworkReply::NoError) {
        QString reason = reply->errorString();
        // Falls back to the enumerator's name, such as HostNotFoundError, so that the message has
        // a reason.
        if (reason.isEmpty())
            reason = QString::fromLatin1(QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(reply->error()));
        const bool whileConnecting = !connected && !status.isValid();
        return {std::nullopt, (whileConnecting ? kNetworkError : kUnexpectedError) + reason};
    }

    try {
        // An empty body is a parse error as well and ends as a data error.
        return {parseDocument(reply->readAll()), {}};
    } catch (const std::exception& e) {
        return {std::nullopt, kDataError + QString::fromUtf8(e.what())};
    }
}

void UpdateChecker::_save_cache(const UpdateManifest& data) const
{
    if (m_cacheFile.isEmpty())
        return;
    try {
        UpdateManifest cache = UpdateManifest::object();
        // The three member names must match those _load_cache looks up.
        cache["cached_at"] = UpdateCheck::currentLocalTimestamp().toStdString();
        cache["is_beta_check"] = check_beta;
        cache["data"] = data;
        // Indented by two, with characters outside ASCII escaped. dump throws on text that is not
        // valid UTF-8, which the handler below absorbs.
        const std::string text = cache.dump(2, ' ', true);

        // Written beside the old file and renamed over it, so that two checkers writing at once
        // leave one whole file, never a mix.
        QSaveFile file(m_cacheFile);
        // Without commit, as after a short write, QSaveFile discards the new text and the old
        // cache file stays.
        if (file.open(QIODevice::WriteOnly) && file.write(text.data(), qint64(text.size())) == qint64(text.size()))
            file.commit();
    } catch (const std::exception&) {
        // The cache only saves a request; the check goes on without it.
    }
}

// Cached and fetched manifests are judged alike here; an exception ends in run's handler as a
// failed check.
UpdateDecision UpdateChecker::_process_version_data(const UpdateManifest& version_data) const
{
    return UpdateCheck::evaluateManifest(version_data, current_version, UpdateCheck::_get_platform_name());
}
