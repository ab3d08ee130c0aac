/*
 * Keeps the rows of a result table in compact form and shows them in an order of their own. The
 * cells of all rows lie end to end in m_cells, with m_rowStart marking where each row begins, and
 * text cells hold a number into m_texts. appendRow only stores a row; flush, called by a timer or
 * by a reader, adds it to m_order and tells the views. m_order maps shown rows to stored rows, and
 * sort rearranges it alone, so a stored row number stays good until clearRows. Reading a cell goes
 * from the shown row through m_order to the stored cell.
 */
#include "results/ResultTableModel.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

using Cell = ResultTableModel::Cell;
using Kind = Cell::Kind;

bool isNumber(const Cell& cell)
{
    return cell.kind == Kind::Integer || cell.kind == Kind::Real;
}

// Only for cells that isNumber accepts. A double holds whole numbers exactly only up to 2^53, so
// lessThan compares two integers without it.
double asDouble(const Cell& cell)
{
    return cell.kind == Kind::Integer ? static_cast<double>(cell.integer) : cell.real;
}

} // namespace

ResultTableModel::ResultTableModel(QObject* parent)
    : QAbstractTableModel(parent)
{
    // Rows that arrive together from the worker's queued signals show in one insertion.
    m_batchTimer.setSingleShot(true);
    m_batchTimer.setInterval(0);
    connect(&m_batchTimer, &QTimer::timeout, this, &ResultTableModel::flush);
}

// Replaces the columns and leaves the stored cells alone. alignments may be shorter than headers;
// alignmentOf fills in for the rest.
void ResultTableModel::setColumns(const QStringList& headers, const QList<Qt::Alignment>& alignments)
{
    // Removed and inserted rather than reset, so that the header moves its sort indicator along
    // with the columns as it does for any insertion.
    if (columnCount() > 0) {
        beginRemoveColumns({}, 0, columnCount() - 1);
        m_headers.clear();
        m_alignments.clear();
        endRemoveColumns();
    }
    if (headers.isEmpty())
        return;
    beginInsertColumns({}, 0, static_cast<int>(headers.size()) - 1);
    m_headers = headers;
    m_alignments = alignments;
    endInsertColumns();
}

void ResultTableModel::appendColumns(const QStringList& headers, Qt::Alignment alignment)
{
    if (headers.isEmpty())
        return;
    const int first = columnCount();
    beginInsertColumns({}, first, first + static_cast<int>(headers.size()) - 1);
    // Brings the alignments level with the headers. With 3 headers and 1 alignment, the first new
    // alignment would otherwise land on column 1 instead of column 3.
    m_alignments.resize(first);
    for (const QString& header : headers) {
        m_headers.append(header);
        m_alignments.append(alignment);
    }
    endInsertColumns();
}

// The rows keep their cells beyond count; only the headers and alignments go.
void ResultTableModel::truncateColumns(int count)
{
    if (count >= columnCount())
        return;
    beginRemoveColumns({}, count, columnCount() - 1);
    m_headers.resize(count);
    // The list may already be shorter than count, and must not grow here.
    m_alignments.resize(std::min<qsizetype>(m_alignments.size(), count));
    endRemoveColumns();
}

