// The main window driving real analysis runs: the three tables against the three logs, the
// dispersion and rarefied columns against their logs, the progress bar, the "Key {0}" columns, the
// linked sort, Stop, closing during a run, a failing run and Clear. The dispersion and rarefied columns and the status
// bar's account of the keyword selection are also fed through the worker's slots directly, to pin down their order and
// gaps.
#include "MainWindowProbe.h"
#include "TableCells.h"
#include "results/CopyContentsTableWidget.h"
#include "run/WorkThread.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <cmath>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// The log's lines split at tabs; the final line feed gives no line.
QList<QStringList> readLog(const QString& path)
{
    // A log that can't be opened yields an empty list, just like an empty log. Callers therefore
    // check the size, or take the first line with value(0), before they index into the result.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(file.readAll());
    // Exactly one line feed goes, so a blank line at the end of a log would still show up as a
    // line. Without the chop, "a\nb\n" would split into three lines, the last one empty.
    if (text.endsWith(u'\n'))
        text.chop(1);
    QList<QStringList> lines;
    // Splitting an empty string gives one empty part, which would count as a line with one empty
    // field. Returning early keeps "no text" at zero lines, whether the file was empty or held a
    // lone line feed.
    if (text.isEmpty())
        return lines;
    // Both splits keep empty parts, so a field's index stays its column number. "tar3.txt\t\t"
    // becomes three fields, the last two empty, which the rarefied test needs to tell an empty
    // value from an absent column.
    for (const QString& line : text.split(u'\n'))
        lines << line.split(u'\t');
    return lines;
}

// Reads the texts of all columns, hidden ones included, which is how the tests can see "Rank" in
// the list although that column is not on show.
QStringList headerTexts(const CopyContentsTableWidget* table)
{
    QStringList texts;
    for (int column = 0; column < table->columnCount(); ++column)
        texts << table->headerText(column);
    return texts;
}

// The row whose File cell holds this full path, or -1.
int rowOfPath(const CopyContentsTableWidget* table, const QString& path)
{
    for (int row = 0; row < table->rowCount(); ++row) {
        // The full path is compared and not the cell's text, because two files in different
        // folders can share a base name, as the two doc.txt of the linked-sort test do. Each row
        // must already hold a File cell, since the result of cellOf is used without a null check.
        if (cellOf(table, row, 0)->data(Qt::UserRole).toString() == path)
            return row;
    }
    return -1;
}

// The sequence of paths stands for the row order. Comparing two such lists shows whether two
// tables list the same files in the same order, even where base names repeat.
QStringList pathsInOrder(const CopyContentsTableWidget* table)
{
    QStringList paths;
    for (int row = 0; row < table->rowCount(); ++row)
        paths << cellOf(table, row, 0)->data(Qt::UserRole).toString();
    return paths;
}

// Clicks the middle of a section as a user would. The position is asked for in viewport
// coordinates, which take scrolling into account, and the event goes to the viewport because that
// is the widget inside a header view that receives mouse input.
void clickHeader(QHeaderView* header, int section)
{
    const QPoint centre(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                        header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, centre);
}

// Polls while running the event loop, so signals queued by the worker thread reach the window in
// the meantime. It gives false after 20 seconds, hence the QVERIFY around each call. A window
// without a worker passes at once, so the call belongs after the click on Start.
bool waitForIdle(MainWindow& window)
{
    return QTest::qWaitFor([&] { return window.run->workThread == nullptr; }, 20000);
}

// Lists three target and two reference files. The expected row counts, the four-line logs and the
// progress steps in the tests all follow from these numbers, so adding a file here means
// recalculating them.
void loadReferenceRun(MainWindow& window)
{
    window.listWidgetTarCorpus->addFiles(windowFixtures({u"run/tar1.txt"_s, u"run/tar2.txt"_s, u"run/tar3.txt"_s}));
    window.listWidgetRefCorpus->addFiles(windowFixtures({u"run/ref1.txt"_s, u"run/ref2.txt"_s}));
}

// A column's cells in the table's order: numbers as doubles, an empty cell as no value.
QList<std::optional<double>> columnValues(const CopyContentsTableWidget* table, int column)
{
    QList<std::optional<double>> values;
    for (int row = 0; row < table->rowCount(); ++row) {
        const QVariant value = cellOf(table, row, column)->data(Qt::DisplayRole);
        values << (value.isValid() ? std::optional<double>(value.toDouble()) : std::nullopt);
    }
    return values;
}

// Works like pathsInOrder, but for the keywords table, whose first column is identified by its
// text.
QStringList keywordsInOrder(const CopyContentsTableWidget* table)
{
    QStringList keywords;
    for (int row = 0; row < table->rowCount(); ++row)
        keywords << cellOf(table, row, 0)->text();
    return keywords;
}

// The state the window must return to after a run, whether it completed, failed or was stopped.
// The null override cursor shows that any cursor set for the run was taken back. A failing check
// leaves only this helper: the test is marked as failed, but the calling function carries on.
void checkIdle(MainWindow& window)
{
    QCOMPARE(window.progressBar->value(), 100);
    QVERIFY(window.pushButtonStart->isEnabled());
    QVERIFY(!window.pushButtonStop->isEnabled());
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    QCOMPARE(window.run->workThread, nullptr);
}

} // namespace

// Qt Test calls the private slots by name. A slot ending in _data fills the table of rows for the
// test of the same name, which then runs once for each row and reads its values with QFETCH. The
// tests build their own window and temporary folder, so the recorder is the only state they share.
class TestMainWindowRun : public QObject
{
    Q_OBJECT

private slots:
    // initTestCase runs once before the first test and cleanupTestCase once after the last, while
    // init runs before every test and every data row.
    void initTestCase();
    void init();
    void cleanupTestCase();

    void tablesMatchTheLogs_data();
    void tablesMatchTheLogs();
    void progress_data();
    void progress();
    void keywordColumnsGrowAsRowsArrive();
    void linkedSortFollowsTheResults();
    void stopDuringRun();
    void stopRightAfterStart();
    void closeDuringRun();
    void workerErrorEndsIdle();
    void clearEmptiesTheTables();

