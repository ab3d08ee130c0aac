// The main window as a researcher uses it, on a 1280 x 720 screen: every control reached by the
// keyboard, the shortcuts of Start, Stop and the menus, the warnings and messages around a run, the
// corpora's totals after it, the export dialogs' own folders and the concordance dock's size.
#include "MainWindowProbe.h"
#include "OffscreenScreens.h"
#include "concordance/ConcordanceController.h"
#include "concordance/ConcordanceModel.h"
#include "concordance/ConcordancePanel.h"
#include "results/CopyContentsTableWidget.h"
#include "run/WorkThread.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QSignalSpy>
#include <QTabWidget>

using namespace Qt::Literals::StringLiterals;

namespace {

// Waits for up to 20 seconds while the event loop keeps running, so the worker's queued signals
// still arrive, and returns false when the time is up. With no run under way it returns true at
// once, so call it after startProcessing(), not before.
bool waitForIdle(MainWindow& window)
{
    return QTest::qWaitFor([&] { return window.run->workThread == nullptr; }, 20000);
}

// Three target and two reference files: the tests below expect these counts in the status bar and
// in the results table, so a change here has to be made there as well.
void loadRunFiles(MainWindow& window)
{
    window.listWidgetTarCorpus->addFiles(windowFixtures({u"run/tar1.txt"_s, u"run/tar2.txt"_s, u"run/tar3.txt"_s}));
    window.listWidgetRefCorpus->addFiles(windowFixtures({u"run/ref1.txt"_s, u"run/ref2.txt"_s}));
}

// The controls the keyboard should reach by Tab: shown, enabled, taking focus by Tab, not standing
// in for another widget. Of a pair of radio buttons Tab stops at the checked one, and the arrow keys
// choose between them.
QSet<QWidget*> tabbableControls(QWidget& window)
{
    QSet<QWidget*> controls;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        // Null for a widget that is not a radio button, which the last part of the condition lets
        // through.
        const auto* radio = qobject_cast<QRadioButton*>(widget);
        // TabFocus is a single bit that StrongFocus and WheelFocus contain and ClickFocus does
        // not, hence the mask. Comparing window() leaves out widgets that belong to another
        // top-level window, such as a floating dock.
        if (widget->window() == &window && widget->isVisible() && widget->isEnabled()
            && (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && widget->focusProxy() == nullptr
            && (radio == nullptr || radio->isChecked()))
            controls.insert(widget);
    }
    return controls;
}

// Names a control in a failure message by its class and, for a button, its text, as most widgets
// have nothing else to tell them apart.
QString describe(const QWidget* widget)
{
    QString text = QString::fromLatin1(widget->metaObject()->className());
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        text += u" \""_s + button->text() + u'"';
    return text;
}

} // namespace

// The tests share one recorder, which takes the place of the user at modal dialogs and keeps what
// they showed. A test that expects no message checks that the record is empty, and one that
// expects a message counts it.
class TestWindowUse : public QObject
{
    Q_OBJECT

public:
    static void initMain()
    {
        // Runs before the application exists, when the platform can still be chosen. Only the
        // plain "offscreen" value is replaced, so a platform that was named in another way keeps
        // its own screen.
        if (qgetenv("QT_QPA_PLATFORM") == "offscreen")
            qputenv("QT_QPA_PLATFORM", offscreenPlatformWith("1280x720"));
    }

private slots:
    void initTestCase() { recorder.install(); }
    void init()
    {
        // QtTest calls init() before each row of a test, so the counts a test compares begin at
        // zero and hold nothing from the row before.
        recorder.boxes.clear();
        recorder.dialogs.clear();
    }
    void cleanupTestCase() { ModalRecorder::uninstall(); }

