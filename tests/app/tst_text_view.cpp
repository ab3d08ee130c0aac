// The text view after a real run: the file's text with every keyword occurrence the run counted
// highlighted, the side table's counts and rates, Previous/Next, showTextAt's bytes (after CR LF
// and multi-byte letters), a vanished file, and the ways in from the window's tables; an annotated
// file as its running text, its hits found by their values.
#include "MainWindowProbe.h"
#include "TableCells.h"
#include "concordance/ConcordancePanel.h"
#include "concordance/TextLocator.h"
#include "concordance/TextViewDialog.h"
#include "results/CopyContentsTableWidget.h"
#include "run/WorkThread.h"
#include "text/TextDecoding.h"
#include "text/Tokenizer.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBlock>
#include <set>

using namespace Qt::Literals::StringLiterals;

namespace {

// Target files: one with CR LF line ends and letters of two and more bytes, one plain.
const QByteArray kCrlf = "Stra\xc3\x9f"
                         "e und \xc3\x84RGER.\r\nDie Stra\xc3\x9f"
                         "e ist lang; \xc3\x84RGER \xc3\xbc"
                         "ber \xc3\x84rger.\r\nEnde der Stra\xc3\x9f"
                         "e\r\n";
// The twelve tokens here and the thirteen of the CR LF text make up the 25 target tokens that
// ratesInTheSideTable divides by. The literal is split after \x9f because the following e is a hex
// digit and would otherwise be read as part of the escape.
const QByteArray kPlain = "The cat sat on the mat.\nThe cat ran to the Stra\xc3\x9f"
                          "e.\n";
// Eighteen tokens, with "ärger" once and neither "straße" nor "cat", so the reference rate of
// "ärger" is 1 in 18. Changing a word here or in the target texts moves the expected rates in
// ratesInTheSideTable.
const QByteArray kReference = "the dog sat on the mat\nand the bird ran to the tree\nund die der ist \xc3\x84rger\n";

// Opened without the text flag, so CR LF and LF reach the disk as given; the byte offsets in
// showTextAtSelectsTheBytes depend on that. A failed check by default leaves just this helper, and
// the calling test runs on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A window after a run over the files above, every keyword kept, rates per 100.
struct RunFixture
{
    // Declared first because the window is built from this folder and both paths are made from it.
    // Members are destroyed in reverse order, so the window is gone before the folder and its
    // files are removed.
    QTemporaryDir dir;
    ProbeWindow window {dir};
    QString crlf = dir.filePath(u"crlf.txt"_s);
    QString plain = dir.filePath(u"plain.txt"_s);

    // Fills the lists and settings through the window's own widgets, starts the run with a click
    // and waits for its end. keywordList picks the second tab, the one for keys.txt, and unit has
    // to be the text of an entry in the unit box.
    void run(bool keywordList = false, const QString& unit = u"Words"_s)
    {
        window.comboBoxUnit->setCurrentText(unit);
        writeFile(crlf, kCrlf);
        writeFile(plain, kPlain);
        writeFile(dir.filePath(u"ref.txt"_s), kReference);
        writeFile(dir.filePath(u"keys.txt"_s),
                  "\xc3\x84rger Stra\xc3\x9f"
                  "e cat\n");
        window.listWidgetTarCorpus->addFiles({crlf, plain});
        window.listWidgetRefCorpus->addFiles({dir.filePath(u"ref.txt"_s)});
        window.listWidgetKeywordCorpus->addFiles({dir.filePath(u"keys.txt"_s)});
        window.tabWidget->setCurrentIndex(keywordList ? 1 : 0);
        // With so few tokens, stricter limits could drop words that the tests look up by name,
        // such as "ärger" and "straße".
        window.comboBoxKeynessThreshold->setCurrentText(u"0.0"_s);
        window.spinBoxEffectCutOff->setValue(-1);
        // This number returns in the side table's headers as "Per 100" and is the factor in its
        // rates.
        window.spinBoxNormValue->setValue(100);
        QTest::mouseClick(window.pushButtonStart, Qt::LeftButton);
        // A null workThread is taken as the end of the run. The wait keeps processing events, so
        // what the worker sends to this thread can be handled meanwhile.
        QVERIFY(QTest::qWaitFor([&] { return window.run->workThread == nullptr; }, 20000));
        // Without keywords, later comparisons of tables and counts could hold between empty lists
        // and prove nothing.
        QVERIFY(!window.shownResults->lastRunKeywords.empty());
    }

