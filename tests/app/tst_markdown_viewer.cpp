// The document viewer: the page's style from the application font, the Markdown conversion with
// heading ids and table of contents, unusable files, and which links leave the dialog.
#include "TestConfig.h"
#include "help/MarkdownViewerDialog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QUrl>

namespace {

// Writes the bytes as they are, without translating line ends, and replaces an existing file. The
// folder has to exist. A failed check marks the running test as failed but returns only from this
// function, so the caller carries on. A plain string literal passed as bytes ends at its first
// zero byte; content with zeros needs a QByteArray of explicit length.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The first text block with the given heading level, or an invalid block.
QTextBlock headingBlock(const QTextDocument* document, int level)
{
    // Ordinary paragraphs have heading level 0, so only real headings match a level from 1 up.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() == level)
            return block;
    }
    return {};
}

} // namespace

// Two kinds of test share this class. Some call the static steps of MarkdownViewerDialog directly:
// reading, converting, styling and building the page. Others open a dialog on a file and inspect
// its browser, which shows those steps joined together. There is no init(), so the temporary
// folder persists from test to test: file names must differ between tests, and absent.md must
// never be written.
class TestMarkdownViewer : public QObject
{
    Q_OBJECT

private slots:
    void styleFollowsApplicationFont_data();
    void styleFollowsApplicationFont();
    void renderedHeadingUsesThePageStyle();

    void missingFileSaysFileNotFound();
    void unusableFileShowsNotice_data();
    void unusableFileShowsNotice();
    void byteOrderMarkIsDropped();

    void tablesAndFencedCode();
    void headingIdsAreUniqueSlugs();
    void tableOfContentsAtMarker();
    void noMarkerNoTableOfContents();
    void pageHasBaseAndStyle();
    void baseUrlIsTheDocumentFolder_data();
    void baseUrlIsTheDocumentFolder();

    void relativeImageFoundNextToDocument();
    void onlyWebAndMailLinksLeave_data();
    void onlyWebAndMailLinksLeave();
    void linkToHeadingScrollsThere();
    void closeButtonAccepts();

    void shippedDocumentsRender_data();
    void shippedDocumentsRender();

private:
    // Made with the test object and deleted with it, including what the tests wrote.
    QTemporaryDir m_dir;
};

void TestMarkdownViewer::styleFollowsApplicationFont_data()
{
    QTest::addColumn<QFont>("font");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("h1");
    QTest::addColumn<QString>("h2");
    QTest::addColumn<QString>("h3");

    // From the body size the headings follow by fixed steps of 6, 3 and 1 points: 13 gives 19, 16
    // and 14.
    QFont points(QStringLiteral("DejaVu Sans"));
    points.setPointSize(13);
    QTest::addRow("13 points") << points << "13pt"
                               << "19pt"
                               << "16pt"
                               << "14pt";

    // A font sized in pixels reports a point size of -1, which cannot be used in the style. The
    // expected body size is 10 points whatever the pixel size, and the headings follow by the same
    // steps: 16, 13 and 11.
    QFont pixels(QStringLiteral("DejaVu Sans"));
    pixels.setPixelSize(20);
    QTest::addRow("size in pixels") << pixels << "10pt"
                                    << "16pt"
                                    << "13pt"
                                    << "11pt";
}

void TestMarkdownViewer::styleFollowsApplicationFont()
{
    QFETCH(QFont, font);
    QFETCH(QString, body);

    // family() returns the name that was asked for, so the font need not be installed for the text
    // to match.
    const QString css = MarkdownViewerDialog::styleSheet(font.family(), MarkdownViewerDialog::basePointSize(font));
    // The whole rule is compared as text, spacing included, so a change to the style sheet's
    // layout needs a change here.
    QVERIFY2(
        css.contains(
            QStringLiteral("body { font-family: 'DejaVu Sans', sans-serif; font-size: %1; margin: 12px; }").arg(body)),
        qPrintable(css));
    QFETCH(QString, h1);
    QFETCH(QString, h2);
    QFETCH(QString, h3);
    QVERIFY(css.contains(QStringLiteral("h1 { font-size: %1; }").arg(h1)));
    QVERIFY(css.contains(QStringLiteral("h2 { font-size: %1; }").arg(h2)));
    QVERIFY(css.contains(QStringLiteral("h3 { font-size: %1; }").arg(h3)));
}

