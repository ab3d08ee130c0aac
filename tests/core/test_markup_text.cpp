// XML and HTML corpus files: their running text counted as the plain text of that text would be,
// token elements by the layer chosen, never a tag, attribute, comment, header or script; and the
// files that must fail (malformed, an entity bomb, a reference to another file), alone and in a run.
#include "AnalysisTestSupport.h"
#include "counting/CorpusReader.h"
#include "formats/AnnotatedCounting.h"
#include "formats/MarkupText.h"
#include "run/Analysis.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Types = std::vector<std::pair<std::string, std::int64_t>>;
using testsupport::TempDir;
using testsupport::writeAll;
using zz::TokenLayer;

// Sorts by type so that two tallies can be compared with ==. Hand-written expectations must
// therefore be in the same byte order, where "š" comes after "quoted" because its first UTF-8 byte
// is above ASCII.
Types typesOf(const zz::TypeTally& tally)
{
    Types out;
    for (const zz::TypeTally::Entry& e : tally.entries())
        out.emplace_back(std::string(e.type()), e.count);
    std::sort(out.begin(), out.end());
    return out;
}

// Lemma and tag attributes left empty stay unnamed, which is enough for the Word layer; asking for
// the Tag layer without a tag attribute is an error. The same Xml choice is also passed for
// page.HTM and deep.html, so the caller does not select HTML here.
zz::FormatChoice xml(TokenLayer layer, std::string lemma = {}, std::string tag = {})
{
    zz::FormatChoice f {zz::CorpusFormat::Xml, {}};
    f.layers.layer = layer;
    f.layers.lemmaAttribute = std::move(lemma);
    f.layers.tagAttribute = std::move(tag);
    return f;
}

// The types of a markup file under format, or the failure's description.
struct Counted
{
    // Filled on failure too, with whatever had reached the tally by then.
    Types types;
    std::int64_t tokens = 0;
    std::int64_t missingLayer = 0;
    // Empty when the file was counted.
    std::string failure;
};

// Runs one markup file through the annotated counting with a fresh tally, so no counts carry over
// between calls.
Counted countMarkup(const std::string& path, const zz::FormatChoice& format, const zz::Tokenizer& tokenizer)
{
    zz::TypeTally tally;
    std::string text;
    const zz::Result<zz::AnnotatedCounts> counts = zz::tallyAnnotatedFile(path, format, tokenizer, text, tally);
    // The tally is returned even on failure, while both totals are zero: the tests of files that
    // must fail rely on this to see that no word slipped in before the error.
    if (!counts)
        return {typesOf(tally), 0, 0, counts.error().description};
    return {typesOf(tally), counts->tokens, counts->missingLayer, {}};
}

// The reference side of the comparisons: the same tokenizer over a plain text file, through the
// ordinary corpus reader.
Types countPlain(const std::string& path, const zz::Tokenizer& tokenizer)
{
    zz::TypeTally tally;
    std::string text;
    const zz::Result<std::int64_t> total = zz::tallyCorpusFile(path, false, tokenizer, text, tally);
    // A fatal assertion cannot be used in a function that returns a value, so a failed read is
    // recorded here and the comparison in the caller still goes ahead.
    EXPECT_TRUE(total) << total.error().message();
    return typesOf(tally);
}

// One markup file and what must come out of it. Word counts are checked against the plain text run
// through the same tokenizer; lemma and tag counts are checked against lists written by hand.
struct FormatCase
{
    const char* name;
    // Written to disk under this name and also turned into the test's name, so it must be unique
    // among the cases and hold no punctuation but dots.
    const char* file;
    std::string markup;
    // The same text as plain text, structure as line breaks.
    std::string plain;
    // In the BNC case these are hw and c5, in the others lemma and pos. The two cases without
    // token elements name attributes that their words never carry.
    std::string lemma, tag; // attribute names
    // Must be sorted as typesOf sorts them. A token element without the attribute counts by its
    // form, and so does text outside token elements: "away" has no hw and "Stray" has no element,
    // yet both appear among the BNC lemmas.
    Types lemmas, tags; // hand-counted, lower-cased
    // Token elements that lack the lemma attribute. In the BNC case only "away" counts: the two
    // punctuation elements have no hw either but are not included, and neither is the bare word
    // "Stray".
    std::int64_t missingLemmas;
    // Words of the markup that are not its text.
    std::vector<std::string> markupOnly;
};

