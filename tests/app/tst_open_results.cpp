// File > Open Results...: a second window opening a run's logs shows the three tables cell for cell
// as the run left them (also after a linked re-sort), with the run's settings and file lists; a log
// cut short changes nothing; changed inputs, a stopped run and a missing manifest are told.
#include "MainWindowProbe.h"
#include "TableCells.h"
#include "concordance/TextViewDialog.h"
#include "results/CopyContentsTableWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>

using namespace Qt::Literals::StringLiterals;

namespace {

// Every cell: its text, its value as the sort compares it (with its type) and the File cell's path.
QStringList cells(const CopyContentsTableWidget* table)
{
    QStringList out;
    for (int column = 0; column < table->columnCount(); ++column)
        out << u"header %1: %2%3"_s.arg(column).arg(table->headerText(column),
                                                    table->isColumnHidden(column) ? u" (hidden)"_s : QString());
    for (int row = 0; row < table->rowCount(); ++row) {
        for (int column = 0; column < table->columnCount(); ++column) {
            const TableCell item = cellOf(table, row, column);
            if (item == nullptr) {
                out << u"%1,%2: none"_s.arg(row).arg(column);
                continue;
            }
            const QVariant value = item->data(Qt::DisplayRole);
            out << u"%1,%2: %3 | %4 %5 | %6"_s.arg(row).arg(column).arg(
                item->text(), QString::fromLatin1(value.typeName()), value.toString(),
                item->data(Qt::UserRole).toString());
        }
    }
    return out;
}

struct Snapshot
{
    QStringList results, fileKeywords, keywords;
};

Snapshot snapshot(const MainWindow& window)
{
    return {cells(window.tableWidgetResults), cells(window.tableWidgetFileKeywords), cells(window.tableWidgetKeywords)};
}

bool waitForIdle(MainWindow& window)
{
    return QTest::qWaitFor([&] { return window.run->workThread == nullptr; }, 20000);
}

QString logFolder(const MainWindow& window)
{
    return QFileInfo(window.loggerStatsFile).absolutePath();
}

// Opens folder as File > Open Results does and waits for the reading's end: whether the results
// were shown.
bool openAndWait(MainWindow& window, const QString& folder)
{
    QSignalSpy opened(&window, &MainWindow::resultsOpened);
    if (!window.openResultsFrom(folder) || !opened.wait(20000))
        return false;
    return opened.size() == 1 && opened.first().first().toBool();
}

// The run's settings without the log paths, which belong to each window.
zz::AnalysisSettings withoutLogs(zz::AnalysisSettings s)
{
    s.loggerKeywordsFile = s.loggerFileKeywordsFile = s.loggerStatsFile = {};
    s.loggerDispersionFile = s.loggerRarefiedFile = s.loggerRunFile = s.loggerNegativeKeywordsFile = {};
    return s;
}

// The window fixtures' run copied into corpus, so that a test may change a file.
void copyRunFixtures(const QString& corpus)
{
    QDir().mkpath(corpus);
    for (const QString& name : {u"tar1.txt"_s, u"tar2.txt"_s, u"tar3.txt"_s, u"ref1.txt"_s, u"ref2.txt"_s})
        QFile::copy(windowFixture(u"run/"_s + name), corpus + u'/' + name);
}

// A run with settings other than the defaults in window, on the copied fixtures.
void runWithOwnSettings(MainWindow& window, const QString& corpus, int page)
{
    copyRunFixtures(corpus);
    window.listWidgetTarCorpus->addFiles({corpus + u"/tar1.txt"_s, corpus + u"/tar2.txt"_s, corpus + u"/tar3.txt"_s});
    window.listWidgetRefCorpus->addFiles({corpus + u"/ref1.txt"_s, corpus + u"/ref2.txt"_s});
    window.listWidgetKeywordCorpus->addFiles({corpus + u"/tar2.txt"_s});
    window.tabWidget->setCurrentIndex(page);
    window.comboBoxKeynessThreshold->setCurrentText(u"0.0"_s);
    window.comboBoxEffectMeasure->setCurrentIndex(2);
    window.spinBoxEffectCutOff->setValue(40);
    window.spinBoxNormValue->setValue(300); // thirds, which the logs round
    window.spinBoxRarefySample->setValue(12);
    window.checkBoxIgnoreCase->setChecked(false);
    window.tableWidgetKeywords->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
    QTest::mouseClick(window.pushButtonStart, Qt::LeftButton);
    QVERIFY(waitForIdle(window));
    QVERIFY(window.tableWidgetKeywords->rowCount() > 0);
}

void cutLastLineInHalf(const QString& path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    const QByteArray text = file.readAll();
    const qsizetype start = text.lastIndexOf('\n', text.size() - 2) + 1;
    QVERIFY(file.resize(start + (text.size() - 1 - start) / 2));
}

} // namespace

