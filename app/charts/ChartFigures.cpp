#include "charts/ChartFigures.h"

#include <QBarSet>
#include <QBuffer>
#include <QCategoryAxis>
#include <QChart>
#include <QCoreApplication>
#include <QDir>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QHorizontalBarSeries>
#include <QImage>
#include <QImageWriter>
#include <QLocale>
#include <QLogValueAxis>
#include <QPainter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScatterSeries>
#include <QSet>
#include <QSvgGenerator>
#include <QValueAxis>
#include <QVariantMap>
#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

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

QChart* newChart(const QString& title)
{
    auto* chart = new QChart;
    chart->setTitle(title);
    chart->legend()->hide();
    chart->setAnimationOptions(QChart::NoAnimation);
    return chart;
}

// The font of the file names, in pixels so that the screen, a PNG and an SVG measure it alike.
QFont fileNameFont()
{
    QFont font;
    font.setPixelSize(12);
    return font;
}

// Where the file names end, left of the plot area.
constexpr qreal kLabelGap = 8;

// The file names beside a vertical axis of one band per file, drawn by the chart itself rather than
// by the axis, which elides every name to "..." once a band is less than a line of text and some
// padding high. Each name is whole; the chart's left margin is made wide enough for the widest.
class FileLabels : public QGraphicsItem
{
public:
    // labels: the names from the bottom band up.
    FileLabels(QChart* chart, const QStringList& labels)
        : QGraphicsItem(chart)
        , m_chart(chart)
        , m_labels(labels)
        , m_font(fileNameFont())
    {
        setZValue(1000);
        QObject::connect(chart, &QChart::plotAreaChanged, chart, [this] {
            prepareGeometryChange();
            update();
        });
    }
    QRectF boundingRect() const override
    {
        const QRectF plot = m_chart->plotArea();
        return QRectF(0, plot.top() - 20, plot.left(), plot.height() + 40);
    }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        const QRectF plot = m_chart->plotArea();
        const qreal span = std::max<qsizetype>(m_labels.size(), 1);
        const qreal lineHeight = QFontMetricsF(m_font).height();
        painter->save();
        painter->setFont(m_font);
        painter->setPen(QColor(0x20, 0x20, 0x20));
        for (int i = 0; i < m_labels.size(); ++i) {
            const qreal centre = plot.bottom() - (i + 0.5) / span * plot.height();
            const QRectF box(0, centre - lineHeight / 2, plot.left() - kLabelGap, lineHeight);
            painter->drawText(box, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, m_labels[i]);
        }
        painter->restore();
    }

private:
    QChart* m_chart;
    QStringList m_labels;
    QFont m_font;
};

// A vertical axis with one band of height 1 per label, the first at the bottom around 0, whose
// labels FileLabels draws. The chart remembers the full names of those shortened, for the SVG.
QCategoryAxis* fileAxis(QChart* chart, const QStringList& names)
{
    auto* axis = new QCategoryAxis;
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionCenter);
    axis->setStartValue(-0.5);
    QStringList labels;
    QVariantMap fullNames;
    for (int i = 0; i < names.size(); ++i) {
        labels << ChartFigures::shortenedName(names[i]);
        if (labels.back() != names[i])
            fullNames.insert(labels.back(), names[i]);
        // Bands need distinct labels; the names on show are drawn by FileLabels.
        axis->append(QString(i + 1, QChar(u' ')), i + 0.5);
    }
    axis->setLabelsVisible(false);
    axis->setRange(-0.5, std::max<qsizetype>(names.size(), 1) - 0.5);
    axis->setGridLineVisible(true);
    qreal widest = 0;
    const QFontMetricsF metrics(fileNameFont());
    for (const QString& label : labels)
        widest = std::max(widest, metrics.horizontalAdvance(label));
    QMargins margins = chart->margins();
    margins.setLeft(static_cast<int>(std::ceil(widest + 2 * kLabelGap)));
    chart->setMargins(margins);
    chart->setProperty(ChartFigures::kFullNamesProperty, fullNames);
    chart->setProperty(ChartFigures::kFileRowsProperty, static_cast<int>(names.size()));
    new FileLabels(chart, labels);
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

