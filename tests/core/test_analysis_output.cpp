/*
 * Checks what an analysis writes and reports: the sorted and cut keyword list, the per-file
 * ranking, the log files themselves and the adding up of counts. Most tests call one stage
 * directly, through OutputRun for keywords and rankFiles for the ranking; the last one runs a
 * whole analysis. Both helpers open their logs through a sink before they write rows, and hand it
 * a RecordingObserver, so a test can compare the reported rows with the bytes on disk. Logs lie in
 * a TempDir that vanishes with its owner, so they must be read before it goes out of scope.
 */
#include "AnalysisTestSupport.h"
#include "logs/LogFile.h"
#include "run/Analysis.h"
#include "run/CorpusCounting.h"
#include "run/LogSink.h"
#include "run/Ranking.h"
#include "statistics/KeywordSelection.h"

#include <atomic>
#include <filesystem>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using testsupport::readAll;
using testsupport::RecordingObserver;
using testsupport::settingsIn;
using testsupport::TempDir;
using testsupport::writeAll;

namespace {

// One keyword with its scores. The pointer does not own its text, so the characters must outlive
// the entry; KeywordCutoff keeps its generated names in a separate vector for this.
struct Scored
{
    const char* keyword;
    std::int64_t freq;
    double keyness;
    double effect;
};

// Keyword output: the keywords as scored, in that order, selected and written through the log sink.
struct OutputRun
{
    explicit OutputRun(const std::vector<Scored>& scored, zz::AnalysisSettings base = {})
        : settings(std::move(base))
    {
        // All three containers get the keywords in the same order, the one that equal scores must
        // keep. A test that needs a different target order replaces tarTypes afterwards.
        for (const Scored& k : scored) {
            tarTypes.set(k.keyword, k.freq);
            keyness.set(k.keyword, k.keyness);
            effectSizes.set(k.keyword, k.effect);
        }
    }

    // Returns the keywords as the observer was told of them, not the selected rows, so a row that
    // is written but not reported shows up as missing. Call it once per object: the observer's
    // rows are not cleared, and a second call would return both lists joined.
    std::vector<std::string> output()
    {
        zz::LogSink sink(dir.file("logger_keywords.txt"), dir.file("logger_file_keywords.txt"),
                         dir.file("logger_stats.txt"), observer, running);
        EXPECT_TRUE(sink.openKeywords().ok());
        const std::vector<zz::KeywordRow> rows = zz::selectKeywords(
            tarTypes, keyness, effectSizes, settings.sort_section, settings.reverse_order, settings.cutoff);
        zz::Status status = sink.writeKeywords(rows);
        EXPECT_TRUE(status.ok()) << (status.ok() ? "" : status.error().message());
        std::vector<std::string> out;
        for (const zz::KeywordRow& row : observer.keywordRows)
            out.push_back(row.keyword);
        return out;
    }

