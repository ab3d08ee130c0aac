// The export of the result tables after a real run: the File menu's entries enabled only when there
// is something finished to export, the CSV files read back to exactly the cells on show, the
// workbook's sheets, and failures shown in a critical box with nothing written.
#include "ExportReaders.h"
#include "MainWindowProbe.h"
#include "TableCells.h"
#include "concordance/ConcordancePanel.h"
#include "results/CopyContentsTableWidget.h"
#include "run/WorkThread.h"

#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableView>

using namespace Qt::Literals::StringLiterals;
using namespace std::string_literals;

namespace {

// Runs the event loop until the window has no worker, for at most 20 seconds, and gives false on a
// time-out. It is also true at once when no run was started.
bool waitForIdle(MainWindow& window)
{
    return QTest::qWaitFor([&] { return window.run->workThread == nullptr; }, 20000);
}

// Fills both corpus lists, three target files and two reference files, and sets the threshold, but
// starts nothing. A test can still prepare the window before it clicks Start.
void loadRun(MainWindow& window)
{
    window.listWidgetTarCorpus->addFiles(windowFixtures({u"run/tar1.txt"_s, u"run/tar2.txt"_s, u"run/tar3.txt"_s}));
    window.listWidgetRefCorpus->addFiles(windowFixtures({u"run/ref1.txt"_s, u"run/ref2.txt"_s}));
    window.comboBoxKeynessThreshold->setCurrentText(u"0.0"_s);
}

// Start must set workThread while the click is handled, since a null pointer right afterwards
// would count as a finished run. True tells that the worker ended in time, not that it produced
// results.
bool run(MainWindow& window)
{
    QTest::mouseClick(window.pushButtonStart, Qt::LeftButton);
    return waitForIdle(window);
}

// The table as a reader of the CSV file must find it: the header and every row in the order shown,
// hidden columns left out. Numbers are checked by value, so each number cell gives its value too.
struct ShownTable
{
    // The first entry is the header; entry r after that is the shown row r - 1.
    QList<QStringList> texts;
    // Has the same shape as texts, so one pair of indexes reaches a cell's text and its value.
    QList<QList<QVariant>> values;
};

// Walks the headers by position on screen and translates each position to the model's index.
// Sections that were moved or hidden are therefore reflected as a user sees them.
ShownTable shown(const QTableView* view)
{
    const QAbstractItemModel* model = view->model();
    QList<int> columns;
    for (int visual = 0; visual < model->columnCount(); ++visual) {
        const int column = view->horizontalHeader()->logicalIndex(visual);
        if (!view->isColumnHidden(column))
            columns << column;
    }
    ShownTable table;
    QStringList header;
    for (int column : columns)
        header << model->headerData(column, Qt::Horizontal).toString();
    table.texts << header;
    // The header has no values. Invalid variants fill its place, which keeps the indexes aligned
    // and makes compareCsv compare the header as text.
    table.values << QList<QVariant>(columns.size());
    for (int visual = 0; visual < model->rowCount(); ++visual) {
        const int row = view->verticalHeader()->logicalIndex(visual);
        QStringList texts;
        QList<QVariant> values;
        for (int column : columns) {
            const QVariant value = model->data(model->index(row, column));
            texts << value.toString();
            values << value;
        }
        table.texts << texts;
        table.values << values;
    }
    return table;
}

// QVERIFY and QCOMPARE leave only this helper when they fail. The calling test is marked as failed
// but goes on to its next statement.
void compareCsv(const QString& path, const QTableView* view)
{
    const auto records = exportreaders::parseCsv(exportreaders::readFile(path.toStdString()));
    QVERIFY2(records.has_value(), qPrintable(path));
    const ShownTable expected = shown(view);
    // Both counts include the header line, so a table with 3 rows needs 4 records.
    QCOMPARE(qsizetype(records->size()), expected.texts.size());
    for (qsizetype r = 0; r < expected.texts.size(); ++r) {
        const std::vector<std::string>& fields = (*records)[static_cast<std::size_t>(r)];
        QCOMPARE(qsizetype(fields.size()), expected.texts[r].size());
        for (qsizetype c = 0; c < expected.texts[r].size(); ++c) {
            const QString field = QString::fromStdString(fields[static_cast<std::size_t>(c)]);
            const QVariant value = expected.values[r][c];
            // Reals are compared as numbers because the file may write them with other digits than
            // the display text: 7.50 and 7.5 agree. Integers and texts must match character for
            // character.
            if (value.typeId() == QMetaType::Double)
                QCOMPARE(field.toDouble(), value.toDouble());
            else
                QCOMPARE(field, expected.texts[r][c]);
        }
    }
}

// Hidden entries are included so that a leftover temporary file would show up. Sorting by name
// lets the tests compare against a fixed list.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

} // namespace

