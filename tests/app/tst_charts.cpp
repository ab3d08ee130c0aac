// The charts window over real runs: the ranking's bars follow the ranking table's order and sort
// column, the keyword map has a point per keyword (on a logarithmic axis for ratios, none in
// keyword-list mode), a click on a point chooses the keyword in the keyword table, the dispersion
// plot has a tick per occurrence at its place in the file, and every chart exports to PNG and SVG
// at the export size or a chosen one, every file name whole.
#include "MainWindowProbe.h"
#include "TableCells.h"
#include "charts/ChartsWindow.h"
#include "charts/ExportSizeDialog.h"
#include "results/CopyContentsTableWidget.h"

#include <QAbstractAxis>
#include <QAbstractBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QLogValueAxis>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScatterSeries>
#include <QSpinBox>
#include <QSvgRenderer>
#include <QTabWidget>
#include <QValueAxis>

using namespace Qt::Literals::StringLiterals;

namespace {

// "cat" in the three target files, counted by hand.
const QHash<QString, int> CATS = {{u"tar1.txt"_s, 5}, {u"tar2.txt"_s, 3}, {u"tar3.txt"_s, 1}};

// Polls until the window's workThread is null, with the event loop running so that what the worker
// queued for the GUI thread is delivered. If no run is under way it returns true at once, so the
// Start click has to come first; after 20 seconds without an end it returns false.
bool waitForIdle(MainWindow& window)
{
    return QTest::qWaitFor([&] { return window.run->workThread == nullptr; }, 20000);
}

// Same pattern as waitForIdle, for the search behind the dispersion plot. A window that isn't
// searching passes at once, so the step that starts the search has to precede the call.
bool waitForDispersion(const ChartsWindow& charts)
{
    return QTest::qWaitFor([&] { return !charts.isSearching(); }, 20000);
}

// The three target and two reference files of the window fixtures, every word a keyword.
void runReference(ProbeWindow& window, int effectIndex = 0, int page = 0)
{
    window.listWidgetTarCorpus->addFiles(windowFixtures({u"run/tar1.txt"_s, u"run/tar2.txt"_s, u"run/tar3.txt"_s}));
    window.listWidgetRefCorpus->addFiles(windowFixtures({u"run/ref1.txt"_s, u"run/ref2.txt"_s}));
    // The keyword corpus is filled whichever page is used; page 1 compares the targets with this
    // list, page 0 with the reference files above.
    window.listWidgetKeywordCorpus->addFiles(windowFixtures({u"run/tar2.txt"_s}));
    window.comboBoxKeynessThreshold->setCurrentText(u"0.0"_s);
    window.spinBoxEffectCutOff->setValue(-1);
    // An index into the combo box, not a measure's name: 0 is RRF, 7 Odds Ratio and 8 Log Ratio,
    // as the rows of keywordMapHasAPointPerKeyword_data rely on.
    window.comboBoxEffectMeasure->setCurrentIndex(effectIndex);
    window.tabWidget->setCurrentIndex(page);
    // The click only starts the run. Callers wait with waitForIdle before they read a table.
    QTest::mouseClick(window.pushButtonStart, Qt::LeftButton);
}

// Scans column 0 from the top and compares exactly, case included, so keywords must be given as
// the table shows them. Gives the first matching row in the present sort order, or -1 when there
// is none; a row number is stale once the table is sorted anew.
int rowOfKeyword(const CopyContentsTableWidget* table, const QString& keyword)
{
    for (int row = 0; row < table->rowCount(); ++row)
        if (cellOf(table, row, 0)->text() == keyword)
            return row;
    return -1;
}

// Reads column 0 of the results table from top to bottom, so a name's index in the list is its
// rank under the present sort. The dispersion test turns that index into a height in the plot.
QStringList fileNamesInOrder(const CopyContentsTableWidget* table)
{
    QStringList names;
    for (int row = 0; row < table->rowCount(); ++row)
        names << cellOf(table, row, 0)->text();
    return names;
}

// Thirty target files, a few with long names and two of the same name in different folders, each
// holding "cat" and words of its own; one reference file. Returns the names the tables show.
QStringList runThirtyFiles(ProbeWindow& window, const QTemporaryDir& dir)
{
    QStringList paths;
    for (int i = 0; i < 30; ++i) {
        // Pads the number to two digits, giving file00.txt to file28.txt apart from the long
        // names.
        QString name = u"file%1.txt"_s.arg(i, 2, 10, QChar(u'0'));
        // True for 3, 10, 17 and 24. Their names come to 58 or 59 characters, well over the 40 at
        // which exportedFiguresHoldEveryFileName expects a shortened label with the whole name in
        // a title.
        if (i % 7 == 3)
            name = u"a rather long name of a chapter of the corpus number %1.txt"_s.arg(i);
        QString folder = dir.filePath(i == 29 ? u"corpus/en"_s : u"corpus/de"_s);
        // The last file takes the name of file 0 but lies in corpus/en instead of corpus/de, so
        // the tables have to tell the two apart by folder.
        if (i == 29)
            name = u"file00.txt"_s;
        // Creates missing parents too and succeeds when the folder is already there, so calling it
        // for each file does no harm.
        QDir().mkpath(folder);
        QFile file(folder + u'/' + name);
        // An empty list stands for any failure in this function; the caller notices it by checking
        // for 30 names.
        if (!file.open(QIODevice::WriteOnly))
            return {};
        // Two occurrences of "cat" in each file, and a word with the file's number that no other
        // target has.
        file.write(QByteArray("the cat and the cat sat with word") + QByteArray::number(i) + " here\n");
        paths << file.fileName();
    }
    QFile reference(dir.filePath(u"reference.txt"_s));
    if (!reference.open(QIODevice::WriteOnly))
        return {};
    reference.write("the dog and the dog ran with a ball\n");
    // Closed by hand because this QFile is still in scope when the run starts, and its text could
    // otherwise still sit in the buffer. The target files were closed at the end of their loop
    // pass.
    reference.close();
    window.listWidgetTarCorpus->addFiles(paths);
    window.listWidgetRefCorpus->addFiles({reference.fileName()});
    window.comboBoxKeynessThreshold->setCurrentText(u"0.0"_s);
    window.spinBoxEffectCutOff->setValue(-1);
    QTest::mouseClick(window.pushButtonStart, Qt::LeftButton);
    if (!waitForIdle(window))
        return {};
    // Names as the table shows them, which differ from the names on disk for the two file00.txt.
    return fileNamesInOrder(window.tableWidgetResults);
}

// Null both when the chart has no series, since value(0) of an empty list is null, and when its
// first series isn't a scatter series.
QScatterSeries* scatterOf(const QChartView* view)
{
    return qobject_cast<QScatterSeries*>(view->chart()->series().value(0));
}

} // namespace

