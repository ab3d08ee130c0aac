/*
 * Builds the main window, creates the controllers behind its features and wires menu actions and
 * buttons to them. Construction follows a fixed order: widgets, message clearing, file paths,
 * features, connections, captured defaults, session, restored settings. Settings travel from the
 * widgets through analysisSettings to a run, and from opened results back through
 * applyRunSettings. Runs, opened results, charts, concordance and export share shownResults and
 * tables, which therefore exist before them. At the end of its life the window saves its settings
 * first and then stops its threads while its child objects are still there.
 */
#include "window/MainWindow.h"

#include "charts/ChartsController.h"
#include "charts/ChartsWindow.h"
#include "common/ModalDialogs.h"
#include "common/StringLists.h"
#include "concordance/ConcordanceController.h"
#include "files/CorpusLists.h"
#include "files/ListWidgetDragDrop.h"
#include "help/MarkdownViewerDialog.h"
#include "results/OpenResults.h"
#include "results/ResultTables.h"
#include "results/ResultsExport.h"
#include "results/ShownResults.h"
#include "run/RunController.h"
#include "updates/UpdatesController.h"
#include "window/Global.h"
#include "window/WindowSession.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QSysInfo>
#include <QTimer>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

// Keeps an action enabled exactly while a widget is, so that a shortcut does nothing the widget
// would not do and the menu shows the same state as the button.
class EnabledMirror : public QObject
{
public:
    // The mirror is a child of the widget and goes with it, so callers keep no pointer. The action
    // is held by a plain pointer and has to exist for as long as the widget can change its state.
    EnabledMirror(QWidget* widget, QAction* action)
        : QObject(widget)
        , m_action(action)
    {
        widget->installEventFilter(this);
        // The filter hears only of later changes, so the present state is copied once here.
        m_action->setEnabled(widget->isEnabled());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Qt sends this event after the change, also when a parent widget was disabled, so
        // isEnabled already gives the new state. The cast holds because the filter is installed on
        // a QWidget and on nothing else.
        if (event->type() == QEvent::EnabledChange)
            m_action->setEnabled(static_cast<QWidget*>(watched)->isEnabled());
        // False passes the event on; true would keep it from the widget itself.
        return false;
    }

private:
    QAction* m_action;
};

} // namespace

// The compiled-in resources (window icon) live in a static library, whose registration object the
// linker drops unless something refers to it; this reference keeps it. Q_INIT_RESOURCE must be
// used outside any namespace.
static void initResources()
{
    // The initialiser of a function-level static runs once per process, so a second window does
    // not register the resources again.
    static const bool done = [] {
        Q_INIT_RESOURCE(resources);
        return true;
    }();
    Q_UNUSED(done);
}

MainWindow::MainWindow()
    : MainWindow(GetBaseNames())
{ }