// Each test has its own window and temporary folders; the recorder of message boxes and dialogs is
// the state they share. It is installed once for the whole class and emptied before each test.
class TestTableExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void entriesFollowTheRun();
    void csvFilesHoldTheTablesAsShown();
    void workbookHoldsASheetPerTableAndTheSettings();
    void failureShowsTheEnginesMessageAndWritesNothing_data();
    void failureShowsTheEnginesMessageAndWritesNothing();

private:
    ModalRecorder recorder;
};

void TestTableExport::initTestCase()
{
    recorder.install();
}

void TestTableExport::init()
{
    // QTest calls init before every test function and every data row, so the box counts checked in
    // a test are its own.
    recorder.boxes.clear();
    recorder.dialogs.clear();
}

void TestTableExport::cleanupTestCase()
{
    ModalRecorder::uninstall();
}

void TestTableExport::entriesFollowTheRun()
{
    QTemporaryDir dir;
    ProbeWindow window(dir);
    // True only if both actions are in the expected state. If one were enabled and the other not,
    // the check would fail for true and for false alike.
    const auto enabled = [&window](bool expected) {
        return window.actionExport_Csv->isEnabled() == expected
            && window.actionExport_Workbook->isEnabled() == expected;
    };
    QVERIFY(enabled(false));
    loadRun(window);

    WorkerGate gate;
    // Set before Start is clicked, so that the worker of this run is the one the gate holds.
    window.onWorker = [&gate](WorkThread* worker) {
        gate.holdAt(worker, 1);
    };
    QTest::mouseClick(window.pushButtonStart, Qt::LeftButton);
    // Once the gate is reached the worker is known to be in the middle of its run, which makes the
    // next checks independent of timing.
    QVERIFY(QTest::qWaitFor([&] { return bool(gate.reached); }, 10000));
    QVERIFY(enabled(false));
    // The entries do nothing while the run goes on, even when triggered.
    window.loadFileIOGUI.setNextDirectory(dir.path());
    // Called directly because triggering a disabled QAction does nothing. With a folder already
    // supplied, it is the running worker that has to keep ranking.csv from being written.
    window.exportResultsAsCsv();
    QVERIFY(!QFile::exists(dir.filePath(u"ranking.csv"_s)));
    // The worker stays held until this call, so waiting for the idle state first would run into
    // the time-out.
    gate.release();
    QVERIFY(waitForIdle(window));
    QVERIFY(recorder.boxes.empty());
    QVERIFY(enabled(true));

    // Clearing takes away what there was to export, so both entries must be disabled again even
    // though a run had finished.
    QTest::mouseClick(window.pushButtonResultsClear, Qt::LeftButton);
    QVERIFY(enabled(false));
}

