// The running text of annotated files (XML and HTML too) and what the views find in it: the forms joined as the
// text reads, each token's span and value; hits by word, lemma, tag and lemma_tag, as many as the
// counting counts; word sequences that never cross a sentence, counted as the views find them.
#include "AnalysisTestSupport.h"
#include "concordance/Concordance.h"
#include "concordance/KeywordPositions.h"
#include "counting/CorpusReader.h"
#include "formats/AnnotatedCounting.h"
#include "formats/RunningText.h"
#include "settings/AnalysisSettings.h"

#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

using zz::CorpusFormat;
using zz::TokenLayer;

const std::string kVertical = "<doc>\n<s>\nThe\tthe\tDT\nrocks\trock\tNNS\nfell\tfall\tVBD\n.\t.\tPUNCT\n</s>\n"
                              "<s>\nA\ta\tDT\nRock\trock\tNN\r\nfell\tfall\tVBD\n</s>\n</doc>\n";
// A multiword token ("don't" = do + not), SpaceAfter=No on a word and on a range, an empty node
// and comments.
const std::string kConllu = "# sent_id = 1\n# text = I don't know.\n"
                            "1\tI\tI\tPRON\tPRP\t_\t2\tnsubj\t_\t_\n"
                            "2-3\tdon't\t_\t_\t_\t_\t_\t_\t_\t_\n"
                            "2\tdo\tdo\tAUX\tVBP\t_\t4\taux\t_\t_\n"
                            "3\tn't\tnot\tPART\tRB\t_\t4\tadvmod\t_\t_\n"
                            "4\tknow\tknow\tVERB\tVB\t_\t0\troot\t_\tSpaceAfter=No\n"
                            "4.1\tknew\tknow\tVERB\t_\t_\t_\t_\t0:root\t_\n"
                            "5\t.\t.\tPUNCT\t.\t_\t4\tpunct\t_\t_\n\n"
                            "# text = Know dont!\n"
                            "1\tKnow\tknow\tVERB\tVB\t_\t0\troot\t_\t_\n"
                            "2-3\tdont\t_\t_\t_\t_\t_\t_\t_\tSpaceAfter=No\n"
                            "2\tdo\tdo\tAUX\tVBP\t_\t1\taux\t_\t_\n"
                            "3\tnt\tnot\tPART\tRB\t_\t1\tadvmod\t_\t_\n"
                            "4\t!\t!\tPUNCT\t.\t_\t1\tpunct\t_\t_\n";
const std::string kTagged = "The_DT rocks_NNS fell_VBD ._.\nA_DT Rock_NN fell_VBD\n";
// Token elements, words outside them, punctuation in its own element and a header.
const std::string kXml = "<?xml version=\"1.0\"?>\n<bncDoc><teiHeader><title>Rock header</title></teiHeader><text>\n"
                         "<s><w c5=\"AT0\" hw=\"the\">The </w><w c5=\"NN2\" hw=\"rock\">rocks </w>"
                         "<w c5=\"VVD\" hw=\"fall\">fell</w><c c5=\"PUN\">.</c></s>\n"
                         "<s>Stray rock: <w c5=\"AT0\" hw=\"a\">A </w><w c5=\"NN1\" hw=\"rock\">Rock </w>"
                         "<w c5=\"VVD\">fell</w></s>\n</text></bncDoc>\n";
// No token elements: the page's words as plain text, an inline element within a word.
const std::string kHtml = "<html><head><title>Rock title</title><script>rock()</script></head><body>"
                          "<p>The rocks fell.</p><p>A <b>Ro</b>ck fell</p></body></html>";

zz::FormatChoice choice(CorpusFormat format, TokenLayer layer)
{
    zz::FormatChoice c;
    c.format = format;
    c.layers.layer = layer;
    if (format == CorpusFormat::Vertical) {
        c.layers.lemmaColumn = 2;
        c.layers.tagColumn = 3;
    }
    if (format == CorpusFormat::Xml) {
        c.layers.lemmaAttribute = "hw";
        c.layers.tagAttribute = "c5";
    }
    return c;
}

// The file a case reads: its format's fixture, HTML for a file named .html.
const std::string& fixture(CorpusFormat format, const std::string& name = "t")
{
    if (format == CorpusFormat::Xml)
        return name.ends_with(".html") ? kHtml : kXml;
    return format == CorpusFormat::Vertical ? kVertical : format == CorpusFormat::Conllu ? kConllu : kTagged;
}

