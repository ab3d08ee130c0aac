// The application's main window and the controller of an analysis: file lists, Start and Stop, the
// worker's results in three tables, the help documents and the identity texts. GUI thread only.
#pragma once

#include "WorkThread.h" // the payloads' meta-type declarations, needed before the slots below
#include "export/ExportTable.h"
#include "helpers/FileIOGUI.h"
#include "helpers/GetBaseNames.h"
#include "helpers/UpdateChecker.h"
#include "logs/ResultLogs.h"
#include "run/AnalysisTypes.h"
#include "settings/AnalysisSettings.h"
#include "ui/MainWindowUI.h"

#include <QHash>
#include <QLatin1StringView>
#include <QMainWindow>
#include <QPointer>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

class ChartsWindow;
class ConcordancePanel;
class CopyContentsTableWidget;
class ListWidgetDragDrop;
class QDockWidget;
class QHeaderView;
class QProgressDialog;
class TextViewDialog;

class MainWindow : public QMainWindow, public MainWindowUI
{
    Q_OBJECT

public:
    // Builds the widgets and the result tables, resolves the help documents, the update cache
    // folder and the five logs through the running program's GetBaseNames, connects every action
    // and button, and restores what the settings store remembers of the last session (see
    // restoreSettings); without stored geometry the window is fitted to the screen (fitToScreen).
    // Throws GetBaseNamesError when a per-user folder cannot be prepared.
    MainWindow();
    // The same with a given path resolver and settings store: an INI file, or when empty the
    // platform's per-user store under the application object's organisation and application names.
    // Tests use both to keep logs and settings in a folder of their own.
    explicit MainWindow(GetBaseNames baseNames, const QString& settingsFile = {});
    // Saves the settings (see saveSettings) and waits for a running worker (its own destructor
    // does), so no thread outlives the window.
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
    // widgets hold (the stop-list files and the keyword table's sort key among them, the corpus file
    // lists not), the folder each kind of file dialog last opened in, the window's geometry and the
    // splitters' sizes. restoreSettings passes over a stored value that is not valid any more
    // (an unknown label, a number out of a field's range, a folder or stop list that is gone) and
    // keeps the default; stored geometry that does not fit the screen is refitted.
    void saveSettings() const;
    void restoreSettings();
    // The folder the file dialogs of kind ("Target", "Reference", "Keywords", "StopList", "Charts",
    // "Results") open in next; empty before the first such dialog has chosen something.
    QString dialogFolder(const QString& kind) const { return m_dialogFolders.value(kind); }

    // The title of every critical box: the application's name and " Error".
    static QString errorTitle();

    // The default token definition: maximal runs of letters.
    static constexpr QLatin1StringView tokenDefinition {"[\\p{L}]+"};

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
    QString loggerRarefiedFile;
    QString loggerRunFile;
    // The warnings of the current run (an input whose text holds NUL characters), shown in the
    // status bar when it ends.
    QStringList runWarnings;
    // The stop-list files a run reads, in the order they were chosen, each once.
    QStringList stopListFilenames;

    // Run state. resultsRankStore maps a target file's full path (for a row without one, its place
    // in the order of arrival) to its row in tableWidgetFileKeywords, as a place in that table's
    // order of arrival (the map is emptied whenever its rows go). workThread is the current worker from Start until
    // threadFinished releases it; the window is its parent, so it never outlives the window.
    QHash<QString, int> resultsRankStore;
    WorkThread* workThread = nullptr;
    qint64 numberOfFiles = 0; // the progress total the worker announces
    qint64 processedFiles = 0;
    QHeaderView* rankHeader = nullptr;
    // How the current run's keyword list came about, once the worker has said; the status bar shows
    // it when the run ends neither failed nor stopped.
    std::optional<zz::KeywordSelectionCounts> selectionCounts;
    // What the results on show came from, for the views that read the target files again: the
    // settings of the last run started, its corpora's sizes and its keywords as they were reported.
    zz::AnalysisSettings lastRunSettings;
    zz::CorpusTotals lastRunTotals;
    std::vector<zz::KeywordRow> lastRunKeywords;
    // False for results opened without their run manifest: lastRunSettings then knows only the mode,
    // and the views that read the target files again cannot.
    bool lastRunSettingsKnown = true;
    // The keyword chosen in the keyword or file-keywords table, in context over the last run's
    // target files. The dock is hidden until the first search. The panel's openHit is where a
    // view of the whole text connects.
    QDockWidget* concordanceDock = nullptr;
    ConcordancePanel* concordancePanel = nullptr;
    // The charts of the results on show, in a window of its own that View > Show Charts opens;
    // made with the window, hidden until then.
    ChartsWindow* chartsWindow = nullptr;

public slots:
    // Shows the About box, modal, with this window as parent.
    void helpAbout();