void TestMarkdownViewer::renderedHeadingUsesThePageStyle()
{
    const QString path = m_dir.filePath(QStringLiteral("styled.md"));
    writeFile(path, "# Title\n\nSome text.\n");

    // The font belongs to the whole application and would carry over into later tests. It is put
    // back right after the dialog has been built and before the first check, because a failing
    // check leaves the function at once.
    const QFont previous = QApplication::font();
    QFont font = previous;
    font.setPointSize(13);
    QApplication::setFont(font);
    MarkdownViewerDialog dialog(QStringLiteral("Help"), path);
    QApplication::setFont(previous);

    const QTextBlock title = headingBlock(dialog.browser->document(), 1);
    QVERIFY(title.isValid());
    QCOMPARE(title.text(), QStringLiteral("Title"));
    // 13 points plus the step of 6 for a first-level heading. This shows that the style reaches
    // the rendered text and is not merely present in the page.
    QCOMPARE(title.charFormat().fontPointSize(), 19.0);
}

void TestMarkdownViewer::missingFileSaysFileNotFound()
{
    // Neither the folder nor the file exists in the temporary folder.
    MarkdownViewerDialog dialog(QStringLiteral("Help"), m_dir.filePath(QStringLiteral("help/help.md")));

    QCOMPARE(dialog.windowTitle(), QStringLiteral("Help"));
    QCOMPARE(dialog.size(), QSize(760, 560));
    QCOMPARE(dialog.browser->toPlainText().trimmed(), QStringLiteral("File not found."));

    const QTextBlock block = dialog.browser->document()->begin();
    // Makes sure that the block has a fragment before the next line reads one.
    QVERIFY(block.begin() != block.end());
    QVERIFY(block.begin().fragment().charFormat().fontItalic());
}

void TestMarkdownViewer::unusableFileShowsNotice_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes"); // written to the file; a null array makes a folder
    QTest::addColumn<QString>("notice");

    const QString notUtf8 = QStringLiteral("This document is not UTF-8 text and cannot be shown.");
    // The byte e9 announces a longer UTF-8 sequence, but a line break follows.
    QTest::addRow("Windows-1252 text") << "latin.md" << QByteArray("# Caf\xe9\n") << notUtf8;
    // The byte c3 needs one more byte and the file ends there. Nothing invalid follows it, so this
    // is noticed only if an unfinished sequence at the end counts as an error.
    QTest::addRow("cut-off sequence at the end") << "cut.md" << QByteArray("# Caf\xc3") << notUtf8;
    // The length is given because the text contains zero bytes; without it the array would stop
    // after the third byte.
    QTest::addRow("UTF-16 with byte-order mark") << "utf16.md" << QByteArray("\xff\xfe#\0 \0", 6) << notUtf8;
    // QByteArray() is null and not just empty, which is what the test looks for. An empty but
    // non-null array would produce an empty file instead of a folder.
    QTest::addRow("a folder in its place")
        << "folder.md" << QByteArray() << QStringLiteral("This document could not be read.");
}

void TestMarkdownViewer::unusableFileShowsNotice()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, notice);

    const QString path = m_dir.filePath(name);
    if (bytes.isNull())
        QVERIFY(QDir().mkpath(path));
    else
        writeFile(path, bytes);

    // The notice comes back as Markdown between asterisks. That is why it appears in italics
    // below, and it is also how shippedDocumentsRender() recognises a document that could not be
    // read.
    QCOMPARE(MarkdownViewerDialog::readDocument(path), QLatin1Char('*') + notice + QLatin1Char('*'));

    MarkdownViewerDialog dialog(QStringLiteral("License"), path);
    QCOMPARE(dialog.browser->toPlainText().trimmed(), notice);
    QVERIFY(dialog.browser->document()->begin().begin().fragment().charFormat().fontItalic());
}