void TestTableExport::csvFilesHoldTheTablesAsShown()
{
    QTemporaryDir dir;
    ProbeWindow window(dir);
    loadRun(window);
    QVERIFY(run(window));
    // Ensures there are rows for the new sort to reorder and a keyword in row 0 to search for.
    QVERIFY(window.tableWidgetKeywords->rowCount() >= 3);
    // An order other than the run's, and a concordance on show.
    window.tableWidgetKeywords->sortItems(0, Qt::AscendingOrder);
    // The spy is connected before the search starts, so it is listening when the panel reports the
    // end.
    QSignalSpy searched(window.concordance->concordancePanel, &ConcordancePanel::finished);
    window.showConcordance(cellOf(window.tableWidgetKeywords, 0, 0)->text());
    QVERIFY(searched.wait(20000));
    // The concordance needs lines for its file to be part of the export expected below.
    QVERIFY(window.concordance->concordancePanel->model->lineCount() > 0);

    QTemporaryDir out;
    window.loadFileIOGUI.setNextDirectory(out.path());
    window.actionExport_Csv->trigger();
    QVERIFY(recorder.boxes.empty());
    // The whole folder is compared, so a missing file and an extra one both fail.
    QCOMPARE(entries(out.path()),
             QStringList({u"concordance.csv"_s, u"file_keywords.csv"_s, u"keywords.csv"_s, u"ranking.csv"_s}));
    compareCsv(out.filePath(u"ranking.csv"_s), window.tableWidgetResults);
    compareCsv(out.filePath(u"file_keywords.csv"_s), window.tableWidgetFileKeywords);
    compareCsv(out.filePath(u"keywords.csv"_s), window.tableWidgetKeywords);
    compareCsv(out.filePath(u"concordance.csv"_s), window.concordance->concordancePanel->view);
    // The hidden Rank column stays out.
    QVERIFY(exportreaders::readFile(out.filePath(u"file_keywords.csv"_s).toStdString()).rfind("File,Key 1", 0) == 0);
    // The message gives the folder in the platform's own notation, so the expected path is
    // converted the same way.
    QVERIFY2(window.statusbar->currentMessage().contains(QDir::toNativeSeparators(out.path())),
             qPrintable(window.statusbar->currentMessage()));
    QVERIFY(window.statusbar->currentMessage().contains(u"keywords.csv"_s));
}

void TestTableExport::workbookHoldsASheetPerTableAndTheSettings()
{
    // A missing tool fails the test and does not skip it, since the workbook's contents are read
    // through it.
    QVERIFY2(exportreaders::haveUnzip(), "the unzip tool is needed (scripts/setup installs it)");
    QTemporaryDir dir;
    ProbeWindow window(dir);
    loadRun(window);
    QVERIFY(run(window));

    QTemporaryDir out;
    // The suffix is added when the name lacks it.
    window.loadFileIOGUI.setNextSaveFileName(out.filePath(u"results"_s));
    window.actionExport_Workbook->trigger();
    QVERIFY(recorder.boxes.empty());
    QCOMPARE(entries(out.path()), QStringList({u"results.xlsx"_s}));
    const std::string path = out.filePath(u"results.xlsx"_s).toStdString();
    QVERIFY(window.statusbar->currentMessage().contains(QDir::toNativeSeparators(out.filePath(u"results.xlsx"_s))));

    const auto workbook = exportreaders::zipEntry(path, "xl/workbook.xml");
    QVERIFY(workbook.has_value());
    // Holds the position of the last sheet found, so the loop checks the order of the sheets as
    // well as their presence.
    qsizetype at = -1;
    // No concordance was asked for: no sheet of it.
    QVERIFY(workbook->find("Concordance") == std::string::npos);
    for (const char* sheet : {"Ranking", "File keywords", "Keywords", "Settings"}) {
        // A name that is not found gives npos, which becomes -1 as a signed number. That is never
        // greater than the previous position, not even than the starting -1, so a missing sheet
        // fails the check below.
        const qsizetype found = qsizetype(workbook->find("name=\""s + sheet + "\""));
        QVERIFY2(found > at, sheet);
        at = found;
    }
    // The first ranking row's KeyTypes as a number, the file names and settings as strings.
    const auto ranking = exportreaders::zipEntry(path, "xl/worksheets/sheet1.xml");
    QVERIFY(ranking.has_value());
    // Row 0, column 1 of the table is cell B2 of the sheet: the header takes sheet row 1 and the
    // file names take column A.
    const qlonglong keyTypes = cellOf(window.tableWidgetResults, 0, 1)->data(Qt::DisplayRole).toLongLong();
    const std::size_t cell = ranking->find("<c r=\"B2\"");
    QVERIFY(cell != std::string::npos);
    // The text is cut just before the closing tag and compared whole. A value of 12 must read <c
    // r="B2"><v>12</v>, with no type attribute that would mark it as a string.
    QCOMPARE(ranking->substr(cell, ranking->find("</c>", cell) - cell),
             "<c r=\"B2\"><v>"s + std::to_string(keyTypes) + "</v>");
    // Text cells of a workbook refer to this shared table by index, so texts are looked for here
    // and not in the sheet.
    const auto strings = exportreaders::zipEntry(path, "xl/sharedStrings.xml");
    QVERIFY(strings.has_value());
    const std::string keyness = window.comboBoxKeynessMeasure->currentText().toStdString();
    // Including the surrounding tags makes each text match a complete entry and not a part of a
    // longer one. The four are a ranked file name, a setting's label, its value and the full path
    // of a reference file.
    for (const std::string& text :
         {"<t>"s + cellOf(window.tableWidgetResults, 0, 0)->text().toStdString() + "</t>", "<t>Keyness Statistic</t>"s,
          "<t>"s + keyness + "</t>", "<t>"s + windowFixture(u"run/ref2.txt"_s).toStdString() + "</t>"})
        QVERIFY2(strings->find(text) != std::string::npos, text.c_str());
}

