// The rows of one result table, kept compact (numbers as numbers, each text once) so that a run over
// a hundred thousand target files fits in the window; sorted in place, stably. GUI thread only.
#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class ResultTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // Under Qt::UserRole column 0 gives a row's full path (empty when it has none); under
    // RankKeyRole the key that ties a file's rows in two tables together: the path, or for a row
    // without one "#" and its place in the order the rows arrived.
    static constexpr int RankKeyRole = Qt::UserRole + 1;

    // One cell. Absent is no cell at all: it shows and copies as nothing and sorts after every
    // other row in both orders. None is a cell without a value (a measure the run could not give):
    // it sorts below every value.
    struct Cell
    {
        enum class Kind : std::uint8_t { Absent, None, Integer, Real, Text };
        Kind kind = Kind::Absent;
        union {
            qint64 integer = 0;
            double real;
            qint32 text; // into the model's texts
        };

        static Cell none() { return withKind(Kind::None); }
        static Cell ofInteger(qint64 value)
        {
            Cell cell = withKind(Kind::Integer);
            cell.integer = value;
            return cell;
        }
        static Cell ofReal(double value)
        {
            Cell cell = withKind(Kind::Real);
            cell.real = value;
            return cell;
        }

    private:
        static Cell withKind(Kind kind)
        {
            Cell cell;
            cell.kind = kind;
            return cell;
        }
    };

    explicit ResultTableModel(QObject* parent = nullptr);

    // The columns' headers and alignments (cells and headers alike); extra alignments are ignored,
    // missing ones are left-aligned. Columns beyond a row's cells are absent in that row.
    void setColumns(const QStringList& headers, const QList<Qt::Alignment>& alignments);
    void appendColumns(const QStringList& headers, Qt::Alignment alignment);
    // Keeps the first count columns.
    void truncateColumns(int count);

    // A text cell; equal texts are stored once.
    Cell textCell(std::string_view utf8);
    Cell textCell(const QString& text);
    // A text cell for a text that no other cell repeats (a file's name): stored without the
    // look-up, which a row of each of a hundred thousand files would pay for nothing.
    Cell uniqueTextCell(std::string_view utf8);

    // Appends a row in arrival order, with path as its full path (empty: none). The row shows at the
    // bottom, or in its sorted place while sorting is kept, with the next batch: when control
    // returns to the event loop, or at flush(). Returns the row's place in arrival order, which
    // storedCell and setStoredCell take.
    int appendRow(std::span<const Cell> cells, const QString& path = {});
    int appendRow(std::initializer_list<Cell> cells, const QString& path = {})
    {
        return appendRow(std::span<const Cell>(cells.begin(), cells.size()), path);
    }
    // Shows the rows appended since the last batch, in one insertion.
    void flush();
    // Removes every row and forgets the texts; columns stay.
    void clearRows();

    // While keepSorted is on, each batch is sorted into place by the last sort's column and order.
    void setKeepSorted(bool keepSorted) { m_keepSorted = keepSorted; }

    // A shown row's place in arrival order.
    int storedRowOf(int row) const { return m_order[static_cast<std::size_t>(row)]; }
    // The cell at a shown row, or at a row in arrival order.
    Cell cellAt(int row, int column) const { return storedCell(storedRowOf(row), column); }
    Cell storedCell(int storedRow, int column) const;
    // Replaces a cell of a row in arrival order; column must lie inside the row's cells. Neither
    // re-sorts nor tells the views, which a change of many cells pays once: call sort() or
    // cellsChanged() after.
    void setStoredCell(int storedRow, int column, Cell cell);
    // Tells the views that the cells of the columns changed in every row, after setStoredCell.
    void cellsChanged(int firstColumn, int lastColumn);
    // Serials that change with every change of the rows or their cells (contentSerial), and of
    // those or the rows' order (layoutSerial), so that a caller can tell the table is as it left it.
    quint64 contentSerial() const { return m_contentSerial; }
    quint64 layoutSerial() const { return m_layoutSerial; }
    // Rows appended, shown or not.
    int storedRowCount() const { return static_cast<int>(m_rowStart.size()) - 1; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // A stable sort: rows with equal values keep the order they had, and rows without a cell in the
    // column go last in their order, whichever the direction. Remembers column and order for the
    // batches kept sorted.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // A cell's value as Qt::DisplayRole gives it: invalid for Absent and None.
    QVariant value(const Cell& cell) const;

private:
    bool lessThan(const Cell& left, const Cell& right) const;
    Qt::Alignment alignmentOf(int column) const;

    QStringList m_headers;
    QList<Qt::Alignment> m_alignments;
    // The cells of every row in arrival order, one after the other: row r's run from m_rowStart[r]
    // up to m_rowStart[r + 1].
    std::vector<Cell> m_cells;
    std::vector<std::size_t> m_rowStart {0};
    std::vector<QString> m_paths; // a row without a path has an empty one
    QStringList m_texts;
    // The interned texts by their UTF-8 bytes, so that a look-up converts nothing.
    struct TextHash
    {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view> {}(text); }
    };
    std::unordered_map<std::string, qint32, TextHash, std::equal_to<>> m_textIds;
    // The shown rows, top to bottom, as places in arrival order.
    std::vector<int> m_order;
    QTimer m_batchTimer;
    bool m_keepSorted = false;
    quint64 m_contentSerial = 0;
    quint64 m_layoutSerial = 0;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
