// The main window's controls before and around a run: the state after construction, the file
// actions and buttons, the help documents, the "Treat files separately" toggle, the start checks
// and the settings a run receives (the filters, the stop lists, the sample size and the sort key
// among them), Stop without a run, and start-up when the per-user folders cannot be prepared.
#include "MainWindowProbe.h"
#include "OffscreenScreens.h"
#include "TableCells.h"
#include "results/CopyContentsTableWidget.h"
#include "run/WorkThread.h"
#include "window/Global.h"
#include "window/SetupMain.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <optional>
#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace {

// Hidden columns are included, which is how resultTables() can see the heading of the file-keyword
// table's hidden Rank column.
QStringList headerTexts(const CopyContentsTableWidget* table)
{
    QStringList texts;
    for (int column = 0; column < table->columnCount(); ++column)
        texts << table->headerText(column);
    return texts;
}

// Holds one entry per column in the same order as headerTexts(), so a test can check the two lists
// against the same layout.
QList<Qt::Alignment> headerAlignments(const CopyContentsTableWidget* table)
{
    QList<Qt::Alignment> alignments;
    for (int column = 0; column < table->columnCount(); ++column)
        alignments << Qt::Alignment(headerAlignment(table, column));
    return alignments;
}

// Processes events until the run has given up its worker, because a blocking wait would keep the
// worker's queued signals from being delivered. It returns false after 20 seconds. With no run at
// all the pointer is null already and the result is true at once, so a caller has to check
// separately that a run did start.
bool waitForIdle(MainWindow& window)
{
    return QTest::qWaitFor([&] { return window.run->workThread == nullptr; }, 20000);
}

// A missing file and an empty one both give an empty array, so a caller that needs real content
// must test for it.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QVERIFY leaves only this helper when the file can't be opened: the test is marked as failed, but
// its caller carries on.
void writeFile(const QString& path, const QByteArray& content)
{
    // Opening a file for writing doesn't create its folders, so to_include/help has to be made
    // first in a fresh temporary folder.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

} // namespace

// Each test builds a ProbeWindow on a temporary folder of its own, sets the widgets and then
// either clicks Start or asks analysisSettings() for what a run would receive. Settings of runs
// that got past the start checks collect in settingsSeen, so its size tells whether Start was
// accepted. Tests that need a run in progress use onWorker to hand the worker to a WorkerGate,
// which holds it until released. Message boxes and dialogs are collected by the one ModalRecorder
// that all tests share.
class TestMainWindow : public QObject
{
    Q_OBJECT

public:
    // The window's full size needs a screen larger than the offscreen platform's own.
    static void initMain() { useLargeOffscreenScreen(); }

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void startingState();
    void pathsComeFromTheResolver();
    void resultTables();

    void fileSources_data();
    void fileSources();
    void cancelledDialogAddsNothing();
    void quitClosesTheWindow();

    void helpDocuments_data();
    void helpDocuments();

    void treatFilesSeparatelyFollowsThePage_data();
    void treatFilesSeparatelyFollowsThePage();

    void startChecks_data();
    void startChecks();
    void secondStartWhileRunning();
    void secondWindowOnTheSameLogFolderIsRefused();
    void settingsFromTheWidgets_data();
    void settingsFromTheWidgets();
    void filterSettings_data();
    void filterSettings();
    void runSortKeyComesFromTheKeyColumnsOnly_data();
    void runSortKeyComesFromTheKeyColumnsOnly();
    void stopWithoutRunChangesNothing();

    void unpreparedFoldersEndStartUp();

private:
    // Shared by all tests and installed once; its lists grow with every box or dialog until init()
    // empties them.
    ModalRecorder recorder;
};

void TestMainWindow::initTestCase()
{
    recorder.install();
}

// Qt Test calls this before every test and also before every data row. The tests compare the
// lists' sizes with 0 or 1, so an entry left by an earlier row would make them fail.
void TestMainWindow::init()
{
    recorder.boxes.clear();
    recorder.dialogs.clear();
}

// Runs after the last test, while the recorder still exists; it is a member and goes away with the
// test object.
void TestMainWindow::cleanupTestCase()
{
    ModalRecorder::uninstall();
}

void TestMainWindow::startingState()
{
    // The folder is declared before the window in every test. Locals are destroyed in reverse
    // order, so the window is gone before its folder is deleted.
    QTemporaryDir dir;
    ProbeWindow window(dir);

    QCOMPARE(window.plainTextEditTokenDefinition->toPlainText(), u"[\\p{L}]+"_s);
    QCOMPARE(window.progressBar->value(), 0);
    QVERIFY(window.pushButtonStart->isEnabled());
    // Stop is enabled even though nothing runs; stopWithoutRunChangesNothing() shows that a click
    // on it then has no effect.
    QVERIFY(window.pushButtonStop->isEnabled());
    QCOMPARE(window.run->workThread, nullptr);
    QVERIFY(window.tables->resultsRankStore.isEmpty());
    QCOMPARE(window.size(), QSize(1344, 756));
    // The rank header is the results table's own header and not a second object, so a replaced
    // header would have to be set in both places.
    QCOMPARE(window.tables->rankHeader, window.tableWidgetResults->horizontalHeader());

    // The left panel keeps its width, the results take what is left.
    QCOMPARE(window.splitterMain->widget(0)->sizePolicy().horizontalStretch(), 0);
    QCOMPARE(window.splitterMain->widget(1)->sizePolicy().horizontalStretch(), 1);

    for (ListWidgetDragDrop* list :
         {window.listWidgetTarCorpus, window.listWidgetRefCorpus, window.listWidgetKeywordCorpus})
        QCOMPARE(list->editTriggers(), QAbstractItemView::NoEditTriggers);

    // The list of extensions and the dialog's filters are separate settings: the dialog also
    // offers all files, while .txt is the only valid extension.
    QCOMPARE(window.loadFileIOGUI.validExtensions, QStringList({u".txt"_s}));
    QCOMPARE(window.loadFileIOGUI.filters, QStringList({u"Text Documents (*.txt *.TXT)"_s, u"All Files (*.*)"_s}));
}

