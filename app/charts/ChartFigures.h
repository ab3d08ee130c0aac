// The three charts as figures, built from the data the charts window holds: for the window's views
// and for the exported images, which are built anew at their own size. GUI thread (Qt Charts).
#pragma once

#include "charts/ChartsWindow.h"

#include <QList>
#include <QSize>
#include <QString>

class QChart;
class QScatterSeries;

namespace ChartFigures {

// A number as the charts' texts write it: six significant digits, in English.
QString number(double value);
// A chart with nothing in it, for a view before its first figure.
QChart* empty();
// The ranking's first topFiles files with a value, as horizontal bars, the first on top.
QChart* ranking(const QString& measureName, const QList<ChartsWindow::RankingRow>& rows, int topFiles);
// Each keyword's keyness against its effect, the effect on a logarithmic axis when ratio; the
// series of points goes to seriesOut when it is not null.
QChart* keywordMap(const QList<ChartsWindow::KeywordPoint>& points, const QString& keynessName,
                   const QString& effectName, bool ratio, QScatterSeries** seriesOut);
// A tick per occurrence of keyword in each row's file, from its start to its end.
QChart* dispersion(const QString& keyword, const QList<ChartsWindow::DispersionRow>& dispersionRows);
// Names longer than this many characters are shortened in the middle on the file axes.
constexpr int kLongestName = 40;
// name, or its first and last characters around an ellipsis when it is longer than kLongestName.
QString shortenedName(const QString& name);
// The height at which a chart of fileRows files shows every name whole, one line each.
int minimumHeight(int fileRows);
// Properties of a chart with a file axis: the number of files (int) and the shortened names with
// their full names (a QVariantMap).
inline constexpr char kFileRowsProperty[] = "zzFileRows";
inline constexpr char kFullNamesProperty[] = "zzFullNames";
// The size built is written at when size is asked for: higher when its files need it.
QSize exportSize(const QChart* built, QSize size);
// Writes built (which is deleted) laid out at size (raised by exportSize) as a PNG (pngScale pixels
// for each, its resolution set to match) or an SVG, atomically, with every file name whole and the
// full name of each shortened one as its title. Fails, with a message in error, when path cannot be
// written.
bool writeImage(QChart* built, bool png, const QString& path, QSize size, double pngScale, QString* error);

} // namespace ChartFigures