    // Opens the view through the file-keywords table's action on the file's row.
    TextViewDialog* open(const QString& path)
    {
        // Makes the row whose first cell carries the path in its user role the current one, then
        // triggers the table's first action. If no row matches, the current cell stays where it
        // was, and the caller gets null unless a view of that path is open already.
        CopyContentsTableWidget* table = window.tableWidgetFileKeywords;
        for (int row = 0; row < table->rowCount(); ++row) {
            if (cellOf(table, row, 0)->data(Qt::UserRole).toString() == path)
                table->setCurrentCell(row, 0);
        }
        table->actions().value(0)->trigger();
        return loadedView(path);
    }

    // Finds the view among the window's children by its path and waits up to ten seconds, since
    // loading can go on after the view exists. A missing view and a time-out both give null, so
    // callers check the pointer first.
    TextViewDialog* loadedView(const QString& path)
    {
        for (TextViewDialog* view : window.findChildren<TextViewDialog*>()) {
            if (view->path() == path) {
                if (!QTest::qWaitFor([view] { return view->isLoaded(); }, 10000))
                    return nullptr;
                return view;
            }
        }
        return nullptr;
    }

    // Each keyword's count in the file as the run's tokenizer counts the file's tokens.
    QMap<QString, int> countsInFile(const QString& path) const
    {
        // Takes the token definition and the case setting from the finished run, so that "ÄRGER",
        // "ÄRGER" and "Ärger" of the CR LF file add up to 3 under "ärger", as they did in the run.
        const zz::Tokenizer tokenizer(window.shownResults->lastRunSettings.tokenDef,
                                      window.shownResults->lastRunSettings.ignoreCase);
        std::set<std::string> keywords;
        for (const zz::KeywordRow& row : window.shownResults->lastRunKeywords)
            keywords.insert(row.keyword);
        QMap<QString, int> counts;
        // The result is dereferenced at once, so the file has to be readable here; this can't be
        // used after a test has removed it.
        for (const std::string& token : tokenizer.tokenizeText(*zz::readTextFile(path.toStdString()))) {
            // Other tokens are skipped, so a keyword absent from the file has no entry at all
            // instead of a zero. The comparison with the side table relies on that, as it takes
            // the two maps as wholes.
            if (keywords.count(token))
                ++counts[QString::fromStdString(token)];
        }
        return counts;
    }
};

// The side table can be sorted, so rows are found by their keyword and not by a fixed number.
// Gives -1 for a keyword that isn't listed; a row number holds until the next sort.
int rowOf(const QTableWidget* table, const QString& keyword)
{
    for (int row = 0; row < table->rowCount(); ++row) {
        if (table->item(row, TextViewDialog::KeywordColumn)->text() == keyword)
            return row;
    }
    return -1;
}

// selectedText gives a line break as the paragraph separator U+2029 and not as a newline, so plain
// comparisons with it suit selections within one line.
QString selected(const TextViewDialog* view)
{
    return view->textEdit->textCursor().selectedText();
}

} // namespace

// Tests that need a finished run build a RunFixture of their own, so no window, folder or result
// passes from one to the next. The tests of annotated and XML files do without a window and
// construct the TextViewDialog themselves.
class TestTextView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { recorder.install(); }
    void cleanupTestCase() { ModalRecorder::uninstall(); }

    void showsTheTextWithEveryOccurrence_data();
    void showsTheTextWithEveryOccurrence();
    void ratesInTheSideTable_data();
    void ratesInTheSideTable();
    void nextAndPreviousWalkTheOccurrences();
    void showTextAtSelectsTheBytes_data();
    void showTextAtSelectsTheBytes();
    void vanishedFileShowsItsMessage();
    void theTablesOfferTheView();
    void concordanceLineOpensTheViewAtItsHit();
    void overlappingSequencesAreAllHighlighted();
    void annotatedFileShowsItsRunningText();
    void xmlFileShowsItsTextWithoutMarkup();

private:
    // Shared by the tests. Two of them require its boxes to be empty, to show that nothing was
    // reported through a message box.
    ModalRecorder recorder;
};

void TestTextView::showsTheTextWithEveryOccurrence_data()
{
    QTest::addColumn<QString>("file");
    QTest::addRow("CR LF, multi-byte letters") << u"crlf.txt"_s;
    QTest::addRow("plain") << u"plain.txt"_s;
}

