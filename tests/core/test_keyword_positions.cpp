// Keyword positions for the dispersion plot: token places and counts as the run counts them, with
// and without case folding, files that cannot be read, and the stop flag.
#include "AnalysisTestSupport.h"
#include "concordance/KeywordPositions.h"

#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using testsupport::TempDir;
using testsupport::writeAll;

namespace {

// Runs zz::keywordPositions over small files in a temporary directory and checks the token count
// and the places of one keyword in each. The table cases build a tokenizer from their own pattern
// and case flag and search a single file. Two separate tests cover a list with a missing file in
// the middle and a running flag that is false before the search begins.
struct PositionCase
{
    const char* name;
    const char* text;
    const char* tokenDef;
    bool ignoreCase;
    const char* keyword;
    std::int64_t tokens;
    // Places count from 0 over all tokens, not bytes. The tokens of kText are The, cat, sat, THE,
    // Cat, and, the, dog, so "the" is at 0, 3, 6 when folded and only at 6 when case is kept.
    std::vector<std::int64_t> indices;
};

class KeywordPositionsIn : public testing::TestWithParam<PositionCase>
{
};

TEST_P(KeywordPositionsIn, CountsTokensAndPlacesTheKeyword)
{
    const PositionCase& c = GetParam();
    const zz::Tokenizer tokenizer(c.tokenDef, c.ignoreCase);
    std::atomic<bool> running {true};
    TempDir dir;
    writeAll(dir.file("t.txt"), c.text);
    const auto all = zz::keywordPositions({dir.file("t.txt")}, c.keyword, tokenizer, running);
    ASSERT_TRUE(all.ok());
    // Calling front() on an empty vector is undefined, so a wrong size has to end the test here.
    ASSERT_EQ(all->size(), 1u);
    const zz::KeywordPositions& p = all->front();
    EXPECT_FALSE(p.problem.has_value());
    EXPECT_EQ(p.tokens, c.tokens);
    EXPECT_EQ(p.indices, c.indices);
}

const char* const kText = "The cat sat. THE Cat and the dog";

// The non-ASCII literals are split before e and E because a hex escape takes in every hex digit
// after it. In emptyTokensTakeAPlace the digit matches outside the group, so the tokens are a, an
// empty one, b, a, and the second a is at 3, not 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeywordPositionsIn,
    testing::Values(PositionCase {"folded", kText, "[\\p{L}]+", true, "the", 8, {0, 3, 6}},
                    PositionCase {"foldedKeywordTypedInCapitals", kText, "[\\p{L}]+", true, "THE", 8, {0, 3, 6}},
                    PositionCase {"keptCase", kText, "[\\p{L}]+", false, "the", 8, {6}},
                    PositionCase {"keptCaseCapitalised", kText, "[\\p{L}]+", false, "The", 8, {0}},
                    PositionCase {"absent", kText, "[\\p{L}]+", true, "bird", 8, {}},
                    // Lower-casing changes the length of the text (ẞ is three bytes, ß two).
                    PositionCase {"foldedNonAscii",
                                  "\xE1\xBA\x9E stra\xC3\x9F"
                                  "e STRA\xE1\xBA\x9E"
                                  "E",
                                  "[\\p{L}]+",
                                  true,
                                  "stra\xC3\x9F"
                                  "e",
                                  3,
                                  {1, 2}},
                    // A group that took no part gives an empty token, which the run counts.
                    PositionCase {"emptyTokensTakeAPlace", "a 1 b a", "(\\p{L}+)|\\d+", false, "a", 4, {0, 3}},
                    PositionCase {"emptyText", "", "[\\p{L}]+", true, "the", 0, {}}),
    [](const testing::TestParamInfo<PositionCase>& info) { return std::string(info.param.name); });

TEST(KeywordPositions, UnreadableFileIsReportedInItsPlace)
{
    TempDir dir;
    writeAll(dir.file("a.txt"), "one two one");
    writeAll(dir.file("c.txt"), "two one");
    const zz::Tokenizer tokenizer("[\\p{L}]+", true);
    std::atomic<bool> running {true};
    // A missing file does not fail the whole call: its own entry carries the problem, and later
    // files are still searched and keep their place in the list.
    const auto all = zz::keywordPositions({dir.file("a.txt"), dir.file("missing.txt"), dir.file("c.txt")}, "one",
                                          tokenizer, running);
    ASSERT_TRUE(all.ok());
    ASSERT_EQ(all->size(), 3u);
    EXPECT_EQ((*all)[0].indices, (std::vector<std::int64_t> {0, 2}));
    EXPECT_EQ((*all)[0].tokens, 3);
    EXPECT_TRUE((*all)[1].problem.has_value());
    EXPECT_TRUE((*all)[1].indices.empty());
    EXPECT_EQ((*all)[2].indices, (std::vector<std::int64_t> {1}));
    EXPECT_EQ((*all)[2].tokens, 2);
}

TEST(KeywordPositions, StoppedSearchFails)
{
    TempDir dir;
    writeAll(dir.file("a.txt"), "one two one");
    const zz::Tokenizer tokenizer("[\\p{L}]+", true);
    // Being false before the call makes the outcome independent of timing: an error, not a partial
    // list.
    std::atomic<bool> running {false};
    const auto all = zz::keywordPositions({dir.file("a.txt")}, "one", tokenizer, running);
    ASSERT_FALSE(all.ok());
    EXPECT_EQ(all.error().code, zz::ErrorCode::Stopped);
}

} // namespace
