// What the main window remembers from one session to the next (the analysis settings, the file
// dialogs' folders, geometry and splitters; not the file lists, not the update preferences), how
// it passes over stored values that are not valid, Restore Default Settings, and how the window
// fits a screen smaller than its own size.
#include "MainWindowProbe.h"
#include "OffscreenScreens.h"
#include "TableCells.h"
#include "results/CopyContentsTableWidget.h"
#include "window/Global.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <functional>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// Set in the child process that checks one screen size.
constexpr char SCREEN_CHILD[] = "ZIZEZIR_TEST_SCREEN_CHILD";

// Everything a session may remember, as text, for comparing two windows.
QStringList describe(const MainWindow& window)
{
    // The enums go in as integers and the rest as text, so two windows compare as plain lists and
    // a failed QCOMPARE reports the first entry that differs.
    const zz::AnalysisSettings s = window.analysisSettings();
    QStringList out;
    // The minimum effect appears twice: as the value the analysis would use, which is "off" while
    // the switch is off, and as the number in the spin box, which must be remembered even then.
    // The texts "norm 1000" and "minRange 1" are searched for in invalidStoredValuesAreIgnored(),
    // so the words in front of the numbers cannot change here alone.
    out << u"mode %1"_s.arg(int(s.tabIndex)) << u"keyness %1"_s.arg(int(s.keyness_measure))
        << u"threshold %1"_s.arg(int(s.threshold)) << u"effect %1"_s.arg(int(s.effect_measure))
        << u"cutoff %1"_s.arg(s.cutoff) << u"norm %1"_s.arg(s.normValue) << u"sample %1"_s.arg(s.rarefySample)
        << u"ignoreCase %1"_s.arg(s.ignoreCase) << u"tokenDef %1"_s.arg(QString::fromStdString(s.tokenDef))
        << u"targetList %1"_s.arg(s.useTarCorpusList) << u"referenceList %1"_s.arg(s.useRefCorpusList)
        << u"separately %1"_s.arg(s.useTarFilesSep) << u"minRange %1"_s.arg(s.minRange)
        << u"minEffect %1"_s.arg(s.minEffect ? QString::number(*s.minEffect) : u"off"_s)
        << u"minEffectValue %1"_s.arg(window.doubleSpinBoxMinEffect->value())
        << u"stopLists %1"_s.arg(window.settingsPanel->stopListFilenames.join(u'|'))
        << u"stopLabel %1"_s.arg(window.labelStopList->text()) << u"sortKey %1"_s.arg(int(s.sort_section))
        << u"descending %1"_s.arg(s.reverse_order);
    // These names are the keys of dialogFolder(). A kind whose dialog was not used yet has an
    // empty folder and still gets an entry, so both lists keep the same length.
    for (const QString& kind : {u"Target"_s, u"Reference"_s, u"Keywords"_s, u"StopList"_s})
        out << u"folder %1 %2"_s.arg(kind, window.dialogFolder(kind));
    return out;
}

// One row of the table below: how to bring a window at its defaults to another value of one
// setting, working through the same widgets and dialogs as a user.
struct SettingChange
{
    // Becomes the test row's tag, so it should be unique in the table.
    const char* name;
    // Must leave describe() different from the defaults, since everySettingComesBack() checks that
    // before it closes the window.
    std::function<void(MainWindow&)> change;
};