void TestMainWindow::pathsComeFromTheResolver()
{
    QTemporaryDir dir;
    ProbeWindow window(dir);
    // The window's paths are all expected below to_include in the temporary folder, so a test
    // reads and writes nothing in the user's own folders.
    const QString base = dir.path() + u"/to_include/"_s;

    QCOMPARE(window.helpFile, base + u"help/help.md"_s);
    QCOMPARE(window.licenseFile, base + u"help/license.md"_s);
    QCOMPARE(window.versionHistoryFile, base + u"help/version_history.md"_s);
    QCOMPARE(window.updateCacheDir, base + u"cache"_s);
    // The cache folder must exist once the window is built; for the other paths only the text is
    // compared.
    QVERIFY(QFileInfo(window.updateCacheDir).isDir());
    QCOMPARE(window.loggerKeywordsFile, base + u"logger_keywords.txt"_s);
    QCOMPARE(window.loggerFileKeywordsFile, base + u"logger_file_keywords.txt"_s);
    QCOMPARE(window.loggerStatsFile, base + u"logger_stats.txt"_s);
    QCOMPARE(window.loggerDispersionFile, base + u"logger_dispersion.txt"_s);
    QCOMPARE(window.loggerRarefiedFile, base + u"logger_rarefied.txt"_s);
}

// The column positions checked here are a contract with other code: the sort tests below address
// the keyword table's columns by number, so moving a column means changing them as well.
void TestMainWindow::resultTables()
{
    QTemporaryDir dir;
    ProbeWindow window(dir);
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;

    CopyContentsTableWidget* results = window.tableWidgetResults;
    QCOMPARE(headerTexts(results),
             QStringList({u"File"_s, u"KeyTypes"_s, u"KeyTokens"_s, u"NormKeyTypes"_s, u"NormKeyTokens"_s,
                          u"AllTypes"_s, u"AllTokens"_s, u"RarefiedKeyTypes"_s, u"RarefiedTypes"_s}));
    QCOMPARE(headerAlignments(results),
             QList<Qt::Alignment>({left, right, right, right, right, right, right, right, right}));
    // Section 3 is NormKeyTypes, counted from 0, and the largest values come first.
    QCOMPARE(results->horizontalHeader()->sortIndicatorSection(), 3);
    QCOMPARE(results->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);

    CopyContentsTableWidget* fileKeywords = window.tableWidgetFileKeywords;
    QCOMPARE(headerTexts(fileKeywords), QStringList({u"File"_s, u"Rank"_s, u"Keywords"_s}));
    QCOMPARE(headerAlignments(fileKeywords), QList<Qt::Alignment>({left, left, left}));
    // Rank keeps its place in the model but is hidden, so Keywords stays column 2 and not 1.
    QVERIFY(fileKeywords->isColumnHidden(1));
    QVERIFY(!fileKeywords->isColumnHidden(0));
    QVERIFY(!fileKeywords->isColumnHidden(2));

    CopyContentsTableWidget* keywords = window.tableWidgetKeywords;
    QCOMPARE(headerTexts(keywords),
             QStringList({u"Keyword"_s, u"Freq"_s, u"Keyness"_s, u"Effect"_s, u"Range"_s, u"DP"_s}));
    QCOMPARE(headerAlignments(keywords), QList<Qt::Alignment>({left, right, right, right, right, right}));
    // Section 3 here is Effect. Together with the descending order it is the reason why a run with
    // untouched widgets gets SortSection::EffectSize and a reversed order.
    QCOMPARE(keywords->horizontalHeader()->sortIndicatorSection(), 3);
    QCOMPARE(keywords->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);

    for (CopyContentsTableWidget* table : {results, fileKeywords, keywords}) {
        QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
        QVERIFY(table->isSortingEnabled());
        // Sorting is already on while the tables are still empty.
        QCOMPARE(table->rowCount(), 0);
    }
}

// The rows are filled before a window exists, so they name the controls and lists as text and
// fileSources() looks up the objects in its own window. A menu action and a button that do the
// same job get a row each, because each has its own connection.
void TestMainWindow::fileSources_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("kind"); // files, dir or close

    QTest::addRow("File menu: target files") << "actionOpen_TarFile"
                                             << "target"
                                             << "files";
    QTest::addRow("File menu: target folder") << "actionOpen_TarDir"
                                              << "target"
                                              << "dir";
    QTest::addRow("File menu: reference files") << "actionOpen_RefFile"
                                                << "reference"
                                                << "files";
    QTest::addRow("File menu: reference folder") << "actionOpen_RefDir"
                                                 << "reference"
                                                 << "dir";
    QTest::addRow("File menu: keyword files") << "actionOpen_KeywordsFile"
                                              << "keywords"
                                              << "files";
    QTest::addRow("File menu: keyword folder") << "actionOpen_KeywordsDir"
                                               << "keywords"
                                               << "dir";
    QTest::addRow("File menu: close target") << "actionClose_TarFiles"
                                             << "target"
                                             << "close";
    QTest::addRow("File menu: close reference") << "actionClose_RefFiles"
                                                << "reference"
                                                << "close";
    QTest::addRow("File menu: close keyword list") << "actionClose_Keyword_List"
                                                   << "keywords"
                                                   << "close";
    QTest::addRow("button: target files") << "pushButtonAddTarCorpusFile"
                                          << "target"
                                          << "files";
    QTest::addRow("button: target folder") << "pushButtonAddTarCorpusDirectory"
                                           << "target"
                                           << "dir";
    QTest::addRow("button: clear target") << "pushButtonTarCorpusClear"
                                          << "target"
                                          << "close";
    QTest::addRow("button: reference files") << "pushButtonAddRefCorpusFile"
                                             << "reference"
                                             << "files";
    QTest::addRow("button: reference folder") << "pushButtonAddRefCorpusDirectory"
                                              << "reference"
                                              << "dir";
    QTest::addRow("button: clear reference") << "pushButtonRefCorpusClear"
                                             << "reference"
                                             << "close";
    QTest::addRow("button: keyword files") << "pushButtonAddKeywordsFile"
                                           << "keywords"
                                           << "files";
    QTest::addRow("button: keyword folder") << "pushButtonAddKeywordsDir"
                                            << "keywords"
                                            << "dir";
    QTest::addRow("button: clear keyword list") << "pushButtonKeywordsFileClear"
                                                << "keywords"
                                                << "close";
}