// Checks the view against three sources that don't depend on it: the file's bytes for the text, a
// fresh tokenization for the counts, and the file-keywords table for the list of words.
void TestTextView::showsTheTextWithEveryOccurrence()
{
    QFETCH(QString, file);
    RunFixture fixture;
    fixture.run();
    const QString path = fixture.dir.filePath(file);
    TextViewDialog* view = fixture.open(path);
    QVERIFY(view);
    QCOMPARE(view->windowTitle(), file);
    QVERIFY(view->problem().isEmpty());
    QVERIFY(!view->isModal());
    QVERIFY(view->testAttribute(Qt::WA_DeleteOnClose));

    QFile source(path);
    QVERIFY(source.open(QIODevice::ReadOnly));
    QString expectedText = QString::fromUtf8(source.readAll());
    // QPlainTextEdit gives its text with bare newlines, so the CR of each CR LF has to go before
    // the two can be equal.
    expectedText.replace(u"\r\n"_s, u"\n"_s);
    QCOMPARE(view->textEdit->toPlainText(), expectedText);

    // The side table holds the file's keywords as the file-keywords table lists them, with the
    // counts the run's tokenizer gives, and every occurrence is highlighted.
    const QMap<QString, int> counts = fixture.countsInFile(path);
    QVERIFY(!counts.isEmpty());
    QMap<QString, int> shown;
    for (int row = 0; row < view->keywordTable->rowCount(); ++row)
        shown.insert(view->keywordTable->item(row, TextViewDialog::KeywordColumn)->text(),
                     view->keywordTable->item(row, TextViewDialog::InFileColumn)->data(Qt::DisplayRole).toInt());
    // Both maps are ordered by keyword, so the order of the table's rows plays no part.
    QCOMPARE(shown, counts);
    const CopyContentsTableWidget* fileKeywords = fixture.window.tableWidgetFileKeywords;
    // open() made this file's row the current one, and nothing has moved it since.
    const int fileRow = fileKeywords->currentRow();
    QStringList listed;
    // The keywords begin in the third column. A file with fewer keywords than the widest row lacks
    // some cells, which are passed over.
    for (int column = 2; column < fileKeywords->columnCount(); ++column) {
        if (const TableCell cell = cellOf(fileKeywords, fileRow, column))
            listed << cell->text();
    }
    // keys() comes in ascending order, so after this sort the two lists can differ in content
    // alone.
    listed.sort();
    QCOMPARE(listed, QStringList(counts.keys()));

    int total = 0;
    for (int count : counts)
        total += count;
    QCOMPARE(view->occurrenceCount(), total);
    // The highlights may be applied after the view reports itself loaded, hence the retrying
    // comparison.
    QTRY_COMPARE(view->textEdit->extraSelections().size(), total);
    // The dash stands in place of a number as long as no occurrence is selected.
    QCOMPARE(view->hitLabel->text(), u"hit – of %1"_s.arg(total));
    // Each highlight covers a keyword as written, in its keyword's shade.
    for (const QTextEdit::ExtraSelection& selection : view->textEdit->extraSelections()) {
        // Lower case turns "ÄRGER" as written into "ärger" as counted, the form under which both
        // counts and levelOf know the keyword.
        const QString keyword = selection.cursor.selectedText().toLower();
        QVERIFY2(counts.contains(keyword), qPrintable(keyword));
        QCOMPARE(selection.format.background().color(), TextViewDialog::levelColour(view->levelOf(keyword)));
    }
}

void TestTextView::ratesInTheSideTable_data()
{
    QTest::addColumn<bool>("keywordList");
    QTest::addRow("reference corpus") << false;
    QTest::addRow("keyword list") << true;
}