    void dispersionAndRarefiedColumnsMatchTheirLogs_data();
    void dispersionAndRarefiedColumnsMatchTheirLogs();
    void dispersionFillsRowsByKeyword();
    void emptyRarefiedCellsSortBelowNumbers();
    void linkedSortKeepsTiesInTheirOrder();
    void statusBarAccountsForTheSelection_data();
    void statusBarAccountsForTheSelection();

private:
    // Lives as long as the test object, so the message boxes it notes can be read after a run has
    // ended. Most tests require its list to be empty, which proves that no run put up an error
    // unnoticed.
    ModalRecorder recorder;
};

void TestMainWindowRun::initTestCase()
{
    recorder.install();
}

// Empties the records before each data row. Without this, the box expected by workerErrorEndsIdle
// would make the later checks for an empty list fail.
void TestMainWindowRun::init()
{
    recorder.boxes.clear();
    recorder.dialogs.clear();
}

void TestMainWindowRun::cleanupTestCase()
{
    ModalRecorder::uninstall();
}

void TestMainWindowRun::tablesMatchTheLogs_data()
{
    // The value is the index of the tab selected before the run: 0 for the reference corpus, 1 for
    // the keyword list.
    QTest::addColumn<int>("page");
    QTest::addRow("reference corpus") << 0;
    QTest::addRow("keyword list") << 1;
}

void TestMainWindowRun::tablesMatchTheLogs()
{
    QFETCH(int, page);
    // The folder is declared before the window and so is destroyed after it. The order matters
    // because QTemporaryDir deletes its contents when it goes, and the window is built on that
    // folder. The other tests keep the same order.
    QTemporaryDir dir;
    ProbeWindow window(dir);
    loadReferenceRun(window);
    window.listWidgetKeywordCorpus->addFiles(windowFixtures({u"keys/keywords.txt"_s}));
    // Tokens are unbroken runs of letters, so digits and punctuation separate words. The threshold
    // and cut-off set next have to leave at least three keywords, as checked below, or there would
    // be too few rows to compare.
    window.plainTextEditTokenDefinition->setPlainText(u"[\\p{L}]+"_s);
    window.comboBoxKeynessThreshold->setCurrentText(u"0.0"_s);
    window.spinBoxEffectCutOff->setValue(-1);
    window.tabWidget->setCurrentIndex(page);
    if (page == 1) {
        // Keywords that the target files hold.
        window.listWidgetKeywordCorpus->removeAllFiles();
        window.listWidgetKeywordCorpus->addFiles(windowFixtures({u"run/tar2.txt"_s}));
    }

    QTest::mouseClick(window.pushButtonStart, Qt::LeftButton);
    QVERIFY(waitForIdle(window));
    QVERIFY(recorder.boxes.empty());
    checkIdle(window);

    // Keywords. In reference-corpus mode the log's order is the table's sort ("Effect", descending);
    // in keyword-list mode the log follows the keyword files, and the table still sorts by Effect.
    const QList<QStringList> keywordLog = readLog(window.loggerKeywordsFile);
    const CopyContentsTableWidget* keywords = window.tableWidgetKeywords;
    // This log has no heading line, so its line count equals the table's row count. The statistics
    // and file-keywords logs do have one, which is why three target files give four lines there.
    QVERIFY(keywordLog.size() >= 3);
    QCOMPARE(keywords->rowCount(), keywordLog.size());
    // Lines are looked up by keyword because the row number finds the matching line only in
    // reference-corpus mode. With a keyword list the log keeps the order of the keyword files
    // while the table is sorted.
    QHash<QString, QStringList> logByKeyword;
    for (const QStringList& line : keywordLog)
        logByKeyword.insert(line[0], line);
    // The third column changes its type with the mode: a real number against a reference corpus, a
    // whole number with a keyword list. The test pins the stored type as well as the value, since
    // sorting and copying work on the stored value.
    const int numberType = page == 0 ? QMetaType::Double : QMetaType::LongLong;
    for (int row = 0; row < keywords->rowCount(); ++row) {
        const QString keyword = cellOf(keywords, row, 0)->text();
        if (page == 0)
            QCOMPARE(keyword, keywordLog[row][0]);
        // The check must come before the lookup, because operator[] on a QHash inserts an empty
        // list for an unknown key, and reading line[1] from that would go out of range.
        QVERIFY2(logByKeyword.contains(keyword), qPrintable(keyword));
        const QStringList& line = logByKeyword[keyword];
        QCOMPARE(cellOf(keywords, row, 1)->data(Qt::DisplayRole).typeId(), int(QMetaType::LongLong));
        QCOMPARE(cellOf(keywords, row, 1)->data(Qt::DisplayRole).toLongLong(), line[1].toLongLong());
        QCOMPARE(cellOf(keywords, row, 2)->data(Qt::DisplayRole).typeId(), numberType);
        QCOMPARE(cellOf(keywords, row, 2)->data(Qt::DisplayRole).toDouble(), line[2].toDouble());
        QCOMPARE(cellOf(keywords, row, 3)->data(Qt::DisplayRole).toDouble(), line[3].toDouble());
        QCOMPARE(cellOf(keywords, row, 0)->textAlignment(), int(Qt::AlignLeft | Qt::AlignVCenter));
        QCOMPARE(cellOf(keywords, row, 3)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));
        // Comparing each row with the one above proves the whole column is in descending order.
        // Equal effects may stand next to each other, so ties don't fail the test.
        if (row > 0)
            QVERIFY(cellOf(keywords, row - 1, 3)->data(Qt::DisplayRole).toDouble()
                    >= cellOf(keywords, row, 3)->data(Qt::DisplayRole).toDouble());
    }

    // Statistics: one line per target file, the normalised values rounded to one decimal.
    const QList<QStringList> statsLog = readLog(window.loggerStatsFile);
    QCOMPARE(statsLog.value(0).join(u'\t'),
             u"File\tKeyTypes\tKeyTokens\tNormKeyTypes\tNormKeyTokens\tAllTypes\tAllTokens"_s);
    const CopyContentsTableWidget* results = window.tableWidgetResults;
    QCOMPARE(results->rowCount(), 3);
    QCOMPARE(statsLog.size(), 4);
    // Starts at 1 to skip the heading. The log names files by base name only, so the full path is
    // put together again from the fixture folder before the row is looked up.
    for (int line = 1; line < statsLog.size(); ++line) {
        const QStringList& fields = statsLog[line];
        const int row = rowOfPath(results, windowFixture(u"run/"_s + fields[0]));
        QVERIFY2(row >= 0, qPrintable(fields[0]));
        QCOMPARE(cellOf(results, row, 0)->text(), fields[0]);
        // These four are counts and must match the log exactly as whole numbers. The two columns
        // between them are normalised and get a tolerance instead.
        for (int column : {1, 2, 5, 6}) {
            QCOMPARE(cellOf(results, row, column)->data(Qt::DisplayRole).typeId(), int(QMetaType::LongLong));
            QCOMPARE(cellOf(results, row, column)->data(Qt::DisplayRole).toLongLong(), fields[column].toLongLong());
        }
        for (int column : {3, 4}) {
            QCOMPARE(cellOf(results, row, column)->data(Qt::DisplayRole).typeId(), int(QMetaType::Double));
            const double shown = cellOf(results, row, column)->data(Qt::DisplayRole).toDouble();
            // Rounding to one decimal moves a value by at most 0.05: a logged 12.34 is shown as
            // 12.3, a difference of 0.04. The extra 1e-9 covers binary rounding when the logged
            // value lies exactly halfway, as 12.25 does.
            QVERIFY2(std::abs(shown - fields[column].toDouble()) <= 0.05 + 1e-9,
                     qPrintable(u"%1 against %2"_s.arg(shown).arg(fields[column])));
        }
    }
    // Sorted by the starting indicator, NormKeyTypes descending.
    for (int row = 1; row < results->rowCount(); ++row)
        QVERIFY(cellOf(results, row - 1, 3)->data(Qt::DisplayRole).toDouble()
                >= cellOf(results, row, 3)->data(Qt::DisplayRole).toDouble());

    // File keywords: the base name, then the file's keywords in the log's order.
    const QList<QStringList> fileKeywordLog = readLog(window.loggerFileKeywordsFile);
    QCOMPARE(fileKeywordLog.value(0).join(u'\t'), u"Word\tKeywords"_s);
    const CopyContentsTableWidget* fileKeywords = window.tableWidgetFileKeywords;
    QCOMPARE(fileKeywords->rowCount(), 3);
    QCOMPARE(fileKeywordLog.size(), 4);
    for (int line = 1; line < fileKeywordLog.size(); ++line) {
        const QStringList& fields = fileKeywordLog[line];
        const int row = rowOfPath(fileKeywords, windowFixture(u"run/"_s + fields[0]));
        QVERIFY2(row >= 0, qPrintable(fields[0]));
        QCOMPARE(cellOf(fileKeywords, row, 0)->text(), fields[0]);
        QStringList shown;
        // Keywords start at column 2, after File and Rank. Rows with fewer keywords than the
        // widest one have no cell at all in the remaining columns, so the null test skips those
        // instead of adding empty strings.
        for (int column = 2; column < fileKeywords->columnCount(); ++column) {
            if (const TableCell cell = cellOf(fileKeywords, row, column))
                shown << cell->text();
        }
        // Drops the file name, then the empty fields, so that a line without keywords compares as
        // an empty list. What is left must match in order as well as in content.
        QStringList logged = fields.mid(1);
        logged.removeAll(QString());
        QCOMPARE(shown, logged);
        QCOMPARE(cellOf(fileKeywords, row, 1)->data(Qt::DisplayRole).toInt(), 0);
    }
    // One entry per target file: this store is what the linked sort draws on to rank the
    // file-keywords table.
    QCOMPARE(window.tables->resultsRankStore.size(), 3);
}

