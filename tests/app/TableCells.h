// Shared by the window tests: a result table's cell read through the table, where a table widget's
// item used to be read, so that the tests check what they always checked. GUI thread.
#pragma once

#include "results/CopyContentsTableWidget.h"

#include <QString>
#include <QVariant>
#include <cstddef>

class TableCell
{
public:
    TableCell(const CopyContentsTableWidget* table, int row, int column)
        : m_table(table)
        , m_row(row)
        , m_column(column)
    { }

    // False where the row has no cell in the column, as a missing item was null.
    explicit operator bool() const { return m_table->hasCell(m_row, m_column); }
    friend bool operator==(const TableCell& cell, std::nullptr_t) { return !cell; }
    const TableCell* operator->() const { return this; }

    QString text() const { return m_table->cellText(m_row, m_column); }
    QVariant data(int role) const { return m_table->cellData(m_row, m_column, role); }
    int textAlignment() const { return m_table->cellData(m_row, m_column, Qt::TextAlignmentRole).toInt(); }

private:
    const CopyContentsTableWidget* m_table;
    int m_row;
    int m_column;
};

inline TableCell cellOf(const CopyContentsTableWidget* table, int row, int column)
{
    return TableCell(table, row, column);
}

// A header's alignment, as the header item gave it.
inline int headerAlignment(const CopyContentsTableWidget* table, int column)
{
    return table->model()->headerData(column, Qt::Horizontal, Qt::TextAlignmentRole).toInt();
}
