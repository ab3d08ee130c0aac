// Corpus file lists and file dialogs: natural order, extensions, adding, drops, copy, removal,
// moving rows, the folder walk, and the same files in the same order as the batch tool.
#include "CorpusFolderTable.h"
#include "files/FileIO.h"
#include "files/FileIOGUI.h"
#include "files/ListWidgetDragDrop.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace {

// Creates a one-byte file along with any parent folders. A failed check marks the test as failed
// but returns only from this helper, so the caller carries on.
void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
}

// Gives the labels as shown, which may be a base name, a base name with its folder, or a full
// path; the paths are compared separately through fileNames.
QStringList rowTexts(const QListWidget& list)
{
    QStringList texts;
    for (int row = 0; row < list.count(); ++row)
        texts.append(list.item(row)->text());
    return texts;
}

// Plays a drag from outside by sending the enter and drop events straight to the viewport, where a
// scroll area receives them. It also checks that both are accepted, so it can't be used for a drag
// the list should refuse.
void dropUrls(ListWidgetDragDrop& list, const QList<QUrl>& urls)
{
    QMimeData mime;
    mime.setUrls(urls);
    const QPointF pos(5, 5);
    QDragEnterEvent enter(pos.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &drop);
    QVERIFY(drop.isAccepted());
}

// Selects through the selection model, one row at a time in the order given, which leaves the
// current row alone. The clipboard test relies on that order.
void selectRows(QListWidget& list, const QList<int>& rows)
{
    list.clearSelection();
    for (const int row : rows)
        list.selectionModel()->select(list.model()->index(row, 0), QItemSelectionModel::Select);
}

} // namespace

// Each test builds its own lists, dialogs and folders. The clipboard is the one thing they share,
// so a test that reads it first puts something there itself.
class TestFileLists : public QObject
{
    Q_OBJECT

private slots:
    void naturalOrder_data();
    void naturalOrder();

    void addFilesSortsDeduplicatesAndFilters();
    void longListGetsItsRowsInBatches();
    void addFilesTakesCorpusFileNamesOnly_data();
    void addFilesTakesCorpusFileNamesOnly();
    void addFilesRebuildsRowsAndClearsSelection();
    void displayFullPathShowsPaths();

    void dropLocalFilesAddsThemAndSelectsFirst();
    void dropWithRefusedFirstPathLeavesNoCurrentRow();
    void dropOfWebLinksAddsNothing();
    void dragEnterWithoutUrlsFromElsewhereIsRefused();

    void copyKeyPutsSelectedPathsOnClipboard();
    void copyWithNothingSelectedKeepsClipboard();

    void contextMenuLabel_data();
    void contextMenuLabel();
    void contextMenuRemovesSelectedRows();
    void contextMenuWithNothingSelectedEmptiesList();
    void removeAllFiles();

    void movingRowsKeepsFileNamesInStep();

    void walkListsFilesButNotLinkedFolders();
    void walkSkipsUnreadableFolders();
    void filtersFromExtensions();
    void openDirTakesCorpusFiles();
    void windowTakesTheBatchToolsFilesInItsOrder();
    void openDirCancelledKeepsLoadDirectory_data();
    void openDirCancelledKeepsLoadDirectory();
    void openFilesSortsAndMovesLoadDirectory();
    void openFilesCancelledKeepsLoadDirectory();
};