void TestMainWindowRun::progress_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QList<int>>("steps"); // the bar's values while the worker reports files
    // The number of steps is the reference files plus twice the target files: 2 + 2 * 3 = 8 here,
    // and 2 * 3 = 6 with a keyword list. Percentages drop their fraction, so the third of eight
    // steps is 37 (from 37.5) and the fourth of six is 66.
    QTest::addRow("reference corpus: 2 reference and 3 target files")
        << 0 << QList<int>({12, 25, 37, 50, 62, 75, 87, 100});
    // The reference files listed are not read in this mode, and do not count.
    QTest::addRow("keyword list: 3 target files") << 1 << QList<int>({16, 33, 50, 66, 83, 100});
}

void TestMainWindowRun::progress()
{
    QFETCH(int, page);
    QFETCH(QList<int>, steps);
    QTemporaryDir dir;
    ProbeWindow window(dir);
    loadReferenceRun(window);
    window.listWidgetKeywordCorpus->addFiles(windowFixtures({u"keys/keywords.txt"_s}));
    window.comboBoxKeynessThreshold->setCurrentText(u"0.0"_s);
    window.tabWidget->setCurrentIndex(page);

    // valueChanged is emitted only when the value differs from the last one, so setting the bar to
    // 100 again leaves no second entry. That is why the value at the finish is recorded
    // separately.
    QList<int> values;
    connect(window.progressBar, &QProgressBar::valueChanged, this, [&](int value) { values << value; });
    // Connected before the window's own slots, so it sees the bar just before the finished slot.
    int barAtFinish = -1;
    window.onWorker = [&](WorkThread* worker) {
        // Passing this as context makes the lambda run in the test's thread, where the bar may be
        // read, although the worker thread emits the signal. Slots connected to one signal are
        // served in the order they were connected.
        connect(worker, &QThread::finished, this, [&] { barAtFinish = window.progressBar->value(); });
    };
    QTest::mouseClick(window.pushButtonStart, Qt::LeftButton);
    QVERIFY(waitForIdle(window));

    QCOMPARE(window.run->numberOfFiles, page == 0 ? 8 : 6);
    // Every successful run fills the bar before the finished slot does.
    QCOMPARE(barAtFinish, 100);
    // Zeros come from resetting the bar and not from a file being reported, so they are taken out
    // before the comparison with the steps.
    values.removeAll(0);
    QCOMPARE(values, steps);
    checkIdle(window);
}

