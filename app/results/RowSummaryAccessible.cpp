/*
 * Describes a table to assistive technology as one line of text about its current row, built anew
 * from the cells at each request. The factory picks the tables that get this interface by a
 * property and leaves other objects to Qt's usual handling.
 */
#include "results/RowSummaryAccessible.h"

#include "results/CopyContentsTableWidget.h"

using namespace Qt::Literals::StringLiterals;

RowSummaryAccessible::RowSummaryAccessible(CopyContentsTableWidget* table)
    : QAccessibleWidget(table, QAccessible::Table)
{ }

QString RowSummaryAccessible::text(QAccessible::Text t) const
{
    const auto* table = static_cast<const CopyContentsTableWidget*>(widget());
    // Only the description is special; the name and the other texts come from the base class.
    if (t != QAccessible::Description)
        return QAccessibleWidget::text(t);
    const int row = table->currentRow();
    // Without a current row currentRow is -1, and a table of 12 rows reads "12 rows".
    if (row < 0)
        return u"%1 rows"_s.arg(table->rowCount());
    QStringList values;
    // Column 0 is left to the front of the sentence; hidden columns, such as a helper column for
    // sorting, are not read out.
    for (int column = 1; column < table->columnCount(); ++column) {
        if (!table->isColumnHidden(column) && table->hasCell(row, column))
            values << table->cellText(row, column);
    }
    return table->cellText(row, 0) + u": "_s + values.join(u", "_s);
}

void RowSummaryAccessible::installFactory()
{
    // A static local is initialised once, so further calls do not register the factory again.
    static const bool installed = [] {
        QAccessible::installFactory([](const QString&, QObject* object) -> QAccessibleInterface* {
            auto* table = qobject_cast<CopyContentsTableWidget*>(object);
            // Returning null lets Qt go on to its other factories. Qt keeps an interface once
            // made, so the property has to be set before the table's first accessibility query.
            if (table == nullptr || table->property("accessibleRole").toString() != u"rowSummary"_s)
                return nullptr;
            return new RowSummaryAccessible(table);
        });
        return true;
    }();
    Q_UNUSED(installed);
}