// Qt Test runs the private slots in the order declared, filling a test's rows from the slot of the
// same name with _data and calling the test once for each row. Tests build their own window or
// chart, so the recorder is the state they share.
class TestCharts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void rankingHasTheTopFilesInTheTablesOrder_data();
    void rankingHasTheTopFilesInTheTablesOrder();
    void keywordMapHasAPointPerKeyword_data();
    void keywordMapHasAPointPerKeyword();
    void ratioAxisLeavesOutNonPositiveEffects();
    void clickOnAPointChoosesTheKeyword();
    void dispersionHasATickPerOccurrence_data();
    void dispersionHasATickPerOccurrence();
    void frequencyListsHaveNoDispersion();
    void exportsHaveTheExportSize_data();
    void exportsHaveTheExportSize();
    void exportAsksWhereAndRemembersTheFolder();
    void closingTheMainWindowClosesTheCharts();
    void exportedFiguresHoldEveryFileName_data();
    void exportedFiguresHoldEveryFileName();
    void exportTakesTheChosenSize();

private:
    // Installed once for all tests, so its boxes can hold messages from an earlier one.
    // exportAsksWhereAndRemembersTheFolder ends with a box recorded; a test that needs an empty
    // list after it has to clear it.
    ModalRecorder recorder;
};