void TestMainWindowRun::keywordColumnsGrowAsRowsArrive()
{
    QTemporaryDir dir;
    ProbeWindow window(dir);
    window.tabWidget->setCurrentIndex(1);
    window.listWidgetTarCorpus->addFiles(
        windowFixtures({u"keys/k1.txt"_s, u"keys/k2.txt"_s, u"keys/k3.txt"_s, u"keys/k4.txt"_s}));
    window.listWidgetKeywordCorpus->addFiles(windowFixtures({u"keys/keywords.txt"_s}));
    CopyContentsTableWidget* table = window.tableWidgetFileKeywords;

    // Before the first run: "File" and "Keywords" on show, "Rank" hidden.
    QCOMPARE(headerTexts(table), QStringList({u"File"_s, u"Rank"_s, u"Keywords"_s}));

    // Rows show in batches, so the growth is taken where it happens: the rows before it and the
    // columns after it.
    QList<QPair<int, int>> growth;
    // Each entry pairs the rows stored so far with the new column count. The first file's 5
    // keywords need 2 + 5 = 7 columns while no row is stored, giving {0, 7}. The second file's 3
    // fit. The third file's 7 need 9 columns with two rows stored, giving {2, 9}. The fourth adds
    // nothing.
    connect(table->model(), &QAbstractItemModel::columnsInserted, this,
            [&] { growth << qMakePair(table->resultModel()->storedRowCount(), table->columnCount()); });
    QTest::mouseClick(window.pushButtonStart, Qt::LeftButton);
    QVERIFY(waitForIdle(window));
    QVERIFY(recorder.boxes.empty());

    // 5 keywords, then 3, then 7, then none.
    QCOMPARE(growth, (QList<QPair<int, int>>({{0, 7}, {2, 9}})));
    // The single "Keywords" heading shown before any run has given way to numbered ones, and the
    // numbering continues across the second growth without a gap.
    QCOMPARE(headerTexts(table),
             QStringList({u"File"_s, u"Rank"_s, u"Key 1"_s, u"Key 2"_s, u"Key 3"_s, u"Key 4"_s, u"Key 5"_s, u"Key 6"_s,
                          u"Key 7"_s}));
    QVERIFY(table->isColumnHidden(1));
    for (int column = 2; column < table->columnCount(); ++column)
        QVERIFY(!table->isColumnHidden(column));

    // Three keywords fill columns 2 to 4. The remaining columns, added later for the third file,
    // must hold no cell for this row, which is different from a cell with empty text.
    const int second = rowOfPath(table, windowFixture(u"keys/k2.txt"_s));
    QCOMPARE(cellOf(table, second, 2)->text(), u"alpha"_s);
    QCOMPARE(cellOf(table, second, 4)->text(), u"gamma"_s);
    for (int column = 5; column < 9; ++column)
        QCOMPARE(cellOf(table, second, column), nullptr);
    const int third = rowOfPath(table, windowFixture(u"keys/k3.txt"_s));
    QCOMPARE(cellOf(table, third, 8)->text(), u"eta"_s);
    const int none = rowOfPath(table, windowFixture(u"keys/k4.txt"_s));
    // A file without keywords still gets its row with a File and a Rank cell, because the linked
    // sort needs both to place it.
    QVERIFY(cellOf(table, none, 0) != nullptr);
    QVERIFY(cellOf(table, none, 1) != nullptr);
    for (int column = 2; column < 9; ++column)
        QCOMPARE(cellOf(table, none, column), nullptr);

    // The next run starts from "File" and "Rank" again.
    window.listWidgetTarCorpus->removeAllFiles();
    window.listWidgetTarCorpus->addFiles(windowFixtures({u"keys/k2.txt"_s}));
    // Forgets the first run's entries so that the next comparison covers the second run alone: one
    // file with 3 keywords gives 2 + 3 = 5 columns, inserted before any row is stored.
    growth.clear();
    QTest::mouseClick(window.pushButtonStart, Qt::LeftButton);
    QVERIFY(waitForIdle(window));
    QCOMPARE(growth, (QList<QPair<int, int>>({{0, 5}})));
    QCOMPARE(headerTexts(table), QStringList({u"File"_s, u"Rank"_s, u"Key 1"_s, u"Key 2"_s, u"Key 3"_s}));
}

void TestMainWindowRun::linkedSortFollowsTheResults()
{
    QTemporaryDir dir;
    ProbeWindow window(dir);
    window.tabWidget->setCurrentIndex(1);
    // Two files named doc.txt in different folders.
    const QString a = windowFixture(u"same/a/doc.txt"_s);
    const QString b = windowFixture(u"same/b/doc.txt"_s);
    const QString other = windowFixture(u"same/other.txt"_s);
    window.listWidgetTarCorpus->addFiles({a, b, other});
    window.listWidgetKeywordCorpus->addFiles(windowFixtures({u"same/keywords.txt"_s}));
    // The sort is triggered by real mouse clicks on header sections, which are aimed by geometry,
    // so the window is shown and exposed first.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QTest::mouseClick(window.pushButtonStart, Qt::LeftButton);
    QVERIFY(waitForIdle(window));
    QVERIFY(recorder.boxes.empty());
    CopyContentsTableWidget* results = window.tableWidgetResults;
    CopyContentsTableWidget* fileKeywords = window.tableWidgetFileKeywords;
    QCOMPARE(window.tables->resultsRankStore.size(), 3);

    // KeyTokens: a/doc.txt 6, other.txt 4, b/doc.txt 2. Each file's own Rank cell gets its value.
    clickHeader(window.tables->rankHeader, 2);
    QCOMPARE(window.tables->rankHeader->sortIndicatorSection(), 2);
    // The direction of the first click is read from the header and not assumed. The expected order
    // is derived from it, and the second click only has to give the opposite.
    const Qt::SortOrder first = window.tables->rankHeader->sortIndicatorOrder();
    // With KeyTokens of 2, 4 and 6, ascending order is b, other, a. All three values differ, so
    // the order is unambiguous and can simply be reversed for the other direction.
    const QStringList ascending {b, other, a};
    QStringList expected = ascending;
    if (first == Qt::DescendingOrder)
        std::reverse(expected.begin(), expected.end());
    QCOMPARE(pathsInOrder(results), expected);
    QCOMPARE(pathsInOrder(fileKeywords), expected);
    // Order alone could be right by chance, so each Rank cell is also compared with the KeyTokens
    // cell of the same path. This catches a value handed to the wrong one of the two doc.txt
    // files.
    for (int row = 0; row < fileKeywords->rowCount(); ++row) {
        const int resultRow = rowOfPath(results, cellOf(fileKeywords, row, 0)->data(Qt::UserRole).toString());
        QCOMPARE(cellOf(fileKeywords, row, 1)->data(Qt::DisplayRole),
                 cellOf(results, resultRow, 2)->data(Qt::DisplayRole));
    }

    // The other direction.
    clickHeader(window.tables->rankHeader, 2);
    QVERIFY(window.tables->rankHeader->sortIndicatorOrder() != first);
    std::reverse(expected.begin(), expected.end());
    QCOMPARE(pathsInOrder(results), expected);
    QCOMPARE(pathsInOrder(fileKeywords), expected);

    // File: the Rank cells take the base names, and the two doc.txt rows come before or after
    // other.txt together, as in the results table.
    clickHeader(window.tables->rankHeader, 0);
    QCOMPARE(window.tables->rankHeader->sortIndicatorSection(), 0);
    const bool descending = window.tables->rankHeader->sortIndicatorOrder() == Qt::DescendingOrder;
    QStringList names;
    for (int row = 0; row < fileKeywords->rowCount(); ++row) {
        QCOMPARE(cellOf(fileKeywords, row, 1)->data(Qt::DisplayRole).toString(), cellOf(fileKeywords, row, 0)->text());
        names << cellOf(fileKeywords, row, 0)->text();
    }
    // The two doc.txt are told apart by their folders.
    QStringList namesExpected {u"doc.txt \u2014 a/"_s, u"doc.txt \u2014 b/"_s, u"other.txt"_s};
    if (descending)
        std::reverse(namesExpected.begin(), namesExpected.end());
    QCOMPARE(names, namesExpected);
    // Of the results table only other.txt is checked: first when descending, last when ascending.
    // Either position means that the two doc.txt rows stand together.
    QCOMPARE(pathsInOrder(results).indexOf(other), descending ? 0 : 2);
}

