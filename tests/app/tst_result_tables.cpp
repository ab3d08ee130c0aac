// Result tables: the copied block with its header line, Select All, swallowed keys and the file
// opener on click.
#include "results/CopyContentsTableWidget.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTest>
#include <QUrl>
#include <optional>

namespace {

// Tests address these columns by index: 0 holds the file name, 3 is the one fillResults stores as
// a real, and the other five hold integers.
const QStringList RESULT_HEADERS
    = {"File", "KeyTypes", "KeyTokens", "NormKeyTypes", "NormKeyTokens", "AllTypes", "AllTokens"};

using Cell = ResultTableModel::Cell;

// Rows of texts; an empty text is no cell.
void fillTexts(CopyContentsTableWidget& table, const QStringList& headers, const QList<QStringList>& rows)
{
    ResultTableModel* model = table.resultModel();
    model->setColumns(headers, {});
    for (const QStringList& row : rows) {
        // A row may hold fewer texts than there are headers; it then simply has fewer cells, which
        // is how the tests get short rows.
        std::vector<Cell> cells;
        for (const QString& text : row)
            cells.push_back(text.isEmpty() ? Cell {} : model->textCell(text));
        model->appendRow(cells);
    }
    // Appended rows are not counted by the model until their batch ends. Flushing ends it here, so
    // callers can index the rows at once without running the event loop.
    model->flush();
}

// A ranking table: six rows f0.txt..f5.txt, numbers stored as numbers, the path under Qt::UserRole
// (but for rowWithoutPath).
void fillResults(CopyContentsTableWidget& table, int rowWithoutPath = -1)
{
    ResultTableModel* model = table.resultModel();
    model->setColumns(RESULT_HEADERS, {});
    for (int row = 0; row < 6; ++row) {
        std::vector<Cell> cells {model->textCell(QStringLiteral("f%1.txt").arg(row))};
        // Each number tells its place: row 4 gives 41, 42, 6, 44, 45, 46, where the 6 is 4 * 1.5
        // in column 3. Sorting by any of these columns therefore orders the files by their digit.
        for (int column = 1; column < RESULT_HEADERS.size(); ++column)
            cells.push_back(column == 3 ? Cell::ofReal(row * 1.5) : Cell::ofInteger(row * 10 + column));
        // The space in the folder name makes the click test cover a path that needs care when it
        // is turned into a URL. A rowWithoutPath of -1 matches no row, so every row then gets its
        // path.
        model->appendRow(cells, row == rowWithoutPath ? QString() : QStringLiteral("/corpus dir/f%1.txt").arg(row));
    }
    model->flush();
}

// Builds one expected line of the copied block, with both column bounds included. The row is the
// one on show, so the result follows the current sort.
QString cellsLine(const CopyContentsTableWidget& table, int row, int from, int to)
{
    QStringList fields;
    for (int column = from; column <= to; ++column)
        fields.append(table.cellText(row, column));
    return fields.join('\t') + '\n';
}

// The marker text is set first, so a copy that puts nothing on the clipboard returns "unchanged"
// and not the leftovers of an earlier test.
QString copied(CopyContentsTableWidget& table)
{
    QApplication::clipboard()->setText("unchanged");
    QTest::keySequence(&table, QKeySequence::Copy);
    return QApplication::clipboard()->text();
}

// A cell's centre in viewport coordinates.
QPoint cellCentre(const CopyContentsTableWidget& table, int row, int column)
{
    // The rectangle is relative to the viewport, so mouse events using this point must be sent to
    // table.viewport() and not to the table itself.
    return table.visualRect(table.model()->index(row, column)).center();
}

} // namespace

// Takes the place of the desktop's file opener. QDesktopServices calls the handler by its slot
// name, so open must remain an invokable slot taking a QUrl.
class UrlRecorder : public QObject
{
    Q_OBJECT

public:
    // Grows with each opened URL until a test clears it.
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened.append(url); }
};

// Each test builds its own table; what they share is the clipboard and m_opener. QTest runs the
// private slots in the order declared and feeds a test from the slot of the same name ending in
// _data.
class TestResultTables : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void dragSelectedBlock_data();
    void dragSelectedBlock();
    void selectAllCopiesEveryRowInShownOrder();
    void singleCell();
    void hiddenColumnInsideSelectionIsCopied();
    void missingItemsGiveEmptyFields();
    void nonRectangularSelectionCopiesBoundingBlock();
    void copyWithNothingSelectedKeepsClipboard();
    void textIsCopiedUnescaped();
    void copyOfASortedSelectionFollowsItsRows();

    void sortIsStableWithRowsWithoutACellLast_data();
    void sortIsStableWithRowsWithoutACellLast();
    void batchArrivingWhileSortedTakesItsPlace();

    void navigationKeysDoNothing_data();
    void navigationKeysDoNothing();

    void clickOnFileNameOpensFile_data();
    void clickOnFileNameOpensFile();