void TestTextView::ratesInTheSideTable()
{
    QFETCH(bool, keywordList);
    RunFixture fixture;
    fixture.run(keywordList);
    TextViewDialog* view = fixture.open(fixture.crlf);
    QVERIFY(view);
    const QTableWidget* table = view->keywordTable;
    QStringList headers;
    for (int column = 0; column < table->columnCount(); ++column)
        headers << table->horizontalHeaderItem(column)->text();
    QCOMPARE(headers,
             QStringList(
                 {u"Keyword"_s, u"In file"_s, u"Per 100 (file)"_s, u"Per 100 (target)"_s, u"Per 100 (reference)"_s}));

    // "ärger": 3 of the file's 13 tokens, 3 of the target corpus's 25, 1 of the reference's 18.
    const int row = rowOf(table, u"ärger"_s);
    QVERIFY(row >= 0);
    auto value = [&](int column) {
        return table->item(row, column)->data(Qt::DisplayRole);
    };
    // Three spellings fold into one keyword. The rates come to 3 / 13 * 100 = 23.08 in the file, 3
    // / 25 * 100 = 12 in the target corpus and 1 / 18 * 100 = 5.56 in the reference corpus;
    // comparing doubles with QCOMPARE allows for rounding.
    QCOMPARE(value(TextViewDialog::InFileColumn).toInt(), 3);
    QCOMPARE(value(TextViewDialog::FileRateColumn).toDouble(), 3.0 / 13 * 100);
    QCOMPARE(value(TextViewDialog::TargetRateColumn).toDouble(), 3.0 / 25 * 100);
    // A keyword list has no such rate, so the cell holds an invalid value; a 0 would read as a
    // measured absence.
    if (keywordList)
        QVERIFY(!value(TextViewDialog::ReferenceRateColumn).isValid());
    else
        QCOMPARE(value(TextViewDialog::ReferenceRateColumn).toDouble(), 1.0 / 18 * 100);

    // Sorted by value: "straße" and "ärger" (3 each) above the rest, however the text sorts.
    QVERIFY(table->isSortingEnabled());
    // Sorting moves the rows, so the row number found above may no longer belong to "ärger" from
    // here on.
    view->keywordTable->sortByColumn(TextViewDialog::InFileColumn, Qt::AscendingOrder);
    for (int r = 1; r < table->rowCount(); ++r)
        QVERIFY(table->item(r - 1, TextViewDialog::InFileColumn)->data(Qt::DisplayRole).toInt()
                <= table->item(r, TextViewDialog::InFileColumn)->data(Qt::DisplayRole).toInt());
    // The top keyword by keyness (by frequency in keyword-list mode) gets the strongest shade.
    const auto top
        = std::max_element(fixture.window.shownResults->lastRunKeywords.begin(),
                           fixture.window.shownResults->lastRunKeywords.end(), [](const auto& a, const auto& b) {
                               // keyness is a variant, so visit turns whichever number it holds
                               // into a double first. max_element gives the first of equal rows,
                               // so a tie goes to the one earlier in lastRunKeywords.
                               return std::visit([](auto x) { return double(x); }, a.keyness)
                                   < std::visit([](auto x) { return double(x); }, b.keyness);
                           });
    QCOMPARE(view->levelOf(QString::fromStdString(top->keyword)), 0);
}

