// The concordance panel: a keyword chosen in the window's tables after a real run shows as many
// lines as its Freq, the sort orders, a second keyword replacing a running search, a file that
// cannot be searched, frequency lists, the line limit, Copy and opening a hit, and annotated
// targets shown as their running text with the hit's value.
#include "MainWindowProbe.h"
#include "TableCells.h"
#include "concordance/ConcordancePanel.h"
#include "results/CopyContentsTableWidget.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>

using namespace Qt::Literals::StringLiterals;

namespace {

// Writes the bytes as given, without translating line ends, so "\r\n" in a fixture reaches the
// file. Failure ends the whole program through qFatal, which is why callers use the path
// unchecked. The file is closed on return, before a search opens it.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& text)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Only the target files are set; the other settings keep their defaults, which the annotated and
// frequency-list tests then change. The order of the paths is the file order of the results.
zz::AnalysisSettings runOver(const QStringList& paths)
{
    zz::AnalysisSettings settings;
    for (const QString& path : paths)
        settings.tarFilenames.push_back(path.toStdString());
    return settings;
}

// Display text of one column in the model's present row order. A cell without data gives an empty
// string, so the list has one entry for each row, problem rows included.
QStringList columnTexts(const ConcordancePanel& panel, int column)
{
    QStringList texts;
    for (int row = 0; row < panel.model->rowCount(); ++row)
        texts << panel.model->index(row, column).data().toString();
    return texts;
}

// Starts a search and waits for its end; false when it did not end in time.
bool searchAndWait(ConcordancePanel& panel, const zz::AnalysisSettings& run, const QString& keyword)
{
    // The spy has to exist before the search starts, and wait() counts only a signal that comes
    // after it is called. That works because the panel reports the end through the event loop, not
    // from within search().
    QSignalSpy finished(&panel, &ConcordancePanel::finished);
    panel.search(run, keyword);
    return finished.wait(20000);
}

// A reference-corpus or keyword-list run over a few small files, every keyword kept.
void runSmallCorpus(ProbeWindow& window, const QTemporaryDir& dir, int page)
{
    // By hand, case ignored: "cat" 6, "the" 5, "fish" 4, "dog" 3 and "bird" 1. The files also
    // differ in their line ends: "\n", "\r\n" inside t2.txt, and none at the end of t3.txt.
    window.listWidgetTarCorpus->addFiles({
        writeFile(dir, u"t1.txt"_s, "The cat sat on the mat. The cat likes fish.\nA dog and a Cat.\n"),
        writeFile(dir, u"t2.txt"_s, "Fish and chips.\r\nThe dog ran to the cat.\n"),
        writeFile(dir, u"t3.txt"_s, "cat cat dog bird fish fish"),
    });
    window.listWidgetRefCorpus->addFiles({writeFile(dir, u"r1.txt"_s, "the a and on of in to tree sun the a\n")});
    // Used when page is 1; the reference file above serves page 0. Both are filled in either case.
    window.listWidgetKeywordCorpus->addFiles({writeFile(dir, u"keys.txt"_s, "cat\ndog\nfish\nthe\nbird\n")});
    window.comboBoxKeynessThreshold->setCurrentText(u"0.0"_s);
    window.spinBoxEffectCutOff->setValue(-1);
    window.tabWidget->setCurrentIndex(page);
    QTest::mouseClick(window.pushButtonStart, Qt::LeftButton);
}

// Also true at once when no run has started, so the click on Start has to come first. The event
// loop keeps turning meanwhile, which the worker's queued signals need.
bool waitForIdle(MainWindow& window)
{
    return QTest::qWaitFor([&] { return window.run->workThread == nullptr; }, 20000);
}

} // namespace