private:
    // A member, so that it exists for as long as it is registered as the handler for file URLs.
    UrlRecorder m_opener;
};

void TestResultTables::initTestCase()
{
    // Clicks must not start real applications.
    QDesktopServices::setUrlHandler("file", &m_opener, "open");
}

void TestResultTables::cleanupTestCase()
{
    // Ends the registration while m_opener still exists.
    QDesktopServices::unsetUrlHandler("file");
}

void TestResultTables::dragSelectedBlock_data()
{
    QTest::addColumn<bool>("reverse");
    QTest::addRow("top-left to bottom-right") << false;
    QTest::addRow("bottom-right to top-left") << true;
}

void TestResultTables::dragSelectedBlock()
{
    QFETCH(bool, reverse);
    CopyContentsTableWidget table;
    fillResults(table);
    table.resize(900, 400);
    table.show();
    // Cell positions are read after this wait, once the shown window has its final layout; the
    // mouse events depend on them.
    QVERIFY(QTest::qWaitForWindowExposed(&table));

    // The two corners span rows 4 to 5 and columns 1 to 3, which makes the six selected cells
    // checked below. Swapping the corners must give the same copied text, still from top left to
    // bottom right.
    QPoint from = cellCentre(table, 4, 1);
    QPoint to = cellCentre(table, 5, 3);
    if (reverse)
        std::swap(from, to);
    QTest::mousePress(table.viewport(), Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(table.viewport(), to);
    QTest::mouseRelease(table.viewport(), Qt::LeftButton, Qt::NoModifier, to);
    QCOMPARE(table.selectionModel()->selectedIndexes().size(), 6);

    QCOMPARE(copied(table),
             "KeyTypes\tKeyTokens\tNormKeyTypes\n" + cellsLine(table, 4, 1, 3) + cellsLine(table, 5, 1, 3));
    // The expected text above comes from the table itself, so this line pins the actual content: 4
    // * 10 + 1, 4 * 10 + 2 and 4 * 1.5, the last shown without decimals.
    QCOMPARE(cellsLine(table, 4, 1, 3), QString("41\t42\t6\n"));
}

void TestResultTables::selectAllCopiesEveryRowInShownOrder()
{
    CopyContentsTableWidget table;
    fillResults(table);
    table.setSortingEnabled(true);
    // Column 3 holds row * 1.5, so descending order turns the rows round: f5 with 7.5 comes first
    // and f0 with 0 last.
    table.sortByColumn(3, Qt::DescendingOrder);
    QTest::keySequence(&table, QKeySequence::SelectAll);

    QString expected = RESULT_HEADERS.join('\t') + '\n';
    for (int row = 0; row < table.rowCount(); ++row)
        expected += cellsLine(table, row, 0, 6);
    QCOMPARE(copied(table), expected);
    // Fixed lines back up the expectation built from cellText. They also show the sort took
    // effect, as f0 arrived first but now ends the block.
    QVERIFY(expected.contains("\nf5.txt\t51\t52\t7.5\t54\t55\t56\n"));
    QVERIFY(expected.endsWith("f0.txt\t1\t2\t0\t4\t5\t6\n"));
}

void TestResultTables::singleCell()
{
    CopyContentsTableWidget table;
    fillResults(table);
    // No explicit selection is made: making a cell current is enough for it to be copied, and even
    // one cell comes with its header line.
    table.setCurrentCell(2, 0);
    QCOMPARE(copied(table), QString("File\nf2.txt\n"));
}

void TestResultTables::hiddenColumnInsideSelectionIsCopied()
{
    CopyContentsTableWidget table;
    // Fewer keywords in the second row: its last field stays empty.
    fillTexts(table, {"File", "Rank", "Key 1", "Key 2"}, {{"a.txt", "3", "cat", "dog"}, {"b.txt", "1", "cow"}});
    // Hiding affects the view alone. Rank lies between selected columns, and its header and values
    // must still appear in the copied block.
    table.setColumnHidden(1, true);
    table.selectAll();
    QCOMPARE(copied(table), QString("File\tRank\tKey 1\tKey 2\na.txt\t3\tcat\tdog\nb.txt\t1\tcow\t\n"));
}

void TestResultTables::missingItemsGiveEmptyFields()
{
    CopyContentsTableWidget table(nullptr);
    // The first row has no cells at all, the second an empty cell and then "x". Both must still
    // give two fields, hence one tab in every copied line.
    fillTexts(table, {"A", ""}, {{}, {"", "x"}});
    table.selectAll();
    // A column with an empty header gives an empty header field.
    QCOMPARE(copied(table), QString("A\t\n\t\n\tx\n"));
}

void TestResultTables::nonRectangularSelectionCopiesBoundingBlock()
{
    CopyContentsTableWidget table;
    fillResults(table);
    auto* selection = table.selectionModel();
    // Three cells on a diagonal span rows 1 to 3 and columns 1 to 3. Cells of that block outside
    // the selection are copied as empty fields even though they hold values, such as the 12 at row
    // 1, column 2.
    selection->select(table.model()->index(1, 1), QItemSelectionModel::Select);
    selection->select(table.model()->index(3, 3), QItemSelectionModel::Select);
    selection->select(table.model()->index(2, 2), QItemSelectionModel::Select);
    QCOMPARE(copied(table),
             QString("KeyTypes\tKeyTokens\tNormKeyTypes\n"
                     "11\t\t\n"
                     "\t22\t\n"
                     "\t\t4.5\n"));
}

void TestResultTables::copyWithNothingSelectedKeepsClipboard()
{
    CopyContentsTableWidget table;
    fillResults(table);
    // With no selection the copy must leave the clipboard alone, so the marker set by copied()
    // comes back.
    table.clearSelection();
    QCOMPARE(copied(table), QString("unchanged"));
}

void TestResultTables::textIsCopiedUnescaped()
{
    CopyContentsTableWidget table;
    // The text holds a tab and quotes, and both are expected as they are, with no quoting added.
    // Splitting the copied line at tabs thus gives two fields for this one cell.
    fillTexts(table, {"Keyword"}, {{"a\tb \"c\""}});
    table.selectAll();
    QCOMPARE(copied(table), QString("Keyword\na\tb \"c\"\n"));
}

void TestResultTables::copyOfASortedSelectionFollowsItsRows()
{
    CopyContentsTableWidget table;
    fillResults(table);
    // f1 and f2 chosen, then the table sorted so that they part.
    auto* selection = table.selectionModel();
    // The two corners cover columns 0 and 1 of rows 1 and 2, so four cells are selected before the
    // sort moves them.
    selection->select(QItemSelection(table.model()->index(1, 0), table.model()->index(2, 1)),
                      QItemSelectionModel::Select);
    // Descending KeyTypes reverses the six rows, which puts f2 on row 3 and f1 on row 4. The
    // selection has to move with them, and the copy lists f2 first because it follows the shown
    // order.
    table.sortItems(1, Qt::DescendingOrder);
    QCOMPARE(cellsLine(table, 3, 0, 1), QString("f2.txt\t21\n"));
    QCOMPARE(copied(table), QString("File\tKeyTypes\nf2.txt\t21\nf1.txt\t11\n"));
    // Sorted again, the rows come back together and are copied in the order shown.
    table.sortItems(3, Qt::AscendingOrder);
    QCOMPARE(copied(table), QString("File\tKeyTypes\nf1.txt\t11\nf2.txt\t21\n"));
}

void TestResultTables::sortIsStableWithRowsWithoutACellLast_data()
{
    QTest::addColumn<int>("order");
    QTest::addColumn<QString>("expected");
    // Rows a..g, arriving in that order: 2, none, no cell, 1, 2, none, 1.
    QTest::addRow("ascending") << int(Qt::AscendingOrder) << "b f d g a e c";
    // Cells made by Cell::none() rank below the numbers, so b and f lead in ascending order and
    // follow them in descending order. Row c, which has no cell, ends both. Ties keep their
    // arrival order in both directions: a before e, d before g, b before f.
    QTest::addRow("descending") << int(Qt::DescendingOrder) << "a e d g b f c";
}

void TestResultTables::sortIsStableWithRowsWithoutACellLast()
{
    QFETCH(int, order);
    QFETCH(QString, expected);
    CopyContentsTableWidget table;
    ResultTableModel* model = table.resultModel();
    model->setColumns({"Name", "Value"}, {});
    // std::nullopt stands for a row that gets no second cell, which differs from a cell made by
    // Cell::none(). The real 1.0 and the integer 1 must compare as equal for the expected order to
    // hold.
    const std::vector<std::optional<Cell>> values {Cell::ofInteger(2), Cell::none(),       std::nullopt,
                                                   Cell::ofReal(1.0),  Cell::ofInteger(2), Cell::none(),
                                                   Cell::ofInteger(1)};
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::vector<Cell> cells {model->textCell(QString(QChar(u'a' + static_cast<char16_t>(i))))};
        if (values[i])
            cells.push_back(*values[i]);
        model->appendRow(cells);
    }
    // There is no flush() before this and no event loop runs, so the names below can match only if
    // all seven rows are in the model once the sort returns.
    table.sortItems(1, Qt::SortOrder(order));
    QStringList names;
    for (int row = 0; row < table.rowCount(); ++row)
        names << table.cellText(row, 0);
    QCOMPARE(names.join(' '), expected);
    // Row 6 is c in both orders. Sorting must move its gap along with it and not fill it in.
    QCOMPARE(table.hasCell(6, 1), false);
}