void TestMainWindow::fileSources()
{
    QFETCH(QString, source);
    QFETCH(QString, list);
    QFETCH(QString, kind);

    QTemporaryDir dir;
    ProbeWindow window(dir);
    // Every name used in the data rows needs an entry here, since value() returns a null pointer
    // for a key it doesn't find.
    const QHash<QString, QObject*> sources {
        {u"actionOpen_TarFile"_s, window.actionOpen_TarFile},
        {u"actionOpen_TarDir"_s, window.actionOpen_TarDir},
        {u"actionOpen_RefFile"_s, window.actionOpen_RefFile},
        {u"actionOpen_RefDir"_s, window.actionOpen_RefDir},
        {u"actionOpen_KeywordsFile"_s, window.actionOpen_KeywordsFile},
        {u"actionOpen_KeywordsDir"_s, window.actionOpen_KeywordsDir},
        {u"actionClose_TarFiles"_s, window.actionClose_TarFiles},
        {u"actionClose_RefFiles"_s, window.actionClose_RefFiles},
        {u"actionClose_Keyword_List"_s, window.actionClose_Keyword_List},
        {u"pushButtonAddTarCorpusFile"_s, window.pushButtonAddTarCorpusFile},
        {u"pushButtonAddTarCorpusDirectory"_s, window.pushButtonAddTarCorpusDirectory},
        {u"pushButtonTarCorpusClear"_s, window.pushButtonTarCorpusClear},
        {u"pushButtonAddRefCorpusFile"_s, window.pushButtonAddRefCorpusFile},
        {u"pushButtonAddRefCorpusDirectory"_s, window.pushButtonAddRefCorpusDirectory},
        {u"pushButtonRefCorpusClear"_s, window.pushButtonRefCorpusClear},
        {u"pushButtonAddKeywordsFile"_s, window.pushButtonAddKeywordsFile},
        {u"pushButtonAddKeywordsDir"_s, window.pushButtonAddKeywordsDir},
        {u"pushButtonKeywordsFileClear"_s, window.pushButtonKeywordsFileClear},
    };
    const QHash<QString, ListWidgetDragDrop*> lists {
        {u"target"_s, window.listWidgetTarCorpus},
        {u"reference"_s, window.listWidgetRefCorpus},
        {u"keywords"_s, window.listWidgetKeywordCorpus},
    };
    ListWidgetDragDrop* chosen = lists.value(list);

    // Every list starts with one file, so that "close" has something to remove and the others
    // show that only the chosen list changes.
    const QString seed = windowFixture(u"keys/ref.txt"_s);
    for (ListWidgetDragDrop* each : lists)
        each->addFiles({seed});

    // Stays empty for "close", which is then exactly what the cleared list has to return.
    QStringList expected;
    if (kind == u"files") {
        // Picked as tar2, tar1 but expected as tar1, tar2 behind the seed: the order in the dialog
        // is not the order in the list.
        const QStringList picked = windowFixtures({u"run/tar2.txt"_s, u"run/tar1.txt"_s});
        window.loadFileIOGUI.setNextFileNames(picked);
        expected = windowFixtures({u"keys/ref.txt"_s, u"run/tar1.txt"_s, u"run/tar2.txt"_s});
    } else if (kind == u"dir") {
        // The folder is searched with its subfolders, and the two files called doc.txt both stay
        // because their paths differ.
        window.loadFileIOGUI.setNextDirectory(windowFixture(u"same"_s));
        expected = windowFixtures(
            {u"keys/ref.txt"_s, u"same/a/doc.txt"_s, u"same/b/doc.txt"_s, u"same/keywords.txt"_s, u"same/other.txt"_s});
    }

    // The dialog's answer is prepared before this point because the control asks for it while it
    // is being triggered.
    QObject* trigger = sources.value(source);
    // The map holds plain QObject pointers; the cast tells an action, which is triggered, from a
    // button, which gets a real mouse click.
    if (auto* action = qobject_cast<QAction*>(trigger))
        action->trigger();
    else
        QTest::mouseClick(qobject_cast<QPushButton*>(trigger), Qt::LeftButton);

    QCOMPARE(chosen->getFileNames(), expected);
    // The two lists that were not chosen must still hold just the seed, which would reveal a
    // control connected to the wrong list.
    for (ListWidgetDragDrop* each : lists) {
        if (each != chosen)
            QCOMPARE(each->getFileNames(), QStringList {seed});
    }
}