    void focusChainReachesEveryControl();
    void tabLeavesTheTokenDefinition();
    void startAndStopByKeyboard();
    void whiteSpaceAroundTheDefinitionIsAskedAbout_data();
    void whiteSpaceAroundTheDefinitionIsAskedAbout();
    void invalidDefinitionNamesTheReason();
    void staleStatusGoesWithTheNextAction_data();
    void staleStatusGoesWithTheNextAction();
    void statusBarNamesBothCorporasTotals();
    void runWithoutTokensFails_data();
    void runWithoutTokensFails();
    void exportDialogsKeepTheirOwnFolder();
    void concordanceDockTakesAThirdAndFitsTheScreen();
    void unreadableFilesAreLeftOutWhenAsked();
    void negativeKeywordsAndTheBasisOfKeyness();
    void keyPhrasesAreCountedShownAndFound();
    void unicodeWordsForScriptsWithoutSpaces();

private:
    // A member and not a local, so that it is there from initTestCase() to cleanupTestCase() while
    // dialogs report to it.
    ModalRecorder recorder;
};

void TestWindowUse::focusChainReachesEveryControl()
{
    QTemporaryDir dir;
    ProbeWindow window(dir);
    loadRunFiles(window);
    window.show();
    // Keyboard focus needs an active window, and the test cannot count on a window manager to
    // activate it.
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));

    // Collected before the first key press, so that the walk is measured against the window as the
    // user finds it.
    const QSet<QWidget*> expected = tabbableControls(window);
    // Guards against an empty or nearly empty set, with which the search for missed controls would
    // find nothing and pass.
    QVERIFY(expected.size() > 20);
    QWidget* first = window.pushButtonAddTarCorpusFile;
    first->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), first);

    QSet<QWidget*> reached {first};
    bool cameBack = false;
    // The walk may stop at widgets that are not in the expected set, so it gets three times as
    // many steps: with 30 controls it gives up after 90 presses. The limit ends the loop when some
    // widget keeps the focus for itself.
    for (int step = 0; step < 3 * expected.size() && !cameBack; ++step) {
        // The key goes to whichever widget has the focus now, so one that uses Tab itself, as a
        // text editor can, shows up as a trap.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        QVERIFY(now != nullptr);
        // Coming back to the first control closes the circle and ends the loop; until then the
        // widgets met on the way are gathered.
        cameBack = now == first;
        reached.insert(now);
    }
    QVERIFY2(cameBack, "Tab never came back to the first control: the chain is trapped somewhere");
    QStringList missed;
    for (QWidget* control : expected) {
        if (!reached.contains(control))
            missed << describe(control);
    }
    // The missed controls are collected first and reported together, so one failed run names them
    // all.
    QVERIFY2(missed.isEmpty(), qPrintable(missed.join(u", "_s)));
}

void TestWindowUse::tabLeavesTheTokenDefinition()
{
    QTemporaryDir dir;
    ProbeWindow window(dir);
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    const QString before = window.plainTextEditTokenDefinition->toPlainText();
    window.plainTextEditTokenDefinition->setFocus(Qt::TabFocusReason);
    QTest::keyClick(window.plainTextEditTokenDefinition, Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != window.plainTextEditTokenDefinition);
    // Tab must move the focus and not put a tab character into the definition, where it would
    // become part of the regex.
    QCOMPARE(window.plainTextEditTokenDefinition->toPlainText(), before);
    // Going back must lead to the editor again, so it is a stop in both directions, and its text
    // is compared once more afterwards.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), window.plainTextEditTokenDefinition);
    QCOMPARE(window.plainTextEditTokenDefinition->toPlainText(), before);
}