void TestMarkdownViewer::byteOrderMarkIsDropped()
{
    const QString path = m_dir.filePath(QStringLiteral("bom.md"));
    // The three bytes ef bb bf are the UTF-8 byte-order mark. Left in the text, the mark would
    // stand before the "#" and the line would no longer start as a heading.
    writeFile(path, "\xef\xbb\xbf# Version History\n");
    QCOMPARE(MarkdownViewerDialog::readDocument(path), QStringLiteral("# Version History\n"));
}

void TestMarkdownViewer::tablesAndFencedCode()
{
    // The input puts the hard cases side by side: a "<" in a table cell, and a marker and a tag
    // inside a code block, where both have to stay plain text.
    const QString html = MarkdownViewerDialog::markdownToHtml(QStringLiteral("| Measure | Formula |\n"
                                                                             "|---|---|\n"
                                                                             "| RRF | a < b |\n"
                                                                             "\n"
                                                                             "```\n"
                                                                             "[TOC]\n"
                                                                             "<b>kept</b>\n"
                                                                             "```\n"));
    QVERIFY2(html.contains(QStringLiteral("<table>")), qPrintable(html));
    QVERIFY(html.contains(QStringLiteral("<th>Measure</th>")));
    QVERIFY(html.contains(QStringLiteral("<td>a &lt; b</td>")));
    // Inside the fence the marker is kept as written and the tags are escaped. The next check
    // confirms that no table of contents was made from it.
    QVERIFY(html.contains(QStringLiteral("<pre><code>[TOC]\n&lt;b&gt;kept&lt;/b&gt;\n</code></pre>")));
    QVERIFY(!html.contains(QStringLiteral("class=\"toc\"")));

    // Drawn as a table by the browser, too.
    QTextDocument document;
    document.setHtml(html);
    bool hasTable = false;
    // currentTable() is null for a cursor outside a table, so one block inside a table is enough
    // to set the flag.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        hasTable = hasTable || qobject_cast<QTextTable*>(QTextCursor(block).currentTable()) != nullptr;
    QVERIFY(hasTable);
}

void TestMarkdownViewer::headingIdsAreUniqueSlugs()
{
    // Ids are the heading in lower case with blanks as hyphens and punctuation dropped: "A & B
    // `code`" becomes "a-b-code", with a single hyphen where the "&" stood. A repeated heading
    // gets "_1" added, letters beyond ASCII are kept, and "..." leaves nothing, so it falls back
    // to "section".
    const QString html = MarkdownViewerDialog::markdownToHtml(QStringLiteral("# Loading files\n"
                                                                             "## Settings\n"
                                                                             "## Settings\n"
                                                                             "### A & B `code`\n"
                                                                             "## Übersicht\n"
                                                                             "## ...\n"));
    QVERIFY2(html.contains(QStringLiteral("<h1 id=\"loading-files\">Loading files</h1>")), qPrintable(html));
    QVERIFY(html.contains(QStringLiteral("<h2 id=\"settings\">Settings</h2>")));
    QVERIFY(html.contains(QStringLiteral("<h2 id=\"settings_1\">Settings</h2>")));
    QVERIFY(html.contains(QStringLiteral("<h3 id=\"a-b-code\">A &amp; B <code>code</code></h3>")));
    QVERIFY(html.contains(QStringLiteral("<h2 id=\"übersicht\">")));
    QVERIFY(html.contains(QStringLiteral("<h2 id=\"section\">...</h2>")));

    // The browser knows the ids as anchors.
    QTextDocument document;
    document.setHtml(html);
    QStringList anchors;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // Anchor names are stored with the text fragments and not with the block, hence the inner
        // loop.
        for (auto it = block.begin(); !it.atEnd(); ++it)
            anchors += it.fragment().charFormat().anchorNames();
    }
    QVERIFY2(anchors.contains(QStringLiteral("settings_1")), qPrintable(anchors.join(u',')));
}