// An empty answer is what a cancelled dialog gives. A file is loaded beforehand, so the test also
// shows that cancelling doesn't clear the list.
void TestMainWindow::cancelledDialogAddsNothing()
{
    QTemporaryDir dir;
    ProbeWindow window(dir);
    window.listWidgetTarCorpus->addFiles(windowFixtures({u"run/tar1.txt"_s}));

    window.loadFileIOGUI.setNextFileNames({});
    window.actionOpen_TarFile->trigger();
    window.loadFileIOGUI.setNextDirectory({});
    window.actionOpen_TarDir->trigger();

    QCOMPARE(window.listWidgetTarCorpus->getFileNames(), windowFixtures({u"run/tar1.txt"_s}));
}

void TestMainWindow::quitClosesTheWindow()
{
    QTemporaryDir dir;
    ProbeWindow window(dir);
    // A window that was never shown is invisible anyway, so without this the last check would pass
    // whatever Quit does.
    window.show();
    QVERIFY(window.isVisible());
    window.actionQuit->trigger();
    QVERIFY(!window.isVisible());
}

void TestMainWindow::helpDocuments_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("file");

    QTest::addRow("help") << "actionView_Help"
                          << "Help"
                          << "help.md";
    QTest::addRow("licence") << "actionView_License"
                             << "License"
                             << "license.md";
    QTest::addRow("version history") << "actionView_Version_History"
                                     << "Version History"
                                     << "version_history.md";
}

void TestMainWindow::helpDocuments()
{
    QFETCH(QString, action);
    QFETCH(QString, title);
    QFETCH(QString, file);

    QTemporaryDir dir;
    // Each document contains its own file name, so the text shown tells which of the three was
    // opened. They are written before the window is built.
    for (const QString& name : {u"help.md"_s, u"license.md"_s, u"version_history.md"_s})
        writeFile(dir.filePath(u"to_include/help/"_s + name), "# Document " + name.toUtf8() + "\n");
    ProbeWindow window(dir);

    const QHash<QString, QAction*> actions {
        {u"actionView_Help"_s, window.actionView_Help},
        {u"actionView_License"_s, window.actionView_License},
        {u"actionView_Version_History"_s, window.actionView_Version_History},
    };
    QAction* source = actions.value(action);
    source->trigger();

    // The size is checked before front() is used, because front() on an empty container is
    // undefined.
    QCOMPARE(recorder.dialogs.size(), size_t(1));
    const ShownDialog& shown = recorder.dialogs.front();
    QCOMPARE(shown.title, title);
    QVERIFY(shown.modal);
    QCOMPARE(shown.parent, &window);
    // Only the words after the heading mark are searched for, so it makes no difference whether
    // the text is Markdown source or already rendered.
    QVERIFY2(shown.text.contains(u"Document "_s + file), qPrintable(shown.text));
}

void TestMainWindow::treatFilesSeparatelyFollowsThePage_data()
{
    QTest::addColumn<bool>("checked");
    QTest::addRow("checked") << true;
    QTest::addRow("unchecked") << false;
}

// Changing the page may only enable or disable the check box. Its state has to survive the way to
// page 1 and back, and a run on page 1 is still given that state.
void TestMainWindow::treatFilesSeparatelyFollowsThePage()
{
    QFETCH(bool, checked);
    QTemporaryDir dir;
    ProbeWindow window(dir);
    window.checkBoxTarFilesSep->setChecked(checked);
    QVERIFY(window.checkBoxTarFilesSep->isEnabled());

    window.tabWidget->setCurrentIndex(1);
    QVERIFY(!window.checkBoxTarFilesSep->isEnabled());
    QCOMPARE(window.checkBoxTarFilesSep->isChecked(), checked);

    window.tabWidget->setCurrentIndex(0);
    QVERIFY(window.checkBoxTarFilesSep->isEnabled());
    QCOMPARE(window.checkBoxTarFilesSep->isChecked(), checked);
}

// The rows fix the order of the checks. An invalid regex is reported first, even with nothing
// loaded; missing files come next; an empty definition is last, as the row with nothing loaded and
// no definition gets the message about files. The loaded lists that a page doesn't use never
// matter.
void TestMainWindow::startChecks_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("target");
    QTest::addColumn<bool>("reference");
    QTest::addColumn<bool>("keywords");
    QTest::addColumn<QString>("tokenDef");
    QTest::addColumn<QString>("status"); // the status-bar text afterwards
    QTest::addColumn<QString>("box"); // the critical box's text; empty: none
    QTest::addColumn<bool>("starts");

    const QString regex = u"The token defintion is not valid regex."_s;
    const QString letters = u"[\\p{L}]+"_s;
    QTest::addRow("unclosed set, nothing loaded") << 0 << false << false << false << "[" << regex << "" << false;
    QTest::addRow("unclosed set, all loaded") << 0 << true << true << true << "[" << regex << "" << false;
    // The brackets are balanced here; it is the property name that doesn't exist. So the
    // definition has to be compiled, and a look at its form would not be enough.
    QTest::addRow("unknown property") << 1 << true << true << true << "\\p{Nonsense}" << regex << "" << false;
    QTest::addRow("page 0, nothing loaded") << 0 << false << false << true << letters << ""
                                            << "No target or reference files loaded." << false;
    // An empty pattern is a valid regex, so it passes the first check and the missing files are
    // reported instead.
    QTest::addRow("page 0, nothing loaded, empty definition") << 0 << false << false << false << ""
                                                              << ""
                                                              << "No target or reference files loaded." << false;
    // Reference files are loaded but page 1 doesn't use them, so the message speaks of target and
    // keyword files.
    QTest::addRow("page 1, nothing loaded") << 1 << false << true << false << letters << ""
                                            << "No target or keyword files loaded." << false;
    QTest::addRow("page 0, reference only") << 0 << false << true << true << letters << ""
                                            << "No target files loaded." << false;
    QTest::addRow("page 1, keyword lists only") << 1 << false << true << true << letters << ""
                                                << "No target files loaded." << false;
    QTest::addRow("page 0, no reference") << 0 << true << false << true << letters << ""
                                          << "No reference files loaded." << false;
    QTest::addRow("page 1, no keyword lists") << 1 << true << true << false << letters << ""
                                              << "No keyword files loaded." << false;
    QTest::addRow("empty definition") << 0 << true << true << true << ""
                                      << ""
                                      << "No token definition given." << false;
    // This row and the next leave empty the list that their page doesn't need, and the run must
    // start all the same.
    QTest::addRow("page 0 without keyword lists") << 0 << true << true << false << letters << ""
                                                  << "" << true;
    QTest::addRow("page 1 without reference files") << 1 << true << false << true << letters << ""
                                                    << "" << true;
}

