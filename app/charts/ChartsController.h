// The charts of the results on show (View > Show Charts): a window of its own, filled from the
// result tables and the last run's settings when shown, kept up to date while visible; a keyword
// clicked in a chart is passed on. GUI thread only.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

class ChartsWindow;
class QWidget;
class ResultTables;
class ShownResults;

class ChartsController : public QObject
{
    Q_OBJECT

public:
    // Makes the charts window (hidden) over parent. shown and tables are read; chooseSavePath asks
    // where an export goes (caption, suggested name, filter; empty when cancelled). All stay the
    // window's.
    ChartsController(QWidget* parent, ShownResults& shown, const ResultTables& tables,
                     std::function<QString(QWidget*, const QString&, const QString&, const QString&)> chooseSavePath);

    // Made with the window, hidden until shown.
    ChartsWindow* chartsWindow = nullptr;

    // Shows the charts window, filled with what the tables hold now.
    void showCharts();
    // Fills the charts from the tables as they are and the last run's settings: the ranking by the
    // column the ranking table is sorted by, in its order; every keyword of the keyword table; the
    // dispersion of the keyword chosen in it (the first one when none is), read again from the
    // ranking's top files. While a run is in progress it only says that the charts fill in later.
    void refreshCharts();
    // Refreshes charts on show; hidden ones are refreshed when next shown.
    void updateCharts();

signals:
    // A keyword clicked in a chart.
    void keywordChosen(const QString& keyword);

private:
    ShownResults& m_shown;
    const ResultTables& m_tables;
    bool m_chartsStale = true;

    void updateDispersionKeyword();
};