MainWindow::MainWindow(GetBaseNames baseNames, const QString& settingsFile)
    : getBaseNames(std::move(baseNames))
    , fileDialogs(loadFileIOGUI, this)
{
    // Registered before setup builds the widgets, since an icon looked up earlier would not be
    // found.
    initResources();
    setup(this);
    clearStatusOnEveryAction();
    // loadFileIOGUI is a member built with ".txt": its dialogs offer text documents, then all files.

    helpFile = getBaseNames.get_resource_path(u"help/help.md"_s);
    licenseFile = getBaseNames.get_resource_path(u"help/license.md"_s);
    versionHistoryFile = getBaseNames.get_resource_path(u"help/version_history.md"_s);
    // From here on the paths are places the program writes to, so they come from get_writable_path
    // and not from the folder of the bundled documents above.
    updateCacheDir = getBaseNames.get_writable_path(u"cache"_s);
    loggerKeywordsFile = getBaseNames.get_writable_path(u"logger_keywords.txt"_s);
    loggerFileKeywordsFile = getBaseNames.get_writable_path(u"logger_file_keywords.txt"_s);
    loggerStatsFile = getBaseNames.get_writable_path(u"logger_stats.txt"_s);
    loggerDispersionFile = getBaseNames.get_writable_path(u"logger_dispersion.txt"_s);
    loggerRarefiedFile = getBaseNames.get_writable_path(u"logger_rarefied.txt"_s);
    loggerNegativeKeywordsFile = getBaseNames.get_writable_path(u"logger_negative_keywords.txt"_s);
    loggerRunFile = getBaseNames.get_writable_path(u"logger_run.json"_s);

    // Comes after the paths, because the opener of saved results takes its folder from
    // loggerStatsFile, and before connectActions, which connects to the widgets these features
    // work on.
    makeFeatures();
    // With factors 0 and 1 the first pane keeps its width and the second takes the space gained
    // when the window grows.
    splitterMain->setStretchFactor(0, 0);
    splitterMain->setStretchFactor(1, 1);
    connectActions();

    // Taken before restoreSettings. In the other order, Restore Defaults would bring back the last
    // session's values instead of the built-in ones.
    m_defaultSettings = settingsPanel->widgetSettings();
    // The session receives the settings panel by reference, so makeFeatures must have created it
    // by now.
    m_session
        = std::make_unique<WindowSession>(*this, splitterMain, splitter, *settingsPanel, fileDialogs, settingsFile);
    restoreSettings();

    // Last: the silent update check, shortly after the window is up.
    if (Global::Updates::checkOnStartup)
        QTimer::singleShot(1000, this, &MainWindow::checkForUpdatesOnStartup);
}

MainWindow::~MainWindow()
{
    // A window destroyed without being closed (the program's end, a test) remembers as much.
    saveSettings();
    // Waits for the checker threads. They are children of this window, and Qt does not survive the
    // destruction of a QThread that is still running.
    updates->stopUpdateChecks();
    // The worker is a child and would be destroyed after the widgets; stopping it first spares the
    // user a run that goes on into the void.
    run->stopAndWait(false);
}