void TestMainWindowRun::stopDuringRun()
{
    QTemporaryDir dir;
    ProbeWindow window(dir);
    loadReferenceRun(window);
    window.comboBoxKeynessThreshold->setCurrentText(u"0.05"_s);
    // The gate keeps the worker inside the run until the test lets it go. The fixtures are small,
    // so without it the run could end before Stop is clicked and the test would check a completed
    // run.
    WorkerGate gate;
    window.onWorker = [&](WorkThread* worker) {
        gate.holdAt(worker, 1);
    };

    QTest::mouseClick(window.pushButtonStart, Qt::LeftButton);
    QTRY_VERIFY(gate.reached);
    QTRY_VERIFY(!window.pushButtonStart->isEnabled()); // started has arrived
    QTest::mouseClick(window.pushButtonStop, Qt::LeftButton);
    QCOMPARE(window.statusbar->currentMessage(), u"Stopping processing..."_s);
    // The buttons wait for the worker's end.
    QVERIFY(!window.pushButtonStart->isEnabled());
    // Stop only asks the worker to end. The buttons change when the thread has really finished, so
    // that no second run can be started beside one that is still winding down.
    QVERIFY(window.pushButtonStop->isEnabled());

    gate.release();
    QVERIFY(waitForIdle(window));
    QVERIFY(recorder.boxes.empty());
    checkIdle(window);
    QCOMPARE(window.statusbar->currentMessage(), QString());
    // Stopped while reading the first reference file: nothing was ranked.
    QCOMPARE(window.tableWidgetResults->rowCount(), 0);
    QCOMPARE(window.tableWidgetFileKeywords->rowCount(), 0);
    QCOMPARE(window.tableWidgetKeywords->rowCount(), 0);
    // The log holds its heading and no file lines, in agreement with the three empty tables.
    QCOMPARE(readLog(window.loggerStatsFile).size(), 1);
}

void TestMainWindowRun::stopRightAfterStart()
{
    QTemporaryDir dir;
    ProbeWindow window(dir);
    loadReferenceRun(window);
    window.comboBoxKeynessThreshold->setCurrentText(u"0.05"_s);
    // Both clicks before the event loop runs again, while the worker thread is held before its
    // run: on a fast machine it would otherwise read files between the two clicks.
    WorkerGate gate;
    window.onWorker = [&](WorkThread* worker) {
        gate.holdAtStart(worker);
    };
    QTest::mouseClick(window.pushButtonStart, Qt::LeftButton);
    QTest::mouseClick(window.pushButtonStop, Qt::LeftButton);
    gate.release();
    QVERIFY(waitForIdle(window));
    QVERIFY(recorder.boxes.empty());
    // Held before its run, the worker sees the stop request before it touches a file, so the count
    // must be exactly 0. In stopDuringRun the worker was already at its first file.
    QCOMPARE(window.run->processedFiles, 0);
    QCOMPARE(window.tableWidgetResults->rowCount(), 0);
    QCOMPARE(readLog(window.loggerStatsFile).size(), 1);
}

void TestMainWindowRun::closeDuringRun()
{
    QTemporaryDir dir;
    ProbeWindow window(dir);
    loadReferenceRun(window);
    window.comboBoxKeynessThreshold->setCurrentText(u"0.05"_s);
    WorkerGate gate;
    window.onWorker = [&](WorkThread* worker) {
        gate.holdAt(worker, 1);
    };
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QStringList messages;
    // The close waits for the worker, so the worker is let go once the window has said so.
    connect(window.statusbar, &QStatusBar::messageChanged, this, [&](const QString& message) {
        // This runs inside close(), as the status bar emits the signal. It is the only place that
        // can open the gate: close() blocks until the worker ends, so a release placed after that
        // call would never be reached, and one placed before it could let the run finish first.
        messages << message;
        if (message == u"Stopping processing before exit...")
            gate.release();
    });
    QTest::mouseClick(window.pushButtonStart, Qt::LeftButton);
    QTRY_VERIFY(gate.reached);
    // A copy of the pointer is taken while the worker is held, because the window sets its own to
    // null when the run is over.
    WorkThread* worker = window.run->workThread;

    QVERIFY(window.close());
    QVERIFY(!window.isVisible());
    QVERIFY(messages.contains(u"Stopping processing before exit..."_s));
    // Read before waitForIdle runs the event loop again, so it shows that close() itself waited
    // for the thread and didn't leave it running behind a closed window.
    QVERIFY(worker->isFinished());
    QVERIFY(waitForIdle(window));
    QVERIFY(recorder.boxes.empty());
}

