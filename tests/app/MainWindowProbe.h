// Shared by the main-window tests: a window whose logs and help documents live in a temporary
// folder, that records every worker it makes, and records critical boxes and modal dialogs instead
// of showing them.
#pragma once

#include "TestConfig.h"
#include "common/ModalDialogs.h"
#include "files/ListWidgetDragDrop.h"
#include "help/MarkdownViewerDialog.h"
#include "window/Global.h"
#include "window/MainWindow.h"

#include <QAtomicInteger>
#include <QDialog>
#include <QMessageBox>
#include <QSemaphore>
#include <QStatusBar>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <functional>
#include <memory>
#include <vector>

inline QString windowFixture(const QString& relative)
{
    return QStringLiteral(ZIZEZIR_TEST_DATA_DIR "/window/") + relative;
}

inline QStringList windowFixtures(const QStringList& relatives)
{
    QStringList paths;
    for (const QString& relative : relatives)
        paths << windowFixture(relative);
    return paths;
}

// A development-run path resolver whose project folder is dir: resources and logs go to
// dir/to_include.
inline GetBaseNames baseNamesIn(const QTemporaryDir& dir)
{
    BaseNamesPlatform platform = BaseNamesPlatform::running();
    platform.build = BaseNamesPlatform::Build::Development;
    platform.projectFolder = dir.path();
    return GetBaseNames(platform);
}

// Test windows must never reach the real update server: switch the start-up check off before the
// window's constructor arms it.
inline GetBaseNames withoutStartupCheck(GetBaseNames baseNames)
{
    Global::Updates::checkOnStartup = false;
    return baseNames;
}

// Where a test window keeps its settings: in its own folder, never in the user's store. Windows
// built on the same folder share them, as two sessions of the program do.
inline QString settingsFileIn(const QTemporaryDir& dir)
{
    return dir.filePath(QStringLiteral("settings.ini"));
}

class ProbeWindow : public MainWindow
{
public:
    explicit ProbeWindow(const QTemporaryDir& dir)
        : MainWindow(withoutStartupCheck(baseNamesIn(dir)), settingsFileIn(dir))
    { }

    // Every settings record a worker was made with, in order.
    std::vector<zz::AnalysisSettings> settingsSeen;
    // Called with each new worker before the window connects to it; its signals are not yet sent.
    std::function<void(WorkThread*)> onWorker;

protected:
    WorkThread* createWorkThread(const zz::AnalysisSettings& settings) override
    {
        settingsSeen.push_back(settings);
        WorkThread* worker = MainWindow::createWorkThread(settings);
        if (onWorker)
            onWorker(worker);
        return worker;
    }
};

// Holds a worker inside its n-th processed signal (on the worker thread) until the test lets it
// go, so the test can act while a run is certainly in progress. Gives up after ten seconds so
// that a failing test cannot hang on it.
struct WorkerGate
{
    QAtomicInteger<int> seen = 0;
    QAtomicInteger<bool> reached = false;
    QSemaphore released;

    void holdAt(WorkThread* worker, int n)
    {
        QObject::connect(
            worker, &WorkThread::processed, worker,
            [this, n] {
                if (++seen != n)
                    return;
                reached = true;
                released.tryAcquire(1, 10000);
            },
            Qt::DirectConnection);
    }
    // Holds the worker thread before the run begins, so the test can act before any file is read.
    void holdAtStart(WorkThread* worker)
    {
        QObject::connect(
            worker, &QThread::started, worker,
            [this] {
                reached = true;
                released.tryAcquire(1, 10000);
            },
            Qt::DirectConnection);
    }
    void release() { released.release(); }
};

// Critical boxes and modal dialogs as the window would have shown them.
struct ShownBox
{
    QWidget* parent;
    QString title;
    QString text;
    QString statusAtBox; // the window's status-bar text while the box is up
};

struct ShownDialog
{
    QWidget* parent;
    QString title;
    bool modal;
    QString text; // the document as plain text, for a MarkdownViewerDialog
};

struct ModalRecorder
{
    std::vector<ShownBox> boxes;
    std::vector<ShownDialog> dialogs;

    void install()
    {
        ModalDialogs::setCriticalHook([this](QWidget* parent, const QString& title, const QString& text) {
            auto* window = qobject_cast<MainWindow*>(parent);
            boxes.push_back({parent, title, text, window ? window->statusbar->currentMessage() : QString()});
        });
        ModalDialogs::setExecHook([this](QDialog& dialog) {
            auto* viewer = qobject_cast<MarkdownViewerDialog*>(&dialog);
            dialogs.push_back({dialog.parentWidget(), dialog.windowTitle(), dialog.isModal(),
                               viewer ? viewer->browser->toPlainText() : QString()});
            // A question is answered as the dialogs are accepted: yes.
            if (auto* box = qobject_cast<QMessageBox*>(&dialog); box && box->button(QMessageBox::Yes))
                return int(QMessageBox::Yes);
            return int(QDialog::Accepted);
        });
    }
    static void uninstall()
    {
        ModalDialogs::setCriticalHook({});
        ModalDialogs::setExecHook({});
    }
};
