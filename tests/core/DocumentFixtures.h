// Small documents for the document readers' tests, zipped in memory with libzip: a Word document,
// an OpenDocument text and an e-book, each with the text a reader sees in it.
#pragma once

#include "../ZipEntries.h"

#include <string>
#include <vector>

namespace testsupport {

// The search goes on after the text just put in, so a replacement that contains from is not
// matched again. docxFixture counts on this: with the default prefix it swaps "<w:" for "<w:",
// which would otherwise never end. from must not be empty, since an empty string is found at every
// position and the loop would not stop.
inline std::string replacedAll(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// A document in two forms: the entries to zip and the text expected from them. Both are written by
// hand, so a change to the visible text of an entry needs the same change in text.
struct DocumentFixture
{
    std::vector<ZipEntry> entries;
    std::string text; // what the reader must give
};

// The namespace docxFixture uses unless told otherwise; passing another uri gives the same
// document in a different namespace.
inline const char* const kWordML = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// A Word document whose WordprocessingML elements carry prefix in namespace uri: tracked changes,
// a table, fields, a footnote and an endnote, a tab, breaks, a text box with its fallback.
inline DocumentFixture docxFixture(const std::string& prefix = "w", const std::string& uri = kWordML)
{
    // Kept apart from the parts so that part() can put it in front of each one: XML allows the
    // declaration only at the very start, and the raw strings below begin with their root element.
    const std::string declaration = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                                    "\n";
    // Much of this must leave no trace in the expected text: the tab stop in w:pPr (unlike the
    // w:tab in a run), the deleted "quickly ", the field instructions, the "HIDDEN CODE" in a
    // field that has no separate mark and so no result, and the w:sym. The box stands in both
    // mc:Choice and mc:Fallback, yet "Boxed" is expected once.
    const std::string body
        = R"(<w:document xmlns:w="WORDML" xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006">
<w:body>
<w:p><w:pPr><w:tabs><w:tab w:val="left" w:pos="720"/></w:tabs></w:pPr><w:r><w:t>Before</w:t></w:r><w:r><w:tab/><w:t xml:space="preserve">after a tab.</w:t></w:r></w:p>
<w:p><w:r><w:t xml:space="preserve">The cat </w:t></w:r><w:del w:id="1" w:author="A"><w:r><w:delText xml:space="preserve">quickly </w:delText></w:r></w:del><w:ins w:id="2" w:author="A"><w:r><w:t xml:space="preserve">slowly </w:t></w:r></w:ins><w:r><w:t>sat.</w:t></w:r><w:r><w:footnoteReference w:id="1"/></w:r></w:p>
<w:tbl><w:tblPr><w:tblW w:w="0" w:type="auto"/></w:tblPr><w:tblGrid><w:gridCol w:w="4000"/><w:gridCol w:w="4000"/></w:tblGrid>
<w:tr><w:tc><w:tcPr><w:tcW w:w="4000"/></w:tcPr><w:p><w:r><w:t>Left cell</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>Right cell</w:t></w:r></w:p></w:tc></w:tr></w:tbl>
<w:p><w:r><w:t xml:space="preserve">Page </w:t></w:r><w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText xml:space="preserve"> PAGE \* MERGEFORMAT </w:instrText></w:r><w:r><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:t>7</w:t></w:r><w:r><w:fldChar w:fldCharType="end"/></w:r><w:r><w:t xml:space="preserve"> of </w:t></w:r><w:fldSimple w:instr=" NUMPAGES "><w:r><w:t>9</w:t></w:r></w:fldSimple><w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:t>HIDDEN CODE</w:t></w:r><w:r><w:fldChar w:fldCharType="end"/></w:r></w:p>
<w:p><w:r><w:t>Line</w:t><w:br/><w:t>break and non</w:t><w:noBreakHyphen/><w:t>breaking</w:t><w:sym w:font="Wingdings" w:char="F04A"/></w:r></w:p>
<w:p><w:r><w:t xml:space="preserve">See </w:t></w:r><w:r><mc:AlternateContent><mc:Choice Requires="wps"><w:drawing><w:txbxContent><w:p><w:r><w:t>Boxed</w:t></w:r></w:p></w:txbxContent></w:drawing></mc:Choice><mc:Fallback><w:pict><w:txbxContent><w:p><w:r><w:t>Boxed</w:t></w:r></w:p></w:txbxContent></w:pict></mc:Fallback></mc:AlternateContent></w:r></w:p>
<w:sectPr><w:pgSz w:w="11906" w:h="16838"/></w:sectPr>
</w:body>
</w:document>
)";
    // The two separator notes and the w:footnoteRef mark give no text. The blank before "A note"
    // stands under xml:space="preserve", so the expected line starts with it.
    const std::string footnotes = R"(<w:footnotes xmlns:w="WORDML">
<w:footnote w:type="separator" w:id="-1"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>
<w:footnote w:type="continuationSeparator" w:id="0"><w:p><w:r><w:continuationSeparator/></w:r></w:p></w:footnote>
<w:footnote w:id="1"><w:p><w:r><w:footnoteRef/></w:r><w:r><w:t xml:space="preserve"> A note on the cat.</w:t></w:r></w:p></w:footnote>
</w:footnotes>
)";
    // The endnote has the same id as the footnote, so the two parts must be read as separate
    // lists. The body holds no reference to it, yet its text is expected.
    const std::string endnotes = R"(<w:endnotes xmlns:w="WORDML">
<w:endnote w:type="separator" w:id="-1"><w:p><w:r><w:separator/></w:r></w:p></w:endnote>
<w:endnote w:id="1"><w:p><w:r><w:t>An endnote.</w:t></w:r></w:p></w:endnote>
</w:endnotes>
)";
    // Opening and closing tags need a pass each, because "<w:" does not occur in "</w:p>". With
    // prefix "x", "<w:p>" becomes "<x:p>" and "</w:p>" becomes "</x:p>"; the mc: tags stay as they
    // are.
    const auto part = [&](const std::string& xml) {
        return declaration
            + replacedAll(replacedAll(replacedAll(xml, "WORDML", uri), "<w:", "<" + prefix + ":"),
                          "</w:", "</" + prefix + ":");
    };
    // Attributes carry the prefix too, each after a space, so " w:val" becomes " x:val". The
    // declaration reads " xmlns:w=" and is not caught by that, hence the second replacement;
    // without it the new prefix would be undeclared. The pass runs over text as well, so no
    // visible text in the parts may contain " w:".
    const auto attributes = [&](std::string xml) {
        return replacedAll(replacedAll(xml, " w:", " " + prefix + ":"), "xmlns:w=", "xmlns:" + prefix + "=");
    };
    // Each body paragraph ends in a line feed, those in table cells included. "See Boxed" is
    // followed by two: one ends the paragraph in the box, the other the paragraph around it. The
    // notes come after the whole body, footnotes before endnotes, not at their reference marks.
    return {{{"[Content_Types].xml",
              R"(<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>)"},
             {"word/document.xml", attributes(part(body))},
             {"word/footnotes.xml", attributes(part(footnotes))},
             {"word/endnotes.xml", attributes(part(endnotes))}},
            "Before\tafter a tab.\n"
            "The cat slowly sat.\n"
            "Left cell\n"
            "Right cell\n"
            "Page 7 of 9\n"
            "Line\nbreak and non-breaking\n"
            "See Boxed\n\n"
            " A note on the cat.\n"
            "An endnote.\n"};
}

