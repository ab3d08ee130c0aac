// Word documents, OpenDocument texts and e-books read into their text exactly as a reader sees it,
// and the hostile or damaged containers that must fail with their own message.
#include "DocumentFixtures.h"
#include "documents/DocumentText.h"
#include "documents/ZipArchive.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using testsupport::DocumentFixture;
using testsupport::epubContainer;
using testsupport::epubPackage;
using testsupport::ZipEntry;
using testsupport::zipped;
using zz::DocumentKind;
using zz::DocumentLimits;

// Folds a Result into one string, so a single EXPECT_EQ serves success and failure alike. A failed
// read turns up in the comparison as "failed: " and its message, and the Result is dereferenced
// only when it holds a value.
std::string textOf(const zz::Result<std::string>& read)
{
    return read ? *read : "failed: " + read.error().message();
}

// ---- The text of each kind ----

struct WordNamespaceCase
{
    // Becomes the suffix of the test's name through the lambda in the instantiation, so it must be
    // unique and made of letters, digits or underscores.
    const char* name;
    // Prefix and URI go to docxFixture together. A reader that looked for the literal "w:" would
    // pass the Word row and fail the OtherPrefix one, where the same URI is bound to ns0.
    std::string prefix;
    std::string uri;
};

class DocxNamespaces : public testing::TestWithParam<WordNamespaceCase>
{
};

// The fixture hands over the archive's entries and the text expected from them, so a change to the
// fixture has to keep the two in step.
TEST_P(DocxNamespaces, ReadsTheBodyThenTheNotesAsTheReaderSeesThem)
{
    const DocumentFixture doc = testsupport::docxFixture(GetParam().prefix, GetParam().uri);
    EXPECT_EQ(textOf(zz::documentText(zipped(doc.entries), DocumentKind::Docx, "a.docx")), doc.text);
}