void TestResultTables::batchArrivingWhileSortedTakesItsPlace()
{
    CopyContentsTableWidget table;
    fillResults(table);
    table.setSortingEnabled(true);
    table.sortByColumn(1, Qt::DescendingOrder);
    table.setCurrentCell(1, 0); // f4.txt
    // Two rows in one batch: one between f2 and f3, one equal to f1, which goes after it.
    ResultTableModel* model = table.resultModel();
    // Six rows are on show at this point; the two appended below wait outside this count until
    // their batch ends.
    const int before = model->rowCount();
    model->appendRow({model->textCell(QStringLiteral("new25.txt")), Cell::ofInteger(25)});
    model->appendRow({model->textCell(QStringLiteral("new11.txt")), Cell::ofInteger(11)});
    QCOMPARE(model->rowCount(), before); // not shown before the batch ends
    // Runs the event loop until the batch has ended, with no explicit flush, as happens when rows
    // arrive during use.
    QTRY_COMPARE(model->rowCount(), before + 2);
    QStringList names;
    for (int row = 0; row < table.rowCount(); ++row)
        names << table.cellText(row, 0);
    QCOMPARE(names,
             QStringList({"f5.txt", "f4.txt", "f3.txt", "new25.txt", "f2.txt", "f1.txt", "new11.txt", "f0.txt"}));
    // The current cell must still be on f4.txt after the insertion. The new rows land at positions
    // 3 and 6, both below it.
    QCOMPARE(table.cellText(table.currentRow(), 0), QString("f4.txt"));
}

