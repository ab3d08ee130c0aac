// What assistive technology sees of a result table with one column per keyword: the table as one
// object whose description reads the current row (its file and keywords), rather than a cell object
// for each of rows x columns, which a screen reader's bridge builds anew after every sort and which
// kept the window busy for minutes on wide tables. GUI thread.
#pragma once

#include <QAccessibleWidget>

class CopyContentsTableWidget;

class RowSummaryAccessible : public QAccessibleWidget
{
public:
    explicit RowSummaryAccessible(CopyContentsTableWidget* table);

    // Name: the table's accessible name; Description: the current row's cells that have a value,
    // "file.txt: alpha, beta", or how many rows there are when none is current.
    QString text(QAccessible::Text t) const override;

    // Gives tables whose accessibleRole property is "rowSummary" this interface. Installed once.
    static void installFactory();
};