// An OpenDocument text: a tracked deletion, a heading, spaces, a list, a table, an insertion, a
// note and a comment.
inline DocumentFixture odtFixture()
{
    // The deleted words stand in text:tracked-changes, ahead of the visible text, and must be
    // skipped there. The picture's title, the note's citation and the comment give no text either.
    // White space is collapsed, so the last paragraph, spread over two lines, reads "Spread over
    // lines", while text:s with text:c="3" stands for three real spaces.
    const std::string content = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" xmlns:dc="http://purl.org/dc/elements/1.1/" office:version="1.3">
<office:automatic-styles/>
<office:body>
<office:text>
<text:tracked-changes>
<text:changed-region text:id="ct1"><text:deletion><office:change-info><dc:creator>A</dc:creator><dc:date>2024-01-01T00:00:00</dc:date></office:change-info><text:p>removed words</text:p></text:deletion></text:changed-region>
<text:changed-region text:id="ct2"><text:insertion><office:change-info><dc:creator>A</dc:creator><dc:date>2024-01-01T00:00:00</dc:date></office:change-info></text:insertion></text:changed-region>
</text:tracked-changes>
<text:h text:outline-level="1">A heading</text:h>
<text:p>Three<text:s text:c="3"/>spaces, one<text:s/>more and<text:tab/>a tab, a<text:line-break/>break.</text:p>
<text:list><text:list-item><text:p>First item</text:p></text:list-item><text:list-item><text:p>Second item</text:p><text:list><text:list-item><text:p>Nested item</text:p></text:list-item></text:list></text:list-item></text:list>
<table:table table:name="T"><table:table-column table:number-columns-repeated="2"/><table:table-row><table:table-cell><text:p>Cell one</text:p></table:table-cell><table:table-cell><text:p>Cell two</text:p></table:table-cell></table:table-row></table:table>
<text:p>Kept<text:change text:change-id="ct1"/> <text:change-start text:change-id="ct2"/>inserted<text:change-end text:change-id="ct2"/> text with a note<text:note text:id="n1" text:note-class="footnote"><text:note-citation>1</text:note-citation><text:note-body><text:p>The note's text.</text:p></text:note-body></text:note>.<office:annotation><dc:creator>B</dc:creator><text:p>A comment</text:p></office:annotation></text:p>
<text:p><draw:frame><svg:title>Picture name</svg:title><draw:text-box><text:p>Framed</text:p></draw:text-box></draw:frame></text:p>
<text:p>  Spread   over
 lines</text:p>
</office:text>
</office:body>
</office:document-content>
)";
    // The mimetype entry comes first, as the format asks. "Header text" in styles.xml is absent
    // from the expected text, so a reader that takes in that entry fails. The note's text closes
    // the document instead of interrupting its sentence, which reads "with a note." without the
    // citation number.
    return {
        {{"mimetype", "application/vnd.oasis.opendocument.text", true},
         {"content.xml", content},
         {"styles.xml",
          R"(<?xml version="1.0"?><office:document-styles xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"><office:master-styles><text:p>Header text</text:p></office:master-styles></office:document-styles>)"}},
        "A heading\n"
        "Three   spaces, one more and\ta tab, a\nbreak.\n"
        "First item\n"
        "Second item\n"
        "Nested item\n"
        "Cell one\n"
        "Cell two\n"
        "Kept inserted text with a note.\n"
        "Framed\n\n"
        "Spread over lines\n"
        "The note's text.\n"};
}

