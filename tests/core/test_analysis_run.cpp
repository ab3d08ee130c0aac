/*
 * Runs zz::Analysis from start to finish on small corpora and checks what a caller can observe:
 * the signals a RecordingObserver collects, the content of the three log files, and the error text
 * of a failed run. A test takes settings from referenceRun or keywordListRun, changes them, builds
 * the Analysis from the result and calls run(observer). Log paths lie in a TempDir, which
 * therefore has to live until the logs are read back. Tests about failures and stops first seed
 * the logs with old content, which tells a log the run never reached from one it emptied. Two
 * parameterised suites cover settings outside their enums and stops at chosen events.
 */
#include "AnalysisTestSupport.h"
#include "run/Analysis.h"
#include "statistics/KeynessMeasures.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using testsupport::dataPath;
using testsupport::readAll;
using testsupport::RecordingObserver;
using testsupport::settingsIn;
using testsupport::TempDir;
using testsupport::writeAll;

namespace {

const std::string REF1 = dataPath("run/ref1.txt");
const std::string REF2 = dataPath("run/ref2.txt");
const std::string TAR1 = dataPath("run/tar1.txt");
const std::string TAR2 = dataPath("run/tar2.txt");
const std::string TAR3 = dataPath("run/tar3.txt");
// The list includes alpha, beta and gamma. target.txt holds the first two and none.txt none of the
// listed words, which gives one file with keywords and one without.
const std::string KW_LIST = dataPath("kw/keywords.txt");
const std::string KW_TARGET = dataPath("kw/target.txt");
const std::string KW_NONE = dataPath("kw/none.txt");

// Both headers end in a newline, so each is also the complete log of a run that ranked no file.
const std::string FILE_KEYWORDS_HEADER = "Word\tKeywords\n";
const std::string STATS_HEADER = "File\tKeyTypes\tKeyTokens\tNormKeyTypes\tNormKeyTokens\tAllTypes\tAllTokens\n";

// Base for the runs that compare against a reference. No threshold is set, so a test that needs
// keywords to be rejected must choose one itself.
zz::AnalysisSettings referenceRun(const TempDir& dir)
{
    zz::AnalysisSettings s = settingsIn(dir);
    s.refFilenames = {REF1, REF2};
    s.tarFilenames = {TAR1, TAR2, TAR3};
    s.threshold = zz::KeynessThreshold::None;
    s.cutoff = -1;
    return s;
}

// Base for the runs that look up listed words. No reference files are needed, as the mode takes
// its keywords from the list.
zz::AnalysisSettings keywordListRun(const TempDir& dir)
{
    zz::AnalysisSettings s = settingsIn(dir);
    s.tabIndex = zz::AnalysisMode::KeywordList;
    s.keywordFilenames = {KW_LIST};
    s.tarFilenames = {KW_TARGET, KW_NONE};
    return s;
}

// Gives the three logs a previous run's content, so that a test sees which ones the run reaches.
void seedLogs(const zz::AnalysisSettings& s)
{
    for (const std::string& log : {s.loggerKeywordsFile, s.loggerFileKeywordsFile, s.loggerStatsFile})
        writeAll(log, "previous run\n");
}

// Means something only after seedLogs on the same settings. The whole content is compared, so
// truncating a log fails the check just as appending to it does.
void expectLogsUntouched(const zz::AnalysisSettings& s)
{
    for (const std::string& log : {s.loggerKeywordsFile, s.loggerFileKeywordsFile, s.loggerStatsFile})
        EXPECT_EQ(readAll(log), "previous run\n") << log;
}

// Pins the complete order of signals, since a caller showing progress relies on it.
TEST(AnalysisRun, CompleteRunReportsEveryFileInOrder)
{
    TempDir dir;
    zz::Analysis analysis(referenceRun(dir));
    RecordingObserver observer;
    analysis.run(observer);

    ASSERT_TRUE(observer.errors.empty()) << observer.errors.front();
    // The target files appear twice: processed is signalled once when a file is read into the
    // corpus and again when it has been ranked.
    EXPECT_EQ(observer.subjects("processed"),
              (std::vector<std::string> {REF1, REF2, TAR1, TAR2, TAR3, TAR1, TAR2, TAR3}));

    // Keywords come after all reading, told by the corpora's sizes and the account of the
    // selection; each ranked file gives filekeyed, ranked, processed; the dispersion comes last.
    std::vector<std::string> tail;
    // rfind with position 0 is a prefix test. It drops the reading signals and leaves the
    // milestones.
    for (const std::string& e : observer.events)
        if (e.rfind("reading:", 0) != 0)
            tail.push_back(e);
    // Removes the processed signals of the reading phase, two reference files and three target
    // files, already checked above.
    tail.erase(tail.begin(), tail.begin() + 5);
    // An assertion that ends the test, because the indexing and the erase of two elements below
    // need both entries.
    ASSERT_GE(tail.size(), 2u);
    EXPECT_EQ(tail[0], "totalled");
    EXPECT_EQ(tail[1], "selected");
    tail.erase(tail.begin(), tail.begin() + 2);
    // Each keyword row has one keyed signal, so the row count tells where the keyed signals end
    // and the ranking begins.
    const std::size_t keywordCount = observer.keywordRows.size();
    ASSERT_GT(keywordCount, 0u);
    for (std::size_t i = 0; i < keywordCount; ++i)
        EXPECT_EQ(tail[i].rfind("keyed:", 0), 0u) << tail[i];
    // Compares everything that is left, three signals for each of three files plus the final one,
    // so an extra or missing signal fails too.
    EXPECT_EQ(std::vector<std::string>(tail.begin() + static_cast<std::ptrdiff_t>(keywordCount), tail.end()),
              (std::vector<std::string> {"filekeyed:tar1.txt", "ranked:tar1.txt", "processed:" + TAR1,
                                         "filekeyed:tar2.txt", "ranked:tar2.txt", "processed:" + TAR2,
                                         "filekeyed:tar3.txt", "ranked:tar3.txt", "processed:" + TAR3, "dispersed"}));
    // A FileRef pairs the base name with the full path. The filekeyed and ranked signals carry the
    // first, processed the second.
    EXPECT_EQ(observer.rankRows[0].file, (zz::FileRef {"tar1.txt", TAR1}));
    // Token totals as the corpora's sums (22 target tokens, as in the batch tool's summary).
    ASSERT_EQ(observer.totals.size(), 1u);
    EXPECT_EQ(observer.totals[0].targetTokens, 22);
    // The signalled figures must agree with what the Analysis itself still answers after the run.
    EXPECT_EQ(observer.totals[0].referenceTokens, analysis.referenceTokens());
    EXPECT_EQ(observer.keywordRows[0].refFreq, analysis.referenceTypes().get(observer.keywordRows[0].keyword));
}

TEST(AnalysisRun, WritesTheThreeLogsByteForByte)
{
    TempDir dir;
    zz::AnalysisSettings s = referenceRun(dir);
    // Sorting by keyword in ascending order fixes the sequence of lines, which a comparison byte
    // for byte depends on. It also makes "and" the first row below.
    s.sort_section = zz::SortSection::Keyword;
    s.reverse_order = false;
    zz::Analysis analysis(s);
    RecordingObserver observer;
    analysis.run(observer);

    ASSERT_TRUE(observer.errors.empty()) << observer.errors.front();
    EXPECT_EQ(readAll(s.loggerKeywordsFile), readAll(dataPath("expected/keywords.txt")));
    EXPECT_EQ(readAll(s.loggerFileKeywordsFile), readAll(dataPath("expected/file_keywords.txt")));
    EXPECT_EQ(readAll(s.loggerStatsFile), readAll(dataPath("expected/stats.txt")));

    // The signalled rows carry the same values, unrounded.
    ASSERT_EQ(observer.rankRows.size(), 3u);
    // Five of the six types of the second target file are keywords, per thousand. The doubles are
    // compared exactly, so the value stays an expression: a rounded 833.3 would not match.
    EXPECT_EQ(observer.rankRows[1].normKeyTypes, (5.0 / 6.0) * 1000);
    EXPECT_EQ(observer.keywordRows.front().keyword, "and");
    // In a reference run the keyness variant holds a double; in keyword-list mode it holds an
    // integer.
    EXPECT_TRUE(std::holds_alternative<double>(observer.keywordRows.front().keyness));
}

TEST(AnalysisRun, KeywordListModeReadsNoReferenceFile)
{
    TempDir dir;
    zz::AnalysisSettings s = keywordListRun(dir);
    // A path that cannot be opened would make the run fail if it were touched, so the empty error
    // list below proves that it was left alone.
    s.refFilenames = {dataPath("run/does-not-exist.txt")};
    zz::Analysis analysis(s);
    RecordingObserver observer;
    analysis.run(observer);

    ASSERT_TRUE(observer.errors.empty()) << observer.errors.front();
    EXPECT_EQ(observer.subjects("processed"), (std::vector<std::string> {KW_TARGET, KW_NONE, KW_TARGET, KW_NONE}));
    // The keyword list is signalled as reading but never as processed; the target files get both
    // signals, in each of their two rounds.
    EXPECT_EQ(observer.subjects("reading"),
              (std::vector<std::string> {KW_LIST, KW_TARGET, KW_NONE, KW_TARGET, KW_NONE}));

    // gamma is listed but absent from the target: no line, yet still a keyword of the ranking.
    EXPECT_EQ(readAll(s.loggerKeywordsFile), "alpha\t2\t2\t2\nbeta\t4\t4\t4\n");
    ASSERT_EQ(observer.keywordRows.size(), 2u);
    // Without a reference there is nothing to score, so the frequency 4 fills all three number
    // fields, and the last field stays empty.
    EXPECT_EQ(observer.keywordRows[1], (zz::KeywordRow {"beta", 4, std::int64_t {4}, std::int64_t {4}, std::nullopt}));
    EXPECT_TRUE(analysis.keywordList().contains("gamma"));
    // A file without keywords still gets its line, with the tab after the name and nothing behind
    // it.
    EXPECT_EQ(readAll(s.loggerFileKeywordsFile), FILE_KEYWORDS_HEADER + "target.txt\talpha\tbeta\nnone.txt\t\n");
    // target.txt has 2 keyword types of 3 (2 / 3 * 1000 = 666.7) and 6 keyword tokens of 7
    // (857.1). none.txt gives plain zeros.
    EXPECT_EQ(readAll(s.loggerStatsFile),
              STATS_HEADER + "target.txt\t2\t6\t666.7\t857.1\t3\t7\nnone.txt\t0\t0\t0.0\t0.0\t3\t3\n");
}

// With separate treatment the keywords are scored anew after each target file, and one found in an
// earlier pass stays even if a later pass would reject it.
TEST(AnalysisRun, TreatFilesSeparatelyKeepsAKeywordOfAnEarlierPass)
{
    // a.txt: x 5 times; b.txt: x once and y 94 times; reference: x 10, y 90. After a.txt alone x
    // is far more frequent in the target; after both it is less frequent than in the reference.
    TempDir dir;
    zz::AnalysisSettings s = settingsIn(dir);
    s.refFilenames = {dataPath("sep/ref.txt")};
    s.tarFilenames = {dataPath("sep/a.txt"), dataPath("sep/b.txt")};
    // A threshold is essential here: without one x would be kept in every pass and the two modes
    // could not be told apart.
    s.threshold = zz::KeynessThreshold::P05;
    s.sort_section = zz::SortSection::Keyness;
    s.useTarFilesSep = true;
    zz::Analysis analysis(s);
    RecordingObserver observer;
    analysis.run(observer);

    ASSERT_TRUE(observer.errors.empty()) << observer.errors.front();
    ASSERT_EQ(observer.keywordRows.size(), 1u);
    const zz::KeywordRow& x = observer.keywordRows[0];
    EXPECT_EQ(x.keyword, "x");
    EXPECT_EQ(x.freq, 6); // over both files
    // The state after a.txt alone: x is 5 of 5 target tokens and 10 of 100 reference tokens. The
    // result is wrapped twice, once for failure and once for a missing value, so both layers are
    // checked before use.
    auto firstPass = zz::KeynessMeasures::LL(5, 10, 5, 100, "LL4");
    ASSERT_TRUE(firstPass && firstPass->has_value());
    // The score comes from the first pass although the frequency covers both files, so the fields
    // of one row can stem from different passes.
    EXPECT_EQ(std::get<double>(x.keyness), **firstPass);
    // RRF is 10 after a.txt and 0.6 after both; the higher stays.
    EXPECT_EQ(std::get<double>(x.effect), 10.0);

    // Scored once over both files, x is no keyword at all.
    TempDir dir2;
    // The copy differs in the one flag under test and in its log paths, which keep the second
    // run's output apart from the first's.
    zz::AnalysisSettings once = s;
    once.useTarFilesSep = false;
    once.loggerKeywordsFile = dir2.file("k.txt");
    once.loggerFileKeywordsFile = dir2.file("f.txt");
    once.loggerStatsFile = dir2.file("s.txt");
    zz::Analysis single(once);
    RecordingObserver observer2;
    single.run(observer2);
    ASSERT_TRUE(observer2.errors.empty());
    // Over both files x is 6 of 100 against 10 of 100 and y 94 against 90, differences too small
    // for the threshold.
    EXPECT_TRUE(observer2.keywordRows.empty());
}

TEST(AnalysisRun, MissingTargetFileFailsAndKeepsThePreviousLogs)
{
    TempDir dir;
    zz::AnalysisSettings s = referenceRun(dir);
    const std::string missing = dir.file("missing.txt");
    // The missing file comes second, so the run fails with reading already under way and the
    // message has a position to report.
    s.tarFilenames = {TAR1, missing};
    seedLogs(s);
    zz::Analysis analysis(s);
    RecordingObserver observer;
    analysis.run(observer);

    ASSERT_EQ(observer.errors.size(), 1u);
    EXPECT_EQ(observer.events.back(), "errored");
    const std::string& message = observer.errors[0];
    // The message starts with a one-line description and a blank line; the details, such as the
    // position and the system's reason, follow.
    EXPECT_EQ(message.rfind("Unable to read file: " + missing + "\n\n", 0), 0u) << message;
    EXPECT_NE(message.find("while reading target file 2 of 2: " + missing), std::string::npos) << message;
    EXPECT_NE(message.find("No such file or directory"), std::string::npos) << message;
    EXPECT_EQ(observer.subjects("processed"), (std::vector<std::string> {REF1, REF2, TAR1}));
    // Reading comes before the logs are opened, so a failure there leaves the previous results on
    // disk.
    expectLogsUntouched(s);
}

TEST(AnalysisRun, UnwritableLogFailsTheRunAndKeepsEarlierLines)
{
    TempDir dir;
    zz::AnalysisSettings s = referenceRun(dir);
    // The parent folder does not exist, so the stats log cannot be created, while the other two
    // logs can.
    s.loggerStatsFile = dir.file("no-such-folder/logger_stats.txt");
    zz::Analysis analysis(s);
    RecordingObserver observer;
    analysis.run(observer);

    ASSERT_EQ(observer.errors.size(), 1u);
    EXPECT_EQ(observer.errors[0].rfind("Unable to write log file: " + s.loggerStatsFile + "\n\n", 0), 0u);
    EXPECT_FALSE(readAll(s.loggerKeywordsFile).empty());
    // The header is there but no file line: the stats log fails after the keywords are written and
    // before the first file is ranked.
    EXPECT_EQ(readAll(s.loggerFileKeywordsFile), FILE_KEYWORDS_HEADER);
    EXPECT_TRUE(observer.rankRows.empty());
}

TEST(AnalysisRun, FullDiskFailsTheRunWithTheWriteError)
{
    // /dev/full is a device that opens normally and refuses each write for lack of space. Systems
    // without it skip the test.
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full on this system";
    TempDir dir;
    zz::AnalysisSettings s = referenceRun(dir);
    // Opening succeeds here, unlike in the test above, so the error has to be caught when the data
    // is written.
    s.loggerKeywordsFile = "/dev/full";
    zz::Analysis analysis(s);
    RecordingObserver observer;
    analysis.run(observer);

    ASSERT_EQ(observer.errors.size(), 1u);
    const std::string& message = observer.errors[0];
    EXPECT_EQ(message.rfind("Unable to write log file: /dev/full\n\n", 0), 0u) << message;
    EXPECT_NE(message.find("No space left on device"), std::string::npos) << message;
    // The failing line is not reported as written.
    EXPECT_TRUE(observer.keywordRows.empty());
}

// --- Settings outside their tables ----------------------------------------------------------

struct BadSettingCase
{
    // Becomes the last part of the test's name, so it must be unique within the table and made of
    // letters and digits.
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*spoil)(zz::AnalysisSettings&); // casts one choice from an integer outside its table
    // Expected first line of the error, including the rejected integer.
    const char* description;
};

