#include "concordance/ConcordanceController.h"

#include "concordance/ConcordancePanel.h"
#include "concordance/TextViewDialog.h"
#include "results/ResultTables.h"
#include "results/ShownResults.h"
#include "results/TableExportData.h"

#include <QDockWidget>
#include <QMainWindow>
#include <QStatusBar>
#include <utility>

using namespace Qt::Literals::StringLiterals;

ConcordanceController::ConcordanceController(QMainWindow* window, ShownResults& shown, ResultTables& tables,
                                             QStatusBar* statusbar)
    : QObject(window)
    , m_window(window)
    , m_shown(shown)
    , m_tables(tables)
    , m_statusbar(statusbar)
{
    concordanceDock = new QDockWidget(u"Concordance"_s, window);
    concordanceDock->setObjectName(u"concordanceDock"_s);
    concordanceDock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable
                                 | QDockWidget::DockWidgetFloatable);
    concordancePanel = new ConcordancePanel(concordanceDock);
    concordanceDock->setWidget(concordancePanel);
    window->addDockWidget(Qt::BottomDockWidgetArea, concordanceDock);
    concordanceDock->hide();
    // A double-clicked line opens its file's text at that occurrence.
    connect(concordancePanel, &ConcordancePanel::openHit, this, &ConcordanceController::showTextAt);
    connect(&m_tables, &ResultTables::keywordChosen, this, &ConcordanceController::showConcordance);
    connect(&m_tables, &ResultTables::textViewRequested, this, [this](const QString& path) { openTextView(path); });
    connect(&m_shown, &ShownResults::changed, this, &ConcordanceController::updateTextViewActions);
    // Views still open show the results they were opened from; new results get views of their own.
    connect(&m_shown, &ShownResults::replaced, this, [this] { m_textViews.clear(); });
    updateTextViewActions();
}

void ConcordanceController::showDock()
{
    if (concordanceDock->isVisible())
        return;
    concordanceDock->show();
    // The first time in the window's life it takes a third of the window's height: room for a dozen
    // lines, taken from the tables rather than added to the window.
    if (!m_dockSized && !concordanceDock->isFloating()) {
        m_dockSized = true;
        m_window->resizeDocks({concordanceDock}, {m_window->height() / 3}, Qt::Vertical);
    }
}

void ConcordanceController::updateTextViewActions()
{
    // A frequency list has no text to show, and a run in progress is about to replace the keywords.
    m_tables.setTextViewEnabled(!m_shown.running && !m_shown.lastRunSettings.useTarCorpusList);
}

void ConcordanceController::showConcordance(const QString& keyword)
{
    // While a run is in progress its tables are half full and the last run's settings are already
    // the new run's.
    if (m_shown.running || keyword.isEmpty())
        return;
    if (!m_shown.lastRunSettingsKnown) {
        m_statusbar->showMessage(ShownResults::needsManifestMessage(u"The concordance"_s));
        return;
    }
    if (m_shown.lastRunSettings.tarFilenames.empty())
        return;
    showDock();
    concordancePanel->search(m_shown.lastRunSettings, keyword);
}

TextViewDialog* ConcordanceController::openTextView(const QString& path)
{
    const zz::AnalysisSettings& settings = m_shown.lastRunSettings;
    if (m_shown.running || settings.useTarCorpusList)
        return nullptr;
    if (!m_shown.lastRunSettingsKnown) {
        m_statusbar->showMessage(ShownResults::needsManifestMessage(u"The text view"_s));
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
    run.rules = zz::tokenRules(settings);
    run.normValue = settings.normValue;
    run.keywordList = settings.tabIndex == zz::AnalysisMode::KeywordList;
    run.totals = m_shown.lastRunTotals;
    run.keywords = m_shown.lastRunKeywords;
    auto* view = new TextViewDialog(path, std::move(run), m_window);
    m_textViews.insert(path, view);
    view->show();
    return view;
}

void ConcordanceController::showTextAt(const QString& path, qint64 byteBegin, qint64 byteEnd)
{
    if (TextViewDialog* view = openTextView(path))
        view->selectBytes(byteBegin, byteEnd);
}

std::optional<zz::ExportTable> ConcordanceController::exportTable() const
{
    if (concordancePanel->model->lineCount() == 0)
        return std::nullopt;
    return ::exportTable(concordancePanel->view, "Concordance");
}
