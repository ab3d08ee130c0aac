// The main window: construction, identity texts, the About box, the file lists and the help
// documents. The analysis run and the result tables are in MainWindowRun.cpp.
#include "MainWindow.h"

#include "CopyContentsTableWidget.h"
#include "Global.h"
#include "WorkThread.h"
#include "helpers/ListWidgetDragDrop.h"
#include "helpers/MarkdownViewerDialog.h"
#include "helpers/ModalDialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QSysInfo>
#include <QTabWidget>
#include <QTimer>
#include <utility>

using namespace Qt::Literals::StringLiterals;

// The compiled-in resources (window icon) live in a static library, whose registration object the
// linker drops unless something refers to it; this reference keeps it. Q_INIT_RESOURCE must be
// used outside any namespace.
static void initResources()
{
    // The function-local static runs its initialiser on the first call only, so building several
    // windows in one process registers the resources once.
    static const bool done = [] {
        Q_INIT_RESOURCE(resources);
        return true;
    }();
    Q_UNUSED(done);
}

// Delegates with an empty settings file, which selects the platform's per-user store.
MainWindow::MainWindow()
    : MainWindow(GetBaseNames())
{ }

// The order of the steps matters: the widgets must exist before the tables are set up, the signals
// are connected once the tables are ready, and the defaults are captured before stored settings
// are laid over them.
MainWindow::MainWindow(GetBaseNames baseNames, const QString& settingsFile)
    : getBaseNames(std::move(baseNames))
    , m_settingsFile(settingsFile)
{
    initResources();
    // Builds the widgets that every later step of the constructor works on, so nothing above this
    // call may touch one.
    setup(this);
    // loadFileIOGUI is a member built with ".txt": its dialogs offer text documents, then all files.

    helpFile = getBaseNames.get_resource_path(u"help/help.md"_s);
    licenseFile = getBaseNames.get_resource_path(u"help/license.md"_s);
    versionHistoryFile = getBaseNames.get_resource_path(u"help/version_history.md"_s);
    // From here on the paths lie in per-user folders, and preparing one may throw. The exception
    // then leaves the constructor before any setting is read. The destructor body does not run for
    // a half-built window, so its saveSettings cannot overwrite what is stored.
    updateCacheDir = getBaseNames.get_writable_path(u"cache"_s);
    loggerKeywordsFile = getBaseNames.get_writable_path(u"logger_keywords.txt"_s);
    loggerFileKeywordsFile = getBaseNames.get_writable_path(u"logger_file_keywords.txt"_s);
    loggerStatsFile = getBaseNames.get_writable_path(u"logger_stats.txt"_s);
    loggerDispersionFile = getBaseNames.get_writable_path(u"logger_dispersion.txt"_s);
    loggerRarefiedFile = getBaseNames.get_writable_path(u"logger_rarefied.txt"_s);
    loggerRunFile = getBaseNames.get_writable_path(u"logger_run.json"_s);

    // Has to come before the defaults are captured below, or Restore Default Settings would bring
    // back an empty token definition.
    plainTextEditTokenDefinition->insertPlainText(tokenDefinition);
    progressBar->setValue(0);

    // connectActions connects this header's signals, so the pointer must be set before that call.
    rankHeader = tableWidgetResults->horizontalHeader();
    setupResultsTable();
    setupFileKeywordsTable();
    setupKeywordsTable();
    setupConcordance();
    setupCharts();

    // Stretch 0 against 1: when the window is widened or narrowed, the first pane keeps its size
    // and the second takes up the difference.
    splitterMain->setStretchFactor(0, 0);
    splitterMain->setStretchFactor(1, 1);

    // resultsRankStore starts empty and no worker is held (the members' starting values).
    connectActions();
    setupTextViewActions();
    setupExportActions();

    // Captured while the widgets still hold their built-in values. After restoreSettings they may
    // hold the last session's values, and those would then pass for the defaults.
    m_defaultSettings = widgetSettings();
    restoreSettings();

    for (ListWidgetDragDrop* list : {listWidgetTarCorpus, listWidgetRefCorpus, listWidgetKeywordCorpus})
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);

    // Last: the silent update check, shortly after the window is up.
    if (Global::Updates::checkOnStartup)
        QTimer::singleShot(1000, this, &MainWindow::checkForUpdatesOnStartup);
}