    // The selection uses just the sort section, the direction and the cutoff from here; the log
    // paths come from dir.
    zz::AnalysisSettings settings;
    zz::TypeCounts tarTypes;
    zz::OrderedMap<double> keyness, effectSizes;
    TempDir dir;
    RecordingObserver observer;
    // Stays true throughout, so no output here is cut short by a stop.
    std::atomic<bool> running {true};
};

// The ranking stage over target files read again (nothing kept), against keywordList.
zz::Status rankFiles(const zz::AnalysisSettings& s, const zz::OrderedMap<double>& keywordList,
                     RecordingObserver& observer)
{
    // The tokenizer comes from the settings, so the target files are split by the same rules as
    // the caller's settings describe.
    const zz::Tokenizer tokenizer(s.tokenDef, s.ignoreCase);
    const zz::TypeCounts noTypes;
    const std::vector<zz::KeptFile> nothingKept;
    std::vector<zz::ReadingScratch> scratch(1);
    std::atomic<bool> running {true};
    std::string where;
    zz::LogSink sink(s.loggerKeywordsFile, s.loggerFileKeywordsFile, s.loggerStatsFile, observer, running);
    // The ranking's logs are begun before any file is ranked. A failure is handed back rather than
    // asserted, so the calling test can stop on it.
    if (zz::Status begun = sink.beginRanking(s.tarFilenames); !begun)
        return begun;
    zz::Ranking ranking(tokenizer, 1, scratch, nullptr);
    return ranking.rank({s.tarFilenames, s.useTarCorpusList, s.normValue, noTypes, nothingKept}, keywordList, sink,
                        running, where);
}

using zz::SortSection;

// reverse_order true means largest first. The default cutoff of -1 keeps the whole list.
zz::AnalysisSettings sortedBy(zz::SortSection section, bool descending, std::int64_t cutoff = -1)
{
    zz::AnalysisSettings s;
    s.sort_section = section;
    s.reverse_order = descending;
    s.cutoff = cutoff;
    return s;
}

using Keywords = std::vector<std::string>;

// One row of the table. The name becomes part of the test's name, so it must be unique and made of
// letters, digits and underscores.
struct SortCase
{
    const char* name;
    std::vector<Scored> scored;
    zz::SortSection section;
    bool descending;
    Keywords expected;
};

class KeywordSort : public ::testing::TestWithParam<SortCase>
{
};

TEST_P(KeywordSort, IsStableInBothDirections)
{
    const SortCase& c = GetParam();
    OutputRun run(c.scored, sortedBy(c.section, c.descending));
    EXPECT_EQ(run.output(), c.expected);
}

// Each numeric sort meets a tie: b and a share keyness and effect, a and c share the frequency. By
// keyness, descending must give c, b, a; merely reversing the ascending list b, a, c would give c,
// a, b and break the order of the tied pair.
const std::vector<Scored> TIES = {{"b", 1, 5.0, 3.0}, {"a", 2, 5.0, 3.0}, {"c", 2, 7.0, 1.0}};
// The scores are all equal, so the keyword alone decides. By code point "Z" (U+005A) comes before
// "a" (U+0061) and "é" (U+00E9) last, unlike in a dictionary.
const std::vector<Scored> SCRIPTS = {{"é", 1, 1.0, 1.0}, {"apple", 1, 1.0, 1.0}, {"Zebra", 1, 1.0, 1.0}};

INSTANTIATE_TEST_SUITE_P(
    Table, KeywordSort,
    ::testing::Values(SortCase {"KeynessDescending", TIES, SortSection::Keyness, true, {"c", "b", "a"}},
                      SortCase {"KeynessAscending", TIES, SortSection::Keyness, false, {"b", "a", "c"}},
                      SortCase {"EffectDescending", TIES, SortSection::EffectSize, true, {"b", "a", "c"}},
                      SortCase {"EffectAscending", TIES, SortSection::EffectSize, false, {"c", "b", "a"}},
                      SortCase {"FreqDescending", TIES, SortSection::Freq, true, {"a", "c", "b"}},
                      SortCase {"FreqAscending", TIES, SortSection::Freq, false, {"b", "a", "c"}},
                      SortCase {"CodePointAscending", SCRIPTS, SortSection::Keyword, false, {"Zebra", "apple", "é"}},
                      SortCase {"CodePointDescending", SCRIPTS, SortSection::Keyword, true, {"é", "apple", "Zebra"}}),
    [](const ::testing::TestParamInfo<SortCase>& info) { return std::string(info.param.name); });

TEST(KeywordOutput, FreqSortListsOnlyKeywordsInTargetOrder)
{
    // Scored as k1, k2 with equal frequencies, so the order of the result can tell which container
    // settles the tie.
    OutputRun run({{"k1", 3, 9.0, 1.0}, {"k2", 3, 8.0, 1.0}}, sortedBy(SortSection::Freq, true));
    // Target types in first-appearance order: a non-keyword first, then k2 before k1.
    zz::TypeCounts tarTypes;
    // With 50 it would head a list sorted by frequency, but it has no keyness and so must not
    // appear. k2 and k1 tie at 3, and the expected k2, k1 follows the target types, not the order
    // of scoring.
    tarTypes.set("other", 50);
    tarTypes.set("k2", 3);
    tarTypes.set("k1", 3);
    run.tarTypes = std::move(tarTypes);
    EXPECT_EQ(run.output(), (Keywords {"k2", "k1"}));
}

// A cutoff and the keywords left after it, best first.
struct CutoffCase
{
    std::int64_t cutoff;
    Keywords expected;
};

class KeywordCutoff : public ::testing::TestWithParam<CutoffCase>
{
};

TEST_P(KeywordCutoff, KeepsTheFirstOfTheSortedList)
{
    std::vector<Scored> ten;
    std::vector<std::string> names;
    // All names are made before any pointer to them is taken: a growing vector moves its strings,
    // which would leave earlier c_str() pointers dangling.
    for (int i = 0; i < 10; ++i)
        names.push_back(std::string(1, 'k').append(std::to_string(i)));
    // Keyness rises with i, so the descending sort starts at k9 and a cutoff of 3 leaves k9, k8,
    // k7.
    for (int i = 0; i < 10; ++i)
        ten.push_back({names[static_cast<std::size_t>(i)].c_str(), 1, static_cast<double>(i), 0.0});
    OutputRun run(ten, sortedBy(SortSection::Keyness, true, GetParam().cutoff));
    EXPECT_EQ(run.output(), GetParam().expected);
    // The cutoff must hold for the file as well as for the reports: one line feed for each keyword
    // kept.
    const std::string log = readAll(run.dir.file("logger_keywords.txt"));
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), static_cast<std::ptrdiff_t>(GetParam().expected.size()));
}