void TestMainWindow::startChecks()
{
    QFETCH(int, page);
    QFETCH(bool, target);
    QFETCH(bool, reference);
    QFETCH(bool, keywords);
    QFETCH(QString, tokenDef);
    QFETCH(QString, status);
    QFETCH(QString, box);
    QFETCH(bool, starts);

    QTemporaryDir dir;
    ProbeWindow window(dir);
    window.tabWidget->setCurrentIndex(page);
    if (target)
        window.listWidgetTarCorpus->addFiles(windowFixtures({u"run/tar1.txt"_s}));
    if (reference)
        window.listWidgetRefCorpus->addFiles(windowFixtures({u"run/ref1.txt"_s}));
    if (keywords)
        window.listWidgetKeywordCorpus->addFiles(windowFixtures({u"keys/keywords.txt"_s}));
    window.plainTextEditTokenDefinition->setPlainText(tokenDef);
    // Puts a known text in the status bar. Where a row expects an empty status, the comparison
    // then proves that Start removed the old message.
    window.statusbar->showMessage(u"left over"_s);

    QTest::mouseClick(window.pushButtonStart, Qt::LeftButton);

    // An invalid definition's sentence is followed by the engine's reason and where it found it.
    if (status.endsWith(u"regex."_s)) {
        const QString shown = window.statusbar->currentMessage();
        // The row gives only the beginning of the message. The added blank makes sure that
        // something follows the sentence, and the offset is looked for without its number.
        QVERIFY2(shown.startsWith(status + u' ') && shown.contains(u" at offset "_s), qPrintable(shown));
    } else {
        QCOMPARE(window.statusbar->currentMessage(), status);
    }
    if (box.isEmpty()) {
        QVERIFY(recorder.boxes.empty());
    } else {
        QCOMPARE(recorder.boxes.size(), size_t(1));
        QCOMPARE(recorder.boxes.front().title, u"Zizezir Error"_s);
        QCOMPARE(recorder.boxes.front().text, box);
        QCOMPARE(recorder.boxes.front().parent, &window);
    }
    // Checked before waitForIdle(), which would also return true if no run had started.
    QCOMPARE(window.settingsSeen.size(), size_t(starts ? 1 : 0));
    if (starts) {
        QVERIFY(waitForIdle(window));
        QVERIFY(recorder.boxes.empty());
        // The bar stays at 100 after the worker is gone, while a refused start leaves it at 0.
        QCOMPARE(window.progressBar->value(), 100);
    } else {
        QCOMPARE(window.run->workThread, nullptr);
        QCOMPARE(window.progressBar->value(), 0);
    }
}

// A second start must be turned down with a status message only: no box, no new settings, and the
// first run finishes normally.
void TestMainWindow::secondStartWhileRunning()
{
    QTemporaryDir dir;
    ProbeWindow window(dir);
    window.listWidgetTarCorpus->addFiles(windowFixtures({u"run/tar1.txt"_s}));
    window.listWidgetRefCorpus->addFiles(windowFixtures({u"run/ref1.txt"_s}));
    WorkerGate gate;
    // The probe passes each new worker to this function, which is where the gate can get hold of
    // it before the run gets going.
    window.onWorker = [&](WorkThread* worker) {
        gate.holdAt(worker, 1);
    };

    QTest::mouseClick(window.pushButtonStart, Qt::LeftButton);
    // Keeps processing events until the worker has arrived at the gate, so the second start surely
    // meets a live run.
    QTRY_VERIFY(gate.reached);
    // The worker is held inside its first signal; its started signal may still be queued, which
    // leaves Start enabled, so the click reaches the check.
    window.startProcessing();
    QCOMPARE(window.statusbar->currentMessage(), u"Processing is already running."_s);
    // Still the one entry from the first start, so the refused call never got as far as handing
    // over settings.
    QCOMPARE(window.settingsSeen.size(), size_t(1));

    // The worker can't finish while it is held, so waiting before the release would only run into
    // the timeout.
    gate.release();
    QVERIFY(waitForIdle(window));
    QVERIFY(recorder.boxes.empty());
}