class TestOpenResults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { recorder.install(); }
    void init()
    {
        recorder.boxes.clear();
        recorder.dialogs.clear();
    }
    void cleanupTestCase() { ModalRecorder::uninstall(); }

    void reopensTheRunCellForCell_data();
    void reopensTheRunCellForCell();
    void logCutShortChangesNothing();
    void statusBarTellsWhatDiffers_data();
    void statusBarTellsWhatDiffers();
    void withoutManifestTheTablesStillFill();
    void movedResultsFindTheirCorpus();
    void dialogRemembersTheFolder();
    void laterRunOrOpeningTakesThePlace();

private:
    ModalRecorder recorder;
};

void TestOpenResults::reopensTheRunCellForCell_data()
{
    QTest::addColumn<int>("page");
    QTest::addRow("reference corpus") << 0;
    QTest::addRow("keyword list") << 1;
}

void TestOpenResults::reopensTheRunCellForCell()
{
    QFETCH(int, page);
    QTemporaryDir runDir, openDir;
    ProbeWindow run(runDir);
    runWithOwnSettings(run, runDir.filePath(u"corpus"_s), page);
    QVERIFY(recorder.boxes.empty());
    const Snapshot expected = snapshot(run);

    ProbeWindow window(openDir);
    // Each table fills at once: one insertion of all its rows, not one per row.
    QList<int> insertions;
    for (CopyContentsTableWidget* table :
         {window.tableWidgetResults, window.tableWidgetFileKeywords, window.tableWidgetKeywords})
        connect(table->model(), &QAbstractItemModel::rowsInserted, this,
                [&insertions](const QModelIndex&, int first, int last) { insertions << last - first + 1; });
    QVERIFY(openAndWait(window, logFolder(run)));
    QVERIFY(recorder.boxes.empty());
    QCOMPARE(insertions,
             QList<int>({run.tableWidgetResults->rowCount(), run.tableWidgetFileKeywords->rowCount(),
                         run.tableWidgetKeywords->rowCount()}));
    const Snapshot opened = snapshot(window);
    QCOMPARE(opened.results, expected.results);
    QCOMPARE(opened.fileKeywords, expected.fileKeywords);
    QCOMPARE(opened.keywords, expected.keywords);

    // The widgets, file lists and last run are the run's.
    // The manifest records the files of the mode's list; the other list stays as it was.
    zz::AnalysisSettings expectedSettings = withoutLogs(run.settingsSeen.at(0));
    (page == 0 ? expectedSettings.keywordFilenames : expectedSettings.refFilenames).clear();
    QVERIFY(withoutLogs(window.analysisSettings()) == expectedSettings);
    QVERIFY(withoutLogs(window.shownResults->lastRunSettings) == expectedSettings);
    QVERIFY(window.shownResults->lastRunTotals == run.shownResults->lastRunTotals);
    QCOMPARE(window.shownResults->lastRunKeywords.size(), run.shownResults->lastRunKeywords.size());
    for (std::size_t i = 0; i < run.shownResults->lastRunKeywords.size(); ++i) {
        zz::KeywordRow keyword = run.shownResults->lastRunKeywords[i];
        keyword.refFreq.reset(); // not logged
        QVERIFY(window.shownResults->lastRunKeywords[i] == keyword);
    }

    // The linked sort works on the reopened rows as on the run's.
    for (MainWindow* w : {static_cast<MainWindow*>(&run), static_cast<MainWindow*>(&window)})
        w->tables->rankHeader->setSortIndicator(2, Qt::AscendingOrder);
    QCOMPARE(cells(window.tableWidgetResults), cells(run.tableWidgetResults));
    QCOMPARE(cells(window.tableWidgetFileKeywords), cells(run.tableWidgetFileKeywords));

    // The text view works on the reopened results; the reference rate, which no log holds, is
    // left empty rather than made up.
    CopyContentsTableWidget* table = window.tableWidgetFileKeywords;
    table->setCurrentCell(0, 0);
    table->actions().value(0)->trigger();
    const QString path = cellOf(table, 0, 0)->data(Qt::UserRole).toString();
    TextViewDialog* view = nullptr;
    for (TextViewDialog* candidate : window.findChildren<TextViewDialog*>())
        if (candidate->path() == path)
            view = candidate;
    QVERIFY(view);
    QVERIFY(QTest::qWaitFor([view] { return view->isLoaded(); }, 10000));
    QVERIFY(view->problem().isEmpty());
    QVERIFY(view->keywordTable->rowCount() > 0);
    for (int row = 0; row < view->keywordTable->rowCount(); ++row) {
        QVERIFY(view->keywordTable->item(row, TextViewDialog::TargetRateColumn)->data(Qt::DisplayRole).isValid());
        QVERIFY(!view->keywordTable->item(row, TextViewDialog::ReferenceRateColumn)->data(Qt::DisplayRole).isValid());
    }
}