void TestTextView::nextAndPreviousWalkTheOccurrences()
{
    RunFixture fixture;
    fixture.run();
    TextViewDialog* view = fixture.open(fixture.crlf);
    QVERIFY(view);
    const int n = view->occurrenceCount();
    // Three of "straße" and three of "ärger" are the least that has to be there.
    QVERIFY(n >= 6);

    // Next from the start visits every occurrence in text order, then wraps.
    QList<int> starts;
    for (int k = 1; k <= n; ++k) {
        QTest::mouseClick(view->nextButton, Qt::LeftButton);
        QCOMPARE(view->hitLabel->text(), u"hit %1 of %2"_s.arg(k).arg(n));
        starts << view->textEdit->textCursor().selectionStart();
        QVERIFY(!selected(view).isEmpty());
    }
    QVERIFY(std::is_sorted(starts.begin(), starts.end()));
    // is_sorted lets equal neighbours pass; the size of the set rules them out. Together they
    // prove n different places in ascending order.
    QCOMPARE(QSet<int>(starts.begin(), starts.end()).size(), n);
    view->nextHit();
    QCOMPARE(view->textEdit->textCursor().selectionStart(), starts.first());
    // From the first occurrence Previous wraps to the last, and the click after it goes to the
    // last but one. With n = 6 that is starts[4], labelled "hit 5 of 6".
    QTest::mouseClick(view->previousButton, Qt::LeftButton);
    QCOMPARE(view->textEdit->textCursor().selectionStart(), starts.last());
    QTest::mouseClick(view->previousButton, Qt::LeftButton);
    QCOMPARE(view->textEdit->textCursor().selectionStart(), starts[n - 2]);
    QCOMPARE(view->hitLabel->text(), u"hit %1 of %2"_s.arg(n - 1).arg(n));

    // With "straße" selected only its three occurrences, as written, from the selection on.
    view->keywordTable->selectRow(rowOf(view->keywordTable, u"straße"_s));
    // The cursor is still on the last but one hit of the full walk. That isn't a "straße": the
    // third one is the file's last word, and "ärger" hits lie between it and the second. So the
    // label shows a dash.
    QCOMPARE(view->hitLabel->text(), u"hit – of 3"_s);
    // Next goes on from the text cursor, so without this the walk would begin near the end of the
    // text and not at the first "Straße".
    view->textEdit->moveCursor(QTextCursor::Start);
    QList<int> straße;
    for (int k = 1; k <= 3; ++k) {
        view->nextHit();
        QCOMPARE(selected(view), u"Straße"_s);
        QCOMPARE(view->hitLabel->text(), u"hit %1 of 3"_s.arg(k));
        straße << view->textEdit->textCursor().selectionStart();
    }
    QVERIFY(std::is_sorted(straße.begin(), straße.end()));
    view->previousHit();
    QCOMPARE(view->textEdit->textCursor().selectionStart(), straße[1]);
    // F3 is Next within the window.
    view->activateWindow();
    // A key press triggers the shortcut only in an active window, so F3 has to wait for the
    // activation.
    QVERIFY(QTest::qWaitForWindowActive(view));
    QTest::keyClick(view, Qt::Key_F3);
    QCOMPARE(view->textEdit->textCursor().selectionStart(), straße[2]);
    QTest::keyClick(view, Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(view->textEdit->textCursor().selectionStart(), straße[1]);

    // No keyword selected: all of them again.
    view->keywordTable->clearSelection();
    // Dropping the filter keeps the selected text but numbers it anew, now among the n hits of all
    // keywords. indexOf counts from 0 and the label from 1.
    QCOMPARE(view->hitLabel->text(), u"hit %1 of %2"_s.arg(starts.indexOf(straße[1]) + 1).arg(n));
}

void TestTextView::showTextAtSelectsTheBytes_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("nth"); // which occurrence of text in the file's bytes, from 0
    QTest::addColumn<bool>("keyword");
    QTest::addRow("first letters") << QByteArray("Stra\xc3\x9f"
                                                 "e")
                                   << 0 << true;
    // This "ÄRGER" starts at byte 43 but at character 39 of the shown text: ß, Ä and ß before it
    // take two bytes each for one character, and the CR isn't shown.
    QTest::addRow("after a CR LF and multi-byte letters") << QByteArray("\xc3\x84RGER") << 1 << true;
    // Here the gap has grown to eight, from byte 74 to character 66, through three more two-byte
    // letters and the second CR.
    QTest::addRow("after two CR LF") << QByteArray("Stra\xc3\x9f"
                                                   "e")
                                     << 2 << true;
    // Bytes 50 to 60, ten bytes for eight characters, from "über" into the middle of "Ärger". The
    // selection has to follow the bytes and not the borders of words.
    QTest::addRow("not a keyword") << QByteArray("\xc3\xbc"
                                                 "ber \xc3\x84rg")
                                   << 0 << false;
}

void TestTextView::showTextAtSelectsTheBytes()
{
    QFETCH(QByteArray, text);
    QFETCH(int, nth);
    QFETCH(bool, keyword);
    RunFixture fixture;
    fixture.run();
    qsizetype begin = -1;
    // Starting at -1 puts the first search at byte 0 and each later one a byte past the previous
    // find. nth has to stay within the occurrences that exist, since a miss gives -1 and the next
    // round would start over.
    for (int k = 0; k <= nth; ++k)
        begin = kCrlf.indexOf(text, begin + 1);
    QVERIFY(begin >= 0);

    fixture.window.showTextAt(fixture.crlf, begin, begin + text.size());
    TextViewDialog* view = fixture.loadedView(fixture.crlf);
    QVERIFY(view);
    QCOMPARE(selected(view), QString::fromUtf8(text));
    // Bytes that cover a counted occurrence give it its number in the label; other bytes leave the
    // dash.
    QCOMPARE(view->hitLabel->text().startsWith(u"hit –"_s), !keyword);

    // The same view again, at other bytes.
    fixture.window.showTextAt(fixture.crlf, 0, 3);
    // A second call for the same path has to move the selection in the open view and not open
    // another.
    QCOMPARE(fixture.window.findChildren<TextViewDialog*>().size(), 1);
    QCOMPARE(selected(view), u"Str"_s);
}

