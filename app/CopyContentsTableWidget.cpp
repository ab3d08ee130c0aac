#include "CopyContentsTableWidget.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QHeaderView>
#include <QKeyEvent>
#include <QSet>
#include <QStringList>
#include <QUrl>
#include <algorithm>
#include <climits>

CopyContentsTableWidget::CopyContentsTableWidget(QWidget* parent)
    : QTableWidget(parent)
{
    // Every other key is swallowed below; without this Tab would be swallowed too and trap the
    // keyboard focus inside the table.
    setTabKeyNavigation(false);
}

QString CopyContentsTableWidget::selectedBlockText() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return {};

    // Work in visual positions so the block follows what the table shows after sorting.
    const QHeaderView* rowHeader = verticalHeader();
    const QHeaderView* columnHeader = horizontalHeader();
    int top = INT_MAX, bottom = -1, left = INT_MAX, right = -1;
    QSet<QPair<int, int>> chosen;
    for (const QModelIndex& index : selected) {
        const int visualRow = rowHeader->visualIndex(index.row());
        const int visualColumn = columnHeader->visualIndex(index.column());
        top = std::min(top, visualRow);
        bottom = std::max(bottom, visualRow);
        left = std::min(left, visualColumn);
        right = std::max(right, visualColumn);
        chosen.insert({index.row(), index.column()});
    }

    QString text;
    QStringList fields;
    for (int visualColumn = left; visualColumn <= right; ++visualColumn) {
        const QTableWidgetItem* header = horizontalHeaderItem(columnHeader->logicalIndex(visualColumn));
        fields.append(header ? header->text() : QString());
    }
    text += fields.join(u'\t') + u'\n';

    for (int visualRow = top; visualRow <= bottom; ++visualRow) {
        const int row = rowHeader->logicalIndex(visualRow);
        fields.clear();
        for (int visualColumn = left; visualColumn <= right; ++visualColumn) {
            const int column = columnHeader->logicalIndex(visualColumn);
            const QTableWidgetItem* cell = item(row, column);
            fields.append(cell && chosen.contains({row, column}) ? cell->text() : QString());
        }
        text += fields.join(u'\t') + u'\n';
    }
    return text;
}

void CopyContentsTableWidget::copyTableItems()
{
    const QString text = selectedBlockText();
    if (text.isEmpty())
        return;
    QApplication::clipboard()->setText(text);
}

void CopyContentsTableWidget::fileNameClicked(int row, int column)
{
    if (column != 0)
        return;
    const QTableWidgetItem* cell = item(row, 0);
    if (!cell)
        return;
    const QString path = cell->data(Qt::UserRole).toString();
    if (path.isEmpty())
        return;
    // The path travels as one argument to the platform opener, never through a shell.
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void CopyContentsTableWidget::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy))
        copyTableItems();
    else if (event->matches(QKeySequence::SelectAll))
        selectAll();
    // Every other key ends here: the results are not navigated or searched by keyboard.
    event->accept();
}