// Some tests drive the panel through a whole window after a run, others create a bare panel and
// hand it settings from runOver, which needs no run at all. The bare ones are the place to test
// the panel's own rules.
class TestConcordancePanel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void keywordsShowTheirFreqLines_data();
    void keywordsShowTheirFreqLines();
    void nothingBeforeOrDuringARun();
    void vanishedFileGivesItsRow();
    void sortOrders_data();
    void sortOrders();
    void secondKeywordReplacesARunningSearch();
    void frequencyListsHaveNoContext();
    void linesAreCappedButAllCounted();
    void copyAndOpenLines();
    void annotatedTargetsShowRunningTextAndValues_data();
    void annotatedTargetsShowRunningTextAndValues();

private:
    ModalRecorder recorder;
};

void TestConcordancePanel::initTestCase()
{
    recorder.install();
}

void TestConcordancePanel::cleanupTestCase()
{
    ModalRecorder::uninstall();
}

void TestConcordancePanel::keywordsShowTheirFreqLines_data()
{
    QTest::addColumn<int>("page");
    QTest::addRow("reference corpus") << 0;
    QTest::addRow("keyword list") << 1;
}

void TestConcordancePanel::keywordsShowTheirFreqLines()
{
    QFETCH(int, page);
    QTemporaryDir dir;
    ProbeWindow window(dir);
    QVERIFY(window.concordance->concordanceDock->isHidden());
    runSmallCorpus(window, dir, page);
    QVERIFY(waitForIdle(window));
    QVERIFY(recorder.boxes.empty());

    ConcordancePanel& panel = *window.concordance->concordancePanel;
    const CopyContentsTableWidget* keywords = window.tableWidgetKeywords;
    // Keeps the loop from passing with nothing to check, and makes sure that the last row, used
    // further down, isn't row 0.
    QVERIFY(keywords->rowCount() >= 3);
    // Filled while walking the keyword table and used again for the file-keywords table, whose
    // keyword must give the same total over all files.
    QHash<QString, qint64> freqOf;
    window.tableWidgetKeywords->setCurrentCell(-1, -1); // each row below then becomes current anew
    for (int row = 0; row < keywords->rowCount(); ++row) {
        const QString keyword = cellOf(keywords, row, 0)->text();
        const qint64 freq = cellOf(keywords, row, 1)->data(Qt::DisplayRole).toLongLong();
        freqOf.insert(keyword, freq);
        // A new spy for each row, so that first() below is the end of this row's search and not of
        // an earlier one.
        QSignalSpy finished(&panel, &ConcordancePanel::finished);
        window.tableWidgetKeywords->setCurrentCell(row, 0);
        QVERIFY(finished.wait(20000));
        QVERIFY(!window.concordance->concordanceDock->isHidden());
        QCOMPARE(finished.first().first().toLongLong(), freq);
        // Rows equal hits only because these counts are far below kMaxLines and no file fails; the
        // other tests cover both exceptions.
        QCOMPARE(panel.model->rowCount(), freq);
        // Hits keep the case of the file, such as "Cat" or "The", while the keyword table has them
        // in lower case.
        for (const QString& hit : columnTexts(panel, ConcordanceModel::HitColumn))
            QCOMPARE(hit.toLower(), keyword);
        // "bird" occurs once and so takes the singular.
        const QString hits = freq == 1 ? u"1 hit"_s : u"%1 hits"_s.arg(freq);
        QCOMPARE(panel.statusLabel->text(), u"%1 of \u201c%2\u201d"_s.arg(hits, keyword));
    }

    // The file-keywords table: its File column opens the file and searches nothing; a keyword cell
    // searches that keyword.
    CopyContentsTableWidget* fileKeywords = window.tableWidgetFileKeywords;
    QVERIFY(fileKeywords->isColumnHidden(1));
    // The generation changes when a search starts, so an equal number afterwards proves that the
    // File cell started none, without waiting for something not to happen.
    const quint64 before = panel.generation();
    fileKeywords->setCurrentCell(0, 0);
    QCOMPARE(panel.generation(), before);
    const QString keyword = cellOf(fileKeywords, 0, 2)->text();
    // The panel still shows the last row's keyword, and asking for the same one again starts no
    // search, so the wait below would time out. Row 0 holds a different keyword; its own search is
    // replaced by the one the cell starts.
    if (keyword == cellOf(keywords, keywords->rowCount() - 1, 0)->text())
        window.tableWidgetKeywords->setCurrentCell(0, 0); // so that the cell asks for another keyword
    QSignalSpy finished(&panel, &ConcordancePanel::finished);
    fileKeywords->setCurrentCell(0, 2);
    QVERIFY(finished.wait(20000));
    QCOMPARE(panel.model->rowCount(), freqOf.value(keyword));
    for (const QString& hit : columnTexts(panel, ConcordanceModel::HitColumn))
        QCOMPARE(hit.toLower(), keyword);
}