void TestFileLists::naturalOrder_data()
{
    QTest::addColumn<QString>("smaller");
    QTest::addColumn<QString>("larger");

    QTest::addRow("number before larger number") << "file2.txt"
                                                 << "file10.txt";
    QTest::addRow("case ignored in text") << "file2.txt"
                                          << "File3.txt";
    QTest::addRow("digits before letters") << "10.txt"
                                           << "a.txt";
    // The first text pieces are "a" and "a.txt", and the shorter one wins. A plain character
    // comparison would give the reverse, since '.' (0x2E) comes before '1' (0x31).
    QTest::addRow("shorter text piece first") << "a1.txt"
                                              << "a.txt";
    // The path is compared from its start, so /a before /b settles it although z.txt comes after
    // a.txt.
    QTest::addRow("folders first") << "/a/z.txt"
                                   << "/b/a.txt";
    QTest::addRow("leading zeros ignored") << "a007b"
                                           << "a8b";
    // These numbers are too large for a 64-bit integer and differ only in their last digit, so a
    // conversion that overflows or rounds would lose the difference.
    QTest::addRow("30-digit runs") << "x123456789012345678901234567890"
                                   << "x123456789012345678901234567891";
    // Compared digit by digit from the left, 9 would beat 1; the length of the run has to be
    // looked at first.
    QTest::addRow("longer run is larger") << "x99999999999999999999999999999"
                                          << "x100000000000000000000000000000";
    QTest::addRow("key that runs out first") << "abc"
                                             << "abc1";
    // U+0663 is the Arabic-Indic digit three. Read as a number it would come before 9; as text it
    // comes after any number.
    QTest::addRow("non-ASCII digits are text") << "a9"
                                               << "a\u0663";
    // In UTF-16 the second name continues with the surrogate 0xD83D, which is below 0xFF41, so
    // comparing code units would reverse this pair.
    QTest::addRow("code point order beyond BMP") << "a\uFF41"
                                                 << "a\U0001F600";
    // Equal keys are ordered by code point, so the order never depends on the order given.
    QTest::addRow("equal keys: letter case") << "A.txt"
                                             << "a.txt";
    // Both keys are "file", 1, ".txt", so the tie is broken by 'F' (0x46) against 'f' (0x66).
    QTest::addRow("equal keys: case and leading zeros") << "File01.txt"
                                                        << "file1.TXT";
    // By code point 'B' (0x42) would precede 'a' (0x61); that comparison only counts once the keys
    // are equal.
    QTest::addRow("key before code points") << "a.txt"
                                            << "B.txt";
    // Lone surrogates share one UTF-8 form; their UTF-16 units still order them.
    QTest::addRow("lone surrogates") << QString("a") + QChar(0xD800) << QString("a") + QChar(0xDBFF);
}

void TestFileLists::naturalOrder()
{
    QFETCH(QString, smaller);
    QFETCH(QString, larger);
    // Checking both directions catches a comparison that is not antisymmetric. The sorts below get
    // the larger name first, so leaving the input untouched would fail.
    QCOMPARE_LT(FileIO::naturalCompare(smaller, larger), 0);
    QCOMPARE_GT(FileIO::naturalCompare(larger, smaller), 0);
    QCOMPARE(FileIO::natural_sort({larger, smaller}), QStringList({smaller, larger}));
    QCOMPARE(ListWidgetDragDrop::naturalSort({larger, smaller}), QStringList({smaller, larger}));
}

void TestFileLists::addFilesSortsDeduplicatesAndFilters()
{
    ListWidgetDragDrop list;
    QSignalSpy changed(&list, &ListWidgetDragDrop::signalFileListChanged);
    // Of the five paths the PDF is refused and the second a2.txt is a duplicate, which leaves
    // three. The whole call sends one change signal, not one for each file.
    list.addFiles({"/d/a10.txt", "/d/a2.txt", "/d/A1.TXT", "/d/notes.pdf", "/d/a2.txt"});
    QCOMPARE(list.fileNames, QStringList({"/d/A1.TXT", "/d/a2.txt", "/d/a10.txt"}));
    QCOMPARE(rowTexts(list), QStringList({"A1.TXT", "a2.txt", "a10.txt"}));
    QCOMPARE(changed.count(), 1);

    // Folders order first; equal base names stay separate entries, told apart by their folders.
    list.addFiles({"/b/a.txt", "/a/z.txt", "/c/a2.txt"});
    QCOMPARE(list.getFileNames(),
             QStringList({"/a/z.txt", "/b/a.txt", "/c/a2.txt", "/d/A1.TXT", "/d/a2.txt", "/d/a10.txt"}));
    // The folder is shown only where a base name occurs more than once. The row for /d/a2.txt read
    // plain "a2.txt" after the first call and gains its folder now, so an addition can relabel
    // rows that were already there.
    QCOMPARE(rowTexts(list),
             QStringList({"z.txt", "a.txt", "a2.txt \u2014 c/", "A1.TXT", "a2.txt \u2014 d/", "a10.txt"}));
    QCOMPARE(list.getFileCount(), 6);
    // The id is the position in the sorted list and so can change with the next addition; an
    // unknown path gives -1.
    QCOMPARE(list.get_id_for_file_name("/c/a2.txt"), 2);
    QCOMPARE(list.get_id_for_file_name("/c/missing.txt"), -1);
    QCOMPARE(changed.count(), 2);
}