void TestResultTables::navigationKeysDoNothing_data()
{
    QTest::addColumn<int>("key");
    QTest::addRow("down") << int(Qt::Key_Down);
    QTest::addRow("up") << int(Qt::Key_Up);
    QTest::addRow("right") << int(Qt::Key_Right);
    QTest::addRow("left") << int(Qt::Key_Left);
    QTest::addRow("page down") << int(Qt::Key_PageDown);
    QTest::addRow("page up") << int(Qt::Key_PageUp);
    QTest::addRow("home") << int(Qt::Key_Home);
    QTest::addRow("end") << int(Qt::Key_End);
    QTest::addRow("letter search") << int(Qt::Key_F);
}

void TestResultTables::navigationKeysDoNothing()
{
    QFETCH(int, key);
    CopyContentsTableWidget table;
    fillResults(table);
    table.setCurrentCell(2, 2);
    // Sending an event of the test's own leaves its accepted flag readable afterwards. The letter
    // needs its text as well as its key code, since typed search works from the text.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_F ? "f" : "");
    QApplication::sendEvent(&table, &press);
    // Accepted means the table took the key and it does not travel on to a parent widget.
    QVERIFY(press.isAccepted());
    QCOMPARE(table.currentRow(), 2);
    QCOMPARE(table.currentColumn(), 2);
    // The one cell selected by setCurrentCell is still the whole selection, so the key did not
    // extend it either.
    QCOMPARE(table.selectionModel()->selectedIndexes().size(), 1);
}

void TestResultTables::clickOnFileNameOpensFile_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("withPath");
    QTest::addColumn<bool>("opens");
    QTest::addRow("file name") << 0 << true << true;
    QTest::addRow("other column") << 2 << true << false;
    QTest::addRow("file name without path") << 0 << false << false;
}

void TestResultTables::clickOnFileNameOpensFile()
{
    QFETCH(int, column);
    QFETCH(bool, withPath);
    QFETCH(bool, opens);
    CopyContentsTableWidget table;
    // Row 1 is the row clicked below, so it is the one to lose its path; -1 leaves all paths in
    // place.
    fillResults(table, withPath ? -1 : 1);
    // The test makes this connection itself. The slot hears of clicks in any column and has to
    // ignore those outside the file name column.
    connect(&table, &CopyContentsTableWidget::cellClicked, &table, &CopyContentsTableWidget::fileNameClicked);
    table.resize(900, 400);
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));

    // The recorder is shared by the data rows, so URLs from an earlier click must go first.
    m_opener.opened.clear();
    QTest::mouseClick(table.viewport(), Qt::LeftButton, Qt::NoModifier, cellCentre(table, 1, column));
    if (opens)
        QCOMPARE(m_opener.opened, QList<QUrl>({QUrl::fromLocalFile("/corpus dir/f1.txt")}));
    else
        QVERIFY(m_opener.opened.isEmpty());
}

QTEST_MAIN(TestResultTables)
#include "tst_result_tables.moc"