void TestMainWindowRun::workerErrorEndsIdle()
{
    QTemporaryDir dir;
    ProbeWindow window(dir);
    loadReferenceRun(window);
    // The folder "missing" is never created inside the temporary folder, so opening this path
    // fails on every platform. The three readable target files are listed before it.
    const QString missing = dir.filePath(u"missing/tar0.txt"_s);
    window.listWidgetTarCorpus->addFiles({missing});
    // Puts a message in the bar beforehand, so that the empty bar at the end must come from the
    // run and can't simply be its starting state.
    window.statusbar->showMessage(u"left over"_s);

    QTest::mouseClick(window.pushButtonStart, Qt::LeftButton);
    QVERIFY(waitForIdle(window));

    // Exactly one box: a failure must not be reported twice. The check also protects the call to
    // front() that follows, since a failing QCOMPARE leaves the function.
    QCOMPARE(recorder.boxes.size(), size_t(1));
    const ShownBox& box = recorder.boxes.front();
    QCOMPARE(box.title, u"Zizezir Error"_s);
    QCOMPARE(box.parent, &window);
    QVERIFY2(box.text.startsWith(u"Unable to read file: "_s + missing), qPrintable(box.text));
    // The bar's text is recorded at the moment the box appears, because it is gone by the time the
    // test could read it.
    QCOMPARE(box.statusAtBox, u"Processing failed."_s);
    // The finished slot follows and empties the status bar.
    QCOMPARE(window.statusbar->currentMessage(), QString());
    checkIdle(window);
}

void TestMainWindowRun::clearEmptiesTheTables()
{
    QTemporaryDir dir;
    ProbeWindow window(dir);
    loadReferenceRun(window);
    window.comboBoxKeynessThreshold->setCurrentText(u"0.0"_s);
    QTest::mouseClick(window.pushButtonStart, Qt::LeftButton);
    QVERIFY(waitForIdle(window));
    QVERIFY(window.tableWidgetKeywords->rowCount() > 0);
    // Remembered because Clear takes away the rows but leaves the "Key" columns standing. They are
    // reset by the next run, as keywordColumnsGrowAsRowsArrive shows.
    const int keywordColumns = window.tableWidgetFileKeywords->columnCount();

    QTest::mouseClick(window.pushButtonResultsClear, Qt::LeftButton);
    // The casts give the three pointers one common type, which a braced list in a range-based for
    // needs.
    for (CopyContentsTableWidget* table : {static_cast<CopyContentsTableWidget*>(window.tableWidgetResults),
                                           static_cast<CopyContentsTableWidget*>(window.tableWidgetFileKeywords),
                                           static_cast<CopyContentsTableWidget*>(window.tableWidgetKeywords)}) {
        QCOMPARE(table->rowCount(), 0);
        QVERIFY(!table->isSortingEnabled());
    }
    QCOMPARE(window.tableWidgetFileKeywords->columnCount(), keywordColumns);
    QVERIFY(window.tables->resultsRankStore.isEmpty());
    // A header click with nothing to link does no harm.
    window.customSort(2);
}

void TestMainWindowRun::dispersionAndRarefiedColumnsMatchTheirLogs_data()
{
    QTest::addColumn<int>("page");
    QTest::addRow("reference corpus") << 0;
    QTest::addRow("keyword list") << 1;
}

void TestMainWindowRun::dispersionAndRarefiedColumnsMatchTheirLogs()
{
    QFETCH(int, page);
    QTemporaryDir dir;
    ProbeWindow window(dir);
    loadReferenceRun(window);
    window.listWidgetKeywordCorpus->addFiles(windowFixtures({u"run/tar2.txt"_s}));
    window.comboBoxKeynessThreshold->setCurrentText(u"0.0"_s);
    window.spinBoxEffectCutOff->setValue(-1);
    window.tabWidget->setCurrentIndex(page);
    // Longer than tar3.txt (21 tokens), shorter than tar1.txt (29).
    window.spinBoxRarefySample->setValue(22);
    // Stays empty unless the worker reports its counts, so the check near the end can tell "never
    // reported" from a report full of zeros.
    std::optional<zz::KeywordSelectionCounts> reported;
    window.onWorker = [&](WorkThread* worker) {
        connect(worker, &WorkThread::selected, this,
                [&](const zz::KeywordSelectionCounts& counts) { reported = counts; });
    };

    QTest::mouseClick(window.pushButtonStart, Qt::LeftButton);
    QVERIFY(waitForIdle(window));
    QVERIFY(recorder.boxes.empty());
    checkIdle(window);

    const QList<QStringList> dispersionLog = readLog(window.loggerDispersionFile);
    QCOMPARE(dispersionLog.value(0).join(u'\t'), u"Keyword\tRange\tDP"_s);
    const CopyContentsTableWidget* keywords = window.tableWidgetKeywords;
    QVERIFY(keywords->rowCount() >= 3);
    // One heading line plus one line per keyword. Rows are then found by keyword, so the log may
    // list them in another order than the sorted table.
    QCOMPARE(dispersionLog.size(), keywords->rowCount() + 1);
    QHash<QString, int> rowOfKeyword;
    for (int row = 0; row < keywords->rowCount(); ++row)
        rowOfKeyword.insert(cellOf(keywords, row, 0)->text(), row);
    for (const QStringList& line : dispersionLog.mid(1)) {
        QVERIFY2(rowOfKeyword.contains(line[0]), qPrintable(line[0]));
        const int row = rowOfKeyword.value(line[0]);
        QCOMPARE(cellOf(keywords, row, 4)->data(Qt::DisplayRole).toLongLong(), line[1].toLongLong());
        // Each keyword here must occur in at least one target file, on the keyword-list page too,
        // because its list is one of the target files. Range 0 with an empty DP is covered by
        // dispersionFillsRowsByKeyword.
        QVERIFY(line[1].toLongLong() >= 1);
        QCOMPARE(cellOf(keywords, row, 5)->data(Qt::DisplayRole).toDouble(), line[2].toDouble());
    }

    const QList<QStringList> rarefiedLog = readLog(window.loggerRarefiedFile);
    QCOMPARE(rarefiedLog.value(0).join(u'\t'), u"File\tRarefiedKeyTypes\tRarefiedTypes"_s);
    const CopyContentsTableWidget* results = window.tableWidgetResults;
    QCOMPARE(rarefiedLog.size(), results->rowCount() + 1);
    QHash<QString, QStringList> rarefiedByFile;
    for (const QStringList& line : rarefiedLog.mid(1)) {
        rarefiedByFile.insert(line[0], line);
        const int row = rowOfPath(results, windowFixture(u"run/"_s + line[0]));
        QVERIFY2(row >= 0, qPrintable(line[0]));
        for (int field : {1, 2}) {
            // Adding 6 maps the log's fields to the table's columns: field 1 to column 7, field 2
            // to column 8. An empty field must match an empty cell, and not a 0, which would claim
            // that a value had been calculated.
            const QVariant shown = cellOf(results, row, field + 6)->data(Qt::DisplayRole);
            QCOMPARE(shown.isValid(), !line[field].isEmpty());
            if (shown.isValid())
                QCOMPARE(shown.toDouble(), line[field].toDouble());
        }
    }
    // With 21 tokens tar3.txt is too short for a sample of 22, so both its values stay empty while
    // its line is still written. tar1.txt, with 29 tokens, must have a value, which rules out a
    // column that is empty throughout.
    QCOMPARE(rarefiedByFile.value(u"tar3.txt"_s), QStringList({u"tar3.txt"_s, QString(), QString()}));
    QVERIFY(!rarefiedByFile.value(u"tar1.txt"_s).value(1).isEmpty());

    QVERIFY(reported.has_value());
    // The expected text is built from the very counts the worker sent, so the test doesn't repeat
    // the wording. The second argument is true for the keyword list.
    QCOMPARE(window.statusbar->currentMessage(), QString::fromStdString(zz::describeSelection(*reported, page == 1)));
}