struct RunningCase
{
    const char* name;
    CorpusFormat format;
    TokenLayer layer;
    std::string text;
    // Each token as its form in the running text, "=" and its value, "^" before it at a sentence
    // start.
    std::vector<std::string> tokens;
};

class RunningTextCases : public testing::TestWithParam<RunningCase>
{
};

TEST_P(RunningTextCases, FormsJoinedWithSpansAndValues)
{
    const RunningCase& c = GetParam();
    const zz::Result<zz::RunningText> running = zz::readRunningText(fixture(c.format), "f", choice(c.format, c.layer));
    ASSERT_TRUE(running) << running.error().message();
    EXPECT_EQ(running->text, c.text);
    std::vector<std::string> tokens;
    for (std::size_t t = 0; t < running->tokens.size(); ++t) {
        std::string shown = running->tokens[t].sentenceStart ? "^" : "";
        shown += running->form(t);
        shown += '=';
        shown += running->value(t);
        tokens.push_back(std::move(shown));
        // Where the form came from in the file.
        const std::string& file = fixture(c.format);
        EXPECT_LT(running->tokens[t].source, file.size());
    }
    EXPECT_EQ(tokens, c.tokens);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, RunningTextCases,
    testing::Values(RunningCase {"vertical_lemmas",
                                 CorpusFormat::Vertical,
                                 TokenLayer::Lemma,
                                 "The rocks fell .\nA Rock fell",
                                 {"^The=the", "rocks=rock", "fell=fall", ".=.", "^A=a", "Rock=rock", "fell=fall"}},
                    // Both words of a multiword token span its form; SpaceAfter=No on the range holds for its
                    // last word.
                    RunningCase {"conllu_multiword_and_space_after",
                                 CorpusFormat::Conllu,
                                 TokenLayer::Lemma,
                                 "I don't know.\nKnow dont!",
                                 {"^I=I", "don't=do", "don't=not", "know=know", ".=.", "^Know=know", "dont=do",
                                  "dont=not", "!=!"}},
                    RunningCase {"tagged_tags",
                                 CorpusFormat::Tagged,
                                 TokenLayer::Tag,
                                 "The rocks fell .\nA Rock fell",
                                 {"^The=DT", "rocks=NNS", "fell=VBD", ".=.", "^A=DT", "Rock=NN", "fell=VBD"}}),
    [](const testing::TestParamInfo<RunningCase>& info) { return std::string(info.param.name); });

TEST(RunningText, FailsAsTheFormatDoes)
{
    const zz::Result<zz::RunningText> running
        = zz::readRunningText("1\tonly three\tfields\n", "bad.conllu", choice(CorpusFormat::Conllu, TokenLayer::Word));
    ASSERT_FALSE(running);
    EXPECT_EQ(running.error().code, zz::ErrorCode::InvalidAnnotation);
    EXPECT_NE(running.error().description.find("bad.conllu"), std::string::npos);
}

// The counts of a file's types as the run counts them.
std::map<std::string, std::int64_t> counted(const std::string& path, const zz::FormatChoice& format,
                                            const zz::Tokenizer& tokenizer)
{
    std::string text;
    zz::TypeTally tally;
    const zz::Result<zz::AnnotatedCounts> counts = zz::tallyAnnotatedFile(path, format, tokenizer, text, tally);
    EXPECT_TRUE(counts) << counts.error().message();
    std::map<std::string, std::int64_t> out;
    for (const zz::TypeTally::Entry& e : tally.entries())
        out[std::string(e.type())] = e.count;
    return out;
}

struct HitCase
{
    const char* name;
    CorpusFormat format;
    TokenLayer layer;
    zz::CountingUnit unit;
    bool ignoreCase;
    std::string keyword;
    // Each hit as "left|hit|right [value]", the context 6 characters wide.
    std::vector<std::string> hits;
    std::string file = "t";
};

class AnnotatedHits : public testing::TestWithParam<HitCase>
{
};

