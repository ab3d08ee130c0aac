#include "charts/ChartsWindow.h"

#include "common/ModalDialogs.h"

#include <QBarSet>
#include <QBuffer>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QHorizontalBarSeries>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QLogValueAxis>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScatterSeries>
#include <QSet>
#include <QSpinBox>
#include <QStackedWidget>
#include <QSvgGenerator>
#include <QTabWidget>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

const char* const CHART_NAMES[] = {"ranking", "keyword-map", "dispersion"};

// Category axes drop a repeated label, so two target files of the same name in different folders
// are told apart by a number.
QStringList uniqueNames(const QStringList& names)
{
    QStringList unique;
    QSet<QString> seen;
    for (const QString& name : names) {
        QString label = name;
        for (int n = 2; seen.contains(label); ++n)
            label = u"%1 (%2)"_s.arg(name, QString::number(n));
        seen.insert(label);
        unique << label;
    }
    return unique;
}

QString number(double value)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(value, 'g', 6);
}

QChart* newChart(const QString& title)
{
    auto* chart = new QChart;
    chart->setTitle(title);
    chart->legend()->hide();
    chart->setAnimationOptions(QChart::NoAnimation);
    return chart;
}

// A vertical axis with one band of height 1 per label, the first at the bottom around 0.
QCategoryAxis* fileAxis(const QStringList& labels)
{
    auto* axis = new QCategoryAxis;
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionCenter);
    axis->setStartValue(-0.5);
    for (int i = 0; i < labels.size(); ++i)
        axis->append(labels[i], i + 0.5);
    axis->setRange(-0.5, std::max<qsizetype>(labels.size(), 1) - 0.5);
    axis->setGridLineVisible(true);
    return axis;
}

// The dispersion's ticks: a short vertical line at each point of the series, drawn as lines so
// that they stay lines in an SVG. Redrawn whenever the plot area moves.
class TickMarks : public QGraphicsItem
{
public:
    TickMarks(QChart* chart, QScatterSeries* series)
        : QGraphicsItem(chart)
        , m_chart(chart)
        , m_series(series)
    {
        setZValue(1000); // above the series and the grid
        QObject::connect(chart, &QChart::plotAreaChanged, chart, [this] {
            prepareGeometryChange();
            update();
        });
    }
    QRectF boundingRect() const override { return m_chart->plotArea(); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        painter->save();
        painter->setClipRect(m_chart->plotArea());
        painter->setPen(QPen(QColor(0x20, 0x4a, 0x87), 1.2));
        for (const QPointF& p : m_series->points()) {
            // A row's ticks fill most of its band: rows lie 1 apart.
            const QPointF top = m_chart->mapToPosition(QPointF(p.x(), p.y() + 0.35), m_series);
            const QPointF bottom = m_chart->mapToPosition(QPointF(p.x(), p.y() - 0.35), m_series);
            painter->drawLine(top, bottom);
        }
        painter->restore();
    }

private:
    QChart* m_chart;
    QScatterSeries* m_series;
};

// Draws chart, laid out at size, with painter; the chart is deleted afterwards.
void renderChart(QChart* chart, QPainter& painter, QSize size)
{
    QGraphicsScene scene;
    scene.addItem(chart); // the scene owns it now
    const QRectF area(QPointF(0, 0), size);
    scene.setSceneRect(area);
    chart->setGeometry(area);
    if (QGraphicsLayout* layout = chart->layout())
        layout->activate();
    // The series' items take their geometry from queued layout requests; nothing else is let in.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    scene.render(&painter, area, area);
}

} // namespace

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
    QChartView** views[] = {&rankingView, &keywordMapView, &dispersionView};
    const QString titles[] = {u"Ranking"_s, u"Keyword Map"_s, u"Dispersion"_s};
    for (int i = 0; i < 3; ++i) {
        auto* page = new QWidget(tabs);
        auto* pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        m_stacks[i] = new QStackedWidget(page);
        auto* view = new QChartView(newChart(QString()), m_stacks[i]);
        view->setRenderHint(QPainter::Antialiasing);
        *views[i] = view;
        m_messages[i] = new QLabel(m_stacks[i]);
        m_messages[i]->setAlignment(Qt::AlignCenter);
        m_messages[i]->setWordWrap(true);
        m_stacks[i]->addWidget(view);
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
    connect(topFilesSpinBox, &QSpinBox::valueChanged, this, [this] {
        showRanking();
        startDispersionSearch();
    });
    clearCharts(u"The charts fill in when a run ends."_s);
}