// Producers choose their own prefixes, and strict documents their own namespace.
INSTANTIATE_TEST_SUITE_P(Documents, DocxNamespaces,
                         testing::Values(WordNamespaceCase {"Word", "w", testsupport::kWordML},
                                         WordNamespaceCase {"OtherPrefix", "ns0", testsupport::kWordML},
                                         WordNamespaceCase {"Strict", "w",
                                                            "http://purl.oclc.org/ooxml/wordprocessingml/main"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Notes are optional: with their entries gone the body must still be read, and without an error.
TEST(Documents, DocxWithoutNotesIsItsBodyAlone)
{
    DocumentFixture doc = testsupport::docxFixture();
    doc.entries.resize(2); // the content types and the body
    const std::string text = textOf(zz::docxText(zipped(doc.entries), "a.docx", {}));
    // The expected text is cut from the fixture's own, just before the first " A note". If the
    // fixture lost that marker, find would give npos, substr would keep the whole text and the
    // comparison would demand the notes again.
    EXPECT_EQ(text, doc.text.substr(0, doc.text.find(" A note")));
}

// The kind is passed in and the bytes come from memory, so no file named a.odt has to exist.
TEST(Documents, OdtReadsTheBodyThenTheNotesWithoutDeletionsOrComments)
{
    const DocumentFixture doc = testsupport::odtFixture();
    EXPECT_EQ(textOf(zz::documentText(zipped(doc.entries), DocumentKind::Odt, "a.odt")), doc.text);
}

TEST(Documents, EpubReadsTheSpineInOrderThroughRelativeAndEncodedNames)
{
    const DocumentFixture doc = testsupport::epubFixture();
    EXPECT_EQ(textOf(zz::documentText(zipped(doc.entries), DocumentKind::Epub, "a.epub")), doc.text);
}

// With the package at the root there is no folder to put before an href, and "sub/./b.xhtml" has
// to be reduced to the entry name "sub/b.xhtml".
TEST(Documents, EpubPackageAtTheRootAndEmptyDocuments)
{
    // Its only characters are the title in the head, which is not part of the text, so this
    // chapter must contribute nothing.
    const std::string empty
        = R"(<html xmlns="http://www.w3.org/1999/xhtml"><head><title>x</title></head><body/></html>)";
    const std::string bytes = zipped(
        {{"META-INF/container.xml", epubContainer("content.opf")},
         {"content.opf",
          epubPackage({"a|a.xhtml|application/xhtml+xml", "b|sub/./b.xhtml|application/xhtml+xml"}, {"a", "b", "a"})},
         {"a.xhtml", empty},
         {"sub/b.xhtml", "<html><body><p>Only <b>this</b></p></body></html>"}});
    // The spine is a, b, a. Both visits to the empty chapter add nothing, not even a blank line,
    // which leaves the one line of b.
    EXPECT_EQ(textOf(zz::epubText(bytes, "b.epub", {})), "Only this\n");
}

// XHTML's self-closed elements are whole elements: a <script/> or <title/> in the head does not
// swallow the chapter, nor a "/>" in a quoted value end a tag; a chapter served as text/html is
// read as HTML.
TEST(Documents, EpubSelfClosedElementsKeepTheChapter)
{
    // Traced through: the br splits "Rock" from "fell", the quoted "a/>b" leaves the paragraph
    // open, the empty div adds no blank line, the style element inside the comment is ignored, and
    // the empty span leaves "after & all" in one piece.
    const std::string chapter = R"(<?xml version="1.0" encoding="utf-8"?>)"
                                R"(<html xmlns="http://www.w3.org/1999/xhtml"><head><title/>)"
                                R"(<script src="a.js"/><link rel="stylesheet" href="b.css"/></head>)"
                                R"(<body><p title="a/>b">Rock<br/>fell</p><div/><!-- <style/> -->)"
                                R"(<p>after &amp; <span/>all</p></body></html>)";
    const std::string bytes
        = zipped({{"META-INF/container.xml", epubContainer("content.opf")},
                  {"content.opf", epubPackage({"a|a.xhtml|application/xhtml+xml", "b|b.html|text/html"}, {"a", "b"})},
                  {"a.xhtml", chapter},
                  {"b.html", "<html><body><p>Old <b>style</b></p></body></html>"}});
    EXPECT_EQ(textOf(zz::epubText(bytes, "c.epub", {})), "Rock\nfell\nafter & all\nOld style\n");
}

// ---- Containers that must fail ----

// A Word document of the given body, in the w namespace.
std::string docxOf(const std::string& bodyXml, bool stored = false)
{
    // The body is the archive's only entry, so a failure can come from nowhere else. Content types
    // are not needed, since callers state the kind themselves.
    return zipped(
        {{"word/document.xml",
          std::string(R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)")
              + bodyXml + "</w:body></w:document>",
          stored}});
}

// bytes with every occurrence of from (of the same length) replaced by to.
std::string patched(std::string bytes, const std::string& from, const std::string& to)
{
    // The search resumes one byte after each match, so it ends even when the replacement contains
    // the pattern. Equal lengths matter because a zip archive stores offsets and sizes that a
    // shift would make wrong. Without a match the bytes come back unchanged.
    for (std::size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + 1))
        bytes.replace(at, from.size(), to);
    return bytes;
}

// The offset of the central directory's first header.
std::size_t centralDirectory(const std::string& bytes)
{
    // Finds the first occurrence of the header's signature, or npos. Callers index with the result
    // directly, so the archive needs at least one entry.
    return bytes.find(std::string("PK\x01\x02", 4));
}

// One container that must be refused, with the limits to read it under and the message to expect.
struct HostileCase
{
    const char* name;
    DocumentKind kind;
    // A function and not the bytes themselves, so that an archive is built when its own test runs
    // and not while the cases are being registered.
    std::function<std::string()> bytes;
    // Empty braces leave the limits at their defaults, which kTooLarge spells out.
    DocumentLimits limits;
    std::string description; // {} stands for the document's path
    // Set for XML errors, where the column and whatever follows it are left out of the comparison.
    bool prefixOnly = false;
};

// A very high ratio such as 100000 takes that limit out of play, so that the byte limit alone
// decides.
DocumentLimits limited(std::uint64_t bytes, std::uint64_t ratio, std::size_t entries = 10000)
{
    DocumentLimits limits;
    limits.maxInflatedBytes = bytes;
    limits.maxInflationRatio = ratio;
    limits.maxEntries = entries;
    return limits;
}

// Fills in the first {} only; a text without one is returned as it is.
std::string withPath(std::string text, const std::string& path)
{
    const std::size_t at = text.find("{}");
    return at == std::string::npos ? text : text.replace(at, 2, path);
}

class HostileDocuments : public testing::TestWithParam<HostileCase>
{
};

// All these failures share one error code, so the description is what tells the reasons apart. The
// path is used for the message, as the bytes are passed in.
TEST_P(HostileDocuments, FailWithTheirReason)
{
    const HostileCase& c = GetParam();
    const std::string path = std::string("hostile/") + c.name;
    const zz::Result<std::string> read = zz::documentText(c.bytes(), c.kind, path, c.limits);
    // Must be an ASSERT: the lines below call error(), which needs a failed Result.
    ASSERT_FALSE(read) << "read as: " << *read;
    EXPECT_EQ(read.error().code, zz::ErrorCode::DecodeFailed);
    const std::string expected = withPath(c.description, path);
    if (c.prefixOnly)
        EXPECT_EQ(read.error().description.substr(0, expected.size()), expected) << read.error().description;
    else
        EXPECT_EQ(read.error().description, expected) << read.error().detail;
}

// Deflate shrinks a run like this by at most about 1000 to 1, leaving some 8 KiB. A hundred times
// that is under 1 MiB, so 8 MiB breaks the ratio while staying far below 1 GiB.
const std::string kSpaces8MiB(std::size_t(8) << 20, ' ');
// 1,048,576 bytes against the 65,536 that BombOverTheBytes allows. Packed they still take about 1
// KiB, and 100000 times that is far more than 1 MiB, so the ratio cannot be what fails.
const std::string kSpaces1MiB(std::size_t(1) << 20, ' ');

// A body of spaces, which deflate to almost nothing.
std::string bomb(const std::string& spaces)
{
    // The spaces sit inside a well-formed text run, so the size is the only thing wrong with the
    // document.
    return docxOf("<w:p><w:r><w:t>" + spaces + "</w:t></w:r></w:p>");
}

// An entry whose headers understate its size: only what is inflated counts.
std::string lyingBomb()
{
    std::string bytes = bomb(kSpaces8MiB);
    // Zip fields are little-endian, lowest byte first: 100 is written as 64 00 00 00 in
    // hexadecimal.
    const auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    // The first entry's local header starts at offset 0 of the archive, so the field's offset in
    // the header is its offset in the bytes.
    put32(22, 100); // the local header's uncompressed size
    // The same field lies two bytes further on in a central header, which has an extra version
    // field. Both are changed so that the two headers still agree with each other.
    put32(centralDirectory(bytes) + 24, 100);
    return bytes;
}

// The entries are empty and stored, so neither size limit can be reached. They include no
// content.xml either, so the expected message also shows that the count is checked before the
// parts are looked for.
std::string manyEntries(std::size_t count)
{
    std::vector<ZipEntry> entries;
    for (std::size_t i = 0; i < count; ++i) {
        std::string name = "e";
        name += std::to_string(i);
        entries.push_back({std::move(name), {}, true});
    }
    return zipped(entries);
}

std::string encryptedEntry()
{
    return zipped(testsupport::docxFixture().entries, [](zip_t* archive) {
        // libzip can be built without AES; the older method then stands in, and the same message
        // is expected for both.
        const zip_uint16_t method
            = zip_encryption_method_supported(ZIP_EM_AES_256, 1) ? ZIP_EM_AES_256 : ZIP_EM_TRAD_PKWARE;
        // Index 1 is the body in the fixture's order. The password serves to write the archive;
        // documentText is given none.
        zip_file_set_encryption(archive, 1, method, "secret");
    });
}

std::string brokenCentralDirectory()
{
    std::string bytes = zipped(testsupport::docxFixture().entries);
    const std::size_t at = centralDirectory(bytes);
    // Inverts eight bytes, the four of the signature among them. The end record is untouched and
    // still points here, where no valid header is found.
    for (std::size_t i = at; i < at + 8; ++i)
        bytes[i] = static_cast<char>(~bytes[i]);
    return bytes;
}

// Both words have six letters and the XML stays well formed, so neither the archive's layout nor
// the parser can fail before the checksum does.
std::string badChecksum()
{
    // A stored entry's bytes are in the archive as they are: change one and its CRC no longer fits.
    return patched(docxOf("<w:p><w:r><w:t>Intact</w:t></w:r></w:p>", true), "Intact", "Broken");
}

// The package lies in OEBPS, so "../outside.xhtml" would reach the entry at the root, while
// "../../outside.xhtml" climbs one level above it. That entry exists so that a reader which merely
// stopped at the root would find it and fail the test.
std::string epubSpine(const std::string& href)
{
    return zipped({{"META-INF/container.xml", epubContainer("OEBPS/content.opf")},
                   {"OEBPS/content.opf", epubPackage({"c|" + href + "|application/xhtml+xml"}, {"c"})},
                   {"outside.xhtml", "<html><body><p>x</p></body></html>"}});
}

// Must follow the defaults of DocumentLimits. The message names both limits whichever was
// exceeded, so ratio and byte cases can share it.
const std::string kTooLarge = "Document too large when unpacked (over 1 GiB or 100 times its size): {}";

INSTANTIATE_TEST_SUITE_P(
    Documents, HostileDocuments,
    testing::Values(
        HostileCase {"BombOverTheRatio", DocumentKind::Docx, [] { return bomb(kSpaces8MiB); }, {}, kTooLarge},
        HostileCase {"BombUnderstatingItsSize", DocumentKind::Docx, lyingBomb, {}, kTooLarge},
        HostileCase {"BombOverTheBytes", DocumentKind::Docx, [] { return bomb(kSpaces1MiB); },
                     limited(64 << 10, 100000),
                     "Document too large when unpacked (over 64 KiB or 100000 times its size): {}"},
        HostileCase {
            "SpacesOverTheBytes",
            DocumentKind::Odt,
            [] {
                // The XML is tiny, but its space count asks for about 93 GiB of text, so the text
                // produced has to count towards the limit as well as the bytes unpacked. The count
                // also does not fit in 32 bits.
                return zipped(
                    {{"content.xml",
                      R"(<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"><office:body><office:text><text:p>a<text:s text:c="99999999999"/>b</text:p></office:text></office:body></office:document-content>)"}});
            },
            {},
            kTooLarge},
        HostileCase {"MoreEntriesThanAsked", DocumentKind::Odt, [] { return manyEntries(4); }, limited(1 << 30, 100, 3),
                     "Too many entries in this document (over 3): {}"},
        HostileCase {"MoreEntriesThanTheDefault",
                     DocumentKind::Epub,
                     [] { return manyEntries(10001); },
                     {},
                     "Too many entries in this document (over 10000): {}"},
        HostileCase {"Truncated",
                     DocumentKind::Docx,
                     [] {
                         // The cut takes away the end record, which sits at the tail of a zip
                         // archive and is where its directory is found.
                         const std::string whole = zipped(testsupport::docxFixture().entries);
                         return whole.substr(0, whole.size() / 2);
                     },
                     {},
                     "Damaged document (not a readable zip archive): {}"},
        HostileCase {"CentralDirectoryFlipped",
                     DocumentKind::Docx,
                     brokenCentralDirectory,
                     {},
                     "Damaged document (not a readable zip archive): {}"},
        HostileCase {"NotAnArchive",
                     DocumentKind::Epub,
                     [] { return std::string("plain text, not a book"); },
                     {},
                     "Damaged document (not a readable zip archive): {}"},
        HostileCase {"ChecksumWrong",
                     DocumentKind::Docx,
                     badChecksum,
                     {},
                     "Damaged document (word/document.xml cannot be unpacked): {}"},
        HostileCase {"EncryptedEntry", DocumentKind::Docx, encryptedEntry, {}, "Encrypted document: {}"},
        HostileCase {"NoWordBody",
                     DocumentKind::Docx,
                     [] {
                         // The archive itself is readable, so the message must name the missing
                         // part and not call the container damaged.
                         return zipped({{"word/styles.xml", "<styles/>"}});
                     },
                     {},
                     "Not a Word document (word/document.xml is missing): {}"},
        HostileCase {"NoOdtContent",
                     DocumentKind::Odt,
                     [] {
                         return zipped({{"styles.xml", "<styles/>"}});
                     },
                     {},
                     "Not an OpenDocument text (content.xml is missing): {}"},
        HostileCase {"NoEpubContainer",
                     DocumentKind::Epub,
                     [] {
                         // A package file is present, but it may be reached only through the
                         // container file, not by searching for it.
                         return zipped({{"content.opf", "<package/>"}});
                     },
                     {},
                     "Not an e-book (META-INF/container.xml is missing): {}"},
        HostileCase {"MalformedWordBody",
                     DocumentKind::Docx,
                     [] { return docxOf("<w:p><w:r></w:p>"); },
                     {},
                     "Malformed XML in {} (word/document.xml) at line 1, column ",
                     true},
        HostileCase {
            "ExternalEntityInBody",
            DocumentKind::Docx,
            [] {
                // The entity refers to a file outside the document. Parsing has to stop with an
                // error instead of putting that file's contents, or nothing at all, in its place.
                return zipped({{"word/document.xml", "<!DOCTYPE d [<!ENTITY e SYSTEM \"/etc/passwd\">]><d>&e;</d>"}});
            },
            {},
            "Malformed XML in {} (word/document.xml) at line 1, column ",
            true},
        HostileCase {"SpineLeavesTheArchive",
                     DocumentKind::Epub,
                     [] { return epubSpine("../../outside.xhtml"); },
                     {},
                     "Damaged e-book (OEBPS/content.opf refers to ../../outside.xhtml, outside the archive): {}"},
        HostileCase {"SpineNamesAUrl",
                     DocumentKind::Epub,
                     [] { return epubSpine("file:///etc/passwd"); },
                     {},
                     "Damaged e-book (OEBPS/content.opf refers to file:///etc/passwd, outside the archive): {}"},
        HostileCase {"SpineDocumentMissing",
                     DocumentKind::Epub,
                     [] { return epubSpine("gone%20away.xhtml"); },
                     {},
                     "Damaged e-book (OEBPS/content.opf refers to gone%20away.xhtml, which is missing): {}"},
        HostileCase {"SpineIdNotInTheManifest",
                     DocumentKind::Epub,
                     [] {
                         // The manifest is empty, so there is no href to report and the message
                         // names the id instead.
                         return zipped({{"META-INF/container.xml", epubContainer("p.opf")},
                                        {"p.opf", epubPackage({}, {"ghost"})}});
                     },
                     {},
                     "Damaged e-book (the spine names ghost, which the manifest lacks): {}"},
        HostileCase {"ProtectedBookChapter",
                     DocumentKind::Epub,
                     [] {
                         // The unchanged fixture is read without error in the spine test, so an
                         // encryption.xml alone does not make a book encrypted. Here it lists a
                         // chapter as encrypted, with the space in its name percent-encoded.
                         std::vector<ZipEntry> entries = testsupport::epubFixture().entries;
                         for (ZipEntry& e : entries)
                             if (e.name == "META-INF/encryption.xml")
                                 e.contents = testsupport::epubEncryption("http://www.w3.org/2001/04/xmlenc#aes128-cbc",
                                                                          "OEBPS/Text/Chapter%20One.xhtml");
                         return zipped(entries);
                     },
                     {},
                     "Encrypted document: {}"},
        HostileCase {"PackageMissing",
                     DocumentKind::Epub,
                     [] {
                         return zipped({{"META-INF/container.xml", epubContainer("OEBPS/none.opf")}});
                     },
                     {},
                     "Damaged e-book (its package OEBPS/none.opf is missing): {}"}),
    [](const auto& info) { return std::string(info.param.name); });

// The budget is shared by all the entries read: parts each within it fail together.
TEST(Documents, TheBudgetCoversAllPartsRead)
{
    DocumentFixture doc = testsupport::docxFixture();
    // Two parts of 48 KiB make 96 KiB plus their XML: each fits in 80 KiB, the two together do
    // not, and 128 KiB holds both. Entry 2 has to be a part that docxText reads, or the smaller
    // limit would be enough.
    const std::string padding(48 << 10, ' ');
    doc.entries[1].contents += padding; // white space after the root element is allowed
    doc.entries[2].contents += padding;
    const std::string bytes = zipped(doc.entries);
    // Shows that the padded document is valid, so the failure under 80 KiB is due to the limit
    // alone.
    EXPECT_TRUE(zz::docxText(bytes, "a.docx", limited(128 << 10, 100000)));
    const zz::Result<std::string> read = zz::docxText(bytes, "a.docx", limited(80 << 10, 100000));
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().description,
              "Document too large when unpacked (over 80 KiB or 100000 times its size): a.docx");
}

// These texts appear in the messages about size limits, where 64 << 10 reads as "64 KiB".
TEST(Documents, ByteSizesAreNamedInTheirLargestWholeUnit)
{
    EXPECT_EQ(zz::byteSizeText(std::uint64_t(1) << 30), "1 GiB");
    EXPECT_EQ(zz::byteSizeText(std::uint64_t(3) << 20), "3 MiB");
    // 1536 is one and a half KiB, not a whole number of them, so it falls back to bytes instead of
    // being rounded.
    EXPECT_EQ(zz::byteSizeText(1536), "1536 bytes");
    EXPECT_EQ(zz::byteSizeText(1), "1 byte");
}

} // namespace