void TestMarkdownViewer::tableOfContentsAtMarker()
{
    // The levels go 1, 2, 3, 2, 1, so the list has to open two nested levels, close one and then
    // close the other.
    const QString html = MarkdownViewerDialog::markdownToHtml(QStringLiteral("# Guide\n"
                                                                             "\n"
                                                                             "[TOC]\n"
                                                                             "\n"
                                                                             "## Files\n"
                                                                             "### Formats\n"
                                                                             "## Settings & more\n"
                                                                             "# Index\n"));
    // A deeper heading opens a list inside its parent's entry, before that entry is closed.
    // Formats thus sits within Files, which sits within Guide. Headings above the marker are
    // listed as well, as Guide shows.
    const QString toc = QStringLiteral("<div class=\"toc\">\n"
                                       "<ul>\n"
                                       "<li><a href=\"#guide\">Guide</a>\n"
                                       "<ul>\n"
                                       "<li><a href=\"#files\">Files</a>\n"
                                       "<ul>\n"
                                       "<li><a href=\"#formats\">Formats</a></li>\n"
                                       "</ul>\n"
                                       "</li>\n"
                                       "<li><a href=\"#settings-more\">Settings &amp; more</a></li>\n"
                                       "</ul>\n"
                                       "</li>\n"
                                       "<li><a href=\"#index\">Index</a></li>\n"
                                       "</ul>\n"
                                       "</div>");
    QVERIFY2(html.contains(toc), qPrintable(html));
    QVERIFY(!html.contains(QStringLiteral("[TOC]")));
    // In the marker's place: after the title, before the first section.
    QVERIFY(html.indexOf(toc) > html.indexOf(QStringLiteral("<h1 id=\"guide\">")));
    // The search is for the heading's whole opening tag, so the link to "#files" inside the table
    // of contents cannot match.
    QVERIFY(html.indexOf(toc) < html.indexOf(QStringLiteral("<h2 id=\"files\">")));
}

void TestMarkdownViewer::noMarkerNoTableOfContents()
{
    // The marker counts only when it has a line to itself. Within a sentence it is ordinary text.
    const QString html = MarkdownViewerDialog::markdownToHtml(QStringLiteral("# A\n\nSee [TOC] inline.\n"));
    QVERIFY(!html.contains(QStringLiteral("class=\"toc\"")));
    QVERIFY(html.contains(QStringLiteral("See [TOC] inline.")));
    // No text gives no markup. QCOMPARE treats a null and an empty string as equal, so either
    // result passes.
    QCOMPARE(MarkdownViewerDialog::markdownToHtml(QString()), QString());
}

void TestMarkdownViewer::pageHasBaseAndStyle()
{
    // The arguments are the Markdown text, the base address, the font family and the body size in
    // points. The family contains a quote and a closing tag on purpose.
    const QString page = MarkdownViewerDialog::buildPage(QStringLiteral("*hi*"), QStringLiteral("file:///x/help/"),
                                                         QStringLiteral("Odd'Font</style>"), 12);
    QVERIFY(page.contains(QStringLiteral("<base href=\"file:///x/help/\">")));
    QVERIFY(page.contains(QStringLiteral("<body>\n<p><em>hi</em></p>\n</body>")));
    // A font family cannot leave its quotes or the style element.
    QVERIFY2(page.contains(QStringLiteral("font-family: 'OddFont/style', sans-serif; font-size: 12pt;")),
             qPrintable(page));
    // The single closing tag is the page's own.
    QCOMPARE(page.count(QStringLiteral("</style>")), 1);
    // Each rule is searched for word for word and doubles as the failure message.
    for (const char* rule :
         {"table { border-collapse: collapse; margin: 8px 0; }", "th, td { border: 1px solid #ccc; padding: 4px 8px; }",
          "th { background-color: #f0f0f0; }", "code { background-color: #f5f5f5; padding: 1px 4px; }",
          "pre { background-color: #f5f5f5; padding: 8px; overflow-x: auto; }", "a { color: #1a73e8; }",
          "img { max-width: 100%; }"})
        QVERIFY2(page.contains(QLatin1String(rule)), rule);
}