// The order of creation is part of the code: the later features receive shownResults, tables,
// corpusLists or settingsPanel as pointers or references, and a feature moved above one of these
// would be handed an unset pointer.
void MainWindow::makeFeatures()
{
    const auto box = [this](const QString& text) {
        criticalBox(text);
    };
    shownResults = new ShownResults(this);
    tables = new ResultTables(tableWidgetResults, tableWidgetFileKeywords, tableWidgetKeywords, this);
    tables->setNegativeKeywordsTable(tableWidgetNegativeKeywords);
    corpusLists = new CorpusLists(listWidgetTarCorpus, listWidgetRefCorpus, listWidgetKeywordCorpus, fileDialogs, this);
    settingsPanel = new SettingsPanel({tabWidget,
                                       comboBoxKeynessMeasure,
                                       comboBoxKeynessThreshold,
                                       comboBoxEffectMeasure,
                                       comboBoxKeynessBasis,
                                       comboBoxUnit,
                                       comboBoxWords,
                                       spinBoxEffectCutOff,
                                       spinBoxNormValue,
                                       spinBoxRarefySample,
                                       checkBoxIgnoreCase,
                                       checkBoxSkipUnreadable,
                                       plainTextEditTokenDefinition,
                                       radioButtonTarCorpusRaw,
                                       radioButtonTarCorpusList,
                                       radioButtonRefCorpusRaw,
                                       radioButtonRefCorpusList,
                                       checkBoxTarFilesSep,
                                       spinBoxMinRange,
                                       checkBoxMinEffect,
                                       doubleSpinBoxMinEffect,
                                       pushButtonStopList,
                                       labelStopList,
                                       pushButtonStopListClear,
                                       comboBoxTargetFormat,
                                       comboBoxReferenceFormat,
                                       comboBoxLayer,
                                       lineEditLemma,
                                       lineEditTag,
                                       lineEditTokenElement,
                                       lineEditTagSeparator},
                                      *tables, fileDialogs, this);
    // Shares the format boxes and the layer fields with the settings panel above; both work on the
    // same widgets, so neither holds a private copy of what the user entered.
    layerControls = new LayerControls({comboBoxTargetFormat, comboBoxReferenceFormat, radioButtonTarCorpusList,
                                       radioButtonRefCorpusList, listWidgetTarCorpus, listWidgetRefCorpus, widgetLayers,
                                       lineEditLemma, lineEditTag, labelTokenElement, lineEditTokenElement,
                                       labelTagSeparator, lineEditTagSeparator, labelDetectedLayers},
                                      this);
    // The settings are handed over as a callback, not a value, so each call reads the widgets as
    // they stand at that moment. The boxes are callbacks too, which leaves their look and their
    // parent window to this class.
    run = new RunController({[this] { return analysisSettings(); },
                             [this](const zz::AnalysisSettings& settings) { return createWorkThread(settings); },
                             tables, shownResults, statusbar, box,
                             [this](const QString& warning) { return confirmWarning(warning); },
                             [this](const QString& title, const QString& text) {
                                 reportBox(title, text);
                             }},
                            pushButtonStart, pushButtonStop, progressBar, this);
    concordance = new ConcordanceController(this, *shownResults, *tables, statusbar);
    // The parent is passed through, so the save dialog opens over whichever window the charts name
    // and not necessarily over this one.
    charts = new ChartsController(
        this, *shownResults, *tables,
        [this](QWidget* parent, const QString& caption, const QString& name, const QString& filter) {
            return fileDialogs.chooseSaveFile(u"Charts"_s, parent, caption, name, filter);
        });
    // The tables are gathered only when the callback is called, so an export includes concordance
    // lines that did not exist when the exporter was made.
    exporter = new ResultsExport({[this] { return resultTables(); }, [this] { return tables->hasRows(); }, shownResults,
                                  &fileDialogs, statusbar, this, box},
                                 actionExport_Csv, actionExport_Workbook, this);
    // absolutePath drops the file name, so what is passed is the folder that loggerStatsFile lies
    // in.
    savedResults = new OpenResults({shownResults, tables, &fileDialogs, statusbar, box,
                                    [this](const zz::AnalysisSettings& settings) { applyRunSettings(settings); },
                                    QFileInfo(loggerStatsFile).absolutePath()},
                                   this);
    updates = new UpdatesController(
        this, [this](bool check_beta, bool use_cache) { return createUpdateChecker(check_beta, use_cache); });

    // A keyword clicked in a chart is chosen in the keyword table.
    connect(charts, &ChartsController::keywordChosen, tables, &ResultTables::selectKeyword);
    connect(savedResults, &OpenResults::resultsOpened, this, &MainWindow::resultsOpened);
    // The label is the connection's context object, so no change reaches it once it has been
    // destroyed.
    connect(shownResults, &ShownResults::changed, labelTotals,
            [this] { labelTotals->setText(shownResults->totalsText()); });
}

// findChildren sees only what exists at the time of the call. It needs setup to have run, and an
// action or button created later is not covered.
void MainWindow::clearStatusOnEveryAction()
{
    // Connected before any feature connects its own handler, so that what the action itself reports
    // is shown and only an earlier action's message goes.
    for (QAction* action : findChildren<QAction*>()) {
        if (action != actionStop)
            connect(action, &QAction::triggered, statusbar, &QStatusBar::clearMessage);
    }
    // Stop without a run does nothing at all, and during one it says so itself.
    for (QPushButton* button : findChildren<QPushButton*>()) {
        if (button != pushButtonStop)
            connect(button, &QPushButton::clicked, statusbar, &QStatusBar::clearMessage);
    }
    // A file dropped on a list triggers no action and clicks no button, so the list's own signal
    // has to clear the message.
    for (ListWidgetDragDrop* list : {listWidgetTarCorpus, listWidgetRefCorpus, listWidgetKeywordCorpus})
        connect(list, &ListWidgetDragDrop::signalFileListChanged, statusbar, &QStatusBar::clearMessage);
}

