/*
 * Holds the hits of one concordance search and lets them be re-sorted while more files are still
 * coming in. Rows are stored in arrival order and stay where they are; a separate list of indices
 * says which stored row stands at each table row, so sorting rearranges that list alone. start()
 * has to come first, because it sets the file list that the rows' file numbers index; addFile()
 * then appends rows and, under a word sort, merges them into place. The row methods take display
 * rows, so a row number kept by a caller may mean another line after the next insert or sort.
 */
#include "concordance/ConcordanceModel.h"

#include "run/AnalysisTypes.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr Qt::Alignment LEFT = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment RIGHT = Qt::AlignRight | Qt::AlignVCenter;

} // namespace

ConcordanceModel::ConcordanceModel(QObject* parent)
    : QAbstractTableModel(parent)
{ }

// The sort order is not reset, so a new search comes up sorted the way the last one was.
void ConcordanceModel::start(const std::vector<std::string>& files, bool values)
{
    // A full reset is needed because the number of columns can change too, not just the rows;
    // views drop their selection with it.
    beginResetModel();
    m_values = values;
    m_paths.clear();
    m_baseNames.clear();
    // Base names are worked out once per file here, since the table asks for them at each repaint
    // of a row.
    for (const std::string& path : files) {
        m_paths.push_back(QString::fromStdString(path));
        m_baseNames.push_back(QString::fromStdString(zz::makeFileRef(path).baseName));
    }
    m_rows.clear();
    m_shown.clear();
    m_lineCount = 0;
    m_problemCount = 0;
    endResetModel();
}

void ConcordanceModel::addFile(const zz::ConcordanceFile& file)
{
    // path() and displayText() index the file lists with this number unchecked, so a row with a
    // number out of range must not get in.
    if (file.file >= m_paths.size())
        return;
    std::vector<Row> added;
    // A problem gives one row whatever lines came with it, and that row does not use up any of the
    // line limit.
    if (file.problem) {
        Row row;
        row.file = file.file;
        row.left = QString::fromStdString(*file.problem);
        row.problem = true;
        added.push_back(std::move(row));
    } else {
        for (const zz::ConcordanceLine& line : file.lines) {
            // m_lineCount grows only further down, so the lines gathered here are added to it:
            // with 9,990 lines held and 25 arriving, the loop stops after 10.
            if (m_lineCount + static_cast<int>(added.size()) >= kMaxLines)
                break;
            Row row;
            row.file = file.file;
            row.line = static_cast<qint64>(line.line);
            row.begin = static_cast<qint64>(line.begin);
            row.end = static_cast<qint64>(line.end);
            row.left = QString::fromStdString(line.left);
            row.hit = QString::fromStdString(line.hit);
            row.right = QString::fromStdString(line.right);
            row.value = QString::fromStdString(line.value);
            row.leftWord = line.leftWord;
            row.rightWord = line.rightWord;
            added.push_back(std::move(row));
        }
    }
    // A file without hits leaves no row, and beginInsertRows() must not be given a last row before
    // the first.
    if (added.empty())
        return;

    const std::size_t first = m_shown.size();
    // New rows go in at the end as one block whatever the order: 3 rows after 5 are announced as 5
    // to 7. Their sorted places may be scattered, so moving them there is a separate layout
    // change.
    beginInsertRows({}, static_cast<int>(first), static_cast<int>(first + added.size() - 1));
    for (Row& row : added) {
        if (row.problem)
            ++m_problemCount;
        else
            ++m_lineCount;
        m_shown.push_back(static_cast<int>(m_rows.size()));
        m_rows.push_back(std::move(row));
    }
    endInsertRows();
    // Rows arrive in file order, so only a sort by word has to place them.
    if (m_order != Order::File)
        reorder(first);
}

void ConcordanceModel::setOrder(Order order)
{
    if (order == m_order)
        return;
    m_order = order;
    // The list is still in the old order, so no part of it counts as sorted and the merge has an
    // empty first half.
    reorder(0);
}

// Compares two stored rows by their indices in m_rows, not by display rows. Used for the word
// orders only; File order needs no look at the rows.
bool ConcordanceModel::before(int a, int b) const
{
    const Row& x = m_rows[static_cast<std::size_t>(a)];
    const Row& y = m_rows[static_cast<std::size_t>(b)];
    // A file that could not be searched stays in sight at the top.
    if (x.problem != y.problem)
        return x.problem;
    const bool left = m_order == Order::LeftWord;
    // The words are compared byte by byte without regard to locale, and an empty word comes before
    // any other.
    const int c = (left ? x.leftWord : x.rightWord).compare(left ? y.leftWord : y.rightWord);
    if (c != 0)
        return c < 0;
    return a < b; // rows are stored in file order
}