void TestFileLists::addFilesTakesCorpusFileNamesOnly_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("accepted");

    QTest::addRow("lower") << "/d/notes.txt" << true;
    QTest::addRow("upper") << "/d/notes.TXT" << true;
    // The extension is matched exactly against the two spellings in validExtensions, not without
    // regard to case.
    QTest::addRow("mixed") << "/d/notes.Txt" << false;
    QTest::addRow("mixed upper") << "/d/notes.TXt" << false;
    QTest::addRow("other type") << "/d/notes.pdf" << false;
    // Here ".txt" is the whole name of a hidden file, so there is no base name in front of an
    // extension.
    QTest::addRow("dot-file named .txt") << "/d/.txt" << false;
    QTest::addRow("empty path") << "" << false;
}

void TestFileLists::addFilesTakesCorpusFileNamesOnly()
{
    QFETCH(QString, path);
    QFETCH(bool, accepted);
    ListWidgetDragDrop list;
    QCOMPARE(list.validExtensions, QStringList({".txt", ".TXT"}));
    list.addFiles({path});
    QCOMPARE(list.getFileCount(), accepted ? 1 : 0);
}

void TestFileLists::addFilesRebuildsRowsAndClearsSelection()
{
    ListWidgetDragDrop list;
    list.addFiles({"/d/a.txt", "/d/b.txt"});
    selectRows(list, {1});
    QSignalSpy changed(&list, &ListWidgetDragDrop::signalFileListChanged);
    // The path is already listed, so no entry is added, yet the rows are rebuilt, the selection is
    // lost and the signal is sent. An empty addition signals as well.
    list.addFiles({"/d/a.txt"});
    QCOMPARE(list.fileNames, QStringList({"/d/a.txt", "/d/b.txt"}));
    QVERIFY(list.selectionModel()->selectedRows().isEmpty());
    QCOMPARE(changed.count(), 1);
    list.addFiles({});
    QCOMPARE(changed.count(), 2);
}

void TestFileLists::displayFullPathShowsPaths()
{
    ListWidgetDragDrop list;
    // Set before the files are added, because that is when the row labels are made.
    list.displayFullPath = true;
    list.addFiles({"/d/a.txt"});
    QCOMPARE(rowTexts(list), QStringList({"/d/a.txt"}));
}

void TestFileLists::dropLocalFilesAddsThemAndSelectsFirst()
{
    ListWidgetDragDrop list;
    list.addFiles({"/d/a.txt", "/d/c.txt"});
    // The PDF is refused and the other two are sorted in. The current row follows the first
    // dropped path, b.txt, to its sorted place at 2, not the topmost new row, 0.txt at 0.
    dropUrls(list, {QUrl::fromLocalFile("/d/b.txt"), QUrl::fromLocalFile("/d/d.pdf"), QUrl::fromLocalFile("/d/0.txt")});
    QCOMPARE(list.fileNames, QStringList({"/d/0.txt", "/d/a.txt", "/d/b.txt", "/d/c.txt"}));
    QCOMPARE(list.currentRow(), 2);
    QCOMPARE(list.selectionModel()->selectedRows().size(), 1);
    QCOMPARE(list.selectionModel()->selectedRows().first().row(), 2);
}

void TestFileLists::dropWithRefusedFirstPathLeavesNoCurrentRow()
{
    ListWidgetDragDrop list;
    // A folder is tested by its name like a file.
    dropUrls(list, {QUrl::fromLocalFile("/d/folder"), QUrl::fromLocalFile("/d/b.txt")});
    QCOMPARE(list.fileNames, QStringList({"/d/b.txt"}));
    // The first path decides alone: when it is refused, the selection does not fall back to the
    // next one that was taken.
    QCOMPARE(list.currentRow(), -1);
}

void TestFileLists::dropOfWebLinksAddsNothing()
{
    ListWidgetDragDrop list;
    // The drop is accepted as an event, as dropUrls checks, but a link that is no local file adds
    // no entry.
    dropUrls(list, {QUrl("https://example.org/a.txt")});
    QCOMPARE(list.getFileCount(), 0);
}