void TestConcordancePanel::nothingBeforeOrDuringARun()
{
    QTemporaryDir dir;
    ProbeWindow window(dir);
    // Before any run a keyword in the table (however it got there) searches nothing.
    window.addKeywordRow(window.tableWidgetKeywords, {"cat", 2, std::int64_t {2}, std::int64_t {2}, 0});
    window.tableWidgetKeywords->setCurrentCell(0, 0);
    // Still zero means that no search has ever been started in this panel.
    QCOMPARE(window.concordance->concordancePanel->generation(), quint64 {0});
    QVERIFY(window.concordance->concordanceDock->isHidden());

    WorkerGate gate;
    // Set before the run starts, since it is called with the worker of that run. The gate is
    // captured by reference and has to outlive the worker, which the wait at the end of the test
    // ensures.
    window.onWorker = [&](WorkThread* worker) {
        gate.holdAt(worker, 1);
    };
    runSmallCorpus(window, dir, 0);
    // From here until release() the worker is held, so the checks below surely fall within the run
    // and don't depend on timing.
    QTRY_VERIFY(gate.reached);
    QTRY_VERIFY(!window.pushButtonStart->isEnabled());
    window.addKeywordRow(window.tableWidgetKeywords, {"cat", 2, std::int64_t {2}, std::int64_t {2}, 0});
    window.tableWidgetKeywords->setCurrentCell(0, 0);
    QCOMPARE(window.concordance->concordancePanel->generation(), quint64 {0});
    QVERIFY(window.concordance->concordanceDock->isHidden());
    // Has to precede the wait, as a held worker would let it run into its 20 seconds.
    gate.release();
    QVERIFY(waitForIdle(window));
}

void TestConcordancePanel::vanishedFileGivesItsRow()
{
    QTemporaryDir dir;
    ProbeWindow window(dir);
    runSmallCorpus(window, dir, 0);
    QVERIFY(waitForIdle(window));
    // Removed after the run and before the search: the tables still count the file, but the search
    // can no longer read it.
    QVERIFY(QFile::remove(dir.filePath(u"t2.txt"_s)));

    // "cat": 3 in t1.txt, 1 in the vanished t2.txt, 2 in t3.txt.
    ConcordancePanel& panel = *window.concordance->concordancePanel;
    QSignalSpy finished(&panel, &ConcordancePanel::finished);
    window.showConcordance(u"cat"_s);
    QVERIFY(finished.wait(20000));
    QVERIFY(recorder.boxes.empty());
    // The problem takes one row at the place of its file, between the hits of t1.txt and t3.txt,
    // so there are six rows for five hits.
    QCOMPARE(columnTexts(panel, ConcordanceModel::FileColumn),
             QStringList({u"t1.txt"_s, u"t1.txt"_s, u"t1.txt"_s, u"t2.txt"_s, u"t3.txt"_s, u"t3.txt"_s}));
    const int row = 3;
    QVERIFY(panel.model->isProblem(row));
    // Counts hits only, 3 + 2; rowCount() would give 6 with the problem row.
    QCOMPARE(panel.model->lineCount(), 5);
    // No line number applies, and the cell is truly empty instead of showing a zero.
    QCOMPARE(panel.model->index(row, ConcordanceModel::LineColumn).data(), QVariant());
    QVERIFY(!panel.model->index(row, ConcordanceModel::LeftColumn).data().toString().isEmpty());
    QVERIFY(panel.model->index(row, ConcordanceModel::LeftColumn).data(Qt::ForegroundRole).isValid());
    // The message takes the width of the Left, Hit and Right columns; an ordinary row, checked
    // next, keeps single cells.
    QCOMPARE(panel.view->columnSpan(row, ConcordanceModel::LeftColumn), 3);
    QCOMPARE(panel.view->columnSpan(0, ConcordanceModel::LeftColumn), 1);
    QCOMPARE(panel.statusLabel->text(), u"5 hits of \u201ccat\u201d"_s);

    // Sorted by a word, the problem stays in sight at the top, its span with it.
    panel.sortComboBox->setCurrentIndex(1);
    QVERIFY(panel.model->isProblem(0));
    QCOMPARE(panel.view->columnSpan(0, ConcordanceModel::LeftColumn), 3);
    // Spans belong to a position in the view and not to the model's row, so sorting has to clear
    // the old one. Left behind, it would hide the Hit and Right cells of the line that moved here.
    QCOMPARE(panel.view->columnSpan(row, ConcordanceModel::LeftColumn), 1);
}