void TestTextView::vanishedFileShowsItsMessage()
{
    RunFixture fixture;
    fixture.run();
    // Removed after the run, so the tables still list the file and the view is what finds it gone.
    QVERIFY(QFile::remove(fixture.plain));
    TextViewDialog* view = fixture.open(fixture.plain);
    // A failed read counts as loaded too; otherwise loadedView would time out and give null.
    QVERIFY(view);
    QVERIFY2(view->problem().contains(u"Unable to read file"_s), qPrintable(view->problem()));
    QVERIFY(view->messageLabel->isVisible());
    QCOMPARE(view->messageLabel->text(), view->problem());
    QVERIFY(!view->nextButton->isEnabled());
    QVERIFY(recorder.boxes.empty());

    // Closing a view while it loads leaves nothing behind.
    fixture.window.showTextAt(fixture.crlf, 0, 1);
    // QPointer turns null when the dialog is deleted, so it can be asked afterwards. There is no
    // wait for loading here, so that the close can fall into it.
    QPointer<TextViewDialog> loading = fixture.window.findChildren<TextViewDialog*>().constLast();
    QVERIFY(loading && loading->path() == fixture.crlf);
    loading->close();
    QTRY_VERIFY(loading.isNull());
}

void TestTextView::theTablesOfferTheView()
{
    RunFixture fixture;
    fixture.run();
    MainWindow& window = fixture.window;
    for (CopyContentsTableWidget* table : {window.tableWidgetResults, window.tableWidgetFileKeywords}) {
        // With this policy the widget's own actions form the context menu, so the single action
        // checked next is the whole menu.
        QCOMPARE(table->contextMenuPolicy(), Qt::ActionsContextMenu);
        QCOMPARE(table->actions().size(), 1);
        QAction* action = table->actions().first();
        QCOMPARE(action->text(), u"Show Keywords in Text"_s);
        QCOMPARE(action->shortcut(), QKeySequence(u"Ctrl+T"_s));
        QVERIFY(action->isEnabled());
    }

    // Ctrl+T on the ranking table's current row.
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    CopyContentsTableWidget* results = window.tableWidgetResults;
    // Both tables have an action with this shortcut, so the focus decides which table answers and
    // the current row which file opens.
    results->setFocus();
    results->setCurrentCell(0, 0);
    QTest::keyClick(results, Qt::Key_T, Qt::ControlModifier);
    const QString path = cellOf(results, 0, 0)->data(Qt::UserRole).toString();
    QVERIFY(fixture.loadedView(path));

    // Nothing while a run is in progress.
    for (TextViewDialog* view : window.findChildren<TextViewDialog*>())
        delete view;
    // The views opened so far have been deleted, so one found further down would be new. The gate
    // holds the worker in mid-run, which gives the checks a fixed moment instead of a race with a
    // short run.
    WorkerGate gate;
    fixture.window.onWorker = [&](WorkThread* worker) {
        gate.holdAt(worker, 1);
    };
    QTest::mouseClick(window.pushButtonStart, Qt::LeftButton);
    QTRY_VERIFY(gate.reached);
    QVERIFY(!results->actions().first()->isEnabled());
    // Goes past the disabled action: showTextAt itself has to refuse during a run as well.
    window.showTextAt(path, 0, 1);
    QVERIFY(window.findChildren<TextViewDialog*>().isEmpty());
    gate.release();
    QVERIFY(QTest::qWaitFor([&] { return window.run->workThread == nullptr; }, 20000));
    QVERIFY(results->actions().first()->isEnabled());

    // Nor for frequency-list targets, which have no text.
    QTemporaryDir lists;
    const QString list = lists.filePath(u"list.txt"_s);
    writeFile(list, "1\t2\tcat\n");
    window.listWidgetTarCorpus->removeAllFiles();
    window.listWidgetTarCorpus->addFiles({list});
    window.radioButtonTarCorpusList->setChecked(true);
    // The hook refers to the gate and would hold the next worker too, so it is taken out before
    // the second run.
    fixture.window.onWorker = nullptr;
    QTest::mouseClick(window.pushButtonStart, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return window.run->workThread == nullptr; }, 20000));
    QVERIFY(recorder.boxes.empty());
    QVERIFY(!results->actions().first()->isEnabled());
    window.showTextAt(list, 0, 1);
    QVERIFY(window.findChildren<TextViewDialog*>().isEmpty());
}