// Two windows of the same user write the same logs: while one runs, the other's Start is refused
// with the holder named, and the running one's logs are its own.
void TestMainWindow::secondWindowOnTheSameLogFolderIsRefused()
{
    // Both windows get the same folder, so their log paths are identical; this is what brings them
    // into conflict.
    QTemporaryDir dir;
    ProbeWindow first(dir);
    ProbeWindow second(dir);
    // Both are loaded the same way and would pass the start checks, which leaves the log folder as
    // the only ground for a refusal.
    for (ProbeWindow* window : {&first, &second}) {
        window->listWidgetTarCorpus->addFiles(windowFixtures({u"run/tar1.txt"_s}));
        window->listWidgetRefCorpus->addFiles(windowFixtures({u"run/ref1.txt"_s}));
    }
    WorkerGate gate;
    first.onWorker = [&](WorkThread* worker) {
        gate.holdAt(worker, 1);
    };
    QTest::mouseClick(first.pushButtonStart, Qt::LeftButton);
    QTRY_VERIFY(gate.reached);

    QTest::mouseClick(second.pushButtonStart, Qt::LeftButton);
    QCOMPARE(recorder.boxes.size(), size_t(1));
    QCOMPARE(recorder.boxes.front().parent, &second);
    // The holder named is this very process, as both windows live in it. The refusal must
    // therefore work between two windows of one process and not only between processes.
    QCOMPARE(recorder.boxes.front().text,
             u"Another analysis (process %1) is writing the logs in %2; wait for it to finish or choose another "
             "folder"_s.arg(QCoreApplication::applicationPid())
                 .arg(QFileInfo(second.loggerStatsFile).absolutePath()));
    QCOMPARE(second.settingsSeen.size(), size_t(0));
    QCOMPARE(second.run->workThread, nullptr);

    gate.release();
    QVERIFY(waitForIdle(first));
    const QByteArray stats = readFile(first.loggerStatsFile);
    // More than one line is required because readFile() also returns an empty array for a missing
    // file, and two empty results would compare as equal further down.
    QVERIFY(stats.count('\n') > 1);
    // The lock goes with the run: the second window may run now.
    recorder.boxes.clear();
    QTest::mouseClick(second.pushButtonStart, Qt::LeftButton);
    QVERIFY(waitForIdle(second));
    QVERIFY(recorder.boxes.empty());
    // The same input in the same folder must give the same bytes, so the second run neither
    // appends to the first one's log nor leaves a part of it behind.
    QCOMPARE(readFile(second.loggerStatsFile), stats);
}

void TestMainWindow::settingsFromTheWidgets_data()
{
    QTest::addColumn<bool>("changed");
    QTest::addRow("starting values") << false;
    QTest::addRow("every control changed") << true;
}

// Starts a real run and compares the settings it received, once with untouched widgets and once
// with the controls moved off their starting values. This ties each combo box index to its enum
// value, so reordering the entries of a box breaks it.
void TestMainWindow::settingsFromTheWidgets()
{
    QFETCH(bool, changed);

    QTemporaryDir dir;
    ProbeWindow window(dir);
    // Deliberately out of order: the run must get tar1, tar2, tar3, as naturalSort() gives them.
    const QStringList targets = windowFixtures({u"run/tar2.txt"_s, u"run/tar1.txt"_s, u"run/tar3.txt"_s});
    const QStringList references = windowFixtures({u"run/ref1.txt"_s, u"run/ref2.txt"_s});
    const QStringList keywordLists = windowFixtures({u"keys/keywords.txt"_s});
    window.listWidgetTarCorpus->addFiles(targets);
    window.listWidgetRefCorpus->addFiles(references);
    window.listWidgetKeywordCorpus->addFiles(keywordLists);

    if (changed) {
        // The indexes stand for the values compared below: 1 is LogLikelihood2Term, 3 is P01 and 8
        // is LOG_RATIO.
        window.comboBoxKeynessMeasure->setCurrentIndex(1);
        window.comboBoxKeynessThreshold->setCurrentIndex(3);
        window.comboBoxEffectMeasure->setCurrentIndex(8);
        // A negative cut-off must reach the run with its sign.
        window.spinBoxEffectCutOff->setValue(-1);
        window.spinBoxNormValue->setValue(2500);
        window.checkBoxIgnoreCase->setChecked(false);
        // The blank at the end belongs to the pattern and must not be trimmed; the comparison
        // below expects it.
        window.plainTextEditTokenDefinition->setPlainText(u"[a-z]+ "_s);
        window.radioButtonTarCorpusList->setChecked(true);
        window.radioButtonRefCorpusList->setChecked(true);
        window.checkBoxTarFilesSep->setChecked(true);
        // Passed as it is, although the check box is disabled on this page.
        window.tabWidget->setCurrentIndex(1);
        // Column 0 ascending has to arrive as SortSection::Keyword with reverse_order false.
        window.tableWidgetKeywords->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
    }
    QTest::mouseClick(window.pushButtonStart, Qt::LeftButton);
    QVERIFY(waitForIdle(window));
    QCOMPARE(window.settingsSeen.size(), size_t(1));
    // A reference into the probe's container; it holds as long as the window lives and no further
    // run adds an entry.
    const zz::AnalysisSettings& s = window.settingsSeen.front();

    auto strings = [](const QStringList& paths) {
        std::vector<std::string> out;
        for (const QString& path : paths)
            out.push_back(path.toStdString());
        return out;
    };
    QCOMPARE(s.tabIndex, changed ? zz::AnalysisMode::KeywordList : zz::AnalysisMode::ReferenceCorpus);
    QVERIFY(s.tarFilenames == strings(ListWidgetDragDrop::naturalSort(targets)));
    QVERIFY(s.refFilenames == strings(references));
    QVERIFY(s.keywordFilenames == strings(keywordLists));
    QCOMPARE(s.keyness_measure,
             changed ? zz::KeynessMeasure::LogLikelihood2Term : zz::KeynessMeasure::LogLikelihood4Term);
    QCOMPARE(s.threshold, changed ? zz::KeynessThreshold::P01 : zz::KeynessThreshold::P05Bonferroni);
    QCOMPARE(s.effect_measure, changed ? zz::EffectMeasure::LOG_RATIO : zz::EffectMeasure::RRF);
    QCOMPARE(s.cutoff, changed ? -1 : 1000);
    QCOMPARE(s.normValue, changed ? 2500 : 1000);
    QCOMPARE(s.ignoreCase, !changed);
    QCOMPARE(s.tokenDef, changed ? "[a-z]+ " : "[\\p{L}]+");
    QCOMPARE(s.useTarCorpusList, changed);
    QCOMPARE(s.useRefCorpusList, changed);
    QCOMPARE(s.useTarFilesSep, changed);
    QCOMPARE(s.sort_section, changed ? zz::SortSection::Keyword : zz::SortSection::EffectSize);
    QCOMPARE(s.reverse_order, !changed);
    QCOMPARE(QString::fromStdString(s.loggerKeywordsFile), window.loggerKeywordsFile);
    QCOMPARE(QString::fromStdString(s.loggerFileKeywordsFile), window.loggerFileKeywordsFile);
    QCOMPARE(QString::fromStdString(s.loggerStatsFile), window.loggerStatsFile);
    // Not a plain count of the loaded files: the modes use 3 + 2 and 3 + 1 of them, yet 8 and 6
    // are expected. The difference of 2 between the modes is the two references.
    QCOMPARE(window.run->numberOfFiles, changed ? 6 : 8); // keyword-list mode reads no reference file
}

