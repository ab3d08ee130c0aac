// The update check's thread: fetches the update manifest from the update server over HTTPS (or reads
// it from a cache file at most an hour old), has the manifest rules decide it and reports one outcome.
// A checker is created on the GUI thread; run() and all it calls run on the checker's thread.
#pragma once

#include "updates/UpdateManifestRules.h"

#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QThread>
#include <QUrl>
#include <chrono>
#include <optional>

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
