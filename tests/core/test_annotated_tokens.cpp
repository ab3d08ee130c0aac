// Tokens of annotated files: vertical, CoNLL-U and tagged text, each layer as chosen, with the
// places of the forms and the sentence starts, and the lines a format does not allow; and their
// counting, which the definition filters but never cuts.
#include "AnalysisTestSupport.h"
#include "counting/CorpusReader.h"
#include "formats/AnnotatedCounting.h"
#include "formats/AnnotatedTokens.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A token as "value" with "^" before it at a sentence start and "*" after it when its layer was
// missing; the form's place is checked against the text.
using Reader = zz::Status (*)(std::string_view, const std::string&, const zz::LayerChoice&,
                              const zz::OnAnnotatedTokens&, std::size_t);

std::vector<std::string> readWith(Reader read, std::string_view text, const zz::LayerChoice& choice,
                                  std::string* failure = nullptr)
{
    std::vector<std::string> out;
    const zz::Status status = read(
        text, "f", choice,
        [&](std::span<const zz::AnnotatedToken> tokens) {
            for (const zz::AnnotatedToken& t : tokens) {
                EXPECT_EQ(text.substr(t.begin, t.end - t.begin), t.form);
                // Appended piece by piece: GCC 12 warns falsely on a chain of + starting from a literal.
                std::string shown = t.sentenceStart ? "^" : "";
                shown += t.value;
                if (t.missingLayer)
                    shown += '*';
                out.push_back(std::move(shown));
            }
        },
        1);
    if (failure)
        *failure = status ? "" : status.error().description;
    else
        EXPECT_TRUE(status) << status.error().message();
    return out;
}

zz::LayerChoice layer(zz::TokenLayer layer, std::size_t lemma = 0, std::size_t tag = 0, std::string separator = "_")
{
    zz::LayerChoice choice;
    choice.layer = layer;
    choice.lemmaColumn = lemma;
    choice.tagColumn = tag;
    choice.tagSeparator = std::move(separator);
    return choice;
}

using Tokens = std::vector<std::string>;
using zz::TokenLayer;

} // namespace