// One change away from the defaults for each setting the window remembers.
const std::vector<SettingChange>& settingChanges()
{
    // Built on the first call and kept. The test rows carry an index into it, and the row "all at
    // once" applies the entries in this order, so of two entries that set the same widget the
    // later one wins.
    static const std::vector<SettingChange> changes = {
        {"mode page",
         [](MainWindow& w) {
             w.tabWidget->setCurrentIndex(1);
         }},
        {"keyness statistic",
         [](MainWindow& w) {
             w.comboBoxKeynessMeasure->setCurrentIndex(1);
         }},
        {"threshold",
         [](MainWindow& w) {
             w.comboBoxKeynessThreshold->setCurrentIndex(5);
         }},
        {"effect measure",
         [](MainWindow& w) {
             w.comboBoxEffectMeasure->setCurrentIndex(8);
         }},
        {"rank threshold",
         [](MainWindow& w) {
             // The lowest value the setting takes: -1 has to come back from the store, while -2 is
             // among the invalid values further down.
             w.spinBoxEffectCutOff->setValue(-1);
         }},
        {"norm value",
         [](MainWindow& w) {
             w.spinBoxNormValue->setValue(1000000);
         }},
        {"sample size",
         [](MainWindow& w) {
             w.spinBoxRarefySample->setValue(500);
         }},
        {"ignore case",
         [](MainWindow& w) {
             w.checkBoxIgnoreCase->setChecked(false);
         }},
        {"token definition",
         [](MainWindow& w) {
             w.plainTextEditTokenDefinition->setPlainText(u"[\\p{L}\\p{N}]+"_s);
         }},
        {"target list",
         [](MainWindow& w) {
             w.radioButtonTarCorpusList->setChecked(true);
         }},
        {"reference list",
         [](MainWindow& w) {
             w.radioButtonRefCorpusList->setChecked(true);
         }},
        {"treat files separately",
         [](MainWindow& w) {
             w.checkBoxTarFilesSep->setChecked(true);
         }},
        {"min range",
         [](MainWindow& w) {
             w.spinBoxMinRange->setValue(3);
         }},
        {"min effect",
         [](MainWindow& w) {
             // In the row "all at once" the next entry overwrites the number, so that row ends
             // with the switch on and 0.75 rather than -2.5.
             w.checkBoxMinEffect->setChecked(true);
             w.doubleSpinBoxMinEffect->setValue(-2.5);
         }},
        {"min effect value only",
         [](MainWindow& w) {
             // The switch stays off, so the analysis settings do not change; what differs is the
             // spin box value, which describe() lists for this case.
             w.doubleSpinBoxMinEffect->setValue(0.75);
         }},
        {"stop lists",
         [](MainWindow& w) {
             // The names are handed over before the call that takes them as the user's choice.
             // They are given with k2 before k1 and describe() joins them in list order, so a
             // changed order in the next session would show. This also sets the StopList folder.
             w.loadFileIOGUI.setNextFileNames(windowFixtures({u"keys/k2.txt"_s, u"keys/k1.txt"_s}));
             w.chooseStopLists();
         }},
        {"sort key",
         [](MainWindow& w) {
             // Section and direction are two entries in describe(), sortKey and descending, and
             // both have to come back.
             w.tableWidgetKeywords->horizontalHeader()->setSortIndicator(1, Qt::AscendingOrder);
         }},
        {"target folder",
         [](MainWindow& w) {
             // Opening and closing again leaves the folder as the one trace. Closing the files
             // must not forget the folder, or the window would look like the defaults.
             w.loadFileIOGUI.setNextFileNames({windowFixture(u"run/tar1.txt"_s)});
             w.openFiles(u"Target"_s);
             w.closeFiles(u"Target"_s);
         }},
        {"reference folder",
         [](MainWindow& w) {
             // Here the chosen directory itself is the folder, whereas openFiles() remembers the
             // folder that holds the chosen files.
             w.loadFileIOGUI.setNextDirectory(windowFixture(u"same/a"_s));
             w.openDir(u"Reference"_s);
             w.closeFiles(u"Reference"_s);
         }},
        {"keywords folder",
         [](MainWindow& w) {
             w.loadFileIOGUI.setNextFileNames({windowFixture(u"keys/k1.txt"_s)});
             w.openFiles(u"Keywords"_s);
             w.closeFiles(u"Keywords"_s);
         }},
    };
    return changes;
}

// The QSettings object writes its changes to the file when it is destroyed, at the end of this
// function, so a window built afterwards reads them. A second call on the same file adds its key
// and keeps the earlier one.
void writeStore(const QString& file, const QString& key, const QVariant& value)
{
    QSettings store(file, QSettings::IniFormat);
    store.setValue(key, value);
}

} // namespace

// A temporary directory stands for one user's store: two windows built on the same directory, one
// after the other, are two sessions, and a window on a fresh directory supplies the defaults to
// compare with.
class TestWindowSettings : public QObject
{
    Q_OBJECT

public:
    // QTEST_MAIN calls this before it creates the application, which is the last moment to choose
    // the screen. The child processes of windowFitsTheScreen() pass through here too and still
    // need the screen named in their environment, which they check.
    static void initMain() { useLargeOffscreenScreen(); }

private slots:
    void everySettingComesBack_data();
    void everySettingComesBack();
    void geometryAndSplittersComeBackButNotTheFileLists();
    void eachDialogOpensInItsOwnFolder();
    void invalidStoredValuesAreIgnored_data();
    void invalidStoredValuesAreIgnored();
    void restoreDefaultSettings();
    void updatePreferencesAreNotStored();
    void windowFitsTheScreen_data();
    void windowFitsTheScreen();
};

