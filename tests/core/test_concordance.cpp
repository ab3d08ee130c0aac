// Keywords in context: the concordance finds exactly the tokens the run counts, cuts contexts at
// character boundaries, reports files it cannot search and stops when asked.
#include "AnalysisTestSupport.h"
#include "concordance/Concordance.h"
#include "concordance/TextLocator.h"
#include "run/Analysis.h"
#include "text/CaseFolding.h"
#include "text/TextDecoding.h"

#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <tuple>
#include <vector>

using testsupport::RecordingObserver;
using testsupport::settingsIn;
using testsupport::TempDir;
using testsupport::writeAll;

namespace {

std::vector<zz::ConcordanceFile> search(const std::vector<std::string>& files, const std::string& keyword,
                                        const zz::Tokenizer& tokenizer, int context = 60, unsigned threads = 2)
{
    std::atomic<bool> running {true};
    std::vector<zz::ConcordanceFile> out;
    const zz::ConcordanceRequest request {files, keyword, context};
    const zz::Result<std::int64_t> hits = zz::searchConcordance(
        request, tokenizer, threads, running, [&](zz::ConcordanceFile&& f) { out.push_back(std::move(f)); });
    EXPECT_TRUE(hits.ok());
    return out;
}

std::vector<zz::ConcordanceLine> allLines(const std::vector<zz::ConcordanceFile>& files)
{
    std::vector<zz::ConcordanceLine> lines;
    for (const zz::ConcordanceFile& f : files)
        lines.insert(lines.end(), f.lines.begin(), f.lines.end());
    return lines;
}

struct TokenCase
{
    const char* name;
    const char* tokenDef;
    bool ignoreCase;
};

// For every keyword of a run over texts whose lower-casing changes their length (ẞ, Σ at a word's
// end, letters of two and four bytes), with a byte-order mark and CR LF line ends: as many hits as
// the keyword's Freq, and every hit, lower-cased as the run does, is the keyword.
TEST(Concordance, HitsAreExactlyTheTokensTheRunCounts)
{
    TempDir dir;
    writeAll(dir.file("a.txt"),
             "\xEF\xBB\xBF"
             "Die STRAẞE und die Straße.\r\nΟΔΟΣ οδός ΟΔΟΣ.\r\nÄrger ärger 𝐀bc\r\n");
    writeAll(dir.file("b.txt"), "die Ärger's straße ǅemal DIE\n\nmore die\n");
    writeAll(dir.file("c.txt"), "");
    const std::vector<TokenCase> cases {
        {"default, ignoring case", "[\\p{L}]+", true},
        {"default, keeping case", "[\\p{L}]+", false},
        {"one capturing group", "(\\p{L}+)(?:'s)?", true},
        {"one capturing group, keeping case", "(\\p{L}+)(?:'s)?", false},
    };
    for (const TokenCase& c : cases) {
        zz::AnalysisSettings s = settingsIn(dir);
        s.tarFilenames = {dir.file("a.txt"), dir.file("b.txt"), dir.file("c.txt")};
        s.tabIndex = zz::AnalysisMode::KeywordList;
        // Every token of the target is a keyword of the run: the keyword list is the target itself.
        s.keywordFilenames = {dir.file("a.txt"), dir.file("b.txt")};
        s.tokenDef = c.tokenDef;
        s.ignoreCase = c.ignoreCase;
        RecordingObserver observer;
        zz::Analysis analysis(s);
        analysis.run(observer);
        ASSERT_TRUE(observer.errors.empty()) << c.name << ": " << observer.errors[0];
        ASSERT_GE(observer.keywordRows.size(), 8u) << c.name;

        const zz::Tokenizer tokenizer(c.tokenDef, c.ignoreCase);
        for (const zz::KeywordRow& row : observer.keywordRows) {
            const std::vector<zz::ConcordanceLine> lines = allLines(search(s.tarFilenames, row.keyword, tokenizer));
            EXPECT_EQ(static_cast<std::int64_t>(lines.size()), row.freq) << c.name << ": " << row.keyword;
            for (const zz::ConcordanceLine& line : lines) {
                EXPECT_EQ(zz::foldKeyword(line.hit, tokenizer), row.keyword) << c.name;
                for (const std::string* text : {&line.left, &line.hit, &line.right})
                    EXPECT_TRUE(zz::isValidUtf8(*text)) << c.name << ": " << *text;
            }
        }
    }
}

struct ContextCase
{
    const char* name;
    std::string text;
    const char* keyword;
    int width;
    std::int64_t line;
    const char* left;
    const char* hit;
    const char* right;
};

// Contexts of a few characters: whole characters of one to four bytes, a CR LF pair counted as one
// character and written as one space, tabs as spaces, the text's ends.
TEST(Concordance, ContextsAreCutAtCharacterBoundaries)
{
    const std::vector<ContextCase> cases {
        {"ascii", "one two three", "two", 3, 1, "ne ", "two", " th"},
        {"two-byte letters", "äöü Wort éèê", "wort", 3, 1, "öü ", "Wort", " éè"},
        {"four-byte letters", "𝐀𝐁 key 𝐂𝐃", "key", 2, 1, "𝐁 ", "key", " 𝐂"},
        {"CR LF as one character", "a\r\nkey\r\nb", "key", 2, 2, "a ", "key", " b"},
        {"tab and LF", "x\ty\nkey\tz", "key", 4, 2, "x y ", "key", " z"},
        {"text's ends", "key", "key", 60, 1, "", "key", ""},
        {"lone CR ends a line", "a\rb\rkey", "key", 1, 3, " ", "key", ""},
        {"no context", "a key b", "key", 0, 1, "", "key", ""},
    };
    const zz::Tokenizer tokenizer("[\\p{L}]+", true);
    for (const ContextCase& c : cases) {
        zz::Result<std::vector<zz::ConcordanceLine>> lines
            = zz::concordanceIn(c.text, 0, c.keyword, c.width, tokenizer);
        ASSERT_TRUE(lines.ok());
        ASSERT_EQ(lines->size(), 1u) << c.name;
        const zz::ConcordanceLine& l = (*lines)[0];
        EXPECT_EQ(l.line, c.line) << c.name;
        EXPECT_EQ(l.left, c.left) << c.name;
        EXPECT_EQ(l.hit, c.hit) << c.name;
        EXPECT_EQ(l.right, c.right) << c.name;
    }
}

TEST(Concordance, NearestWordsOnEachSideAreTheSortKeys)
{
    const zz::Tokenizer tokenizer("[\\p{L}]+", true);
    zz::Result<std::vector<zz::ConcordanceLine>> lines
        = zz::concordanceIn("Key one, KEY key. Two key", 0, "key", 10, tokenizer);
    ASSERT_TRUE(lines.ok());
    ASSERT_EQ(lines->size(), 4u);
    const std::vector<std::pair<std::string, std::string>> expected {
        {"", "one"}, {"one", "key"}, {"key", "two"}, {"two", ""}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ((*lines)[i].leftWord, expected[i].first) << i;
        EXPECT_EQ((*lines)[i].rightWord, expected[i].second) << i;
    }
}

// A file that has vanished or does not decode gives its line and the search goes on.
TEST(Concordance, FilesThatCannotBeSearchedAreReportedInTheirPlace)
{
    TempDir dir;
    writeAll(dir.file("a.txt"), "key");
    writeAll(dir.file("bad.txt"), "\xFF\xDC\x81\x81");
    writeAll(dir.file("c.txt"), "key key");
    const std::vector<std::string> files {dir.file("a.txt"), dir.file("gone.txt"), dir.file("bad.txt"),
                                          dir.file("c.txt")};
    const zz::Tokenizer tokenizer("[\\p{L}]+", true);
    const std::vector<zz::ConcordanceFile> result = search(files, "KEY", tokenizer);
    ASSERT_EQ(result.size(), 4u);
    EXPECT_EQ(result[0].lines.size(), 1u);
    ASSERT_TRUE(result[1].problem.has_value());
    EXPECT_NE(result[1].problem->find("Unable to read file: " + files[1]), std::string::npos) << *result[1].problem;
    ASSERT_TRUE(result[2].problem.has_value());
    EXPECT_NE(result[2].problem->find("Unable to decode file: " + files[2]), std::string::npos) << *result[2].problem;
    EXPECT_EQ(result[2].problem->find('\n'), std::string::npos);
    EXPECT_EQ(result[3].lines.size(), 2u);
    EXPECT_EQ(result[3].lines[1].file, 3u);
}

// Cancelling: no file is reported after the stop, and a search inside a large text gives up.
TEST(Concordance, CancellingStopsTheSearch)
{
    TempDir dir;
    std::vector<std::string> files;
    for (int i = 0; i < 20; ++i) {
        files.push_back(dir.file("f" + std::to_string(i) + ".txt"));
        writeAll(files.back(), "key and key");
    }
    const zz::Tokenizer tokenizer("[\\p{L}]+", true);
    std::atomic<bool> running {true};
    int reported = 0;
    const zz::ConcordanceRequest request {files, "key", 60};
    const zz::Result<std::int64_t> hits
        = zz::searchConcordance(request, tokenizer, 2, running, [&](zz::ConcordanceFile&&) {
              if (++reported == 3)
                  running.store(false);
          });
    ASSERT_FALSE(hits.ok());
    EXPECT_EQ(hits.error().code, zz::ErrorCode::Stopped);
    EXPECT_EQ(reported, 3);

    // A definition that PCRE2 runs (not the letter scanner), over 8 MB: the stop is seen between
    // its searches.
    const zz::Tokenizer slow("(?:\\p{L}|\\p{N})+", true);
    std::string big;
    for (int i = 0; i < 1'000'000; ++i)
        big += "key foo ";
    std::atomic<bool> stopped {false};
    const zz::Result<std::vector<zz::ConcordanceLine>> lines = zz::concordanceIn(big, 0, "key", 60, slow, &stopped);
    ASSERT_FALSE(lines.ok());
    EXPECT_EQ(lines.error().code, zz::ErrorCode::Stopped);
}

} // namespace