void TestWindowUse::startAndStopByKeyboard()
{
    QTemporaryDir dir;
    ProbeWindow window(dir);
    loadRunFiles(window);
    WorkerGate gate;
    // Has to be set before the run starts, since it is called with the run's worker. The gate
    // holds that worker so the run cannot finish before the state of Start and Stop has been
    // looked at.
    window.onWorker = [&gate](WorkThread* worker) {
        gate.holdAt(worker, 1);
    };
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));

    // From inside the token definition, which would otherwise take the Return.
    window.plainTextEditTokenDefinition->setFocus();
    const QString definition = window.plainTextEditTokenDefinition->toPlainText();
    // Ctrl+Return is sent to the editor itself. One entry in settingsSeen shows that exactly one
    // run began, and the unchanged text shows that the editor did not insert a line break.
    QTest::keyClick(window.plainTextEditTokenDefinition, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(window.settingsSeen.size(), size_t(1));
    QCOMPARE(window.plainTextEditTokenDefinition->toPlainText(), definition);
    // The worker reaches the gate in its own time, so this waits for it; the checks that follow
    // then look at a run that is surely under way.
    QTRY_VERIFY(gate.reached);
    QTRY_VERIFY(!window.actionStart->isEnabled());
    QVERIFY(window.actionStop->isEnabled());

    // Sent to the results table and not to the editor, so Stop is shown to work from another part
    // of the window.
    QTest::keyClick(window.tableWidgetResults, Qt::Key_Escape);
    // Checked while the worker is still held: the window reports the request at once and not when
    // the run has ended.
    QCOMPARE(window.statusbar->currentMessage(), u"Stopping processing..."_s);
    // Has to come before the wait. A held worker cannot finish, and waitForIdle() would run out of
    // time.
    gate.release();
    QVERIFY(waitForIdle(window));
    QVERIFY(window.actionStart->isEnabled());
    QVERIFY(!window.actionStop->isEnabled());
}

void TestWindowUse::whiteSpaceAroundTheDefinitionIsAskedAbout_data()
{
    QTest::addColumn<QString>("definition");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<int>("answer");

    const QString letters = u"[\\p{L}]+"_s;
    QTest::addRow("leading tabs, no") << u"\t\t\t "_s + letters << true << int(QMessageBox::No);
    QTest::addRow("leading tabs, yes") << u"\t\t\t "_s + letters << true << int(QMessageBox::Yes);
    QTest::addRow("trailing line feed, no") << letters + u"\n"_s << true << int(QMessageBox::No);
    // The answer in the rows that expect no question is No on purpose: if a question did come up,
    // the run would not start and the row would fail for that as well.
    QTest::addRow("space inside only") << u"[\\p{L}]+ [\\p{L}]+"_s << false << int(QMessageBox::No);
    QTest::addRow("plain") << letters << false << int(QMessageBox::No);
}

void TestWindowUse::whiteSpaceAroundTheDefinitionIsAskedAbout()
{
    QFETCH(QString, definition);
    QFETCH(bool, asked);
    QFETCH(int, answer);

    QTemporaryDir dir;
    ProbeWindow window(dir);
    loadRunFiles(window);
    window.plainTextEditTokenDefinition->setPlainText(definition);
    QStringList questions;
    // Replaces the recorder's hook for this one call and returns the row's answer as the result of
    // the dialog. It refers to local variables, so it must not stay installed after this function.
    ModalDialogs::setExecHook([&](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog))
            questions << box->text();
        return answer;
    });
    window.startProcessing();
    // Puts the recorder back before the run is waited for, so later dialogs no longer reach the
    // lambda above.
    recorder.install();

    QCOMPARE(questions.size(), asked ? 1 : 0);
    if (asked) {
        QVERIFY(questions.front().contains(u"white space"_s));
        QVERIFY(questions.front().endsWith(u"Start anyway?"_s));
    }
    // A run starts without a question or after a Yes. Asked and answered with No is the one case
    // in which settingsSeen stays empty.
    const bool starts = !asked || answer == QMessageBox::Yes;
    QCOMPARE(window.settingsSeen.size(), size_t(starts ? 1 : 0));
    if (starts) {
        // Exactly as typed: the warning changes nothing of the definition.
        QCOMPARE(QString::fromStdString(window.settingsSeen.front().tokenDef), definition);
        QVERIFY(waitForIdle(window));
    }
}

void TestWindowUse::invalidDefinitionNamesTheReason()
{
    QTemporaryDir dir;
    ProbeWindow window(dir);
    loadRunFiles(window);
    window.plainTextEditTokenDefinition->setPlainText(u"[\\p{L}+"_s);
    window.startProcessing();
    const QString status = window.statusbar->currentMessage();
    QVERIFY2(status.startsWith(u"The token defintion is not valid regex. "_s), qPrintable(status));
    // The pattern is seven characters long once the C++ escape is resolved, so offset 7 is its
    // end, where the closing bracket was still expected. The middle of the sentence is left open,
    // because that wording comes from the regex library.
    QVERIFY2(status.contains(QRegularExpression(u"missing terminating \\].* at offset 7$"_s)), qPrintable(status));
    QVERIFY(recorder.boxes.empty());
    // The definition is refused before a run begins, so there are no settings to record, and the
    // reason stands in the status bar without a message box.
    QVERIFY(window.settingsSeen.empty());
}