ChartsWindow::~ChartsWindow()
{
    stopDispersionSearch();
}

int ChartsWindow::topFiles() const
{
    return topFilesSpinBox->value();
}

void ChartsWindow::setTopFiles(int files)
{
    topFilesSpinBox->setValue(files);
}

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
    setChart(chart, newChart(QString()));
    showChartOrMessage(chart, message);
}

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

QString ChartsWindow::message(Chart chart) const
{
    return m_stacks[chart]->currentIndex() == 1 ? m_messages[chart]->text() : QString();
}

QString ChartsWindow::pointText() const
{
    return m_pointText;
}

void ChartsWindow::setChart(Chart chart, QChart* built)
{
    QChartView* view = (chart == Ranking) ? rankingView : (chart == KeywordMap) ? keywordMapView : dispersionView;
    QChart* old = view->chart();
    if (chart == KeywordMap)
        m_pointSeries = nullptr;
    view->setChart(built); // the view lets go of the old chart without deleting it
    delete old;
}

// ---------------------------------------------------------------------------------------------
// Ranking

void ChartsWindow::setRanking(const QString& measure, const QList<RankingRow>& rows)
{
    m_measure = measure;
    m_ranking = rows;
    showRanking();
}

QChart* ChartsWindow::buildRanking() const
{
    QStringList names;
    QList<double> values;
    for (const RankingRow& row : m_ranking) {
        if (names.size() >= topFiles())
            break;
        if (!row.value)
            continue;
        names << row.name;
        values << *row.value;
    }
    QChart* chart = newChart(u"Top %1 files by %2"_s.arg(QString::number(names.size()), m_measure));
    auto* set = new QBarSet(m_measure);
    set->setColor(QColor(0x34, 0x65, 0xa4));
    set->setBorderColor(QColor(0x20, 0x4a, 0x87));
    auto* series = new QHorizontalBarSeries;
    // Bars are drawn from the bottom up; the first of the ranking goes on top.
    QStringList categories = uniqueNames(names);
    std::reverse(categories.begin(), categories.end());
    std::reverse(values.begin(), values.end());
    set->append(values);
    series->append(set);
    series->setBarWidth(0.7);
    chart->addSeries(series);
    // A category axis of ranges rather than a bar category axis, which elides every label to
    // "..." once the bars are thinner than a line of text with some room.
    QCategoryAxis* files = fileAxis(categories);
    auto* measure = new QValueAxis;
    measure->setTitleText(m_measure);
    measure->setLabelFormat(u"%g"_s);
    const double low = values.isEmpty() ? 0.0 : std::min(0.0, *std::min_element(values.begin(), values.end()));
    const double high = values.isEmpty() ? 1.0 : std::max(0.0, *std::max_element(values.begin(), values.end()));
    measure->setRange(low, high > low ? high : low + 1.0);
    measure->applyNiceNumbers();
    chart->addAxis(files, Qt::AlignLeft);
    chart->addAxis(measure, Qt::AlignBottom);
    series->attachAxis(files);
    series->attachAxis(measure);
    return chart;
}

