// The update flow: the silent check after start-up (at most once a day), the manual check of the
// Help menu with its busy dialog, and the turning of a checker's one signal into a dialog or a
// warning over the window. GUI thread only; each checker runs on a thread of its own.
#pragma once

#include "updates/UpdateChecker.h"

#include <QObject>
#include <QPointer>
#include <functional>

class QProgressDialog;
class QWidget;

class UpdatesController : public QObject
{
    Q_OBJECT

public:
    // makeChecker makes the checker of one check, not yet started, as a child of window (a seam for
    // tests, which point it at a server of their own). window is the dialogs' parent.
    UpdatesController(QWidget* window, std::function<UpdateChecker*(bool check_beta, bool use_cache)> makeChecker);

    // The start-up timer's slot runs the silent check unless one was made in the last 24 hours; the
    // Help menu's action runs a manual check.
    void checkForUpdatesOnStartup();
    void helpCheckForUpdates();

    // Whether the silent check may run: no readable lastCheckDate, or one more than 24 hours ago.
    bool _should_check_for_updates() const;
    // Starts one check: stamps lastCheckDate, shows the busy dialog of a manual check, starts a
    // checker. A check started while another runs supersedes it: the earlier one runs to its end
    // (a running thread is never destroyed) but its result is dropped.
    void _perform_update_check(bool silent_mode);
    // A check's outcome. Each closes the check's progress dialog (null for a silent check) first.
    void _handle_update_available(const UpdateManifest& version_data, QProgressDialog* progress, bool silent_mode);
    void _handle_no_update(const QString& current_version, QProgressDialog* progress, bool silent_mode);
    void _handle_update_error(const QString& error_msg, QProgressDialog* progress, bool silent_mode);

    // Asks every running check to end and waits for it; the window's destructor calls it.
    void stopUpdateChecks();

    // The checker started last; it deletes itself once its thread has finished.
    QPointer<UpdateChecker> update_checker;

private:
    QWidget* m_window;
    std::function<UpdateChecker*(bool, bool)> m_makeChecker;
    // Identifies the newest check; results of earlier ones are dropped.
    quint64 m_updateCheckSerial = 0;
    QPointer<QProgressDialog> m_updateProgress;
};