void TestOpenResults::logCutShortChangesNothing()
{
    QTemporaryDir dir;
    ProbeWindow window(dir);
    runWithOwnSettings(window, dir.filePath(u"corpus"_s), 0);
    window.spinBoxNormValue->setValue(500); // a widget changed since the run
    const Snapshot before = snapshot(window);
    const zz::AnalysisSettings settings = window.analysisSettings();
    const zz::AnalysisSettings lastRun = window.shownResults->lastRunSettings;

    cutLastLineInHalf(window.loggerStatsFile);
    QVERIFY(!openAndWait(window, logFolder(window)));
    QCOMPARE(recorder.boxes.size(), std::size_t(1));
    QCOMPARE(recorder.boxes[0].title, MainWindow::errorTitle());
    QVERIFY2(recorder.boxes[0].text.contains(window.loggerStatsFile), qPrintable(recorder.boxes[0].text));
    QVERIFY2(recorder.boxes[0].text.contains(u"cut short"_s), qPrintable(recorder.boxes[0].text));
    const Snapshot after = snapshot(window);
    QCOMPARE(after.results, before.results);
    QCOMPARE(after.fileKeywords, before.fileKeywords);
    QCOMPARE(after.keywords, before.keywords);
    QVERIFY(window.analysisSettings() == settings);
    QVERIFY(window.shownResults->lastRunSettings == lastRun);
}

void TestOpenResults::statusBarTellsWhatDiffers_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("told");
    QTest::addRow("a target file changed") << u"tar2"_s << u"; 1 input file changed since the run: tar2.txt"_s;
    QTest::addRow("a reference file gone") << u"ref1"_s << u"; 1 input file cannot be read now: ref1.txt"_s;
    QTest::addRow("a stopped run") << u"stopped"_s << u"; the run was stopped"_s;
}