void TestFileLists::dragEnterWithoutUrlsFromElsewhereIsRefused()
{
    // An entry dragged out of another list carries item data, not URLs, and no drag of this list is
    // running, so the move-only list refuses it.
    ListWidgetDragDrop source;
    source.addFiles({"/d/a.txt"});
    // The caller owns the data that mimeData returns, hence the delete at the end; it has to
    // outlive both events.
    QMimeData* mime = source.model()->mimeData({source.model()->index(0, 0)});
    ListWidgetDragDrop target;
    QDragEnterEvent enter(QPoint(5, 5), Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target.viewport(), &enter);
    QVERIFY(!enter.isAccepted());
    // The drop is sent even after the refused enter, to show that it adds neither a row nor a
    // path.
    QDropEvent drop(QPointF(5, 5), Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target.viewport(), &drop);
    QCOMPARE(target.count(), 0);
    QCOMPARE(target.getFileCount(), 0);
    delete mime;
}

void TestFileLists::copyKeyPutsSelectedPathsOnClipboard()
{
    ListWidgetDragDrop list;
    list.addFiles({"/d/a.txt", "/d/b.txt", "/e/b.txt"});
    // Row 2 is selected before row 0, and the clipboard lists the paths in that order, not from
    // top to bottom. It gets full paths although the rows show shorter labels.
    selectRows(list, {2, 0});
    QTest::keySequence(&list, QKeySequence::Copy);
    QCOMPARE(QApplication::clipboard()->text(), QString("/e/b.txt\n/d/a.txt"));
    // Plain text only: no URLs and no item data go along with the paths.
    QCOMPARE(QApplication::clipboard()->mimeData()->formats(), QStringList({"text/plain"}));
}

void TestFileLists::copyWithNothingSelectedKeepsClipboard()
{
    ListWidgetDragDrop list;
    list.addFiles({"/d/a.txt"});
    // A known text goes in first, so that a copy that cleared or overwrote the clipboard would be
    // noticed.
    QApplication::clipboard()->setText("before");
    list.clearSelection();
    list.copyItems();
    QCOMPARE(QApplication::clipboard()->text(), QString("before"));
}

void TestFileLists::contextMenuLabel_data()
{
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QString>("label");

    // With nothing selected the label stays singular, although the action then empties the whole
    // list.
    QTest::addRow("none") << QList<int> {} << "Remove Item";
    QTest::addRow("one") << QList<int> {1} << "Remove Item";
    QTest::addRow("two") << QList<int> {0, 2} << "Remove Items";
}

void TestFileLists::contextMenuLabel()
{
    QFETCH(QList<int>, selected);
    QFETCH(QString, label);
    ListWidgetDragDrop list;
    list.addFiles({"/d/a.txt", "/d/b.txt", "/d/c.txt"});
    selectRows(list, selected);
    // Calls the slot directly, without a mouse event. It returns while the menu is still open, and
    // the menu is a child of the list, which is how findChild reaches it.
    list.listItemRightClicked(QPoint(2, 2));
    QMenu* menu = list.findChild<QMenu*>();
    QVERIFY(menu);
    QVERIFY(menu->isVisible());
    QCOMPARE(menu->actions().size(), 1);
    QCOMPARE(menu->actions().first()->text(), label);
    // An open popup would take the input meant for later tests.
    menu->hide();
}

void TestFileLists::contextMenuRemovesSelectedRows()
{
    ListWidgetDragDrop list;
    QStringList paths;
    for (int i = 0; i < 7; ++i)
        paths.append(QStringLiteral("/d/f%1.txt").arg(i));
    list.addFiles(paths);
    // Two rows that are not adjacent show whether removal copes with shifting rows: taking out row
    // 2 first moves f5 to row 4, and a stale index 5 would then delete f6.
    selectRows(list, {5, 2});
    list.listItemRightClicked(QPoint(2, 2));
    // Created after the menu is open, so it counts only what the action sends: one signal for both
    // rows.
    QSignalSpy changed(&list, &ListWidgetDragDrop::signalFileListChanged);
    list.findChild<QMenu*>()->actions().first()->trigger();

    QCOMPARE(list.fileNames, QStringList({"/d/f0.txt", "/d/f1.txt", "/d/f3.txt", "/d/f4.txt", "/d/f6.txt"}));
    QCOMPARE(rowTexts(list), QStringList({"f0.txt", "f1.txt", "f3.txt", "f4.txt", "f6.txt"}));
    QCOMPARE(changed.count(), 1);
}

