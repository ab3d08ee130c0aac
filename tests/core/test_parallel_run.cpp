// Reading files on several threads must change nothing that shows: the ordered pipeline on its
// own, then whole runs on one thread and on four compared report by report and log byte by byte,
// with failures and with a stop at every possible moment.
#include "AnalysisTestSupport.h"
#include "run/Analysis.h"
#include "run/OrderedPipeline.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using testsupport::dataPath;
using testsupport::readAll;
using testsupport::RecordingObserver;
using testsupport::settingsIn;
using testsupport::TempDir;
using testsupport::writeAll;

namespace {

// ---- The pipeline ---------------------------------------------------------------------------

TEST(OrderedPipeline, HandsOutResultsInOrderAndStaysWithinItsWindow)
{
    constexpr std::size_t kItems = 300, kAhead = 3;
    std::atomic<std::size_t> taken {0};
    std::atomic<bool> beyondWindow {false};
    std::mutex seedMutex;
    std::mt19937 random(3);
    zz::OrderedPipeline<std::size_t> pipeline(kItems, 4, kAhead, [&](std::size_t i, std::size_t worker) {
        // The pipeline counts item k as taken as soon as take(k) has it, a moment before the
        // loop below records it.
        if (i >= taken.load() + 1 + kAhead)
            beyondWindow = true;
        EXPECT_LT(worker, 4u);
        int pause;
        {
            std::lock_guard lock(seedMutex);
            pause = std::uniform_int_distribution<int>(0, 200)(random);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(pause));
        return i * i;
    });
    for (std::size_t i = 0; i < kItems; ++i) {
        ASSERT_EQ(pipeline.take(i), i * i);
        taken = i + 1;
    }
    EXPECT_FALSE(beyondWindow);
}

TEST(OrderedPipeline, ThrowsTheFirstFailureInListOrder)
{
    for (unsigned threads : {1u, 4u}) {
        // Item 8 fails at once, item 5 only after a while: still item 5's failure comes first.
        zz::OrderedPipeline<int> pipeline(20, threads, 8, [](std::size_t i, std::size_t) {
            if (i == 5) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                throw std::runtime_error("item 5");
            }
            if (i == 8)
                throw std::runtime_error("item 8");
            return static_cast<int>(i);
        });
        for (std::size_t i = 0; i < 5; ++i)
            EXPECT_EQ(pipeline.take(i), static_cast<int>(i));
        try {
            pipeline.take(5);
            ADD_FAILURE() << "no failure at item 5";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "item 5") << threads << " threads";
        }
    }
}

TEST(OrderedPipeline, WithOneThreadWorksOnTheCallersThreadOnlyWhenAsked)
{
    std::vector<std::size_t> done;
    const std::thread::id caller = std::this_thread::get_id();
    zz::OrderedPipeline<int> pipeline(100, 1, 4, [&](std::size_t i, std::size_t) {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        done.push_back(i);
        return 0;
    });
    pipeline.take(0);
    pipeline.take(1);
    EXPECT_EQ(done, (std::vector<std::size_t> {0, 1}));
}

TEST(OrderedPipeline, StoppingEarlyLeavesTheRestUndone)
{
    std::atomic<std::size_t> started {0};
    {
        zz::OrderedPipeline<int> pipeline(10000, 4, 8, [&](std::size_t, std::size_t) {
            ++started;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return 0;
        });
        pipeline.take(0);
        pipeline.take(1);
    }
    EXPECT_LE(started.load(), 2u + 8u);
}

// ---- Whole runs -----------------------------------------------------------------------------

struct RunResult
{
    std::vector<std::string> events;
    std::vector<std::string> errors;
    std::vector<zz::KeywordRow> keywordRows;
    std::vector<zz::FileKeywordsRow> fileKeywordRows;
    std::vector<zz::FileRankRow> rankRows;
    std::vector<std::vector<zz::KeywordDispersion>> dispersionRows;
    std::string keywordsLog, fileKeywordsLog, statsLog, dispersionLog, rarefiedLog;
};