void TestWindowSettings::everySettingComesBack_data()
{
    QTest::addColumn<int>("change");
    // addRow() takes a printf format, so the name goes in as an argument and a percent sign in it
    // would do no harm.
    for (std::size_t i = 0; i < settingChanges().size(); ++i)
        QTest::addRow("%s", settingChanges()[i].name) << int(i);
    // -1 is no index of the table and stands for the whole of it.
    QTest::addRow("all at once") << -1;
}

void TestWindowSettings::everySettingComesBack()
{
    QFETCH(int, change);
    QTemporaryDir fresh;
    // The temporary window lives until the end of this statement. What it saves goes to its own
    // directory and cannot reach the windows under test.
    const QStringList defaults = describe(ProbeWindow(fresh));

    QTemporaryDir dir;
    QStringList changed;
    {
        // The inner block ends this window's life before the second one is built, so the second
        // can learn the values from the store alone.
        ProbeWindow first(dir);
        for (std::size_t i = 0; i < settingChanges().size(); ++i) {
            if (change < 0 || int(i) == change)
                settingChanges()[i].change(first);
        }
        changed = describe(first);
        // Without this, a change that had no effect would pass the comparison at the end without
        // testing anything.
        QVERIFY(changed != defaults);
        QVERIFY(first.close());
    }
    ProbeWindow second(dir);
    QCOMPARE(describe(second), changed);
}

void TestWindowSettings::geometryAndSplittersComeBackButNotTheFileLists()
{
    QTemporaryDir dir;
    QRect geometry;
    QList<int> mainSizes;
    QList<int> tableSizes;
    {
        ProbeWindow first(dir);
        first.show();
        QVERIFY(QTest::qWaitForWindowExposed(&first));
        first.setGeometry(120, 90, 1200, 700);
        // The platform may apply a new geometry a little later, so the test waits for it before it
        // sets and reads the splitters, whose sizes depend on the window's.
        QTRY_COMPARE(first.geometry(), QRect(120, 90, 1200, 700));
        // QSplitter treats these numbers as weights and spreads them over the space it has: 300
        // and 700 ask for three and seven tenths of the width. The sizes are therefore read back
        // after setting, and not taken from these lists.
        first.splitterMain->setSizes({300, 700});
        first.splitter->setSizes({100, 200, 300});
        mainSizes = first.splitterMain->sizes();
        tableSizes = first.splitter->sizes();
        geometry = first.geometry();
        // Files are added so that the zero counts at the end mean the lists were not stored,
        // rather than empty from the start.
        first.listWidgetTarCorpus->addFiles(windowFixtures({u"run/tar1.txt"_s}));
        first.listWidgetRefCorpus->addFiles(windowFixtures({u"run/ref1.txt"_s}));
        first.listWidgetKeywordCorpus->addFiles(windowFixtures({u"keys/k1.txt"_s}));
        // Destroyed without a close: the program's end saves as well.
    }
    ProbeWindow second(dir);
    // The window is shown before comparing, because the splitters get their final sizes when the
    // window is laid out.
    second.show();
    QVERIFY(QTest::qWaitForWindowExposed(&second));
    QCOMPARE(second.geometry(), geometry);
    QCOMPARE(second.splitterMain->sizes(), mainSizes);
    QCOMPARE(second.splitter->sizes(), tableSizes);
    QCOMPARE(second.listWidgetTarCorpus->getFileCount(), 0);
    QCOMPARE(second.listWidgetRefCorpus->getFileCount(), 0);
    QCOMPARE(second.listWidgetKeywordCorpus->getFileCount(), 0);
}

