// The lines of a concordance search as a table model, in file order or sorted by the word left or
// right of the hit. GUI thread only.
#pragma once

#include "concordance/Concordance.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <string>
#include <vector>

// The lines of one search as a table: File, Line, Left, Hit, Right, and for annotated files whose
// layer counted is not the word form, Value (the hit's lemma, tag, ...). A file that could not be
// searched is one row with its message in the Left column. Rows arrive in file order and are kept
// in it or sorted by the first word left or right of the hit; ties keep file order.
class ConcordanceModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // ValueColumn is there only while the model shows values.
    enum Column { FileColumn, LineColumn, LeftColumn, HitColumn, RightColumn, ValueColumn, ColumnCount };
    enum class Order { File, LeftWord, RightWord };
    // More lines would only slow the table down without telling the reader more.
    static constexpr int kMaxLines = 10000;

    explicit ConcordanceModel(QObject* parent = nullptr);

    // Empties the model for a search of these files (file numbers index into them), with the Value
    // column when values is true.
    void start(const std::vector<std::string>& files, bool values = false);
    bool showsValues() const { return m_values; }
    // Appends a file's lines, as many as still fit, or its problem row.
    void addFile(const zz::ConcordanceFile& file);
    void setOrder(Order order);
    Order order() const { return m_order; }

    int lineCount() const { return m_lineCount; }
    bool isProblem(int row) const;
    // The rows holding a problem, in display order.
    QList<int> problemRows() const;
    // The full path of the row's file, and the hit's bytes in the file's decoded text (an annotated
    // file's running text).
    QString path(int row) const;
    qint64 hitBegin(int row) const;
    qint64 hitEnd(int row) const;
    // The rows as tab-separated text: a header line, then a line per row as shown.
    QString rowsText(QList<int> rows) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct Row
    {
        std::size_t file = 0;
        qint64 line = 0;
        qint64 begin = 0, end = 0;
        QString left, hit, right, value; // a problem row: its message in left
        std::string leftWord, rightWord;
        bool problem = false;
    };

    const Row& rowAt(int row) const { return m_rows[static_cast<std::size_t>(m_shown[static_cast<std::size_t>(row)])]; }
    QString displayText(const Row& row, int column) const;
    bool before(int a, int b) const;
    // Puts m_shown in the current order: rows from sortedUpTo on are new and are merged in.
    void reorder(std::size_t sortedUpTo);

    std::vector<QString> m_paths, m_baseNames;
    std::vector<Row> m_rows; // in file order, as they arrived
    std::vector<int> m_shown; // indices into m_rows in display order
    int m_lineCount = 0;
    int m_problemCount = 0;
    Order m_order = Order::File;
    bool m_values = false;
};