// Follows Qt's sequence for a layout change: announce it, rearrange, move the persistent indexes,
// then report it. Views keep their selection only if the indexes are moved before layoutChanged.
void ConcordanceModel::reorder(std::size_t sortedUpTo)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes still hold display rows from before the sort, and this copy is what tells
    // which line each of them meant.
    const std::vector<int> old = m_shown;
    if (m_order == Order::File) {
        // The indices are arrival positions, so sorting them as plain numbers restores file order.
        std::sort(m_shown.begin(), m_shown.end());
    } else {
        // The rows already on show are in order: sorting the new ones and merging them in keeps
        // a streaming search linear in the rows on show.
        const auto less = [this](int a, int b) {
            return before(a, b);
        };
        const auto middle = m_shown.begin() + static_cast<std::ptrdiff_t>(sortedUpTo);
        // inplace_merge() needs both halves sorted by the same comparison. With 100 rows on show
        // and 5 new, only the last 5 are sorted before the merge.
        std::sort(middle, m_shown.end(), less);
        std::inplace_merge(m_shown.begin(), middle, m_shown.end(), less);
    }
    // The selection and the current row follow their lines.
    const QModelIndexList from = persistentIndexList();
    if (!from.isEmpty()) {
        // The inverse of m_shown: stored row to display row. If the order goes from 0, 1, 2 to 2,
        // 0, 1, rowOf is 1, 2, 0, and an index on row 2 moves to rowOf[2], which is row 0.
        std::vector<int> rowOf(m_rows.size());
        for (std::size_t row = 0; row < m_shown.size(); ++row)
            rowOf[static_cast<std::size_t>(m_shown[row])] = static_cast<int>(row);
        QModelIndexList to;
        to.reserve(from.size());
        for (const QModelIndex& index : from)
            to << this->index(rowOf[static_cast<std::size_t>(old[static_cast<std::size_t>(index.row())])],
                              index.column());
        changePersistentIndexList(from, to);
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

bool ConcordanceModel::isProblem(int row) const
{
    return row >= 0 && row < rowCount() && rowAt(row).problem;
}

QList<int> ConcordanceModel::problemRows() const
{
    QList<int> rows;
    // Spares a scan of up to 10,000 rows after each insert in the usual case. In file order
    // problem rows can stand anywhere, so otherwise the whole table is looked through.
    if (m_problemCount == 0)
        return rows;
    for (int row = 0; row < rowCount(); ++row) {
        if (rowAt(row).problem)
            rows << row;
    }
    return rows;
}

QString ConcordanceModel::path(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    return m_paths[rowAt(row).file];
}

// A result of 0 can also mean a problem row or a row out of range, so callers rule those out
// first.
qint64 ConcordanceModel::hitBegin(int row) const
{
    return row >= 0 && row < rowCount() ? rowAt(row).begin : 0;
}

qint64 ConcordanceModel::hitEnd(int row) const
{
    return row >= 0 && row < rowCount() ? rowAt(row).end : 0;
}

QString ConcordanceModel::displayText(const Row& row, int column) const
{
    switch (column) {
        case FileColumn:
            return m_baseNames[row.file];
        case LineColumn:
            return row.problem ? QString() : QString::number(row.line);
        case LeftColumn:
            return row.left;
        case HitColumn:
            return row.hit;
        case RightColumn:
            return row.right;
        case ValueColumn:
            return row.value;
        default:
            return {};
    }
}

// Takes its own copy of the list to sort it into display order. Rows out of range are skipped,
// while a row listed twice is written twice.
QString ConcordanceModel::rowsText(QList<int> rows) const
{
    std::sort(rows.begin(), rows.end());
    QStringList fields;
    for (int column = 0; column < columnCount(); ++column)
        fields << headerData(column, Qt::Horizontal).toString();
    QString text = fields.join(u'\t') + u'\n';
    for (int row : rows) {
        if (row < 0 || row >= rowCount())
            continue;
        fields.clear();
        for (int column = 0; column < columnCount(); ++column)
            fields << displayText(rowAt(row), column);
        text += fields.join(u'\t') + u'\n';
    }
    return text;
}

int ConcordanceModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_shown.size());
}

// Works because ValueColumn is the last real column: leaving it out gives 5 columns, showing it
// gives 6. A column added after it would be hidden along with it.
int ConcordanceModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : (m_values ? ColumnCount : ValueColumn);
}

QVariant ConcordanceModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const Row& row = rowAt(index.row());
    const int column = index.column();
    switch (role) {
        case Qt::DisplayRole:
            // Passed as a number, which the view's delegate formats for its locale; copied text
            // takes plain digits from displayText() instead.
            if (column == LineColumn)
                return row.problem ? QVariant() : QVariant::fromValue(static_cast<qlonglong>(row.line));
            return displayText(row, column);
        case Qt::ToolTipRole:
            if (column == FileColumn)
                return m_paths[row.file];
            if (row.problem)
                return row.left;
            if (column == ValueColumn)
                return row.value;
            if (column != LineColumn)
                return row.left + row.hit + row.right;
            return {};
        case Qt::TextAlignmentRole:
            // Right alignment sets the left context against the hit. A problem message in the same
            // column reads from its start, and the panel's delegate tells the two apart by this
            // alignment.
            if (column == LineColumn || (column == LeftColumn && !row.problem))
                return static_cast<int>(RIGHT);
            return static_cast<int>(LEFT);
        case Qt::FontRole:
            if (column == HitColumn && !row.problem) {
                QFont bold;
                bold.setBold(true);
                return bold;
            }
            return {};
        case Qt::ForegroundRole:
            if (row.problem)
                return QBrush(QColor(Qt::darkRed));
            return {};
        default:
            return {};
    }
}

QVariant ConcordanceModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
        case FileColumn:
            return u"File"_s;
        case LineColumn:
            return u"Line"_s;
        case LeftColumn:
            return u"Left"_s;
        case HitColumn:
            return u"Hit"_s;
        case RightColumn:
            return u"Right"_s;
        case ValueColumn:
            return m_values ? QVariant(u"Value"_s) : QVariant();
        default:
            return {};
    }
}
