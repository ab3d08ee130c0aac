// The main window's charts: the View menu's window of charts, filled from the three result tables
// and the last run's settings, and a keyword clicked in a chart chosen in the keyword table.
#include "CopyContentsTableWidget.h"
#include "MainWindow.h"
#include "helpers/ChartsWindow.h"
#include "statistics/EffectMeasures.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QHeaderView>

using namespace Qt::Literals::StringLiterals;

namespace {

// The ranking table's default sort column (NormKeyTypes), which the chart takes when the table is
// sorted by File, a column without numbers.
constexpr int RESULT_DEFAULT_COLUMN = 3;
constexpr int KEYWORD_KEYNESS_COLUMN = 2;
constexpr int KEYWORD_EFFECT_COLUMN = 3;

} // namespace

void MainWindow::setupCharts()
{
    chartsWindow = new ChartsWindow(this);
    chartsWindow->chooseSavePath = [this](const QString& caption, const QString& name, const QString& filter) {
        return chooseSaveFile(u"Charts"_s, chartsWindow, caption, name, filter);
    };
    connect(actionView_Charts, &QAction::triggered, this, &MainWindow::showCharts);
    connect(chartsWindow, &ChartsWindow::keywordChosen, this, &MainWindow::selectKeyword);
    // The ranking chart follows the ranking table's order, once the table has sorted.
    connect(tableWidgetResults->model(), &QAbstractItemModel::layoutChanged, this, &MainWindow::updateCharts);
    connect(tableWidgetKeywords, &CopyContentsTableWidget::currentCellChanged, this, [this] {
        if (chartsWindow->isVisible() && !m_chartsStale)
            updateDispersionKeyword();
    });
}

void MainWindow::showCharts()
{
    if (m_chartsStale)
        refreshCharts();
    chartsWindow->show();
    chartsWindow->raise();
    chartsWindow->activateWindow();
}

void MainWindow::updateCharts()
{
    if (chartsWindow == nullptr)
        return;
    if (chartsWindow->isVisible())
        refreshCharts();
    else
        m_chartsStale = true;
}

void MainWindow::refreshCharts()
{
    m_chartsStale = false;
    if (workThread != nullptr) {
        chartsWindow->clearCharts(u"The charts fill in when the run ends."_s);
        return;
    }
    if (tableWidgetResults->rowCount() == 0 && tableWidgetKeywords->rowCount() == 0) {
        chartsWindow->clearCharts(u"The charts fill in when a run ends."_s);
        return;
    }

    // The ranking, in the table's order, by the column it is sorted by.
    int column = rankHeader->sortIndicatorSection();
    if (column < 1 || column >= tableWidgetResults->columnCount())
        column = RESULT_DEFAULT_COLUMN;
    QList<ChartsWindow::RankingRow> ranking;
    // The model holds the rows in the order shown.
    for (int row = 0; row < tableWidgetResults->rowCount(); ++row) {
        if (!tableWidgetResults->hasCell(row, 0))
            continue;
        ChartsWindow::RankingRow entry {tableWidgetResults->cellText(row, 0),
                                        tableWidgetResults->cellData(row, 0, Qt::UserRole).toString(), std::nullopt};
        if (const QVariant value = tableWidgetResults->cellData(row, column); value.isValid())
            entry.value = value.toDouble();
        ranking << entry;
    }
    if (ranking.isEmpty())
        chartsWindow->showMessage(ChartsWindow::Ranking, u"No target file was ranked."_s);
    else
        chartsWindow->setRanking(tableWidgetResults->headerText(column), ranking);

    // The keyword map. A keyword-list run repeats the frequency in both columns.
    if (lastRunSettings.tabIndex == zz::AnalysisMode::KeywordList) {
        chartsWindow->showMessage(ChartsWindow::KeywordMap,
                                  u"A run on a keyword list measures no keyness or effect size, so there is no "
                                  "keyword map. Run against a reference corpus to see one."_s);
    } else if (tableWidgetKeywords->rowCount() == 0) {
        chartsWindow->showMessage(ChartsWindow::KeywordMap, u"There are no keywords to show."_s);
    } else {
        QList<ChartsWindow::KeywordPoint> points;
        for (int row = 0; row < tableWidgetKeywords->rowCount(); ++row) {
            const CopyContentsTableWidget* table = tableWidgetKeywords;
            if (!table->hasCell(row, 0) || !table->hasCell(row, KEYWORD_KEYNESS_COLUMN)
                || !table->hasCell(row, KEYWORD_EFFECT_COLUMN))
                continue;
            points.append({table->cellText(row, 0), table->cellData(row, KEYWORD_KEYNESS_COLUMN).toDouble(),
                           table->cellData(row, KEYWORD_EFFECT_COLUMN).toDouble()});
        }
        // Results opened without their run manifest do not say which measures they hold.
        const bool known = lastRunSettingsKnown;
        const zz::EffectMeasure effect = lastRunSettings.effect_measure;
        const QString effectName
            = known && zz::isKnownSetting(effect) ? QString::fromUtf8(zz::settingEntry(effect).label) : u"Effect"_s;
        const zz::KeynessMeasure keyness = lastRunSettings.keyness_measure;
        const QString keynessName
            = known && zz::isKnownSetting(keyness) ? QString::fromUtf8(zz::settingEntry(keyness).label) : u"Keyness"_s;
        chartsWindow->setKeywordMap(points, keynessName, effectName,
                                    known && zz::isKnownSetting(effect) && zz::isRatioMeasure(effect));
    }

    updateDispersionKeyword();
}

void MainWindow::updateDispersionKeyword()
{
    if (workThread != nullptr)
        return;
    if (tableWidgetKeywords->rowCount() == 0) {
        chartsWindow->showMessage(ChartsWindow::Dispersion, u"There are no keywords to plot."_s);
        return;
    }
    if (!lastRunSettingsKnown) {
        chartsWindow->showMessage(ChartsWindow::Dispersion, needsManifestMessage(u"The dispersion plot"_s));
        return;
    }
    int row = tableWidgetKeywords->currentRow();
    if (row < 0 || !tableWidgetKeywords->hasCell(row, 0))
        row = 0;
    if (!tableWidgetKeywords->hasCell(row, 0))
        return;
    chartsWindow->setDispersionKeyword(
        tableWidgetKeywords->cellText(row, 0),
        {lastRunSettings.tokenDef, lastRunSettings.ignoreCase, lastRunSettings.useTarCorpusList});
}

void MainWindow::selectKeyword(const QString& keyword)
{
    for (int row = 0; row < tableWidgetKeywords->rowCount(); ++row) {
        if (tableWidgetKeywords->hasCell(row, 0) && tableWidgetKeywords->cellText(row, 0) == keyword) {
            tableWidgetKeywords->setCurrentCell(row, 0);
            tableWidgetKeywords->scrollTo(tableWidgetKeywords->model()->index(row, 0));
            return;
        }
    }
}