void ChartsWindow::showRanking()
{
    if (m_ranking.isEmpty())
        return;
    setChart(Ranking, buildRanking());
    const auto valueless
        = std::count_if(m_ranking.begin(), m_ranking.end(), [](const RankingRow& r) { return !r.value; });
    m_notes[Ranking]->setText(valueless == 0
                                  ? QString()
                                  : u"%1 of the ranking's %2 files have no %3 and no bar."_s.arg(
                                      QString::number(valueless), QString::number(m_ranking.size()), m_measure));
    showChartOrMessage(Ranking, QString());
}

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
        if (!std::isfinite(point.keyness) || !std::isfinite(point.effect) || (ratio && point.effect <= 0)) {
            ++m_pointsLeftOut;
            continue;
        }
        m_points << point;
    }
    showKeywordMap();
}

QChart* ChartsWindow::buildKeywordMap(QScatterSeries** seriesOut) const
{
    QChart* chart = newChart(u"Keyness against %1"_s.arg(m_effect));
    auto* series = new QScatterSeries;
    series->setMarkerSize(8);
    series->setColor(QColor(0x20, 0x4a, 0x87, 170));
    series->setBorderColor(QColor(0x20, 0x4a, 0x87));
    double xLow = 0, xHigh = 0, yLow = std::numeric_limits<double>::max(),
           yHigh = std::numeric_limits<double>::lowest();
    for (const KeywordPoint& point : m_points) {
        series->append(point.keyness, point.effect);
        xLow = std::min(xLow, point.keyness);
        xHigh = std::max(xHigh, point.keyness);
        yLow = std::min(yLow, point.effect);
        yHigh = std::max(yHigh, point.effect);
    }
    chart->addSeries(series);
    auto* keyness = new QValueAxis;
    keyness->setTitleText(u"Keyness: %1"_s.arg(m_keyness));
    keyness->setLabelFormat(u"%g"_s);
    keyness->setRange(xLow, xHigh > xLow ? xHigh * 1.05 : xLow + 1.0);
    keyness->applyNiceNumbers();
    chart->addAxis(keyness, Qt::AlignBottom);
    series->attachAxis(keyness);
    if (m_points.isEmpty()) {
        yLow = m_ratio ? 1.0 : 0.0;
        yHigh = yLow + 1.0;
    }
    if (m_ratio) {
        auto* effect = new QLogValueAxis;
        effect->setBase(10);
        effect->setLabelFormat(u"%g"_s);
        effect->setMinorTickCount(-1); // the 2 to 9 in between
        // Whole powers of ten at both ends, so that the axis has labels.
        effect->setRange(std::pow(10.0, std::floor(std::log10(yLow))),
                         std::pow(10.0, std::max(std::ceil(std::log10(yHigh)), std::floor(std::log10(yLow)) + 1)));
        effect->setTitleText(u"%1 (logarithmic)"_s.arg(m_effect));
        chart->addAxis(effect, Qt::AlignLeft);
        series->attachAxis(effect);
    } else {
        auto* effect = new QValueAxis;
        effect->setLabelFormat(u"%g"_s);
        const double pad = yHigh > yLow ? (yHigh - yLow) * 0.05 : 1.0;
        effect->setRange(yLow - pad, yHigh + pad);
        effect->applyNiceNumbers();
        effect->setTitleText(m_effect);
        chart->addAxis(effect, Qt::AlignLeft);
        series->attachAxis(effect);
    }
    if (seriesOut != nullptr)
        *seriesOut = series;
    return chart;
}