class AnalysisBadSetting : public ::testing::TestWithParam<BadSettingCase>
{
};

// Refused before any file is read, in either mode, whatever the value: the logs keep the previous
// run's content.
TEST_P(AnalysisBadSetting, FailsBeforeAnyFileIsRead)
{
    const BadSettingCase& c = GetParam();
    TempDir dir;
    zz::AnalysisSettings s = referenceRun(dir);
    // A list is supplied so that the row which switches to keyword-list mode fails for its bad
    // setting and not for want of a keyword file.
    s.keywordFilenames = {KW_LIST};
    c.spoil(s);
    seedLogs(s);
    zz::Analysis analysis(s);
    RecordingObserver observer;
    analysis.run(observer);

    ASSERT_EQ(observer.errors.size(), 1u);
    EXPECT_EQ(observer.errors.front().rfind(std::string(c.description) + "\n\n", 0), 0u) << observer.errors.front();
    EXPECT_NE(observer.errors.front().find("before any file was read"), std::string::npos) << observer.errors.front();
    // The complete event list: not even a reading signal may come before the error.
    EXPECT_EQ(observer.events, std::vector<std::string> {"errored"});
    expectLogsUntouched(s);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AnalysisBadSetting,
    ::testing::Values(
        BadSettingCase {"Mode", [](zz::AnalysisSettings& s) { s.tabIndex = static_cast<zz::AnalysisMode>(2); },
                        "Unknown analysis mode: 2"},
        BadSettingCase {"KeynessInKeywordMode",
                        [](zz::AnalysisSettings& s) {
                            // This mode reports plain frequencies, yet an invalid keyness choice
                            // is refused in it as well.
                            s.tabIndex = zz::AnalysisMode::KeywordList;
                            s.keyness_measure = static_cast<zz::KeynessMeasure>(-1);
                        },
                        "Unknown keyness statistic: -1"},
        BadSettingCase {"Threshold",
                        [](zz::AnalysisSettings& s) { s.threshold = static_cast<zz::KeynessThreshold>(15); },
                        "Unknown significance threshold: 15"},
        BadSettingCase {"Effect",
                        [](zz::AnalysisSettings& s) { s.effect_measure = static_cast<zz::EffectMeasure>(10); },
                        "Unknown effect-size measure: 10"},
        BadSettingCase {"Sort", [](zz::AnalysisSettings& s) { s.sort_section = static_cast<zz::SortSection>(4); },
                        "Unknown sort key: 4"}),
    [](const ::testing::TestParamInfo<BadSettingCase>& info) { return std::string(info.param.name); });