void TestConcordancePanel::sortOrders_data()
{
    QTest::addColumn<int>("orderBefore"); // chosen before the search, -1 for none
    QTest::addColumn<int>("orderAfter");
    QTest::addColumn<QStringList>("expected"); // file:line, in the rows' order

    // The order in which the files were given, then the line within the file.
    const QStringList fileOrder {u"one.txt:1"_s, u"one.txt:2"_s, u"two.txt:1"_s, u"two.txt:2"_s};
    // The words before the hits are delta, bravo, bravo and mike in file order. Sorted: one.txt:2
    // and two.txt:1, both bravo and so in file order, then delta, then mike. The last hit opens
    // its line, so its word comes from the line above.
    const QStringList byLeft {u"one.txt:2"_s, u"two.txt:1"_s, u"one.txt:1"_s, u"two.txt:2"_s};
    // The words after the hits are alpha, zulu, mike and none in file order. The hit that ends
    // two.txt has none and comes first, followed by alpha, mike and zulu.
    const QStringList byRight {u"two.txt:2"_s, u"one.txt:1"_s, u"two.txt:1"_s, u"one.txt:2"_s};
    QTest::addRow("file order") << -1 << 0 << fileOrder;
    QTest::addRow("first word left, ties in file order") << -1 << 1 << byLeft;
    QTest::addRow("first word right, none at the end first") << -1 << 2 << byRight;
    // Chosen before the search, the order must hold for lines added as they arrive and give the
    // same result as sorting afterwards.
    QTest::addRow("first word left while lines stream in") << 1 << -1 << byLeft;
    QTest::addRow("first word right while lines stream in") << 2 << -1 << byRight;
    QTest::addRow("back to file order") << 2 << 0 << fileOrder;
}

void TestConcordancePanel::sortOrders()
{
    QFETCH(int, orderBefore);
    QFETCH(int, orderAfter);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    const QStringList files {
        writeFile(dir, u"one.txt"_s, "delta Key alpha\nbravo key zulu\n"),
        writeFile(dir, u"two.txt"_s, "bravo key mike\nkey"),
    };
    // Used without being shown; the model and the sort box work without a visible window.
    ConcordancePanel panel;
    if (orderBefore >= 0)
        panel.sortComboBox->setCurrentIndex(orderBefore);
    QVERIFY(searchAndWait(panel, runOver(files), u"key"_s));
    if (orderAfter >= 0)
        panel.sortComboBox->setCurrentIndex(orderAfter);

    QStringList rows;
    for (int row = 0; row < panel.model->rowCount(); ++row)
        rows << panel.model->index(row, ConcordanceModel::FileColumn).data().toString() + u':'
                + panel.model->index(row, ConcordanceModel::LineColumn).data().toString();
    QCOMPARE(rows, expected);
}

