// The charts of a run's results in a window of their own: the ranking's top files as bars, the
// keywords' keyness against effect size, and the dispersion of one keyword over the top files.
// Each chart is built from plain rows, so the main window can fill it from its tables whatever
// filled them, and exports to PNG and SVG. GUI thread only; the dispersion's file reading runs
// on a pool thread (QtConcurrent) with copies of what it needs and a shared stop flag.
#pragma once

#include "concordance/KeywordPositions.h"
#include "settings/AnalysisSettings.h"

#include <QFutureWatcher>
#include <QList>
#include <QPointF>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QChart;
class QChartView;
class QLabel;
class QPushButton;
class QScatterSeries;
class QSpinBox;
class QStackedWidget;
class QTabWidget;

class ChartsWindow : public QWidget
{
    Q_OBJECT

public:
    enum Chart { Ranking = 0, KeywordMap = 1, Dispersion = 2 };
    enum class ImageFormat { Png, Svg };

    // A target file of the ranking, in the ranking's order: the name on show, its full path (which
    // the dispersion reads) and the value of the measure the ranking is sorted by (none when the
    // run could not give one; such a file gets no bar).
    struct RankingRow
    {
        QString name;
        QString path;
        std::optional<double> value;
    };
    struct KeywordPoint
    {
        QString keyword;
        double keyness = 0;
        double effect = 0;
    };
    // What the dispersion reads the files with: the last run's token definition and case setting,
    // and whether its targets were frequency lists (which have no running text).
    struct TextSettings
    {
        zz::TokenRules rules;
        bool frequencyLists = false;
        friend bool operator==(const TextSettings&, const TextSettings&) = default;
    };
    // One file's row of the dispersion plot.
    struct DispersionRow
    {
        QString name;
        zz::KeywordPositions positions;
    };

    // The size of an exported chart in logical pixels; the PNG has kPngScale pixels for each.
    static constexpr QSize kExportSize {1000, 625};
    static constexpr int kPngScale = 2;
    // What an export is written at: the size in logical pixels (raised where the files need more
    // height) and the PNG's resolution, 96 for one pixel each.
    struct ExportSize
    {
        QSize size = kExportSize;
        int dpi = 96 * kPngScale;
    };
    static constexpr int kDefaultTopFiles = 30;

    // A top-level window (Qt::Window) owned by parent, hidden until shown.
    explicit ChartsWindow(QWidget* parent = nullptr);
    // Stops a running dispersion search; a search still reading lets go of nothing it shares.
    ~ChartsWindow() override;

    // The ranking: rows in the ranking's order, measure the name of the column it is sorted by.
    // The chart shows the first topFiles() rows that have a value.
    void setRanking(const QString& measure, const QList<RankingRow>& rows);
    // The keyword map: keyness and effect are the measures' names; ratio puts effect on a
    // logarithmic axis, where points with an effect of 0 or less are left out and counted in a note.
    void setKeywordMap(const QList<KeywordPoint>& points, const QString& keyness, const QString& effect, bool ratio);
    // A message in place of a chart (a keyword-list run has no keyness; no run, no chart).
    void showMessage(Chart chart, const QString& message);
    // The keyword whose dispersion over the ranking's top files is plotted, and how to read them.
    // Starts a search on a pool thread when keyword, settings or files differ from the plot on
    // show; a search still running for an earlier request is stopped and its result dropped.
    void setDispersionKeyword(const QString& keyword, const TextSettings& settings);
    // Builds the dispersion plot from positions already found.
    void setDispersion(const QString& keyword, const QList<DispersionRow>& rows);
    // Everything back to "no results".
    void clearCharts(const QString& message);

    int topFiles() const;
    void setTopFiles(int files);

    // What the charts on show hold: bars, plotted points, points left out of a logarithmic axis,
    // ticks. A chart replaced by a message holds none.
    int rankingBarCount() const;
    int keywordPointCount() const;
    int keywordPointsLeftOut() const { return m_pointsLeftOut; }
    int dispersionTickCount() const;
    bool isSearching() const { return m_search != nullptr; }
    // The message shown in place of chart, empty when the chart is on show.
    QString message(Chart chart) const;
    // The line under the keyword map naming the point under the pointer.
    QString pointText() const;
    QString dispersionKeyword() const { return m_dispersionKeyword; }

    // Writes chart as a PNG or an SVG at size (by default kExportSize, the PNG at kPngScale), every
    // file name whole. Fails, with a message in error, when the chart is replaced by a message or the
    // file cannot be written.
    bool exportChart(Chart chart, ImageFormat format, const QString& path, QString* error,
                     const ExportSize& size) const;
    bool exportChart(Chart chart, ImageFormat format, const QString& path, QString* error = nullptr) const;
    // The size the export dialog offers next: the last one chosen.
    ExportSize nextExportSize;

    // Asks where to save an export: caption, a suggested file name and a filter; returns the path
    // or an empty text for Cancel. Set by the owner, which remembers the folder; without it a plain
    // save dialog is used.
    std::function<QString(const QString&, const QString&, const QString&)> chooseSavePath;

    QTabWidget* tabs = nullptr;
    QChartView* rankingView = nullptr;
    QChartView* keywordMapView = nullptr;
    QChartView* dispersionView = nullptr;
    QSpinBox* topFilesSpinBox = nullptr;
    QPushButton* exportButton = nullptr;

signals:
    // A point of the keyword map was clicked.
    void keywordChosen(const QString& keyword);
    // The dispersion search has ended and the plot shows its result.
    void dispersionReady();

private:
    // The chart builders: a new chart from the stored rows, for the screen or an export.
    QChart* buildChart(Chart chart) const;
    void showRanking();
    void showKeywordMap();
    void showDispersion();
    void setChart(Chart chart, QChart* built);
    void showChartOrMessage(Chart chart, const QString& message);
    void updateExportButton();
    void startDispersionSearch();
    void stopDispersionSearch();
    void exportCurrent(ImageFormat format);
    int pointIndex(const QPointF& point) const;

    QStackedWidget* m_stacks[3] = {};
    QLabel* m_messages[3] = {};
    QLabel* m_notes[3] = {};

    QString m_measure;
    QList<RankingRow> m_ranking;
    QList<KeywordPoint> m_points; // those plotted, in the series' order
    QString m_keyness;
    QString m_effect;
    bool m_ratio = false;
    int m_pointsLeftOut = 0;
    QString m_pointText;
    QScatterSeries* m_pointSeries = nullptr; // on screen, owned by its chart

    QString m_dispersionKeyword;
    TextSettings m_textSettings;
    // The request of the plot on show or being searched; no paths when there is none.
    QStringList m_dispersionPaths;
    QString m_plottedKeyword;
    TextSettings m_plottedSettings;
    QList<DispersionRow> m_dispersion;

    // The running search: its stop flag, shared with the pool thread, and its result.
    // A stopped search yields nothing.
    using Positions = std::optional<std::vector<zz::KeywordPositions>>;
    QFutureWatcher<Positions>* m_search = nullptr;
    std::shared_ptr<std::atomic<bool>> m_searchRunning;
};
