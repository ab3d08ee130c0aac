// Reading a run's logs back: the rows equal those the run reported (also without a manifest, and
// after a stop), and logs that are missing, malformed, cut short or at odds with each other are
// refused with the file and the reason.
#include "AnalysisTestSupport.h"
#include "logs/NumberFormat.h"
#include "logs/ResultLogs.h"
#include "run/Analysis.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using testsupport::readAll;
using testsupport::RecordingObserver;
using testsupport::settingsIn;
using testsupport::TempDir;
using testsupport::writeAll;

namespace {

// A small corpus in dir: three target files (the last without keywords), a reference file and a
// keyword list.
zz::AnalysisSettings smallRun(const TempDir& dir, zz::AnalysisMode mode, bool manifest)
{
    writeAll(dir.file("a.txt"), "the cat sat on the mat with the cat and a hat");
    writeAll(dir.file("b.txt"), "a dog and a cat ran past the dog house and the hat shop");
    // The empty file still gets its line in the statistics and file keywords logs, so both count
    // three files; the table of broken logs below relies on that number and on the order a, b, c.
    writeAll(dir.file("c.txt"), "");
    writeAll(dir.file("ref.txt"), "the man and the woman on the bus said a word and a word");
    writeAll(dir.file("list.txt"), "cat\ndog\nzebra\n");
    zz::AnalysisSettings s = settingsIn(dir);
    s.tabIndex = mode;
    s.tarFilenames = {dir.file("a.txt"), dir.file("b.txt"), dir.file("c.txt")};
    s.refFilenames = {dir.file("ref.txt")};
    s.keywordFilenames = {dir.file("list.txt")};
    // With texts this short a significance limit could leave no keywords at all, and the round
    // trip requires some.
    s.threshold = zz::KeynessThreshold::None;
    s.normValue = 300; // thirds, which the logs round
    s.rarefySample = 5;
    if (manifest)
        s.loggerRunFile = dir.file(zz::kRunManifestName);
    return s;
}

// Runs the analysis, stopping it once stopAfter has been reported when given.
RecordingObserver runIn(const zz::AnalysisSettings& settings, const std::string& stopAfter = {})
{
    zz::Analysis analysis(settings);
    analysis.setThreads(1);
    RecordingObserver observer;
    // The handler refers to the local analysis, which is gone once this function returns, so the
    // observer handed back is for reading its rows, not for another run.
    observer.onEvent = [&](const std::string& event) {
        // The stop is asked for from within the report, while run is still going; the event must
        // match the whole text, such as "ranked:a.txt".
        if (event == stopAfter)
            analysis.mystop();
    };
    analysis.run(observer);
    EXPECT_TRUE(observer.errors.empty()) << observer.errors[0];
    return observer;
}

// One way of running and stopping the analysis before its logs are read back. An empty stopAfter
// stands for a run to its end, for which the manifest must say "finished".
struct RoundTrip
{
    const char* name;
    zz::AnalysisMode mode;
    bool manifest;
    const char* stopAfter;
};

class ResultLogsRoundTrip : public testing::TestWithParam<RoundTrip>
{
};

TEST_P(ResultLogsRoundTrip, RowsAreThoseTheRunReported)
{
    const RoundTrip& c = GetParam();
    TempDir dir;
    const zz::AnalysisSettings settings = smallRun(dir, c.mode, c.manifest);
    const RecordingObserver run = runIn(settings, c.stopAfter);
    ASSERT_FALSE(run.keywordRows.empty());

    const zz::Result<zz::SavedResults> back = zz::readSavedResults(dir.path());
    ASSERT_TRUE(back) << back.error().message();
    EXPECT_EQ(back->keywordList, c.mode == zz::AnalysisMode::KeywordList);
    std::vector<zz::KeywordRow> keywords = run.keywordRows;
    for (zz::KeywordRow& row : keywords)
        row.refFreq.reset(); // not logged
    EXPECT_EQ(back->keywords, keywords);
    // The observer holds one list of rows per dispersion report; if there was none, the logs must
    // give an empty list too.
    EXPECT_EQ(back->dispersion,
              run.dispersionRows.empty() ? std::vector<zz::KeywordDispersion> {} : run.dispersionRows.front());
    ASSERT_EQ(back->manifest.has_value(), c.manifest);
    if (c.manifest) {
        EXPECT_EQ(back->ranks, run.rankRows);
        EXPECT_EQ(back->fileKeywords, run.fileKeywordRows);
        EXPECT_EQ(back->manifest->outcome, *c.stopAfter ? "stopped" : "finished");
        EXPECT_EQ(back->manifest->settings.tarFilenames, settings.tarFilenames);
        return;
    }
    // Without the manifest the paths are unknown and the normalised measures are the rounded ones.
    ASSERT_EQ(back->ranks.size(), run.rankRows.size());
    for (std::size_t i = 0; i < run.rankRows.size(); ++i) {
        zz::FileRankRow expected = run.rankRows[i];
        expected.file.path.clear();
        // The log holds rounded measures, so 33.333 from the run and 33.3 read back count as equal
        // once both are formatted.
        EXPECT_EQ(zz::formatFixed1(back->ranks[i].normKeyTypes), zz::formatFixed1(expected.normKeyTypes));
        EXPECT_EQ(zz::formatFixed1(back->ranks[i].normKeyTokens), zz::formatFixed1(expected.normKeyTokens));
        // Having passed the rounded check, the two measures are overwritten, so the comparison of
        // whole rows tests the other fields exactly.
        expected.normKeyTypes = back->ranks[i].normKeyTypes;
        expected.normKeyTokens = back->ranks[i].normKeyTokens;
        EXPECT_EQ(back->ranks[i], expected);
    }
    ASSERT_EQ(back->fileKeywords.size(), run.fileKeywordRows.size());
    for (std::size_t i = 0; i < run.fileKeywordRows.size(); ++i) {
        EXPECT_EQ(back->fileKeywords[i].file.baseName, run.fileKeywordRows[i].file.baseName);
        EXPECT_EQ(back->fileKeywords[i].keywords, run.fileKeywordRows[i].keywords);
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, ResultLogsRoundTrip,
                         testing::Values(RoundTrip {"Reference", zz::AnalysisMode::ReferenceCorpus, true, ""},
                                         RoundTrip {"KeywordList", zz::AnalysisMode::KeywordList, true, ""},
                                         RoundTrip {"WithoutManifest", zz::AnalysisMode::ReferenceCorpus, false, ""},
                                         RoundTrip {"StoppedInTheRanking", zz::AnalysisMode::ReferenceCorpus, true,
                                                    "ranked:a.txt"}),
                         [](const testing::TestParamInfo<RoundTrip>& info) { return std::string(info.param.name); });

// Edits of a log's text.
std::string cutLastLineInHalf(std::string text)
{
    // The search starts before the final line feed and so finds the one ending the line before.
    // For "ab\ncdef\n" start is 3 and half of the 4 characters stays, giving "ab\ncd". With a
    // single line rfind gives npos, and npos + 1 wraps to 0, the start of the text.
    const std::size_t start = text.rfind('\n', text.size() - 2) + 1;
    return text.substr(0, start + (text.size() - 1 - start) / 2);
}

std::string dropLastLine(std::string text)
{
    // Cuts right after the previous line feed: "ab\ncdef\n" becomes "ab\n". The remaining lines
    // are whole, so the reader has to notice the loss by other means, such as counting the target
    // files.
    return text.substr(0, text.rfind('\n', text.size() - 2) + 1);
}

// Line (from 1) replaced by with.
std::string replaceLine(const std::string& text, std::size_t line, const std::string& with)
{
    // begin moves to the start of the wanted line, one line feed at a time. The line must exist: a
    // failed find gives npos, and adding 1 wraps to 0, back to the first line.
    std::size_t begin = 0;
    for (std::size_t k = 1; k < line; ++k)
        begin = text.find('\n', begin) + 1;
    const std::size_t end = text.find('\n', begin);
    return text.substr(0, begin) + with + text.substr(end);
}

// Field (from 0) of line (from 1) replaced by with.
std::string replaceField(const std::string& text, std::size_t line, std::size_t field, const std::string& with)
{
    std::size_t begin = 0;
    for (std::size_t k = 1; k < line; ++k)
        begin = text.find('\n', begin) + 1;
    // Counts tabs from the start of the line. The field must exist, as the search does not halt at
    // the line's end and would go on into the next line.
    for (std::size_t k = 0; k < field; ++k)
        begin = text.find('\t', begin) + 1;
    // A tab or the line feed ends the field, so the last field can be replaced too: field 1 of
    // "a\tb\n" runs from 2 up to 3.
    const std::size_t end = text.find_first_of("\t\n", begin);
    return text.substr(0, begin) + with + text.substr(end);
}

// One damage done to a copy of good logs, and the refusal it must cause. file has to be one of the
// names the test copies, and reason is a part of the error's detail, not the whole.
struct Broken
{
    const char* name;
    const char* file;
    std::function<std::string(const std::string&)> edit; // none: the file is removed
    const char* reason;
};

// Runs the analysis once for the whole suite. The tests only read from good and change copies in
// directories of their own, so their order does not matter.
class ResultLogsBroken : public testing::TestWithParam<Broken>
{
protected:
    static void SetUpTestSuite()
    {
        good = new TempDir;
        runIn(smallRun(*good, zz::AnalysisMode::ReferenceCorpus, true));
    }
    static void TearDownTestSuite()
    {
        delete good;
        good = nullptr;
    }
    static TempDir* good;
};

TempDir* ResultLogsBroken::good = nullptr;

TEST_P(ResultLogsBroken, IsRefusedWithTheFileAndTheReason)
{
    const Broken& c = GetParam();
    // Without this, logs refused for some other cause could pass for a detected damage.
    ASSERT_TRUE(zz::readSavedResults(good->path())) << "the unbroken logs are read";
    TempDir dir;
    for (const char* name : {zz::kKeywordsLogName, zz::kFileKeywordsLogName, zz::kStatsLogName, zz::kDispersionLogName,
                             zz::kRarefiedLogName, zz::kRunManifestName})
        writeAll(dir.file(name), readAll(good->file(name)));
    // An entry with nullptr as edit, such as StatsMissing, makes an empty std::function, which is
    // false here and leads to the removal.
    if (c.edit)
        writeAll(dir.file(c.file), c.edit(readAll(dir.file(c.file))));
    else
        std::filesystem::remove(dir.file(c.file));

    const zz::Result<zz::SavedResults> back = zz::readSavedResults(dir.path());
    ASSERT_FALSE(back);
    EXPECT_EQ(back.error().code, zz::ErrorCode::InvalidResults);
    // dir.file gives the path of the copy, so an error naming the original in good would not pass.
    EXPECT_NE(back.error().description.find(dir.file(c.file)), std::string::npos) << back.error().description;
    EXPECT_NE(back.error().detail.find(c.reason), std::string::npos) << back.error().detail;
}

INSTANTIATE_TEST_SUITE_P(
    Logs, ResultLogsBroken,
    testing::Values(
        Broken {"StatsMissing", zz::kStatsLogName, nullptr, "does not exist"},
        Broken {"StatsCutInALine", zz::kStatsLogName, cutLastLineInHalf, "line 4: the line ends without a line feed"},
        Broken {"StatsCutAtALine", zz::kStatsLogName, dropLastLine, "lines for 2 of the 3 target files"},
        Broken {"StatsHeader", zz::kStatsLogName, [](const std::string& t) { return replaceLine(t, 1, "File\tKeys"); },
                "line 1: it is not the header line"},
        Broken {"StatsFields", zz::kStatsLogName, [](const std::string& t) { return replaceLine(t, 2, "a.txt\t1\t2"); },
                "line 2: it does not have the 7 tab-separated fields"},
        Broken {"StatsCount", zz::kStatsLogName, [](const std::string& t) { return replaceField(t, 3, 2, "4x"); },
                "line 3: KeyTokens \"4x\" is not a count"},
        Broken {"StatsNorm", zz::kStatsLogName, [](const std::string& t) { return replaceField(t, 2, 3, "99.9"); },
                "line 2: NormKeyTypes 99.9 is not"},
        Broken {"StatsOtherFile", zz::kStatsLogName,
                [](const std::string& t) { return replaceField(t, 3, 0, "x.txt"); },
                "line 3: it names the file \"x.txt\" where the run manifest's target file 2"},
        Broken {"KeywordsCutInALine", zz::kKeywordsLogName, cutLastLineInHalf, "the log was cut short"},
        Broken {"KeywordsCutAtALine", zz::kKeywordsLogName, dropLastLine, "keywords of the finished run"},
        Broken {"KeywordsKeyness", zz::kKeywordsLogName,
                [](const std::string& t) { return replaceField(t, 1, 2, "1.5.2"); },
                "line 1: Keyness \"1.5.2\" is not a number"},
        Broken {"KeywordsWholeKeyness", zz::kKeywordsLogName,
                [](const std::string& t) { return replaceField(t, 1, 3, "2"); },
                "line 1: Effect \"2\" is not a decimal"},
        Broken {"FileKeywordsCutInALine", zz::kFileKeywordsLogName, cutLastLineInHalf, "without a line feed"},
        Broken {"FileKeywordsCutAtALine", zz::kFileKeywordsLogName, dropLastLine,
                "lines for 2 files, but the statistics log for 3"},
        Broken {"FileKeywordsOneMore", zz::kFileKeywordsLogName,
                [](const std::string& t) { return t + "d.txt\tcat\n"; }, "line 5: the statistics log has no line"},
        Broken {"FileKeywordsOtherFile", zz::kFileKeywordsLogName,
                [](const std::string& t) { return replaceField(t, 2, 0, "b.txt"); },
                "line 2: it does not begin with the file \"a.txt\""},
        Broken {"DispersionKeyword", zz::kDispersionLogName,
                [](const std::string& t) { return replaceField(t, 2, 0, "unknown"); },
                "line 2: the keyword \"unknown\" is not in the keywords log"},
        Broken {"DispersionCutAtALine", zz::kDispersionLogName, dropLastLine, "the log was cut short"},
        Broken {"RarefiedCutInALine", zz::kRarefiedLogName, cutLastLineInHalf, "without a line feed"},
        Broken {"ManifestCut", zz::kRunManifestName, cutLastLineInHalf, "It is not JSON"}),
    [](const testing::TestParamInfo<Broken>& info) { return std::string(info.param.name); });

TEST(ResultLogs, OptionalLogsMayBeMissing)
{
    TempDir dir;
    const RecordingObserver run = runIn(smallRun(dir, zz::AnalysisMode::ReferenceCorpus, true));
    for (const char* name : {zz::kDispersionLogName, zz::kRarefiedLogName})
        std::filesystem::remove(dir.file(name));
    const zz::Result<zz::SavedResults> back = zz::readSavedResults(dir.path());
    ASSERT_TRUE(back) << back.error().message();
    EXPECT_TRUE(back->dispersion.empty());
    ASSERT_EQ(back->ranks.size(), run.rankRows.size());
    // smallRun asks for a rarefied sample, so the value is absent here because its log was
    // removed; keyTypes does not depend on that log.
    EXPECT_FALSE(back->ranks[0].rarefiedTypes.has_value());
    EXPECT_EQ(back->ranks[0].keyTypes, run.rankRows[0].keyTypes);
}

} // namespace