    // labelType is "Target", "Reference" or "Keywords"; other texts do nothing. The chosen paths
    // (none when the dialog is cancelled) go to the matching list's addFiles.
    void openFiles(const QString& labelType);
    void openDir(const QString& labelType);
    void closeFiles(const QString& listType);
    // Adds the stop-list files the dialog returns (none when cancelled) that are not chosen yet;
    // clearStopLists forgets them all.
    void chooseStopLists();
    void clearStopLists();

    // The three documents in a modal MarkdownViewerDialog.
    void helpHelp();
    void helpLicense();
    void helpVersionHistory();

    // "Treat files separately" is enabled on the reference-corpus page only; its check mark stays.
    void toggleTreatAsKeywordList();

    // Puts every analysis setting back to the window's defaults, forgets the dialogs' folders and
    // fits the window to the screen. The file lists and the results stay as they are.
    void restoreDefaultSettings();

    // Checks the inputs (the first problem goes to the status bar or a critical box and nothing else
    // happens), then starts one worker with the settings of the widgets.
    void startProcessing();
    // Asks a running worker to stop after its current file; the buttons change when it has ended.
    void stopProcessing();
    // Empties the three tables and turns their sorting off until the end of the next run.
    void clear_tables();
    // Copies the clicked results column's values into the hidden Rank column of the file-keywords
    // table and sorts that table by it in the results header's order.
    void customSort(int column);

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
    // Fills the Range and DP cells of each keyword's row, found by its text whatever the table's
    // order; keywords without a row are passed over.
    void showDispersion(const std::vector<zz::KeywordDispersion>& rows);
    void threadErrored(const QString& message);
    void showWarning(const QString& text);

    // Shows the concordance dock and searches keyword with the last run's settings; does nothing
    // before the first run and while a run is in progress.
    void showConcordance(const QString& keyword);
    // The charts (MainWindowCharts.cpp). refreshCharts fills them from the three tables as they
    // are and the last run's settings: the ranking by the column the ranking table is sorted by,
    // in its order; every keyword of the keyword table; the dispersion of the keyword chosen in it
    // (the first one when none is), read again from the ranking's top files. Whatever fills the
    // tables calls it when they are complete; while a run is in progress it does nothing.
    void refreshCharts();
    // Shows the charts window, filled with what the tables hold now.
    void showCharts();
    // Chooses keyword's row in the keyword table and scrolls to it; a keyword without a row does
    // nothing.
    void selectKeyword(const QString& keyword);

    // Opens the text view of a target file of the last run (or brings back the one open) with the
    // file's decoded bytes [byteBegin, byteEnd) selected and scrolled to. Nothing happens while a
    // run is in progress or when the last run's targets were frequency lists.
    void showTextAt(const QString& path, qint64 byteBegin, qint64 byteEnd);

    // The export of the tables (MainWindowExport.cpp), as the File menu's two entries run it. CSV asks
    // for a folder and writes a file per table into it (ranking.csv, file_keywords.csv, keywords.csv,
    // concordance.csv); the workbook asks for a file and writes a sheet per table and one of the last
    // run's settings. A cancelled dialog does nothing; a failure shows a critical box with the
    // engine's message and writes nothing; success names the files in the status bar. Nothing
    // happens while a run is in progress or when the tables are empty.
    void exportResultsAsCsv();
    void exportResultsAsWorkbook();