void TestWindowSettings::eachDialogOpensInItsOwnFolder()
{
    QTemporaryDir dir;
    // Written without a slash at the end, since the remembered folder is compared as text.
    const QString targetFolder = windowFixture(u"run"_s);
    const QString stopFolder = windowFixture(u"keys"_s);
    {
        ProbeWindow first(dir);
        first.loadFileIOGUI.setNextFileNames({targetFolder + u"/tar1.txt"_s});
        first.openFiles(u"Target"_s);
        first.loadFileIOGUI.setNextFileNames({stopFolder + u"/k1.txt"_s});
        first.chooseStopLists();
        // A cancelled dialog remembers nothing.
        first.loadFileIOGUI.setNextFileNames({});
        first.openFiles(u"Reference"_s);
        QCOMPARE(first.dialogFolder(u"Reference"_s), QString());
    }
    ProbeWindow second(dir);
    // The first window was destroyed without a close, so this relies on the folders being saved at
    // that point as well.
    QCOMPARE(second.dialogFolder(u"Target"_s), targetFolder);
    QCOMPARE(second.dialogFolder(u"StopList"_s), stopFolder);
    // Each dialog starts in its own folder, whichever dialog ran last.
    second.loadFileIOGUI.setNextFileNames({});
    second.openFiles(u"Target"_s);
    // No file was chosen, so load_directory can only tell where the dialog started.
    QCOMPARE(second.loadFileIOGUI.load_directory, targetFolder);
    second.loadFileIOGUI.setNextFileNames({});
    second.chooseStopLists();
    QCOMPARE(second.loadFileIOGUI.load_directory, stopFolder);
    second.loadFileIOGUI.setNextDirectory({});
    // openDir() and openFiles() share one folder for a kind. The stop list dialog ran just before,
    // so the folder has to change back from keys to run.
    second.openDir(u"Target"_s);
    QCOMPARE(second.loadFileIOGUI.load_directory, targetFolder);
}

void TestWindowSettings::invalidStoredValuesAreIgnored_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");

    // An INI file keeps a number as plain text, so the window reads "1" here, which is no name of
    // a mode. Modes are stored by name and not by page index.
    QTest::addRow("mode as a number") << u"analysis/mode"_s << QVariant(1);
    QTest::addRow("unknown keyness statistic") << u"analysis/keynessStatistic"_s << QVariant(u"ll9"_s);
    QTest::addRow("threshold as a number") << u"analysis/threshold"_s << QVariant(3);
    QTest::addRow("effect measure by its window label") << u"analysis/effectMeasure"_s << QVariant(u"Log Ratio"_s);
    QTest::addRow("rank threshold above the range") << u"analysis/rankThreshold"_s << QVariant(1000000);
    QTest::addRow("rank threshold below the range") << u"analysis/rankThreshold"_s << QVariant(-2);
    QTest::addRow("norm value below the range") << u"analysis/normValue"_s << QVariant(5);
    QTest::addRow("norm value not a number") << u"analysis/normValue"_s << QVariant(u"many"_s);
    QTest::addRow("negative sample size") << u"analysis/sampleSize"_s << QVariant(-1);
    QTest::addRow("ignore case neither true nor false") << u"analysis/ignoreCase"_s << QVariant(u"maybe"_s);
    QTest::addRow("token definition that does not compile") << u"analysis/tokenDefinition"_s << QVariant(u"[a-"_s);
    QTest::addRow("empty token definition") << u"analysis/tokenDefinition"_s << QVariant(QString());
    QTest::addRow("unknown target format") << u"analysis/targetFormat"_s << QVariant(u"List"_s);
    QTest::addRow("reference format as a number") << u"analysis/referenceFormat"_s << QVariant(1);
    QTest::addRow("min range zero") << u"filters/minRange"_s << QVariant(0);
    // Qt converts the text "nan" to a double without reporting an error, so checking that the
    // conversion worked is not enough to refuse it.
    QTest::addRow("min effect not a number") << u"filters/minEffect"_s << QVariant(u"nan"_s);
    QTest::addRow("min effect beyond the range") << u"filters/minEffect"_s << QVariant(1e9);
    QTest::addRow("min effect switch garbled") << u"filters/minEffectEnabled"_s << QVariant(u"yes please"_s);
    QTest::addRow("stop list that is gone")
        << u"filters/stopLists"_s << QVariant(QStringList {u"/no/such/stop-list.txt"_s});
    QTest::addRow("sort key by its header") << u"keywordTable/sortKey"_s << QVariant(u"Freq"_s);
    QTest::addRow("sort key out of the key columns") << u"keywordTable/sortKey"_s << QVariant(u"range"_s);
    QTest::addRow("sort order garbled") << u"keywordTable/sortOrder"_s << QVariant(u"down"_s);
    QTest::addRow("folder that is gone") << u"folders/Target"_s << QVariant(u"/no/such/folder"_s);
    // restoreGeometry() refuses bytes that do not start with its own marker and leaves the window
    // alone; the size comparison in the test covers this row.
    QTest::addRow("geometry garbled") << u"window/geometry"_s << QVariant(QByteArray("not a geometry"));
    QTest::addRow("splitter garbled") << u"window/mainSplitter"_s << QVariant(QByteArray("not a state"));
}