void TestMarkdownViewer::baseUrlIsTheDocumentFolder_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("url");
    QTest::addRow("plain") << "/x/help/help.md"
                           << "file:///x/help/";
    QTest::addRow("blank in a folder name") << "/my docs/help/license.md"
                                            << "file:///my%20docs/help/";
    // The root is already a slash, so no second one may be added.
    QTest::addRow("at the root") << "/help.md"
                                 << "file:///";
}

void TestMarkdownViewer::baseUrlIsTheDocumentFolder()
{
    QFETCH(QString, path);
    QFETCH(QString, url);
    QCOMPARE(MarkdownViewerDialog::baseUrlFor(path), url);
}

void TestMarkdownViewer::relativeImageFoundNextToDocument()
{
    QTemporaryDir dir;
    QImage image(4, 4, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so it is filled before saving.
    image.fill(Qt::yellow);
    QVERIFY(image.save(dir.filePath(QStringLiteral("pic.png"))));
    const QString path = dir.filePath(QStringLiteral("help.md"));
    writeFile(path, "![a picture](pic.png)\n");

    MarkdownViewerDialog dialog(QStringLiteral("Help"), path);
    // Asks the browser with the relative name, just as the document refers to it, so the name has
    // to be resolved against the document's folder.
    const QVariant resource
        = dialog.browser->loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("pic.png")));
    QVERIFY(resource.isValid());
    // The resource arrives as the bytes of the file. Decoding them shows that it is the picture
    // and not some other content.
    QVERIFY(!QImage::fromData(resource.toByteArray()).isNull());
}

void TestMarkdownViewer::onlyWebAndMailLinksLeave_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("opened");

    QTest::addRow("https") << "https://example.org/page" << true;
    QTest::addRow("http") << "http://example.org" << true;
    QTest::addRow("mailto") << "mailto:someone@example.org" << true;
    // QUrl lower-cases the scheme when it parses an address, so capitals make no difference.
    QTest::addRow("HTTPS in capitals") << "HTTPS://example.org" << true;
    QTest::addRow("local file") << "file:///etc/passwd" << false;
    QTest::addRow("script") << "javascript:alert(1)" << false;
    QTest::addRow("ftp") << "ftp://example.org/x" << false;
    QTest::addRow("custom scheme") << "zoommtg://join" << false;
    QTest::addRow("relative document") << "license.md" << false;
    // The scheme alone is not enough: without a host there is no web page to open, and the link
    // stays.
    QTest::addRow("http without host") << "http:relative" << false;
    // An address made of a fragment only is handled inside the dialog; linkToHeadingScrollsThere()
    // covers where it leads.
    QTest::addRow("anchor in the page") << "#settings" << false;
}

void TestMarkdownViewer::onlyWebAndMailLinksLeave()
{
    QFETCH(QString, link);
    QFETCH(bool, opened);

    MarkdownViewerDialog dialog(QStringLiteral("Help"), m_dir.filePath(QStringLiteral("absent.md")));
    QList<QUrl> handedOver;
    // Takes the place of the system's handler, so the test starts no browser or mail program. The
    // addresses are collected, and true is returned as if opening had worked.
    dialog.setUrlOpener([&](const QUrl& url) {
        handedOver << url;
        return true;
    });
    dialog.openLink(QUrl(link));
    // The count also rules out a link that is handed over twice.
    QCOMPARE(handedOver.size(), opened ? 1 : 0);
    // The rule on its own must give the same answer as the dialog's behaviour in every row.
    QCOMPARE(MarkdownViewerDialog::isSafeExternalLink(QUrl(link)), opened);
}