void TestOpenResults::statusBarTellsWhatDiffers()
{
    QFETCH(QString, change);
    QFETCH(QString, told);
    QTemporaryDir runDir, openDir;
    ProbeWindow run(runDir);
    const QString corpus = runDir.filePath(u"corpus"_s);
    runWithOwnSettings(run, corpus, 0);
    if (change == u"tar2") {
        QFile file(corpus + u"/tar2.txt"_s);
        QVERIFY(file.open(QIODevice::Append));
        file.write("more words\n");
    } else if (change == u"ref1") {
        QVERIFY(QFile::remove(corpus + u"/ref1.txt"_s));
    } else {
        QFile manifest(run.loggerRunFile);
        QVERIFY(manifest.open(QIODevice::ReadOnly));
        QByteArray text = manifest.readAll();
        manifest.close();
        QVERIFY(text.contains("\"outcome\": \"finished\""));
        text.replace("\"outcome\": \"finished\"", "\"outcome\": \"stopped\"");
        QVERIFY(manifest.open(QIODevice::WriteOnly | QIODevice::Truncate));
        manifest.write(text);
    }

    ProbeWindow window(openDir);
    QVERIFY(openAndWait(window, logFolder(run)));
    const QString opened = u"Opened the results of %1"_s.arg(QDir::toNativeSeparators(logFolder(run)));
    QVERIFY2(window.statusbar->currentMessage().startsWith(opened), qPrintable(window.statusbar->currentMessage()));
    // The inputs are checked off the GUI thread; the account ends with what the check found.
    QTRY_VERIFY2_WITH_TIMEOUT(!window.statusbar->currentMessage().endsWith(u"..."_s),
                              qPrintable(window.statusbar->currentMessage()), 10000);
    QVERIFY2(window.statusbar->currentMessage().contains(told), qPrintable(window.statusbar->currentMessage()));
    QCOMPARE(window.tableWidgetResults->rowCount(), 3);
}

// A results folder moved together with the corpus beside it: the inputs are found at the same
// places relative to the results, the rows lead to the moved files, and the status bar says so.
void TestOpenResults::movedResultsFindTheirCorpus()
{
    QTemporaryDir runDir, elsewhere, openDir;
    QString logs;
    {
        ProbeWindow run(runDir);
        runWithOwnSettings(run, runDir.filePath(u"corpus"_s), 0);
        logs = QDir(runDir.path()).relativeFilePath(logFolder(run));
    }
    const QString moved = elsewhere.filePath(u"moved"_s);
    QVERIFY(QDir().rename(runDir.path(), moved));

    ProbeWindow window(openDir);
    QVERIFY(openAndWait(window, QDir(moved).filePath(logs)));
    QTRY_VERIFY2_WITH_TIMEOUT(!window.statusbar->currentMessage().endsWith(u"..."_s),
                              qPrintable(window.statusbar->currentMessage()), 10000);
    const QString message = window.statusbar->currentMessage();
    QVERIFY2(message.contains(u"the input files were found relative to the manifest's folder %1, not at the recorded "
                              "paths"_s.arg(QDir(moved).filePath(logs))),
             qPrintable(message));
    QVERIFY2(!message.contains(u"cannot be read now"_s), qPrintable(message));
    QCOMPARE(window.tableWidgetResults->rowCount(), 3);
    for (int row = 0; row < 3; ++row)
        QVERIFY(
            cellOf(window.tableWidgetResults, row, 0)->data(Qt::UserRole).toString().startsWith(moved + u"/corpus/"_s));
    QCOMPARE(window.listWidgetTarCorpus->getFileNames().first(), moved + u"/corpus/tar1.txt"_s);
}

void TestOpenResults::withoutManifestTheTablesStillFill()
{
    QTemporaryDir runDir, openDir;
    ProbeWindow run(runDir);
    runWithOwnSettings(run, runDir.filePath(u"corpus"_s), 0);
    QVERIFY(QFile::remove(run.loggerRunFile));

    ProbeWindow window(openDir);
    // The keyword table sorted as the run's, which is not among what comes back without a manifest.
    window.tableWidgetKeywords->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
    const zz::AnalysisSettings settings = window.analysisSettings();
    QVERIFY(openAndWait(window, logFolder(run)));
    QVERIFY(recorder.boxes.empty());
    QVERIFY(window.statusbar->currentMessage().contains(u"without a run manifest"_s));
    // The settings widgets stay as they were; the rows come back without their paths.
    QVERIFY(window.analysisSettings() == settings);
    QCOMPARE(window.tableWidgetResults->rowCount(), run.tableWidgetResults->rowCount());
    QCOMPARE(cells(window.tableWidgetKeywords), cells(run.tableWidgetKeywords));
    QCOMPARE(cellOf(window.tableWidgetResults, 0, 0)->data(Qt::UserRole).toString(), QString());
    // The linked sort still pairs each file's rows.
    window.tables->rankHeader->setSortIndicator(2, Qt::AscendingOrder);
    const CopyContentsTableWidget* results = window.tableWidgetResults;
    const CopyContentsTableWidget* fileKeywords = window.tableWidgetFileKeywords;
    for (int row = 0; row < results->rowCount(); ++row) {
        QCOMPARE(cellOf(fileKeywords, row, 0)->text(), cellOf(results, row, 0)->text());
        QCOMPARE(cellOf(fileKeywords, row, 1)->data(Qt::DisplayRole), cellOf(results, row, 2)->data(Qt::DisplayRole));
    }

    // The views that read the target files again say what they lack.
    window.showConcordance(cellOf(window.tableWidgetKeywords, 0, 0)->text());
    QVERIFY2(window.statusbar->currentMessage().startsWith(u"The concordance reads the target files again"_s),
             qPrintable(window.statusbar->currentMessage()));
    window.showTextAt(QString(), 0, 1);
    QVERIFY(window.statusbar->currentMessage().startsWith(u"The text view reads the target files again"_s));
    QVERIFY(window.findChildren<TextViewDialog*>().isEmpty());
}