void TestConcordancePanel::secondKeywordReplacesARunningSearch()
{
    // Enough "alpha" that its search is still going, or its lines still queued, when "beta" is
    // chosen; "beta" is in every 50th file.
    QTemporaryDir dir;
    QStringList files;
    QByteArray alphas;
    // 300 files of 4000 words make 1.2 million hits, enough to keep the first search busy.
    for (int i = 0; i < 4000; ++i)
        alphas += "alpha ";
    // True for 0, 50, 100, 150, 200 and 250, which gives the six hits of "beta" expected below.
    for (int i = 0; i < 300; ++i)
        files << writeFile(dir, u"f%1.txt"_s.arg(i), i % 50 == 0 ? alphas + "beta\n" : alphas);

    // On the heap, so that the test can destroy it in the middle of a search at the end.
    auto panel = std::make_unique<ConcordancePanel>();
    QSignalSpy finished(panel.get(), &ConcordancePanel::finished);
    panel->search(runOver(files), u"alpha"_s);
    QCOMPARE(panel->statusLabel->text(), u"Searching... 0 hits so far of \u201calpha\u201d"_s);
    // Kept to play a late delivery of this search by hand further down.
    const quint64 first = panel->generation();
    // Some lines of "alpha" must be in the model, so that the second search has something to
    // clear.
    QTRY_VERIFY(panel->model->rowCount() > 0);
    panel->search(runOver(files), u"beta"_s);
    QVERIFY(finished.wait(20000));
    QTest::qWait(100); // whatever the first search still had queued
    // The replaced search must not report its end, neither before nor after the second one does.
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().toLongLong(), 6);
    QCOMPARE(columnTexts(*panel, ConcordanceModel::HitColumn), QStringList(6, u"beta"_s));
    QCOMPARE(panel->statusLabel->text(), u"6 hits of \u201cbeta\u201d"_s);

    // A file of the first search delivered only now is dropped.
    zz::ConcordanceFile late;
    late.file = 1;
    late.lines.resize(3);
    // Carries the number of the first search. The panel compares it with its present one and
    // ignores the three lines, and likewise the end reported next, so neither rows nor status
    // change.
    panel->addFile(first, late, 3);
    panel->endSearch(first, 3);
    QCOMPARE(panel->model->rowCount(), 6);
    QCOMPARE(panel->statusLabel->text(), u"6 hits of \u201cbeta\u201d"_s);

    // Destroyed in the middle of a search: it stops and waits for it.
    panel->search(runOver(files), u"alpha"_s);
    QVERIFY(panel->isSearching());
    // The search has to be over before the members it delivers to are gone; a worker outliving the
    // panel would write to freed memory.
    panel.reset();
}

void TestConcordancePanel::frequencyListsHaveNoContext()
{
    QTemporaryDir dir;
    zz::AnalysisSettings run = runOver({writeFile(dir, u"list.txt"_s, "1\t5\tcat\n")});
    // The file's content alone doesn't decide; this flag tells the panel that the targets are
    // lists of counts and not texts.
    run.useTarCorpusList = true;
    ConcordancePanel panel;
    panel.search(run, u"cat"_s);
    // Refused within the call, so there is no end to wait for, and the status line has to carry
    // the reason.
    QVERIFY(!panel.isSearching());
    QCOMPARE(panel.model->rowCount(), 0);
    QCOMPARE(panel.statusLabel->text(),
             u"The target files are frequency lists: there is no running text to show in context."_s);
    // Nor does a new context width search.
    panel.contextSpinBox->setValue(10);
    QVERIFY(!panel.isSearching());
}

void TestConcordancePanel::linesAreCappedButAllCounted()
{
    QTemporaryDir dir;
    QByteArray text;
    // One word on each line, so hit number n stands on line n. The check of the last row uses
    // that.
    for (int i = 0; i < 12000; ++i)
        text += "word\n";
    ConcordancePanel panel;
    QSignalSpy finished(&panel, &ConcordancePanel::finished);
    panel.search(runOver({writeFile(dir, u"many.txt"_s, text)}), u"word"_s);
    QVERIFY(finished.wait(20000));
    // The signal carries the full count, though only the first 10,000 lines are kept.
    QCOMPARE(finished.first().first().toLongLong(), 12000);
    QCOMPARE(panel.model->rowCount(), ConcordanceModel::kMaxLines);
    QCOMPARE(panel.model->index(ConcordanceModel::kMaxLines - 1, ConcordanceModel::LineColumn).data().toInt(),
             ConcordanceModel::kMaxLines);
    QCOMPARE(panel.statusLabel->text(), u"Showing the first 10,000 of 12,000 hits of \u201cword\u201d"_s);
}

