// Why a file is typical, shown: the concordance of the keyword chosen in a result table (a dock
// below the tables, hidden until the first search) and the text view of a target file with its
// keywords highlighted ("Show Keywords in Text", or a double-clicked concordance line). Both read
// the last run's target files again, so both need the results' settings. GUI thread only.
#pragma once

#include "export/ExportTable.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

class ConcordancePanel;
class QDockWidget;
class QMainWindow;
class QStatusBar;
class ResultTables;
class ShownResults;
class TextViewDialog;

class ConcordanceController : public QObject
{
    Q_OBJECT

public:
    // Adds the concordance dock to window (which owns it). shown says what the tables show, tables
    // get the text view's actions enabled or not, statusbar takes this feature's messages; all stay
    // the window's.
    ConcordanceController(QMainWindow* window, ShownResults& shown, ResultTables& tables, QStatusBar* statusbar);

    QDockWidget* concordanceDock = nullptr;
    ConcordancePanel* concordancePanel = nullptr;

    // Shows the dock and searches keyword with the last run's settings; does nothing before the
    // first run and while a run is in progress.
    void showConcordance(const QString& keyword);
    // Opens the text view of a target file of the last run (or brings back the one open) with the
    // file's decoded bytes [byteBegin, byteEnd) selected and scrolled to. Nothing happens while a
    // run is in progress or when the last run's targets were frequency lists.
    void showTextAt(const QString& path, qint64 byteBegin, qint64 byteEnd);
    // The text view of path: the one open, or a new one; null where none can be shown.
    TextViewDialog* openTextView(const QString& path);

    // The concordance's lines as the export holds them, when the panel has any.
    std::optional<zz::ExportTable> exportTable() const;

private:
    // Shows the dock; the first time at a third of the window's height.
    void showDock();

    QMainWindow* m_window;
    bool m_dockSized = false;
    ShownResults& m_shown;
    ResultTables& m_tables;
    QStatusBar* m_statusbar;
    // The views open on the last run's files, one per file; none is reused once another run has
    // started or other results were opened.
    QHash<QString, QPointer<TextViewDialog>> m_textViews;

    void updateTextViewActions();
};