TEST_P(AnnotatedHits, FoundByValueAsOftenAsCounted)
{
    const HitCase& c = GetParam();
    testsupport::TempDir dir;
    const std::string path = dir.file(c.file);
    testsupport::writeAll(path, fixture(c.format, c.file));
    zz::TokenRules rules;
    rules.ignoreCase = c.ignoreCase;
    rules.unit = c.unit;
    rules.format = c.format;
    rules.layers = choice(c.format, c.layer).layers;
    const zz::Tokenizer tokenizer = zz::makeTokenizer(rules);
    const std::vector<std::string> files {path};
    std::atomic<bool> running {true};

    const zz::ConcordanceRequest request {files, c.keyword, 6, zz::formatChoice(rules)};
    std::vector<std::string> hits;
    const zz::Result<std::int64_t> found
        = zz::searchConcordance(request, tokenizer, 1, running, [&](zz::ConcordanceFile&& file) {
              EXPECT_FALSE(file.problem) << *file.problem;
              for (const zz::ConcordanceLine& line : file.lines) {
                  std::string shown = line.left;
                  shown += '|';
                  shown += line.hit;
                  shown += '|';
                  shown += line.right;
                  if (!line.value.empty()) {
                      shown += " [";
                      shown += line.value;
                      shown += ']';
                  }
                  hits.push_back(std::move(shown));
              }
          });
    ASSERT_TRUE(found) << found.error().message();
    EXPECT_EQ(hits, c.hits);

    // As many hits, and dispersion places, as the counting counts of the keyword.
    const std::string folded = zz::foldKeyword(c.keyword, tokenizer);
    const std::map<std::string, std::int64_t> counts = counted(path, zz::formatChoice(rules), tokenizer);
    const auto count = counts.find(folded);
    EXPECT_EQ(*found, count == counts.end() ? 0 : count->second);
    const zz::Result<std::vector<zz::KeywordPositions>> places
        = zz::keywordPositions(files, c.keyword, tokenizer, running, zz::formatChoice(rules));
    ASSERT_TRUE(places);
    ASSERT_EQ(places->size(), 1u);
    EXPECT_EQ(static_cast<std::int64_t>((*places)[0].indices.size()), *found);
    std::int64_t units = 0;
    for (const auto& [type, n] : counts)
        units += n;
    EXPECT_EQ((*places)[0].tokens, units);
}

using zz::CountingUnit;
constexpr CountingUnit kWords = CountingUnit::Words;
constexpr CountingUnit kPairs = CountingUnit::Sequences2;

INSTANTIATE_TEST_SUITE_P(
    Layers, AnnotatedHits,
    testing::Values(
        HitCase {"word_ignoring_case",
                 CorpusFormat::Vertical,
                 TokenLayer::Word,
                 kWords,
                 true,
                 "ROCK",
                 {"l . A |Rock| fell"}},
        HitCase {"word_minding_case", CorpusFormat::Vertical, TokenLayer::Word, kWords, false, "rock", {}},
        HitCase {"lemma",
                 CorpusFormat::Vertical,
                 TokenLayer::Lemma,
                 kWords,
                 true,
                 "rock",
                 {"The |rocks| fell  [rock]", "l . A |Rock| fell [rock]"}},
        HitCase {"lemma_minding_case", CorpusFormat::Vertical, TokenLayer::Lemma, kWords, false, "Rock", {}},
        HitCase {"tag", CorpusFormat::Vertical, TokenLayer::Tag, kWords, true, "nns", {"The |rocks| fell  [NNS]"}},
        HitCase {"tag_minding_case",
                 CorpusFormat::Tagged,
                 TokenLayer::Tag,
                 kWords,
                 false,
                 "VBD",
                 {"rocks |fell| . A R [VBD]", " Rock |fell| [VBD]"}},
        HitCase {"lemma_tag",
                 CorpusFormat::Vertical,
                 TokenLayer::LemmaTag,
                 kWords,
                 true,
                 "rock_nn",
                 {"l . A |Rock| fell [rock_NN]"}},
        // Each word of a multiword token is found at the token's form.
        HitCase {"conllu_word_within_a_multiword_token",
                 CorpusFormat::Conllu,
                 TokenLayer::Lemma,
                 kWords,
                 true,
                 "not",
                 {"I |don't| know. [not]", " Know |dont|! [not]"}},
        // The form "n't" holds a letter: it counts, and is shown within its multiword token.
        HitCase {"conllu_form", CorpusFormat::Conllu, TokenLayer::Word, kWords, true, "n't", {"I |don't| know."}},
        HitCase {"lemma_pair",
                 CorpusFormat::Vertical,
                 TokenLayer::Lemma,
                 kPairs,
                 true,
                 "rock fall",
                 {"The |rocks fell| . A R [rock fall]", "l . A |Rock fell| [rock fall]"}},
        HitCase {"conllu_pair_within_a_multiword_token",
                 CorpusFormat::Conllu,
                 TokenLayer::Lemma,
                 kPairs,
                 true,
                 "do not",
                 {"I |don't| know. [do not]", " Know |dont|! [do not]"}},
        // Across a sentence break, where the punctuation before it does not count either.
        HitCase {"pair_across_sentences", CorpusFormat::Vertical, TokenLayer::Lemma, kPairs, true, "fall a", {}},
        HitCase {"conllu_pair_across_sentences", CorpusFormat::Conllu, TokenLayer::Word, kPairs, true, "know know", {}},
        // XML: the token elements by their values, the words outside them by their forms.
        HitCase {"xml_lemma",
                 CorpusFormat::Xml,
                 TokenLayer::Lemma,
                 kWords,
                 true,
                 "rock",
                 {"The |rocks| fell  [rock]", "Stray |rock|: A Ro [rock]", "ck: A |Rock| fell  [rock]"},
                 "t.xml"},
        HitCase {"xml_tag",
                 CorpusFormat::Xml,
                 TokenLayer::Tag,
                 kWords,
                 false,
                 "VVD",
                 {"rocks |fell| . Str [VVD]", " Rock |fell|  [VVD]"},
                 "t.xml"},
        HitCase {"xml_word_pair",
                 CorpusFormat::Xml,
                 TokenLayer::Word,
                 kPairs,
                 true,
                 "rock a",
                 {"Stray |rock: A| Rock "},
                 "t.xml"},
        HitCase {
            "xml_pair_across_sentences", CorpusFormat::Xml, TokenLayer::Word, kPairs, true, "fell stray", {}, "t.xml"},
        HitCase {"html_as_plain_text",
                 CorpusFormat::Xml,
                 TokenLayer::Word,
                 kWords,
                 true,
                 "rock",
                 {"ll. A |Rock| fell "},
                 "t.html"},
        HitCase {"html_pair", CorpusFormat::Xml, TokenLayer::Word, kPairs, true, "fell a", {}, "t.html"}),
    [](const testing::TestParamInfo<HitCase>& info) { return std::string(info.param.name); });