void TestFileLists::contextMenuWithNothingSelectedEmptiesList()
{
    ListWidgetDragDrop list;
    list.addFiles({"/d/a.txt", "/d/b.txt"});
    list.clearSelection();
    list.listItemRightClicked(QPoint(2, 2));
    list.findChild<QMenu*>()->actions().first()->trigger();
    QCOMPARE(list.getFileCount(), 0);
    QCOMPARE(list.count(), 0);

    // A second request replaces the first menu.
    list.listItemRightClicked(QPoint(2, 2));
    // The earlier menu is deleted through a deferred delete event, which is not handled until it
    // is sent explicitly, as no event loop runs here. Without this the old menu could still be
    // counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(list.findChildren<QMenu*>().size(), 1);
}

void TestFileLists::removeAllFiles()
{
    ListWidgetDragDrop list;
    list.addFiles({"/d/a.txt", "/d/b.txt"});
    QSignalSpy changed(&list, &ListWidgetDragDrop::signalFileListChanged);
    list.removeAllFiles();
    QCOMPARE(list.getFileCount(), 0);
    QCOMPARE(list.count(), 0);
    QCOMPARE(changed.count(), 1);
}

void TestFileLists::movingRowsKeepsFileNamesInStep()
{
    // Qt carries out an internal drag move as a move of model rows.
    ListWidgetDragDrop list;
    list.addFiles({"/d/a.txt", "/d/b.txt", "/d/c.txt", "/d/d.txt"});
    // The destination is the row to insert before, counted before the move: 3 puts a.txt between
    // c.txt and d.txt, where it ends up as row 2.
    QVERIFY(list.model()->moveRow(QModelIndex(), 0, QModelIndex(), 3));
    QCOMPARE(rowTexts(list), QStringList({"b.txt", "c.txt", "a.txt", "d.txt"}));
    QCOMPARE(list.fileNames, QStringList({"/d/b.txt", "/d/c.txt", "/d/a.txt", "/d/d.txt"}));

    // Copy and removal act on what the rows show.
    selectRows(list, {2});
    list.copyItems();
    QCOMPARE(QApplication::clipboard()->text(), QString("/d/a.txt"));
    // Row 2 was c.txt before the move. If fileNames had kept the old order, the wrong path would
    // go.
    list.removeFiles();
    QCOMPARE(list.fileNames, QStringList({"/d/b.txt", "/d/c.txt", "/d/d.txt"}));
    QCOMPARE(rowTexts(list), QStringList({"b.txt", "c.txt", "d.txt"}));

    // The next addition restores natural order.
    list.addFiles({"/d/a.txt"});
    QCOMPARE(list.fileNames, QStringList({"/d/a.txt", "/d/b.txt", "/d/c.txt", "/d/d.txt"}));
}

void TestFileLists::walkListsFilesButNotLinkedFolders()
{
    QTemporaryDir outside;
    QTemporaryDir root;
    QVERIFY(outside.isValid() && root.isValid());
    touch(outside.filePath("elsewhere.txt"));
    touch(root.filePath("a.txt"));
    touch(root.filePath(".hidden.txt"));
    touch(root.filePath("sub/deeper/c.txt"));
    touch(root.filePath(".hiddendir/h.txt"));
    // A linked folder is not entered, so elsewhere.txt must not turn up. The linked file below is
    // listed, under the name of the link.
    QVERIFY(QFile::link(outside.path(), root.filePath("sub/linkdir")));
    QVERIFY(QFile::link(root.filePath("a.txt"), root.filePath("linked.txt")));
    // A link back up would loop forever if followed.
    QVERIFY(QFile::link(root.path(), root.filePath("sub/loop")));

    // Both sides are sorted, so the order in which the walk meets the files doesn't matter.
    QStringList found = FileIO::natural_sort(FileIO::walkFilePaths(root.path()));
    const QStringList expected
        = FileIO::natural_sort({root.filePath(".hidden.txt"), root.filePath(".hiddendir/h.txt"), root.filePath("a.txt"),
                                root.filePath("linked.txt"), root.filePath("sub/deeper/c.txt")});
    QCOMPARE(found, expected);
}