// The body runs before the base classes destroy the child widgets, so saveSettings can still read
// them here.
MainWindow::~MainWindow()
{
    // A window destroyed without being closed (the program's end, a test) remembers as much.
    saveSettings();
    stopUpdateChecks();
    // The worker is a child and would be destroyed after the widgets; stopping it first spares the
    // user a run that goes on into the void.
    if (workThread != nullptr) {
        // mystop only asks, and the worker finishes its current file first, so wait can block for
        // as long as that file takes. The wait cannot be dropped: destroying a QThread that is
        // still running aborts the program.
        workThread->mystop();
        workThread->wait();
    }
}

void MainWindow::setCopyright(const QString& copyrightYear)
{
    // The parameter hides the member of the same name, so this-> is needed; without it the text
    // would be assigned to itself. The text is kept raw and escaped in aboutText.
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
    const QString version = QApplication::applicationVersion().toHtmlEscaped();
    // The calls to arg with several values substitute them in one pass. A name that itself
    // contains "%2" is therefore shown as it is, whereas chained calls would put the version into
    // it.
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
    // Both texts are asked of the system at run time, so the number follows the machine the
    // process runs on and not the one it was built on.
    return Version::build_number_for(
        Version::build_platform_for(QSysInfo::kernelType(), QSysInfo::currentCpuArchitecture()));
}

void MainWindow::center()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    // frameGeometry includes the title bar and borders, and move also places the frame's corner,
    // so both ends of the calculation use the same rectangle. With an available area of 1920 x
    // 1040 at (0, 0) and a frame of 1344 x 796, the frame's corner lands at (288, 122).
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

void MainWindow::helpAbout()
{
    QMessageBox::about(this, aboutTitle(), aboutText());
}

QString MainWindow::errorTitle()
{
    // Built from the compiled-in name, not from the application object as the About title is, so
    // it does not depend on what the application object was given.
    return QString(Global::About::APP_NAME) + u" Error"_s;
}

void MainWindow::criticalBox(const QString& text)
{
    ModalDialogs::critical(this, errorTitle(), text);
}

// The label texts passed here must match those in listFor exactly, case included. A misspelt one
// compiles and leaves its button or menu entry without effect.
void MainWindow::connectActions()
{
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
    connect(actionQuit, &QAction::triggered, this, &QWidget::close);
    connect(actionView_Help, &QAction::triggered, this, &MainWindow::helpHelp);
    connect(actionView_License, &QAction::triggered, this, &MainWindow::helpLicense);
    connect(actionView_Version_History, &QAction::triggered, this, &MainWindow::helpVersionHistory);
    connect(actionCheck_For_Updates, &QAction::triggered, this, &MainWindow::helpCheckForUpdates);
    connect(actionAbout, &QAction::triggered, this, &MainWindow::helpAbout);

    connect(pushButtonAddTarCorpusFile, &QPushButton::clicked, this, [this] { openFiles(u"Target"_s); });
    connect(pushButtonAddTarCorpusDirectory, &QPushButton::clicked, this, [this] { openDir(u"Target"_s); });
    connect(pushButtonTarCorpusClear, &QPushButton::clicked, this, [this] { closeFiles(u"Target"_s); });
    connect(pushButtonAddRefCorpusFile, &QPushButton::clicked, this, [this] { openFiles(u"Reference"_s); });
    connect(pushButtonAddRefCorpusDirectory, &QPushButton::clicked, this, [this] { openDir(u"Reference"_s); });
    connect(pushButtonRefCorpusClear, &QPushButton::clicked, this, [this] { closeFiles(u"Reference"_s); });
    connect(pushButtonAddKeywordsFile, &QPushButton::clicked, this, [this] { openFiles(u"Keywords"_s); });
    connect(pushButtonAddKeywordsDir, &QPushButton::clicked, this, [this] { openDir(u"Keywords"_s); });
    connect(pushButtonKeywordsFileClear, &QPushButton::clicked, this, [this] { closeFiles(u"Keywords"_s); });

    connect(pushButtonStopList, &QPushButton::clicked, this, &MainWindow::chooseStopLists);
    connect(pushButtonStopListClear, &QPushButton::clicked, this, &MainWindow::clearStopLists);

    connect(tabWidget, &QTabWidget::currentChanged, this, &MainWindow::toggleTreatAsKeywordList);
    // currentChanged reports only later changes of page, so the check box's state for the page
    // already on show is set by this direct call.
    toggleTreatAsKeywordList();

    connect(pushButtonStart, &QPushButton::clicked, this, &MainWindow::startProcessing);
    connect(pushButtonStop, &QPushButton::clicked, this, &MainWindow::stopProcessing);
    // sectionClicked comes from the mouse only, while sortIndicatorChanged also follows a sort set
    // by code. One click can raise both, so customSort must cope with being called twice in a row
    // for the same column.
    connect(rankHeader, &QHeaderView::sectionClicked, this, &MainWindow::customSort);
    connect(rankHeader, &QHeaderView::sortIndicatorChanged, this, &MainWindow::customSort);
    connect(pushButtonResultsClear, &QPushButton::clicked, this, &MainWindow::clear_tables);
}