void MainWindow::connectActions()
{
    // The menu clicks the button instead of starting a run itself, which leaves one way to start
    // and one to stop. A click on a disabled button does nothing.
    connect(actionStart, &QAction::triggered, pushButtonStart, &QPushButton::click);
    connect(actionStop, &QAction::triggered, pushButtonStop, &QPushButton::click);
    // The pointers are not kept because each mirror belongs to its button.
    new EnabledMirror(pushButtonStart, actionStart);
    new EnabledMirror(pushButtonStop, actionStop);
    // The text names the list that is meant. analysisSettings and applyRunSettings pass the same
    // three words to corpusLists, so a change of spelling has to be made in all of these places.
    connect(actionOpen_TarFile, &QAction::triggered, this, [this] { openFiles(u"Target"_s); });
    connect(actionOpen_TarDir, &QAction::triggered, this, [this] { openDir(u"Target"_s); });
    connect(actionOpen_RefFile, &QAction::triggered, this, [this] { openFiles(u"Reference"_s); });
    connect(actionOpen_RefDir, &QAction::triggered, this, [this] { openDir(u"Reference"_s); });
    connect(actionOpen_KeywordsFile, &QAction::triggered, this, [this] { openFiles(u"Keywords"_s); });
    connect(actionOpen_KeywordsDir, &QAction::triggered, this, [this] { openDir(u"Keywords"_s); });
    connect(actionClose_TarFiles, &QAction::triggered, this, [this] { closeFiles(u"Target"_s); });
    connect(actionClose_RefFiles, &QAction::triggered, this, [this] { closeFiles(u"Reference"_s); });
    connect(actionClose_Keyword_List, &QAction::triggered, this, [this] { closeFiles(u"Keywords"_s); });
    connect(actionOpen_Results, &QAction::triggered, this, &MainWindow::openResults);
    connect(actionRestore_Defaults, &QAction::triggered, this, &MainWindow::restoreDefaultSettings);
    // Quitting goes through close and so through closeEvent, which stops a run and saves the
    // settings; ending the application directly would bypass that.
    connect(actionQuit, &QAction::triggered, this, &QWidget::close);
    connect(actionView_Charts, &QAction::triggered, this, &MainWindow::showCharts);
    connect(actionView_Help, &QAction::triggered, this, &MainWindow::helpHelp);
    connect(actionView_License, &QAction::triggered, this, &MainWindow::helpLicense);
    connect(actionView_Version_History, &QAction::triggered, this, &MainWindow::helpVersionHistory);
    connect(actionCheck_For_Updates, &QAction::triggered, this, &MainWindow::helpCheckForUpdates);
    connect(actionAbout, &QAction::triggered, this, &MainWindow::helpAbout);

    // The buttons call the same methods with the same list names as the menu entries, so both ways
    // of adding or clearing files behave alike.
    connect(pushButtonAddTarCorpusFile, &QPushButton::clicked, this, [this] { openFiles(u"Target"_s); });
    connect(pushButtonAddTarCorpusDirectory, &QPushButton::clicked, this, [this] { openDir(u"Target"_s); });
    connect(pushButtonTarCorpusClear, &QPushButton::clicked, this, [this] { closeFiles(u"Target"_s); });
    connect(pushButtonAddRefCorpusFile, &QPushButton::clicked, this, [this] { openFiles(u"Reference"_s); });
    connect(pushButtonAddRefCorpusDirectory, &QPushButton::clicked, this, [this] { openDir(u"Reference"_s); });
    connect(pushButtonRefCorpusClear, &QPushButton::clicked, this, [this] { closeFiles(u"Reference"_s); });
    connect(pushButtonAddKeywordsFile, &QPushButton::clicked, this, [this] { openFiles(u"Keywords"_s); });
    connect(pushButtonAddKeywordsDir, &QPushButton::clicked, this, [this] { openDir(u"Keywords"_s); });
    connect(pushButtonKeywordsFileClear, &QPushButton::clicked, this, [this] { closeFiles(u"Keywords"_s); });
    connect(pushButtonResultsClear, &QPushButton::clicked, this, &MainWindow::clear_tables);
}