void TestWindowSettings::invalidStoredValuesAreIgnored()
{
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QTemporaryDir fresh;
    // The expected values come from a window without a store, so a changed default needs no change
    // here, apart from the norm value and the minimum range named below.
    const ProbeWindow defaults(fresh);

    QTemporaryDir dir;
    writeStore(settingsFileIn(dir), key, value);
    // A valid value beside the invalid one still counts.
    writeStore(settingsFileIn(dir), u"filters/minRange"_s == key ? u"analysis/normValue"_s : u"filters/minRange"_s,
               u"filters/minRange"_s == key ? 2000 : 4);
    const ProbeWindow window(dir);
    QStringList expected = describe(defaults);
    // The valid companion must not use the key under test, or it would overwrite the invalid
    // value. For filters/minRange it is the norm value, so "norm 1000" becomes "norm 2000"; for
    // the other keys it is the minimum range, and "minRange 1" becomes "minRange 4". If a default
    // were another number, the replacement would find nothing and the comparison would fail.
    expected.replaceInStrings(u"filters/minRange"_s == key ? u"norm 1000"_s : u"minRange 1"_s,
                              u"filters/minRange"_s == key ? u"norm 2000"_s : u"minRange 4"_s);
    QCOMPARE(describe(window), expected);
    QCOMPARE(window.size(), defaults.size());
    QCOMPARE(window.splitter->sizes(), defaults.splitter->sizes());
}

void TestWindowSettings::restoreDefaultSettings()
{
    QTemporaryDir fresh;
    const ProbeWindow defaults(fresh);

    QTemporaryDir dir;
    ProbeWindow window(dir);
    for (const SettingChange& change : settingChanges())
        change.change(window);
    // Files and table rows are the user's work and not settings: they are put in here to show that
    // restoring leaves them in place.
    window.listWidgetTarCorpus->addFiles(windowFixtures({u"run/tar1.txt"_s, u"run/tar2.txt"_s}));
    window.listWidgetRefCorpus->addFiles(windowFixtures({u"run/ref1.txt"_s}));
    window.listWidgetKeywordCorpus->addFiles(windowFixtures({u"keys/k1.txt"_s}));
    window.addKeywordRow(window.tableWidgetKeywords, zz::KeywordRow {"word", 3, 12.5, 2.0});
    window.addResultRow(window.tableWidgetResults, zz::FileRankRow {});
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Moves the window off the default size and away from the centre, so that both checks after
    // the restore have something to prove.
    window.setGeometry(10, 20, 1000, 720);
    QTRY_COMPARE(window.size(), QSize(1000, 720));
    QVERIFY(describe(window) != describe(defaults));

    window.actionRestore_Defaults->trigger();

    QCOMPARE(describe(window), describe(defaults));
    QCOMPARE(window.listWidgetTarCorpus->getFileCount(), 2);
    QCOMPARE(window.listWidgetRefCorpus->getFileCount(), 1);
    QCOMPARE(window.listWidgetKeywordCorpus->getFileCount(), 1);
    QCOMPARE(window.tableWidgetKeywords->rowCount(), 1);
    QCOMPARE(cellOf(window.tableWidgetKeywords, 0, 0)->text(), u"word"_s);
    QCOMPARE(window.tableWidgetResults->rowCount(), 1);
    // This size needs the large screen from initMain(): on 1280 x 720 the window would be fitted
    // to the screen instead.
    QTRY_COMPARE(window.size(), QSize(1344, 756));
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // QRect::center() rounds to whole pixels, so the two centres may differ by one. The Manhattan
    // length adds both directions: an offset of (1, 0) passes and (1, 1) does not.
    QVERIFY((window.frameGeometry().center() - available.center()).manhattanLength() <= 1);

    // The defaults are what the next session starts with.
    QVERIFY(window.close());
    QCOMPARE(describe(ProbeWindow(dir)), describe(defaults));
}

void TestWindowSettings::updatePreferencesAreNotStored()
{
    QTemporaryDir dir;
    {
        ProbeWindow window(dir);
        // These values are static and outlive the window, which is why they are cleared after the
        // block, before other tests run.
        Global::Updates::lastCheckDate = u"2031-02-03T04:05:06"_s;
        Global::Updates::skippedVersion = u"9.8.7"_s;
        QVERIFY(window.close());
    }
    Global::Updates::lastCheckDate.clear();
    Global::Updates::skippedVersion.clear();

    QFile file(settingsFileIn(dir));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray stored = file.readAll();
    // Shows that the settings were really written; in an empty file the searches below would find
    // nothing and pass.
    QVERIFY(stored.contains("normValue"));
    // The words lack their first letter so that they match in either case, as in Update and
    // update. Any stored key that contains "heck" fails here too, so a new setting's key must
    // avoid the word check.
    for (const char* trace : {"2031-02-03", "9.8.7", "pdate", "kipped", "heck"})
        QVERIFY2(!stored.contains(trace), trace);
}