void TestWindowUse::staleStatusGoesWithTheNextAction_data()
{
    QTest::addColumn<QString>("action");
    // The text in the row selects the branch in the test. Adding files is the final else, so a new
    // row needs a branch of its own or it will test that action again.
    QTest::addRow("menu entry") << u"close target files"_s;
    QTest::addRow("button") << u"results clear"_s;
    QTest::addRow("files dropped in") << u"add files"_s;
}

void TestWindowUse::staleStatusGoesWithTheNextAction()
{
    QFETCH(QString, action);
    QTemporaryDir dir;
    ProbeWindow window(dir);
    // Stands in for the message of an earlier run, which saves the test from having to make one
    // fail.
    window.statusbar->showMessage(u"Processing failed."_s);
    if (action == u"close target files"_s)
        window.actionClose_TarFiles->trigger();
    else if (action == u"results clear"_s)
        window.pushButtonResultsClear->click();
    else
        window.listWidgetTarCorpus->addFiles(windowFixtures({u"run/tar1.txt"_s}));
    QCOMPARE(window.statusbar->currentMessage(), QString());

    // What the action itself reports stays.
    window.statusbar->showMessage(u"Processing failed."_s);
    // An invalid definition makes Start report at once, without a run to wait for. The old message
    // has to be cleared before the action does its work; clearing afterwards would wipe out this
    // new one.
    window.plainTextEditTokenDefinition->setPlainText(u"["_s);
    window.pushButtonStart->click();
    QVERIFY(window.statusbar->currentMessage().startsWith(u"The token defintion is not valid regex."_s));
}

void TestWindowUse::statusBarNamesBothCorporasTotals()
{
    QTemporaryDir dir;
    ProbeWindow window(dir);
    loadRunFiles(window);
    window.startProcessing();
    QVERIFY(waitForIdle(window));
    QVERIFY(recorder.boxes.empty());

    const zz::CorpusTotals& totals = window.shownResults->lastRunTotals;
    // Makes sure that the run counted something, as a label full of zeros would match empty totals
    // just as well.
    QVERIFY(totals.targetTokens > 0 && totals.referenceTokens > 0);
    QVERIFY(totals.targetTypes > 0 && totals.referenceTypes > 0);
    // The four numbers are filled in by one call to arg(), so digits in one of them cannot be
    // taken for a placeholder. The file counts are those of loadRunFiles().
    QCOMPARE(window.labelTotals->text(),
             u"Target corpus: 3 files, %1 tokens, %2 types; reference corpus: 2 files, %3 tokens, %4 types"_s.arg(
                 QString::number(totals.targetTokens), QString::number(totals.targetTypes),
                 QString::number(totals.referenceTokens), QString::number(totals.referenceTypes)));
    QVERIFY(window.labelTotals->isVisible() || !window.isVisible());
    QCOMPARE(window.labelTotals->parentWidget(), window.statusbar);

    // The totals belong to the results on show: emptied tables take them along.
    window.clear_tables();
    QCOMPARE(window.labelTotals->text(), QString());
}

void TestWindowUse::runWithoutTokensFails_data()
{
    QTest::addColumn<QString>("threshold");
    // Bonferroni divides by the number of types, none here; the plain threshold divides by nothing.
    QTest::addRow("0.05 + Bonferroni") << u"0.05 + Bonferroni"_s;
    QTest::addRow("0.05") << u"0.05"_s;
    QTest::addRow("0.0") << u"0.0"_s;
}