void TestMainWindowRun::dispersionFillsRowsByKeyword()
{
    QTemporaryDir dir;
    ProbeWindow window(dir);
    CopyContentsTableWidget* keywords = window.tableWidgetKeywords;
    // The rows arrive as in a run, which sorts the table when it ends.
    window.threadStarted();
    // The effects fall from 4 to 1, so the sort by Effect leaves the rows as they came in: zeta,
    // alpha, mu, omega. Sorting by keyword afterwards gives an order that differs from the one in
    // which the dispersion rows arrive, so filling by position would be noticed.
    for (const auto& [keyword, effect] : {std::pair {"zeta", 4.0}, {"alpha", 3.0}, {"mu", 2.0}, {"omega", 1.0}})
        window.showKeywords(zz::KeywordRow {keyword, 7, 10.0, effect, 0});
    window.threadFinished();
    // Re-sorted as a user might, away from the order the dispersion rows come in.
    keywords->sortItems(0, Qt::AscendingOrder);
    const QStringList sorted {u"alpha"_s, u"mu"_s, u"omega"_s, u"zeta"_s};
    QCOMPARE(keywordsInOrder(keywords), sorted);

    // zeta and alpha look alike at four decimals. mu occurs nowhere, and "nowhere" has no row.
    window.showDispersion({{"zeta", 3, 0.123456789},
                           {"alpha", 2, 0.12346},
                           {"mu", 0, std::nullopt},
                           {"omega", 5, 0.98765},
                           {"nowhere", 9, 0.5}});
    // Filling the columns must neither move rows nor add one for "nowhere". The values below are
    // listed in this order: alpha 2, mu 0, omega 5, zeta 3. mu has a Range of 0 but no DP.
    QCOMPARE(keywordsInOrder(keywords), sorted);
    QCOMPARE(keywords->rowCount(), 4);
    QCOMPARE(columnValues(keywords, 4), QList<std::optional<double>>({2, 0, 5, 3}));
    QCOMPARE(columnValues(keywords, 5), QList<std::optional<double>>({0.12346, std::nullopt, 0.98765, 0.123456789}));
    const TableCell zetaRange = cellOf(keywords, 3, 4);
    QCOMPARE(zetaRange->data(Qt::DisplayRole).typeId(), int(QMetaType::LongLong));
    QCOMPARE(zetaRange->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));
    QCOMPARE(cellOf(keywords, 1, 5)->text(), QString());

    // Shown at four decimals, sorted and copied at the exact value.
    const auto* delegate = qobject_cast<QStyledItemDelegate*>(keywords->itemDelegateForColumn(5));
    QVERIFY(delegate != nullptr);
    // Both 0.123456789 and 0.12346 round to 0.1235. The delegate changes only what is displayed,
    // and the cell keeps the full number.
    QCOMPARE(delegate->displayText(cellOf(keywords, 3, 5)->data(Qt::DisplayRole), QLocale::c()), u"0.1235"_s);
    QCOMPARE(delegate->displayText(cellOf(keywords, 0, 5)->data(Qt::DisplayRole), QLocale::c()), u"0.1235"_s);
    keywords->setCurrentCell(3, 5);
    QCOMPARE(keywords->selectedBlockText(), u"DP\n0.123456789\n"_s);
    // An empty DP sorts below every number, so mu comes first. zeta precedes alpha because
    // 0.123456789 is less than 0.12346; a sort on the displayed text would see a tie.
    keywords->sortItems(5, Qt::AscendingOrder);
    QCOMPARE(keywordsInOrder(keywords), QStringList({u"mu"_s, u"zeta"_s, u"alpha"_s, u"omega"_s}));
    keywords->sortItems(5, Qt::DescendingOrder);
    QCOMPARE(keywordsInOrder(keywords), QStringList({u"omega"_s, u"alpha"_s, u"zeta"_s, u"mu"_s}));
    keywords->sortItems(4, Qt::DescendingOrder);
    QCOMPARE(keywordsInOrder(keywords), QStringList({u"omega"_s, u"zeta"_s, u"alpha"_s, u"mu"_s}));
}