// One run with the given number of threads; stopAt (when not negative) stops the run during the
// report with that number; rankingMemory is the budget for what the run keeps of each target file;
// files larger than pieceBytes (when not 0) are read in pieces.
RunResult runWith(zz::AnalysisSettings settings, unsigned threads, long stopAt = -1,
                  std::size_t rankingMemory = zz::tuning::kRankingMemoryBudget,
                  std::uint64_t pieceBytes = zz::tuning::kChunkBytes)
{
    TempDir dir;
    settings.loggerKeywordsFile = dir.file("logger_keywords.txt");
    settings.loggerFileKeywordsFile = dir.file("logger_file_keywords.txt");
    settings.loggerStatsFile = dir.file("logger_stats.txt");
    settings.loggerDispersionFile = dir.file("logger_dispersion.txt");
    settings.loggerRarefiedFile = dir.file("logger_rarefied.txt");
    for (const std::string& log :
         {settings.loggerKeywordsFile, settings.loggerFileKeywordsFile, settings.loggerStatsFile,
          settings.loggerDispersionFile, settings.loggerRarefiedFile})
        writeAll(log, "previous run\n");
    zz::Analysis analysis(settings);
    analysis.setThreads(threads);
    analysis.setRankingMemoryBudget(rankingMemory);
    analysis.setPieceBytes(pieceBytes);
    RecordingObserver observer;
    long reports = 0;
    observer.onEvent = [&](const std::string&) {
        if (reports++ == stopAt)
            analysis.mystop();
    };
    analysis.run(observer);
    return RunResult {observer.events,
                      observer.errors,
                      observer.keywordRows,
                      observer.fileKeywordRows,
                      observer.rankRows,
                      observer.dispersionRows,
                      readAll(settings.loggerKeywordsFile),
                      readAll(settings.loggerFileKeywordsFile),
                      readAll(settings.loggerStatsFile),
                      readAll(settings.loggerDispersionFile),
                      readAll(settings.loggerRarefiedFile)};
}

void expectSameRun(const RunResult& sequential, const RunResult& parallel, const std::string& what)
{
    EXPECT_EQ(parallel.events, sequential.events) << what;
    EXPECT_EQ(parallel.errors, sequential.errors) << what;
    EXPECT_EQ(parallel.keywordRows, sequential.keywordRows) << what;
    EXPECT_EQ(parallel.fileKeywordRows, sequential.fileKeywordRows) << what;
    EXPECT_EQ(parallel.rankRows, sequential.rankRows) << what;
    EXPECT_EQ(parallel.keywordsLog, sequential.keywordsLog) << what;
    EXPECT_EQ(parallel.fileKeywordsLog, sequential.fileKeywordsLog) << what;
    EXPECT_EQ(parallel.statsLog, sequential.statsLog) << what;
    EXPECT_EQ(parallel.dispersionRows, sequential.dispersionRows) << what;
    EXPECT_EQ(parallel.dispersionLog, sequential.dispersionLog) << what;
    EXPECT_EQ(parallel.rarefiedLog, sequential.rarefiedLog) << what;
}

struct RunCase
{
    const char* name;
    std::function<zz::AnalysisSettings()> settings;
};

void PrintTo(const RunCase& c, std::ostream* os)
{
    *os << c.name;
}

zz::AnalysisSettings referenceRun()
{
    zz::AnalysisSettings s;
    s.refFilenames = {dataPath("run/ref1.txt"), dataPath("run/ref2.txt"), dataPath("sep/a.txt")};
    s.tarFilenames = {dataPath("run/tar1.txt"), dataPath("run/tar2.txt"),  dataPath("run/tar3.txt"),
                      dataPath("run/tar1.txt"), dataPath("kw/target.txt"), dataPath("kw/none.txt")};
    s.threshold = zz::KeynessThreshold::None;
    s.cutoff = -1;
    return s;
}

class ParallelRun : public testing::TestWithParam<RunCase>
{
};