// Points to the package file by its path from the archive's root. The path goes into the attribute
// unescaped, so it must hold no quote, "&" or "<".
inline std::string epubContainer(const std::string& package)
{
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:container"><rootfiles><rootfile full-path=")"
        + package + R"(" media-type="application/oebps-package+xml"/></rootfiles></container>
)";
}

// The protection of one entry (uri, from the archive's root) by the algorithm named.
inline std::string epubEncryption(const std::string& algorithm, const std::string& uri)
{
    // Both arguments go into attributes unescaped, so neither may hold a quote, "&" or "<".
    return R"(<?xml version="1.0"?>
<encryption xmlns="urn:oasis:names:tc:opendocument:xmlns:container" xmlns:enc="http://www.w3.org/2001/04/xmlenc#">
<enc:EncryptedData><enc:EncryptionMethod Algorithm=")"
        + algorithm + R"("/><enc:CipherData><enc:CipherReference URI=")" + uri
        + R"("/></enc:CipherData></enc:EncryptedData>
</encryption>
)";
}

// A package at OEBPS/opf/content.opf whose spine lists the manifest's items idrefs (each
// "id|href|media-type", the spine in the order given; linear="no" for ids that end in "*").
inline std::string epubPackage(const std::vector<std::string>& items, const std::vector<std::string>& spine)
{
    // The string leaves package and manifest open; the items follow it, and the two closing steps
    // below complete the XML. "Book title" is metadata and is not part of the text epubFixture
    // expects.
    std::string opf = R"(<?xml version="1.0" encoding="UTF-8"?>
<package xmlns="http://www.idpf.org/2007/opf" version="3.0" unique-identifier="uid">
<metadata xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:identifier id="uid">x</dc:identifier><dc:title>Book title</dc:title></metadata>
<manifest>
)";
    for (const std::string& item : items) {
        // For "c2|../Text/two.xhtml|application/xhtml+xml" a is 2 and b is 20, so the href is the
        // 17 characters from position 3. An item needs both bars: without the second, b + 1 wraps
        // to 0 and the whole item would become the media type.
        const std::size_t a = item.find('|');
        const std::size_t b = item.find('|', a + 1);
        opf += "<item id=\"" + item.substr(0, a) + "\" href=\"" + item.substr(a + 1, b - a - 1) + "\" media-type=\""
            + item.substr(b + 1) + "\"/>\n";
    }
    opf += "</manifest>\n<spine>\n";
    for (const std::string& id : spine) {
        // The star is a mark for this function and must not reach the idref: "c2*" gives
        // idref="c2" linear="no". The check for an empty id comes first because back() on an empty
        // string is undefined.
        const bool nonLinear = !id.empty() && id.back() == '*';
        opf += "<itemref idref=\"" + (nonLinear ? id.substr(0, id.size() - 1) : id) + "\""
            + (nonLinear ? " linear=\"no\"" : "") + "/>\n";
    }
    return opf + "</spine>\n</package>\n";
}

