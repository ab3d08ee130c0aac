// File > Open Results...: a run's logs read back from their folder into the three tables, the
// recorded settings and corpus lists back into the window, and the run's inputs checked for changes
// since. The reading and the check run on the thread pool; the tables are filled on the GUI thread.
#pragma once

#include "logs/ResultLogs.h"
#include "settings/AnalysisSettings.h"

#include <QObject>
#include <QString>
#include <functional>

class FileDialogs;
class QStatusBar;
class ResultTables;
class ShownResults;

class OpenResults : public QObject
{
    Q_OBJECT

public:
    // What an opening needs of the others; all stay the window's. applySettings puts a recorded
    // run's settings and corpus lists into the window.
    struct Needs
    {
        ShownResults* shown = nullptr;
        ResultTables* tables = nullptr;
        FileDialogs* dialogs = nullptr;
        QStatusBar* statusbar = nullptr;
        std::function<void(const QString&)> criticalBox;
        std::function<void(const zz::AnalysisSettings&)> applySettings;
        // The window's own log folder, where the dialog starts the first time.
        QString logFolder;
    };
    OpenResults(Needs needs, QObject* parent);

    // Asks for a folder of a run's logs, in the "Results" dialog folder or else the window's own log
    // folder, and opens it with openResultsFrom.
    void openResults();
    // Shows the results of a run saved in folder (see zz::readSavedResults). They are read and
    // checked on another thread while the window goes on; the answer comes as resultsOpened. Logs
    // that are missing, malformed or cut short give a critical box and leave the tables, the
    // settings and the last run as they were (false). Otherwise the tables are filled as at the end
    // of that run, and with the run manifest the settings widgets, the corpus file lists and the last
    // run become the recorded run's (true); then the inputs are checked off the GUI thread and those
    // changed since the run named in the status bar. A run or another opening started before the
    // reading ends takes its place (false). Returns whether the reading began: nothing happens while
    // a run is in progress.
    bool openResultsFrom(const QString& folder);

signals:
    // The end of an opening begun by openResultsFrom: whether its results are shown.
    void resultsOpened(bool shown);

private:
    Needs m_needs;

    // What the reading on the pool hands over: the results, or why not, and where their inputs are.
    struct Opened
    {
        zz::Result<zz::SavedResults> results;
        zz::InputsFound inputs;
    };

    // The second half of openResultsFrom, on the GUI thread: the results read, or why not. read
    // stays the caller's, who frees it off the GUI thread.
    bool showSavedResults(const QString& cleanFolder, zz::Result<zz::SavedResults>& read,
                          const zz::InputsFound& inputs);
};