void ChartsWindow::showKeywordMap()
{
    if (m_points.isEmpty()) {
        showMessage(KeywordMap,
                    m_pointsLeftOut > 0 ? u"No keyword has a positive %1 to show on a logarithmic axis."_s.arg(m_effect)
                                        : u"There are no keywords to show."_s);
        return;
    }
    QScatterSeries* series = nullptr;
    QChart* chart = buildKeywordMap(&series);
    setChart(KeywordMap, chart);
    m_pointSeries = series;
    connect(series, &QScatterSeries::hovered, this, [this](const QPointF& point, bool entered) {
        const int index = pointIndex(point);
        if (!entered || index < 0) {
            QToolTip::hideText();
            return;
        }
        const KeywordPoint& p = m_points[index];
        m_pointText = u"%1: keyness %2, %3 %4"_s.arg(p.keyword, number(p.keyness), m_effect, number(p.effect));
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

void ChartsWindow::stopDispersionSearch()
{
    if (m_search == nullptr)
        return;
    m_searchRunning->store(false);
    // It deletes itself once its thread has returned; what it still delivers is dropped.
    disconnect(m_search, &QFutureWatcherBase::finished, this, nullptr);
    m_search = nullptr;
}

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
    m_dispersionPaths = paths;
    m_plottedKeyword = m_dispersionKeyword;
    m_plottedSettings = m_textSettings;

    std::vector<std::string> files;
    for (const QString& path : paths)
        files.push_back(path.toStdString());
    auto running = std::make_shared<std::atomic<bool>>(true);
    m_searchRunning = running;
    auto* watcher = new QFutureWatcher<Positions>(this);
    m_search = watcher;
    connect(watcher, &QFutureWatcherBase::finished, watcher, &QObject::deleteLater);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, names, keyword = m_dispersionKeyword] {
        if (watcher != m_search)
            return;
        m_search = nullptr;
        const Positions result = watcher->result();
        if (!result)
            return;
        QList<DispersionRow> rows;
        for (std::size_t i = 0; i < result->size() && i < static_cast<std::size_t>(names.size()); ++i)
            rows.append({names[static_cast<qsizetype>(i)], (*result)[i]});
        setDispersion(keyword, rows);
        emit dispersionReady();
    });
    m_notes[Dispersion]->setText(u"Reading the files for \u201c%1\u201d..."_s.arg(m_dispersionKeyword));
    // Everything the thread uses is its own copy, or shared and kept alive by it.
    watcher->setFuture(QtConcurrent::run([files = std::move(files), keyword = m_dispersionKeyword.toStdString(),
                                          settings = m_textSettings, running]() -> Positions {
        const zz::Tokenizer tokenizer(settings.tokenDef, settings.ignoreCase);
        zz::Result<std::vector<zz::KeywordPositions>> found = zz::keywordPositions(files, keyword, tokenizer, *running);
        if (!found)
            return std::nullopt;
        return std::move(*found);
    }));
}

void ChartsWindow::setDispersion(const QString& keyword, const QList<DispersionRow>& rows)
{
    m_dispersionKeyword = keyword;
    m_dispersion = rows;
    showDispersion();
}

QChart* ChartsWindow::buildDispersion() const
{
    qint64 hits = 0;
    for (const DispersionRow& row : m_dispersion)
        hits += static_cast<qint64>(row.positions.indices.size());
    QChart* chart = newChart(u"\u201c%1\u201d in the top %2 files: %3 occurrences"_s.arg(
        m_dispersionKeyword, QString::number(m_dispersion.size()), QString::number(hits)));
    auto* series = new QScatterSeries;
    // The points carry the ticks' places and the axes; TickMarks draws them.
    series->setMarkerSize(1);
    series->setColor(Qt::transparent);
    series->setBorderColor(Qt::transparent);
    const int rows = static_cast<int>(m_dispersion.size());
    QStringList names;
    for (int i = 0; i < rows; ++i) {
        const DispersionRow& row = m_dispersion[i];
        names << row.name;
        const double y = rows - 1 - i; // the first of the ranking on top
        if (row.positions.tokens <= 0)
            continue;
        for (const std::int64_t index : row.positions.indices)
            series->append(static_cast<double>(index) / static_cast<double>(row.positions.tokens), y);
    }
    chart->addSeries(series);
    auto* position = new QValueAxis;
    // A little room at both ends, so that a tick at 0 or 1 is not hidden by the frame.
    position->setRange(-0.01, 1.01);
    position->setTickType(QValueAxis::TicksDynamic);
    position->setTickAnchor(0.0);
    position->setTickInterval(0.1);
    position->setLabelFormat(u"%.1f"_s);
    position->setTitleText(u"Position in the file (token number / tokens)"_s);
    QStringList labels = uniqueNames(names);
    std::reverse(labels.begin(), labels.end());
    QCategoryAxis* files = fileAxis(labels);
    chart->addAxis(position, Qt::AlignBottom);
    chart->addAxis(files, Qt::AlignLeft);
    series->attachAxis(position);
    series->attachAxis(files);
    new TickMarks(chart, series);
    return chart;
}

