// Start and Stop: checks the inputs, starts one worker with the window's settings, turns its
// signals into progress, rows in the result tables and the status bar's account of the run, and
// stops it on request or before the window closes. GUI thread only; the worker is the window's
// child and runs on its own thread.
#pragma once

#include "logs/LogFolderLock.h"
#include "run/WorkThread.h" // the payloads' meta-type declarations, needed before the slots below

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QProgressBar;
class QPushButton;
class QStatusBar;
class ResultTables;
class ShownResults;

class RunController : public QObject
{
    Q_OBJECT

public:
    // What a run needs of the others: the settings as the window gathers them now, the worker's
    // maker (a seam for tests), the tables it fills, the record of what they show, and where it
    // reports (the status bar; critical boxes over the window).
    struct Needs
    {
        std::function<zz::AnalysisSettings()> settings;
        std::function<WorkThread*(const zz::AnalysisSettings&)> makeWorker;
        ResultTables* tables = nullptr;
        ShownResults* shown = nullptr;
        QStatusBar* statusbar = nullptr;
        std::function<void(const QString&)> criticalBox;
        // Asks whether to go on despite a warning; true goes on. None: always go on.
        std::function<bool(const QString&)> confirm;
        // Shows a report after the run (title, text). None: no report.
        std::function<void(const QString&, const QString&)> report;
    };
    // Owns the behaviour of Start, Stop and the progress bar (the layout's widgets).
    RunController(Needs needs, QPushButton* start, QPushButton* stop, QProgressBar* progressBar, QObject* parent);

    // The current worker from Start until threadFinished releases it.
    WorkThread* workThread = nullptr;
    qint64 numberOfFiles = 0; // the progress total the worker announces
    qint64 processedFiles = 0;
    // The warnings of the current run (an input whose text holds NUL characters), shown in the
    // status bar when it ends.
    QStringList runWarnings;
    // The files the current run left out, each with its reason ("path: reason"), reported when it
    // ends.
    QStringList leftOutFiles;
    // How the current run's keyword list came about, once the worker has said; the status bar shows
    // it when the run ends neither failed nor stopped.
    std::optional<zz::KeywordSelectionCounts> selectionCounts;

    // Checks the inputs (the first problem goes to the status bar or a critical box and nothing else
    // happens), then starts one worker with the window's settings.
    void startProcessing();
    // Asks a running worker to stop after its current file; the buttons change when it has ended.
    void stopProcessing();
    // Stops a running worker and waits for it: the window is closing or going away.
    void stopAndWait(bool closing);

    // The worker's signals.
    void threadStarted();
    void threadFinished();
    void setProgressTotal(qint64 files);
    void fileProcessed(const QString& path);
    void showTotals(const zz::CorpusTotals& totals);
    void showSelection(const zz::KeywordSelectionCounts& counts);
    void showRanks(const zz::FileRankRow& row);
    void showFileKeywords(const zz::FileKeywordsRow& row);
    void showKeywords(const zz::KeywordRow& row);
    void showDispersion(const std::vector<zz::KeywordDispersion>& rows);
    void threadErrored(const QString& message);
    void showWarning(const QString& text);
    void fileLeftOut(const QString& path, const QString& reason);

private:
    Needs m_needs;
    QPushButton* m_start;
    QPushButton* m_stop;
    QProgressBar* m_progressBar;
    // The current run's mode and whether it failed or was stopped, for the status bar's account at
    // its end.
    bool m_runKeywordList = false;
    bool m_runFailed = false;
    bool m_runStopped = false;
    // The current run's hold on its log folder.
    std::optional<zz::LogFolderLock> m_logFolderLock;
};
