// The update check: reads the update manifest from the update server over HTTPS (or from a cache file
// at most an hour old), compares version and build with the running application and reports one
// outcome. A checker is created on the GUI thread; run() and all it calls run on the checker's thread.
#pragma once

#include <QList>
#include <QMetaType>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QUrl>
#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>

// The update server's JSON document, keys in the order received. Normally an object, but whatever
// JSON value the server sent is kept and handed on as it is.
using UpdateManifest = nlohmann::ordered_json;
Q_DECLARE_METATYPE(UpdateManifest)

// The facts about the running system that decide its PlatformKey. running() reads them; tests fill
// them by hand to check every system on one machine.
struct UpdatePlatformFacts
{
    enum class System { Windows, MacOS, Linux, Other };

    System system = System::Other;
    // The processor name the operating system reports for the process ("x86_64", "arm64", ...).
    QString machine;
    // Names of the entries in the folder of the running executable; read on Windows only.
    QStringList executableFolderEntries;

    static UpdatePlatformFacts running();
};

// The outcome of evaluating a manifest: the one signal a check ends with.
struct UpdateDecision
{
    enum class Kind { UpdateAvailable, NoUpdate, Failed };
    Kind kind = Kind::Failed;
    // The failure text for Failed; empty otherwise.
    QString message;
};

// The rules of the update check, as plain functions of their inputs.
namespace UpdateCheck {

// "windows_installer" when an "unins*.exe" (any letter case) lies beside the executable, otherwise
// "windows_portable"; no value on a system other than Windows.
std::optional<QString> detect_windows_distribution_type(const UpdatePlatformFacts& facts);
std::optional<QString> detect_windows_distribution_type();

// The PlatformKey of the system the facts describe (of the running system without them).
QString _get_platform_name(const UpdatePlatformFacts& facts);
QString _get_platform_name();

// The build of the running application for a PlatformKey, from Version's build constants; 1 for any
// other key.
qint64 _get_local_platform_build(const QString& platform_key);

// A manifest or constant value as a whole number: integers unchanged, fractions cut toward zero,
// true 1 and false 0, a text of decimal digits (optional sign, white space around it) its number,
// anything else 1. Numbers beyond the 64-bit range are clamped to it.
qint64 _coerce_build(const UpdateManifest& value);

// Whether a JSON value counts as empty: null, false, zero, an empty text, array or object.
bool isEmptyValue(const UpdateManifest& value);

// Decides a manifest against the running version and PlatformKey. Never throws; every problem is a
// Failed decision with the failure text the user sees.
UpdateDecision evaluateManifest(const UpdateManifest& manifest, const QString& current_version,
                                const QString& platform_key);

// Local wall-clock time as microseconds since 1970-01-01T00:00, read as if it were UTC: the naive
// time arithmetic of the one-hour and 24-hour rules.
qint64 currentLocalWallMicros();
// Wall-clock microseconds as ISO-8601 without zone: "2026-04-21T10:00:00", with ".123456" appended
// unless the microseconds are zero.
QString formatLocalTimestamp(qint64 wallMicros);
QString currentLocalTimestamp();
// Reads "YYYY-MM-DD", "T" or a blank, "HH:MM", optional ":SS" and up to six digits of fraction.
// A time-zone designation or any other text gives no value.
std::optional<qint64> parseLocalTimestamp(const QString& text);

} // namespace UpdateCheck

class UpdateChecker : public QThread
{
    Q_OBJECT

public:
    // Where the manifest comes from. Empty address: Version's VERSION_CHECK_URL, or
    // VERSION_CHECK_URL_BETA for a beta check. The extra certificates are trusted as roots besides
    // the system's store; only code can pass them (the tests' own server), nothing the user sets.
    struct Server
    {
        QUrl manifestUrl;
        QList<QSslCertificate> extraCaCertificates;
    };

    // Creates the cache folder (cache_dir, or else the writable path "cache") with its missing
    // parents. When it cannot be had, the checker works without the cache rather than failing the
    // check. Does not start the thread.
    explicit UpdateChecker(const QString& current_version, bool check_beta = false, const QString& cache_dir = {},
                           std::chrono::milliseconds timeout = std::chrono::seconds(10), bool use_cache = true,
                           Server server = {}, QObject* parent = nullptr);

    // requestInterruption() (from any thread) ends a running fetch within a moment, with a failure.

    // "update_cache.json" in the cache folder; empty when the checker has no cache folder.
    QString cacheFilePath() const { return m_cacheFile; }

    // Deletes the cache file when it exists; failures are ignored.
    void clear_cache();

signals:
    // Exactly one of the three ends each run; they arrive queued on the receiver's thread.
    void updateAvailable(const UpdateManifest& version_data);
    void noUpdateAvailable(const QString& current_version);
    void checkFailed(const QString& error_msg);

protected:
    void run() override;

private:
    struct FetchResult
    {
        std::optional<UpdateManifest> manifest;
        QString error; // the failure text when there is no manifest
    };

    std::optional<UpdateManifest> _load_cache() const;
    FetchResult _fetch_version_manifest() const;
    void _save_cache(const UpdateManifest& data) const;
    UpdateDecision _process_version_data(const UpdateManifest& version_data) const;

    // Set in the constructor and only read afterwards, so run() may read them without locking.
    const QString current_version;
    const bool check_beta;
    const std::chrono::milliseconds timeout;
    const bool use_cache;
    const Server m_server;
    QString m_cacheFile;
};