void TestConcordancePanel::copyAndOpenLines()
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, u"a.txt"_s, "one cat two\nsix cat ten");
    ConcordancePanel panel;
    panel.resize(800, 300);
    panel.show();
    // The cell's rectangle and the key and mouse events further down need a view that is laid out
    // and on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QVERIFY(searchAndWait(panel, runOver({path}), u"cat"_s));
    // The context runs over the line break, which is shown as a space, so the second hit also has
    // the whole first line to its left.
    QCOMPARE(columnTexts(panel, ConcordanceModel::LeftColumn), QStringList({u"one "_s, u"one cat two six "_s}));

    // A new width searches again.
    QSignalSpy finished(&panel, &ConcordancePanel::finished);
    // Three characters on each side: "one " is cut to "ne " and " two" to " tw", as the copied
    // text below shows.
    panel.contextSpinBox->setValue(3);
    QVERIFY(finished.wait(20000));

    panel.view->selectAll();
    // Known text goes in first, so that a copy that did nothing can't pass on what an earlier
    // program or test left there.
    QApplication::clipboard()->setText(u"before"_s);
    QTest::keyClick(panel.view, Qt::Key_C, Qt::ControlModifier);
    // A header line, then a line for each selected row, with tabs between the columns and a line
    // end after the last.
    QCOMPARE(QApplication::clipboard()->text(),
             u"File\tLine\tLeft\tHit\tRight\na.txt\t1\tne \tcat\t tw\na.txt\t2\tix \tcat\t te\n"_s);

    QSignalSpy opened(&panel, &ConcordancePanel::openHit);
    const QRect cell = panel.view->visualRect(panel.model->index(1, ConcordanceModel::HitColumn));
    // On a widget QTest sends the double-click event alone; a real one follows a press.
    QTest::mouseClick(panel.view->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(panel.view->viewport(), Qt::LeftButton, {}, cell.center());
    // Exactly one signal: the single click before must not open the hit.
    QCOMPARE(opened.size(), 1);
    // The full path, although the File column shows only the name.
    QCOMPARE(opened.first().value(0).toString(), path);
    // The hit's start, and then its end, one past the last character. The first line with its line
    // end takes 12, "six " four more, so "cat" runs from 16 to 19.
    QCOMPARE(opened.first().value(1).toLongLong(), 16);
    QCOMPARE(opened.first().value(2).toLongLong(), 19);
}

void TestConcordancePanel::annotatedTargetsShowRunningTextAndValues_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("layer");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QStringList>("lines"); // in the file
    QTest::addColumn<QStringList>("lefts");
    QTest::addColumn<QStringList>("hits");
    QTest::addColumn<QStringList>("values"); // empty: no Value column
    QTest::addRow("lemma") << static_cast<int>(zz::CorpusFormat::Vertical) << static_cast<int>(zz::TokenLayer::Lemma)
                           << u"rock"_s << QStringList({u"3"_s, u"8"_s})
                           << QStringList({u"The "_s, u"The rocks fell A "_s}) << QStringList({u"rocks"_s, u"Rock"_s})
                           << QStringList({u"rock"_s, u"rock"_s});
    // The whole tag has to match: "rocks" is NNS and isn't found. The keyword is in lower case,
    // the value is shown as the file has it.
    QTest::addRow("tag") << static_cast<int>(zz::CorpusFormat::Vertical) << static_cast<int>(zz::TokenLayer::Tag)
                         << u"nn"_s << QStringList({u"8"_s}) << QStringList({u"The rocks fell A "_s})
                         << QStringList({u"Rock"_s}) << QStringList({u"NN"_s});
    // A search by word would only repeat the hit as its value, so the column is absent, which the
    // empty list stands for.
    QTest::addRow("word") << static_cast<int>(zz::CorpusFormat::Vertical) << static_cast<int>(zz::TokenLayer::Word)
                          << u"rocks"_s << QStringList({u"3"_s}) << QStringList({u"The "_s})
                          << QStringList({u"rocks"_s}) << QStringList();
    // XML: the running text without its markup, its lines those of the running text.
    QTest::addRow("xml_lemma") << static_cast<int>(zz::CorpusFormat::Xml) << static_cast<int>(zz::TokenLayer::Lemma)
                               << u"rock"_s << QStringList({u"1"_s, u"2"_s})
                               << QStringList({u"The "_s, u"The rocks fell A "_s})
                               << QStringList({u"rocks"_s, u"Rock"_s}) << QStringList({u"rock"_s, u"rock"_s});
}