void TestWindowUse::runWithoutTokensFails()
{
    QFETCH(QString, threshold);
    QTemporaryDir dir;
    ProbeWindow window(dir);
    loadRunFiles(window);
    // In a combo box that cannot be edited, setCurrentText() selects the entry with exactly this
    // text and changes nothing if there is none, so the rows have to spell the entries as the
    // window does.
    window.comboBoxKeynessThreshold->setCurrentText(threshold);
    // No text of the fixtures holds a digit.
    window.plainTextEditTokenDefinition->setPlainText(u"[0-9]+"_s);
    window.startProcessing();
    // The definition is a valid regex, so the run does start. That nothing matches is found out
    // during the run, and the message is there once the window is idle.
    QVERIFY(waitForIdle(window));

    QCOMPARE(recorder.boxes.size(), size_t(1));
    QVERIFY2(recorder.boxes.front().text.startsWith(
                 u"The target corpus has no tokens, so keyness cannot be computed: no text of its files matches the "
                 "token definition"_s),
             qPrintable(recorder.boxes.front().text));
    // A failed run leaves no partial results: both tables and the totals stay empty.
    QCOMPARE(window.tableWidgetKeywords->rowCount(), 0);
    QCOMPARE(window.tableWidgetResults->rowCount(), 0);
    QCOMPARE(window.labelTotals->text(), QString());
}

void TestWindowUse::exportDialogsKeepTheirOwnFolder()
{
    QTemporaryDir dir;
    ProbeWindow window(dir);
    const QString corpusFolder = QFileInfo(windowFixture(u"run/ref1.txt"_s)).absolutePath();
    window.loadFileIOGUI.setNextFileNames(windowFixtures({u"run/ref1.txt"_s, u"run/ref2.txt"_s}));
    // The reference files go through the dialog so that a Reference folder is remembered. The
    // target files are added directly, which needs no dialog.
    window.openFiles(u"Reference"_s);
    window.listWidgetTarCorpus->addFiles(windowFixtures({u"run/tar1.txt"_s, u"run/tar2.txt"_s}));
    QCOMPARE(window.dialogFolder(u"Reference"_s), corpusFolder);
    window.startProcessing();
    QVERIFY(waitForIdle(window));

    // Two different folders, so that it shows which export was the last. The workbook and the CSV
    // files share the single folder kept under Export.
    const QString workbookFolder = dir.filePath(u"figures"_s);
    const QString csvFolder = dir.filePath(u"tables"_s);
    QVERIFY(QDir().mkpath(workbookFolder));
    QVERIFY(QDir().mkpath(csvFolder));
    window.loadFileIOGUI.setNextSaveFileName(workbookFolder + u"/results.xlsx"_s);
    window.exportResultsAsWorkbook();
    QVERIFY(QFileInfo::exists(workbookFolder + u"/results.xlsx"_s));
    QCOMPARE(window.dialogFolder(u"Export"_s), workbookFolder);
    window.loadFileIOGUI.setNextDirectory(csvFolder);
    window.exportResultsAsCsv();
    QCOMPARE(window.dialogFolder(u"Export"_s), csvFolder);

    // The corpus dialogs still start where the corpora are, and the next export where the last ended.
    QCOMPARE(window.dialogFolder(u"Reference"_s), corpusFolder);
    // An export must not move load_directory, which still names the folder of the corpus dialog
    // that ran before the run.
    QCOMPARE(window.loadFileIOGUI.load_directory, corpusFolder);
    // The first window still exists when the next one is built, so its settings are saved by hand
    // and not left to its destruction.
    window.saveSettings();
    ProbeWindow again(dir);
    QCOMPARE(again.dialogFolder(u"Export"_s), csvFolder);
    QCOMPARE(again.dialogFolder(u"Reference"_s), corpusFolder);
}