void TestCharts::initTestCase()
{
    recorder.install();
}

void TestCharts::cleanupTestCase()
{
    ModalRecorder::uninstall();
}

void TestCharts::rankingHasTheTopFilesInTheTablesOrder_data()
{
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("sortColumn"); // -1: the table's default
    QTest::addColumn<int>("bars");
    // There are only three target files, so a limit of 30 still gives three bars.
    QTest::addRow("fewer files than the top") << 30 << -1 << 3;
    QTest::addRow("top two") << 2 << -1 << 2;
    // Column 6 holds a count, AllTokens, and so can be drawn as bars in place of the default
    // measure.
    QTest::addRow("sorted by AllTokens") << 30 << 6 << 3;
    // Names can't be drawn as bar lengths; sorting by File sets only the order, and the bars keep
    // the measure of column 3.
    QTest::addRow("sorted by File") << 1 << 0 << 1;
}

void TestCharts::rankingHasTheTopFilesInTheTablesOrder()
{
    QFETCH(int, top);
    QFETCH(int, sortColumn);
    QFETCH(int, bars);
    QTemporaryDir dir;
    ProbeWindow window(dir);
    ChartsWindow* charts = window.charts->chartsWindow;
    window.actionView_Charts->trigger();
    QVERIFY(charts->isVisible());
    // Set before the run, so the ranking is limited from its first drawing on.
    charts->setTopFiles(top);
    runReference(window);
    QVERIFY(waitForIdle(window));
    // With -1 the table keeps the order that the run gave it.
    if (sortColumn >= 0)
        window.tables->rankHeader->setSortIndicator(sortColumn, Qt::AscendingOrder);

    QCOMPARE(charts->rankingBarCount(), bars);
    // The bars run from the bottom up; the ranking's first file is on top.
    const auto* series = qobject_cast<QAbstractBarSeries*>(charts->rankingView->chart()->series().value(0));
    // The cast is null for an empty chart or another kind of series, and the checks below would
    // then read through a null pointer.
    QVERIFY(series);
    // Both -1, the default order, and 0, the File column, fall back to column 3; any other sort
    // column is itself the measure shown.
    const int column = sortColumn > 0 ? sortColumn : 3;
    QList<double> expected;
    // Goes from the last shown row up to row 0, as the first value of the bar set belongs to the
    // lowest bar. With three bars the rows are read as 2, 1, 0.
    for (int row = bars - 1; row >= 0; --row)
        expected << cellOf(window.tableWidgetResults, row, column)->data(Qt::DisplayRole).toDouble();
    QList<double> shown;
    for (int i = 0; i < series->barSets().first()->count(); ++i)
        shown << series->barSets().first()->at(i);
    QCOMPARE(shown, expected);
    // Taken from the table's header, so that the axis title and the column can't drift apart
    // unnoticed.
    const QString measure = window.tableWidgetResults->headerText(column);
    const auto axes = charts->rankingView->chart()->axes(Qt::Horizontal);
    QCOMPARE(axes.size(), 1);
    QCOMPARE(axes.first()->titleText(), measure);
}

void TestCharts::keywordMapHasAPointPerKeyword_data()
{
    QTest::addColumn<int>("effectIndex");
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("logarithmic");
    QTest::addRow("RRF, a ratio") << 0 << 0 << true;
    // 0 and 7 are ratios, whose values are positive and spread over orders of magnitude, hence the
    // logarithmic axis.
    QTest::addRow("Odds Ratio") << 7 << 0 << true;
    // Log Ratio is a logarithm already and can be zero or negative, which a logarithmic axis can't
    // place.
    QTest::addRow("Log Ratio, linear") << 8 << 0 << false;
    QTest::addRow("keyword list: no keyness") << 0 << 1 << false;
}