void TestMainWindowRun::emptyRarefiedCellsSortBelowNumbers()
{
    QTemporaryDir dir;
    ProbeWindow window(dir);
    CopyContentsTableWidget* results = window.tableWidgetResults;
    CopyContentsTableWidget* fileKeywords = window.tableWidgetFileKeywords;
    // Builds a file from its base name and full path. The rows go straight into the window's
    // slots, so nothing is read and the files don't have to exist.
    const auto file = [](const char* name) {
        return zz::FileRef {name, std::string("/corpus/") + name};
    };
    const std::optional<double> none;
    window.threadStarted();
    // RarefiedKeyTypes leaves one file out, RarefiedTypes two.
    for (const auto& [name, keyTypes, types] : {std::tuple {"a.txt", std::optional(5.5), std::optional(40.0)},
                                                {"b.txt", none, none},
                                                {"c.txt", std::optional(12.25), none},
                                                {"d.txt", std::optional(1.0), std::optional(30.0)}}) {
        window.showFileKeywords(zz::FileKeywordsRow {file(name), {"x"}});
        window.showRanks(zz::FileRankRow {file(name), 1, 1, 1.0, 1.0, 1, 1, keyTypes, types});
    }
    window.threadFinished();
    const int b = rowOfPath(results, u"/corpus/b.txt"_s);
    // The cell exists and is aligned like a number, but its text is empty. Being present, it can
    // take part in the sort.
    QCOMPARE(cellOf(results, b, 7)->text(), QString());
    QCOMPARE(cellOf(results, b, 8)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));

    struct Case
    {
        int column;
        Qt::SortOrder order;
        QList<std::optional<double>> values;
    };
    for (const Case& c :
         {Case {7, Qt::DescendingOrder, {12.25, 5.5, 1.0, none}}, Case {7, Qt::AscendingOrder, {none, 1.0, 5.5, 12.25}},
          Case {8, Qt::DescendingOrder, {40.0, 30.0, none, none}},
          Case {8, Qt::AscendingOrder, {none, none, 30.0, 40.0}}}) {
        // Setting the indicator triggers the same linked sort as a click, but lets the test choose
        // column and direction directly. No visible window is needed.
        window.tables->rankHeader->setSortIndicator(c.column, c.order);
        QCOMPARE(columnValues(results, c.column), c.values);
        // The linked table follows value for value, its Rank cell empty where the results' is.
        QCOMPARE(columnValues(fileKeywords, 1), c.values);
        // In column 7 the four values all differ, so both tables must list the files in the same
        // order. In column 8 both b.txt and c.txt are empty and tie, and the tables may break that
        // tie differently, so only the values are compared there.
        if (c.column == 7)
            QCOMPARE(pathsInOrder(fileKeywords), pathsInOrder(results));
        QVERIFY(fileKeywords->isColumnHidden(1));
    }
}

void TestMainWindowRun::linkedSortKeepsTiesInTheirOrder()
{
    QTemporaryDir dir;
    ProbeWindow window(dir);
    CopyContentsTableWidget* results = window.tableWidgetResults;
    CopyContentsTableWidget* fileKeywords = window.tableWidgetFileKeywords;
    // KeyTypes 2, 1, 2, 1, 2: two groups of ties.
    const QList<std::int64_t> keyTypes {2, 1, 2, 1, 2};
    window.threadStarted();
    for (int i = 0; i < keyTypes.size(); ++i) {
        const QString name = u"f%1.txt"_s.arg(i);
        const zz::FileRef file {name.toStdString(), (u"/corpus/"_s + name).toStdString()};
        window.showFileKeywords(zz::FileKeywordsRow {file, {"x"}});
        window.showRanks(zz::FileRankRow {file, keyTypes[i], 1, 1.0, 1.0, 1, 1, std::nullopt, std::nullopt});
    }
    window.threadFinished();
    // The end of the run leaves the file-keywords table in the order the rows arrived: its sort
    // indicator moved off its columns as they were added.
    QCOMPARE(pathsInOrder(fileKeywords),
             QStringList({u"/corpus/f0.txt"_s, u"/corpus/f1.txt"_s, u"/corpus/f2.txt"_s, u"/corpus/f3.txt"_s,
                          u"/corpus/f4.txt"_s}));
    // Takes the single character after "/corpus/f" as the index: "/corpus/f3.txt" gives 3, and so
    // KeyTypes 1. One digit is read, which limits the list to ten files.
    const auto keyTypesOf = [&](const QString& path) {
        return keyTypes[path.mid(u"/corpus/f"_s.size(), 1).toInt()];
    };

    // Each click orders the file-keywords table by the value, ties in the order it had before.
    for (const Qt::SortOrder order : {Qt::DescendingOrder, Qt::AscendingOrder, Qt::DescendingOrder}) {
        // The expectation starts from the order now on show, so each pass builds on the one
        // before. From f0 to f4, descending gives f0, f2, f4, f1, f3; then ascending gives f1, f3,
        // f0, f2, f4.
        QStringList expected = pathsInOrder(fileKeywords);
        std::stable_sort(expected.begin(), expected.end(), [&](const QString& a, const QString& b) {
            // Descending swaps the operands and doesn't reverse an ascending result. Reversing
            // would also turn the ties round, giving f4, f2, f0, where the table must keep f0, f2,
            // f4.
            return order == Qt::AscendingOrder ? keyTypesOf(a) < keyTypesOf(b) : keyTypesOf(b) < keyTypesOf(a);
        });
        window.tables->rankHeader->setSortIndicator(1, order);
        QCOMPARE(pathsInOrder(fileKeywords), expected);
        // The two tables are compared by value and not by path, since only the file-keywords table
        // is held to keeping ties in their earlier order.
        QCOMPARE(columnValues(fileKeywords, 1), columnValues(results, 1));
    }
}

void TestMainWindowRun::statusBarAccountsForTheSelection_data()
{
    QTest::addColumn<bool>("counted");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<bool>("shown");
    // The account appears only when counts were reported and the run didn't fail. In the other two
    // rows the bar must end up empty, with the earlier message gone as well.
    QTest::addRow("counts, run completed") << true << false << true;
    QTest::addRow("no counts") << false << false << false;
    QTest::addRow("counts, run failed") << true << true << false;
}

void TestMainWindowRun::statusBarAccountsForTheSelection()
{
    QFETCH(bool, counted);
    QFETCH(bool, failed);
    QFETCH(bool, shown);
    QTemporaryDir dir;
    ProbeWindow window(dir);
    const zz::KeywordSelectionCounts counts {1274, 3, 12, 0, 262, 997, {}};
    window.statusbar->showMessage(u"left over"_s);

    // The slots are called in the order a run would use: the selection first, then a possible
    // error, and the finish last. The finish decides what the bar shows, so it has to come after
    // both.
    if (counted)
        window.showSelection(counts);
    if (failed)
        window.threadErrored(u"Unable to read file: x"_s);
    window.threadFinished();
    const QString account = QString::fromStdString(zz::describeSelection(counts, false));
    QCOMPARE(window.statusbar->currentMessage(), shown ? account : QString());

    // The counts belong to the run that reported them.
    window.threadFinished();
    // A second finish without new counts must leave the bar empty, so the counts are used up by
    // the first one and can't turn up under a later run.
    QCOMPARE(window.statusbar->currentMessage(), QString());
}

// Generates a main() that creates the application object and runs the test class. The .moc file is
// included because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestMainWindowRun)
#include "tst_main_window_run.moc"