// Each case pairs its markup with the line breaks its structure must produce. Inline elements join
// their neighbours, so do<hi>gs</hi> gives "dogs" and three<span>four</span> gives "threefour",
// while a paragraph, heading, list item or <br> starts a new line. A line break inside a paragraph
// is only a space: "fell", newline, "&amp; rolled" becomes "fell & rolled".
std::vector<FormatCase> formatCases()
{
    // Attribute values are counted whole: the tag AT0 is expected as "at0", although [\p{L}]+
    // applied to it would stop before the digit. An entity declared in the document counts as
    // running text, so &press; adds "acme" and "press" to the lemmas and to the tags.
    return {
        {"BNC-style XML, token elements",
         "bnc.xml",
         R"(<?xml version="1.0" encoding="UTF-8"?>
<bncDoc xml:id="AZZ">
<teiHeader><fileDesc><titleStmt><title>Secret header title</title></titleStmt></fileDesc></teiHeader>
<wtext type="NONAC">
<p>
<s n="1"><w c5="AT0" hw="the" pos="ART">The </w><w c5="NN1" hw="rock" pos="SUBST">rock </w><w c5="VVD" hw="fall" pos="VERB">fell</w><c c5="PUN">.</c></s>
<s n="2"><w c5="PNP" hw="it" pos="PRON">It </w><w c5="VVD" hw="roll" pos="VERB">rolled </w><w c5="AV0">away</w><c c5="PUN">!</c></s>
<s n="3">Stray <w c5="AV0" hw="here" pos="ADV">here</w></s>
</p>
</wtext>
</bncDoc>
)",
         "The rock fell.\nIt rolled away!\nStray here\n",
         "hw",
         "c5",
         {{"away", 1}, {"fall", 1}, {"here", 1}, {"it", 1}, {"rock", 1}, {"roll", 1}, {"stray", 1}, {"the", 1}},
         {{"at0", 1}, {"av0", 2}, {"nn1", 1}, {"pnp", 1}, {"stray", 1}, {"vvd", 2}},
         1,
         {"bncdoc", "azz", "secret", "header", "title", "wtext", "nonac", "subst", "verb", "art", "pron", "pun", "c",
          "w", "s", "n", "p", "hw", "pos"}},
        {"TEI with lemma and pos, inline hi, entities and a comment",
         "tei.xml",
         R"(<?xml version="1.0"?>
<!DOCTYPE TEI [<!ENTITY press "Acme Press">]>
<TEI xmlns="http://www.tei-c.org/ns/1.0"><teiHeader><fileDesc><title>Hidden heading</title></fileDesc></teiHeader>
<text><body>
<!-- editorial remark -->
<p><s><w lemma="cat" pos="NOUN">Cats</w> <w lemma="and" pos="CCONJ">&amp;</w> <w lemma="dog" pos="NOUN">do<hi rend="italic">gs</hi></w> <w lemma="caf&#233;" pos="NOUN">caf&#233;s</w></s>
<s>&press; <w lemma="sell" pos="VERB">sells</w><?render keep?></s></p>
</body></text></TEI>
)",
         "Cats & dogs cafés\nAcme Press sells\n",
         "lemma",
         "pos",
         // The form decides: "&" is no word, though its lemma and tag hold letters.
         {{"acme", 1}, {"café", 1}, {"cat", 1}, {"dog", 1}, {"press", 1}, {"sell", 1}},
         {{"acme", 1}, {"noun", 3}, {"press", 1}, {"verb", 1}},
         0,
         {"tei", "teiheader", "hidden", "heading", "text", "body", "editorial", "remark", "italic", "rend", "render",
          "keep", "lemma", "pos", "hi", "www", "http"}},
        {"TEI running text, structure without token elements",
         "running.xml",
         R"(<TEI><teiHeader><title>Hidden heading</title></teiHeader><text><body><div type="chapter">
<head>The Title</head>
<p>The <hi>ro</hi>ck fell
 &amp; rolled.</p>
<p>It <name type="place">stopped</name> there.</p>
<list><item>one item</item><item>two items</item></list>
</div></body></text></TEI>
)",
         "The Title\nThe rock fell & rolled.\nIt stopped there.\none item\ntwo items\n",
         "lemma",
         "pos",
         {{"fell", 1},
          {"it", 1},
          {"item", 1},
          {"items", 1},
          {"one", 1},
          {"rock", 1},
          {"rolled", 1},
          {"stopped", 1},
          {"the", 2},
          {"there", 1},
          {"title", 1},
          {"two", 1}},
         {{"fell", 1},
          {"it", 1},
          {"item", 1},
          {"items", 1},
          {"one", 1},
          {"rock", 1},
          {"rolled", 1},
          {"stopped", 1},
          {"the", 2},
          {"there", 1},
          {"title", 1},
          {"two", 1}},
         0,
         {"hidden", "heading", "chapter", "div", "head", "type", "place", "list", "hi", "ro", "ck"}},
        {"HTML page",
         "page.HTM",
         "<!DOCTYPE html>\n<html><head><title>Secret title</title><meta name=\"keywords\" content=\"hidden\">"
         "<style>body { colour: red }</style><script>var hiddenScript = 1;</script></head>\n<body>\n"
         "<!-- a hidden comment -->\n<h1>Caf&eacute; news</h1>\n"
         "<p>The <b>bold</b> rock&nbsp;fell &amp; <a href=\"x.html\">rolled</a>.<br>It <em>stop</em>ped.</p>\n"
         "<ul><li>one</li><li>two</li></ul><div>three<span>four</span></div>\n"
         "<script>document.write(\"scripted\")</script>\n</body></html>\n",
         "Café news\nThe bold rock\u00a0fell & rolled.\nIt stopped.\none\ntwo\nthreefour\n",
         "lemma",
         "pos",
         {{"bold", 1},
          {"café", 1},
          {"fell", 1},
          {"it", 1},
          {"news", 1},
          {"one", 1},
          {"rock", 1},
          {"rolled", 1},
          {"stopped", 1},
          {"the", 1},
          {"threefour", 1},
          {"two", 1}},
         {{"bold", 1},
          {"café", 1},
          {"fell", 1},
          {"it", 1},
          {"news", 1},
          {"one", 1},
          {"rock", 1},
          {"rolled", 1},
          {"stopped", 1},
          {"the", 1},
          {"threefour", 1},
          {"two", 1}},
         0,
         {"secret",   "title", "keywords", "hidden",  "colour", "red",  "var",    "hiddenscript", "document", "write",
          "scripted", "href",  "html",     "comment", "body",   "nbsp", "eacute", "amp",          "stop",     "ped"}},
    };
}