void TestTableExport::failureShowsTheEnginesMessageAndWritesNothing_data()
{
    QTest::addColumn<bool>("workbook");
    QTest::addRow("CSV into a folder where ranking.csv is a folder") << false;
    QTest::addRow("workbook inside a missing folder") << true;
}

void TestTableExport::failureShowsTheEnginesMessageAndWritesNothing()
{
    QFETCH(bool, workbook);
    QTemporaryDir dir;
    ProbeWindow window(dir);
    loadRun(window);
    // The run must finish first, because the export entries are disabled until there are results.
    QVERIFY(run(window));

    // Permissions do not stop root, whom CI may run as; a folder in the way of a file stops anyone.
    QTemporaryDir out;
    QString failing;
    if (workbook) {
        // The folder named missing is not created anywhere in this test, so the workbook has no
        // place to be written.
        failing = out.filePath(u"missing/results.xlsx"_s);
        window.loadFileIOGUI.setNextSaveFileName(failing);
        window.actionExport_Workbook->trigger();
    } else {
        // A folder already bears the name of the ranking file, so a file of that name cannot be
        // put there.
        QVERIFY(QDir(out.path()).mkdir(u"ranking.csv"_s));
        failing = out.filePath(u"ranking.csv"_s);
        window.loadFileIOGUI.setNextDirectory(out.path());
        window.actionExport_Csv->trigger();
    }
    // Exactly one box: a failed export must not report once per table.
    QCOMPARE(recorder.boxes.size(), std::size_t {1});
    QCOMPARE(recorder.boxes[0].parent, &window);
    QCOMPARE(recorder.boxes[0].title, MainWindow::errorTitle());
    QVERIFY2(recorder.boxes[0].text.contains(failing), qPrintable(recorder.boxes[0].text));
    QCOMPARE(window.statusbar->currentMessage(), u"Export failed."_s);
    // Nothing but the folder that was in the way; no part file left behind.
    QCOMPARE(entries(out.path()), workbook ? QStringList() : QStringList({u"ranking.csv"_s}));
    // The folder in the way must also be empty, which shows nothing was written inside it.
    if (!workbook)
        QVERIFY(QDir(out.filePath(u"ranking.csv"_s)).isEmpty());
}

QTEST_MAIN(TestTableExport)
#include "tst_table_export.moc"