// Every report and every log as with one thread, for the run to its end and for a stop during each
// of its reports in turn; and the same whether the ranking reads the target files again (no
// memory to keep them, or room for a few types only) or not.
TEST_P(ParallelRun, MatchesTheSequentialRunAndItsStops)
{
    const zz::AnalysisSettings settings = GetParam().settings();
    const RunResult sequential = runWith(settings, 1);
    expectSameRun(sequential, runWith(settings, 4), "complete run");
    for (std::size_t budget : {0, 64})
        for (unsigned threads : {1u, 4u})
            expectSameRun(sequential, runWith(settings, threads, -1, budget),
                          "complete run, " + std::to_string(threads) + " threads, ranking memory "
                              + std::to_string(budget));
    for (long stopAt = 0; stopAt < static_cast<long>(sequential.events.size()); ++stopAt)
        expectSameRun(runWith(settings, 1, stopAt), runWith(settings, 4, stopAt),
                      "stopped at report " + std::to_string(stopAt) + ": " + sequential.events[stopAt]);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ParallelRun,
    testing::Values(RunCase {"ReferenceMode", referenceRun},
                    RunCase {"TreatFilesSeparately",
                             [] {
                                 zz::AnalysisSettings s = referenceRun();
                                 s.useTarFilesSep = true;
                                 s.threshold = zz::KeynessThreshold::P05;
                                 return s;
                             }},
                    RunCase {"KeywordListMode",
                             [] {
                                 zz::AnalysisSettings s = referenceRun();
                                 s.tabIndex = zz::AnalysisMode::KeywordList;
                                 s.keywordFilenames = {dataPath("kw/keywords.txt"), dataPath("run/tar2.txt")};
                                 return s;
                             }},
                    RunCase {"FrequencyLists",
                             [] {
                                 zz::AnalysisSettings s;
                                 const std::string lists = std::string(ZIZEZIR_TEST_DATA_DIR) + "/lists/";
                                 s.useTarCorpusList = true;
                                 s.useRefCorpusList = true;
                                 s.refFilenames = {lists + "basic.tsv", lists + "spaced_freq.tsv"};
                                 s.tarFilenames = {lists + "apple.tsv", lists + "basic.tsv", lists + "apple.tsv"};
                                 s.threshold = zz::KeynessThreshold::None;
                                 s.sort_section = zz::SortSection::Freq;
                                 return s;
                             }},
                    RunCase {"WordSequences",
                             [] {
                                 zz::AnalysisSettings s = referenceRun();
                                 s.unit = zz::CountingUnit::Sequences2To4;
                                 s.threshold = zz::KeynessThreshold::None;
                                 return s;
                             }},
                    RunCase {"UnicodeWords",
                             [] {
                                 zz::AnalysisSettings s = referenceRun();
                                 s.words = zz::WordMode::UnicodeWords;
                                 s.unit = zz::CountingUnit::Sequences2;
                                 return s;
                             }},
                    RunCase {"FiltersAndSample",
                             [] {
                                 zz::AnalysisSettings s = referenceRun();
                                 s.minRange = 2;
                                 s.minEffect = 0.5;
                                 s.stopListFilenames = {dataPath("kw/keywords.txt")};
                                 s.rarefySample = 3;
                                 s.cutoff = 4;
                                 return s;
                             }},
                    RunCase {"MixedDecodings",
                             [] {
                                 zz::AnalysisSettings s = referenceRun();
                                 const std::string decoding = std::string(ZIZEZIR_TEST_DATA_DIR) + "/decoding/";
                                 s.tarFilenames = {decoding + "cp1252_cafe.txt", decoding + "utf16le_bom.txt",
                                                   dataPath("run/tar1.txt"),     decoding + "utf8_bom.txt",
                                                   decoding + "bom_prefix.txt",  decoding + "utf8_plain.txt"};
                                 return s;
                             }},
                    RunCase {"CustomDefinitionKeepingCase",
                             [] {
                                 zz::AnalysisSettings s = referenceRun();
                                 s.tokenDef = "\\w+(?:'\\w+)?";
                                 s.ignoreCase = false;
                                 s.cutoff = 3;
                                 return s;
                             }}),
    [](const testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

// Files read in pieces of a few bytes, by one thread and by four, give the reports and the five logs
// of reading every file whole, for the run to its end and for a stop during each of its reports;
// also when the ranking reads the target files again (in pieces too).
TEST_P(ParallelRun, FilesReadInPiecesMatchWholeFiles)
{
    const zz::AnalysisSettings settings = GetParam().settings();
    const RunResult whole = runWith(settings, 1, -1, zz::tuning::kRankingMemoryBudget, 0);
    for (std::size_t budget : {zz::tuning::kRankingMemoryBudget, std::size_t(0)})
        for (std::uint64_t pieceBytes : {1, 7, 16})
            for (unsigned threads : {1u, 4u})
                expectSameRun(whole, runWith(settings, threads, -1, budget, pieceBytes),
                              std::to_string(pieceBytes) + "-byte pieces, " + std::to_string(threads)
                                  + " threads, ranking memory " + std::to_string(budget));
    for (long stopAt = 0; stopAt < static_cast<long>(whole.events.size()); ++stopAt)
        expectSameRun(runWith(settings, 1, stopAt, zz::tuning::kRankingMemoryBudget, 0),
                      runWith(settings, 4, stopAt, zz::tuning::kRankingMemoryBudget, 7),
                      "stopped at report " + std::to_string(stopAt) + ": " + whole.events[stopAt]);
}

// Files that fail: only the first in file order is reported, with the same message, and nothing
// after it is reported, even when a later file fails sooner or more files are read ahead.
TEST(ParallelRun, ReportsTheFirstFailingFileAsTheSequentialRunDoes)
{
    TempDir dir;
    const std::string undecodable = dir.file("undecodable.txt");
    writeAll(undecodable, "\xFF\xDC\x81\x81");
    const std::string badList = dir.file("bad.tsv");
    writeAll(badList, "1\t2\tok\n\nx\n");
    const std::string missing = dir.file("missing.txt");
    std::vector<std::pair<std::string, zz::AnalysisSettings>> cases;
    zz::AnalysisSettings s = referenceRun();
    s.tarFilenames = {dataPath("run/tar1.txt"), dataPath("run/tar2.txt"), missing, undecodable, missing};
    cases.emplace_back("missing target before an undecodable one", s);
    s.tarFilenames = {dataPath("run/tar1.txt"), undecodable, missing};
    cases.emplace_back("undecodable target before a missing one", s);
    s = referenceRun();
    s.refFilenames = {dataPath("run/ref1.txt"), missing};
    cases.emplace_back("missing reference file", s);
    s = referenceRun();
    s.useTarCorpusList = true;
    s.tarFilenames = {badList, dataPath("run/tar1.txt")};
    cases.emplace_back("malformed frequency list", s);
    // Inside a chunk of several files (see the test below).
    s = referenceRun();
    for (int k = 0; k < 60; ++k)
        s.refFilenames.push_back(k == 37 ? missing : k == 38 ? undecodable : dataPath("run/ref1.txt"));
    cases.emplace_back("missing reference file among many", s);
    for (const auto& [what, settings] : cases) {
        const RunResult sequential = runWith(settings, 1);
        ASSERT_EQ(sequential.errors.size(), 1u) << what;
        expectSameRun(sequential, runWith(settings, 4), what);
    }
}

// Enough files that each reading thread counts several at a time, in both ways of counting such a
// chunk (straight into it with the default definition, file by file with any other): the same as
// one by one, also when the budget keeps only some files for the ranking or a stop cuts a chunk
// short.
TEST(ParallelRun, ChunksOfManyFilesMatchTheSequentialRun)
{
    const std::vector<std::string> pool
        = {dataPath("run/ref1.txt"), dataPath("run/ref2.txt"), dataPath("sep/a.txt"),     dataPath("run/tar1.txt"),
           dataPath("run/tar2.txt"), dataPath("run/tar3.txt"), dataPath("kw/target.txt"), dataPath("kw/none.txt")};
    zz::AnalysisSettings s = referenceRun();
    s.refFilenames.clear();
    s.tarFilenames.clear();
    for (std::size_t k = 0; k < 150; ++k) {
        s.refFilenames.push_back(pool[(k * 5) % pool.size()]);
        s.tarFilenames.push_back(pool[(k * 3 + 1) % pool.size()]);
    }
    for (const char* definition : {"[\\p{L}]+", "\\w+(?:'\\w+)?"}) {
        s.tokenDef = definition;
        const std::string what = std::string("definition ") + definition;
        const RunResult sequential = runWith(s, 1);
        ASSERT_TRUE(sequential.errors.empty()) << what;
        expectSameRun(sequential, runWith(s, 3), what);
        expectSameRun(sequential, runWith(s, 3, -1, 200), what + ", ranking memory for a few files");
        for (long stopAt = 0; stopAt < static_cast<long>(sequential.events.size()); stopAt += 29)
            expectSameRun(runWith(s, 1, stopAt), runWith(s, 3, stopAt),
                          what + ", stopped at report " + std::to_string(stopAt) + ": " + sequential.events[stopAt]);
    }
}

} // namespace