// A double-clicked concordance line opens its file's text with that occurrence selected.
void TestTextView::concordanceLineOpensTheViewAtItsHit()
{
    RunFixture fixture;
    fixture.run();
    fixture.window.showConcordance(u"ärger"_s);
    ConcordancePanel* panel = fixture.window.concordance->concordancePanel;
    QTRY_COMPARE_WITH_TIMEOUT(panel->model->rowCount(), 3, 10000);
    QTRY_VERIFY(!panel->isSearching());
    // Row 2 is expected to be the third hit, the one written "Ärger". The two before it are
    // "ÄRGER", so the final comparison shows whether the right line was opened. visualRect is in
    // viewport coordinates, hence the clicks on the viewport.
    const QRect cell = panel->view->visualRect(panel->model->index(2, ConcordanceModel::HitColumn));
    QTest::mouseClick(panel->view->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(panel->view->viewport(), Qt::LeftButton, {}, cell.center());
    TextViewDialog* view = fixture.loadedView(fixture.crlf);
    QVERIFY(view != nullptr);
    QTRY_COMPARE(selected(view), u"Ärger"_s);
}

// Creates the application and runs the private slots in the order of their declaration in the
// class, so the tests defined below this line run as well.
QTEST_MAIN(TestTextView)
void TestTextView::overlappingSequencesAreAllHighlighted()
{
    // With 2 to 3 word sequences every keyword overlaps others ("the cat", "the cat sat", "cat
    // sat"): each occurrence is still one highlight, over its words as written, in text order.
    RunFixture fixture;
    fixture.run(false, u"2 to 3 word sequences"_s);
    TextViewDialog* view = fixture.open(fixture.plain);
    QVERIFY(view != nullptr);
    std::set<QString> keywords;
    for (const zz::KeywordRow& row : fixture.window.shownResults->lastRunKeywords)
        keywords.insert(QString::fromStdString(row.keyword));
    // The key sequences of the file as the run counts them.
    zz::Tokenizer tokenizer(fixture.window.shownResults->lastRunSettings.tokenDef, true);
    // Has to agree with the unit the run was started with, or the phrases located here would not
    // be the ones it counted.
    tokenizer.setSequences({2, 3});
    std::string text;
    QStringList located;
    QVERIFY(zz::locateTokens(fixture.plain.toStdString(), tokenizer, text, [&](const zz::LocatedToken& t) {
        const QString phrase = QString::fromUtf8(t.token.data(), static_cast<qsizetype>(t.token.size()));
        if (keywords.count(phrase))
            located << phrase;
    }));
    const int expected = static_cast<int>(located.size());
    QVERIFY(expected > 2);
    int total = 0;
    for (int row = 0; row < view->keywordTable->rowCount(); ++row)
        total += view->keywordTable->item(row, TextViewDialog::InFileColumn)->data(Qt::DisplayRole).toInt();
    QCOMPARE(total, expected);
    QCOMPARE(view->occurrenceCount(), expected);
    QTRY_COMPARE(view->textEdit->extraSelections().size(), expected);
    int previousStart = -1, previousEnd = -1;
    bool overlapped = false;
    QStringList highlighted;
    for (const QTextEdit::ExtraSelection& selection : view->textEdit->extraSelections()) {
        // Brings the words as written into the form of the keywords: lower case, no full stop,
        // single blanks. In a highlight that runs over a line end, simplified turns the paragraph
        // separator into a blank.
        highlighted << selection.cursor.selectedText().toLower().remove(u'.').simplified();
        QVERIFY(selection.cursor.selectionStart() >= previousStart);
        // A start before the furthest end so far means overlap: "The cat" covers 0 to 7 and "The
        // cat sat" 0 to 11, so the later of the two starts at 0, before the other's end.
        overlapped = overlapped || selection.cursor.selectionStart() < previousEnd;
        previousStart = selection.cursor.selectionStart();
        // The maximum keeps the end of a long highlight in force when a shorter one inside it
        // comes next.
        previousEnd = std::max(previousEnd, selection.cursor.selectionEnd());
    }
    QVERIFY(overlapped);
    // Highlights with the same start may come in either order, so the lists are compared as sorted
    // collections, with repeated phrases counted.
    located.sort();
    highlighted.sort();
    QCOMPARE(highlighted, located);
}

void TestTextView::annotatedFileShowsItsRunningText()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"t.conllu"_s);
    writeFile(path,
              "# text = Rocks don't fall.\n"
              "1\tRocks\trock\tNOUN\t_\t_\t_\t_\t_\t_\n"
              "2-3\tdon't\t_\t_\t_\t_\t_\t_\t_\t_\n"
              "2\tdo\tdo\tAUX\t_\t_\t_\t_\t_\t_\n"
              "3\tn't\tnot\tPART\t_\t_\t_\t_\t_\t_\n"
              "4\tfall\tfall\tVERB\t_\t_\t_\t_\t_\tSpaceAfter=No\n"
              "5\t.\t.\tPUNCT\t_\t_\t_\t_\t_\t_\n\n"
              "1\tA\ta\tDET\t_\t_\t_\t_\t_\t_\n"
              "2\trock\trock\tNOUN\t_\t_\t_\t_\t_\t_\n");
    TextViewRun run;
    run.rules.format = zz::CorpusFormat::Conllu;
    // Keywords are matched with the lemma column, so "rock" finds both "Rocks" and "rock". "not"
    // is the lemma of "n't", which has no place of its own in the text, so its highlight covers
    // "don't".
    run.rules.layers.layer = zz::TokenLayer::Lemma;
    run.keywordList = true;
    for (const char* keyword : {"rock", "not"}) {
        zz::KeywordRow row;
        row.keyword = keyword;
        row.freq = 1;
        run.keywords.push_back(row);
    }
    // Made with new because WA_DeleteOnClose lets the close at the end delete it; a dialog on the
    // stack would be destroyed twice.
    auto* view = new TextViewDialog(path, run);
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->show();
    QVERIFY(QTest::qWaitFor([view] { return view->isLoaded(); }, 10000));
    QVERIFY(view->problem().isEmpty());
    QCOMPARE(view->textEdit->toPlainText(), u"Rocks don't fall.\nA rock"_s);
    QCOMPARE(view->occurrenceCount(), 3);
    QTRY_COMPARE(view->textEdit->extraSelections().size(), 3);
    QStringList highlighted;
    for (const QTextEdit::ExtraSelection& selection : view->textEdit->extraSelections())
        highlighted << selection.cursor.selectedText();
    QCOMPARE(highlighted, QStringList({u"Rocks"_s, u"don't"_s, u"rock"_s}));
    // The forms are shown; the value each hit was counted under is named beside the count.
    view->nextHit();
    QCOMPARE(selected(view), u"Rocks"_s);
    QCOMPARE(view->hitLabel->text(), u"hit 1 of 3: rock"_s);
    view->nextHit();
    QCOMPARE(selected(view), u"don't"_s);
    QCOMPARE(view->hitLabel->text(), u"hit 2 of 3: not"_s);
    view->close();
}