// The cases cover no limit (-1), nothing at all (0), a real cut (3) and a limit beyond the ten
// keywords (20), which keeps them all.
INSTANTIATE_TEST_SUITE_P(
    Table, KeywordCutoff,
    ::testing::Values(CutoffCase {-1, {"k9", "k8", "k7", "k6", "k5", "k4", "k3", "k2", "k1", "k0"}}, CutoffCase {0, {}},
                      CutoffCase {3, {"k9", "k8", "k7"}},
                      CutoffCase {20, {"k9", "k8", "k7", "k6", "k5", "k4", "k3", "k2", "k1", "k0"}}));

TEST(KeywordOutput, WritesShortestNumbersAndEmptiesTheLogFirst)
{
    // The numbers test the format: 16.0 keeps its decimal, 1e-05 uses an exponent with two digits,
    // and 0.15000000000000002 needs all its digits to read back as the same double.
    OutputRun run({{"w", 3, 6.931471805599453, 16.0}, {"v", 2, 1e-05, 0.15000000000000002}},
                  sortedBy(SortSection::Keyness, true));
    writeAll(run.dir.file("logger_keywords.txt"), "previous run\n");
    run.output();
    EXPECT_EQ(readAll(run.dir.file("logger_keywords.txt")),
              "w\t3\t6.931471805599453\t16.0\nv\t2\t1e-05\t0.15000000000000002\n");

    // Even with no keyword to write, the old log must be emptied, or the previous run's lines
    // would pass for this run's result.
    OutputRun none({}, sortedBy(SortSection::Keyness, true));
    writeAll(none.dir.file("logger_keywords.txt"), "previous run\n");
    EXPECT_TRUE(none.output().empty());
    EXPECT_EQ(readAll(none.dir.file("logger_keywords.txt")), "");
}

// --- Ranking ----------------------------------------------------------------------------------

TEST(Ranking, NormalisesRatioFirstAndWritesOneDecimal)
{
    // 200 types, 400 tokens; 30 keyword types with 50 tokens.
    TempDir dir;
    std::string list;
    zz::AnalysisSettings s = settingsIn(dir);
    s.useTarCorpusList = true;
    s.tarFilenames = {dir.file("corpus.txt")};
    zz::OrderedMap<double> keywords;
    for (int i = 0; i < 200; ++i) {
        std::string type = std::to_string(i);
        type.insert(type.begin(), 't'); // (GCC 12 warns falsely on "t" + std::to_string(i))
        // Types 0-19 give 40 tokens, 20-29 give 10, 30-189 give 320 and 190-199 give 30: 400 in
        // all, 50 of them in the first 30 types, which are the keywords.
        const int freq = i < 20 ? 2 : (i < 30 ? 1 : (i < 190 ? 2 : 3));
        list += "1\t" + std::to_string(freq) + "\t" + type + "\n";
        if (i < 30)
            keywords.set(type, 1.0);
    }
    writeAll(s.tarFilenames[0], list);
    RecordingObserver observer;
    ASSERT_TRUE(rankFiles(s, keywords, observer).ok());

    // Types: 30 / 200 * 1000 = 150.0. Tokens: 50 / 400 * 1000 = 125.0.
    EXPECT_EQ(readAll(s.loggerStatsFile),
              "File\tKeyTypes\tKeyTokens\tNormKeyTypes\tNormKeyTokens\tAllTypes\tAllTokens\n"
              "corpus.txt\t30\t50\t150.0\t125.0\t200\t400\n");
    ASSERT_EQ(observer.rankRows.size(), 1u);
    EXPECT_EQ(observer.rankRows[0],
              (zz::FileRankRow {{"corpus.txt", s.tarFilenames[0]}, 30, 50, 150.0, 125.0, 200, 400, {}, {}}));
    EXPECT_EQ(observer.fileKeywordRows[0].keywords.size(), 30u);
}