void TestMainWindow::filterSettings_data()
{
    QTest::addColumn<int>("minRange");
    QTest::addColumn<bool>("effectChecked");
    QTest::addColumn<double>("effectValue");
    QTest::addColumn<QList<QStringList>>("stopPicks"); // the dialog's answers, one a click
    QTest::addColumn<bool>("clearStops");
    QTest::addColumn<int>("sample");
    // An empty optional means that no minimum is set, which is different from a minimum of 0.0.
    QTest::addColumn<std::optional<double>>("minEffect");
    QTest::addColumn<QStringList>("stopLists");
    QTest::addColumn<QString>("stopLabel");

    const QList<QStringList> none;
    const QString noStopList = u"No stop list"_s;
    QTest::addRow("starting values") << 1 << false << 0.0 << none << false << 0 << std::optional<double>()
                                     << QStringList() << noStopList;
    QTest::addRow("minimum range") << 3 << false << 0.0 << none << false << 0 << std::optional<double>()
                                   << QStringList() << noStopList;
    QTest::addRow("minimum effect") << 1 << true << -2.5 << none << false << 0 << std::optional<double>(-2.5)
                                    << QStringList() << noStopList;
    // The spin box keeps four decimals, so 1.23456 is rounded to 1.2346 before it reaches the
    // settings.
    QTest::addRow("minimum effect, four decimals")
        << 1 << true << 1.23456 << none << false << 0 << std::optional<double>(1.2346) << QStringList() << noStopList;
    // The value alone has no effect: with the check box off, 7.25 stays in the spin box and the
    // setting stays empty.
    QTest::addRow("effect value without its check box")
        << 1 << false << 7.25 << none << false << 0 << std::optional<double>() << QStringList() << noStopList;
    // Each pick is sorted and added behind the earlier ones. The first gives ref1, ref2; of the
    // second only keys/ref.txt is new, and it goes to the end because ref2 is already there.
    QTest::addRow("two picks, one file in both")
        << 1 << false << 0.0
        << QList<QStringList>({windowFixtures({u"run/ref2.txt"_s, u"run/ref1.txt"_s}),
                               windowFixtures({u"run/ref2.txt"_s, u"keys/ref.txt"_s})})
        << false << 0 << std::optional<double>()
        << windowFixtures({u"run/ref1.txt"_s, u"run/ref2.txt"_s, u"keys/ref.txt"_s})
        << u"ref1.txt, ref2.txt, ref.txt"_s;
    // A list with one empty answer means one click whose dialog is cancelled, whereas none means
    // that the button is never clicked.
    QTest::addRow("cancelled pick") << 1 << false << 0.0 << QList<QStringList>({QStringList()}) << false << 0
                                    << std::optional<double>() << QStringList() << noStopList;
    QTest::addRow("picked, then cleared")
        << 1 << false << 0.0 << QList<QStringList>({windowFixtures({u"run/ref1.txt"_s})}) << true << 0
        << std::optional<double>() << QStringList() << noStopList;
    QTest::addRow("sample size") << 1 << false << 0.0 << none << false << 500 << std::optional<double>()
                                 << QStringList() << noStopList;
}

// Uses the controls as a user would, then checks the label and the settings object. It needs no
// run and so no files, since analysisSettings() can be called directly.
void TestMainWindow::filterSettings()
{
    QFETCH(int, minRange);
    QFETCH(bool, effectChecked);
    QFETCH(double, effectValue);
    QFETCH(QList<QStringList>, stopPicks);
    QFETCH(bool, clearStops);
    QFETCH(int, sample);
    QFETCH(std::optional<double>, minEffect);
    QFETCH(QStringList, stopLists);
    QFETCH(QString, stopLabel);

    QTemporaryDir dir;
    ProbeWindow window(dir);
    window.spinBoxMinRange->setValue(minRange);
    // Set while the spin box may still be disabled; setValue() works regardless, so a row can give
    // a value without ticking the check box.
    window.doubleSpinBoxMinEffect->setValue(effectValue);
    if (effectChecked)
        QTest::mouseClick(window.checkBoxMinEffect, Qt::LeftButton);
    // The spin box can be edited only while its check box is ticked.
    QCOMPARE(window.doubleSpinBoxMinEffect->isEnabled(), effectChecked);
    for (const QStringList& pick : stopPicks) {
        // Each click uses up one answer, so the next one has to be set before every click.
        window.loadFileIOGUI.setNextFileNames(pick);
        QTest::mouseClick(window.pushButtonStopList, Qt::LeftButton);
    }
    if (clearStops)
        QTest::mouseClick(window.pushButtonStopListClear, Qt::LeftButton);
    window.spinBoxRarefySample->setValue(sample);

    QCOMPARE(window.labelStopList->text(), stopLabel);
    // The label has room for the file names only, so the tool tip carries the full paths, one on
    // each line, and is empty without a stop list.
    QCOMPARE(window.labelStopList->toolTip(), stopLists.join(u'\n'));
    const zz::AnalysisSettings s = window.analysisSettings();
    QCOMPARE(s.minRange, minRange);
    QCOMPARE(s.minEffect, minEffect);
    std::vector<std::string> expectedStopLists;
    for (const QString& path : stopLists)
        expectedStopLists.push_back(path.toStdString());
    QVERIFY(s.stopListFilenames == expectedStopLists);
    QCOMPARE(s.rarefySample, sample);
    QCOMPARE(QString::fromStdString(s.loggerDispersionFile), window.loggerDispersionFile);
    QCOMPARE(QString::fromStdString(s.loggerRarefiedFile), window.loggerRarefiedFile);
}