void TestCharts::keywordMapHasAPointPerKeyword()
{
    QFETCH(int, effectIndex);
    QFETCH(int, page);
    QFETCH(bool, logarithmic);
    QTemporaryDir dir;
    ProbeWindow window(dir);
    runReference(window, effectIndex, page);
    QVERIFY(waitForIdle(window));
    QVERIFY(recorder.boxes.empty());
    // Filled from the tables on request, as after Open Results.
    window.refreshCharts();
    ChartsWindow* charts = window.charts->chartsWindow;
    const int keywords = window.tableWidgetKeywords->rowCount();
    // Guards against an empty pass: with no keywords the sums below would agree at zero.
    QVERIFY(keywords >= 3);
    if (page == 1) {
        QCOMPARE(charts->keywordPointCount(), 0);
        QVERIFY(charts->message(ChartsWindow::KeywordMap).contains(u"keyword list"_s));
        // The state of the export button is checked for the chart in front, so the keyword map has
        // to be the current tab before it is read.
        charts->tabs->setCurrentIndex(ChartsWindow::KeywordMap);
        QVERIFY(!charts->exportButton->isEnabled());
        return;
    }
    QVERIFY(charts->message(ChartsWindow::KeywordMap).isEmpty());
    // Each table row must be accounted for, either as a drawn point or in the count of those left
    // out.
    QCOMPARE(charts->keywordPointCount() + charts->keywordPointsLeftOut(), keywords);
    QCOMPARE(charts->keywordPointsLeftOut(), 0);
    const QList<QAbstractAxis*> vertical = charts->keywordMapView->chart()->axes(Qt::Vertical);
    QCOMPARE(vertical.size(), 1);
    // The cast is null for a linear axis, so this one comparison covers both kinds of row.
    QCOMPARE(qobject_cast<QLogValueAxis*>(vertical.first()) != nullptr, logarithmic);
    // Only the start is compared, which leaves the title free to add something after the measure's
    // name.
    QVERIFY(vertical.first()->titleText().startsWith(window.comboBoxEffectMeasure->currentText()));
}

void TestCharts::ratioAxisLeavesOutNonPositiveEffects()
{
    ChartsWindow charts;
    // Text, keyness and effect. The effects are chosen around the limit: two positive, one of them
    // below 1, one zero and one negative.
    const QList<ChartsWindow::KeywordPoint> points
        = {{u"a"_s, 10, 2.5}, {u"b"_s, 5, 0}, {u"c"_s, 3, -1}, {u"d"_s, 1, 0.5}};
    // On the logarithmic axis 2.5 and 0.5 stay, while 0 and -1 have no logarithm and are counted
    // as left out. A value below 1 is still valid.
    charts.setKeywordMap(points, u"LL"_s, u"RRF"_s, true);
    QCOMPARE(charts.keywordPointCount(), 2);
    QCOMPARE(charts.keywordPointsLeftOut(), 2);
    // The same points on a linear axis all fit. The left-out count must return to 0, so a new map
    // replaces the counts of the last one instead of adding to them.
    charts.setKeywordMap(points, u"LL"_s, u"DRF"_s, false);
    QCOMPARE(charts.keywordPointCount(), 4);
    QCOMPARE(charts.keywordPointsLeftOut(), 0);
    // When its only point is left out the map is empty, and a message has to say so in place of a
    // bare chart.
    charts.setKeywordMap({{u"b"_s, 5, 0}}, u"LL"_s, u"RRF"_s, true);
    QCOMPARE(charts.keywordPointCount(), 0);
    QVERIFY(!charts.message(ChartsWindow::KeywordMap).isEmpty());
}