TEST(Ranking, FilesWithoutKeywordsOrTokensAreNoError)
{
    TempDir dir;
    zz::AnalysisSettings s = settingsIn(dir);
    // The empty file stands in the middle, so the test also shows that ranking goes on after it.
    s.tarFilenames = {dir.file("a.txt"), dir.file("empty.txt"), dir.file("b.txt")};
    writeAll(s.tarFilenames[0], "nothing here\n");
    writeAll(s.tarFilenames[1], "");
    writeAll(s.tarFilenames[2], "zeta here zeta\n");
    zz::OrderedMap<double> keywords;
    keywords.set("zeta", 1.0);
    keywords.set("here", 1.0);
    RecordingObserver observer;
    ASSERT_TRUE(rankFiles(s, keywords, observer).ok());

    EXPECT_EQ(readAll(s.loggerFileKeywordsFile), "Word\tKeywords\na.txt\there\nempty.txt\t\nb.txt\tzeta\there\n");
    // a.txt has one keyword among two tokens, hence 500.0. The empty file has totals of 0 and must
    // show 0.0, not the result of a division by zero.
    EXPECT_EQ(readAll(s.loggerStatsFile),
              "File\tKeyTypes\tKeyTokens\tNormKeyTypes\tNormKeyTokens\tAllTypes\tAllTokens\n"
              "a.txt\t1\t1\t500.0\t500.0\t2\t2\n"
              "empty.txt\t0\t0\t0.0\t0.0\t0\t0\n"
              "b.txt\t2\t3\t1000.0\t1000.0\t2\t3\n");
    // The observer keeps adding rows; without this, rankRows[0] would still be the first run's.
    observer.rankRows.clear();
    ASSERT_TRUE(rankFiles(s, {}, observer).ok());
    EXPECT_EQ(observer.rankRows[0], (zz::FileRankRow {{"a.txt", s.tarFilenames[0]}, 0, 0, 0.0, 0.0, 2, 2, {}, {}}));
    // A file without keywords keeps its line, the name and a tab. The first run's lines are gone,
    // so each ranking starts its logs afresh.
    EXPECT_EQ(readAll(s.loggerFileKeywordsFile), "Word\tKeywords\na.txt\t\nempty.txt\t\nb.txt\t\n");
}

TEST(FileRef, BaseNameIsTheLastComponent)
{
    EXPECT_EQ(zz::makeFileRef("/a/b/c.txt"), (zz::FileRef {"c.txt", "/a/b/c.txt"}));
    EXPECT_EQ(zz::makeFileRef("c.txt"), (zz::FileRef {"c.txt", "c.txt"}));
#ifdef _WIN32
    EXPECT_EQ(zz::makeFileRef("C:\\x\\c.txt").baseName, "c.txt");
#else
    // Outside Windows a backslash is an ordinary character in a file name and must not split it.
    EXPECT_EQ(zz::makeFileRef("/x/back\\slash.txt").baseName, "back\\slash.txt");
#endif
}

// --- Log files --------------------------------------------------------------------------------

// One more line in a log that has its first lines, as the ranking continues its two logs.
zz::Status appendLine(const std::string& path, std::string_view line)
{
    zz::LogFile log;
    if (zz::Status s = log.openForAppending(path); !s)
        return s;
    if (zz::Status s = log.writeLine(line); !s)
        return s;
    // Closing can fail too, when the last bytes are written out, so its status is returned and not
    // dropped.
    return log.close();
}