void ChartsWindow::showDispersion()
{
    setChart(Dispersion, buildDispersion());
    QStringList problems;
    for (const DispersionRow& row : m_dispersion)
        if (row.positions.problem)
            problems << u"%1: %2"_s.arg(row.name, QString::fromStdString(*row.positions.problem));
    m_notes[Dispersion]->setText(problems.isEmpty() ? QString() : u"Not plotted: "_s + problems.join(u"; "_s));
    showChartOrMessage(Dispersion, QString());
}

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
    switch (chart) {
        case Ranking:
            return buildRanking();
        case KeywordMap:
            return buildKeywordMap(nullptr);
        case Dispersion:
            return buildDispersion();
    }
    return nullptr;
}

bool ChartsWindow::exportChart(Chart chart, ImageFormat format, const QString& path, QString* error) const
{
    auto fail = [error](const QString& text) {
        if (error != nullptr)
            *error = text;
        return false;
    };
    if (!message(chart).isEmpty())
        return fail(u"There is no chart to export."_s);
    QChart* built = buildChart(chart);
    built->setBackgroundRoundness(0);
    if (format == ImageFormat::Png) {
        QImage image(kExportSize * kPngScale, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(kPngScale);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            renderChart(built, painter, kExportSize);
        }
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit())
            return fail(u"Cannot write %1: %2"_s.arg(QDir::toNativeSeparators(path), file.errorString()));
        return true;
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(kExportSize);
    svg.setViewBox(QRect(QPoint(0, 0), kExportSize));
    svg.setTitle(built->title());
    {
        QPainter painter(&svg);
        renderChart(built, painter, kExportSize);
    }
    // The generator gives the size in millimetres at 72 dots per inch, which viewers turn into
    // different pixel sizes; the size in pixels is what the chart was laid out at.
    QByteArray data = buffer.data();
    static const QRegularExpression size(u"<svg width=\"[^\"]*\" height=\"[^\"]*\""_s);
    const QRegularExpressionMatch found = size.match(QString::fromLatin1(data.left(200)));
    if (found.hasMatch())
        data.replace(
            found.capturedStart(), found.capturedLength(),
            u"<svg width=\"%1\" height=\"%2\""_s.arg(kExportSize.width()).arg(kExportSize.height()).toLatin1());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        return fail(u"Cannot write %1: %2"_s.arg(QDir::toNativeSeparators(path), file.errorString()));
    return true;
}

void ChartsWindow::exportCurrent(ImageFormat format)
{
    const auto chart = static_cast<Chart>(tabs->currentIndex());
    if (!message(chart).isEmpty())
        return;
    const bool png = format == ImageFormat::Png;
    const QString suffix = png ? u"png"_s : u"svg"_s;
    const QString name = QString::fromLatin1(CHART_NAMES[chart]) + u'.' + suffix;
    const QString caption = u"Export Chart as %1"_s.arg(suffix.toUpper());
    const QString filter = png ? u"PNG Image (*.png)"_s : u"SVG Image (*.svg)"_s;
    QString path = chooseSavePath ? chooseSavePath(caption, name, filter)
                                  : QFileDialog::getSaveFileName(this, caption, name, filter);
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().compare(suffix, Qt::CaseInsensitive) != 0)
        path += u'.' + suffix;
    QString error;
    if (!exportChart(chart, format, path, &error))
        ModalDialogs::critical(this, u"Export Failed"_s, error);
}
