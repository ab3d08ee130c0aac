/*
 * Turns a table view into plain export data. The view's headers give the order of columns and
 * rows, the model gives the values, and each value passes through the cell conversion, which
 * chooses between number, text and empty.
 */
#include "results/TableExportData.h"

#include <QHeaderView>
#include <QTableView>

zz::ExportCell exportCell(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    // The stored type decides, not the look of the text: a string "12" falls to the default branch
    // and stays text.
    switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Long:
        case QMetaType::Short:
        case QMetaType::UShort:
            return static_cast<std::int64_t>(value.toLongLong());
        // Unsigned 64-bit values beyond the signed range would wrap; the tables never hold them.
        case QMetaType::ULongLong:
        case QMetaType::ULong:
            return static_cast<std::int64_t>(value.toULongLong());
        // A float is widened to double, which keeps its exact value.
        case QMetaType::Double:
        case QMetaType::Float:
            return value.toDouble();
        default:
            return value.toString().toStdString();
    }
}

zz::ExportTable exportTable(const QTableView* view, const std::string& name)
{
    const QAbstractItemModel* model = view->model();
    const QHeaderView* columnHeader = view->horizontalHeader();
    const QHeaderView* rowHeader = view->verticalHeader();

    // Headers count by place on screen, the model by logical index. With the sections shown in the
    // order 2, 0, 1 and column 0 hidden, the list becomes 2, 1. Header texts and cells both follow
    // this list, which keeps them aligned.
    QList<int> columns; // logical, in display order
    for (int visual = 0; visual < model->columnCount(); ++visual) {
        const int column = columnHeader->logicalIndex(visual);
        if (column >= 0 && !view->isColumnHidden(column))
            columns.append(column);
    }

    zz::ExportTable table;
    table.name = name;
    for (int column : columns)
        table.header.push_back(model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString().toStdString());
    table.rows.reserve(static_cast<std::size_t>(model->rowCount()));
    for (int visual = 0; visual < model->rowCount(); ++visual) {
        // Sorting reorders the model's own rows, while moved sections exist only in the header, so
        // the row is looked up there as well.
        const int row = rowHeader->logicalIndex(visual);
        std::vector<zz::ExportCell> cells;
        cells.reserve(static_cast<std::size_t>(columns.size()));
        for (int column : columns)
            cells.push_back(exportCell(model->data(model->index(row, column), Qt::DisplayRole)));
        table.rows.push_back(std::move(cells));
    }
    return table;
}
