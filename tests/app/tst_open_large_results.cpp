// File > Open Results of a run over many target files, whose rows go into the tables over several
// turns of the event loop: the tables end complete and as the logs say, sorted by the run's sort
// keys, and an opening, a run or emptying the tables while rows are still coming leaves nothing of
// the earlier opening behind.
#include "MainWindowProbe.h"
#include "SyntheticResults.h"
#include "TableCells.h"
#include "results/CopyContentsTableWidget.h"

#include <QHeaderView>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>
#include <set>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int MANY_FILES = 30000;
constexpr int KEYWORDS = 400;

// Whether the numbers of column are in the order of the header's indicator.
bool sortedByIndicator(const CopyContentsTableWidget* table)
{
    const int column = table->horizontalHeader()->sortIndicatorSection();
    const bool descending = table->horizontalHeader()->sortIndicatorOrder() == Qt::DescendingOrder;
    for (int row = 1; row < table->rowCount(); ++row) {
        const double above = cellOf(table, row - 1, column)->data(Qt::DisplayRole).toDouble();
        const double below = cellOf(table, row, column)->data(Qt::DisplayRole).toDouble();
        if (descending ? above < below : above > below)
            return false;
    }
    return true;
}

// Checks every row of the three tables against what synthetic::writeResults wrote with tag.
void checkTables(const MainWindow& window, const std::string& tag, int files, int keywords)
{
    const CopyContentsTableWidget* ranking = window.tableWidgetResults;
    const CopyContentsTableWidget* fileKeywords = window.tableWidgetFileKeywords;
    const CopyContentsTableWidget* keywordTable = window.tableWidgetKeywords;
    QCOMPARE(ranking->rowCount(), files);
    QCOMPARE(fileKeywords->rowCount(), files);
    QCOMPARE(keywordTable->rowCount(), keywords);
    QCOMPARE(window.shownResults->lastRunKeywords.size(), std::size_t(keywords));

    const QString prefix = QString::fromStdString(tag);
    std::set<int> seen;
    for (int row = 0; row < files; ++row) {
        const QString name = cellOf(ranking, row, 0)->text();
        QVERIFY2(name.startsWith(prefix) && name.endsWith(u".txt"_s), qPrintable(name));
        bool number = false;
        const int f = name.mid(prefix.size()).chopped(4).toInt(&number);
        QVERIFY2(number, qPrintable(name));
        seen.insert(f);
        QVERIFY(cellOf(ranking, row, 0)->data(Qt::UserRole).toString().endsWith(u"/corpus/"_s + name));
        QCOMPARE(cellOf(ranking, row, 1)->data(Qt::DisplayRole).toLongLong(), f % 3 + 1);
        QCOMPARE(cellOf(ranking, row, 5)->data(Qt::DisplayRole).toLongLong(), 50 + f % 11);

        // The file-keywords row of the same file holds its keywords.
        const QString fileName = cellOf(fileKeywords, row, 0)->text();
        const int g = fileName.mid(prefix.size()).chopped(4).toInt();
        for (int k = 0; k < g % 3 + 1; ++k)
            QCOMPARE(cellOf(fileKeywords, row, 2 + k)->text(),
                     QString::fromStdString(synthetic::keyword(tag, (g + k) % keywords)));
    }
    QCOMPARE(seen.size(), std::size_t(files));
    QVERIFY(sortedByIndicator(ranking));

    for (int row = 0; row < keywords; ++row) {
        QVERIFY(cellOf(keywordTable, row, 0)->text().startsWith(prefix));
        // The dispersion, which comes after the last batch, is in every row.
        QVERIFY(cellOf(keywordTable, row, 4)->data(Qt::DisplayRole).isValid());
        QVERIFY(cellOf(keywordTable, row, 5)->data(Qt::DisplayRole).isValid());
    }
    QVERIFY(sortedByIndicator(keywordTable));
}

// Opens folder and waits until rows of it show while more are still to come.
bool openAndCatchHalfway(MainWindow& window, const QString& folder, QSignalSpy& opened)
{
    const qsizetype before = opened.size();
    QSignalSpy inserted(window.tableWidgetResults->model(), &QAbstractItemModel::rowsInserted);
    if (!window.openResultsFrom(folder) || !inserted.wait(20000))
        return false;
    return opened.size() == before && window.tableWidgetResults->rowCount() < MANY_FILES;
}

} // namespace

class TestOpenLargeResults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        recorder.install();
        QVERIFY(folders.isValid());
        QVERIFY(synthetic::writeResults(manyFolder(), "a", MANY_FILES, KEYWORDS));
        QVERIFY(synthetic::writeResults(fewFolder(), "b", FEW_FILES, FEW_KEYWORDS));
    }
    void cleanupTestCase() { ModalRecorder::uninstall(); }

    void manyFilesEndComplete();
    void newerOpeningLeavesOnlyItsRows();
    void runOrEmptyingEndsTheFilling();