// Takes a fresh snapshot of the widgets, the file lists and the output paths. The result is a
// value of its own, so later changes in the window do not touch a run that already has it.
zz::AnalysisSettings MainWindow::analysisSettings() const
{
    zz::AnalysisSettings settings;
    settingsPanel->fillAnalysisSettings(settings);
    // All three lists are filled in whatever the mode; the choice between reference files and
    // keyword files is not made here.
    settings.tarFilenames = toStdStrings(corpusLists->fileNames(u"Target"_s));
    settings.refFilenames = toStdStrings(corpusLists->fileNames(u"Reference"_s));
    settings.keywordFilenames = toStdStrings(corpusLists->fileNames(u"Keywords"_s));
    // toStdString encodes as UTF-8 on every system, so these paths are UTF-8 text even on Windows.
    settings.loggerKeywordsFile = loggerKeywordsFile.toStdString();
    settings.loggerFileKeywordsFile = loggerFileKeywordsFile.toStdString();
    settings.loggerStatsFile = loggerStatsFile.toStdString();
    settings.loggerDispersionFile = loggerDispersionFile.toStdString();
    settings.loggerRarefiedFile = loggerRarefiedFile.toStdString();
    settings.loggerNegativeKeywordsFile = loggerNegativeKeywordsFile.toStdString();
    settings.loggerRunFile = loggerRunFile.toStdString();
    return settings;
}

std::vector<zz::ExportTable> MainWindow::resultTables() const
{
    std::vector<zz::ExportTable> exported = tables->exportTables();
    // No value means there are no concordance lines to export, and then no table is added for
    // them. When there is one it comes last, behind the result tables.
    if (std::optional<zz::ExportTable> lines = concordance->exportTable())
        exported.push_back(std::move(*lines));
    return exported;
}

void MainWindow::applyRunSettings(const zz::AnalysisSettings& settings)
{
    // The formats first: the lists then take the recorded files by their formats' rules.
    settingsPanel->applyWidgetSettings(settingsPanel->widgetSettingsOf(settings));
    corpusLists->setFiles(u"Target"_s, toQStrings(settings.tarFilenames));
    // The recorded mode decides which second list is replaced. The other one keeps the files it
    // held before, so opening a keyword-list run leaves the reference files alone.
    if (settings.tabIndex == zz::AnalysisMode::KeywordList)
        corpusLists->setFiles(u"Keywords"_s, toQStrings(settings.keywordFilenames));
    else
        corpusLists->setFiles(u"Reference"_s, toQStrings(settings.refFilenames));
}

WorkThread* MainWindow::createWorkThread(const zz::AnalysisSettings& settings)
{
    // The worker is a child of the window, as the destructor's stop before the children go
    // expects. It is returned without being started.
    return new WorkThread(settings, this);
}

UpdateChecker* MainWindow::createUpdateChecker(bool check_beta, bool use_cache)
{
    // The window must be the parent: stopUpdateChecks looks for checkers among its direct
    // children, and one with another parent would not be waited for.
    return new UpdateChecker(QString(Global::Version::APP_VERSION), check_beta, updateCacheDir,
                             std::chrono::seconds(10), use_cache, {}, this);
}

void MainWindow::setCopyright(const QString& copyrightYear)
{
    // The parameter hides the member of the same name, hence this->. aboutText reads the member at
    // each call, so a new value shows the next time the box opens.
    this->copyrightYear = copyrightYear;
}

void MainWindow::setReleaseDate(const QString& releaseDate)
{
    this->releaseDate = releaseDate;
}

void MainWindow::setInitialDescription(const QString& text)
{
    description = text;
}

QString MainWindow::aboutTitle() const
{
    return u"About %1"_s.arg(QApplication::applicationName());
}

QString MainWindow::aboutText() const
{
    // Four lines: name, version and build; release date; copyright; description. The description's
    // paragraph is left open, the rich-text reader closes it. Every value is plain text, escaped.
    const QString name = QApplication::applicationName().toHtmlEscaped();
    // Name, version and build go into the text through one arg call with three values, which
    // replaces all places in a single pass. A "%2" inside the name would therefore stay as it is
    // and not be filled in.
    const QString version = QApplication::applicationVersion().toHtmlEscaped();
    return QStringList {
        u"<b>%1</b> version %2 (build %3)"_s.arg(name, version, QString::number(get_platform_build_number())),
        u"<p>Released on %1</p>"_s.arg(releaseDate.toHtmlEscaped()),
        u"<p>Copyright \u00a9 %1 %2</p>"_s.arg(copyrightYear.toHtmlEscaped(), QString(Global::About::ORG_NAME)),
        u"<p>%1"_s.arg(description.toHtmlEscaped()),
    }
        .join(u'\n');
}

