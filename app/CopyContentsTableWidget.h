// A read-only result table: Copy puts the selected block on the clipboard as tab-separated text with
// a header line, Select All selects everything, a click on a file name opens the file. GUI thread.
#pragma once

#include <QString>
#include <QTableWidget>

class CopyContentsTableWidget : public QTableWidget
{
    Q_OBJECT

public:
    explicit CopyContentsTableWidget(QWidget* parent = nullptr);

    // Puts the selected block on the clipboard; does nothing when no cell is selected.
    void copyTableItems();

    // The text copyTableItems puts on the clipboard, empty when nothing is selected. The block spans
    // the selected rows and columns in display order, hidden columns inside it included; cells that
    // are unselected or have no item give empty fields.
    QString selectedBlockText() const;

public slots:
    // Opens the file of the row with the system's opener when column is 0. The full path is read
    // from Qt::UserRole of the row's column-0 item. Failures of the opener are not reported.
    void fileNameClicked(int row, int column);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