// Word sequences of a vertical file count as those of the plain text it was made from, when each
// line of the plain text is one sentence: the punctuation left out, never joined across a line.
TEST(AnnotatedCounting, SequencesAsInThePlainTextLineBySentence)
{
    testsupport::TempDir dir;
    const std::string plain = "The holy ghost came, the holy ghost.\n\"Holy ghost\" went; Ghost holy\n";
    testsupport::writeAll(dir.file("plain.txt"), plain);
    testsupport::writeAll(dir.file("text.vrt"),
                          "<s>\nThe\nholy\nghost\ncame\n,\nthe\nholy\nghost\n.\n</s>\n"
                          "<s>\n\"\nHoly\nghost\n\"\nwent\n;\nGhost\nholy\n</s>\n");
    const zz::FormatChoice vertical {CorpusFormat::Vertical, {}};
    for (const CountingUnit unit : {CountingUnit::Sequences2, CountingUnit::Sequences2To3, CountingUnit::Words}) {
        SCOPED_TRACE(static_cast<int>(unit));
        zz::TokenRules rules;
        rules.unit = unit;
        const zz::Tokenizer tokenizer = zz::makeTokenizer(rules);
        std::string plainText;
        zz::TypeTally plainTally;
        const zz::Result<std::int64_t> plainTokens
            = zz::tallyCorpusFile(dir.file("plain.txt"), false, tokenizer, plainText, plainTally);
        ASSERT_TRUE(plainTokens);
        std::map<std::string, std::int64_t> expected;
        for (const zz::TypeTally::Entry& e : plainTally.entries())
            expected[std::string(e.type())] = e.count;
        EXPECT_EQ(counted(dir.file("text.vrt"), vertical, tokenizer), expected);
        std::string text;
        zz::TypeTally tally;
        const zz::Result<zz::AnnotatedCounts> counts
            = zz::tallyAnnotatedFile(dir.file("text.vrt"), vertical, tokenizer, text, tally);
        ASSERT_TRUE(counts);
        EXPECT_EQ(counts->tokens, *plainTokens);
    }
    // The pair across the sentence break ("ghost. / Holy") is not counted: only the one within.
    zz::TokenRules pairs;
    pairs.unit = CountingUnit::Sequences2;
    EXPECT_EQ(counted(dir.file("text.vrt"), vertical, zz::makeTokenizer(pairs)).at("ghost holy"), 1);
}

} // namespace
