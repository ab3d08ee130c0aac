// The update check; see UpdateChecker.h.
#include "UpdateChecker.h"

#include "Global.h"
#include "helpers/GetBaseNames.h"
#include "helpers/ReleaseVersion.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSslConfiguration>
#include <QSysInfo>
#include <QTimeZone>
#include <QTimer>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>

using namespace Qt::Literals::StringLiterals;
using Global::About;
using Global::Version;

namespace {

// In microseconds, the unit of currentLocalWallMicros(), this is 3,600,000,000. That exceeds a
// 32-bit int, so the product starts from a qint64 factor.
constexpr qint64 kCacheLifetimeMicros = qint64(60) * 60 * 1000 * 1000;
// A manifest is a few hundred bytes; anything this large is not one, and is not read into memory.
constexpr qint64 kMaxDocumentBytes = qint64(8) * 1024 * 1024;
// Writing a value back (the cache file) recurses once per level; a server's document nested deeper
// than this is refused instead of risking the thread's stack.
constexpr int kMaxNestingDepth = 200;

// The texts ending in a line break put the reason on a line of its own. kProcessingError has none,
// so its reason continues on the same line.
const QString kNetworkError = u"Network error: Unable to connect to update server.\n"_s;
const QString kDataError = u"Data error: Invalid response from update server.\n"_s;
const QString kProcessingError = u"Error processing version data: "_s;
const QString kUnexpectedError = u"Unexpected error while checking for updates:\n"_s;

// Deriving from std::runtime_error lets the std::exception handlers around parseDocument() treat
// excessive nesting like any syntax error.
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
    // The parser calls this as it goes, with the depth it has reached, so the exception stops the
    // parse at the first event beyond the limit instead of after the whole tree is built.
    // Returning true keeps the value; false would drop it from the result.
    const auto limitDepth = [](int depth, UpdateManifest::parse_event_t, UpdateManifest&) {
        if (depth > kMaxNestingDepth)
            throw NestingTooDeep();
        return true;
    };
    return UpdateManifest::parse(bytes.cbegin(), bytes.cend(), limitDepth);
}