// --- Stopping ---------------------------------------------------------------------------------

struct StopCase
{
    const char* name;
    bool keywordMode;
    bool separately;
    zz::KeynessThreshold threshold;
    // Compared with the whole event text, prefix and subject included.
    std::string stopAt; // the event during which mystop() is called
    // Expected processed signals in order, including the second one of a target file that was
    // ranked.
    std::vector<std::string> processed;
    // Applies to the log and the signalled keyword rows alike. It is not looked at when errored is
    // set.
    bool keywordsLogEmpty;
    // Base names of the files whose ranking is completed; their number also gives the line count
    // of the stats log.
    std::vector<std::string> rankedFiles;
    bool errored;
};

class AnalysisStop : public ::testing::TestWithParam<StopCase>
{
};

constexpr auto NO_THRESHOLD = zz::KeynessThreshold::None;
constexpr auto P05 = zz::KeynessThreshold::P05;
constexpr auto P05_BONFERRONI = zz::KeynessThreshold::P05Bonferroni;

// A stop does not abort the run: it skips the files not yet begun, then scores what was read and
// still writes the logs.
TEST_P(AnalysisStop, FinishesTheRemainingStepsOnWhatWasRead)
{
    const StopCase& c = GetParam();
    TempDir dir;
    zz::AnalysisSettings s = c.keywordMode ? keywordListRun(dir) : referenceRun(dir);
    // With a second list, the stop during the first one's reading comes while keyword files are
    // still outstanding.
    if (c.keywordMode)
        s.keywordFilenames = {KW_LIST, KW_LIST};
    s.useTarFilesSep = c.separately;
    s.threshold = c.threshold;
    seedLogs(s);
    zz::Analysis analysis(s);
    RecordingObserver observer;
    observer.onEvent = [&](const std::string& event) {
        // The first match counts. A target's processed signal comes first in the reading phase, so
        // a stop during ranking has to wait for filekeyed, which is signalled only there.
        if (event == c.stopAt)
            analysis.mystop();
    };
    analysis.run(observer);

    EXPECT_EQ(observer.subjects("processed"), c.processed);
    EXPECT_EQ(observer.errors.size(), c.errored ? 1u : 0u);
    // A failed run leaves the seeded keywords log as it was, and the remaining expectations do not
    // apply to it.
    if (c.errored) {
        EXPECT_EQ(readAll(s.loggerKeywordsFile), "previous run\n");
        return;
    }
    // The log was seeded, so finding it empty shows that the run opened and cleared it without
    // writing a keyword.
    EXPECT_EQ(readAll(s.loggerKeywordsFile).empty(), c.keywordsLogEmpty);
    EXPECT_EQ(observer.keywordRows.empty(), c.keywordsLogEmpty);
    std::vector<std::string> ranked;
    // Rebuilds the expected log from the signalled rows, so that log and signals are held to each
    // other without listing the keywords in the table.
    std::string fileKeywordsLog = FILE_KEYWORDS_HEADER;
    for (const zz::FileRankRow& row : observer.rankRows)
        ranked.push_back(row.file.baseName);
    for (const zz::FileKeywordsRow& row : observer.fileKeywordRows) {
        fileKeywordsLog += row.file.baseName;
        for (const std::string& k : row.keywords)
            fileKeywordsLog += "\t" + k;
        // Each keyword brings its own leading tab, so a row without any needs one added:
        // "none.txt" becomes "none.txt", a tab and the line end.
        fileKeywordsLog += (row.keywords.empty() ? "\t\n" : "\n");
    }
    EXPECT_EQ(ranked, c.rankedFiles);
    EXPECT_EQ(readAll(s.loggerFileKeywordsFile), fileKeywordsLog);
    const std::string stats = readAll(s.loggerStatsFile);
    EXPECT_EQ(stats.rfind(STATS_HEADER, 0), 0u);
    // The header plus one line for each ranked file, so 2 for a stop during the ranking of tar1
    // and 1 where no file was ranked.
    EXPECT_EQ(std::count(stats.begin(), stats.end(), '\n'), static_cast<std::ptrdiff_t>(1 + c.rankedFiles.size()));
}