void TestCharts::clickOnAPointChoosesTheKeyword()
{
    QTemporaryDir dir;
    ProbeWindow window(dir);
    runReference(window);
    QVERIFY(waitForIdle(window));
    ChartsWindow* charts = window.charts->chartsWindow;
    window.showCharts();
    charts->tabs->setCurrentIndex(ChartsWindow::KeywordMap);
    // The positions computed below depend on the chart's layout, which is settled only once the
    // window is on screen.
    QVERIFY(QTest::qWaitForWindowExposed(charts));
    CopyContentsTableWidget* keywords = window.tableWidgetKeywords;
    const int catRow = rowOfKeyword(keywords, u"cat"_s);
    QVERIFY(catRow >= 0);
    // Moves the current cell away from "cat", to row 1 if "cat" is in row 0 and to row 0
    // otherwise; if it already stood there, the check after the click would prove nothing.
    keywords->setCurrentCell(catRow == 0 ? 1 : 0, 0);

    QChartView* view = charts->keywordMapView;
    QScatterSeries* series = scatterOf(view);
    QVERIFY(series);
    // Column 2, the keyness, is the horizontal value and column 3, the effect, the vertical one.
    const QPointF value(cellOf(keywords, catRow, 2)->data(Qt::DisplayRole).toDouble(),
                        cellOf(keywords, catRow, 3)->data(Qt::DisplayRole).toDouble());
    // Three steps from value to pixel: mapToPosition uses the axes the series is attached to,
    // mapToScene moves from chart to scene, and mapFromScene gives the viewport position that the
    // mouse events need.
    const QPoint at = view->mapFromScene(view->chart()->mapToScene(view->chart()->mapToPosition(value, series)));
    QTest::mouseMove(view->viewport(), at);
    // Hovering is handled through the event loop, so the text is polled for instead of read once.
    QTRY_VERIFY(charts->pointText().startsWith(u"cat: keyness "_s));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(keywords->currentRow(), catRow);
    // The current column matters as well as the row: the cell that the click makes current must be
    // the one holding the keyword.
    QCOMPARE(cellOf(keywords, keywords->currentRow(), keywords->currentColumn())->text(), u"cat"_s);
}

void TestCharts::dispersionHasATickPerOccurrence_data()
{
    QTest::addColumn<int>("top");
    QTest::addRow("every file") << 30;
    QTest::addRow("top two") << 2;
}

void TestCharts::dispersionHasATickPerOccurrence()
{
    QFETCH(int, top);
    QTemporaryDir dir;
    ProbeWindow window(dir);
    ChartsWindow* charts = window.charts->chartsWindow;
    charts->setTopFiles(top);
    // Shown before the run starts, so the plot is filled by the run's end without a call to
    // refreshCharts.
    window.showCharts();
    runReference(window);
    QVERIFY(waitForIdle(window));
    QVERIFY(waitForDispersion(*charts));
    // Without a chosen keyword the plot shows the first of the keyword table.
    QCOMPARE(charts->dispersionKeyword(), cellOf(window.tableWidgetKeywords, 0, 0)->text());

    window.tableWidgetKeywords->setCurrentCell(rowOfKeyword(window.tableWidgetKeywords, u"cat"_s), 0);
    QVERIFY(waitForDispersion(*charts));
    QCOMPARE(charts->dispersionKeyword(), u"cat"_s);
    int expected = 0;
    // mid stops at the end of the list, so a top of 30 gives all three files and an expected 5 + 3
    // + 1 = 9 ticks. With a top of two, only the first two files in the table's order count.
    const QStringList files = fileNamesInOrder(window.tableWidgetResults).mid(0, top);
    for (const QString& file : files)
        expected += CATS.value(file);
    QCOMPARE(charts->dispersionTickCount(), expected);

    // tar3.txt has 21 tokens and its one "cat" is the sixth: at 5 / 21 of the way, on its file's row.
    const int row = static_cast<int>(files.indexOf(u"tar3.txt"_s));
    // With a top of two, tar3.txt may have been cut off, and there is then no row to look at.
    if (row < 0)
        return;
    // Heights count from the bottom: with three files the first in the table lies at 2 and the
    // last at 0. They are whole numbers, so the exact comparison in the loop holds.
    const double y = files.size() - 1 - row;
    QList<double> places;
    for (const QPointF& p : scatterOf(charts->dispersionView)->points())
        if (p.y() == y)
            places << p.x();
    QCOMPARE(places, QList<double>({5.0 / 21.0}));
}