TEST(LogFile, WritesBytesAsGivenWithLineFeeds)
{
    TempDir dir;
    const std::string path = dir.file("log.txt");
    ASSERT_TRUE(zz::LogFile::create(path, "Header\tX").ok());
    ASSERT_TRUE(appendLine(path, "über\t1").ok());
    // The literal is split after \xbc because the "b" that follows is a hex digit and would be
    // read as part of the escape.
    EXPECT_EQ(readAll(path),
              "Header\tX\n\xc3\xbc"
              "ber\t1\n");
    // Creating a log without a first line empties the one already there.
    ASSERT_TRUE(zz::LogFile::create(path).ok());
    EXPECT_EQ(readAll(path), "");
}

TEST(LogFile, ReportsFailuresWithThePathAndTheSystemsReason)
{
    TempDir dir;
    // The folder "missing" does not exist, and neither creating nor appending may make it.
    const std::string missing = dir.file("missing/log.txt");
    for (zz::Status status : {zz::LogFile::create(missing, "h"), appendLine(missing, "x")}) {
        ASSERT_FALSE(status.ok());
        EXPECT_EQ(status.error().code, zz::ErrorCode::WriteFailed);
        EXPECT_EQ(status.error().description, "Unable to write log file: " + missing);
        EXPECT_EQ(status.error().detail, "No such file or directory");
    }
    // On Linux /dev/full can be opened, but each write to it fails for lack of space, which stands
    // in for a full disk. The skip ends the test here; the checks above have already run.
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full on this system";
    for (zz::Status status : {zz::LogFile::create("/dev/full", "h"), appendLine("/dev/full", "x")}) {
        ASSERT_FALSE(status.ok());
        EXPECT_EQ(status.error().description, "Unable to write log file: /dev/full");
        EXPECT_EQ(status.error().detail, "No space left on device");
    }
    // Opening succeeds and the first line already fails, so the error is not held back until
    // close().
    zz::LogFile held;
    ASSERT_TRUE(held.open("/dev/full").ok());
    EXPECT_FALSE(held.writeLine("x").ok());
}

} // namespace

// --- Merging the counts of files ----------------------------------------------------------------

TEST(MergeCounts, AddsInFirstAppearanceOrderAndRefusesOverflow)
{
    zz::TypeCounts into;
    into.set("a", 1);
    zz::TypeCounts file;
    file.set("b", 2);
    file.set("a", 3);
    ASSERT_TRUE(zz::mergeCounts(into, file).ok());
    std::vector<std::pair<std::string, std::int64_t>> merged;
    for (const auto& [type, count] : into)
        merged.emplace_back(type, count);
    // a was there first and keeps its place with 1 + 3 = 4; b is new and goes to the end.
    EXPECT_EQ(merged, (std::vector<std::pair<std::string, std::int64_t>> {{"a", 4}, {"b", 2}}));

    // a already stands at 4, so adding the largest 64-bit value cannot fit; the merge must report
    // this, as signed overflow is undefined.
    zz::TypeCounts huge;
    huge.set("a", std::numeric_limits<std::int64_t>::max());
    zz::Status status = zz::mergeCounts(into, huge);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().code, zz::ErrorCode::CountOverflow);
}

TEST(MergeCounts, TokenTotalBeyondRangeFailsTheRun)
{
    TempDir dir;
    zz::AnalysisSettings s = settingsIn(dir);
    s.useTarCorpusList = true;
    s.useRefCorpusList = true;
    s.threshold = zz::KeynessThreshold::None;
    s.refFilenames = {dir.file("ref.txt")};
    s.tarFilenames = {dir.file("x.txt"), dir.file("y.txt")};
    writeAll(s.refFilenames[0], "1\t5\tx\n");
    // Each count fits in 64 bits, whose limit is about 9.22e18, but their sum of 1.8e19 does not.
    // The types differ, so no single type overflows, just the token total.
    writeAll(s.tarFilenames[0], "1\t9000000000000000000\tx\n");
    writeAll(s.tarFilenames[1], "1\t9000000000000000000\ty\n");
    zz::Analysis analysis(s);
    RecordingObserver observer;
    analysis.run(observer);
    ASSERT_EQ(observer.errors.size(), 1u);
    // rfind from position 0 tests for a prefix. The first file's total still fits, so the message
    // must name the second file.
    EXPECT_EQ(observer.errors[0].rfind("The counts are too large to add up\n\n", 0), 0u) << observer.errors[0];
    EXPECT_NE(observer.errors[0].find("while reading target file 2 of 2"), std::string::npos);
}