// A stop during the reference leaves no target, hence no keywords. With Bonferroni that becomes an
// error, as the correction divides by the number of target types, here zero; treated separately,
// no target file means no scoring pass and no division. A stop during target reading still yields
// keywords but no ranking. A stop while tar1 is being ranked lets that file finish, so it has its
// second processed signal and its stats line, and tar2 is not begun.
INSTANTIATE_TEST_SUITE_P(
    Table, AnalysisStop,
    ::testing::Values(
        StopCase {"KeywordFileReading", true, false, NO_THRESHOLD, "reading:" + KW_LIST, {}, true, {}, false},
        StopCase {"TargetReadingKeywordMode",
                  true,
                  false,
                  NO_THRESHOLD,
                  "processed:" + KW_TARGET,
                  {KW_TARGET},
                  false,
                  {},
                  false},
        StopCase {"ReferenceReading", false, false, P05, "processed:" + REF1, {REF1}, true, {}, false},
        StopCase {"ReferenceReadingSeparately", false, true, P05, "processed:" + REF1, {REF1}, true, {}, false},
        StopCase {
            "ReferenceReadingBonferroni", false, false, P05_BONFERRONI, "processed:" + REF1, {REF1}, true, {}, true},
        StopCase {"ReferenceReadingBonferroniSeparately",
                  false,
                  true,
                  P05_BONFERRONI,
                  "processed:" + REF1,
                  {REF1},
                  true,
                  {},
                  false},
        StopCase {
            "TargetReading", false, false, NO_THRESHOLD, "processed:" + TAR1, {REF1, REF2, TAR1}, false, {}, false},
        StopCase {"TargetReadingSeparately",
                  false,
                  true,
                  NO_THRESHOLD,
                  "processed:" + TAR1,
                  {REF1, REF2, TAR1},
                  false,
                  {},
                  false},
        StopCase {"Ranking",
                  false,
                  false,
                  NO_THRESHOLD,
                  "filekeyed:tar1.txt",
                  {REF1, REF2, TAR1, TAR2, TAR3, TAR1},
                  false,
                  {"tar1.txt"},
                  false}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

TEST(AnalysisStop, StopAfterTargetReadingScoresOnlyTheFilesRead)
{
    // Stopped after tar1, with or without "Treat files separately", the keywords are those of
    // tar1 alone against the whole reference corpus.
    std::vector<std::vector<zz::KeywordRow>> results;
    for (bool separately : {false, true}) {
        TempDir dir;
        zz::AnalysisSettings s = referenceRun(dir);
        s.useTarFilesSep = separately;
        zz::Analysis analysis(s);
        RecordingObserver observer;
        observer.onEvent = [&](const std::string& event) {
            if (event == "processed:" + TAR1)
                analysis.mystop();
        };
        analysis.run(observer);
        // Ending the test here also guarantees that both entries of results exist when they are
        // indexed below.
        ASSERT_TRUE(observer.errors.empty());
        results.push_back(observer.keywordRows);
    }
    // With a single file read there is one scoring pass either way, so the flag must make no
    // difference.
    EXPECT_EQ(results[0], results[1]);

    TempDir dir;
    zz::AnalysisSettings tar1Alone = referenceRun(dir);
    // The yardstick is an unstopped run given tar1 as its sole target. Comparing one result with
    // it is enough, since the two were just found equal.
    tar1Alone.tarFilenames = {TAR1};
    zz::Analysis analysis(tar1Alone);
    RecordingObserver observer;
    analysis.run(observer);
    ASSERT_TRUE(observer.errors.empty());
    EXPECT_EQ(results[0], observer.keywordRows);
}

TEST(AnalysisStop, StopBeforeRunEndsItAtTheFirstTestAndAfterRunIsHarmless)
{
    // A Stop pressed right after Start can reach the worker before the run begins: it must not be lost.
    for (const zz::KeynessThreshold threshold : {zz::KeynessThreshold::P05, zz::KeynessThreshold::P05Bonferroni}) {
        TempDir dir;
        zz::AnalysisSettings s = referenceRun(dir);
        s.threshold = threshold;
        zz::Analysis analysis(s);
        // run() must not clear a stop that is already set when it starts.
        analysis.mystop();
        RecordingObserver observer;
        analysis.run(observer);
        EXPECT_TRUE(observer.subjects("processed").empty()) << zz::settingLabel(threshold);
        EXPECT_TRUE(observer.keywordRows.empty());
        EXPECT_TRUE(observer.rankRows.empty());
        // Without Bonferroni an empty target is no error: the run ends normally and leaves a stats
        // log with nothing but its header.
        if (threshold == zz::KeynessThreshold::P05) {
            EXPECT_TRUE(observer.errors.empty());
            EXPECT_EQ(readAll(s.loggerStatsFile), STATS_HEADER);
        } else {
            // Bonferroni divides by the target's types, of which a stop before the target leaves none.
            ASSERT_EQ(observer.errors.size(), 1u);
            EXPECT_EQ(observer.errors[0].rfind("The target corpus has no tokens", 0), 0u) << observer.errors[0];
            EXPECT_NE(observer.errors[0].find("stopped before a target file was read"), std::string::npos);
            EXPECT_NE(observer.errors[0].find("Division by zero"), std::string::npos);
        }
        // By now run() has returned, with or without an error; the call has no run left to act on
        // and must simply return.
        analysis.mystop();
    }
}

} // namespace
