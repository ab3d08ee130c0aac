// Word sequences as the unit: consecutive tokens within a line, joined by a space, counted, scored,
// found by the concordance and recorded as the run's unit.
#include "AnalysisTestSupport.h"
#include "concordance/Concordance.h"
#include "concordance/KeywordPositions.h"
#include "concordance/TextLocator.h"
#include "counting/CorpusReader.h"
#include "manifest/RunManifest.h"
#include "run/Analysis.h"

#include <atomic>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

using testsupport::readAll;
using testsupport::RecordingObserver;
using testsupport::settingsIn;
using testsupport::TempDir;
using testsupport::writeAll;

namespace {

using Counts = std::vector<std::pair<std::string, std::int64_t>>;

zz::Tokenizer sequenceTokenizer(unsigned shortest, unsigned longest, const char* definition = "[\\p{L}]+",
                                bool ignoreCase = true)
{
    zz::Tokenizer tokenizer(definition, ignoreCase);
    tokenizer.setSequences({shortest, longest});
    return tokenizer;
}

// The sequences of text in the order the counting first met them, with their counts.
Counts countedSequences(const std::string& text, const zz::Tokenizer& tokenizer, std::int64_t* total = nullptr)
{
    TempDir dir;
    writeAll(dir.file("t.txt"), text);
    zz::TypeCounts counts;
    const zz::Result<std::int64_t> tokens = zz::updateTypesDict(dir.file("t.txt"), false, tokenizer, counts);
    EXPECT_TRUE(tokens) << tokens.error().message();
    if (total)
        *total = tokens ? *tokens : -1;
    Counts out;
    for (const auto& [type, count] : counts)
        out.emplace_back(type, count);
    return out;
}

} // namespace

TEST(WordSequences, CountedWithinLinesOnly)
{
    struct Case
    {
        const char* name;
        std::string text;
        unsigned shortest, longest;
        Counts expected;
    };
    const Case cases[] = {
        {"pairs", "a b c", 2, 2, {{"a b", 1}, {"b c", 1}}},
        {"pairs and triples, each ending with its last word",
         "a b c d",
         2,
         3,
         {{"a b", 1}, {"b c", 1}, {"a b c", 1}, {"c d", 1}, {"b c d", 1}}},
        {"punctuation and case do not break a sequence", "The cat. the CAT", 2, 2, {{"the cat", 2}, {"cat the", 1}}},
        {"a line feed breaks it", "a b\nc d", 2, 2, {{"a b", 1}, {"c d", 1}}},
        {"so do CR LF, a lone CR, a form feed", "a b\r\nc d\re\ff", 2, 2, {{"a b", 1}, {"c d", 1}}},
        {"and the line and paragraph separators", "a b\u2028c d\u2029e \u0085f", 2, 2, {{"a b", 1}, {"c d", 1}}},
        {"a line too short gives none", "a\nb c\n\nd", 2, 3, {{"b c", 1}}},
        {"tabs and spaces do not break it", "a \t  b", 2, 2, {{"a b", 1}}},
        {"a text without two words", "a", 2, 4, {}},
    };
    for (const Case& c : cases) {
        std::int64_t total = 0;
        EXPECT_EQ(countedSequences(c.text, sequenceTokenizer(c.shortest, c.longest), &total), c.expected) << c.name;
        std::int64_t sum = 0;
        for (const auto& entry : c.expected)
            sum += entry.second;
        EXPECT_EQ(total, sum) << c.name << ": the text's size is its number of sequences";
    }
    // A definition PCRE2 runs, with one group: the group's text is the token.
    EXPECT_EQ(countedSequences("x1 y2, z3", sequenceTokenizer(2, 2, "([a-z])\\d", false)),
              (Counts {{"x y", 1}, {"y z", 1}}));
}

TEST(WordSequences, JoinerHandsOverTheSpansOfTheSubject)
{
    const std::string subject = "one two\nthree four five";
    zz::SequenceJoiner joiner({2, 3});
    joiner.start(subject);
    // The tokens as views into the subject, in two batches: a sequence reaches across batches.
    const std::vector<std::string_view> first {std::string_view(subject).substr(0, 3),
                                               std::string_view(subject).substr(4, 3),
                                               std::string_view(subject).substr(8, 5)};
    const std::vector<std::string_view> second {std::string_view(subject).substr(14, 4),
                                                std::string_view(subject).substr(19, 4)};
    std::vector<std::pair<std::string, std::string>> seen; // text, and the subject's bytes it spans
    const auto collect = [&](std::span<const std::string_view> texts, std::span<const zz::SequenceJoiner::Span> spans) {
        for (std::size_t i = 0; i < texts.size(); ++i)
            seen.emplace_back(std::string(texts[i]), subject.substr(spans[i].begin, spans[i].end - spans[i].begin));
    };
    joiner.add(first, collect);
    joiner.add(second, collect);
    const std::vector<std::pair<std::string, std::string>> expected {{"one two", "one two"},
                                                                     {"three four", "three four"},
                                                                     {"four five", "four five"},
                                                                     {"three four five", "three four five"}};
    EXPECT_EQ(seen, expected);
}