// A text of many lower-casing blocks, most of them ASCII and a few with characters whose
// lower-casing changes their length: the located tokens are the run's, in order, and each token's
// place, lower-cased, is the token.
TEST(TextLocator, BlocksOfAsciiAndOtherTextMapTokensToTheirPlaces)
{
    std::string text;
    for (int k = 0; k < 40000; ++k) {
        text += k % 5000 == 17 ? "\xE2\x84\xAA"
                                 "ELVIN ΟΔΟΣ ẞTRASSE "
                               : "Word and MORE ";
        if (k % 7 == 0)
            text += "\n";
    }
    const zz::Tokenizer tokenizer("[\\p{L}]+", true);
    const std::vector<std::string> expected = tokenizer.tokenizeText(text);
    std::vector<std::string> located;
    bool placesMatch = true;
    const zz::Result<std::int64_t> count = zz::locateTokensIn(text, tokenizer, [&](const zz::LocatedToken& t) {
        located.emplace_back(t.token);
        placesMatch = placesMatch && zz::toLowerFull(text.substr(t.begin, t.end - t.begin)) == t.token;
    });
    ASSERT_TRUE(count.ok());
    EXPECT_EQ(*count, static_cast<std::int64_t>(expected.size()));
    EXPECT_EQ(located, expected);
    EXPECT_TRUE(placesMatch);
}