    // File > Open Results... (MainWindowOpenResults.cpp): asks for a folder of a run's logs, in the
    // "Results" dialog folder or else the window's own log folder, and opens it with openResultsFrom.
    void openResults();

    // The update checks (MainWindowUpdates.cpp). The start-up timer's slot runs the silent check
    // unless one was made in the last 24 hours; the Help menu's action runs a manual check.
    void checkForUpdatesOnStartup();
    void helpCheckForUpdates();

public:
    // Shows the results of a run saved in folder (see zz::readSavedResults). They are read and
    // checked on another thread while the window goes on; the answer comes as resultsOpened. Logs
    // that are missing, malformed or cut short give a critical box and leave the tables, the
    // settings and the last run as they were (false). Otherwise the tables are filled through the
    // worker's slots, as at the end of that run, and with the run manifest the settings widgets, the
    // corpus file lists and the last run become the recorded run's (true); then the inputs are
    // checked off the GUI thread and those changed since the run named in the status bar. A run or
    // another opening started before the reading ends takes its place (false). Returns whether the
    // reading began: nothing happens while a run is in progress.
    bool openResultsFrom(const QString& folder);

    // Rows as the worker reports them, appended at the bottom of the given table.
    void addResultRow(CopyContentsTableWidget* table, const zz::FileRankRow& row);
    void addFileKeywordRow(CopyContentsTableWidget* table, const zz::FileKeywordsRow& row);
    void addKeywordRow(CopyContentsTableWidget* table, const zz::KeywordRow& row);

    // The tables as the export files hold them, in this order: "Ranking", "File keywords", "Keywords",
    // and "Concordance" when the concordance panel holds lines; each as shown (see exportTable).
    std::vector<zz::ExportTable> resultTables() const;

    // The run's settings as the widgets and the log paths give them now.
    zz::AnalysisSettings analysisSettings() const;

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

    // The checker started last; it deletes itself once its thread has finished.
    QPointer<UpdateChecker> update_checker;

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
    // The analysis settings as the widgets hold them, apart from the corpus file lists.
    struct WidgetSettings
    {
        zz::AnalysisMode mode = zz::defaultSetting<zz::AnalysisMode>();
        zz::KeynessMeasure keynessMeasure = zz::defaultSetting<zz::KeynessMeasure>();
        zz::KeynessThreshold threshold = zz::defaultSetting<zz::KeynessThreshold>();
        zz::EffectMeasure effectMeasure = zz::defaultSetting<zz::EffectMeasure>();
        int cutoff = 0;
        int normValue = 0;
        int rarefySample = 0;
        bool ignoreCase = false;
        QString tokenDefinition;
        bool targetList = false;
        bool referenceList = false;
        bool targetFilesSeparately = false;
        int minRange = 0;
        bool minEffectOn = false;
        double minEffect = 0.0;
        QStringList stopLists;
        zz::SortSection sortSection = zz::defaultSetting<zz::SortSection>();
        Qt::SortOrder sortOrder = Qt::DescendingOrder;
    };
    WidgetSettings widgetSettings() const;
    void applyWidgetSettings(const WidgetSettings& settings);
    // The stored settings over base: each valid stored value replaces base's.
    WidgetSettings storedWidgetSettings(const QSettings& store, const WidgetSettings& base) const;
    static void storeWidgetSettings(QSettings& store, const WidgetSettings& settings);
    std::unique_ptr<QSettings> openSettings() const;
    // Whether frame lies inside the available area of the screen it is on.
    static bool fitsScreen(const QRect& frame);
    // Opens a file dialog (or a folder dialog) of kind in its remembered folder; remembers the folder
    // the dialog ends in.
    QStringList chooseFiles(const QString& kind, const QString& caption, bool folder);
    // The save dialog of kind over parent, in the kind's remembered folder with name suggested;
    // remembers the folder of the path chosen. Empty when cancelled.
    QString chooseSaveFile(const QString& kind, QWidget* parent, const QString& caption, const QString& name,
                           const QString& filter);

