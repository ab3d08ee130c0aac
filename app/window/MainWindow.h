// The application's main window as the composition root: builds the layout, makes the features
// (each in a folder of its own), hands each what it needs of the others and wires their signals;
// carries the identity texts, the About box, the window's size on the screen and what it remembers
// between sessions. The window's public operations (Start, the worker's slots, the file and help
// actions, the update checks) stay here, each passed on to the feature that owns it. GUI thread only.
#pragma once

#include "charts/ChartsController.h"
#include "concordance/ConcordanceController.h"
#include "files/CorpusLists.h"
#include "files/FileDialogs.h"
#include "files/FileIOGUI.h"
#include "files/GetBaseNames.h"
#include "results/OpenResults.h"
#include "results/ResultTables.h"
#include "results/ResultsExport.h"
#include "results/ShownResults.h"
#include "run/RunController.h"
#include "run/WorkThread.h" // the payloads' meta-type declarations, needed before the slots below
#include "settings/AnalysisSettings.h"
#include "settings/LayerControls.h"
#include "settings/SettingsPanel.h"
#include "updates/UpdateChecker.h"
#include "updates/UpdatesController.h"
#include "window/MainWindowUI.h"

#include <QLatin1StringView>
#include <QMainWindow>
#include <QString>
#include <memory>
#include <vector>

class CopyContentsTableWidget;
class QProgressDialog;
class WindowSession;

class MainWindow : public QMainWindow, public MainWindowUI
{
    Q_OBJECT

public:
    // Builds the widgets and the features, resolves the help documents, the update cache folder and
    // the six logs through the running program's GetBaseNames, connects every action and button,
    // and restores what the settings store remembers of the last session (see restoreSettings);
    // without stored geometry the window is fitted to the screen (fitToScreen). Throws
    // GetBaseNamesError when a per-user folder cannot be prepared.
    MainWindow();
    // The same with a given path resolver and settings store: an INI file, or when empty the
    // platform's per-user store under the application object's organisation and application names.
    // Tests use both to keep logs and settings in a folder of their own.
    explicit MainWindow(GetBaseNames baseNames, const QString& settingsFile = {});
    // Saves the settings (see saveSettings), ends the update checks and stops a running worker and
    // waits for it, so no thread outlives the window.
    ~MainWindow() override;

    // Identity texts handed over once at start-up; each setter only stores its text.
    void setCopyright(const QString& copyrightYear);
    void setReleaseDate(const QString& releaseDate);
    void setInitialDescription(const QString& text);
    // The About box's title and rich-text body. Name and version come from the application object.
    QString aboutTitle() const;
    QString aboutText() const;
    // The build number of the platform this process runs on.
    int get_platform_build_number() const;

    // Moves the window so that its frame's centre lies on the centre of the primary screen's
    // available area.
    void center();
    // Sizes the window to 1344 x 756, or where the primary screen's available area is smaller, so
    // that its frame fills that area, then centres it.
    void fitToScreen();

    // What the window remembers between sessions, in the settings store: every analysis setting the
    // widgets hold (the table in settings/WindowSettings.h: the stop-list files and the keyword
    // table's sort key among them, the corpus file lists not), the folder each kind of file dialog
    // last opened in, the window's geometry and the splitters' sizes. restoreSettings passes over a
    // stored value that is not valid any more and keeps the default; stored geometry that does not
    // fit the screen is refitted.
    void saveSettings() const;
    void restoreSettings();
    // The folder the file dialogs of kind ("Target", "Reference", "Keywords", "StopList", "Charts",
    // "Results", "Export") open in next; empty before the first such dialog has chosen something.
    QString dialogFolder(const QString& kind) const { return fileDialogs.folder(kind); }

    // The title of every critical box: the application's name and " Error".
    static QString errorTitle();
    // The default token definition: maximal runs of letters.
    static constexpr QLatin1StringView tokenDefinition = SettingsPanel::defaultTokenDefinition;

    FileIOGUI loadFileIOGUI;
    GetBaseNames getBaseNames;
    QString helpFile;
    QString licenseFile;
    QString versionHistoryFile;
    QString updateCacheDir;
    QString loggerKeywordsFile;
    QString loggerFileKeywordsFile;
    QString loggerStatsFile;
    QString loggerDispersionFile;
    QString loggerNegativeKeywordsFile;
    QString loggerRarefiedFile;
    QString loggerRunFile;

    // The features, made by the constructor and owned by the window (QObject children, but for the
    // dialogs' folders).
    FileDialogs fileDialogs;
    ShownResults* shownResults = nullptr; // results/: what the tables show came from
    ResultTables* tables = nullptr; // results/: the three tables and the linked sort
    CorpusLists* corpusLists = nullptr; // files/: the three corpus file lists
    SettingsPanel* settingsPanel = nullptr; // settings/: the analysis settings and stop lists
    LayerControls* layerControls = nullptr; // settings/: the corpus formats' rules and layer detection
    RunController* run = nullptr; // run/: Start, Stop, the worker and its progress
    ConcordanceController* concordance = nullptr; // concordance/: the concordance dock and text views
    ChartsController* charts = nullptr; // charts/: the charts window
    ResultsExport* exporter = nullptr; // results/: export as CSV or workbook
    OpenResults* savedResults = nullptr; // results/: File > Open Results
    UpdatesController* updates = nullptr; // updates/: the update checks