void TestCharts::frequencyListsHaveNoDispersion()
{
    ChartsWindow charts;
    // The path leads to a real fixture, so the missing ticks come from the frequency-list flag and
    // not from a file that can't be read.
    charts.setRanking(u"NormKeyTypes"_s, {{u"a.txt"_s, windowFixture(u"run/tar1.txt"_s), 1.0}});
    // The true marks the targets as frequency lists; exportedFiguresHoldEveryFileName passes false
    // here to get a search.
    charts.setDispersionKeyword(u"cat"_s, {zz::TokenRules {}, true});
    // No waiting is needed, as the refusal has to come within the call itself.
    QVERIFY(!charts.isSearching());
    QVERIFY(charts.message(ChartsWindow::Dispersion).contains(u"frequency lists"_s));
    QCOMPARE(charts.dispersionTickCount(), 0);
}

void TestCharts::exportsHaveTheExportSize_data()
{
    // Charts travel as plain ints, because a test column of an enum type would need its own
    // metatype declaration, and are cast back for the export.
    QTest::addColumn<int>("chart");
    QTest::addColumn<bool>("png");
    for (int chart : {ChartsWindow::Ranking, ChartsWindow::KeywordMap, ChartsWindow::Dispersion}) {
        QTest::addRow("chart %d, PNG", chart) << chart << true;
        QTest::addRow("chart %d, SVG", chart) << chart << false;
    }
}

void TestCharts::exportsHaveTheExportSize()
{
    QFETCH(int, chart);
    QFETCH(bool, png);
    QTemporaryDir dir;
    ProbeWindow window(dir);
    runReference(window);
    QVERIFY(waitForIdle(window));
    window.refreshCharts();
    ChartsWindow* charts = window.charts->chartsWindow;
    // Waited for whichever chart is exported; a dispersion plot saved earlier could lack files
    // still being searched.
    QVERIFY(waitForDispersion(*charts));
    const QString path = dir.filePath(png ? u"chart.png"_s : u"chart.svg"_s);
    QString error;
    QVERIFY2(charts->exportChart(static_cast<ChartsWindow::Chart>(chart),
                                 png ? ChartsWindow::ImageFormat::Png : ChartsWindow::ImageFormat::Svg, path, &error),
             qPrintable(error));
    if (png) {
        const QImage image(path);
        // Raster output is enlarged by kPngScale, while the SVG below keeps the plain export size
        // as its own.
        QCOMPARE(image.size(), ChartsWindow::kExportSize * ChartsWindow::kPngScale);
        // Same size and format as the export, so that a difference can come only from the pixels:
        // something was drawn on the white ground.
        QImage blank(image.size(), image.format());
        blank.fill(Qt::white);
        QVERIFY(image != blank);
    } else {
        QSvgRenderer svg(path);
        QVERIFY(svg.isValid());
        QCOMPARE(svg.defaultSize(), ChartsWindow::kExportSize);
    }
}