int MainWindow::get_platform_build_number() const
{
    using Global::Version;
    // On a Mac with "darwin" and "arm64" this resolves to MacSilicon and so to
    // APP_BUILD_MAC_SILICON; a system outside the known three gives 1.
    return Version::build_number_for(
        Version::build_platform_for(QSysInfo::kernelType(), QSysInfo::currentCpuArchitecture()));
}

void MainWindow::helpAbout()
{
    QMessageBox::about(this, aboutTitle(), aboutText());
}

QString MainWindow::errorTitle()
{
    return QString(Global::About::APP_NAME) + u" Error"_s;
}

void MainWindow::criticalBox(const QString& text)
{
    ModalDialogs::critical(this, errorTitle(), text);
}

void MainWindow::reportBox(const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, this);
    ModalDialogs::exec(box);
}

bool MainWindow::confirmWarning(const QString& text)
{
    // The question is added here, so callers pass only the warning itself. The stack object is
    // enough because the answer is read before the method returns.
    QMessageBox box(QMessageBox::Warning, QString(Global::About::APP_NAME), text + u"\n\nStart anyway?"_s,
                    QMessageBox::Yes | QMessageBox::No, this);
    // The Enter key then chooses No, so a run with a warning starts only on a deliberate Yes.
    box.setDefaultButton(QMessageBox::No);
    // Anything but Yes counts as a refusal, including a box closed without an answer.
    return ModalDialogs::exec(box) == QMessageBox::Yes;
}

void MainWindow::showDocument(const QString& title, const QString& path)
{
    // Lives on the stack and is made anew for each call, so no text or scroll position is carried
    // over from one document to the next.
    MarkdownViewerDialog dialog(title, path, this);
    dialog.setModal(true);
    ModalDialogs::exec(dialog);
}

void MainWindow::helpHelp()
{
    showDocument(u"Help"_s, helpFile);
}

void MainWindow::helpLicense()
{
    showDocument(u"License"_s, licenseFile);
}

void MainWindow::helpVersionHistory()
{
    showDocument(u"Version History"_s, versionHistoryFile);
}

void MainWindow::restoreDefaultSettings()
{
    // These are the values captured in the constructor, before any stored settings were applied.
    // Neither the file lists nor the results are cleared here.
    settingsPanel->applyWidgetSettings(m_defaultSettings);
    fileDialogs.forget();
    fitToScreen();
}

void MainWindow::center()
{
    m_session->center();
}

void MainWindow::fitToScreen()
{
    m_session->fitToScreen();
}

void MainWindow::saveSettings() const
{
    // Runs on closing and again in the destructor, so saving twice in a row has to be harmless;
    // the later call stores the state at destruction.
    m_session->save();
}

void MainWindow::restoreSettings()
{
    m_session->restore();
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Qt can send a show event more than once in a window's life, for instance after it was
    // hidden, so the session must cope with repeated calls. The session exists by then because the
    // constructor does not show the window.
    m_session->shown();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // The run ends before anything is closed or saved. No path here refuses the event, so a close
    // always goes through once the run has stopped.
    run->stopAndWait(true);
    // The charts belong to this window's results; they do not stay behind on their own.
    charts->chartsWindow->close();
    // Saved before Qt hides the window, which happens only after this handler has accepted the
    // event.
    saveSettings();
    event->accept();
}

void MainWindow::clear_tables()
{
    shownResults->takeOver(); // an opening still filling the tables adds no more rows
    tables->clear();
    // The tables hold only what is displayed; the keywords and totals of the last run are kept
    // separately in shownResults and would otherwise outlive the rows.
    shownResults->lastRunKeywords.clear();
    shownResults->lastRunTotals = {};
    // Announced last, so that whoever reads shownResults in response, such as the totals label,
    // finds the emptied values and not the old ones.
    shownResults->announceChange();
}