    // The run's settings as the widgets and the log paths give them now.
    zz::AnalysisSettings analysisSettings() const;
    // The tables as the export files hold them, in this order: "Ranking", "File keywords", "Keywords",
    // and "Concordance" when the concordance panel holds lines; each as shown.
    std::vector<zz::ExportTable> resultTables() const;

public slots:
    // Each passes on to its feature; see there.
    void helpAbout();
    void openFiles(const QString& labelType) { corpusLists->openFiles(labelType); }
    void openDir(const QString& labelType) { corpusLists->openDir(labelType); }
    void closeFiles(const QString& listType) { corpusLists->closeFiles(listType); }
    void chooseStopLists() { settingsPanel->chooseStopLists(); }
    void clearStopLists() { settingsPanel->clearStopLists(); }
    void helpHelp();
    void helpLicense();
    void helpVersionHistory();
    void toggleTreatAsKeywordList() { settingsPanel->toggleTreatAsKeywordList(); }
    // Puts every analysis setting back to the window's defaults, forgets the dialogs' folders and
    // fits the window to the screen. The file lists and the results stay as they are.
    void restoreDefaultSettings();
    void startProcessing() { run->startProcessing(); }
    void stopProcessing() { run->stopProcessing(); }
    // Empties the three tables and turns their sorting off until the end of the next run.
    void clear_tables();
    void customSort(int column) { tables->customSort(column); }
    void threadStarted() { run->threadStarted(); }
    void threadFinished() { run->threadFinished(); }
    void setProgressTotal(qint64 files) { run->setProgressTotal(files); }
    void fileProcessed(const QString& path) { run->fileProcessed(path); }
    void showTotals(const zz::CorpusTotals& totals) { run->showTotals(totals); }
    void showSelection(const zz::KeywordSelectionCounts& counts) { run->showSelection(counts); }
    void showRanks(const zz::FileRankRow& row) { run->showRanks(row); }
    void showFileKeywords(const zz::FileKeywordsRow& row) { run->showFileKeywords(row); }
    void showKeywords(const zz::KeywordRow& row) { run->showKeywords(row); }
    void showDispersion(const std::vector<zz::KeywordDispersion>& rows) { run->showDispersion(rows); }
    void threadErrored(const QString& message) { run->threadErrored(message); }
    void showWarning(const QString& text) { run->showWarning(text); }
    void showConcordance(const QString& keyword) { concordance->showConcordance(keyword); }
    void refreshCharts() { charts->refreshCharts(); }
    void showCharts() { charts->showCharts(); }
    void selectKeyword(const QString& keyword) { tables->selectKeyword(keyword); }
    void showTextAt(const QString& path, qint64 byteBegin, qint64 byteEnd)
    {
        concordance->showTextAt(path, byteBegin, byteEnd);
    }
    void exportResultsAsCsv() { exporter->exportResultsAsCsv(); }
    void exportResultsAsWorkbook() { exporter->exportResultsAsWorkbook(); }
    void openResults() { savedResults->openResults(); }
    void checkForUpdatesOnStartup() { updates->checkForUpdatesOnStartup(); }
    void helpCheckForUpdates() { updates->helpCheckForUpdates(); }

public:
    bool openResultsFrom(const QString& folder) { return savedResults->openResultsFrom(folder); }
    void addResultRow(CopyContentsTableWidget* table, const zz::FileRankRow& row) { tables->addResultRow(table, row); }
    void addFileKeywordRow(CopyContentsTableWidget* table, const zz::FileKeywordsRow& row)
    {
        tables->addFileKeywordRow(table, row);
    }
    void addKeywordRow(CopyContentsTableWidget* table, const zz::KeywordRow& row) { tables->addKeywordRow(table, row); }
    bool _should_check_for_updates() const { return updates->_should_check_for_updates(); }
    void _perform_update_check(bool silent_mode) { updates->_perform_update_check(silent_mode); }
    void _handle_update_available(const UpdateManifest& version_data, QProgressDialog* progress, bool silent_mode)
    {
        updates->_handle_update_available(version_data, progress, silent_mode);
    }
    void _handle_no_update(const QString& current_version, QProgressDialog* progress, bool silent_mode)
    {
        updates->_handle_no_update(current_version, progress, silent_mode);
    }
    void _handle_update_error(const QString& error_msg, QProgressDialog* progress, bool silent_mode)
    {
        updates->_handle_update_error(error_msg, progress, silent_mode);
    }

signals:
    // The end of an opening begun by openResultsFrom: whether its results are shown.
    void resultsOpened(bool shown);

protected:
    // Stops a running worker and waits for it before the window closes, then saves the settings.
    void closeEvent(QCloseEvent* event) override;
    // Refits a window fitted before its frame was known, and on the first show one whose frame
    // sticks out of the screen.
    void showEvent(QShowEvent* event) override;

    // Makes the worker for one run; the window becomes its parent. A seam for tests, which watch
    // the worker from its first signal on.
    virtual WorkThread* createWorkThread(const zz::AnalysisSettings& settings);
    // Makes the checker of one update check, not yet started; the window becomes its parent. A seam
    // for tests, which point it at a server of their own.
    virtual UpdateChecker* createUpdateChecker(bool check_beta, bool use_cache);

private:
    void makeFeatures();
    // A status message stays only until the user's next action (a menu entry, a button, a change of
    // a file list).
    void clearStatusOnEveryAction();
    void connectActions();
    void criticalBox(const QString& text);
    // An information box with OK.
    void reportBox(const QString& title, const QString& text);
    // A warning box with Yes and No (the default); true for Yes.
    bool confirmWarning(const QString& text);
    void showDocument(const QString& title, const QString& path);
    // A recorded run's settings and corpus lists put into the widgets (Open Results).
    void applyRunSettings(const zz::AnalysisSettings& settings);

    QString copyrightYear;
    QString releaseDate;
    QString description;

    // What the window remembers between sessions, and its place on the screen.
    std::unique_ptr<WindowSession> m_session;
    // The widgets' values as built, which Restore Default Settings goes back to.
    WidgetSettings m_defaultSettings;
};
