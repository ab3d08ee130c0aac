// Counting types from running text, frequency lists and keyword-list files.
#include "AnalysisTestSupport.h"
#include "TestConfig.h"
#include "counting/CorpusReader.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<std::string, std::int64_t>>;

const std::string kDataDir = ZIZEZIR_TEST_DATA_DIR;
// One or more Unicode letters form a token. Digits, spaces and punctuation separate tokens, while
// "Grüße" stays in one piece.
const char* const kDefault = "[\\p{L}]+";

// Copies the counts in the order in which the container gives them. Comparing the result therefore
// checks the order of the types as well as their numbers.
Pairs pairsOf(const zz::TypeCounts& counts)
{
    Pairs pairs;
    for (const auto& [type, count] : counts)
        pairs.emplace_back(type, count);
    return pairs;
}

TEST(CountTypes, AddsOnePerTokenInOrderOfFirstAppearance)
{
    zz::TypeCounts counts;
    // Gives the container a type before the call. Its count must grow from 5 to 6, and it must
    // keep its first place although "b" and "a" come earlier in the tokens.
    counts.slot("old") = 5;
    zz::countTypes({"b", "a", "old", "b", ""}, counts);
    // The empty token is counted like any other; countTypes does not filter what it is given.
    EXPECT_EQ(pairsOf(counts), (Pairs {{"old", 6}, {"b", 2}, {"a", 1}, {"", 1}}));
}

// ---- Frequency lists in memory ------------------------------------------------------------

struct ListCase
{
    const char* name;
    // Text that is already decoded, so these cases test the row parser without the file reading
    // and decoding in front of it.
    std::string text;
    Pairs expected;
    // Sum of the frequencies of all rows, with negative ones subtracted: "NegativeSubtracts" gives
    // -2 + 0 + 5 - 3 = 0.
    std::int64_t total;
};

class ParseList : public testing::TestWithParam<ListCase>
{
};

TEST_P(ParseList, CountsRows)
{
    zz::TypeCounts counts;
    // The file name serves for error messages only; no file of that name is opened.
    const auto total = zz::parseFrequencyList(GetParam().text, "list.tsv", counts);
    ASSERT_TRUE(total.ok()) << total.error().message();
    EXPECT_EQ(*total, GetParam().total);
    EXPECT_EQ(pairsOf(counts), GetParam().expected);
}

// A row holds three tab-separated fields, with the frequency second and the type third. Tabs after
// the second one belong to the type, as in "of\tcourse", but tabs at the end of the line are
// removed first, so "#\t\t" is still a comment. A count may dip below 0 on the way: "a" goes -2,
// 3, 0. Spaces around the number may be Unicode ones. "EveryTerminator" ends ten rows in ten
// different ways, with CR LF as one terminator, and leaves the eleventh unended; \x1f ends no
// line.
INSTANTIATE_TEST_SUITE_P(
    FrequencyList, ParseList,
    testing::Values(
        ListCase {"Empty", "", {}, 0},
        ListCase {"ThirdFieldKeepsTabsSpacesAndCase",
                  "1\t10\tthe\n# comment\n2\t5\tof\tcourse\n3\t1\t The End\n",
                  {{"the", 10}, {"of\tcourse", 5}, {" The End", 1}},
                  16},
        ListCase {"SameTypeAddsUp", "1\t2\ta\n2\t3\tb\n3\t4\ta", {{"a", 6}, {"b", 3}}, 9},
        ListCase {"ZeroEntersAndMinusZeroIsZero", "1\t0\tz\n2\t5\ta\n3\t -0 \ta\n", {{"z", 0}, {"a", 5}}, 5},
        // A negative frequency subtracts, before or after the rows it takes from.
        ListCase {"NegativeSubtracts", "1\t-2\ta\n2\t0\tz\n3\t5\ta\n4\t-3\ta\n", {{"a", 0}, {"z", 0}}, 0},
        ListCase {
            "SignsAndSpaces", "1\t+7\ta\n2\t 7 \tb\n3\t\u00A0\u30008\u2003\tc\n", {{"a", 7}, {"b", 7}, {"c", 8}}, 22},
        ListCase {
            "Int64Max", "1\t9223372036854775807\tmax\n2\t0\tnone\n", {{"max", INT64_MAX}, {"none", 0}}, INT64_MAX},
        ListCase {"TrailingTabsRemoved", "1\t2\ta\t\t\n", {{"a", 2}}, 2},
        ListCase {"CommentAfterTabRemoval", "#\t\t\n1\t1\ta", {{"a", 1}}, 1},
        ListCase {"EveryTerminator",
                  "1\t1\ta\r\n1\t1\tb\r1\t1\tc\v1\t1\td\f1\t1\te\x1c"
                  "1\t1\tf\x1d"
                  "1\t1\tg\x1e"
                  "1\t1\th\u0085"
                  "1\t1\ti\u2028"
                  "1\t1\tj\u2029"
                  "1\t1\tk",
                  {{"a", 1},
                   {"b", 1},
                   {"c", 1},
                   {"d", 1},
                   {"e", 1},
                   {"f", 1},
                   {"g", 1},
                   {"h", 1},
                   {"i", 1},
                   {"j", 1},
                   {"k", 1}},
                  11},
        ListCase {"UnitSeparatorIsNoTerminator",
                  "1\t1\ta\x1f"
                  "b\n",
                  {{"a\x1f"
                    "b",
                    1}},
                  1}),
    [](const auto& info) { return std::string(info.param.name); });