TEST(WordSequences, LocatedConcordedAndPlacedAsCounted)
{
    TempDir dir;
    // "holy ghost" twice within a line (the second with two spaces), once across a line break.
    const std::string text = "The Holy Ghost came.\nholy\nghost and the holy  ghost";
    writeAll(dir.file("t.txt"), text);
    const zz::Tokenizer tokenizer = sequenceTokenizer(2, 3);

    std::vector<std::pair<std::string, std::string>> located; // as counted, and as written
    std::string kept;
    const zz::Result<std::int64_t> total
        = zz::locateTokens(dir.file("t.txt"), tokenizer, kept, [&](const zz::LocatedToken& t) {
              located.emplace_back(std::string(t.token), kept.substr(t.begin, t.end - t.begin));
          });
    ASSERT_TRUE(total);
    // Line 1: 3 pairs and 2 triples; line 2: none; line 3: 4 pairs and 3 triples.
    EXPECT_EQ(*total, 12);
    ASSERT_EQ(located.size(), 12u);
    EXPECT_EQ(located[1], (std::pair<std::string, std::string> {"holy ghost", "Holy Ghost"}));
    EXPECT_EQ(located[2], (std::pair<std::string, std::string> {"the holy ghost", "The Holy Ghost"}));
    EXPECT_EQ(located[11], (std::pair<std::string, std::string> {"the holy ghost", "the holy  ghost"}));

    // The concordance finds the sequence typed with other spacing and capitals, word by word, with
    // the words on each side as sort keys; never across the line break.
    std::atomic<bool> running {true};
    std::vector<zz::ConcordanceLine> lines;
    const zz::ConcordanceRequest request {{dir.file("t.txt")}, "Holy   GHOST", 10};
    ASSERT_TRUE(zz::searchConcordance(request, tokenizer, 1, running, [&](zz::ConcordanceFile&& f) {
        lines.insert(lines.end(), f.lines.begin(), f.lines.end());
    }));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].hit, "Holy Ghost");
    EXPECT_EQ(lines[0].line, 1);
    EXPECT_EQ(lines[0].leftWord, "the");
    EXPECT_EQ(lines[0].rightWord, "came");
    EXPECT_EQ(lines[1].hit, "holy  ghost");
    EXPECT_EQ(lines[1].line, 3);
    EXPECT_EQ(lines[1].leftWord, "the");
    EXPECT_EQ(lines[1].rightWord, "");
    // A single word is no sequence the run counted.
    std::int64_t hits = -1;
    const zz::ConcordanceRequest word {{dir.file("t.txt")}, "holy", 10};
    hits = *zz::searchConcordance(word, tokenizer, 1, running, [](zz::ConcordanceFile&&) {});
    EXPECT_EQ(hits, 0);

    // The dispersion's places are the sequences' numbers among the file's sequences.
    const zz::Result<std::vector<zz::KeywordPositions>> positions
        = zz::keywordPositions({dir.file("t.txt")}, "the holy ghost", tokenizer, running);
    ASSERT_TRUE(positions);
    ASSERT_EQ(positions->size(), 1u);
    EXPECT_EQ((*positions)[0].tokens, 12);
    EXPECT_EQ((*positions)[0].indices, (std::vector<std::int64_t> {2, 11}));
}

TEST(WordSequences, RunScoresSequencesAgainstSequencesAndRecordsTheUnit)
{
    TempDir dir;
    writeAll(dir.file("t1.txt"), "in order to see\nin order to go\n");
    writeAll(dir.file("t2.txt"), "in order to stay and see\n");
    writeAll(dir.file("r.txt"), "to see in order\nsee to go\nstay in\n");
    zz::AnalysisSettings s = settingsIn(dir);
    s.loggerRunFile = dir.file("logger_run.json");
    s.tarFilenames = {dir.file("t1.txt"), dir.file("t2.txt")};
    s.refFilenames = {dir.file("r.txt")};
    s.threshold = zz::KeynessThreshold::None;
    s.unit = zz::CountingUnit::Sequences2;
    zz::Analysis analysis(s);
    RecordingObserver observer;
    analysis.run(observer);
    ASSERT_TRUE(observer.errors.empty()) << observer.errors[0];
    // r1 and r2 are the numbers of pairs: 3 + 3 + 5 in the target, 3 + 2 + 1 in the reference.
    ASSERT_EQ(observer.totals.size(), 1u);
    EXPECT_EQ(observer.totals[0].targetTokens, 11);
    EXPECT_EQ(observer.totals[0].referenceTokens, 6);
    ASSERT_FALSE(observer.keywordRows.empty());
    std::vector<std::string> keywords;
    for (const zz::KeywordRow& row : observer.keywordRows)
        keywords.push_back(row.keyword);
    EXPECT_NE(std::find(keywords.begin(), keywords.end(), "order to"), keywords.end());
    // "in order" is in both; "to go" is in the target once in 11 against once in 6: not key.
    EXPECT_EQ(std::find(keywords.begin(), keywords.end(), "to go"), keywords.end());
    // The ranking counts the key sequences of each file.
    ASSERT_EQ(observer.rankRows.size(), 2u);
    for (const zz::FileRankRow& row : observer.rankRows)
        EXPECT_GT(row.keyTokens, 0) << row.file.baseName;

    // The manifest records the unit; one from before sequences reads back as words.
    const zz::Result<zz::RunRecord> back = zz::readRunManifest(s.loggerRunFile);
    ASSERT_TRUE(back) << back.error().message();
    EXPECT_EQ(back->settings.unit, zz::CountingUnit::Sequences2);
    nlohmann::json j = nlohmann::json::parse(readAll(s.loggerRunFile));
    ASSERT_TRUE(j["settings"].contains("Unit"));
    EXPECT_EQ(j["settings"]["Unit"], "2-word sequences");
    j["settings"].erase("Unit");
    writeAll(s.loggerRunFile, j.dump(2));
    const zz::Result<zz::RunRecord> old = zz::readRunManifest(s.loggerRunFile);
    ASSERT_TRUE(old) << old.error().message();
    EXPECT_EQ(old->settings.unit, zz::CountingUnit::Words);
}