// Columns 0 to 3 of the keyword table (Keyword, Freq, Keyness, Effect) can order a run; 4 and 5
// (Range, DP) only sort the table on screen. The run must therefore keep the last key column
// chosen, together with the direction it had.
void TestMainWindow::runSortKeyComesFromTheKeyColumnsOnly_data()
{
    using Steps = QList<QPair<int, Qt::SortOrder>>;
    QTest::addColumn<Steps>("indicators"); // set in this order
    QTest::addColumn<bool>("clickDp"); // then a real click on the DP header
    QTest::addColumn<zz::SortSection>("section");
    QTest::addColumn<bool>("reverse");

    const Qt::SortOrder up = Qt::AscendingOrder;
    const Qt::SortOrder down = Qt::DescendingOrder;
    // Nothing but Range is chosen, so the starting state, Effect descending, remains in force for
    // the run.
    QTest::addRow("Range after the starting indicator")
        << Steps({{4, up}}) << false << zz::SortSection::EffectSize << true;
    // Freq ascending is remembered. DP descending after it changes neither the section nor the
    // direction, so reverse stays false.
    QTest::addRow("DP after Freq ascending") << Steps({{1, up}, {5, down}}) << false << zz::SortSection::Freq << false;
    QTest::addRow("Range, then DP after Keyness")
        << Steps({{2, down}, {4, up}, {5, up}}) << false << zz::SortSection::Keyness << true;
    // The other way round: a key column chosen after DP takes effect at once.
    QTest::addRow("Keyword after DP") << Steps({{5, down}, {0, up}}) << false << zz::SortSection::Keyword << false;
    QTest::addRow("clicks on DP after Keyword") << Steps({{0, up}}) << true << zz::SortSection::Keyword << false;
}

void TestMainWindow::runSortKeyComesFromTheKeyColumnsOnly()
{
    using Steps = QList<QPair<int, Qt::SortOrder>>;
    QFETCH(Steps, indicators);
    QFETCH(bool, clickDp);
    QFETCH(zz::SortSection, section);
    QFETCH(bool, reverse);

    QTemporaryDir dir;
    ProbeWindow window(dir);
    QHeaderView* header = window.tableWidgetKeywords->horizontalHeader();
    // Setting the indicator from code emits the same change signal as a click, so the window can
    // follow each step.
    for (const auto& [column, order] : indicators)
        header->setSortIndicator(column, order);
    int last = indicators.last().first;
    if (clickDp) {
        // The header needs a shown and laid-out window before its sections have real positions to
        // click on.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const int dp = 5;
        // The middle of the section, in the viewport's coordinates: near an edge the header would
        // take the press as the start of a resize.
        const QPoint centre(header->sectionViewportPosition(dp) + header->sectionSize(dp) / 2, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, centre);
        // A second click on the same column turns its order round; that change must not reach the
        // run's key either.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, centre);
        last = dp;
    }
    // The table itself shows the chosen column's order.
    QCOMPARE(header->sortIndicatorSection(), last);

    const zz::AnalysisSettings s = window.analysisSettings();
    // Compared apart from the indicator above, since what the table shows and what the run gets
    // may differ.
    QCOMPARE(s.sort_section, section);
    QCOMPARE(s.reverse_order, reverse);
}

void TestMainWindow::stopWithoutRunChangesNothing()
{
    QTemporaryDir dir;
    ProbeWindow window(dir);
    // The known text has to survive the click, which shows that Stop without a worker doesn't even
    // write a status message.
    window.statusbar->showMessage(u"left over"_s);
    QTest::mouseClick(window.pushButtonStop, Qt::LeftButton);
    QCOMPARE(window.statusbar->currentMessage(), u"left over"_s);
    QVERIFY(window.pushButtonStart->isEnabled());
    QVERIFY(window.pushButtonStop->isEnabled());
    QCOMPARE(window.run->workThread, nullptr);
}

// Covers the two ways in which creating the window can fail. A GetBaseNamesError is reported to
// the user in a box and gives a null result; a factory that returns null without throwing is a
// caller's mistake and raises std::invalid_argument.
void TestMainWindow::unpreparedFoldersEndStartUp()
{
    const QString reason = u"Unable to create folder /nowhere/rivuded.zizezir: Permission denied"_s;
    // The factory throws by itself, so no real folder is touched and the path in the message is
    // mere text.
    std::unique_ptr<MainWindow> window = createMainWindow(
        [&]() -> std::unique_ptr<MainWindow> { throw GetBaseNamesError(reason.toStdString()); }, u"Zizezir"_s);
    QCOMPARE(window.get(), nullptr);
    QCOMPARE(recorder.boxes.size(), size_t(1));
    QCOMPARE(recorder.boxes.front().title, u"Zizezir Error"_s);
    QCOMPARE(recorder.boxes.front().text, reason);
    // The box has no parent because the window it would belong to was never created.
    QCOMPARE(recorder.boxes.front().parent, nullptr);

    QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                             createMainWindow([] { return std::unique_ptr<MainWindow>(); }, u"Zizezir"_s));
}

// Here too initMain() runs before the application object exists, and the tests then run in the
// order of the declarations above.
QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
