// File > Open Results...: a run's logs read back from their folder into the three tables, the
// recorded settings and corpus lists back into the window, and the run's inputs checked for changes
// since. The reading and the check run on the thread pool; the tables are filled on the GUI thread,
// a batch of rows per turn of the event loop, so that a run of a hundred thousand files never
// holds the window up.
#pragma once

#include "logs/ResultLogs.h"
#include "settings/AnalysisSettings.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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
    // a run is in progress. The tables fill over several turns of the event loop; resultsOpened
    // comes after the last. A run, another opening or emptying the tables before then ends the
    // filling: none of its rows are added after that, and another opening empties the tables of
    // the rows it had added.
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
        // The target files' paths and the names their rows show (see ResultTables::nameFiles).
        std::vector<std::string> paths, names;
    };

    // The results being put into the tables, and how far that has got.
    struct Filling
    {
        quint64 serial = 0;
        QString cleanFolder;
        Opened read;
        std::size_t keywords = 0; // rows added of each kind
        std::size_t files = 0;
        bool rowsIn = false; // every row added: what is left is the end
    };
    // The opening whose rows are going into the tables, if any.
    std::shared_ptr<Filling> m_filling;

    // The second half of openResultsFrom, on the GUI thread: the results read, or why not. Starts
    // the filling (which takes read over) unless they are not to be shown; returns whether not.
    bool showSavedResults(quint64 serial, const QString& cleanFolder, Opened& read);
    // Adds rows until the batch's time is up; true when every row is in.
    bool fillBatch(Filling& filling);
    // The next batch, or the end, at the next turn of the event loop, unless the filling was ended
    // meanwhile.
    void fillLater();
    // The rows are all in: sorted, fitted and told.
    void finishFilling();
    // Ends an unfinished filling; with emptyTables its rows go too.
    void abandonFilling(bool emptyTables);
};