TEST(AnnotatedTokens, VerticalFilesByLayer)
{
    const std::string text
        = "<doc id=\"1\">\n<s>\nThe\tthe\tAT0\ncats\tcat\tNN2\r\nran\t\tVVD\n</s>\n<s>\nrun\trun\tVVB\n</s>\n"
          "</doc>\n";
    struct Case
    {
        zz::LayerChoice choice;
        Tokens expected;
    };
    const Case cases[] = {
        {layer(TokenLayer::Word), {"^The", "cats", "ran", "^run"}},
        {layer(TokenLayer::Lemma, 2, 3), {"^the", "cat", "ran*", "^run"}},
        {layer(TokenLayer::Tag, 2, 3), {"^AT0", "NN2", "VVD", "^VVB"}},
        {layer(TokenLayer::LemmaTag, 2, 3), {"^the_AT0", "cat_NN2", "ran*", "^run_VVB"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readWith(zz::readVerticalTokens, text, c.choice), c.expected);

    // A line too short for the chosen layer, and a layer without its column.
    std::string failure;
    readWith(zz::readVerticalTokens, "a\tb\tc\nd\te\n", layer(TokenLayer::Tag, 2, 3), &failure);
    EXPECT_EQ(failure, "Too few columns in f at line 2: layer tag is column 3, the line has 2");
    readWith(zz::readVerticalTokens, "a\tb\n", layer(TokenLayer::Lemma), &failure);
    EXPECT_EQ(failure, "No column for the layer lemma of f");
}

TEST(AnnotatedTokens, ConlluWordsNotRangesEmptyNodesOrComments)
{
    const std::string text = "# sent_id = 1\n"
                             "# text = Vámonos al mar.\n"
                             "1-2\tVámonos\t_\t_\t_\t_\t_\t_\t_\t_\n"
                             "1\tVamos\tir\tVERB\tVMM\t_\t0\troot\t_\t_\n"
                             "2\tnos\tnosotros\tPRON\tPP\t_\t1\tobj\t_\t_\n"
                             "2.1\tque\tque\tSCONJ\t_\t_\t_\t_\t1:mark\t_\n"
                             "3\tal\t_\tADP\tSPCMS\t_\t4\tcase\t_\tSpaceAfter=No\n"
                             "4\tmar\tmar\tNOUN\tNCMS\t_\t1\tobl\t_\t_\n"
                             "\n"
                             "1\tSí\tsí\tINTJ\tRG\t_\t0\troot\t_\t_\n";
    struct Case
    {
        zz::LayerChoice choice;
        Tokens expected;
    };
    const Case cases[] = {
        {layer(TokenLayer::Word), {"^Vamos", "nos", "al", "mar", "^Sí"}},
        {layer(TokenLayer::Lemma), {"^ir", "nosotros", "al*", "mar", "^sí"}},
        {layer(TokenLayer::Tag), {"^VERB", "PRON", "ADP", "NOUN", "^INTJ"}},
        {layer(TokenLayer::Tag, 0, 5), {"^VMM", "PP", "SPCMS", "NCMS", "^RG"}},
        {layer(TokenLayer::LemmaTag), {"^ir_VERB", "nosotros_PRON", "al*", "mar_NOUN", "^sí_INTJ"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readWith(zz::readConlluTokens, text, c.choice), c.expected);

    std::string failure;
    readWith(zz::readConlluTokens, "# c\n1\tA\ta\tX\t_\t_\t0\troot\t_\n", layer(TokenLayer::Word), &failure);
    EXPECT_EQ(failure, "Not a CoNLL-U line in f at line 2: 9 fields, not 10");
}

TEST(AnnotatedTokens, TaggedTextSplitsAtTheLastSeparator)
{
    struct Case
    {
        const char* text;
        zz::LayerChoice choice;
        Tokens expected;
    };
    const Case cases[] = {
        {"The_AT0 cat_NN1 sat_VVD\nDogs_NN2  bark", layer(TokenLayer::Word), {"^The", "cat", "sat", "^Dogs", "bark"}},
        {"The_AT0 cat_NN1 sat_VVD\nDogs_NN2  bark", layer(TokenLayer::Tag), {"^AT0", "NN1", "VVD", "^NN2", "bark*"}},
        {"the/at and/or/CC /", layer(TokenLayer::Word, 0, 0, "/"), {"^the", "and/or", "/"}},
        {"the/at and/or/CC", layer(TokenLayer::Tag, 0, 0, "/"), {"^at", "CC"}},
        {"rock_n_roll_NN1", layer(TokenLayer::Word), {"^rock_n_roll"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readWith(zz::readTaggedTokens, c.text, c.choice), c.expected) << c.text;

    std::string failure;
    readWith(zz::readTaggedTokens, "a_b", layer(TokenLayer::Lemma), &failure);
    EXPECT_EQ(failure, "Tagged text has no lemma: f");
}

// ---- Counting -----------------------------------------------------------------------------------

namespace {

std::vector<std::pair<std::string, std::int64_t>> typesOf(const zz::TypeTally& tally)
{
    std::vector<std::pair<std::string, std::int64_t>> out;
    for (const zz::TypeTally::Entry& e : tally.entries())
        out.emplace_back(std::string(e.type()), e.count);
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

TEST(AnnotatedCounting, WordFormsCountAsThePlainTextAndLayersAsAnnotated)
{
    testsupport::TempDir dir;
    const std::string plain = "The cats ran, and the Cat ran.\n";
    testsupport::writeAll(dir.file("plain.txt"), plain);
    testsupport::writeAll(dir.file("text.vrt"),
                          "<s>\nThe\tthe\tAT0\ncats\tcat\tNN2\nran\trun\tVVD\n,\t,\tPUN\n"
                          "and\tand\tCJC\nthe\tthe\tAT0\nCat\tcat\tNN1\nran\trun\tVVD\n"
                          ".\t.\tPUN\n</s>\n");
    const zz::Tokenizer tokenizer("[\\p{L}]+", true);
    // The plain tally views its own text, which must outlive it.
    zz::TypeTally words;
    std::string plainText, text;
    ASSERT_TRUE(zz::tallyCorpusFile(dir.file("plain.txt"), false, tokenizer, plainText, words));

    zz::FormatChoice vertical {zz::CorpusFormat::Vertical, layer(TokenLayer::Word, 2, 3)};
    zz::TypeTally forms;
    const zz::Result<zz::AnnotatedCounts> counted
        = zz::tallyAnnotatedFile(dir.file("text.vrt"), vertical, tokenizer, text, forms);
    ASSERT_TRUE(counted) << counted.error().message();
    // Punctuation has no letter: the definition leaves it out, as in the plain text.
    EXPECT_EQ(counted->tokens, 7);
    EXPECT_EQ(typesOf(forms), typesOf(words));

    vertical.layers.layer = TokenLayer::Lemma;
    zz::TypeTally lemmas;
    ASSERT_TRUE(zz::tallyAnnotatedFile(dir.file("text.vrt"), vertical, tokenizer, text, lemmas));
    EXPECT_EQ(typesOf(lemmas),
              (std::vector<std::pair<std::string, std::int64_t>> {{"and", 1}, {"cat", 2}, {"run", 2}, {"the", 2}}));
    // The form decides what counts, whatever the layer: the punctuation's tag stays out as the
    // punctuation does, and the tags' case is folded.
    vertical.layers.layer = TokenLayer::Tag;
    zz::TypeTally tags;
    const zz::Result<zz::AnnotatedCounts> taggedCount
        = zz::tallyAnnotatedFile(dir.file("text.vrt"), vertical, tokenizer, text, tags);
    ASSERT_TRUE(taggedCount);
    EXPECT_EQ(taggedCount->tokens, 7);
    EXPECT_EQ(typesOf(tags),
              (std::vector<std::pair<std::string, std::int64_t>> {
                  {"at0", 2}, {"cjc", 1}, {"nn1", 1}, {"nn2", 1}, {"vvd", 2}}));
    // A number is no word under any layer, though its lemma or tag holds letters.
    testsupport::writeAll(dir.file("number.vrt"), "<s>\n3\t@card@\tCRD\ncats\tcat\tNN2\n</s>\n");
    vertical.layers.layer = TokenLayer::LemmaTag;
    zz::TypeTally joined;
    ASSERT_TRUE(zz::tallyAnnotatedFile(dir.file("number.vrt"), vertical, tokenizer, text, joined));
    EXPECT_EQ(typesOf(joined), (std::vector<std::pair<std::string, std::int64_t>> {{"cat_nn2", 1}}));

    // A word with the separator inside is one token, never cut by the definition.
    testsupport::writeAll(dir.file("tagged.txt"), "cats/NNS and/or/CC dogs/NNS\n");
    const zz::FormatChoice tagged {zz::CorpusFormat::Tagged, layer(TokenLayer::Word, 0, 0, "/")};
    zz::TypeTally taggedWords;
    ASSERT_TRUE(zz::tallyAnnotatedFile(dir.file("tagged.txt"), tagged, tokenizer, text, taggedWords));
    EXPECT_EQ(typesOf(taggedWords),
              (std::vector<std::pair<std::string, std::int64_t>> {{"and/or", 1}, {"cats", 1}, {"dogs", 1}}));
}

// A large file is read a stretch of whole lines at a time: whatever the stretch, the counts, the
// missing layers, the file's facts and the line a failure names are those of reading it whole.
TEST(AnnotatedCounting, FilesReadInStretchesCountAsWhole)
{
    testsupport::TempDir dir;
    std::string vertical = "<text>\n";
    std::string conllu = "# text\n";
    for (int s = 0; s < 40; ++s) {
        vertical += "<s>\nThe\tthe\tAT0\ncats\tcat\tNN2\r\nran\t\tVVD\n,\t,\tPUN\n</s>\n";
        conllu += "1\tThe\tthe\tDET\tAT0\t_\t0\t_\t_\t_\n2-3\tcan't\t_\t_\t_\t_\t_\t_\t_\t_\n"
                  "2\tca\tcan\tAUX\tVM0\t_\t0\t_\t_\t_\n3\tn't\tnot\tPART\tXX0\t_\t0\t_\t_\t_\n\n";
    }
    vertical += "</text>\n";
    testsupport::writeAll(dir.file("a.vrt"), vertical);
    testsupport::writeAll(dir.file("a.conllu"), conllu);
    // Not UTF-8: read as Windows-1252 whole and in stretches alike.
    testsupport::writeAll(dir.file("latin.vrt"),
                          "<s>\ncaf\xe9\tcaf\xe9\tNN1\n</s>\n<s>\nna\xefve\tna\xefve\tAJ0\n</s>\n");
    struct Case
    {
        const char* file;
        zz::CorpusFormat format;
        TokenLayer layer;
    };
    const Case cases[] = {
        {"a.vrt", zz::CorpusFormat::Vertical, TokenLayer::Lemma},
        {"a.vrt", zz::CorpusFormat::Vertical, TokenLayer::LemmaTag},
        {"a.conllu", zz::CorpusFormat::Conllu, TokenLayer::Lemma},
        {"a.conllu", zz::CorpusFormat::Conllu, TokenLayer::Word},
        {"latin.vrt", zz::CorpusFormat::Vertical, TokenLayer::Word},
    };
    const zz::Tokenizer tokenizer("[\\p{L}]+", true);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " layer " + std::to_string(static_cast<int>(c.layer)));
        zz::FormatChoice choice {c.format, layer(c.layer, 2, 3)};
        if (c.format == zz::CorpusFormat::Conllu)
            choice.layers = layer(c.layer);
        std::string text;
        zz::TypeTally whole;
        zz::FileFacts wholeFacts;
        const zz::Result<zz::AnnotatedCounts> read
            = zz::tallyAnnotatedFile(dir.file(c.file), choice, tokenizer, text, whole, nullptr, &wholeFacts);
        ASSERT_TRUE(read) << read.error().message();
        for (const std::uint64_t piece : {1, 7, 16, 100}) {
            zz::TypeTally stretched;
            zz::FileFacts facts;
            const zz::Result<zz::AnnotatedCounts> inStretches = zz::tallyAnnotatedFile(
                dir.file(c.file), choice, tokenizer, text, stretched, nullptr, &facts, nullptr, piece);
            ASSERT_TRUE(inStretches) << inStretches.error().message();
            EXPECT_EQ(inStretches->tokens, read->tokens) << piece;
            EXPECT_EQ(inStretches->missingLayer, read->missingLayer) << piece;
            EXPECT_EQ(typesOf(stretched), typesOf(whole)) << piece;
            facts.modified = wholeFacts.modified;
            EXPECT_EQ(facts, wholeFacts) << piece;
        }
    }

    // A short line far into the file is named by its line number.
    testsupport::writeAll(dir.file("short.vrt"), vertical + "word\n");
    const std::size_t lines = static_cast<std::size_t>(std::count(vertical.begin(), vertical.end(), '\n')) + 1;
    const zz::FormatChoice tags {zz::CorpusFormat::Vertical, layer(TokenLayer::Tag, 2, 3)};
    for (const std::uint64_t piece : {0, 16, 100}) {
        std::string text;
        zz::TypeTally tally;
        const zz::Result<zz::AnnotatedCounts> read = zz::tallyAnnotatedFile(
            dir.file("short.vrt"), tags, tokenizer, text, tally, nullptr, nullptr, nullptr, piece);
        ASSERT_FALSE(read);
        EXPECT_NE(read.error().description.find("at line " + std::to_string(lines) + ":"), std::string::npos)
            << piece << ": " << read.error().description;
    }
}