void TestCharts::exportAsksWhereAndRemembersTheFolder()
{
    QTemporaryDir dir;
    ProbeWindow window(dir);
    runReference(window);
    QVERIFY(waitForIdle(window));
    window.showCharts();
    ChartsWindow* charts = window.charts->chartsWindow;
    // The export button acts on the chart in front, so the tab decides what is saved.
    charts->tabs->setCurrentIndex(ChartsWindow::Ranking);
    QVERIFY(QDir(dir.path()).mkpath(u"figures"_s));
    // No suffix typed: the format's own is added.
    window.loadFileIOGUI.setNextSaveFileName(dir.filePath(u"figures/ranking"_s));
    QMenu* menu = charts->exportButton->menu();
    QVERIFY(menu);
    // The menu's order is fixed by its use here: action 0 is PNG and action 1 SVG. The export is
    // done when trigger returns, which is why the file is looked for at once.
    menu->actions().at(1)->trigger(); // SVG
    QVERIFY(QFileInfo::exists(dir.filePath(u"figures/ranking.svg"_s)));
    // What is remembered is the folder of the chosen file, kept under the key "Charts".
    QCOMPARE(window.dialogFolder(u"Charts"_s), dir.filePath(u"figures"_s));
    QVERIFY(recorder.boxes.empty());

    // A file that cannot be written is reported, not passed over.
    recorder.boxes.clear();
    // The folder "missing" is not created, unlike "figures" above, so opening the file has to
    // fail.
    window.loadFileIOGUI.setNextSaveFileName(dir.filePath(u"missing/ranking.png"_s));
    menu->actions().at(0)->trigger(); // PNG
    // The cast gives both sides the same type, which QCOMPARE requires.
    QCOMPARE(recorder.boxes.size(), std::size_t(1));
    QVERIFY(recorder.boxes.front().text.contains(u"ranking.png"_s));
}

void TestCharts::exportedFiguresHoldEveryFileName_data()
{
    QTest::addColumn<int>("chart");
    QTest::addRow("ranking") << int(ChartsWindow::Ranking);
    QTest::addRow("dispersion") << int(ChartsWindow::Dispersion);
}

void TestCharts::exportedFiguresHoldEveryFileName()
{
    QFETCH(int, chart);
    QTemporaryDir dir;
    ProbeWindow window(dir);
    const QStringList names = runThirtyFiles(window, dir);
    QCOMPARE(names.size(), 30);
    // Files of one name get a dash and their last folder added, here de/ and en/, also in the
    // charts' labels.
    QVERIFY(names.contains(u"file00.txt \u2014 de/"_s));
    QVERIFY(names.contains(u"file00.txt \u2014 en/"_s));
    window.refreshCharts();
    ChartsWindow* charts = window.charts->chartsWindow;
    charts->setDispersionKeyword(u"cat"_s, {zz::TokenRules {}, false});
    QVERIFY(waitForDispersion(*charts));
    // setTopFiles isn't called, so this also needs the window's starting limit to be at least 30.
    QCOMPARE(charts->rankingBarCount(), 30);
    QVERIFY(charts->message(ChartsWindow::Dispersion).isEmpty());

    const QString path = dir.filePath(u"figure.svg"_s);
    QString error;
    // SVG keeps labels as text that can be searched for; a PNG would only give pixels.
    QVERIFY2(charts->exportChart(static_cast<ChartsWindow::Chart>(chart), ChartsWindow::ImageFormat::Svg, path, &error),
             qPrintable(error));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString svg = QString::fromUtf8(file.readAll());
    // Whole, in a text or, for a long one, in the title of its shortened text; nothing elided away.
    for (const QString& name : names) {
        const QString escaped = name.toHtmlEscaped();
        // Matched from the opening tag's end to the closing tag, so a shortened name or a name
        // inside a longer one doesn't count.
        const bool asText = svg.contains(u">"_s + escaped + u"</text>"_s);
        const bool asTitle = svg.contains(u"<title>"_s + escaped + u"</title>"_s);
        QVERIFY2(asText || asTitle, qPrintable(name));
        // Fixes the limit from both sides: a name of up to 40 characters must be written out, a
        // longer one must be in a title. "file00.txt" with its folder is short; the four chapter
        // names are long.
        QCOMPARE(asTitle, name.size() > 40);
    }
    // Three dots are what Qt Charts puts for a label it has no room for at all.
    QVERIFY(!svg.contains(u">...<"_s));
    QVERIFY(QSvgRenderer(path).isValid());

    // On screen the chart grows taller than its page rather than elide: a line for each name.
    QChartView* view = chart == ChartsWindow::Ranking ? charts->rankingView : charts->dispersionView;
    // At a line height of 16 pixels, for example, thirty names need at least 480.
    QVERIFY(view->minimumHeight() >= 30 * QFontMetrics(view->font()).height());
}