void TestWindowSettings::windowFitsTheScreen_data()
{
    QTest::addColumn<QByteArray>("screen");
    QTest::addColumn<QSize>("storedSize"); // a window of this size was closed on the screen before; none: first start
    QTest::addColumn<bool>("fullSize"); // 1344 x 756, rather than the whole available area

    // 1344 x 756 does not fit on 1280 x 720 in either direction. The default QSize() is invalid,
    // which the test reads as no earlier session.
    QTest::addRow("small screen, first start") << QByteArray("1280x720") << QSize() << false;
    QTest::addRow("small screen, stored larger") << QByteArray("1280x720") << QSize(1800, 1000) << false;
    QTest::addRow("large screen, first start") << QByteArray("1920x1080") << QSize() << true;
    // A stored size that does not fit is dropped for the full size and not cut down to the screen:
    // 2400 x 1200 comes back as 1344 x 756.
    QTest::addRow("large screen, stored larger") << QByteArray("1920x1080") << QSize(2400, 1200) << true;
}

void TestWindowSettings::windowFitsTheScreen()
{
    QFETCH(QByteArray, screen);
    QFETCH(QSize, storedSize);
    QFETCH(bool, fullSize);

    // A screen's size is fixed for the life of the process: each row runs in a child of its own.
    if (qEnvironmentVariableIsEmpty(SCREEN_CHILD)) {
        QProcess child;
        // The child inherits the whole environment, with two entries set: the platform with the
        // row's screen, and the mark that makes it run the checks itself instead of starting yet
        // another child.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"QT_QPA_PLATFORM"_s, QString::fromLatin1(offscreenPlatformWith(screen.constData())));
        environment.insert(QString::fromLatin1(SCREEN_CHILD), u"1"_s);
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        // QtTest takes "function:tag" to run a single row. The tag holds spaces and a comma but
        // goes as one argument, with no shell to split it.
        child.start(QCoreApplication::applicationFilePath(),
                    {u"windowFitsTheScreen:"_s + QString::fromLatin1(QTest::currentDataTag())});
        QVERIFY(child.waitForFinished(60000));
        const QByteArray output = child.readAll();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
        // A skipped test also ends with exit code 0, so the PASS line is what proves that the
        // checks ran. It contains the class name and has to follow it if the class is renamed.
        QVERIFY2(output.contains("PASS   : TestWindowSettings::windowFitsTheScreen("), output.constData());
        return;
    }

    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // Makes sure the platform took the requested size, because the other checks measure against
    // whatever screen there is.
    QCOMPARE(QString::fromLatin1(screen), u"%1x%2"_s.arg(available.width()).arg(available.height()));
    QTemporaryDir dir;
    if (storedSize.isValid()) {
        ProbeWindow before(dir);
        // This window is not shown; setting its geometry and saving is enough to leave a stored
        // size behind.
        before.setGeometry(QRect(QPoint(0, 0), storedSize));
        before.saveSettings();
    }
    ProbeWindow window(dir);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Measures the frame with its title bar and borders, not the content alone, since the frame is
    // what has to stay on the screen.
    const auto fitted = [&] {
        const QRect frame = window.frameGeometry();
        return available.contains(frame) && (frame.center() - available.center()).manhattanLength() <= 1;
    };
    QTRY_VERIFY2(fitted(),
                 qPrintable(u"frame %1,%2 %3x%4"_s.arg(window.frameGeometry().x())
                                .arg(window.frameGeometry().y())
                                .arg(window.frameGeometry().width())
                                .arg(window.frameGeometry().height())));
    if (fullSize) {
        QCOMPARE(window.size(), QSize(1344, 756));
    } else {
        // The frame fills the available area as far as it goes.
        const QSize frameSize = window.frameGeometry().size();
        // One full direction is enough, and fitted() has already made sure that the other does not
        // go beyond the screen.
        QVERIFY(frameSize.width() == available.width() || frameSize.height() == available.height());
    }
}

// Calls initMain(), creates the application and runs the private slots. The class with Q_OBJECT is
// declared in this .cpp file, so the moc output has to be included after it.
QTEST_MAIN(TestWindowSettings)
#include "tst_window_settings.moc"