// Bad list files, undecodable bytes included, each read as a corpus file would be.
struct ListErrorCase
{
    const char* name;
    // Written to the file as it stands. The value is built from a literal, which ends at the first
    // zero byte, so a case cannot contain one.
    std::string bytes;
    zz::ErrorCode code;
    std::string description; // {0}: the file's path
};

class ParseListFails : public testing::TestWithParam<ListErrorCase>
{
};

TEST_P(ParseListFails, WithExactDescription)
{
    const auto& c = GetParam();
    const testsupport::TempDir dir;
    const std::string path = dir.file("list.tsv");
    // The case goes through a real file and updateTypesDict, so decoding errors and row errors are
    // reported by the same route.
    testsupport::writeAll(path, c.bytes);
    // The call requires a tokenizer, but the list format does not use it.
    const zz::Tokenizer tokenizer(kDefault, false);
    zz::TypeCounts counts;
    const auto total = zz::updateTypesDict(path, true, tokenizer, counts);
    ASSERT_FALSE(total.ok());
    EXPECT_EQ(total.error().code, c.code);
    // The path differs from run to run, so it is put in for {0} before the exact comparison.
    EXPECT_EQ(total.error().description, testsupport::withPath(c.description, path));
    // For the detail only the path is checked, not the rest of its wording.
    EXPECT_NE(total.error().detail.find(path), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    FrequencyList, ParseListFails,
    testing::Values(ListErrorCase {"EmptyLine", "1\t10\tthe\n\n2\t5\tof\n", zz::ErrorCode::InvalidListRow,
                                   "Invalid list-format row in {0} at line 2: "},
                    ListErrorCase {"CrLfIsOneTerminator", "1\t1\ta\r\n\r\n", zz::ErrorCode::InvalidListRow,
                                   "Invalid list-format row in {0} at line 2: "},
                    ListErrorCase {"OnlyTerminator", "\n", zz::ErrorCode::InvalidListRow,
                                   "Invalid list-format row in {0} at line 1: "},
                    ListErrorCase {"OneTab", "1\t5\n", zz::ErrorCode::InvalidListRow,
                                   "Invalid list-format row in {0} at line 1: 1\t5"},
                    ListErrorCase {"TrailingTabLeavesTwoFields", "3\t7\t\n", zz::ErrorCode::InvalidListRow,
                                   "Invalid list-format row in {0} at line 1: 3\t7"},
                    ListErrorCase {"CommentsAreCounted", "# c\n1\t1\ta\nword\n", zz::ErrorCode::InvalidListRow,
                                   "Invalid list-format row in {0} at line 3: word"},
                    ListErrorCase {"IndentedHashIsNoComment", " # c\n", zz::ErrorCode::InvalidListRow,
                                   "Invalid list-format row in {0} at line 1:  # c"},
                    ListErrorCase {"Decimal", "1\t2\tok\n1\t3.5\tword\n", zz::ErrorCode::InvalidFrequency,
                                   "Invalid frequency in {0} at line 2: '3.5' is not a whole number"},
                    ListErrorCase {"Letters", "1\tabc\tword\n", zz::ErrorCode::InvalidFrequency,
                                   "Invalid frequency in {0} at line 1: 'abc' is not a whole number"},
                    ListErrorCase {"EmptyField", "1\t\tword\n", zz::ErrorCode::InvalidFrequency,
                                   "Invalid frequency in {0} at line 1: '' is not a whole number"},
                    ListErrorCase {"PlusAlone", "1\t+\tword\n", zz::ErrorCode::InvalidFrequency,
                                   "Invalid frequency in {0} at line 1: '+' is not a whole number"},
                    ListErrorCase {"SignAlone", "1\t - \tword\n", zz::ErrorCode::InvalidFrequency,
                                   "Invalid frequency in {0} at line 1: ' - ' is not a whole number"},
                    ListErrorCase {"SpaceAfterSign", "1\t- 3\tword\n", zz::ErrorCode::InvalidFrequency,
                                   "Invalid frequency in {0} at line 1: '- 3' is not a whole number"},
                    ListErrorCase {"Underscores", "1\t1_000\tword\n", zz::ErrorCode::InvalidFrequency,
                                   "Invalid frequency in {0} at line 1: '1_000' is not a whole number"},
                    ListErrorCase {"TooLarge", "1\t99999999999999999999\tword\n", zz::ErrorCode::InvalidFrequency,
                                   "Frequency out of range in {0} at line 1: '99999999999999999999'"},
                    ListErrorCase {"TooSmall", "1\t-9223372036854775809\tword\n", zz::ErrorCode::InvalidFrequency,
                                   "Frequency out of range in {0} at line 1: '-9223372036854775809'"},
                    // A count below 0 would give negative keyness and effect sizes; it is told at
                    // the type's last subtraction.
                    ListErrorCase {"CountBelowZero", "1\t5\tok\n2\t-4\tword\n", zz::ErrorCode::InvalidFrequency,
                                   "Invalid frequency in {0} at line 2: '-4' takes the count of 'word' below 0 (-4 "
                                   "in all)"},
                    ListErrorCase {"CountBelowZeroAfterSeveralRows", "1\t-1\tb\n2\t5\ta\n3\t-3\ta\n4\t-4\ta\n5\t1\tb\n",
                                   zz::ErrorCode::InvalidFrequency,
                                   "Invalid frequency in {0} at line 4: '-4' takes the count of 'a' below 0 (-2 in "
                                   "all)"},
                    ListErrorCase {"TotalOverflows", "1\t9223372036854775807\ta\n2\t1\tb\n",
                                   zz::ErrorCode::InvalidFrequency, "Frequency out of range in {0} at line 2: '1'"},
                    ListErrorCase {"Undecodable", "1\t2\t\xFF\x81\n", zz::ErrorCode::DecodeFailed,
                                   "The file is not UTF-8, UTF-16, Windows-1252 or ASCII text (byte 0xff at offset 4 "
                                   "is not ASCII): Unable to decode file: {0}"}),
    [](const auto& info) { return std::string(info.param.name); });

// Within one file the total outgrows 64 bits first; a type's own count can do so only together with
// the counts it already had.
TEST(ParseListFails, TypeCountBeyondSixtyFourBitsWithEarlierCounts)
{
    zz::TypeCounts counts;
    // Leaves room for 5 more. The file's own total is only 5 + 6 = 11, so it is adding 6 to this
    // earlier count that passes the limit.
    counts.slot("a") = INT64_MAX - 5;
    const auto total = zz::parseFrequencyList("1\t5\tb\n2\t6\ta\n", "d/list.tsv", counts);
    ASSERT_FALSE(total.ok());
    EXPECT_EQ(total.error().code, zz::ErrorCode::InvalidFrequency);
    // The row that could not be added is named, with its frequency as written, just as when the
    // total overflows.
    EXPECT_EQ(total.error().description, "Frequency out of range in d/list.tsv at line 2: '6'");
}

// ---- Corpus files ---------------------------------------------------------------------------

std::string decodingFile(const char* name)
{
    return kDataDir + "/decoding/" + name;
}
std::string listFile(const char* name)
{
    return kDataDir + "/lists/" + name;
}

// One file of running text and the tokens it must yield, in order of first appearance. The
// ignoreCase flag goes to the tokenizer, so expected must be in lower case where it is set.
struct TextFileCase
{
    const char* name;
    std::string path;
    bool ignoreCase;
    Pairs expected;
};

class RunningTextFile : public testing::TestWithParam<TextFileCase>
{
};

TEST_P(RunningTextFile, CountsTokens)
{
    const auto& c = GetParam();
    const zz::Tokenizer tokenizer(kDefault, c.ignoreCase);
    zz::TypeCounts counts;
    const auto total = zz::updateTypesDict(c.path, false, tokenizer, counts);
    ASSERT_TRUE(total.ok()) << total.error().message();
    EXPECT_EQ(pairsOf(counts), c.expected);
    // The total must equal the sum of the expected counts. This holds only because counts starts
    // out empty; earlier counts would not be part of the total.
    std::int64_t sum = 0;
    for (const auto& [type, n] : c.expected)
        sum += n;
    EXPECT_EQ(*total, sum);
}

// The same words must result whatever the encoding. A byte order mark must not stick to the first
// token: "Grüße" is the same type with and without it. A character cut off at the end of the file
// is dropped without an error, and an empty file is a valid corpus with a total of 0.
INSTANTIATE_TEST_SUITE_P(
    Corpus, RunningTextFile,
    testing::Values(
        TextFileCase {"Utf8", decodingFile("utf8_plain.txt"), false, {{"Grüße", 1}, {"aus", 1}, {"Köln", 1}}},
        TextFileCase {"Utf8WithMarkSame", decodingFile("utf8_bom.txt"), false, {{"Grüße", 1}, {"aus", 1}, {"Köln", 1}}},
        TextFileCase {"CutCharacterDropped", decodingFile("utf8_truncated.txt"), false, {{"Käse", 1}}},
        TextFileCase {"Windows1252", decodingFile("cp1252_cafe.txt"), true, {{"café", 1}, {"ok", 1}}},
        TextFileCase {"Utf16Le", decodingFile("utf16le_bom.txt"), false, {{"Hallo", 1}, {"Welt", 1}}},
        TextFileCase {"Utf16Be", decodingFile("utf16be_bom.txt"), true, {{"hallo", 1}, {"welt", 1}}},
        TextFileCase {"Step3AfterUtf8Fails", decodingFile("unpaired_surrogate.bin"), false, {{"a", 1}, {"Üb", 1}}},
        TextFileCase {"Empty", decodingFile("empty.txt"), false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RunningTextFile, MatchFailureCountsNothing)
{
    // A definition that matches "x" twice and then runs into the backtracking limit.
    const zz::Tokenizer tokenizer("x|(?:a|aa)+$", false);
    zz::TypeCounts counts;
    // An earlier count shows that a failed match neither adds to the container nor clears it.
    counts.slot("x") = 1;
    const std::string path = testing::TempDir() + "zz_catastrophic.txt";
    {
        // Binary mode keeps the C library from changing any bytes on the way to the disk.
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        // The final "!" keeps $ from matching after the run of a's. The pattern can split that run
        // into ones and twos in a huge number of ways and tries them in turn until the limit stops
        // it. The two x's in front have matched by then.
        const std::string text = "x x " + std::string(100000, 'a') + "!";
        std::fwrite(text.data(), 1, text.size(), f);
        // The file must be closed before it is read below, because buffered text may not have
        // reached the disk until then.
        std::fclose(f);
    }
    const auto total = zz::updateTypesDict(path, false, tokenizer, counts);
    // Deleted before the assertions, so that a failing one does not leave the file behind.
    std::remove(path.c_str());
    // Hitting the limit is not reported as an error: the file counts as having no tokens, and the
    // two matches already found are discarded.
    ASSERT_TRUE(total.ok());
    EXPECT_EQ(*total, 0);
    EXPECT_EQ(pairsOf(counts), (Pairs {{"x", 1}}));
}

TEST(RunningTextFile, AccumulatesAcrossFilesInFirstAppearanceOrder)
{
    const zz::Tokenizer tokenizer(kDefault, false);
    zz::TypeCounts counts;
    ASSERT_TRUE(zz::updateTypesDict(decodingFile("utf16le_bom.txt"), false, tokenizer, counts).ok());
    ASSERT_TRUE(zz::updateTypesDict(decodingFile("cp1252_cafe.txt"), false, tokenizer, counts).ok());
    ASSERT_TRUE(zz::updateTypesDict(decodingFile("utf16be_bom.txt"), false, tokenizer, counts).ok());
    // The third file repeats the words of the first. Their counts rise to 2 and they keep their
    // places ahead of "Café" and "ok", which came in with the second file. Case is kept here
    // because the tokenizer does not fold.
    EXPECT_EQ(pairsOf(counts), (Pairs {{"Hallo", 2}, {"Welt", 2}, {"Café", 1}, {"ok", 1}}));
}

// A file that cannot be counted. The listFormat flag selects how it is read, and description is
// the complete text with the path already in it.
struct FileErrorCase
{
    const char* name;
    std::string path;
    bool listFormat;
    zz::ErrorCode code;
    std::string description;
};

class CorpusFileFails : public testing::TestWithParam<FileErrorCase>
{
};

TEST_P(CorpusFileFails, WithDescription)
{
    const auto& c = GetParam();
    const zz::Tokenizer tokenizer(kDefault, false);
    zz::TypeCounts counts;
    const auto total = zz::updateTypesDict(c.path, c.listFormat, tokenizer, counts);
    ASSERT_FALSE(total.ok());
    EXPECT_EQ(total.error().code, c.code);
    EXPECT_EQ(total.error().description, c.description);
    // The detail must not be empty, but its content is left open.
    EXPECT_FALSE(total.error().detail.empty());
}

// A missing file gives the same message in both formats, and a folder given as a file is a read
// failure as well. Decoding comes before row parsing, so the undecodable file fails with
// DecodeFailed even when read as a list. The remaining cases repeat row errors with stored files,
// to check that the real path and line reach the message.
INSTANTIATE_TEST_SUITE_P(
    Corpus, CorpusFileFails,
    testing::Values(FileErrorCase {"Missing", listFile("absent.tsv"), false, zz::ErrorCode::ReadFailed,
                                   "Unable to read file: " + listFile("absent.tsv")},
                    FileErrorCase {"MissingList", listFile("absent.tsv"), true, zz::ErrorCode::ReadFailed,
                                   "Unable to read file: " + listFile("absent.tsv")},
                    FileErrorCase {"Folder", kDataDir + "/lists", false, zz::ErrorCode::ReadFailed,
                                   "Unable to read file: " + kDataDir + "/lists"},
                    FileErrorCase {"Undecodable", decodingFile("undecodable.bin"), true, zz::ErrorCode::DecodeFailed,
                                   "The file is not UTF-8, UTF-16, Windows-1252 or ASCII text (byte 0xff at offset 0 "
                                   "is not ASCII): Unable to decode file: "
                                       + decodingFile("undecodable.bin")},
                    FileErrorCase {"EmptySecondLine", listFile("empty_second_line.tsv"), true,
                                   zz::ErrorCode::InvalidListRow,
                                   "Invalid list-format row in " + listFile("empty_second_line.tsv") + " at line 2: "},
                    FileErrorCase {"TrailingTab", listFile("trailing_tab.tsv"), true, zz::ErrorCode::InvalidListRow,
                                   "Invalid list-format row in " + listFile("trailing_tab.tsv") + " at line 1: 3\t7"},
                    FileErrorCase {"Decimal", listFile("decimal_freq.tsv"), true, zz::ErrorCode::InvalidFrequency,
                                   "Invalid frequency in " + listFile("decimal_freq.tsv")
                                       + " at line 1: '1.5' is not a whole number"},
                    FileErrorCase {"TooLarge", listFile("huge_freq.tsv"), true, zz::ErrorCode::InvalidFrequency,
                                   "Frequency out of range in " + listFile("huge_freq.tsv")
                                       + " at line 1: '99999999999999999999'"}),
    [](const auto& info) { return std::string(info.param.name); });

// A stored list file with the rows it must yield and the sum of their frequencies.
struct ListFileCase
{
    const char* name;
    std::string path;
    Pairs expected;
    std::int64_t total;
};

class ListFile : public testing::TestWithParam<ListFileCase>
{
};

TEST_P(ListFile, CountsRowsWithoutFoldingOrTokenising)
{
    // Case folding and the definition belong to running text only.
    const zz::Tokenizer tokenizer("[a-z]", true);
    zz::TypeCounts counts;
    const auto total = zz::updateTypesDict(GetParam().path, true, tokenizer, counts);
    ASSERT_TRUE(total.ok()) << total.error().message();
    EXPECT_EQ(*total, GetParam().total);
    // Had the tokenizer been applied, "the" would have fallen apart into t, h and e, and "Apple"
    // would have lost its capital.
    EXPECT_EQ(pairsOf(counts), GetParam().expected);
}

// The UTF-16 file begins with a comment: it is recognised only if the byte order mark is gone
// before the line is tested for "#". In "Basic" the tab inside "of\tcourse" survives the way
// through the file.
INSTANTIATE_TEST_SUITE_P(
    Corpus, ListFile,
    testing::Values(ListFileCase {"Basic", listFile("basic.tsv"), {{"the", 10}, {"of\tcourse", 5}}, 15},
                    ListFileCase {"SpacedFrequency", listFile("spaced_freq.tsv"), {{"word", 7}}, 7},
                    ListFileCase {
                        "Utf16FirstLineComment", listFile("utf16le_comment.tsv"), {{"Das", 3}, {"Haus", 2}}, 5},
                    ListFileCase {"CaseKept", listFile("apple.tsv"), {{"Apple", 2}}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Keyword-list files -------------------------------------------------------------------

TEST(KeywordFile, FoldsCaseAndCountsDistinctKeywords)
{
    // Folding is switched on, so the keywords are stored in lower case whatever their case in the
    // file.
    const zz::Tokenizer tokenizer(kDefault, true);
    zz::TypeCounts keywords;
    auto n = zz::readKeywordFile(decodingFile("utf8_plain.txt"), tokenizer, keywords);
    ASSERT_TRUE(n.ok()) << n.error().message();
    EXPECT_EQ(*n, 3u);
    // Reads the same three words into the same container. The result is again 3, the number of
    // distinct keywords, although six tokens have been read by now.
    n = zz::readKeywordFile(decodingFile("utf8_bom.txt"), tokenizer, keywords);
    ASSERT_TRUE(n.ok());
    EXPECT_EQ(*n, 3u);
    // The counts add up across both files, 1 + 1 for each word, and the order is that of the first
    // file.
    EXPECT_EQ(pairsOf(keywords), (Pairs {{"grüße", 2}, {"aus", 2}, {"köln", 2}}));

    // A list-format corpus is not folded, so its "Apple" never meets the keyword "apple".
    zz::TypeCounts corpus;
    ASSERT_TRUE(zz::updateTypesDict(listFile("apple.tsv"), true, tokenizer, corpus).ok());
    // Asking for a type that is not there gives 0 rather than an error. The same tokenizer was
    // passed for the corpus, so the folding setting alone does not make the two sides match.
    EXPECT_EQ(corpus.get("apple"), 0);
}

TEST(KeywordFile, MissingFileFails)
{
    const zz::Tokenizer tokenizer(kDefault, false);
    zz::TypeCounts keywords;
    const auto n = zz::readKeywordFile(listFile("absent.txt"), tokenizer, keywords);
    ASSERT_FALSE(n.ok());
    // Keyword files report a missing file in the same words as corpus files do.
    EXPECT_EQ(n.error().description, "Unable to read file: " + listFile("absent.txt"));
}

} // namespace