ListWidgetDragDrop* MainWindow::listFor(const QString& labelType) const
{
    if (labelType == u"Target")
        return listWidgetTarCorpus;
    if (labelType == u"Reference")
        return listWidgetRefCorpus;
    if (labelType == u"Keywords")
        return listWidgetKeywordCorpus;
    // An unknown text gives null, and each caller tests for it before using the list.
    return nullptr;
}

void MainWindow::openFiles(const QString& labelType)
{
    ListWidgetDragDrop* list = listFor(labelType);
    if (list == nullptr)
        return;
    // labelType is also the kind under which chooseFiles remembers the folder. openDir passes the
    // same kind, so the file dialog and the folder dialog of one list share their starting place.
    // The last argument chooses between them: false for files, true for a folder.
    list->addFiles(chooseFiles(labelType, u"Open %1 file(s)"_s.arg(labelType), false));
}

void MainWindow::openDir(const QString& labelType)
{
    ListWidgetDragDrop* list = listFor(labelType);
    if (list == nullptr)
        return;
    list->addFiles(chooseFiles(labelType, u"Open %1 Directory"_s.arg(labelType), true));
}

void MainWindow::closeFiles(const QString& listType)
{
    if (ListWidgetDragDrop* list = listFor(listType))
        list->removeAllFiles();
}

void MainWindow::chooseStopLists()
{
    // Paths are compared as plain text, and new ones go to the end, which keeps the order of
    // choice. After a cancelled dialog the loop has nothing to do and the label is merely written
    // again.
    for (const QString& path : chooseFiles(u"StopList"_s, u"Open Stop List file(s)"_s, false)) {
        if (!stopListFilenames.contains(path))
            stopListFilenames.append(path);
    }
    showStopLists();
}

void MainWindow::clearStopLists()
{
    stopListFilenames.clear();
    showStopLists();
}

void MainWindow::showStopLists()
{
    // The names fit the narrow panel; the tooltip gives the full paths.
    QStringList names;
    // Files of the same name in different folders look alike in the label: /a/stop.txt and
    // /b/stop.txt give "stop.txt, stop.txt", and only the tooltip tells them apart.
    for (const QString& path : stopListFilenames)
        names << QFileInfo(path).fileName();
    labelStopList->setText(names.isEmpty() ? u"No stop list"_s : names.join(u", "_s));
    labelStopList->setToolTip(stopListFilenames.join(u'\n'));
}

void MainWindow::showDocument(const QString& title, const QString& path)
{
    // The dialog is a local object, built anew for each call and destroyed on return, so it has to
    // be run to its end here and cannot merely be shown.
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

// Compares the page's index with the enum's value, so the order of the tabs must agree with the
// values of AnalysisMode. It reads the current page itself and ignores the index the signal
// carries, which lets connectActions call it directly.
void MainWindow::toggleTreatAsKeywordList()
{
    // "Treat files separately" is a matter of scoring, which only reference-corpus mode does.
    checkBoxTarFilesSep->setEnabled(tabWidget->currentIndex() == static_cast<int>(zz::AnalysisMode::ReferenceCorpus));
}
