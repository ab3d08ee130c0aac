/*
 * Shows the rows of a ResultTableModel, copies the selected block as text and opens the file
 * behind a row. The model holds back newly added rows for a moment, so the methods that take or
 * count rows call its flush first; row numbers then refer to the order on show, which a flush may
 * change when the table is kept sorted. Copying has one static routine that works on any table
 * view, used by both the key handling and copyTableItems. Clicks and moves of the current cell are
 * passed on as plain row and column numbers.
 */
#include "results/CopyContentsTableWidget.h"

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
    : QTableView(parent)
    , m_model(new ResultTableModel(this))
{
    setModel(m_model);
    // Every other key is swallowed below; without this Tab would be swallowed too and trap the
    // keyboard focus inside the table.
    setTabKeyNavigation(false);
    connect(this, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { emit cellClicked(index.row(), index.column()); });
    // Has to follow setModel, which gives the view the selection model connected to here.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex& previous) {
                emit currentCellChanged(current.row(), current.column(), previous.row(), previous.column());
            });
}

QString CopyContentsTableWidget::selectedBlockText() const
{
    m_model->flush();
    return selectedBlockText(this);
}

// Finds the smallest rectangle around the selection, then writes the header line and one line for
// each row in it. It knows nothing of rows held back by a model; the member overload flushes those
// before calling it.
QString CopyContentsTableWidget::selectedBlockText(const QTableView* view)
{
    const QItemSelectionModel* selection = view->selectionModel();
    const QAbstractItemModel* model = view->model();
    if (selection == nullptr || model == nullptr || !selection->hasSelection())
        return {};

    // Work in visual positions so the block follows what the table shows after sorting. The
    // selection's ranges bound the block without listing every cell of a large selection.
    const QHeaderView* rowHeader = view->verticalHeader();
    const QHeaderView* columnHeader = view->horizontalHeader();
    const QItemSelection ranges = selection->selection();
    // Starting values beyond either end, so the first position found replaces them; bottom still
    // at -1 means that no row was found.
    int top = INT_MAX, bottom = -1, left = INT_MAX, right = -1;
    for (const QItemSelectionRange& range : ranges) {
        // The two end rows are enough while the row header is in its original order. Columns are
        // looked at one by one, since a moved column can lie outside the positions of the range's
        // ends.
        for (int row : {range.top(), range.bottom()}) {
            top = std::min(top, rowHeader->visualIndex(row));
            bottom = std::max(bottom, rowHeader->visualIndex(row));
        }
        for (int column = range.left(); column <= range.right(); ++column) {
            left = std::min(left, columnHeader->visualIndex(column));
            right = std::max(right, columnHeader->visualIndex(column));
        }
    }
    // Rows moved on the header break the ranges' order; then every selected row bounds the block.
    if (rowHeader->sectionsMoved()) {
        for (const QModelIndex& index : selection->selectedIndexes()) {
            top = std::min(top, rowHeader->visualIndex(index.row()));
            bottom = std::max(bottom, rowHeader->visualIndex(index.row()));
        }
    }
    if (bottom < 0)
        return {};

    QString text;
    QStringList fields;
    for (int visualColumn = left; visualColumn <= right; ++visualColumn)
        fields.append(model->headerData(columnHeader->logicalIndex(visualColumn), Qt::Horizontal).toString());
    text += fields.join(u'\t') + u'\n';

    const QModelIndex root = view->rootIndex();
    for (int visualRow = top; visualRow <= bottom; ++visualRow) {
        const int row = rowHeader->logicalIndex(visualRow);
        fields.clear();
        for (int visualColumn = left; visualColumn <= right; ++visualColumn) {
            const QModelIndex index = model->index(row, columnHeader->logicalIndex(visualColumn), root);
            // An unselected cell still takes up its field, which keeps the columns aligned: with
            // only the top left and bottom right of a 2 by 2 block selected, the lines are "a",
            // tab, nothing and nothing, tab, "d".
            fields.append(ranges.contains(index) ? index.data(Qt::DisplayRole).toString() : QString());
        }
        text += fields.join(u'\t') + u'\n';
    }
    return text;
}

// Copy counts as handled even when nothing is selected; the clipboard then keeps what it had.
bool CopyContentsTableWidget::handleCopyKeys(QTableView* view, QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        const QString text = selectedBlockText(view);
        if (!text.isEmpty())
            QApplication::clipboard()->setText(text);
        return true;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        view->selectAll();
        return true;
    }
    return false;
}

void CopyContentsTableWidget::copyTableItems()
{
    const QString text = selectedBlockText();
    if (text.isEmpty())
        return;
    QApplication::clipboard()->setText(text);
}

int CopyContentsTableWidget::rowCount() const
{
    m_model->flush();
    return m_model->rowCount();
}

// A row or column outside the table makes an invalid index, whose data is an invalid QVariant.
QVariant CopyContentsTableWidget::cellData(int row, int column, int role) const
{
    m_model->flush();
    return m_model->index(row, column).data(role);
}

bool CopyContentsTableWidget::hasCell(int row, int column) const
{
    m_model->flush();
    // The range is checked before cellAt is asked. A cell of kind None, present but without a
    // value, still counts as a cell.
    if (row < 0 || row >= m_model->rowCount() || column < 0 || column >= m_model->columnCount())
        return false;
    return m_model->cellAt(row, column).kind != ResultTableModel::Cell::Kind::Absent;
}

QString CopyContentsTableWidget::headerText(int column) const
{
    return m_model->headerData(column, Qt::Horizontal).toString();
}

void CopyContentsTableWidget::setCurrentCell(int row, int column)
{
    m_model->flush();
    setCurrentIndex(m_model->index(row, column));
}

void CopyContentsTableWidget::sortItems(int column, Qt::SortOrder order)
{
    // The model is sorted directly because setting the indicator sorts nothing while the view's
    // sorting is off.
    m_model->sort(column, order);
    horizontalHeader()->setSortIndicator(column, order);
}

void CopyContentsTableWidget::setSortingEnabled(bool enable)
{
    // The view sorts when the header's indicator changes, not when rows arrive; the model sorts
    // those itself in flush, so it has to be told as well.
    m_model->setKeepSorted(enable);
    QTableView::setSortingEnabled(enable);
}

void CopyContentsTableWidget::fileNameClicked(int row, int column)
{
    // hasCell also turns away rows outside the table, such as -1 for no row.
    if (column != 0 || !hasCell(row, 0))
        return;
    const QString path = cellData(row, 0, Qt::UserRole).toString();
    if (path.isEmpty())
        return;
    // The path travels as one argument to the platform opener, never through a shell.
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void CopyContentsTableWidget::keyPressEvent(QKeyEvent* event)
{
    // The result is not needed, as the event is accepted either way and so does not go on to the
    // parent widget.
    handleCopyKeys(this, event);
    // Every other key ends here: the results are not navigated or searched by keyboard.
    event->accept();
}