// Equal texts share one entry in m_texts: the first call adds it and notes its number in
// m_textIds, later ones return that number.
Cell ResultTableModel::textCell(std::string_view utf8)
{
    Cell cell;
    cell.kind = Kind::Text;
    if (const auto found = m_textIds.find(utf8); found != m_textIds.end()) {
        cell.text = found->second;
        return cell;
    }
    // The number is the position the next append fills, so it is taken before appending.
    cell.text = static_cast<qint32>(m_texts.size());
    m_texts.append(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
    m_textIds.emplace(utf8, cell.text);
    return cell;
}

Cell ResultTableModel::textCell(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return textCell(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

// Skips the lookup and leaves m_textIds alone, which spares both for texts that are not expected
// to recur. A repeated text merely gets a second entry; sorting compares the texts, not their
// numbers.
Cell ResultTableModel::uniqueTextCell(std::string_view utf8)
{
    Cell cell;
    cell.kind = Kind::Text;
    cell.text = static_cast<qint32>(m_texts.size());
    m_texts.append(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
    return cell;
}

// Returns the stored row number, which setStoredCell takes and sorting does not change. The row is
// not on show until flush, and may have fewer cells than the table has columns.
int ResultTableModel::appendRow(std::span<const Cell> cells, const QString& path)
{
    const int stored = storedRowCount();
    m_cells.insert(m_cells.end(), cells.begin(), cells.end());
    // m_rowStart has one entry more than there are rows, the last being the end of m_cells: after
    // rows of 3 and 2 cells it reads 0, 3, 5.
    m_rowStart.push_back(m_cells.size());
    m_paths.push_back(path);
    if (!m_batchTimer.isActive())
        m_batchTimer.start();
    return stored;
}

// Shows the rows stored since the last flush. Does nothing when there are none, so callers may use
// it freely.
void ResultTableModel::flush()
{
    m_batchTimer.stop();
    const int shown = rowCount();
    const int stored = storedRowCount();
    if (shown == stored)
        return;
    ++m_contentSerial;
    ++m_layoutSerial;
    // m_order holds each stored row up to here, so its size is the first one still to show: with 5
    // shown and 8 stored, rows 5 to 7 are inserted.
    beginInsertRows({}, shown, stored - 1);
    for (int row = shown; row < stored; ++row)
        m_order.push_back(row);
    endInsertRows();
    // sort calls flush again, which returns at once because nothing is waiting any more.
    if (m_keepSorted && m_sortColumn >= 0)
        sort(m_sortColumn, m_sortOrder);
}

// Drops rows still waiting as well as those on show. Stored row numbers and text cells made
// earlier are void afterwards, as both number from 0 again. The sort column stays, so new rows can
// be sorted by it.
void ResultTableModel::clearRows()
{
    m_batchTimer.stop();
    ++m_contentSerial;
    ++m_layoutSerial;
    // A removal, not a reset, which would make the views forget their hidden columns.
    const bool shown = rowCount() > 0;
    if (shown)
        beginRemoveRows({}, 0, rowCount() - 1);
    m_cells = {};
    m_rowStart = {0};
    m_paths = {};
    m_texts = {};
    m_textIds = {};
    m_order = {};
    if (shown)
        endRemoveRows();
}

Cell ResultTableModel::storedCell(int storedRow, int column) const
{
    const auto row = static_cast<std::size_t>(storedRow);
    const std::size_t at = m_rowStart[row] + static_cast<std::size_t>(column);
    // The start of the next row ends this one. With starts 0, 3, 5, column 3 of row 0 gives an
    // empty Cell, not the first cell of row 1.
    return column >= 0 && at < m_rowStart[row + 1] ? m_cells[at] : Cell {};
}

// Overwrites a cell the row already has; it cannot lengthen a row. It neither tells the views nor
// sorts again: cellsChanged does the telling, once for many cells.
void ResultTableModel::setStoredCell(int storedRow, int column, Cell cell)
{
    const auto row = static_cast<std::size_t>(storedRow);
    const std::size_t at = m_rowStart[row] + static_cast<std::size_t>(column);
    Q_ASSERT(at < m_rowStart[row + 1]);
    m_cells[at] = cell;
    ++m_contentSerial;
    ++m_layoutSerial;
}

void ResultTableModel::cellsChanged(int firstColumn, int lastColumn)
{
    if (rowCount() > 0 && firstColumn <= lastColumn && lastColumn < columnCount())
        emit dataChanged(index(0, firstColumn), index(rowCount() - 1, lastColumn));
}

int ResultTableModel::rowCount(const QModelIndex& parent) const
{
    // Counts the rows on show, without those waiting for flush. A valid parent is a cell, and
    // cells have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_order.size());
}

int ResultTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_headers.size());
}

QVariant ResultTableModel::value(const Cell& cell) const
{
    switch (cell.kind) {
        case Kind::Integer:
            return QVariant::fromValue(static_cast<qlonglong>(cell.integer));
        case Kind::Real:
            return QVariant(cell.real);
        case Kind::Text:
            return m_texts.at(cell.text);
        // Both kinds read as an invalid QVariant; only the cell's kind tells them apart.
        case Kind::Absent:
        case Kind::None:
            break;
    }
    return {};
}

QVariant ResultTableModel::data(const QModelIndex& index, int role) const
{
    // Also rejects indexes out of range or of another model, before the row is looked up in
    // m_order.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const int stored = storedRowOf(index.row());
    switch (role) {
        case Qt::DisplayRole:
            return value(storedCell(stored, index.column()));
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(static_cast<int>(alignmentOf(index.column())));
        case Qt::UserRole:
            if (index.column() == 0)
                return m_paths[static_cast<std::size_t>(stored)];
            break;
        case RankKeyRole:
            if (index.column() == 0) {
                const QString& path = m_paths[static_cast<std::size_t>(stored)];
                // A row without a path is keyed by its stored number, such as "#4", which stays
                // the same when the table is sorted.
                return path.isEmpty() ? u"#%1"_s.arg(stored) : path;
            }
            break;
        default:
            break;
    }
    return {};
}

QVariant ResultTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section >= 0 && section < columnCount()) {
        if (role == Qt::DisplayRole)
            return m_headers.at(section);
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(static_cast<int>(alignmentOf(section)));
        return {};
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags ResultTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

Qt::Alignment ResultTableModel::alignmentOf(int column) const
{
    return column < m_alignments.size() ? m_alignments.at(column) : Qt::AlignLeft | Qt::AlignVCenter;
}

// Orders two cells for sort, which keeps Absent cells out: past the checks for None, what is not a
// number on the left is read as text.
bool ResultTableModel::lessThan(const Cell& left, const Cell& right) const
{
    // A cell without a value sorts below every value.
    if (right.kind == Kind::None)
        return false;
    if (left.kind == Kind::None)
        return true;
    if (left.kind == Kind::Integer && right.kind == Kind::Integer)
        return left.integer < right.integer;
    // A text on the right is read as a number, and counts as 0 if it is none.
    if (isNumber(left))
        return asDouble(left) < (isNumber(right) ? asDouble(right) : m_texts.at(right.text).toDouble());
    // Text against text by code units, case-sensitive, as the tables have always ordered names.
    const QString& text = m_texts.at(left.text);
    return text.compare(right.kind == Kind::Text ? m_texts.at(right.text) : value(right).toString()) < 0;
}

void ResultTableModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= columnCount())
        return;
    // Brings waiting rows in, so that m_order covers every stored row; shownAt below relies on
    // that.
    flush();
    m_sortColumn = column;
    m_sortOrder = order;
    // Sorting changes the order but no cell, so m_contentSerial stays as it is; flush,
    // setStoredCell and clearRows raise both.
    ++m_layoutSerial;

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Read after the signal, since views may make persistent indexes in answer to it. Their stored
    // rows are noted while m_order still has the old order.
    const QModelIndexList before = persistentIndexList();
    std::vector<int> storedBefore;
    storedBefore.reserve(static_cast<std::size_t>(before.size()));
    for (const QModelIndex& index : before)
        storedBefore.push_back(storedRowOf(index.row()));

    // Rows without a cell go last, in their order; the rest sort stably by value. The values are
    // gathered next to their rows first, so that the comparisons read one array.
    std::vector<std::pair<Cell, int>> keyed;
    keyed.reserve(m_order.size());
    std::vector<int> absent;
    bool allIntegers = true;
    for (int stored : m_order) {
        const Cell cell = storedCell(stored, column);
        if (cell.kind == Kind::Absent) {
            absent.push_back(stored);
            continue;
        }
        allIntegers = allIntegers && cell.kind == Kind::Integer;
        keyed.emplace_back(cell, stored);
    }
    const bool ascending = order == Qt::AscendingOrder;
    if (allIntegers)
        std::stable_sort(keyed.begin(), keyed.end(), [ascending](const auto& a, const auto& b) {
            // Descending swaps the operands instead of reversing the result, so equal rows keep
            // their order both ways.
            return ascending ? a.first.integer < b.first.integer : b.first.integer < a.first.integer;
        });
    else
        std::stable_sort(keyed.begin(), keyed.end(), [this, ascending](const auto& a, const auto& b) {
            // Cells of kind None thus come first ascending and last descending, unlike Absent
            // ones, which are last in both.
            return ascending ? lessThan(a.first, b.first) : lessThan(b.first, a.first);
        });
    // keyed and absent together hold each row of m_order once, so they fill it exactly.
    auto next = m_order.begin();
    for (const auto& [cell, stored] : keyed)
        *next++ = stored;
    std::copy(absent.begin(), absent.end(), next);

    if (!before.isEmpty()) {
        // The reverse of m_order: if that is 2, 0, 1, then shownAt is 1, 2, 0, and an index on
        // stored row 0 moves to shown row 1.
        std::vector<int> shownAt(m_order.size());
        for (std::size_t row = 0; row < m_order.size(); ++row)
            shownAt[static_cast<std::size_t>(m_order[row])] = static_cast<int>(row);
        QModelIndexList after;
        after.reserve(before.size());
        for (qsizetype i = 0; i < before.size(); ++i)
            after.append(index(shownAt[static_cast<std::size_t>(storedBefore[static_cast<std::size_t>(i)])],
                               before[i].column()));
        // Done before layoutChanged, so that selections and the current cell follow their rows
        // when the views take up the new order.
        changePersistentIndexList(before, after);
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