QString fromStd(const std::string& text)
{
    // The length is passed explicitly because a JSON text may contain a NUL character, at which a
    // plain C string would end.
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// How a failure text names the kind of a JSON value.
QString kindOf(const UpdateManifest& value)
{
    if (value.is_null())
        return u"null"_s;
    if (value.is_boolean())
        return u"a boolean"_s;
    if (value.is_number())
        return u"a number"_s;
    if (value.is_string())
        return u"a text"_s;
    if (value.is_array())
        return u"an array"_s;
    return u"an object"_s;
}

QString secondsText(std::chrono::milliseconds duration)
{
    // Whole seconds show no decimals: 10000 ms gives "10", 2500 ms gives "2.5".
    return QString::number(double(duration.count()) / 1000.0);
}

qint64 floorDiv(qint64 a, qint64 b)
{
    // C++ division cuts toward zero, so a non-zero remainder with operands of different sign needs
    // one less. For -1500 and 1000 the quotient is -1 with remainder -500, and the result is -2.
    // Times before 1970 thus leave a remainder from 0 to b - 1. b must not be zero.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

qint64 clampedInteger(double value)
{
    // A double cannot hold 2^63 - 1, so this constant rounds up to 2^63, which is already outside
    // qint64. The comparison is therefore >= and not >, since converting an out-of-range double to
    // an integer is undefined.
    constexpr double limit = 9223372036854775807.0;
    if (value >= limit)
        return std::numeric_limits<qint64>::max();
    if (value <= -limit)
        return std::numeric_limits<qint64>::min();
    return qint64(std::trunc(value));
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Platform and build rules

UpdatePlatformFacts UpdatePlatformFacts::running()
{
    UpdatePlatformFacts facts;
#if defined(Q_OS_WIN)
    facts.system = System::Windows;
    // applicationDirPath() needs an application object. Without one the list stays empty, which
    // detect_windows_distribution_type() reads as the portable edition.
    if (QCoreApplication::instance() != nullptr) {
        facts.executableFolderEntries
            = QDir(QCoreApplication::applicationDirPath())
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
#elif defined(Q_OS_MACOS)
    facts.system = System::MacOS;
#elif defined(Q_OS_LINUX)
    facts.system = System::Linux;
#endif
    facts.machine = QSysInfo::currentCpuArchitecture();
    return facts;
}

namespace UpdateCheck {

std::optional<QString> detect_windows_distribution_type(const UpdatePlatformFacts& facts)
{
    if (facts.system != UpdatePlatformFacts::System::Windows)
        return std::nullopt;
    // Windows file names ignore letter case, and so does the match.
    static const QRegularExpression uninstaller = QRegularExpression::fromWildcard(u"unins*.exe", Qt::CaseInsensitive);
    // fromWildcard() anchors the pattern, so the whole name has to match: "UNINS000.EXE" does,
    // "my-unins000.exe" does not.
    for (const QString& name : facts.executableFolderEntries) {
        if (uninstaller.match(name).hasMatch())
            return u"windows_installer"_s;
    }
    return u"windows_portable"_s;
}

std::optional<QString> detect_windows_distribution_type()
{
    return detect_windows_distribution_type(UpdatePlatformFacts::running());
}

QString _get_platform_name(const UpdatePlatformFacts& facts)
{
    switch (facts.system) {
        case UpdatePlatformFacts::System::Windows:
            // The system is Windows in this case, so the optional holds a value and may be
            // dereferenced.
            return *detect_windows_distribution_type(facts);
        case UpdatePlatformFacts::System::MacOS: {
            const QString machine = facts.machine.toLower();
            // "arm64" contains "arm", but "aarch64" does not, hence the second test.
            const bool silicon = machine.contains("arm"_L1) || machine.contains("aarch64"_L1);
            return silicon ? u"macos_silicon"_s : u"macos_intel"_s;
        }
        case UpdatePlatformFacts::System::Linux:
            return u"linux"_s;
        case UpdatePlatformFacts::System::Other:
            break;
    }
    // A system outside the three named ones gets this key too, so callers receive a usable key in
    // every case.
    return u"windows_portable"_s;
}

QString _get_platform_name()
{
    return _get_platform_name(UpdatePlatformFacts::running());
}

qint64 _get_local_platform_build(const QString& platform_key)
{
    int build = 1;
    if (platform_key == "windows_installer"_L1 || platform_key == "windows_portable"_L1)
        build = Version::APP_BUILD_WIN;
    else if (platform_key == "macos_intel"_L1)
        build = Version::APP_BUILD_MAC_INTEL;
    else if (platform_key == "macos_silicon"_L1)
        build = Version::APP_BUILD_MAC_SILICON;
    else if (platform_key == "linux"_L1)
        build = Version::APP_BUILD_LINUX;
    // The constant passes through the same conversion as the manifest's build, so both sides of
    // the later comparison follow one set of rules.
    return _coerce_build(UpdateManifest(build));
}

qint64 _coerce_build(const UpdateManifest& value)
{
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    // This has to come before is_number_integer(), which is also true for unsigned values. The
    // parser stores non-negative integers as unsigned, and one above the signed range, such as
    // 18446744073709551615, would turn negative if read as int64. Here it becomes
    // 9223372036854775807.
    if (value.is_number_unsigned()) {
        const auto n = value.get<std::uint64_t>();
        return n > std::uint64_t(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max() : qint64(n);
    }
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    // Integers too long for 64 bits also arrive here, because the parser falls back to a double
    // for them.
    if (value.is_number_float())
        return clampedInteger(value.get<double>());
    if (value.is_string()) {
        static const QRegularExpression integer(uR"(\A([+-]?)([0-9]+)\z)"_s);
        // " +7 " matches after trimming and gives 7. "1.5", "7b" and an empty text do not match
        // and give 1.
        const QRegularExpressionMatch m = integer.match(fromStd(value.get<std::string>()).trimmed());
        if (!m.hasMatch())
            return 1;
        const bool negative = m.capturedView(1) == u"-";
        qint64 n = 0;
        for (const QChar digit : m.capturedView(2)) {
            // The test runs before the multiplication, because signed overflow is undefined. Its
            // bound leaves room for the largest digit: whatever n passes, n * 10 + 9 still fits. A
            // longer text ends at the limit on its sign's side.
            if (n > (std::numeric_limits<qint64>::max() - 9) / 10)
                return negative ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
            n = n * 10 + (digit.unicode() - u'0');
        }
        return negative ? -n : n;
    }
    return 1;
}

bool isEmptyValue(const UpdateManifest& value)
{
    switch (value.type()) {
        case UpdateManifest::value_t::null:
            return true;
        case UpdateManifest::value_t::boolean:
            return !value.get<bool>();
        case UpdateManifest::value_t::number_integer:
            return value.get<std::int64_t>() == 0;
        // The parser stores a plain 0 as unsigned, so this case is needed besides the signed one,
        // which serves values built in code.
        case UpdateManifest::value_t::number_unsigned:
            return value.get<std::uint64_t>() == 0;
        case UpdateManifest::value_t::number_float:
            return value.get<double>() == 0.0;
        case UpdateManifest::value_t::string:
            return value.get_ref<const std::string&>().empty();
        case UpdateManifest::value_t::array:
        case UpdateManifest::value_t::object:
            return value.empty();
        // Only the library's binary and discarded kinds get here; neither is a JSON value.
        default:
            return true;
    }
}

// The order of the checks decides which failure the user sees: the document's kind, a missing
// version, the running version's format, then the kind and format of the manifest's version, and
// last the platforms. The first problem found ends the evaluation.
UpdateDecision evaluateManifest(const UpdateManifest& manifest, const QString& current_version,
                                const QString& platform_key)
{
    using Kind = UpdateDecision::Kind;
    const auto failed = [](const QString& text) {
        return UpdateDecision {Kind::Failed, text};
    };

    if (!manifest.is_object())
        return failed(kProcessingError + u"the update data is %1, not a JSON object"_s.arg(kindOf(manifest)));

    const auto version = manifest.find("version");
    // Null, 0 and "" end here as a missing version. A non-empty value of the wrong kind, such as
    // 5, passes on and gets the more exact text below.
    if (version == manifest.end() || isEmptyValue(*version))
        return failed(u"Invalid version data from server."_s);

    QString error;
    const std::optional<ReleaseVersion> current = ReleaseVersion::parse(current_version, &error);
    if (!current)
        return failed(u"Invalid version format: "_s + error);
    if (!version->is_string())
        return failed(kProcessingError + u"\"version\" is %1, not a text"_s.arg(kindOf(*version)));
    const std::optional<ReleaseVersion> latest = ReleaseVersion::parse(fromStd(version->get<std::string>()), &error);
    if (!latest)
        return failed(u"Invalid version format: "_s + error);

    const qint64 localBuild = _get_local_platform_build(platform_key);

    const UpdateManifest noPlatforms = UpdateManifest::object();
    const auto platformsIt = manifest.find("platforms");
    // Both branches are const lvalues of one type, so the reference binds without copying; that is
    // why the empty object has a name and lives as long as the reference. An absent "platforms"
    // thus means no update, while one that is null or an array is a failure.
    const UpdateManifest& platforms = platformsIt == manifest.end() ? noPlatforms : *platformsIt;
    if (!platforms.is_object())
        return failed(kProcessingError + u"\"platforms\" is %1, not a JSON object"_s.arg(kindOf(platforms)));

    // Stays without a value when the manifest has no entry for this platform, or an empty one. No
    // update is then reported, however new the version is.
    std::optional<qint64> remoteBuild;
    const auto entry = platforms.find(platform_key.toStdString());
    if (entry != platforms.end() && !isEmptyValue(*entry)) {
        if (!entry->is_object()) {
            return failed(
                kProcessingError
                + u"the entry \"%1\" of \"platforms\" is %2, not a JSON object"_s.arg(platform_key, kindOf(*entry)));
        }
        const auto build = entry->find("build");
        // An entry with other keys but no "build" counts as build 1.
        remoteBuild = build == entry->end() ? 1 : _coerce_build(*build);
    }

    // A newer version is an update whatever its build. The builds decide only between equal
    // versions: local 3 and remote 4 make an update, local 4 and remote 4 do not. An older version
    // is none, even with a higher build.
    const bool available = remoteBuild && (*latest > *current || (*latest == *current && *remoteBuild > localBuild));
    return UpdateDecision {available ? Kind::UpdateAvailable : Kind::NoUpdate, {}};
}

qint64 currentLocalWallMicros()
{
    using namespace std::chrono;
    const qint64 micros = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    const qint64 millis = floorDiv(micros, 1000);
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(millis);
    // The local date and time are relabelled as UTC, not converted. At 10:00 in a zone two hours
    // ahead of UTC the result stands for 10:00, not 08:00, which matches what
    // parseLocalTimestamp() makes of a stored text.
    const QDateTime wall(local.date(), local.time(), QTimeZone::utc());
    // QDateTime resolves milliseconds only, so the rest is added back: 1,234,567 microseconds
    // split into 1234 ms and 567.
    return wall.toMSecsSinceEpoch() * 1000 + (micros - millis * 1000);
}

QString formatLocalTimestamp(qint64 wallMicros)
{
    // Rounding down keeps the fraction from 0 to 999999 even before 1970: -1 splits into second -1
    // and fraction 999999, written as 1969-12-31T23:59:59.999999.
    const qint64 seconds = floorDiv(wallMicros, 1000000);
    const qint64 fraction = wallMicros - seconds * 1000000;
    QString text = QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc()).toString(u"yyyy-MM-dd'T'HH:mm:ss"_s);
    // Padding to six digits keeps the value readable as a decimal fraction: 42 microseconds become
    // ".000042".
    if (fraction != 0)
        text += u".%1"_s.arg(fraction, 6, 10, QChar(u'0'));
    return text;
}

QString currentLocalTimestamp()
{
    return formatLocalTimestamp(currentLocalWallMicros());
}

std::optional<qint64> parseLocalTimestamp(const QString& text)
{
    // The pattern fixes only the shape. \A and \z demand the whole text, so a trailing line break
    // or zone suffix is refused.
    static const QRegularExpression pattern(
        uR"(\A([0-9]{4})-([0-9]{2})-([0-9]{2})[T ]([0-9]{2}):([0-9]{2})(?::([0-9]{2})(?:[.,]([0-9]+))?)?\z)"_s);
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.capturedView(1).toInt(), m.capturedView(2).toInt(), m.capturedView(3).toInt());
    // When the seconds are left out, group 6 is empty and toInt() gives 0.
    const QTime time(m.capturedView(4).toInt(), m.capturedView(5).toInt(), m.capturedView(6).toInt());
    // Values of the right shape but out of range end here, such as 30 February or hour 24.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    // Digits beyond the sixth are below a microsecond and are dropped.
    const qint64 micros = m.captured(7).left(6).leftJustified(6, u'0').toLongLong();
    return QDateTime(date, time, QTimeZone::utc()).toMSecsSinceEpoch() * 1000 + micros;
}

} // namespace UpdateCheck

// ---------------------------------------------------------------------------------------------------------------
// The checker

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
    // m_cacheFile stays empty when there is no usable folder. _load_cache(), _save_cache() and
    // clear_cache() test for that before touching the disk.
    if (!folder.isEmpty() && QDir().mkpath(folder))
        m_cacheFile = QDir(folder).filePath(u"update_cache.json"_s);
}

void UpdateChecker::clear_cache()
{
    if (!m_cacheFile.isEmpty())
        QFile::remove(m_cacheFile);
}

void UpdateChecker::run()
{
    UpdateDecision decision;
    std::optional<UpdateManifest> data;
    try {
        // use_cache governs reading only; a fetched manifest is saved in either case. Cached data
        // that is empty is dropped, so the server is asked instead.
        if (use_cache) {
            data = _load_cache();
            if (data && UpdateCheck::isEmptyValue(*data))
                data.reset();
        }
        if (!data) {
            FetchResult fetched = _fetch_version_manifest();
            if (fetched.manifest) {
                // The document is stored as received, not the decision, so a later run compares it
                // with its own version and build. Saving comes first because the next line moves
                // the manifest away.
                _save_cache(*fetched.manifest);
                data = std::move(fetched.manifest);
            } else {
                decision = UpdateDecision {UpdateDecision::Kind::Failed, fetched.error};
            }
        }
        if (data)
            decision = _process_version_data(*data);
    } catch (const std::exception& e) {
        decision = UpdateDecision {UpdateDecision::Kind::Failed, kUnexpectedError + QString::fromUtf8(e.what())};
    }

    // One signal, whatever happened above.
    switch (decision.kind) {
        case UpdateDecision::Kind::UpdateAvailable:
            // UpdateAvailable can only come from _process_version_data(), which ran on this data,
            // so the optional holds a value.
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
    // The size is tested before readAll(), so an oversized file is never loaded.
    if (!file.exists() || !file.open(QIODevice::ReadOnly) || file.size() > kMaxDocumentBytes)
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;

    UpdateManifest cache;
    try {
        cache = parseDocument(bytes);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!cache.is_object())
        return std::nullopt;

    const auto cachedAt = cache.find("cached_at");
    if (cachedAt == cache.end() || !cachedAt->is_string())
        return std::nullopt;
    const std::optional<qint64> written = UpdateCheck::parseLocalTimestamp(fromStd(cachedAt->get<std::string>()));
    // An age of exactly one hour still counts as fresh.
    if (!written || UpdateCheck::currentLocalWallMicros() - *written > kCacheLifetimeMicros)
        return std::nullopt;

    // A cache without the flag counts as one from a regular check; a flag of another kind makes
    // the file unusable.
    bool cachedBeta = false;
    if (const auto beta = cache.find("is_beta_check"); beta != cache.end()) {
        if (!beta->is_boolean())
            return std::nullopt;
        cachedBeta = beta->get<bool>();
    }
    // Beta and regular checks share one file name, so this comparison keeps one from using the
    // other's manifest.
    if (cachedBeta != check_beta)
        return std::nullopt;

    const auto data = cache.find("data");
    if (data == cache.end())
        return std::nullopt;
    return *data;
}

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
    // setCaCertificates() replaces the whole list, so the system's certificates have to be passed
    // along with the extra ones.
    if (!m_server.extraCaCertificates.isEmpty())
        tls.setCaCertificates(QSslConfiguration::systemCaCertificates() + m_server.extraCaCertificates);
    request.setSslConfiguration(tls);

    // Everything below lives on this thread and ends with this call.
    QNetworkAccessManager manager;
    // Declared after the manager so that it is destroyed first; the manager, as its parent, would
    // otherwise delete it and the unique_ptr would delete it again. The loop declared below goes
    // before the reply, and the connections made with it as context go with it.
    const std::unique_ptr<QNetworkReply> reply(manager.get(request));
    QEventLoop loop;
    QTimer idle;
    idle.setSingleShot(true);
    // The signals below restart this timer, so the timeout limits a silence and not the whole
    // transfer. With 10 seconds, a slow answer that sends something every 5 seconds runs to its
    // end.
    idle.setInterval(timeout);

    // Until the TLS handshake is done (again after each redirect) a silence is a failure to connect;
    // after it, a silence is a wait for data that ran out.
    bool connected = false;
    bool timedOut = false;
    bool tooLarge = false;
    const auto stillAlive = [&] {
        idle.start();
    };
    QObject::connect(reply.get(), &QNetworkReply::socketStartedConnecting, &loop, stillAlive);
    QObject::connect(reply.get(), &QNetworkReply::encrypted, &loop, [&] {
        connected = true;
        idle.start();
    });
    // Plain HTTP has no handshake and never emits encrypted, so a sent request is taken as proof
    // of the connection as well.
    QObject::connect(reply.get(), &QNetworkReply::requestSent, &loop, [&] {
        connected = true;
        idle.start();
    });
    // The new address may be another host, so the connection has to be established anew.
    QObject::connect(reply.get(), &QNetworkReply::redirected, &loop, [&] {
        connected = false;
        idle.start();
    });
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &loop, stillAlive);
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64) {
        idle.start();
        if (received > kMaxDocumentBytes && !tooLarge) {
            // abort() leaves only a general cancellation error on the reply. The flags tell the
            // code after the loop which cause it had, and this one also prevents a second abort
            // when more progress is reported.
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
    // requestInterruption() only sets a flag and does not wake an event loop, so the flag is
    // polled every 50 ms.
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
    // A quit() before exec() has no effect, so a reply that has already finished must not enter
    // the loop.
    if (!reply->isFinished())
        loop.exec();
    idle.stop();
    interruptPoll.stop();

    // The own causes of an abort are tested before the reply's error, which would otherwise hide
    // them behind a cancellation text. An interruption takes precedence over the other two.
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

    // Qt reports statuses such as 404 as reply errors too, so the status is read first to name the
    // code. It is invalid when no HTTP answer arrived.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) {
        const int code = status.toInt();
        if (code < 200 || code > 299) {
            const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
            return {std::nullopt, u"Server error: HTTP %1 - %2"_s.arg(code).arg(reason)};
        }
    }
    if (reply->error() != QNetworkReply::NoError) {
        QString reason = reply->errorString();
        // If Qt has no text, the name of the error constant stands in, such as
        // "ConnectionRefusedError".
        if (reason.isEmpty())
            reason = QString::fromLatin1(QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(reply->error()));
        // A valid status shows that the server answered, so a transfer that breaks off later is
        // not reported as a failure to connect.
        const bool whileConnecting = !connected && !status.isValid();
        return {std::nullopt, (whileConnecting ? kNetworkError : kUnexpectedError) + reason};
    }

    try {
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
        cache["cached_at"] = UpdateCheck::currentLocalTimestamp().toStdString();
        cache["is_beta_check"] = check_beta;
        cache["data"] = data;
        // Indented by two blanks, with non-ASCII characters escaped. dump() throws on text that is
        // not valid UTF-8, which the handler below absorbs.
        const std::string text = cache.dump(2, ' ', true);

        // Written beside the old file and renamed over it, so that two checkers writing at once
        // leave one whole file, never a mix.
        QSaveFile file(m_cacheFile);
        // commit() is reached only when every byte was written. Otherwise QSaveFile discards its
        // temporary file on destruction and the previous cache stays as it was.
        if (file.open(QIODevice::WriteOnly) && file.write(text.data(), qint64(text.size())) == qint64(text.size()))
            file.commit();
    } catch (const std::exception&) {
        // The cache only saves a request; the check goes on without it.
    }
}

UpdateDecision UpdateChecker::_process_version_data(const UpdateManifest& version_data) const
{
    // The platform facts are read afresh for each evaluation, on the checker's thread; on Windows
    // this lists the executable's folder.
    return UpdateCheck::evaluateManifest(version_data, current_version, UpdateCheck::_get_platform_name());
}
