// The main window's way into the text view: the action on the result tables' rows and the slot
// that opens a file at given bytes.
#include "CopyContentsTableWidget.h"
#include "MainWindow.h"
#include "helpers/TextViewDialog.h"

#include <QAction>
#include <QKeySequence>
#include <QStatusBar>
#include <utility>

using namespace Qt::Literals::StringLiterals;

void MainWindow::setupTextViewActions()
{
    for (CopyContentsTableWidget* table : {tableWidgetResults, tableWidgetFileKeywords}) {
        auto* action = new QAction(u"Show Keywords in Text"_s, table);
        action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
        // The current row of the table with the focus: each table has its own.
        action->setShortcutContext(Qt::WidgetShortcut);
        table->addAction(action);
        table->setContextMenuPolicy(Qt::ActionsContextMenu);
        // Both tables keep the full path in their File cell, as the click that opens the file reads it.
        connect(action, &QAction::triggered, this, [this, table] {
            if (table->hasCell(table->currentRow(), 0))
                openTextView(table->cellData(table->currentRow(), 0, Qt::UserRole).toString());
        });
        m_textViewActions.append(action);
    }
    updateTextViewActions();
}

void MainWindow::updateTextViewActions()
{
    // A frequency list has no text to show, and a run in progress is about to replace the keywords.
    const bool running = workThread != nullptr;
    for (QAction* action : std::as_const(m_textViewActions))
        action->setEnabled(!running && !lastRunSettings.useTarCorpusList);
    // Views still open show the run they were opened from; a new run gets views of its own.
    if (running)
        m_textViews.clear();
}

TextViewDialog* MainWindow::openTextView(const QString& path)
{
    if (workThread != nullptr || lastRunSettings.useTarCorpusList)
        return nullptr;
    if (!lastRunSettingsKnown) {
        statusbar->showMessage(needsManifestMessage(u"The text view"_s));
        return nullptr;
    }
    if (path.isEmpty())
        return nullptr;
    if (TextViewDialog* open = m_textViews.value(path)) {
        open->raise();
        open->activateWindow();
        return open;
    }
    TextViewRun run;
    run.tokenDef = lastRunSettings.tokenDef;
    run.ignoreCase = lastRunSettings.ignoreCase;
    run.normValue = lastRunSettings.normValue;
    run.keywordList = lastRunSettings.tabIndex == zz::AnalysisMode::KeywordList;
    run.totals = lastRunTotals;
    run.keywords = lastRunKeywords;
    auto* view = new TextViewDialog(path, std::move(run), this);
    m_textViews.insert(path, view);
    view->show();
    return view;
}

void MainWindow::showTextAt(const QString& path, qint64 byteBegin, qint64 byteEnd)
{
    if (TextViewDialog* view = openTextView(path))
        view->selectBytes(byteBegin, byteEnd);
}