    // The tables' side of a run's start and end, shared with reopened results: emptied with sorting
    // off, then sorted and fitted.
    void beginResults();
    void finishResults();
    // The widgets' settings with a run's analysis settings put in.
    WidgetSettings widgetSettingsOf(const zz::AnalysisSettings& settings) const;
    // What a view that reads the target files again says about results opened without a manifest.
    static QString needsManifestMessage(const QString& view);

    void setupResultsTable();
    void setupFileKeywordsTable();
    void setupKeywordsTable();
    void setupConcordance();
    void setupCharts();
    // Refreshes charts on show; hidden ones are refreshed when next shown.
    void updateCharts();
    void updateDispersionKeyword();
    void connectActions();
    ListWidgetDragDrop* listFor(const QString& labelType) const;
    void showStopLists();
    void showDocument(const QString& title, const QString& path);
    void criticalBox(const QString& text);
    // Asks every running update check to end and waits for it; the window's destructor calls it.
    void stopUpdateChecks();
    // The text view (MainWindowTextView.cpp): "Show Keywords in Text" (Ctrl+T) on the rows of the
    // ranking and file-keywords tables, enabled when the last run's targets can be shown; the views
    // open on the last run's files, one per file, none reused once another run has started.
    void setupTextViewActions();
    // The export entries are enabled when a run has ended with rows in a table.
    void setupExportActions();
    void updateExportActions();
    bool canExport() const;
    void updateTextViewActions();
    TextViewDialog* openTextView(const QString& path);
    QList<QAction*> m_textViewActions;
    QHash<QString, QPointer<TextViewDialog>> m_textViews;

    QString copyrightYear;
    QString releaseDate;
    QString description;

    // The last linked sort done, with the ranking table's contents and the file-keywords table's
    // layout it left.
    struct LinkedSort
    {
        int column = -1;
        Qt::SortOrder order = Qt::AscendingOrder;
        quint64 resultsSerial = 0;
        quint64 fileKeywordsSerial = 0;
        friend bool operator==(const LinkedSort&, const LinkedSort&) = default;
    };
    LinkedSort m_lastLinkedSort;
    // For each row of tableWidgetResults in its order of arrival, the file's row in
    // tableWidgetFileKeywords in that table's order of arrival (-1: none when it arrived).
    std::vector<int> m_rankRowOfResult;

    // The run's sort key: the last of the keyword table's key columns its header sorted by. Range
    // and DP sort the table but are no key of a run.
    int m_keywordSortSection = -1;
    Qt::SortOrder m_keywordSortOrder = Qt::DescendingOrder;
    // The current run's mode and whether it failed or was stopped, for the status bar's account at
    // its end.
    bool m_runKeywordList = false;
    bool m_runFailed = false;
    bool m_runStopped = false;

    // The second half of openResultsFrom, on the GUI thread: the results read, or why not. read
    // stays the caller's, who frees it off the GUI thread.
    bool showSavedResults(const QString& cleanFolder, zz::Result<zz::SavedResults>& read);

    // The settings store's INI file; empty for the platform's per-user store.
    QString m_settingsFile;
    // The widgets' values as built, which Restore Default Settings goes back to.
    WidgetSettings m_defaultSettings;
    QHash<QString, QString> m_dialogFolders;
    bool m_chartsStale = true;
    // Identifies the newest opening of results, check of an opened run's inputs or run; what earlier
    // ones find is dropped.
    quint64 m_resultsSerial = 0;
    bool m_firstShow = true;
    bool m_refitOnShow = false;

    // Identifies the newest update check; results of earlier ones are dropped.
    quint64 m_updateCheckSerial = 0;
    QPointer<QProgressDialog> m_updateProgress;
};
