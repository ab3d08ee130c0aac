/*
 * Runs update checks for one window and turns each checker's outcome into a dialog, a warning or
 * silence. The start-up and the menu entry both lead to _perform_update_check, which stamps the
 * shared lastCheckDate, takes a new serial number and starts a checker whose signals reach the
 * three handlers through a test of that number. The serial and the guarded progress pointers let a
 * newer check displace an older one whose thread still runs. stopUpdateChecks cuts the signals and
 * waits for the threads, so it has to run while the window still exists.
 */
#include "updates/UpdatesController.h"

#include "common/ModalDialogs.h"
#include "updates/UpdateDialogs.h"
#include "updates/UpdateTimestamps.h"
#include "window/Global.h"

#include <QCoreApplication>
#include <QProgressDialog>
#include <utility>

using namespace Qt::Literals::StringLiterals;
using Global::Updates;
using Global::Version;

namespace {

// The first factor is already 64 bits wide, because the product, 86,400,000,000, does not fit a
// 32-bit int.
constexpr qint64 kDayMicros = qint64(24) * 60 * 60 * 1000 * 1000;

// Accepts null, which stands for a silent check or a dialog already deleted. The deletion waits
// for the event loop, so a second call before then still finds a live object and does no harm.
void closeProgress(QProgressDialog* progress)
{
    if (progress != nullptr) {
        progress->close();
        progress->deleteLater();
    }
}

} // namespace

UpdatesController::UpdatesController(QWidget* window,
                                     std::function<UpdateChecker*(bool check_beta, bool use_cache)> makeChecker)
    : QObject(window)
    , m_window(window)
    , m_makeChecker(std::move(makeChecker))
{ }

void UpdatesController::checkForUpdatesOnStartup()
{
    if (_should_check_for_updates())
        _perform_update_check(true);
}

void UpdatesController::helpCheckForUpdates()
{
    _perform_update_check(false);
}

bool UpdatesController::_should_check_for_updates() const
{
    // The empty text a session starts with gives no value, so the check may run. The comparison is
    // strict: a stamp of 10:00:00 read at exactly 10:00:00 the next day still holds the check
    // back, one microsecond later it does not.
    const std::optional<qint64> last = UpdateCheck::parseLocalTimestamp(Updates::lastCheckDate);
    return !last || UpdateCheck::currentLocalWallMicros() - *last > kDayMicros;
}

void UpdatesController::_perform_update_check(bool silent_mode)
{
    // First, so that a check that fails still counts as made.
    Updates::lastCheckDate = UpdateCheck::currentLocalTimestamp();

    // An earlier check still running goes on to its end, unheard; only its busy dialog goes now.
    const quint64 serial = ++m_updateCheckSerial;
    closeProgress(m_updateProgress);

    QProgressDialog* progress = nullptr;
    if (!silent_mode) {
        // No cancel button (empty text), a busy indicator (range 0 to 0).
        progress = new QProgressDialog(u"Checking for updates..."_s, QString(), 0, 0, m_window);
        progress->setWindowTitle(u"Update Check"_s);
        progress->setWindowModality(Qt::WindowModal);
        progress->setMinimumDuration(0);
        progress->show();
        // Lets the dialog paint now; otherwise it would wait until control is back in the event
        // loop.
        QCoreApplication::processEvents();
        m_updateProgress = progress;
    }

    const bool beta = QString(Version::APP_VERSION).contains("beta"_L1, Qt::CaseInsensitive);
    // The second argument is use_cache: a silent check may be answered from the cache, a manual
    // one asks afresh.
    UpdateChecker* checker = m_makeChecker(beta, silent_mode);
    update_checker = checker;

    // A newer check may delete this dialog while the checker still runs; the guarded pointer then
    // reads null and the handler closes nothing.
    const QPointer<QProgressDialog> guardedProgress(progress);
    // Each check keeps its own number: when check 2 starts during check 1, the first one's signals
    // compare 1 with 2 and are dropped. The slots run on this object's thread, so the counter
    // needs no lock.
    const auto current = [this, serial] {
        return serial == m_updateCheckSerial;
    };
    connect(checker, &UpdateChecker::updateAvailable, this,
            [this, current, guardedProgress, silent_mode](const UpdateManifest& version_data) {
                if (current())
                    _handle_update_available(version_data, guardedProgress, silent_mode);
            });
    connect(checker, &UpdateChecker::noUpdateAvailable, this,
            [this, current, guardedProgress, silent_mode](const QString& current_version) {
                if (current())
                    _handle_no_update(current_version, guardedProgress, silent_mode);
            });
    connect(checker, &UpdateChecker::checkFailed, this,
            [this, current, guardedProgress, silent_mode](const QString& error_msg) {
                if (current())
                    _handle_update_error(error_msg, guardedProgress, silent_mode);
            });
    // A checker is destroyed only once its thread has finished.
    connect(checker, &QThread::finished, checker, &QObject::deleteLater);
    // Started after all the connections, so that even an immediate result finds its handler.
    checker->start();
}

void UpdatesController::_handle_update_available(const UpdateManifest& version_data, QProgressDialog* progress,
                                                 bool silent_mode)
{
    Q_UNUSED(silent_mode); // both kinds of check offer the update
    closeProgress(progress);

    // An exact comparison of texts: skipping "1.5" does not hide "1.5.0".
    const auto version = version_data.is_object() ? version_data.find("version") : version_data.end();
    // A skipped version ends even a manual check without a message. A manifest that is no object,
    // or whose version is missing or not text, cannot match and goes on to the dialog.
    if (version != version_data.end() && version->is_string()
        && QString::fromStdString(version->get<std::string>()) == Updates::skippedVersion)
        return;

    UpdateDialog dialog(version_data, QString(Version::APP_VERSION), m_window);
    ModalDialogs::exec(dialog);
}

void UpdatesController::_handle_no_update(const QString& current_version, QProgressDialog* progress, bool silent_mode)
{
    closeProgress(progress);
    if (silent_mode)
        return;
    NoUpdateDialog dialog(current_version, m_window);
    ModalDialogs::exec(dialog);
}

void UpdatesController::_handle_update_error(const QString& error_msg, QProgressDialog* progress, bool silent_mode)
{
    closeProgress(progress);
    if (silent_mode)
        return;
    UpdateUiHooks::showMessage(m_window, UpdateUiHooks::MessageKind::Warning, u"Update Check Failed"_s, error_msg);
}

void UpdatesController::stopUpdateChecks()
{
    // Searched among the window's children because update_checker knows only the last one started,
    // while superseded checkers may still be running. This relies on makeChecker giving them the
    // window as parent.
    const QList<UpdateChecker*> checkers = m_window->findChildren<UpdateChecker*>(Qt::FindDirectChildrenOnly);
    for (UpdateChecker* checker : checkers) {
        // Cut before the wait, so that a late result opens no dialog over a window being
        // destroyed. The checker's own connection to deleteLater is not affected.
        disconnect(checker, nullptr, this, nullptr);
        checker->requestInterruption();
    }
    // A second loop, so that all checkers are asked to stop before the first wait and their
    // endings overlap.
    for (UpdateChecker* checker : checkers)
        checker->wait();
}
