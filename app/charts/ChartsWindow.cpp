/*
 * Shows three charts on three tabs, each as a figure or as a message in its place, and exports the
 * one on show. The data handed in is kept in members, from which ChartFigures builds a chart for
 * the view and a fresh one for every export. Only the dispersion is asynchronous: a worker thread
 * reads the files and a future watcher brings the positions back, while a new search, a message or
 * the destructor abandons the one in progress. Its files come from the ranking held here, so the
 * ranking must be set before the keyword.
 */
#include "charts/ChartsWindow.h"

#include "charts/ChartFigures.h"
#include "charts/ExportSizeDialog.h"
#include "common/ModalDialogs.h"
#include "settings/AnalysisSettings.h"

#include <QAbstractBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScatterSeries>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

// Indexed by Chart, so the order must be that of the tabs; exportCurrent adds the suffix, as in
// "keyword-map.png".
const char* const CHART_NAMES[] = {"ranking", "keyword-map", "dispersion"};
} // namespace

// Qt::Window makes this a top-level window although it has a parent, which still owns it.
ChartsWindow::ChartsWindow(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setWindowTitle(u"Charts"_s);
    setObjectName(u"chartsWindow"_s);
    resize(1000, 700);

    topFilesSpinBox = new QSpinBox(this);
    topFilesSpinBox->setRange(1, 1000);
    topFilesSpinBox->setValue(kDefaultTopFiles);
    topFilesSpinBox->setToolTip(u"How many files of the ranking the ranking and the dispersion plot show"_s);
    auto* topLabel = new QLabel(u"Top files:"_s, this);
    topLabel->setBuddy(topFilesSpinBox);

    exportButton = new QPushButton(u"Export"_s, this);
    auto* exportMenu = new QMenu(exportButton);
    exportMenu->addAction(u"PNG Image..."_s, this, [this] { exportCurrent(ImageFormat::Png); });
    exportMenu->addAction(u"SVG Image..."_s, this, [this] { exportCurrent(ImageFormat::Svg); });
    exportButton->setMenu(exportMenu);
    exportButton->setToolTip(u"Save the chart on show as an image"_s);

    auto* bar = new QHBoxLayout;
    bar->addWidget(topLabel);
    bar->addWidget(topFilesSpinBox);
    bar->addStretch(1);
    bar->addWidget(exportButton);

    tabs = new QTabWidget(this);
    // Pointers to the members, so that one loop can fill them. The order has to match the Chart
    // values, which index the stacks, messages and notes as well as the tabs.
    QChartView** views[] = {&rankingView, &keywordMapView, &dispersionView};
    const QString titles[] = {u"Ranking"_s, u"Keyword Map"_s, u"Dispersion"_s};
    for (int i = 0; i < 3; ++i) {
        auto* page = new QWidget(tabs);
        auto* pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        m_stacks[i] = new QStackedWidget(page);
        // A chart of many files grows taller than the page and scrolls, rather than elide its names.
        auto* scroll = new QScrollArea(m_stacks[i]);
        // The view fills the page until the minimum height from setChart exceeds it; only then
        // does the page scroll.
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto* view = new QChartView(ChartFigures::empty(), scroll);
        view->setRenderHint(QPainter::Antialiasing);
        scroll->setWidget(view);
        *views[i] = view;
        m_messages[i] = new QLabel(m_stacks[i]);
        m_messages[i]->setAlignment(Qt::AlignCenter);
        m_messages[i]->setWordWrap(true);
        // The figure is page 0 and the message page 1; showChartOrMessage and message() rely on
        // these numbers.
        m_stacks[i]->addWidget(scroll);
        m_stacks[i]->addWidget(m_messages[i]);
        m_notes[i] = new QLabel(page);
        m_notes[i]->setWordWrap(true);
        m_notes[i]->setTextInteractionFlags(Qt::TextSelectableByMouse);
        pageLayout->addWidget(m_stacks[i], 1);
        pageLayout->addWidget(m_notes[i]);
        tabs->addTab(page, titles[i]);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(tabs, 1);

    connect(tabs, &QTabWidget::currentChanged, this, &ChartsWindow::updateExportButton);
    // The keyword map shows every point whatever the number of files, so it is left alone.
    connect(topFilesSpinBox, &QSpinBox::valueChanged, this, [this] {
        showRanking();
        startDispersionSearch();
    });
    clearCharts(u"The charts fill in when a run ends."_s);
}

// Does not wait for the worker thread, which uses nothing of this window and can finish after it
// is gone.
ChartsWindow::~ChartsWindow()
{
    stopDispersionSearch();
}

int ChartsWindow::topFiles() const
{
    return topFilesSpinBox->value();
}

// Goes through the spin box, which limits the value to 1 to 1000 (5000 becomes 1000) and whose
// signal redraws the charts if the value changed.
void ChartsWindow::setTopFiles(int files)
{
    topFilesSpinBox->setValue(files);
}

// Forgets the keyword as well, which showMessage does not: without one, a change of the number of
// files starts no search.
void ChartsWindow::clearCharts(const QString& message)
{
    stopDispersionSearch();
    m_measure.clear();
    m_ranking.clear();
    m_points.clear();
    m_pointsLeftOut = 0;
    m_pointText.clear();
    m_dispersionKeyword.clear();
    m_dispersionPaths.clear();
    m_dispersion.clear();
    for (Chart chart : {Ranking, KeywordMap, Dispersion})
        showMessage(chart, message);
}

// Drops the data behind the chart too, so that a later change of the number of files cannot draw
// it again over the message. With m_dispersionPaths empty, the next search is not mistaken for a
// repeat of the last plot.
void ChartsWindow::showMessage(Chart chart, const QString& message)
{
    if (chart == Ranking) {
        m_ranking.clear();
    } else if (chart == KeywordMap) {
        m_points.clear();
        m_pointsLeftOut = 0;
        m_pointText.clear();
    } else if (chart == Dispersion) {
        stopDispersionSearch();
        m_dispersionPaths.clear();
        m_dispersion.clear();
    }
    setChart(chart, ChartFigures::empty());
    showChartOrMessage(chart, message);
}

// An empty message stands for the figure. The note is cleared only for a message, so a caller that
// shows a figure can set its note beforehand.
void ChartsWindow::showChartOrMessage(Chart chart, const QString& message)
{
    m_messages[chart]->setText(message);
    m_stacks[chart]->setCurrentIndex(message.isEmpty() ? 0 : 1);
    if (!message.isEmpty())
        m_notes[chart]->clear();
    updateExportButton();
}

void ChartsWindow::updateExportButton()
{
    // A message has nothing to export.
    exportButton->setEnabled(message(static_cast<Chart>(tabs->currentIndex())).isEmpty());
}

// The page on show decides, and an empty result means that a figure is up. Counting, exporting and
// the export button all test for that.
QString ChartsWindow::message(Chart chart) const
{
    return m_stacks[chart]->currentIndex() == 1 ? m_messages[chart]->text() : QString();
}

QString ChartsWindow::pointText() const
{
    return m_pointText;
}

// Takes over built: the view owns it until the next call here replaces and deletes it.
void ChartsWindow::setChart(Chart chart, QChart* built)
{
    QChartView* view = (chart == Ranking) ? rankingView : (chart == KeywordMap) ? keywordMapView : dispersionView;
    QChart* old = view->chart();
    // The series belongs to the chart about to be deleted.
    if (chart == KeywordMap)
        m_pointSeries = nullptr;
    view->setChart(built); // the view lets go of the old chart without deleting it
    delete old;
    const int rows = built->property(ChartFigures::kFileRowsProperty).toInt();
    view->setMinimumHeight(rows > 0 ? ChartFigures::minimumHeight(rows) : 0);
}

// ---------------------------------------------------------------------------------------------
// Ranking

void ChartsWindow::setRanking(const QString& measure, const QList<RankingRow>& rows)
{
    // Starts no dispersion search for the new files; that waits for setDispersionKeyword or a
    // change of the spin box.
    m_measure = measure;
    m_ranking = rows;
    showRanking();
}

void ChartsWindow::showRanking()
{
    // Without rows a message is on show, and a change of the spin box must not replace it with an
    // empty figure.
    if (m_ranking.isEmpty())
        return;
    setChart(Ranking, ChartFigures::ranking(m_measure, m_ranking, topFiles()));
    // Counted over the whole ranking, not just the files on show: 3 files without a value among
    // 120 give "3 of the ranking's 120 files" even when only 20 bars are drawn.
    const auto valueless
        = std::count_if(m_ranking.begin(), m_ranking.end(), [](const RankingRow& r) { return !r.value; });
    m_notes[Ranking]->setText(valueless == 0
                                  ? QString()
                                  : u"%1 of the ranking's %2 files have no %3 and no bar."_s.arg(
                                      QString::number(valueless), QString::number(m_ranking.size()), m_measure));
    showChartOrMessage(Ranking, QString());
}

// Counts what the chart holds rather than m_ranking, since the figure skips files without a value
// and stops at topFiles().
int ChartsWindow::rankingBarCount() const
{
    if (!message(Ranking).isEmpty())
        return 0;
    int bars = 0;
    for (QAbstractSeries* series : rankingView->chart()->series())
        if (auto* barSeries = qobject_cast<QAbstractBarSeries*>(series))
            for (QBarSet* set : barSeries->barSets())
                bars += set->count();
    return bars;
}

// ---------------------------------------------------------------------------------------------
// Keyword map

void ChartsWindow::setKeywordMap(const QList<KeywordPoint>& points, const QString& keyness, const QString& effect,
                                 bool ratio)
{
    m_keyness = keyness;
    m_effect = effect;
    m_ratio = ratio;
    m_points.clear();
    m_pointsLeftOut = 0;
    m_pointText.clear();
    for (const KeywordPoint& point : points) {
        // Infinite or undefined numbers would upset the axis ranges, and a logarithm needs a
        // positive effect. With ratio set, effects of 2.5, 0 and -1 leave one point and two left
        // out; without it all three stay.
        if (!std::isfinite(point.keyness) || !std::isfinite(point.effect) || (ratio && point.effect <= 0)) {
            ++m_pointsLeftOut;
            continue;
        }
        m_points << point;
    }
    showKeywordMap();
}

void ChartsWindow::showKeywordMap()
{
    if (m_points.isEmpty()) {
        // The text is put together before showMessage sets m_pointsLeftOut back to 0.
        showMessage(KeywordMap,
                    m_pointsLeftOut > 0 ? u"No keyword has a positive %1 to show on a logarithmic axis."_s.arg(m_effect)
                                        : u"There are no keywords to show."_s);
        return;
    }
    QScatterSeries* series = nullptr;
    QChart* chart = ChartFigures::keywordMap(m_points, m_keyness, m_effect, m_ratio, &series);
    setChart(KeywordMap, chart);
    // Must follow setChart, which resets this pointer for the keyword map.
    m_pointSeries = series;
    // Both connections end with the series, which goes when its chart is replaced, so a point of
    // an old figure is not looked up in newer m_points.
    connect(series, &QScatterSeries::hovered, this, [this](const QPointF& point, bool entered) {
        const int index = pointIndex(point);
        // Leaving a point hides only the tooltip; the note and m_pointText keep the last keyword.
        if (!entered || index < 0) {
            QToolTip::hideText();
            return;
        }
        const KeywordPoint& p = m_points[index];
        m_pointText = u"%1: keyness %2, %3 %4"_s.arg(p.keyword, ChartFigures::number(p.keyness), m_effect,
                                                     ChartFigures::number(p.effect));
        m_notes[KeywordMap]->setText(m_pointText);
        QToolTip::showText(QCursor::pos(), m_pointText, keywordMapView);
    });
    connect(series, &QScatterSeries::clicked, this, [this](const QPointF& point) {
        const int index = pointIndex(point);
        if (index >= 0)
            emit keywordChosen(m_points[index].keyword);
    });
    m_notes[KeywordMap]->setText(
        m_pointsLeftOut == 0 ? u"Point at a keyword to see its numbers; click it to select it in the keyword table."_s
                             : u"%1 keywords with an %2 of 0 or less are left out of the logarithmic axis."_s.arg(
                                 QString::number(m_pointsLeftOut), m_effect));
    showChartOrMessage(KeywordMap, QString());
}

// Compares squared distances in the units of the axes, which order the points as the distances
// would. For (10, 2), points at (12, 3) and (10, 2) give 5 and 0, so the second wins. Of keywords
// at the same place the first is returned, and -1 when there are none.
int ChartsWindow::pointIndex(const QPointF& point) const
{
    // The series hands back its own point; the nearest one covers any rounding on the way.
    int best = -1;
    double bestDistance = std::numeric_limits<double>::max();
    for (int i = 0; i < m_points.size(); ++i) {
        const double dx = m_points[i].keyness - point.x();
        const double dy = m_points[i].effect - point.y();
        const double distance = dx * dx + dy * dy;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

int ChartsWindow::keywordPointCount() const
{
    return (message(KeywordMap).isEmpty() && m_pointSeries != nullptr) ? static_cast<int>(m_pointSeries->count()) : 0;
}

// ---------------------------------------------------------------------------------------------
// Dispersion

void ChartsWindow::setDispersionKeyword(const QString& keyword, const TextSettings& settings)
{
    m_dispersionKeyword = keyword;
    m_textSettings = settings;
    startDispersionSearch();
}

// Only asks the thread to stop, through the flag it polls, and does not wait. The disconnect
// covers this window's slot alone; the watcher's connection to its own deleteLater stays and frees
// it.
void ChartsWindow::stopDispersionSearch()
{
    if (m_search == nullptr)
        return;
    m_searchRunning->store(false);
    // It deletes itself once its thread has returned; what it still delivers is dropped.
    disconnect(m_search, &QFutureWatcherBase::finished, this, nullptr);
    m_search = nullptr;
}

// Starts a search only when the keyword, the files or the settings differ from those of the last
// one. The cases with nothing to plot come first, and they also end a search in progress.
void ChartsWindow::startDispersionSearch()
{
    if (m_dispersionKeyword.isEmpty())
        return;
    if (m_textSettings.frequencyLists) {
        stopDispersionSearch();
        m_dispersion.clear();
        m_dispersionPaths.clear();
        showMessage(Dispersion, u"The target files are frequency lists: there is no running text to plot."_s);
        return;
    }
    QStringList names, paths;
    // Files without a value count here, unlike in the bars. With 2 top files and a ranking of A
    // (no value), B and C, the bars show B and C while the dispersion reads A and B.
    for (const RankingRow& row : m_ranking) {
        if (paths.size() >= topFiles())
            break;
        names << row.name;
        paths << row.path;
    }
    if (paths.isEmpty()) {
        stopDispersionSearch();
        m_dispersionPaths.clear();
        showMessage(Dispersion, u"There are no target files to plot."_s);
        return;
    }
    // The tables report their current cell again whenever they sort; the same plot is not read again.
    if (paths == m_dispersionPaths && m_dispersionKeyword == m_plottedKeyword && m_textSettings == m_plottedSettings)
        return;
    stopDispersionSearch();
    // Recorded at the start rather than the end, so that the same request made while the files are
    // being read does not start them over.
    m_dispersionPaths = paths;
    m_plottedKeyword = m_dispersionKeyword;
    m_plottedSettings = m_textSettings;

    std::vector<std::string> files;
    for (const QString& path : paths)
        files.push_back(path.toStdString());
    // A flag for each search, so that stopping an old one cannot stop its successor. Shared,
    // because the thread may outlive both the window and its interest in the result.
    auto running = std::make_shared<std::atomic<bool>>(true);
    m_searchRunning = running;
    // The connections are made before setFuture, so that even a search that ends at once is
    // reported.
    auto* watcher = new QFutureWatcher<Positions>(this);
    m_search = watcher;
    connect(watcher, &QFutureWatcherBase::finished, watcher, &QObject::deleteLater);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, names, keyword = m_dispersionKeyword] {
        // A watcher that is no longer the current one must not overwrite a newer plot.
        if (watcher != m_search)
            return;
        m_search = nullptr;
        const Positions result = watcher->result();
        if (!result)
            return;
        QList<DispersionRow> rows;
        // Positions are matched to files by index, so names is the copy taken at the start;
        // m_ranking may have changed since.
        for (std::size_t i = 0; i < result->size() && i < static_cast<std::size_t>(names.size()); ++i)
            rows.append({names[static_cast<qsizetype>(i)], (*result)[i]});
        setDispersion(keyword, rows);
        emit dispersionReady();
    });
    // Whatever the page showed before stays up during the search; only the note tells of it.
    m_notes[Dispersion]->setText(u"Reading the files for \u201c%1\u201d..."_s.arg(m_dispersionKeyword));
    // Everything the thread uses is its own copy, or shared and kept alive by it.
    watcher->setFuture(QtConcurrent::run([files = std::move(files), keyword = m_dispersionKeyword.toStdString(),
                                          settings = m_textSettings, running]() -> Positions {
        // Built on the worker thread from the copied rules, so the threads share no tokenizer.
        const zz::Tokenizer tokenizer = zz::makeTokenizer(settings.rules);
        zz::Result<std::vector<zz::KeywordPositions>> found
            = zz::keywordPositions(files, keyword, tokenizer, *running, zz::formatChoice(settings.rules));
        if (!found)
            return std::nullopt;
        return std::move(*found);
    }));
}

// Sets the keyword together with its rows, since the view and the export both take the title from
// one and the ticks from the other.
void ChartsWindow::setDispersion(const QString& keyword, const QList<DispersionRow>& rows)
{
    m_dispersionKeyword = keyword;
    m_dispersion = rows;
    showDispersion();
}

void ChartsWindow::showDispersion()
{
    setChart(Dispersion, ChartFigures::dispersion(m_dispersionKeyword, m_dispersion));
    QStringList problems;
    // A file with a problem still has its band in the chart, so the note gives the reason.
    for (const DispersionRow& row : m_dispersion)
        if (row.positions.problem)
            problems << u"%1: %2"_s.arg(row.name, QString::fromStdString(*row.positions.problem));
    m_notes[Dispersion]->setText(problems.isEmpty() ? QString() : u"Not plotted: "_s + problems.join(u"; "_s));
    showChartOrMessage(Dispersion, QString());
}

// The chart's only scatter series holds one transparent point for each tick that is drawn, so its
// count is the number of ticks.
int ChartsWindow::dispersionTickCount() const
{
    if (!message(Dispersion).isEmpty())
        return 0;
    for (QAbstractSeries* series : dispersionView->chart()->series())
        if (auto* scatter = qobject_cast<QScatterSeries*>(series))
            return static_cast<int>(scatter->count());
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Export

QChart* ChartsWindow::buildChart(Chart chart) const
{
    // A chart of its own for each export, because writeImage lays it out at another size and
    // deletes it; the one in the view cannot be lent. The map's series is not asked for, as nobody
    // points at an image.
    switch (chart) {
        case Ranking:
            return ChartFigures::ranking(m_measure, m_ranking, topFiles());
        case KeywordMap:
            return ChartFigures::keywordMap(m_points, m_keyness, m_effect, m_ratio, nullptr);
        case Dispersion:
            return ChartFigures::dispersion(m_dispersionKeyword, m_dispersion);
    }
    return nullptr;
}

// Uses the default size, not the one last chosen in the dialog.
bool ChartsWindow::exportChart(Chart chart, ImageFormat format, const QString& path, QString* error) const
{
    return exportChart(chart, format, path, error, ExportSize());
}

bool ChartsWindow::exportChart(Chart chart, ImageFormat format, const QString& path, QString* error,
                               const ExportSize& size) const
{
    auto fail = [error](const QString& text) {
        if (error != nullptr)
            *error = text;
        return false;
    };
    if (!message(chart).isEmpty())
        return fail(u"There is no chart to export."_s);
    // 96 dots per inch is one pixel per unit of the layout. At 192 the scale is 2, so a figure of
    // 1000 by 700 becomes 2000 by 1400 pixels with the same proportions; an SVG ignores the scale.
    return ChartFigures::writeImage(buildChart(chart), format == ImageFormat::Png, path, size.size, size.dpi / 96.0,
                                    error);
}

void ChartsWindow::exportCurrent(ImageFormat format)
{
    const auto chart = static_cast<Chart>(tabs->currentIndex());
    if (!message(chart).isEmpty())
        return;
    const bool png = format == ImageFormat::Png;
    ExportSizeDialog sizeDialog(nextExportSize.size, nextExportSize.dpi, png, this);
    if (ModalDialogs::exec(sizeDialog) != QDialog::Accepted)
        return;
    // Remembered as soon as the dialog is accepted, even if no file is chosen afterwards. An SVG
    // export keeps the resolution of the last PNG.
    nextExportSize = {sizeDialog.chosenSize(), png ? sizeDialog.chosenDpi() : nextExportSize.dpi};
    const QString suffix = png ? u"png"_s : u"svg"_s;
    const QString name = QString::fromLatin1(CHART_NAMES[chart]) + u'.' + suffix;
    const QString caption = u"Export Chart as %1"_s.arg(suffix.toUpper());
    const QString filter = png ? u"PNG Image (*.png)"_s : u"SVG Image (*.svg)"_s;
    QString path = chooseSavePath ? chooseSavePath(caption, name, filter)
                                  : QFileDialog::getSaveFileName(this, caption, name, filter);
    if (path.isEmpty())
        return;
    // The menu decides the format, not the typed name, so a different suffix is kept and the right
    // one added: for a PNG, "figure.jpg" becomes "figure.jpg.png", while "figure.PNG" stays.
    if (QFileInfo(path).suffix().compare(suffix, Qt::CaseInsensitive) != 0)
        path += u'.' + suffix;
    QString error;
    if (!exportChart(chart, format, path, &error, nextExportSize))
        ModalDialogs::critical(this, u"Export Failed"_s, error);
}