// Characters whose lower-casing lengthens the text (Ⱥ, one byte more) and shortens it (the Ohm and
// Kelvin signs, one and two bytes fewer) by as much in all: the places still move between them.
TEST(TextLocator, ChangesOfLengthThatCancelOutStillMoveThePlaces)
{
    const zz::Tokenizer tokenizer("[\\p{L}]+", true);
    for (const std::string text :
         {"\xC8\xBA \xE2\x84\xA6 d\xC3\xA9j\xC3\xA0", "\xE2\x84\xAA\xC8\xBA\xC8\xBA word \xE2\x84\xA6x"}) {
        std::vector<std::string> located;
        const zz::Result<std::int64_t> count = zz::locateTokensIn(text, tokenizer, [&](const zz::LocatedToken& t) {
            located.emplace_back(t.token);
            EXPECT_EQ(zz::toLowerFull(text.substr(t.begin, t.end - t.begin)), t.token) << text;
        });
        ASSERT_TRUE(count.ok());
        EXPECT_EQ(located, tokenizer.tokenizeText(text));
    }
}

// A definition that takes the combining dot of İ's lower-case form i̇ as a token of its own: both
// tokens lie in İ's bytes, neither in none.
TEST(TextLocator, ATokenThatBeginsInsideALowerCasedCharacterKeepsTheCharacter)
{
    const zz::Tokenizer tokenizer("\\p{L}|\\p{M}", true);
    const std::string text = "a\xC4\xB0"
                             "b";
    std::vector<std::tuple<std::string, std::size_t, std::size_t>> located;
    const zz::Result<std::int64_t> count = zz::locateTokensIn(
        text, tokenizer, [&](const zz::LocatedToken& t) { located.emplace_back(t.token, t.begin, t.end); });
    ASSERT_TRUE(count.ok());
    const std::vector<std::tuple<std::string, std::size_t, std::size_t>> expected {
        {"a", 0, 1}, {"i", 1, 3}, {"\xCC\x87", 1, 3}, {"b", 3, 4}};
    EXPECT_EQ(located, expected);
}