class MarkupFormats : public testing::TestWithParam<FormatCase>
{
};

// Checks one file on its three layers: word forms against the plain text, then lemmas and tags
// against the hand counts, and finally that no word of the markup got in.
TEST_P(MarkupFormats, TextNotMarkupWordsAsPlainTextLayersAsAnnotated)
{
    const FormatCase& c = GetParam();
    TempDir dir;
    const std::string markup = dir.file(c.file), plain = dir.file("plain.txt");
    writeAll(markup, c.markup);
    writeAll(plain, c.plain);

    // Word forms: the counts of the plain text, for words and for sequences, which break at
    // structure exactly where the plain text has its line breaks.
    struct Tokenizing
    {
        // Empty in the one row that sets unicodeWords.
        const char* definition;
        bool ignoreCase;
        // Shortest and longest sequence, in words: {1, 1} counts single words, {2, 3} counts pairs
        // and triples.
        zz::SequenceLengths sequences;
        bool unicodeWords;
    };
    // The rows vary one matter at a time: case, sequence length, Unicode word rules. The last
    // accepts "&" as a letter would be, so &amp; has to arrive decoded as one character and take
    // its place in the sequences.
    const Tokenizing tokenizings[] = {
        {"[\\p{L}]+", true, {1, 1}, false}, {"[\\p{L}]+", false, {1, 1}, false}, {"[\\p{L}]+", true, {2, 3}, false},
        {"", true, {1, 1}, true},           {"[\\p{L}&]+", true, {1, 2}, false},
    };
    for (const Tokenizing& t : tokenizings) {
        // Built anew for each row, because the setters below change it.
        zz::Tokenizer tokenizer(t.definition, t.ignoreCase);
        tokenizer.setSequences(t.sequences);
        tokenizer.setUnicodeWords(t.unicodeWords);
        const Counted words = countMarkup(markup, xml(TokenLayer::Word, c.lemma, c.tag), tokenizer);
        ASSERT_EQ(words.failure, "");
        // Both sides use the same tokenizer, so a difference points to the text taken from the
        // markup and not to the token definition. With {2, 3} a missing or surplus structural
        // break shows up as lost or added sequences.
        EXPECT_EQ(words.types, countPlain(plain, tokenizer)) << t.definition << " " << t.sequences.longest;
    }

    // The layers are checked with one lower-casing tokenizer, which is why the expected lemmas and
    // tags are in lower case.
    const zz::Tokenizer tokenizer("[\\p{L}]+", true);
    const Counted lemmas = countMarkup(markup, xml(TokenLayer::Lemma, c.lemma, c.tag), tokenizer);
    ASSERT_EQ(lemmas.failure, "");
    EXPECT_EQ(lemmas.types, c.lemmas);
    EXPECT_EQ(lemmas.missingLayer, c.missingLemmas);
    const Counted tags = countMarkup(markup, xml(TokenLayer::Tag, c.lemma, c.tag), tokenizer);
    ASSERT_EQ(tags.failure, "");
    EXPECT_EQ(tags.types, c.tags);
    // Zero even for the BNC file, since every w element there has a c5, including "away", which
    // lacks only its lemma.
    EXPECT_EQ(tags.missingLayer, 0);

    // markupOnly is in lower case to match these types. The lists above would already differ on a
    // stray word; this loop names the one that leaked.
    for (const Counted* counted : {&lemmas, &tags})
        for (const auto& [type, count] : counted->types)
            EXPECT_EQ(std::find(c.markupOnly.begin(), c.markupOnly.end(), type), c.markupOnly.end())
                << "markup counted: " << type;
    // Checks the case itself: a word that also occurs in the plain text would make the search
    // above fail for a correct count.
    for (const auto& [type, count] : countPlain(plain, tokenizer))
        EXPECT_EQ(std::find(c.markupOnly.begin(), c.markupOnly.end(), type), c.markupOnly.end())
            << "a word of the text is listed as markup: " << type;
}