void TestCharts::exportTakesTheChosenSize()
{
    QTemporaryDir dir;
    ProbeWindow window(dir);
    runReference(window);
    QVERIFY(waitForIdle(window));
    window.showCharts();
    ChartsWindow* charts = window.charts->chartsWindow;
    charts->tabs->setCurrentIndex(ChartsWindow::KeywordMap);
    // The size dialog answered with 1600 x 900 at 288 dots per inch: three pixels for each.
    QStringList titles;
    // Takes the place of the recorder's handling of dialogs. The hook keeps a reference to the
    // local titles, so it has to be replaced again before this test returns.
    ModalDialogs::setExecHook([&titles](QDialog& dialog) {
        titles << dialog.windowTitle();
        auto* size = qobject_cast<ExportSizeDialog*>(&dialog);
        // Any other dialog is rejected, and as its title has been noted the comparison of titles
        // fails as well.
        if (size == nullptr)
            return int(QDialog::Rejected);
        size->widthSpinBox->setValue(1600);
        size->heightSpinBox->setValue(900);
        size->dpiSpinBox->setValue(288);
        return int(QDialog::Accepted);
    });
    window.loadFileIOGUI.setNextSaveFileName(dir.filePath(u"map.png"_s));
    charts->exportButton->menu()->actions().at(0)->trigger(); // PNG
    // Put back before the first check, because a failing QCOMPARE returns from the test at once
    // and the hook would stay in force for later ones.
    recorder.install();
    QCOMPARE(titles, QStringList {u"Export Chart as PNG"_s});
    const QImage image(dir.filePath(u"map.png"_s));
    // 1600 x 3 by 900 x 3 pixels, the factor being 288 / 96.
    QCOMPARE(image.size(), QSize(4800, 2700));
    // PNG stores whole dots per metre: 288 / 0.0254 is about 11338.6, so the value read back is
    // only near 288 and must be rounded.
    QCOMPARE(qRound(image.dotsPerMeterX() * 0.0254), 288);
    // The next export offers the same.
    QCOMPARE(charts->nextExportSize.size, QSize(1600, 900));
    QCOMPARE(charts->nextExportSize.dpi, 288);

    // Cancelled, nothing is asked or written.
    ModalDialogs::setExecHook([](QDialog&) { return int(QDialog::Rejected); });
    // A file name is ready, so if the export went on after the cancelled dialog the file would
    // appear and the last check would fail.
    window.loadFileIOGUI.setNextSaveFileName(dir.filePath(u"other.svg"_s));
    charts->exportButton->menu()->actions().at(1)->trigger(); // SVG
    recorder.install();
    QVERIFY(!QFileInfo::exists(dir.filePath(u"other.svg"_s)));
}

void TestCharts::closingTheMainWindowClosesTheCharts()
{
    QTemporaryDir dir;
    ProbeWindow window(dir);
    // The main window must be showing first for close() to act as it does for a user; the charts
    // are a window of their own and have to be closed along with it.
    window.show();
    window.showCharts();
    QVERIFY(window.charts->chartsWindow->isVisible());
    window.close();
    QVERIFY(!window.charts->chartsWindow->isVisible());
}

// Supplies main() with the QApplication that widgets need. The moc include has to follow because
// the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestCharts)
#include "tst_charts.moc"