namespace ChartFigures {

QString number(double value)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(value, 'g', 6);
}

QChart* empty()
{
    return newChart(QString());
}

QChart* ranking(const QString& measureName, const QList<ChartsWindow::RankingRow>& rows, int topFiles)
{
    QStringList names;
    QList<double> values;
    for (const ChartsWindow::RankingRow& row : rows) {
        if (names.size() >= topFiles)
            break;
        if (!row.value)
            continue;
        names << row.name;
        values << *row.value;
    }
    QChart* chart = newChart(u"Top %1 files by %2"_s.arg(QString::number(names.size()), measureName));
    auto* set = new QBarSet(measureName);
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
    QCategoryAxis* files = fileAxis(chart, categories);
    auto* measure = new QValueAxis;
    measure->setTitleText(measureName);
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

QChart* keywordMap(const QList<ChartsWindow::KeywordPoint>& points, const QString& keynessName,
                   const QString& effectName, bool ratio, QScatterSeries** seriesOut)
{
    QChart* chart = newChart(u"Keyness against %1"_s.arg(effectName));
    auto* series = new QScatterSeries;
    series->setMarkerSize(8);
    series->setColor(QColor(0x20, 0x4a, 0x87, 170));
    series->setBorderColor(QColor(0x20, 0x4a, 0x87));
    double xLow = 0, xHigh = 0, yLow = std::numeric_limits<double>::max(),
           yHigh = std::numeric_limits<double>::lowest();
    for (const ChartsWindow::KeywordPoint& point : points) {
        series->append(point.keyness, point.effect);
        xLow = std::min(xLow, point.keyness);
        xHigh = std::max(xHigh, point.keyness);
        yLow = std::min(yLow, point.effect);
        yHigh = std::max(yHigh, point.effect);
    }
    chart->addSeries(series);
    auto* keyness = new QValueAxis;
    keyness->setTitleText(u"Keyness: %1"_s.arg(keynessName));
    keyness->setLabelFormat(u"%g"_s);
    keyness->setRange(xLow, xHigh > xLow ? xHigh * 1.05 : xLow + 1.0);
    keyness->applyNiceNumbers();
    chart->addAxis(keyness, Qt::AlignBottom);
    series->attachAxis(keyness);
    if (points.isEmpty()) {
        yLow = ratio ? 1.0 : 0.0;
        yHigh = yLow + 1.0;
    }
    if (ratio) {
        auto* effect = new QLogValueAxis;
        effect->setBase(10);
        effect->setLabelFormat(u"%g"_s);
        effect->setMinorTickCount(-1); // the 2 to 9 in between
        // Whole powers of ten at both ends, so that the axis has labels.
        effect->setRange(std::pow(10.0, std::floor(std::log10(yLow))),
                         std::pow(10.0, std::max(std::ceil(std::log10(yHigh)), std::floor(std::log10(yLow)) + 1)));
        effect->setTitleText(u"%1 (logarithmic)"_s.arg(effectName));
        chart->addAxis(effect, Qt::AlignLeft);
        series->attachAxis(effect);
    } else {
        auto* effect = new QValueAxis;
        effect->setLabelFormat(u"%g"_s);
        const double pad = yHigh > yLow ? (yHigh - yLow) * 0.05 : 1.0;
        effect->setRange(yLow - pad, yHigh + pad);
        effect->applyNiceNumbers();
        effect->setTitleText(effectName);
        chart->addAxis(effect, Qt::AlignLeft);
        series->attachAxis(effect);
    }
    if (seriesOut != nullptr)
        *seriesOut = series;
    return chart;
}

QChart* dispersion(const QString& keyword, const QList<ChartsWindow::DispersionRow>& dispersionRows)
{
    qint64 hits = 0;
    for (const ChartsWindow::DispersionRow& row : dispersionRows)
        hits += static_cast<qint64>(row.positions.indices.size());
    QChart* chart = newChart(u"\u201c%1\u201d in the top %2 files: %3 occurrences"_s.arg(
        keyword, QString::number(dispersionRows.size()), QString::number(hits)));
    auto* series = new QScatterSeries;
    // The points carry the ticks' places and the axes; TickMarks draws them.
    series->setMarkerSize(1);
    series->setColor(Qt::transparent);
    series->setBorderColor(Qt::transparent);
    const int rows = static_cast<int>(dispersionRows.size());
    QStringList names;
    for (int i = 0; i < rows; ++i) {
        const ChartsWindow::DispersionRow& row = dispersionRows[i];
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
    QCategoryAxis* files = fileAxis(chart, labels);
    chart->addAxis(position, Qt::AlignBottom);
    chart->addAxis(files, Qt::AlignLeft);
    series->attachAxis(position);
    series->attachAxis(files);
    new TickMarks(chart, series);
    return chart;
}

QString shortenedName(const QString& name)
{
    if (name.size() <= kLongestName)
        return name;
    const int kept = kLongestName - 1;
    return name.left(kept / 2) + QChar(0x2026) + name.right(kept - kept / 2);
}

int minimumHeight(int fileRows)
{
    // A line of text and a little room per file, and the title, the value axis and the margins.
    return static_cast<int>(std::ceil(fileRows * (QFontMetricsF(fileNameFont()).height() + 4))) + 170;
}

QSize exportSize(const QChart* built, QSize size)
{
    const int rows = built->property(kFileRowsProperty).toInt();
    return rows > 0 ? size.expandedTo(QSize(0, minimumHeight(rows))) : size;
}

bool writeImage(QChart* built, bool png, const QString& path, QSize size, double pngScale, QString* error)
{
    auto fail = [error](const QString& text) {
        if (error != nullptr)
            *error = text;
        return false;
    };
    built->setBackgroundRoundness(0);
    // Every file name whole: a figure too low for its files grows.
    size = exportSize(built, size);
    const QVariantMap fullNames = built->property(kFullNamesProperty).toMap();
    if (png) {
        // Opaque, and written with light compression: encoding a figure this size otherwise held the
        // window for a fifth of a second, and the file comes out no larger.
        QImage image((QSizeF(size) * pngScale).toSize(), QImage::Format_RGB32);
        image.setDevicePixelRatio(pngScale);
        // The resolution the size was chosen for, so that the figure prints at its size.
        const int dotsPerMeter = static_cast<int>(std::lround(pngScale * 96 / 0.0254));
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            renderChart(built, painter, size);
        }
        QSaveFile file(path);
        QImageWriter writer(&file, "PNG");
        writer.setQuality(80);
        if (!file.open(QIODevice::WriteOnly) || !writer.write(image) || !file.commit())
            return fail(u"Cannot write %1: %2"_s.arg(QDir::toNativeSeparators(path), file.errorString()));
        return true;
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(size);
    svg.setViewBox(QRect(QPoint(0, 0), size));
    svg.setTitle(built->title());
    {
        QPainter painter(&svg);
        renderChart(built, painter, size);
    }
    // The generator gives the size in millimetres at 72 dots per inch, which viewers turn into
    // different pixel sizes; the size in pixels is what the chart was laid out at.
    QByteArray data = buffer.data();
    // A shortened name carries the full one as its title, which viewers show on hover and readers of
    // the file find.
    for (auto it = fullNames.cbegin(); it != fullNames.cend(); ++it) {
        const QByteArray shown = it.key().toHtmlEscaped().toUtf8() + "</text>";
        const QByteArray titled = "<title>" + it.value().toString().toHtmlEscaped().toUtf8() + "</title>" + shown;
        data.replace(">" + shown, ">" + titled);
    }
    static const QRegularExpression sizeAttributes(u"<svg width=\"[^\"]*\" height=\"[^\"]*\""_s);
    const QRegularExpressionMatch found = sizeAttributes.match(QString::fromLatin1(data.left(200)));
    if (found.hasMatch())
        data.replace(found.capturedStart(), found.capturedLength(),
                     u"<svg width=\"%1\" height=\"%2\""_s.arg(size.width()).arg(size.height()).toLatin1());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        return fail(u"Cannot write %1: %2"_s.arg(QDir::toNativeSeparators(path), file.errorString()));
    return true;
}

} // namespace ChartFigures
