/*
 * Keeps the charts window in step with the result tables and the last run's settings. New results
 * or a new ranking order go to updateCharts, which refreshes a visible window at once and marks a
 * hidden one stale; showCharts makes up for that before the window appears. refreshCharts copies
 * the ranking and the keyword measures into the window's own row types and leaves the dispersion
 * to updateDispersionKeyword, which also runs alone when the current keyword changes. The ranking
 * has to be set first, as the dispersion search takes its files from the one the window holds.
 */
#include "charts/ChartsController.h"

#include "charts/ChartsWindow.h"
#include "results/ResultTables.h"
#include "results/ShownResults.h"
#include "statistics/EffectMeasures.h"

#include <utility>

using namespace Qt::Literals::StringLiterals;

ChartsController::ChartsController(
    QWidget* parent, ShownResults& shown, const ResultTables& tables,
    std::function<QString(QWidget*, const QString&, const QString&, const QString&)> chooseSavePath)
    : QObject(parent)
    , m_shown(shown)
    , m_tables(tables)
{
    // parent owns the window, as it owns this controller, so nothing here deletes it.
    chartsWindow = new ChartsWindow(parent);
    chartsWindow->chooseSavePath =
        [this, choose = std::move(chooseSavePath)](const QString& caption, const QString& name, const QString& filter) {
            return choose(chartsWindow, caption, name, filter);
        };
    connect(chartsWindow, &ChartsWindow::keywordChosen, this, &ChartsController::keywordChosen);
    // The ranking chart follows the ranking table's order, once the table has sorted.
    connect(&m_tables, &ResultTables::rankingReordered, this, &ChartsController::updateCharts);
    // Neither the ranking nor the keyword map depends on the current keyword, so a window that is
    // up to date has only its dispersion redone.
    connect(&m_tables, &ResultTables::currentKeywordChanged, this, [this] {
        if (chartsWindow->isVisible() && !m_chartsStale)
            updateDispersionKeyword();
    });
    connect(&m_shown, &ShownResults::changed, this, &ChartsController::updateCharts);
}

void ChartsController::showCharts()
{
    if (m_chartsStale)
        refreshCharts();
    chartsWindow->show();
    chartsWindow->raise();
    chartsWindow->activateWindow();
}

void ChartsController::updateCharts()
{
    if (chartsWindow->isVisible())
        refreshCharts();
    else
        m_chartsStale = true;
}

void ChartsController::refreshCharts()
{
    // Cleared ahead of the early returns too: a window that shows only a message is up to date
    // until the next signal.
    m_chartsStale = false;
    if (m_shown.running) {
        chartsWindow->clearCharts(u"The charts fill in when the run ends."_s);
        return;
    }
    if (m_tables.rankingCount() == 0 && m_tables.keywordCount() == 0) {
        chartsWindow->clearCharts(u"The charts fill in when a run ends."_s);
        return;
    }

    QString measure;
    QList<ChartsWindow::RankingRow> ranking;
    // The call also fills measure, which the chart uses in its title and on its value axis.
    for (const ResultTables::RankedFile& file : m_tables.ranking(&measure))
        ranking.append({file.name, file.path, file.value});
    if (ranking.isEmpty())
        chartsWindow->showMessage(ChartsWindow::Ranking, u"No target file was ranked."_s);
    else
        chartsWindow->setRanking(measure, ranking);

    // The keyword map. A keyword-list run repeats the frequency in both columns.
    const zz::AnalysisSettings& settings = m_shown.lastRunSettings;
    if (settings.tabIndex == zz::AnalysisMode::KeywordList) {
        chartsWindow->showMessage(ChartsWindow::KeywordMap,
                                  u"A run on a keyword list measures no keyness or effect size, so there is no "
                                  "keyword map. Run against a reference corpus to see one."_s);
    } else if (m_tables.keywordCount() == 0) {
        chartsWindow->showMessage(ChartsWindow::KeywordMap, u"There are no keywords to show."_s);
    } else {
        QList<ChartsWindow::KeywordPoint> points;
        for (const ResultTables::KeywordMeasures& keyword : m_tables.keywordMeasures())
            points.append({keyword.keyword, keyword.keyness, keyword.effect});
        // Results opened without their run manifest do not say which measures they hold.
        const bool known = m_shown.lastRunSettingsKnown;
        const zz::EffectMeasure effect = settings.effect_measure;
        const QString effectName
            = known && zz::isKnownSetting(effect) ? QString::fromUtf8(zz::settingEntry(effect).label) : u"Effect"_s;
        const zz::KeynessMeasure keyness = settings.keyness_measure;
        const QString keynessName
            = known && zz::isKnownSetting(keyness) ? QString::fromUtf8(zz::settingEntry(keyness).label) : u"Keyness"_s;
        // Without a known measure ratio is false, which gives a linear axis that can also take
        // effects of 0 or less.
        chartsWindow->setKeywordMap(points, keynessName, effectName,
                                    known && zz::isKnownSetting(effect) && zz::isRatioMeasure(effect));
    }

    updateDispersionKeyword();
}

void ChartsController::updateDispersionKeyword()
{
    // The message that refreshCharts puts up during a run stays as it is.
    if (m_shown.running)
        return;
    if (m_tables.keywordCount() == 0) {
        chartsWindow->showMessage(ChartsWindow::Dispersion, u"There are no keywords to plot."_s);
        return;
    }
    if (!m_shown.lastRunSettingsKnown) {
        chartsWindow->showMessage(ChartsWindow::Dispersion,
                                  ShownResults::needsManifestMessage(u"The dispersion plot"_s));
        return;
    }
    const QString keyword = m_tables.currentKeyword();
    if (keyword.isEmpty())
        return;
    const zz::AnalysisSettings& settings = m_shown.lastRunSettings;
    // Cheap to repeat: the window starts no new search when keyword, settings and files are those
    // of its last one.
    chartsWindow->setDispersionKeyword(keyword, {zz::tokenRules(settings), settings.useTarCorpusList});
}