// What was counted is what is shown: the character data, not the tags, the header or comments.
void TestTextView::xmlFileShowsItsTextWithoutMarkup()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"t.xml"_s);
    // "rock" stands here four times as a word: in the header, in a comment and twice in the
    // paragraphs. Just the last two may count, and "Rocks" is a different word without a lemma
    // layer.
    writeFile(path,
              "<TEI><teiHeader><title>rock header</title></teiHeader><text><!-- rock -->\n"
              "<p>Rocks <hi>fa</hi>ll &amp; rock</p><p>a rock</p></text></TEI>");
    TextViewRun run;
    run.rules.format = zz::CorpusFormat::Xml;
    run.keywordList = true;
    zz::KeywordRow row;
    row.keyword = "rock";
    row.freq = 1;
    run.keywords.push_back(row);
    auto* view = new TextViewDialog(path, run);
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->show();
    QVERIFY(QTest::qWaitFor([view] { return view->isLoaded(); }, 10000));
    QVERIFY(view->problem().isEmpty());
    QVERIFY(!view->textEdit->toPlainText().contains(u"header"_s));
    QVERIFY(!view->textEdit->toPlainText().contains(u"<"_s));
    // The tags inside "fa" and "ll" leave no gap, and the entity is shown as the character it
    // stands for.
    QVERIFY(view->textEdit->toPlainText().contains(u"Rocks fall & rock"_s));
    QCOMPARE(view->occurrenceCount(), 2);
    QTRY_COMPARE(view->textEdit->extraSelections().size(), 2);
    view->close();
}

#include "tst_text_view.moc"