void TestOpenResults::dialogRemembersTheFolder()
{
    QTemporaryDir runDir, openDir;
    ProbeWindow run(runDir);
    runWithOwnSettings(run, runDir.filePath(u"corpus"_s), 0);

    ProbeWindow window(openDir);
    window.loadFileIOGUI.setNextDirectory(logFolder(run));
    QSignalSpy opened(&window, &MainWindow::resultsOpened);
    window.actionOpen_Results->trigger();
    QVERIFY(opened.wait(20000));
    QCOMPARE(window.tableWidgetResults->rowCount(), 3);
    QCOMPARE(window.dialogFolder(u"Results"_s), logFolder(run));
    // Cancelled: nothing changes.
    window.loadFileIOGUI.setNextDirectory(QString());
    window.actionOpen_Results->trigger();
    QCOMPARE(window.tableWidgetResults->rowCount(), 3);
    QCOMPARE(opened.size(), 1);
}

void TestOpenResults::laterRunOrOpeningTakesThePlace()
{
    QTemporaryDir firstDir, secondDir, openDir;
    ProbeWindow first(firstDir), second(secondDir);
    runWithOwnSettings(first, firstDir.filePath(u"corpus"_s), 0);
    runWithOwnSettings(second, secondDir.filePath(u"corpus"_s), 1);

    // The window goes on while the logs are read.
    ProbeWindow window(openDir);
    QSignalSpy opened(&window, &MainWindow::resultsOpened);
    QVERIFY(window.openResultsFrom(logFolder(first)));
    QVERIFY(window.statusbar->currentMessage().startsWith(u"Opening the results of "_s));
    QCOMPARE(window.tableWidgetResults->rowCount(), 0);

    // A second opening before the first has been read: only the second is shown.
    QVERIFY(window.openResultsFrom(logFolder(second)));
    QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 2, 20000);
    // The readings may end in either order.
    QCOMPARE(opened.at(0).first().toBool() + opened.at(1).first().toBool(), 1);
    QCOMPARE(cells(window.tableWidgetKeywords), cells(second.tableWidgetKeywords));
    QCOMPARE(window.tabWidget->currentIndex(), 1);

    // A run started before an opening has been read keeps its own results.
    window.tabWidget->setCurrentIndex(0);
    window.listWidgetRefCorpus->setFiles(first.listWidgetRefCorpus->getFileNames());
    window.listWidgetTarCorpus->setFiles(first.listWidgetTarCorpus->getFileNames());
    QVERIFY(window.openResultsFrom(logFolder(second)));
    window.pushButtonStart->click(); // before the event loop can deliver the reading's end
    QVERIFY(window.run->workThread != nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 3, 20000);
    QCOMPARE(opened.at(2).first().toBool(), false);
    QVERIFY(waitForIdle(window));
    QVERIFY(recorder.boxes.empty());
    QCOMPARE(window.tabWidget->currentIndex(), 0);
    QCOMPARE(window.tableWidgetResults->rowCount(), 3);
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

QTEST_MAIN(TestOpenResults)
#include "tst_open_results.moc"