void TestMarkdownViewer::linkToHeadingScrollsThere()
{
    QByteArray markdown = "[Jump](#far-away)\n\n";
    // Two hundred paragraphs are far taller than the dialog, so the heading starts well out of
    // sight and reaching it requires scrolling.
    for (int i = 0; i < 200; ++i)
        markdown += "Filler paragraph.\n\n";
    markdown += "## Far away\n";
    const QString path = m_dir.filePath(QStringLiteral("long.md"));
    writeFile(path, markdown);

    MarkdownViewerDialog dialog(QStringLiteral("Help"), path);
    bool leftTheDialog = false;
    // The assignment is also the return value, so the opener notes the call and reports success.
    dialog.setUrlOpener([&](const QUrl&) { return leftTheDialog = true; });
    dialog.show();
    // Scroll positions need a laid-out page, so the dialog has to be on screen first.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Starting at the top is what makes the later position above 0 proof of a jump.
    QCOMPARE(dialog.browser->verticalScrollBar()->value(), 0);

    dialog.openLink(QUrl(QStringLiteral("#far-away")));
    QVERIFY(dialog.browser->verticalScrollBar()->value() > 0);
    QVERIFY(!leftTheDialog);
}

void TestMarkdownViewer::closeButtonAccepts()
{
    MarkdownViewerDialog dialog(QStringLiteral("Version History"), m_dir.filePath(QStringLiteral("absent.md")));
    const QList<QPushButton*> buttons = dialog.findChildren<QPushButton*>();
    QCOMPARE(buttons.size(), 1);
    QCOMPARE(buttons[0]->text(), QStringLiteral("Close"));
    // As the default button it also answers to Enter.
    QVERIFY(buttons[0]->isDefault());

    // Shown first, so that the dialog being hidden at the end is an effect of the click.
    dialog.show();
    QTest::mouseClick(buttons[0], Qt::LeftButton);
    // A dialog's result starts as Rejected, so Accepted can only come from the button.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!dialog.isVisible());
}

void TestMarkdownViewer::shippedDocumentsRender_data()
{
    QTest::addColumn<QString>("name");
    QTest::addRow("help") << "help.md";
    QTest::addRow("license") << "license.md";
    QTest::addRow("version history") << "version_history.md";
}

// The documents that ship with the application: readable, with a title, and every link to a
// place in the document names a heading that exists.
void TestMarkdownViewer::shippedDocumentsRender()
{
    QFETCH(QString, name);
    // The macro has to be a string literal, since it is joined to the rest of the path at compile
    // time.
    const QString path = QStringLiteral(ZIZEZIR_TEST_DATA_DIR "/../../to_include/help/") + name;
    const QString markdown = MarkdownViewerDialog::readDocument(path);
    // A leading asterisk marks a notice from readDocument(). The shipped documents must therefore
    // not begin with one themselves, be it a bullet or emphasis. On failure the notice is printed
    // with the path.
    QVERIFY2(!markdown.startsWith(u'*'), qPrintable(path + QStringLiteral(": ") + markdown));

    const QString html = MarkdownViewerDialog::markdownToHtml(markdown);
    // The title comes first, with nothing above it.
    QVERIFY(html.startsWith(QStringLiteral("<h1 id=")));

    static const QRegularExpression idAttribute(QStringLiteral("id=\"([^\"]+)\""));
    static const QRegularExpression inPageLink(QStringLiteral("href=\"#([^\"]+)\""));
    QStringList ids;
    // All ids are gathered before any link is checked, because links often point to headings
    // further down.
    for (const QRegularExpressionMatch& m : idAttribute.globalMatch(html))
        ids << m.captured(1);
    // Only links that start with "#" are matched; addresses of other pages are not looked at. The
    // links of a generated table of contents are checked along with the rest.
    for (const QRegularExpressionMatch& m : inPageLink.globalMatch(html))
        QVERIFY2(ids.contains(m.captured(1)), qPrintable(QStringLiteral("no heading for #") + m.captured(1)));
}

// Fonts and dialogs need the QApplication that this creates before running the tests.
QTEST_MAIN(TestMarkdownViewer)
#include "tst_markdown_viewer.moc"
