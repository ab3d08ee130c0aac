// A read-only result table over a ResultTableModel: Copy puts the selected block on the clipboard as
// tab-separated text with a header line, Select All selects everything, a click on a file name opens
// the file. GUI thread.
#pragma once

#include "results/ResultTableModel.h"

#include <QString>
#include <QTableView>

class QKeyEvent;

class CopyContentsTableWidget : public QTableView
{
    Q_OBJECT

public:
    // Makes the table with a model of its own, which it owns.
    explicit CopyContentsTableWidget(QWidget* parent = nullptr);

    ResultTableModel* resultModel() const { return m_model; }

    // Puts the selected block on the clipboard; does nothing when no cell is selected.
    void copyTableItems();

    // The text copyTableItems puts on the clipboard, empty when nothing is selected. The block spans
    // the selected rows and columns in display order, hidden columns inside it included; cells that
    // are unselected or have no value give empty fields.
    QString selectedBlockText() const;
    // The same for any table view, so that tables of other models copy alike.
    static QString selectedBlockText(const QTableView* view);
    // Copy and Select All as the result tables take them; true when the event was one of those.
    static bool handleCopyKeys(QTableView* view, QKeyEvent* event);

    // The shown rows, the batch of rows still on its way included (it is shown first), and the
    // columns.
    int rowCount() const;
    int columnCount() const { return m_model->columnCount(); }
    // A shown cell's value under role (invalid where the row has no cell) and its text.
    QVariant cellData(int row, int column, int role = Qt::DisplayRole) const;
    QString cellText(int row, int column) const { return cellData(row, column).toString(); }
    // Whether the row has a cell in the column: rows of the file-keywords table with fewer keywords
    // than the table has columns, and keywords without dispersion, have none.
    bool hasCell(int row, int column) const;
    QString headerText(int column) const;

    // The current cell, as a table widget has one.
    int currentRow() const { return currentIndex().row(); }
    int currentColumn() const { return currentIndex().column(); }
    void setCurrentCell(int row, int column);
    // Sorts by column in order and shows it on the header's indicator.
    void sortItems(int column, Qt::SortOrder order = Qt::AscendingOrder);
    // Turns sorting on (which sorts once by the header's indicator) or off; while it is on, rows
    // that arrive are sorted into place.
    void setSortingEnabled(bool enable);

signals:
    // A click on a cell, and a new current cell (-1 for none), as a table widget reports them.
    void cellClicked(int row, int column);
    void currentCellChanged(int currentRow, int currentColumn, int previousRow, int previousColumn);

public slots:
    // Opens the file of the row with the system's opener when column is 0. The full path is read
    // from Qt::UserRole of the row's column-0 cell. Failures of the opener are not reported.
    void fileNameClicked(int row, int column);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    ResultTableModel* m_model;
};