private:
    static constexpr int FEW_FILES = 40;
    static constexpr int FEW_KEYWORDS = 12;
    ModalRecorder recorder;
    QTemporaryDir folders;
    QString manyFolder() const { return folders.filePath(u"many"_s); }
    QString fewFolder() const { return folders.filePath(u"few"_s); }
};

void TestOpenLargeResults::manyFilesEndComplete()
{
    QTemporaryDir dir;
    ProbeWindow window(dir);
    QSignalSpy opened(&window, &MainWindow::resultsOpened);
    // The charts and actions are told once the rows are all in, with the rows all there.
    int rowsWhenToldLast = -1;
    connect(window.shownResults, &ShownResults::changed, this,
            [&] { rowsWhenToldLast = window.tableWidgetResults->rowCount(); });
    QVERIFY(window.openResultsFrom(manyFolder()));
    QVERIFY(opened.wait(60000));
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.first().first().toBool(), true);
    QVERIFY(recorder.boxes.empty());
    QCOMPARE(rowsWhenToldLast, MANY_FILES);
    QVERIFY(QApplication::overrideCursor() == nullptr);
    checkTables(window, "a", MANY_FILES, KEYWORDS);
    QVERIFY2(window.statusbar->currentMessage().startsWith(u"Opened the results of "_s),
             qPrintable(window.statusbar->currentMessage()));
    QTRY_COMPARE_WITH_TIMEOUT(window.listWidgetTarCorpus->count(), MANY_FILES, 20000);

    // The linked sort pairs each file's rows on the opened results.
    window.tables->rankHeader->setSortIndicator(4, Qt::AscendingOrder);
    for (int row = 0; row < MANY_FILES; row += 97)
        QCOMPARE(cellOf(window.tableWidgetFileKeywords, row, 1)->data(Qt::DisplayRole),
                 cellOf(window.tableWidgetResults, row, 4)->data(Qt::DisplayRole));
}

void TestOpenLargeResults::newerOpeningLeavesOnlyItsRows()
{
    QTemporaryDir dir;
    ProbeWindow window(dir);
    QSignalSpy opened(&window, &MainWindow::resultsOpened);
    QVERIFY(openAndCatchHalfway(window, manyFolder(), opened));

    // The rows of the first opening go at once; only the second's come.
    QVERIFY(window.openResultsFrom(fewFolder()));
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.at(0).first().toBool(), false);
    QCOMPARE(window.tableWidgetResults->rowCount(), 0);
    QVERIFY(opened.wait(20000));
    QCOMPARE(opened.at(1).first().toBool(), true);
    QTest::qWait(300); // time for a stray batch of the first to show
    checkTables(window, "b", FEW_FILES, FEW_KEYWORDS);
    QCOMPARE(window.listWidgetTarCorpus->count(), FEW_FILES);
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

void TestOpenLargeResults::runOrEmptyingEndsTheFilling()
{
    QTemporaryDir dir;
    ProbeWindow window(dir);
    QSignalSpy opened(&window, &MainWindow::resultsOpened);

    // Emptying the tables halfway: they stay empty.
    QVERIFY(openAndCatchHalfway(window, manyFolder(), opened));
    window.pushButtonResultsClear->click();
    QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, 20000);
    QCOMPARE(opened.at(0).first().toBool(), false);
    QTest::qWait(300);
    QCOMPARE(window.tableWidgetResults->rowCount(), 0);
    QCOMPARE(window.tableWidgetFileKeywords->rowCount(), 0);
    QCOMPARE(window.tableWidgetKeywords->rowCount(), 0);
    QVERIFY(QApplication::overrideCursor() == nullptr);

    // A run started halfway keeps only its own rows.
    QVERIFY(openAndCatchHalfway(window, manyFolder(), opened));
    window.tabWidget->setCurrentIndex(0);
    window.listWidgetTarCorpus->setFiles(
        {windowFixture(u"run/tar1.txt"_s), windowFixture(u"run/tar2.txt"_s), windowFixture(u"run/tar3.txt"_s)});
    window.listWidgetRefCorpus->setFiles({windowFixture(u"run/ref1.txt"_s), windowFixture(u"run/ref2.txt"_s)});
    window.pushButtonStart->click();
    QVERIFY(window.run->workThread != nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 2, 20000);
    QCOMPARE(opened.at(1).first().toBool(), false);
    QVERIFY(QTest::qWaitFor([&] { return window.run->workThread == nullptr; }, 20000));
    QTest::qWait(300);
    QVERIFY(recorder.boxes.empty());
    QCOMPARE(window.tableWidgetResults->rowCount(), 3);
    QCOMPARE(window.tableWidgetFileKeywords->rowCount(), 3);
    for (int row = 0; row < 3; ++row)
        QVERIFY(cellOf(window.tableWidgetResults, row, 0)->text().startsWith(u"tar"_s));
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

QTEST_MAIN(TestOpenLargeResults)
#include "tst_open_large_results.moc"