void TestConcordancePanel::annotatedTargetsShowRunningTextAndValues()
{
    QFETCH(int, format);
    QFETCH(int, layer);
    QFETCH(QString, keyword);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, lefts);
    QFETCH(QStringList, hits);
    QFETCH(QStringList, values);
    QTemporaryDir dir;
    const bool xml = format == static_cast<int>(zz::CorpusFormat::Xml);
    // Both files hold the same two sentences with the same lemmas, so the contexts agree and only
    // the line numbers differ between the formats.
    const QString path = xml
        ? writeFile(dir, u"t.xml"_s,
                    "<text><s><w lemma=\"the\">The</w> <w lemma=\"rock\">rocks</w> <w lemma=\"fall\">fell</w></s>\n"
                    "<s><w lemma=\"a\">A</w> <w lemma=\"rock\">Rock</w> <w lemma=\"stand\">stood</w></s></text>")
        : writeFile(dir, u"t.vrt"_s,
                    "<s>\nThe\tthe\tDT\nrocks\trock\tNNS\nfell\tfall\tVBD\n</s>\n"
                    "<s>\nA\ta\tDT\nRock\trock\tNN\nstood\tstand\tVBD\n</s>\n");
    zz::AnalysisSettings run = runOver({path});
    run.targetFormat = static_cast<zz::CorpusFormat>(format);
    run.layers.layer = static_cast<zz::TokenLayer>(layer);
    // Columns count from 1: the word is the first field, the lemma the second and the tag the
    // third. XML takes the lemma from the attribute named below.
    run.layers.lemmaColumn = 2;
    run.layers.tagColumn = 3;
    run.layers.lemmaAttribute = "lemma";
    ConcordancePanel panel;
    QVERIFY(searchAndWait(panel, run, keyword));
    // The context is the running text, a sentence break shown as a space; the line is the file's.
    QCOMPARE(columnTexts(panel, ConcordanceModel::LineColumn), lines);
    QCOMPARE(columnTexts(panel, ConcordanceModel::LeftColumn), lefts);
    QCOMPARE(columnTexts(panel, ConcordanceModel::HitColumn), hits);
    // Value is the last column, so its own index is the column count when it is left out.
    QCOMPARE(panel.model->columnCount(),
             values.isEmpty() ? int(ConcordanceModel::ValueColumn) : int(ConcordanceModel::ColumnCount));
    if (!values.isEmpty()) {
        QCOMPARE(panel.model->headerData(ConcordanceModel::ValueColumn, Qt::Horizontal).toString(), u"Value"_s);
        QCOMPARE(columnTexts(panel, ConcordanceModel::ValueColumn), values);
    }
    // The rows expect one or two hits, so these two wordings are enough; a row with more would
    // need a third.
    QCOMPARE(panel.statusLabel->text(),
             u"%1 of \u201c%2\u201d"_s.arg(hits.size() == 1 ? u"1 hit"_s : u"2 hits"_s, keyword));
}

// Supplies main() with the QApplication that the widgets and the clipboard need, and runs the
// slots of the class.
QTEST_MAIN(TestConcordancePanel)
#include "tst_concordance_panel.moc"