INSTANTIATE_TEST_SUITE_P(Markup, MarkupFormats, testing::ValuesIn(formatCases()),
                         [](const testing::TestParamInfo<FormatCase>& info) {
                             // GoogleTest does not accept dots in a parameterized test's name, so
                             // "page.HTM" becomes "page_HTM".
                             std::string name = std::string(info.param.file);
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

// The running text the views show: token elements with their places and sentence starts.
TEST(MarkupText, WholeTextWithTokenElementsForTheViews)
{
    TempDir dir;
    // Covers a token with a lemma and a trailing space inside the element, a token split by an
    // inline element and lacking its lemma, a punctuation element, and a word outside any token
    // element.
    writeAll(dir.file("t.xml"),
             "<doc><s><w lemma=\"a\">A </w> <w>b<hi>c</hi></w><c>.</c></s>\n"
             "<s>odd <w lemma=\"d\">D</w></s></doc>");
    zz::LayerChoice layers;
    layers.layer = TokenLayer::Lemma;
    layers.lemmaAttribute = "lemma";
    const zz::Result<zz::MarkupText> read = zz::readMarkupText(dir.file("t.xml"), layers);
    ASSERT_TRUE(read) << read.error().message();
    // The space inside "A " and the one after its closing tag collapse into one, while "bc" and
    // "." get a space between them that the markup does not have. Each s element ends in a line
    // break.
    EXPECT_EQ(read->text, "A bc .\nodd D\n");
    EXPECT_TRUE(read->hasTokenElements);
    // Each token is rendered as text=value, with ^ in front for a sentence start and * behind for
    // a missing lemma, so that one comparison covers offsets, values and flags together.
    std::vector<std::string> shown;
    for (const zz::MarkupToken& t : read->tokens) {
        std::string s = t.sentenceStart ? "^" : "";
        // begin and end are offsets into the extracted text, not into the markup; end is
        // exclusive.
        s += read->text.substr(t.begin, t.end - t.begin);
        s += '=';
        s += t.value;
        if (t.missingLayer)
            s += '*';
        shown.push_back(s);
    }
    // "bc" has no lemma and falls back to its form. "." and "odd" are in the text but are not
    // tokens, so D is marked as the sentence's start although "odd" comes before it: the mark goes
    // to the first token element.
    EXPECT_EQ(shown, (std::vector<std::string> {"^A=a", "bc=bc*", "^D=d"}));

    // Without token elements the default layer choice is enough, and only the running text is
    // filled in.
    writeAll(dir.file("plain.xml"), "<doc><p>One <hi>t</hi>wo</p><p>three</p></doc>");
    const zz::Result<zz::MarkupText> plain = zz::readMarkupText(dir.file("plain.xml"), {});
    ASSERT_TRUE(plain) << plain.error().message();
    EXPECT_EQ(plain->text, "One two\nthree\n");
    EXPECT_FALSE(plain->hasTokenElements);
    EXPECT_TRUE(plain->tokens.empty());
}

// A file larger than a stretch is handed over in pieces at structure, counted as the whole.
TEST(MarkupText, LargeFileCountsAsItsPlainText)
{
    TempDir dir;
    std::string markup = "<doc>", plain;
    for (int i = 0; i < 60000; ++i) {
        // The changing number keeps the paragraphs from being identical, and its one or two digits
        // shift where later paragraphs fall in the file.
        const std::string n = std::to_string(i % 97);
        // The inline element splits "number", so a piece must not end there, and the Greek
        // capitals ending in sigma make both paths lower-case a word whose last letter depends on
        // its position.
        markup += "<p>Sentence <hi>numb</hi>er " + n + " of the ΣΟΦΟΣ text.</p>\n";
        plain += "Sentence number " + n + " of the ΣΟΦΟΣ text.\n";
    }
    markup += "</doc>";
    writeAll(dir.file("big.xml"), markup);
    writeAll(dir.file("big.txt"), plain);
    // Guards the test's premise: a paragraph takes about 59 bytes, so 60000 of them make some 3.5
    // million, well over 2 MiB. Shortening the text or the loop too far stops here instead of
    // passing without testing large files.
    ASSERT_GT(markup.size(), std::size_t(2) << 20);
    // Single words show text lost or doubled where two pieces meet; sequences of two and three
    // also show a join in the wrong place.
    for (const zz::SequenceLengths lengths : {zz::SequenceLengths {1, 1}, zz::SequenceLengths {2, 3}}) {
        zz::Tokenizer tokenizer("[\\p{L}]+", true);
        tokenizer.setSequences(lengths);
        const Counted counted = countMarkup(dir.file("big.xml"), xml(TokenLayer::Word), tokenizer);
        ASSERT_EQ(counted.failure, "");
        EXPECT_EQ(counted.types, countPlain(dir.file("big.txt"), tokenizer));
    }
}

TEST(MarkupText, EncodingsExpatAndWindows1252)
{
    TempDir dir;
    struct Case
    {
        const char* name;
        // A std::string, since the UTF-16 case contains zero bytes.
        std::string bytes;
        Types expected;
    };
    // In windows-1252 the bytes 0x93 and 0x94 are curly quotes and 0x8A is "Š", whereas ISO-8859-1
    // has control characters there. The UTF-16 text is given its length of 18, a two-byte mark and
    // eight two-byte units, because a plain literal would end at the first zero byte, after "<".
    const Case cases[] = {
        {"latin1.xml", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>caf\xe9</a>", {{"café", 1}}},
        {"cp1252.xml",
         "<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>\x93quoted\x94 \x8a</a>",
         {{"quoted", 1}, {"š", 1}}},
        {"utf16.xml", std::string("\xff\xfe<\0a\0>\0\xe9\0<\0/\0a\0>\0", 18), {{"é", 1}}},
        {"utf8bom.xml", "\xef\xbb\xbf<a>Word</a>", {{"word", 1}}},
    };
    const zz::Tokenizer tokenizer("[\\p{L}]+", true);
    for (const Case& c : cases) {
        writeAll(dir.file(c.name), c.bytes);
        const Counted counted = countMarkup(dir.file(c.name), xml(TokenLayer::Word), tokenizer);
        EXPECT_EQ(counted.failure, "") << c.name;
        EXPECT_EQ(counted.types, c.expected) << c.name;
    }
}

// Files that must not be counted: each fails with its own message, and nothing of it is counted.
TEST(MarkupText, MalformedAndHostileFilesFail)
{
    TempDir dir;
    // The file really exists, so a parser that followed the reference in external.xml would find
    // its word and count it.
    const std::string secret = dir.file("secret.txt");
    writeAll(secret, "zanzibarsecret");
    // Each level refers ten times to the one below, so &lol9; would expand to a billion copies of
    // "lol", three billion bytes, from a file of a few hundred.
    std::string laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n<!ENTITY lol \"lol\">\n";
    for (int level = 1; level <= 9; ++level)
        laughs += "<!ENTITY lol" + std::to_string(level) + " \"" + [&] {
            std::string refs;
            for (int i = 0; i < 10; ++i)
                refs += "&lol" + (level == 1 ? std::string() : std::to_string(level - 1)) + ";";
            // The first level refers to "lol", which has no number; level 2 refers to "lol1", and
            // so on.
            return refs;
        }() + "\">\n";
    laughs += "]>\n<lolz>&lol9;</lolz>\n";
    struct Case
    {
        const char* name;
        std::string markup;
        std::string description; // {0} stands for the file's path
    };
    const Case cases[] = {
        {"laughs.xml", laughs,
         "Malformed XML in {0} at line 14, column 7: limit on input amplification factor (from DTD and entities) "
         "breached"},
        {"external.xml",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE d [<!ENTITY x SYSTEM \"file://" + secret + "\">]>\n<d>a &x; b</d>\n",
         "External entity in {0} at line 3: the file refers to another file (SYSTEM \"file://" + secret
             + "\") and such references are not followed"},
        {"mismatched.xml", "<a>\n<b>word</a>\n", "Malformed XML in {0} at line 2, column 10: mismatched tag"},
        {"unclosed.xml", "<a>word", "Malformed XML in {0} at line 1, column 8: no element found"},
        {"empty.xml", "", "Malformed XML in {0} at line 1, column 1: no element found"},
        {"undefined.xml", "<a>&nope;</a>", "Malformed XML in {0} at line 1, column 4: undefined entity"},
        {"koi.xml", "<?xml version=\"1.0\" encoding=\"KOI8-R\"?><a/>",
         "Unknown encoding in {0}: the file declares the encoding \"KOI8-R\", which cannot be read"},
        {"badutf8.xml", "<a>caf\xe9</a>", "Malformed XML in {0} at line 1, column 7: not well-formed (invalid token)"},
    };
    const zz::Tokenizer tokenizer("[\\p{L}]+", true);
    for (const Case& c : cases) {
        const std::string path = dir.file(c.name);
        writeAll(path, c.markup);
        const auto started = std::chrono::steady_clock::now();
        const Counted counted = countMarkup(path, xml(TokenLayer::Word), tokenizer);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        EXPECT_EQ(counted.failure, testsupport::withPath(c.description, path)) << c.name;
        // Matters most where text comes before the error, as in unclosed.xml: "word" has been read
        // by then but must not be in the tally.
        EXPECT_TRUE(counted.types.empty()) << c.name;
        // The views read the same file by another function, which must refuse it as well and
        // report the same code for every kind of failure in the table.
        const zz::Result<zz::MarkupText> view = zz::readMarkupText(path, {});
        ASSERT_FALSE(view) << c.name;
        EXPECT_EQ(view.error().code, zz::ErrorCode::DecodeFailed) << c.name;
        // The time is printed and not checked, so a slow machine cannot fail the test.
        std::printf("%s failed after %.3f s\n", c.name, seconds);
    }

    // A layer whose attribute was not named cannot be read.
    writeAll(dir.file("ok.xml"), "<a><w>x</w></a>");
    // The file is well-formed and the lemma attribute is named, but the layer asked for is the
    // tag, so the message names that layer.
    EXPECT_EQ(countMarkup(dir.file("ok.xml"), xml(TokenLayer::Tag, "lemma"), tokenizer).failure,
              "No attribute for the layer tag of " + dir.file("ok.xml"));
}

// A page nested hundreds of thousands deep (an HTML parser closes every element at the end) is read
// and freed without exhausting the stack.
TEST(MarkupText, DeeplyNestedHtmlIsReadWhole)
{
    TempDir dir;
    std::string page = "<html><body>";
    for (int i = 0; i < 300000; ++i)
        page += "<span>";
    page += "deep rock</body></html>";
    writeAll(dir.file("deep.html"), page);
    const zz::Tokenizer tokenizer("[\\p{L}]+", true);
    // An XML reader would reject this page for its unclosed elements, so the empty failure below
    // also shows that it was read as HTML in spite of the Xml choice.
    const Counted counted = countMarkup(dir.file("deep.html"), xml(TokenLayer::Word), tokenizer);
    EXPECT_EQ(counted.failure, "");
    EXPECT_EQ(counted.types, (Types {{"deep", 1}, {"rock", 1}}));
}

// In a run, a malformed XML file ends the run as an undecodable file does; --skip-unreadable
// leaves it out and ranks the rest.
TEST(MarkupText, MalformedFileInARunFailsOrIsLeftOut)
{
    TempDir dir;
    zz::AnalysisSettings s = testsupport::settingsIn(dir);
    writeAll(dir.file("ref.txt"), "the cat sat on the mat and the dog sat on the log");
    writeAll(dir.file("good.xml"), "<doc><p>The rock fell on the rock and the rock rolled.</p></doc>");
    // The p element is still open when </doc> arrives. "<doc><p>rock</" fills 14 columns, which
    // puts the mismatched name at column 15, as both runs below expect.
    writeAll(dir.file("bad.xml"), "<doc><p>rock</doc>");
    s.refFilenames = {dir.file("ref.txt")};
    // The bad file comes first, so ranking good.xml in the second run means that the run carried
    // on past it.
    s.tarFilenames = {dir.file("bad.xml"), dir.file("good.xml")};
    s.targetFormat = zz::CorpusFormat::Xml;
    s.threshold = zz::KeynessThreshold::None;
    {
        zz::Analysis analysis(s);
        testsupport::RecordingObserver observer;
        analysis.run(observer);
        ASSERT_EQ(observer.errors.size(), 1u);
        // rfind with position 0 tests for a prefix: the message continues after the blank line
        // with text that is not compared here.
        EXPECT_EQ(observer.errors[0].rfind("Malformed XML in " + dir.file("bad.xml")
                                               + " at line 1, column 15: "
                                                 "mismatched tag\n\n",
                                           0),
                  0u)
            << observer.errors[0];
        // The failure ends the whole run: not even good.xml gets a row.
        EXPECT_TRUE(observer.rankRows.empty());
    }
    // Changed before the second Analysis is constructed, which takes these settings.
    s.skipUnreadable = true;
    zz::Analysis analysis(s);
    testsupport::RecordingObserver observer;
    analysis.run(observer);
    ASSERT_TRUE(observer.errors.empty()) << observer.errors.front();
    // The entry is the path followed by the description alone, without the blank line and further
    // text of the error message.
    EXPECT_EQ(observer.subjects("leftOut"),
              (std::vector<std::string> {dir.file("bad.xml") + ": Malformed XML in " + dir.file("bad.xml")
                                         + " at line 1, column 15: mismatched tag"}));
    EXPECT_EQ(observer.subjects("ranked"), (std::vector<std::string> {"good.xml"}));
    // Fatal, because front() on an empty vector is undefined.
    ASSERT_FALSE(observer.keywordRows.empty());
    // "rock" occurs three times in good.xml and not at all in the reference. "the" is as frequent
    // there but also occurs four times in the reference.
    EXPECT_EQ(observer.keywordRows.front().keyword, "rock");
}

} // namespace