// An e-book of two XHTML documents in OEBPS/Text, reached from the package's own folder through
// "../", one with a space in its name; the spine also lists a picture, and its order is not the
// manifest's. Its font is obfuscated, which protects no text.
inline DocumentFixture epubFixture()
{
    // The title in the head is not expected in the text. The em element must not split its line,
    // and the reference &#8212; is U+2014, expected as the UTF-8 bytes E2 80 94.
    const std::string one = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE html>
<html xmlns="http://www.w3.org/1999/xhtml"><head><title>Title in the head</title><link rel="stylesheet" href="../Styles/book.css"/></head>
<body><h1>Chapter One</h1><p>It was a <em>dark</em> night&#8212;and cold.</p><p>Second paragraph.</p></body></html>
)";
    // The section around the paragraph adds no line of its own: the expected text has just "The
    // end." and one line feed.
    const std::string two = R"(<?xml version="1.0" encoding="UTF-8"?>
<html xmlns="http://www.w3.org/1999/xhtml"><head><title>Two</title></head><body><section><p>The end.</p></section></body></html>
)";
    // The hrefs are relative to OEBPS/opf and percent-encoded: "../Text/Chapter%20One.xhtml" must
    // lead to the entry "OEBPS/Text/Chapter One.xhtml". The manifest lists c2 before c1, so
    // reading in its order would put "The end." first. c2 is marked linear="no" and its text is
    // still expected. The expected literal is split after \x94 because the "a" of "and" is a hex
    // digit and would be taken into the escape.
    return {
        {{"mimetype", "application/epub+zip", true},
         {"META-INF/container.xml", epubContainer("OEBPS/opf/content.opf")},
         {"OEBPS/opf/content.opf",
          epubPackage({"c2|../Text/two.xhtml|application/xhtml+xml", "css|../Styles/book.css|text/css",
                       "cover|../Images/cover.png|image/png", "c1|../Text/Chapter%20One.xhtml|application/xhtml+xml"},
                      {"cover", "c1", "c2*"})},
         {"OEBPS/Text/Chapter One.xhtml", one},
         {"OEBPS/Text/two.xhtml", two},
         {"META-INF/encryption.xml", epubEncryption("http://www.idpf.org/2008/embedding", "OEBPS/Fonts/f.otf")},
         {"OEBPS/Fonts/f.otf", "obfuscated"},
         {"OEBPS/Styles/book.css", "p { margin: 0 }"},
         {"OEBPS/Images/cover.png", "\x89PNG not really"}},
        "Chapter One\n"
        "It was a dark night\xE2\x80\x94"
        "and cold.\n"
        "Second paragraph.\n"
        "The end.\n"};
}

} // namespace testsupport