void TestWindowUse::concordanceDockTakesAThirdAndFitsTheScreen()
{
    QTemporaryDir dir;
    ProbeWindow window(dir);
    loadRunFiles(window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect screen = window.screen()->availableGeometry();
    // The sizes checked below belong to this screen, so the test stops here if the platform offers
    // another one.
    QCOMPARE(screen.size(), QSize(1280, 720));
    const QSize before = window.size();
    window.startProcessing();
    QVERIFY(waitForIdle(window));

    // Takes the first keyword of the run, so the fixtures have to yield at least one at the
    // default settings.
    window.showConcordance(window.tableWidgetKeywords->model()->index(0, 0).data().toString());
    QDockWidget* dock = window.concordance->concordanceDock;
    QTRY_VERIFY(dock->isVisible());
    // The dock may miss a third by less than a twelfth of the window's height: in a window 600
    // high that is 200 with a margin of 50, so 151 to 249 pass.
    QTRY_VERIFY(qAbs(dock->height() - window.height() / 3) < window.height() / 12);
    // The dock has to take its room from the tables. A window that grew to make space for it could
    // go beyond the small screen.
    QCOMPARE(window.size(), before);
    QVERIFY(screen.contains(window.frameGeometry()));

    // Taller on request, and free to leave the window.
    window.resizeDocks({dock}, {window.height() / 2}, Qt::Vertical);
    QTRY_VERIFY(dock->height() > window.height() * 2 / 5);
    QCOMPARE(window.size(), before);
    QVERIFY(dock->features().testFlag(QDockWidget::DockWidgetFloatable));
    QVERIFY(dock->features().testFlag(QDockWidget::DockWidgetMovable));
    dock->setFloating(true);
    QVERIFY(dock->isFloating());
}

void TestWindowUse::unreadableFilesAreLeftOutWhenAsked()
{
    QTemporaryDir dir;
    ProbeWindow window(dir);
    // The ampersand marks the letter for the keyboard and is not part of the visible text, so it
    // is taken out before comparing.
    QCOMPARE(window.checkBoxSkipUnreadable->text().remove(u'&'), u"Leave out files that cannot be read or decoded"_s);
    QVERIFY(!window.checkBoxSkipUnreadable->isChecked());
    loadRunFiles(window);
    // The file is not created, and since the directory is a new one, the path is sure to lead
    // nowhere.
    const QString missing = dir.filePath(u"gone.txt"_s);
    window.listWidgetTarCorpus->addFiles({missing});

    // Off: the missing file ends the run.
    window.startProcessing();
    QVERIFY(waitForIdle(window));
    QCOMPARE(recorder.boxes.size(), size_t(1));
    QVERIFY(recorder.boxes.front().text.startsWith(u"Unable to read file: "_s + missing));
    // Empties the record by hand, because init() runs between tests and not between the two halves
    // of this one.
    recorder.boxes.clear();

    window.checkBoxSkipUnreadable->click();
    window.startProcessing();
    QVERIFY(waitForIdle(window));
    QVERIFY(recorder.boxes.empty());
    QVERIFY(window.settingsSeen.back().skipUnreadable);
    // An entry is the path, a colon and the reason. The reason repeats the path, so it appears
    // twice.
    QCOMPARE(window.run->leftOutFiles, QStringList {missing + u": Unable to read file: "_s + missing});
    // The files left out are listed in a dialog of their own and not in a message box, which is
    // why the boxes stay empty while one dialog is recorded.
    QCOMPARE(recorder.dialogs.size(), size_t(1));
    QCOMPARE(recorder.dialogs.front().title, u"Files Left Out"_s);
    // Four files were given and three could be read: the missing one gets no row and does not
    // count in the totals either.
    QCOMPARE(window.tableWidgetResults->rowCount(), 3);
    QVERIFY(window.labelTotals->text().startsWith(u"Target corpus: 3 files"_s));
}

// The tests defined below still run: QtTest finds them through the class declaration and runs them
// in the order given there, wherever their bodies stand.
QTEST_MAIN(TestWindowUse)
void TestWindowUse::negativeKeywordsAndTheBasisOfKeyness()
{
    QTemporaryDir dir;
    {
        ProbeWindow window(dir);
        loadRunFiles(window);
        window.comboBoxKeynessThreshold->setCurrentText(u"0.0"_s);
        window.startProcessing();
        QVERIFY(waitForIdle(window));
        QVERIFY(recorder.boxes.empty());

        // The second page beside the keywords: a row per line of the negative keywords log.
        QCOMPARE(window.tabWidgetKeywords->tabText(1), u"Negative keywords"_s);
        CopyContentsTableWidget* negative = window.tableWidgetNegativeKeywords;
        QStringList headers;
        // The headers are read from the model in column order, since the checks below use fixed
        // column numbers: 1 for Freq, 5 for Range and 6 for DP.
        for (int column = 0; column < negative->columnCount(); ++column)
            headers << negative->model()->headerData(column, Qt::Horizontal).toString();
        QCOMPARE(headers,
                 (QStringList {u"Keyword"_s, u"Freq"_s, u"RefFreq"_s, u"Keyness"_s, u"Effect"_s, u"Range"_s, u"DP"_s}));
        QFile log(window.loggerNegativeKeywordsFile);
        QVERIFY(log.open(QIODevice::ReadOnly));
        // The log ends with a line feed, which would give an empty last entry, so empty parts are
        // dropped. The first line holds the headings, hence the size minus one for the rows and
        // lines[1] for the first keyword.
        const QStringList lines = QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
        QVERIFY(lines.size() > 1);
        QCOMPARE(negative->rowCount(), lines.size() - 1);
        QCOMPARE(negative->cellText(0, 0), lines[1].section(u'\t', 0, 0));
        // Range after the run: in no more files than the target has; a word the target never uses
        // is in none and has no DP.
        for (int row = 0; row < negative->rowCount(); ++row) {
            const qint64 freq = negative->cellText(row, 1).toLongLong();
            const qint64 range = negative->cellText(row, 5).toLongLong();
            // The lower bound is zero and the upper one the number of target files, three here.
            QVERIFY(range >= 0 && range <= window.listWidgetTarCorpus->count());
            // Both directions are checked: a word with a frequency of 4 must have a range of at
            // least 1 and a DP, and one with a frequency of 0 must have a range of 0 and an empty
            // DP cell.
            QCOMPARE(range == 0, freq == 0);
            QCOMPARE(negative->cellText(row, 6).isEmpty(), freq == 0);
        }

        // Open Results brings them back, without Range and DP, which the log does not hold;
        // emptied tables take them along.
        window.clear_tables();
        QCOMPARE(negative->rowCount(), 0);
        // Connected before the call, so that the signal cannot be missed. waitForIdle() watches
        // the worker of a run, so the end of opening is taken from this signal instead.
        QSignalSpy opened(&window, &MainWindow::resultsOpened);
        QVERIFY(window.openResultsFrom(QFileInfo(window.loggerStatsFile).absolutePath()));
        QVERIFY(opened.wait(20000));
        QCOMPARE(negative->rowCount(), lines.size() - 1);
        QVERIFY(negative->cellText(0, 5).isEmpty());

        // Texts: the run takes it, and the window remembers it.
        QCOMPARE(window.comboBoxKeynessBasis->currentText(), u"Tokens"_s);
        window.comboBoxKeynessBasis->setCurrentText(u"Texts"_s);
        window.startProcessing();
        QVERIFY(waitForIdle(window));
        // The second run adds its settings after those of the first, so the last entry is the one
        // to look at.
        QCOMPARE(window.settingsSeen.back().basis, zz::KeynessBasis::Texts);
    }
    ProbeWindow again(dir);
    QCOMPARE(again.comboBoxKeynessBasis->currentText(), u"Texts"_s);
}

void TestWindowUse::keyPhrasesAreCountedShownAndFound()
{
    QTemporaryDir dir;
    {
        ProbeWindow window(dir);
        loadRunFiles(window);
        QCOMPARE(window.comboBoxUnit->currentText(), u"Words"_s);
        window.comboBoxKeynessThreshold->setCurrentText(u"0.0"_s);
        window.comboBoxUnit->setCurrentText(u"2 to 3 word sequences"_s);
        window.startProcessing();
        QVERIFY(waitForIdle(window));
        QVERIFY(recorder.boxes.empty());
        QCOMPARE(window.settingsSeen.back().unit, zz::CountingUnit::Sequences2To3);
        // With sequences as the unit, the label counts word sequences where it otherwise says
        // tokens.
        QVERIFY2(window.labelTotals->text().contains(u" word sequences, "_s), qPrintable(window.labelTotals->text()));

        // Each keyword is a phrase, and choosing it finds its occurrences as the run counted them.
        CopyContentsTableWidget* keywords = window.tableWidgetKeywords;
        QVERIFY(keywords->rowCount() > 0);
        const QString phrase = keywords->cellText(0, 0);
        // The words of a phrase are joined by a single space, so the number of parts is its length
        // in words: "of the" gives 2.
        const int words = static_cast<int>(phrase.split(u' ').size());
        QVERIFY2(words == 2 || words == 3, qPrintable(phrase));
        ConcordancePanel& panel = *window.concordance->concordancePanel;
        // Has to exist before the cell is chosen, since choosing it is what starts the search.
        QSignalSpy finished(&panel, &ConcordancePanel::finished);
        keywords->setCurrentCell(0, 0);
        QVERIFY(finished.wait(20000));
        // The signal's first argument is the number of hits. It must equal the Freq column, so
        // that the search counts a phrase in the same way as the run did.
        QCOMPARE(finished.first().first().toLongLong(), keywords->cellText(0, 1).toLongLong());
        for (int row = 0; row < panel.model->rowCount(); ++row) {
            const QString hit = panel.model->index(row, ConcordanceModel::HitColumn).data().toString();
            // A hit is shown as it stands in the text, and the keyword in lower case with single
            // spaces. "Of", a line break and "the" become "of the" here before the two are
            // compared.
            QCOMPARE(hit.toLower().simplified(), phrase);
        }
    }
    ProbeWindow again(dir);
    QCOMPARE(again.comboBoxUnit->currentText(), u"2 to 3 word sequences"_s);
}

void TestWindowUse::unicodeWordsForScriptsWithoutSpaces()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(u"zh.txt"_s), reference = dir.filePath(u"ref.txt"_s);
    // The first word of the target text occurs twice in it and not at all in the reference, while
    // several others occur in both. That is what makes it the expected first keyword at the end.
    for (const auto& [path, text] : {std::pair {target, "我们今天去北京大学参观了图书馆。我们回家。\n"},
                                     std::pair {reference, "今天去上海参观了博物馆。\n"}}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Writes the bytes of the literal up to its end, which are UTF-8. The file is closed at
        // the end of each turn of the loop, so both texts are complete before the run reads them.
        file.write(text);
    }
    {
        ProbeWindow window(dir);
        window.listWidgetTarCorpus->addFiles({target});
        window.listWidgetRefCorpus->addFiles({reference});
        window.comboBoxKeynessThreshold->setCurrentText(u"0.0"_s);

        // The default definition: one "word" a clause, and the status bar says what to do.
        window.startProcessing();
        QVERIFY(waitForIdle(window));
        QVERIFY(recorder.boxes.empty());
        // The advice comes after a run that succeeded, so it appears in the status bar and opens
        // no box.
        QVERIFY2(window.statusbar->currentMessage().contains(u"choose \"Unicode words\""_s),
                 qPrintable(window.statusbar->currentMessage()));

        // Unicode words: the definition is set aside, and the words are words.
        QVERIFY(window.plainTextEditTokenDefinition->isEnabled());
        window.comboBoxWords->setCurrentText(u"Unicode words"_s);
        QVERIFY(!window.plainTextEditTokenDefinition->isEnabled());
        window.startProcessing();
        QVERIFY(waitForIdle(window));
        QCOMPARE(window.settingsSeen.back().words, zz::WordMode::UnicodeWords);
        // The advice has been followed and must not be given again after the second run.
        QVERIFY(!window.statusbar->currentMessage().contains(u"Unicode words"_s));
        QCOMPARE(window.tableWidgetKeywords->cellText(0, 0), u"我们"_s);
    }
    ProbeWindow again(dir);
    QCOMPARE(again.comboBoxWords->currentText(), u"Unicode words"_s);
    // Restoring the choice has to switch off the editor as well, just as choosing it by hand did.
    QVERIFY(!again.plainTextEditTokenDefinition->isEnabled());
}

#include "tst_window_use.moc"