void TestFileLists::walkSkipsUnreadableFolders()
{
    QTemporaryDir root;
    touch(root.filePath("a.txt"));
    touch(root.filePath("locked/b.txt"));
    // Takes away every permission, so that listing the folder fails.
    QFile::setPermissions(root.filePath("locked"), QFileDevice::Permissions());
    const QStringList found = FileIO::walkFilePaths(root.path());
    // Restored before any check can return from the test, since the temporary directory could not
    // be removed with a locked folder inside.
    QFile::setPermissions(root.filePath("locked"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY(found.contains(root.filePath("a.txt")));
    // An account such as root reads folders whatever their permissions. Then b.txt is found and
    // the test is skipped, not failed.
    if (QDir(root.filePath("locked")).isReadable() && found.contains(root.filePath("locked/b.txt")))
        QSKIP("Running with privileges that read any folder");
    QCOMPARE(found, QStringList({root.filePath("a.txt")}));
}

void TestFileLists::filtersFromExtensions()
{
    // Filters only for files the engine reads, then every file.
    FileIOGUI main;
    QCOMPARE(main.validExtensions, QStringList({".txt"}));
    // The one extension .txt yields both spellings in the filter, matching what the list accepts.
    QCOMPARE(main.filters, QStringList({"Text Documents (*.txt *.TXT)", "All Files (*.*)"}));
    QCOMPARE(main.filterText(), main.filters.join(";;"));
    QCOMPARE(main.load_directory, QDir::homePath());

    // None of these extensions gives a filter of its own, which leaves only the entry for all
    // files.
    FileIOGUI other(nullptr, {".valid_documents", ".pdf", ".xlsx", ".unknown"});
    QCOMPARE(other.filters, QStringList({"All Files (*.*)"}));
}

void TestFileLists::openDirTakesCorpusFiles()
{
    QTemporaryDir root;
    touch(root.filePath("a10.txt"));
    touch(root.filePath("a9.txt"));
    touch(root.filePath("b.TXT"));
    touch(root.filePath("c.Txt"));
    touch(root.filePath("x.pdf"));
    touch(root.filePath("sub/c.txt"));
    FileIOGUI load;
    // Sets the answer of the folder dialog in advance, so openDir runs without a user.
    load.setNextDirectory(root.path());
    // The subfolder is searched too, while c.Txt and x.pdf are left out; a9 comes before a10
    // because the numbers are compared by value.
    QCOMPARE(load.openDir(nullptr, "Open Target Directory"),
             QStringList({root.filePath("a9.txt"), root.filePath("a10.txt"), root.filePath("b.TXT"),
                          root.filePath("sub/c.txt")}));
    QCOMPARE(load.load_directory, root.path());

    // The folder is remembered even when nothing in it is taken.
    QTemporaryDir empty;
    load.setNextDirectory(empty.path());
    QVERIFY(load.openDir(nullptr, "Open Target Directory").isEmpty());
    QCOMPARE(load.load_directory, empty.path());
}

// The folder the engine's and the batch tool's tests expand: "Add ... Directory" and the list take
// exactly the same files in the same order, and so does the list from the same paths dropped in
// another order.
void TestFileLists::windowTakesTheBatchToolsFilesInItsOrder()
{
    QTemporaryDir root;
    QTemporaryDir outside;
    QVERIFY(root.isValid() && outside.isValid());
    // The layout and the expected order come from a shared header, so a change there affects the
    // other tests that use it as well.
    zz::test::layOutCorpusFolder(root.path().toStdString(), outside.path().toStdString());
    QStringList expected;
    for (const std::string& path : zz::test::inFolder(root.path().toStdString(), zz::test::CORPUS_FOLDER_ORDER))
        expected.append(QString::fromStdString(path));

    FileIOGUI load;
    load.setNextDirectory(root.path());
    const QStringList chosen = load.openDir(nullptr, "Open Target Directory");
    QCOMPARE(chosen, expected);
    ListWidgetDragDrop list;
    list.addFiles(chosen);
    QCOMPARE(list.getFileNames(), expected);

    QList<QUrl> urls;
    // The paths are dropped in reverse, so the list can match only by sorting them itself.
    for (auto it = expected.crbegin(); it != expected.crend(); ++it)
        urls.append(QUrl::fromLocalFile(*it));
    // These two names must be refused: one for its mixed-case extension, the other for being
    // nothing but an extension.
    urls.append(QUrl::fromLocalFile(root.filePath("mixed.Txt")));
    urls.append(QUrl::fromLocalFile(root.filePath(".txt")));
    ListWidgetDragDrop dropped;
    dropUrls(dropped, urls);
    QCOMPARE(dropped.getFileNames(), expected);
}

void TestFileLists::openDirCancelledKeepsLoadDirectory_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addRow("cancelled") << "";
    // A folder that does not exist is treated like a cancelled dialog: no files, and the
    // remembered folder stays. An existing folder without corpus files is remembered, as the test
    // above shows.
    QTest::addRow("no such folder") << "/no/such/folder/anywhere";
}

void TestFileLists::openDirCancelledKeepsLoadDirectory()
{
    QFETCH(QString, answer);
    FileIOGUI load;
    load.load_directory = "/remembered";
    load.setNextDirectory(answer);
    QVERIFY(load.openDir(nullptr, "Open Target Directory").isEmpty());
    QCOMPARE(load.load_directory, QString("/remembered"));
}

void TestFileLists::openFilesSortsAndMovesLoadDirectory()
{
    QTemporaryDir first;
    QTemporaryDir second;
    FileIOGUI load;
    const QString later = second.filePath("b.txt");
    const QString earlier = first.filePath("x.pdf");
    // Natural order decides which folder is remembered.
    const bool firstSortsFirst = FileIO::naturalCompare(first.path(), second.path()) < 0;
    load.setNextFileNames({later, earlier});
    const QStringList chosen = load.openFiles(nullptr, "Open Target file(s)");
    // The dialog sorts what was chosen but keeps the PDF.
    QCOMPARE(chosen, FileIO::natural_sort({later, earlier}));
    QCOMPARE(load.load_directory, firstSortsFirst ? first.path() : second.path());

    // Extensions are the list's business: the list refuses the PDF file.
    ListWidgetDragDrop list;
    list.addFiles(chosen);
    QCOMPARE(list.fileNames, QStringList({later}));
}

void TestFileLists::openFilesCancelledKeepsLoadDirectory()
{
    FileIOGUI load;
    load.load_directory = "/remembered";
    load.setNextFileNames({});
    QVERIFY(load.openFiles(nullptr, "Open Target file(s)").isEmpty());
    QCOMPARE(load.load_directory, QString("/remembered"));
}

// Fifty thousand files: the paths are there at once, the rows follow on the next turns of the event
// loop in the paths' order; a removal in between finishes them first and keeps rows and paths in step.
void TestFileLists::longListGetsItsRowsInBatches()
{
    QStringList paths;
    // Fifty folders of a thousand files each, with three-digit padding: 12345 gives
    // /c/part12/piece345.txt. The base names repeat across the folders, so the labels need their
    // folder.
    for (int i = 0; i < 50000; ++i)
        paths << u"/c/part%1/piece%2.txt"_s.arg(i / 1000).arg(i % 1000, 3, 10, QChar(u'0'));
    ListWidgetDragDrop list;
    QSignalSpy changed(&list, &ListWidgetDragDrop::signalFileListChanged);
    list.setFiles(paths);
    QCOMPARE(list.getFileCount(), 50000);
    QCOMPARE(changed.count(), 1);
    // Some rows exist when setFiles returns, but not all; the rest need the event loop, which has
    // not run yet.
    QVERIFY(list.count() > 0 && list.count() < 50000);
    // Keeps the event loop turning until the count is reached or the time runs out.
    QTRY_COMPARE(list.count(), 50000);
    // Each row carries its full path under Qt::UserRole, so row and path can be matched whatever
    // the label shows.
    QCOMPARE(list.item(49999)->data(Qt::UserRole).toString(), list.getFileNames().at(49999));
    QCOMPARE(list.item(0)->text(), u"piece000.txt \u2014 part0/"_s);

    // Starts over with an unfinished list, this time without letting the event loop run before the
    // removal.
    list.setFiles(paths);
    QVERIFY(list.count() < 50000);
    // Row 1 must be in the first batch, since item() returns null for a row that does not exist
    // yet.
    list.item(1)->setSelected(true);
    list.removeFiles();
    QCOMPARE(list.count(), 49999);
    QCOMPARE(list.getFileCount(), 49999);
    // Checks the row before the removed one, the row that moved into its place, and the last.
    for (int row : {0, 1, 49998})
        QCOMPARE(list.item(row)->data(Qt::UserRole).toString(), list.getFileNames().at(row));
    // Gives a batch left over from before the removal time to run; it would add rows a second time
    // and raise the count.
    QTest::qWait(50);
    QCOMPARE(list.count(), 49999);
}

QTEST_MAIN(TestFileLists)
#include "tst_file_lists.moc"
