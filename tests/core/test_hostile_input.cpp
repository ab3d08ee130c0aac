// Whole analyses over what real corpus folders hold besides text: definitions that backtrack
// forever, things that are not files, files that vanish, logs that cannot be written, absurd
// frequencies, odd names and very many files. Every case must end, through the run's one error
// path where it fails, with the user's earlier results intact.
#include "AnalysisTestSupport.h"
#include "run/Analysis.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

using testsupport::readAll;
using testsupport::RecordingObserver;
using testsupport::settingsIn;
using testsupport::TempDir;
using testsupport::withPath;
using testsupport::writeAll;

namespace fs = std::filesystem;

namespace {

const std::string PREVIOUS = "previous run\n";
const std::string FILE_KEYWORDS_HEADER = "Word\tKeywords\n";
const std::string STATS_HEADER = "File\tKeyTypes\tKeyTokens\tNormKeyTypes\tNormKeyTokens\tAllTypes\tAllTokens\n";

// Runs the analysis on a thread of its own. These inputs are exactly the ones that could make a
// read wait forever, so a run still going after a generous minute is reported as a hang rather than
// left to freeze the test binary. Not a speed check: a sound run ends in milliseconds.
void runGuarded(zz::Analysis& analysis, RecordingObserver& observer)
{
    std::packaged_task<void()> task([&] { analysis.run(observer); });
    std::future<void> done = task.get_future();
    std::thread worker(std::move(task));
    if (done.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        std::fprintf(stderr, "The analysis did not end: it is blocked on a hostile input.\n");
        std::abort();
    }
    worker.join();
}

// Keyword-list mode over files in dir: keyword file "kw.txt" (apple pear), target "good.txt", the
// three logs holding a previous run's content.
zz::AnalysisSettings keywordRun(const TempDir& dir)
{
    zz::AnalysisSettings s = settingsIn(dir);
    s.tabIndex = zz::AnalysisMode::KeywordList;
    writeAll(dir.file("kw.txt"), "apple pear");
    writeAll(dir.file("good.txt"), "An apple and a pear and an apple.");
    s.keywordFilenames = {dir.file("kw.txt")};
    s.tarFilenames = {dir.file("good.txt")};
    for (const std::string& log : {s.loggerKeywordsFile, s.loggerFileKeywordsFile, s.loggerStatsFile})
        writeAll(log, PREVIOUS);
    return s;
}

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t nl = text.find('\n', pos);
        if (nl == std::string::npos)
            nl = text.size();
        lines.push_back(text.substr(pos, nl - pos));
        pos = nl + 1;
    }
    return lines;
}

bool startsWith(const std::string& s, const std::string& prefix)
{
    return s.rfind(prefix, 0) == 0;
}

// --- Token definitions ------------------------------------------------------------------------

TEST(HostileDefinition, StopIsHeardInsideAFileThatTakesMinutesToTokenise)
{
    // (a|aa)*c tries every way to split a run of a's at every place where a match could begin;
    // PCRE2's limits count per place, so a million a's keep one search going for minutes.
    TempDir dir;
    zz::AnalysisSettings s = keywordRun(dir);
    s.tokenDef = "(a|aa)*c";
    std::string text;
    for (int line = 0; line < 40000; ++line)
        text += std::string(25, 'a') + "\n";
    const std::string target = dir.file("good.txt");
    writeAll(target, text);
    zz::Analysis analysis(s);
    RecordingObserver observer;
    std::promise<void> reading;
    bool announced = false;
    observer.onEvent = [&](const std::string& event) {
        if (event == "reading:" + target && !announced) {
            announced = true;
            reading.set_value();
        }
    };
    std::future<void> done = std::async(std::launch::async, [&] { analysis.run(observer); });
    reading.get_future().wait();
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // well inside the search
    const auto stopped = std::chrono::steady_clock::now();
    analysis.mystop();
    ASSERT_EQ(done.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "the stop was not heard";
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(1));
    // The file given up counts as not read: the run ended as if stopped before it.
    EXPECT_TRUE(observer.errors.empty());
    EXPECT_TRUE(observer.subjects("processed").empty());
    EXPECT_EQ(readAll(s.loggerStatsFile), STATS_HEADER);
}

TEST(HostileDefinition, CatastrophicBacktrackingEndsWithNoTokens)
{
    TempDir dir;
    zz::AnalysisSettings s = keywordRun(dir);
    s.tokenDef = "(a+)+$";
    // A run of a's that the final "!" keeps from matching: unbounded backtracking would never end.
    writeAll(dir.file("good.txt"), std::string(200000, 'a') + "!");
    zz::Analysis analysis(s);
    RecordingObserver observer;
    runGuarded(analysis, observer);

    ASSERT_TRUE(observer.errors.empty()) << observer.errors.front();
    EXPECT_TRUE(analysis.targetTypes().empty());
    EXPECT_TRUE(observer.keywordRows.empty());
    ASSERT_EQ(observer.rankRows.size(), 1u);
    EXPECT_EQ(observer.rankRows[0].allTokens, 0);
    EXPECT_EQ(observer.rankRows[0].allTypes, 0);
}

// --- Things that are not readable files -------------------------------------------------------

#ifndef _WIN32

struct UnreadableCase
{
    const char* name;
    // Makes the hostile entry in dir and returns its path.
    std::function<std::string(const TempDir& dir)> make;
    const char* reason; // part of the diagnostic detail
};

class UnreadableTarget : public testing::TestWithParam<UnreadableCase>
{
};

TEST_P(UnreadableTarget, FailsTheRunWithoutBlockingAndKeepsThePreviousLogs)
{
    TempDir dir;
    zz::AnalysisSettings s = keywordRun(dir);
    const std::string path = GetParam().make(dir);
    s.tarFilenames.push_back(path);
    zz::Analysis analysis(s);
    RecordingObserver observer;
    runGuarded(analysis, observer);

    ASSERT_EQ(observer.errors.size(), 1u);
    EXPECT_EQ(observer.events.back(), "errored");
    const std::string& message = observer.errors[0];
    EXPECT_TRUE(startsWith(message, "Unable to read file: " + path + "\n\n")) << message;
    EXPECT_NE(message.find("while reading target file 2 of 2: " + path), std::string::npos) << message;
    EXPECT_NE(message.find(GetParam().reason), std::string::npos) << message;
    // The failure comes before any output: every log keeps what the previous run left.
    for (const std::string& log : {s.loggerKeywordsFile, s.loggerFileKeywordsFile, s.loggerStatsFile})
        EXPECT_EQ(readAll(log), PREVIOUS) << log;
}

INSTANTIATE_TEST_SUITE_P(
    HostileInput, UnreadableTarget,
    testing::Values(UnreadableCase {"FifoWithoutWriter",
                                    [](const TempDir& dir) {
                                        const std::string path = dir.file("pipe.txt");
                                        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
                                        return path;
                                    },
                                    "FIFO"},
                    UnreadableCase {"FolderNamedLikeAFile",
                                    [](const TempDir& dir) {
                                        const std::string path = dir.file("chapter1.txt");
                                        fs::create_directory(path);
                                        return path;
                                    },
                                    "Is a directory"},
                    // Endless: reading it whole would never finish.
                    UnreadableCase {"EndlessDevice", [](const TempDir&) { return std::string("/dev/zero"); }, "device"},
                    UnreadableCase {"BrokenLink",
                                    [](const TempDir& dir) {
                                        const std::string path = dir.file("moved.txt");
                                        fs::create_symlink(dir.file("gone.txt"), path);
                                        return path;
                                    },
                                    "No such file or directory"},
                    UnreadableCase {"Socket",
                                    [](const TempDir& dir) {
                                        const std::string path = dir.file("s.txt");
                                        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
                                        sockaddr_un addr {};
                                        addr.sun_family = AF_UNIX;
                                        EXPECT_LT(path.size(), sizeof addr.sun_path);
                                        path.copy(addr.sun_path, sizeof addr.sun_path - 1);
                                        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
                                        ::close(fd); // the socket file stays
                                        return path;
                                    },
                                    "socket"}),
    [](const auto& info) { return std::string(info.param.name); });

#endif

TEST(HostileInput, BinaryFileRenamedTxtFailsAsUndecodable)
{
    TempDir dir;
    zz::AnalysisSettings s = keywordRun(dir);
    // The head of a PDF with a byte that no encoding of the chain accepts, and a NUL that shows it is
    // no text at all.
    const std::string path = dir.file("report.pdf.txt");
    writeAll(path, std::string("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n") + '\x81' + '\0' + "\x9D stream");
    s.tarFilenames.push_back(path);
    zz::Analysis analysis(s);
    RecordingObserver observer;
    runGuarded(analysis, observer);

    ASSERT_EQ(observer.errors.size(), 1u);
    const std::string description = observer.errors[0].substr(0, observer.errors[0].find("\n\n"));
    EXPECT_EQ(description,
              "The file is not UTF-8, UTF-16, Windows-1252 or ASCII text (byte 0x00 at offset 16: this looks like a "
              "binary file, not text): Unable to decode file: "
                  + path);
    for (const std::string& log : {s.loggerKeywordsFile, s.loggerFileKeywordsFile, s.loggerStatsFile})
        EXPECT_EQ(readAll(log), PREVIOUS) << log;
}

// A target file deleted once it has been counted. The ranking works from what counting the file
// kept, so the keywords and the measures come from the same text; with no memory to keep it, the
// ranking reads the file again and fails there.
TEST(HostileInput, TargetFileThatVanishesBeforeTheRanking)
{
    for (const bool kept : {true, false}) {
        SCOPED_TRACE(kept ? "kept" : "read again");
        TempDir dir;
        zz::AnalysisSettings s = keywordRun(dir);
        const std::string second = dir.file("second.txt");
        writeAll(second, "pear pear");
        s.tarFilenames.push_back(second);
        zz::Analysis analysis(s);
        if (!kept)
            analysis.setRankingMemoryBudget(0);
        RecordingObserver observer;
        observer.onEvent = [&](const std::string& event) {
            if (event == "processed:" + second)
                fs::remove(second);
        };
        runGuarded(analysis, observer);

        EXPECT_EQ(readAll(s.loggerKeywordsFile), "apple\t2\t2\t2\npear\t3\t3\t3\n");
        if (kept) {
            EXPECT_TRUE(observer.errors.empty()) << observer.errors[0];
            EXPECT_EQ(readAll(s.loggerFileKeywordsFile),
                      FILE_KEYWORDS_HEADER + "good.txt\tapple\tpear\nsecond.txt\tpear\n");
            EXPECT_EQ(observer.rankRows.size(), 2u);
            continue;
        }
        ASSERT_EQ(observer.errors.size(), 1u);
        EXPECT_TRUE(startsWith(observer.errors[0], "Unable to read file: " + second + "\n\n")) << observer.errors[0];
        EXPECT_NE(observer.errors[0].find("while ranking target file 2 of 2"), std::string::npos) << observer.errors[0];
        // Everything before the failure stays: the keywords, and the first file's ranking lines.
        EXPECT_EQ(readAll(s.loggerFileKeywordsFile), FILE_KEYWORDS_HEADER + "good.txt\tapple\tpear\n");
        EXPECT_EQ(linesOf(readAll(s.loggerStatsFile)).size(), 2u);
        EXPECT_EQ(observer.rankRows.size(), 1u);
    }
}

// --- Logs that cannot be written --------------------------------------------------------------

#ifndef _WIN32

struct LogCase
{
    const char* name;
    int failing; // 0 keywords, 1 file-keywords, 2 statistics log
    // The unwritable path, made in dir; empty when the case cannot be set up here.
    std::function<std::string(const TempDir& dir)> make;
    const char* reason;
};

class UnwritableLog : public testing::TestWithParam<LogCase>
{
};

TEST_P(UnwritableLog, EndsTheRunWithTheWriteErrorAndKeepsWhatWasThere)
{
    const LogCase& c = GetParam();
    TempDir dir;
    zz::AnalysisSettings s = keywordRun(dir);
    const std::string bad = c.make(dir);
    if (bad.empty())
        GTEST_SKIP() << "cannot be set up here";
    std::string* logs[] = {&s.loggerKeywordsFile, &s.loggerFileKeywordsFile, &s.loggerStatsFile};
    *logs[c.failing] = bad;
    zz::Analysis analysis(s);
    RecordingObserver observer;
    runGuarded(analysis, observer);

    ASSERT_EQ(observer.errors.size(), 1u);
    EXPECT_EQ(observer.events.back(), "errored");
    const std::string& message = observer.errors[0];
    EXPECT_TRUE(startsWith(message, "Unable to write log file: " + bad + "\n\n")) << message;
    EXPECT_NE(message.find(c.reason), std::string::npos) << message;

    // Logs written before the failing one are complete; those after it keep the previous run's content.
    const std::string expected[] = {"apple\t2\t2\t2\npear\t1\t1\t1\n", FILE_KEYWORDS_HEADER, STATS_HEADER};
    for (int i = 0; i < 3; ++i) {
        if (i < c.failing) {
            EXPECT_EQ(readAll(*logs[i]), expected[i]) << *logs[i];
        } else if (i > c.failing) {
            EXPECT_EQ(readAll(*logs[i]), PREVIOUS) << *logs[i];
        }
    }
    EXPECT_EQ(observer.keywordRows.size(), c.failing == 0 ? 0u : 2u);
    EXPECT_TRUE(observer.rankRows.empty());
}

std::string devFull(const TempDir&)
{
    return fs::exists("/dev/full") ? "/dev/full" : "";
}

INSTANTIATE_TEST_SUITE_P(
    HostileInput, UnwritableLog,
    testing::Values(LogCase {"KeywordsLogOnFullDisk", 0, devFull, "No space left on device"},
                    LogCase {"FileKeywordsLogOnFullDisk", 1, devFull, "No space left on device"},
                    LogCase {"StatsLogOnFullDisk", 2, devFull, "No space left on device"},
                    LogCase {"KeywordsLogInMissingFolder", 0,
                             [](const TempDir& dir) { return dir.file("gone/logger_keywords.txt"); },
                             "No such file or directory"},
                    LogCase {"FileKeywordsLogIsAFolder", 1,
                             [](const TempDir& dir) {
                                 fs::create_directory(dir.file("logs.txt"));
                                 return dir.file("logs.txt");
                             },
                             "Is a directory"},
                    // Permissions do not stop root, under which containers and CI often run.
                    LogCase {"StatsLogInReadOnlyFolder", 2,
                             [](const TempDir& dir) {
                                 if (::geteuid() == 0)
                                     return std::string();
                                 fs::create_directory(dir.file("ro"));
                                 fs::permissions(dir.file("ro"), fs::perms::owner_read | fs::perms::owner_exec);
                                 return dir.file("ro/logger_stats.txt");
                             },
                             "Permission denied"}),
    [](const auto& info) { return std::string(info.param.name); });

// The disk fills up in the middle of the ranking: simulated with the process's file-size limit,
// which makes every write beyond it fail as a full disk would. The files' lines go to the logs in
// blocks when the files were kept from the reading, one by one when they are read again.
TEST(HostileInput, DiskFullDuringTheRankingKeepsTheLinesAlreadyWritten)
{
    for (const std::size_t budget : {std::size_t(1) << 20, std::size_t(0)}) {
        SCOPED_TRACE("ranking memory budget " + std::to_string(budget));
        TempDir dir;
        zz::AnalysisSettings s = keywordRun(dir);
        constexpr int kFiles = 40;
        s.tarFilenames.clear();
        for (int i = 0; i < kFiles; ++i) {
            s.tarFilenames.push_back(dir.file("t" + std::to_string(100 + i) + ".txt"));
            writeAll(s.tarFilenames.back(), "apple pear plum");
        }

        struct rlimit old
        {
        };
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
        struct rlimit limited = old;
        limited.rlim_cur = 600; // room for the header and eighteen lines of the statistics log
        void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
        zz::Analysis analysis(s);
        analysis.setRankingMemoryBudget(budget);
        RecordingObserver observer;
        runGuarded(analysis, observer);
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);

        ASSERT_EQ(observer.errors.size(), 1u);
        const std::string& message = observer.errors[0];
        EXPECT_TRUE(startsWith(message, "Unable to write log file: " + s.loggerFileKeywordsFile + "\n\n")
                    || startsWith(message, "Unable to write log file: " + s.loggerStatsFile + "\n\n"))
            << message;
        EXPECT_NE(message.find("File too large"), std::string::npos) << message;
        EXPECT_NE(message.find("while ranking target file"), std::string::npos) << message;
        ASSERT_GT(observer.rankRows.size(), 0u);
        ASSERT_LT(observer.rankRows.size(), static_cast<std::size_t>(kFiles));

        // Each log holds, after its header, the lines of the files reported to it, complete and in
        // order, and nothing more.
        EXPECT_EQ(readAll(s.loggerKeywordsFile), "apple\t40\t40\t40\npear\t40\t40\t40\n");
        const std::vector<std::string> fileKeywords = linesOf(readAll(s.loggerFileKeywordsFile));
        const std::vector<std::string> stats = linesOf(readAll(s.loggerStatsFile));
        EXPECT_EQ(fileKeywords.size(), observer.fileKeywordRows.size() + 1);
        EXPECT_EQ(stats.size(), observer.rankRows.size() + 1);
        for (std::size_t i = 0; i < observer.rankRows.size(); ++i) {
            const std::string name = "t" + std::to_string(100 + i) + ".txt";
            ASSERT_GT(fileKeywords.size(), i + 1);
            EXPECT_EQ(fileKeywords[i + 1], name + "\tapple\tpear");
            ASSERT_GT(stats.size(), i + 1);
            EXPECT_EQ(stats[i + 1], name + "\t2\t2\t666.7\t666.7\t3\t3");
        }
        // The line that the limit cut short is taken back: each log holds whole lines only.
        for (const std::string& log : {s.loggerFileKeywordsFile, s.loggerStatsFile}) {
            const std::string text = readAll(log);
            EXPECT_TRUE(text.empty() || text.back() == '\n') << log << " ends with a torn line";
        }
    }
}

#endif

// --- Frequencies and names --------------------------------------------------------------------

struct OverflowCase
{
    const char* name;
    std::vector<std::string> lists; // target files, frequency lists
    std::string description; // {0} stands for the failing file's path
    int failingFile;
};

class HugeFrequency : public testing::TestWithParam<OverflowCase>
{
};

TEST_P(HugeFrequency, FailsWithAClearDescription)
{
    const OverflowCase& c = GetParam();
    TempDir dir;
    zz::AnalysisSettings s = keywordRun(dir);
    s.useTarCorpusList = true;
    s.tarFilenames.clear();
    for (std::size_t i = 0; i < c.lists.size(); ++i) {
        s.tarFilenames.push_back(dir.file("list" + std::to_string(i) + ".tsv"));
        writeAll(s.tarFilenames.back(), c.lists[i]);
    }
    zz::Analysis analysis(s);
    RecordingObserver observer;
    runGuarded(analysis, observer);

    ASSERT_EQ(observer.errors.size(), 1u);
    std::string expected = c.description;
    expected = withPath(expected, s.tarFilenames[static_cast<std::size_t>(c.failingFile)]);
    const std::string& message = observer.errors[0];
    EXPECT_EQ(message.substr(0, message.find("\n\n")), expected) << message;
    for (const std::string& log : {s.loggerKeywordsFile, s.loggerFileKeywordsFile, s.loggerStatsFile})
        EXPECT_EQ(readAll(log), PREVIOUS) << log;
}

INSTANTIATE_TEST_SUITE_P(
    HostileInput, HugeFrequency,
    testing::Values(OverflowCase {"BeyondSixtyFourBits",
                                  {"1\t5\tapple\n2\t99999999999999999999\tpear\n"},
                                  "Frequency out of range in {0} at line 2: '99999999999999999999'",
                                  0},
                    OverflowCase {"NegativeBeyondSixtyFourBits",
                                  {"1\t -9223372036854775809 \tpear\n"},
                                  "Frequency out of range in {0} at line 1: ' -9223372036854775809 '",
                                  0},
                    OverflowCase {"FileTotalBeyondSixtyFourBits",
                                  {"1\t9223372036854775807\tapple\n2\t1\tpear\n"},
                                  "Frequency out of range in {0} at line 2: '1'",
                                  0},
                    OverflowCase {"CountAcrossFilesBeyondSixtyFourBits",
                                  {"1\t9223372036854775807\tapple\n", "1\t9223372036854775807\tapple\n"},
                                  "The counts are too large to add up",
                                  1}),
    [](const auto& info) { return std::string(info.param.name); });

// A list whose "row" is a whole file without a line break, or whose field is endless: the message
// quotes the start of it and says how long it was, so that it still fits in a dialog box.
struct LongQuoteCase
{
    const char* name;
    std::string list;
    std::string description; // {0}: the file's path
};

class LongQuote : public testing::TestWithParam<LongQuoteCase>
{
};

TEST_P(LongQuote, IsCutShortInTheMessage)
{
    TempDir dir;
    zz::AnalysisSettings s = keywordRun(dir);
    s.useTarCorpusList = true;
    s.tarFilenames = {dir.file("list.tsv")};
    writeAll(s.tarFilenames[0], GetParam().list);
    zz::Analysis analysis(s);
    RecordingObserver observer;
    runGuarded(analysis, observer);

    ASSERT_EQ(observer.errors.size(), 1u);
    std::string expected = GetParam().description;
    expected = withPath(expected, s.tarFilenames[0]);
    const std::string& message = observer.errors[0];
    EXPECT_EQ(message.substr(0, message.find("\n\n")), expected);
    EXPECT_LT(message.size(), 1000u);
}

INSTANTIATE_TEST_SUITE_P(
    HostileInput, LongQuote,
    testing::Values(LongQuoteCase {"RowWithoutLineBreak", std::string(1 << 20, 'x'),
                                   "Invalid list-format row in {0} at line 1: " + std::string(256, 'x')
                                       + "... (1048576 bytes in all)"},
                    // Cut before the three-byte character that straddles the limit.
                    LongQuoteCase {"RowCutOnACharacterBoundary",
                                   std::string(255, 'x') + "\u20AC" + std::string(5000, 'y'),
                                   "Invalid list-format row in {0} at line 1: " + std::string(255, 'x')
                                       + "... (5258 bytes in all)"},
                    LongQuoteCase {"EndlessFrequency", "1\t" + std::string(100000, '7') + "\tword\n",
                                   "Frequency out of range in {0} at line 1: '" + std::string(256, '7')
                                       + "... (100000 bytes in all)'"},
                    LongQuoteCase {"EndlessNonNumber", "1\t" + std::string(100000, 'q') + "\tword\n",
                                   "Invalid frequency in {0} at line 1: '" + std::string(256, 'q')
                                       + "... (100000 bytes in all)' is not a whole number"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HostileInput, PathWithBlanksTabsAndNonAsciiLettersIsRead)
{
    TempDir dir;
    zz::AnalysisSettings s = keywordRun(dir);
    const std::string folder = dir.file("Korpus  mit\tTab — Ωμέγα ünd 日本");
    const std::string path = folder + "/ Datei\tName Äpfel.txt";
    fs::create_directory(fs::path(std::u8string(folder.begin(), folder.end())));
    writeAll(path, "Apple PEAR äpfel");
    s.tarFilenames = {path};
    zz::Analysis analysis(s);
    RecordingObserver observer;
    runGuarded(analysis, observer);

    ASSERT_TRUE(observer.errors.empty()) << observer.errors.front();
    EXPECT_EQ(observer.subjects("processed"), (std::vector<std::string> {path, path}));
    ASSERT_EQ(observer.rankRows.size(), 1u);
    EXPECT_EQ(observer.rankRows[0].file, (zz::FileRef {" Datei\tName Äpfel.txt", path}));
    EXPECT_EQ(observer.rankRows[0].allTokens, 3);
    EXPECT_EQ(observer.rankRows[0].keyTypes, 2);
}

// --- Many files ---------------------------------------------------------------------------------

TEST(HostileInput, TwentyThousandTinyFilesRunThroughTheWholeAnalysis)
{
    TempDir dir;
    zz::AnalysisSettings s = settingsIn(dir);
    constexpr int kFiles = 20000;
    std::string reference;
    for (int i = 0; i < 30; ++i)
        reference += "the of and ";
    writeAll(dir.file("ref.txt"), reference);
    s.refFilenames = {dir.file("ref.txt")};
    for (int i = 0; i < kFiles; ++i) {
        s.tarFilenames.push_back(dir.file("f" + std::to_string(i) + ".txt"));
        writeAll(s.tarFilenames.back(), i % 2 ? "zebra the" : "zebra");
    }
    s.threshold = zz::KeynessThreshold::P05;
    zz::Analysis analysis(s);
    RecordingObserver observer;
    runGuarded(analysis, observer);

    ASSERT_TRUE(observer.errors.empty()) << observer.errors.front();
    ASSERT_EQ(observer.keywordRows.size(), 1u);
    EXPECT_EQ(observer.keywordRows[0].keyword, "zebra");
    EXPECT_EQ(observer.keywordRows[0].freq, kFiles);
    ASSERT_EQ(observer.rankRows.size(), static_cast<std::size_t>(kFiles));
    EXPECT_EQ(observer.rankRows.back().file.baseName, "f19999.txt");
    EXPECT_EQ(observer.rankRows.back().allTokens, 2);
    EXPECT_EQ(linesOf(readAll(s.loggerStatsFile)).size(), static_cast<std::size_t>(kFiles) + 1);
    EXPECT_EQ(linesOf(readAll(s.loggerFileKeywordsFile)).size(), static_cast<std::size_t>(kFiles) + 1);
}

} // namespace

// With the option on, a missing and an undecodable file are left out, each named with its reason
// (before the progress total, which counts the files read), and the run describes the rest: the
// same logs as a run given only the readable files, and a manifest that names what was left out.
TEST(HostileInput, UnreadableFilesAreLeftOutWhenAsked)
{
    TempDir dir;
    zz::AnalysisSettings s = keywordRun(dir);
    s.loggerRunFile = dir.file("logger_run.json");
    const std::string missing = dir.file("gone.txt");
    const std::string binary = dir.file("zone.txt");
    writeAll(binary, std::string("TZif2\0\0\0", 8) + '\x81' + "x");
    writeAll(dir.file("more.txt"), "A pear.");
    s.tarFilenames = {missing, dir.file("good.txt"), binary, dir.file("more.txt")};
    s.skipUnreadable = true;
    zz::Analysis analysis(s);
    RecordingObserver observer;
    runGuarded(analysis, observer);
    ASSERT_TRUE(observer.errors.empty()) << observer.errors.front();
    const std::vector<std::string> leftOut = observer.subjects("leftOut");
    ASSERT_EQ(leftOut.size(), 2u);
    EXPECT_EQ(leftOut[0], missing + ": Unable to read file: " + missing);
    EXPECT_EQ(leftOut[1],
              binary
                  + ": The file is not UTF-8, UTF-16, Windows-1252 or ASCII text (byte 0x00 at offset "
                    "5: this looks like a binary file, not text): Unable to decode file: "
                  + binary);
    EXPECT_EQ(observer.subjects("ranked"), (std::vector<std::string> {"good.txt", "more.txt"}));

    TempDir plainDir;
    zz::AnalysisSettings plain = keywordRun(plainDir);
    writeAll(plainDir.file("more.txt"), "A pear.");
    plain.tarFilenames = {plainDir.file("good.txt"), plainDir.file("more.txt")};
    zz::Analysis plainRun(plain);
    RecordingObserver plainObserver;
    runGuarded(plainRun, plainObserver);
    for (const auto& [log, plainLog] : {std::pair {s.loggerKeywordsFile, plain.loggerKeywordsFile},
                                        std::pair {s.loggerFileKeywordsFile, plain.loggerFileKeywordsFile},
                                        std::pair {s.loggerStatsFile, plain.loggerStatsFile}}) {
        std::string text = readAll(log), plainText = readAll(plainLog);
        // The logs name the files by full path: the same names in the two folders.
        for (std::size_t at; (at = plainText.find(plainDir.path())) != std::string::npos;)
            plainText.replace(at, plainDir.path().size(), dir.path());
        EXPECT_EQ(text, plainText) << log;
    }

    const zz::Result<zz::RunRecord> manifest = zz::readRunManifest(s.loggerRunFile);
    ASSERT_TRUE(manifest.ok());
    EXPECT_TRUE(manifest->settings.skipUnreadable);
    EXPECT_EQ(manifest->settings.tarFilenames, (std::vector<std::string> {dir.file("good.txt"), dir.file("more.txt")}));
    ASSERT_EQ(manifest->leftOut.size(), 2u);
    EXPECT_EQ(manifest->leftOut[0].path, missing);
    EXPECT_EQ(manifest->leftOut[0].reason, "Unable to read file: " + missing);
    EXPECT_EQ(manifest->leftOut[1].path, binary);
}

// Off, the default: the first file that cannot be read ends the run, and nothing is left out.
TEST(HostileInput, UnreadableFileEndsTheRunByDefault)
{
    TempDir dir;
    zz::AnalysisSettings s = keywordRun(dir);
    s.tarFilenames.push_back(dir.file("gone.txt"));
    zz::Analysis analysis(s);
    RecordingObserver observer;
    runGuarded(analysis, observer);
    ASSERT_EQ(observer.errors.size(), 1u);
    EXPECT_EQ(observer.errors[0].rfind("Unable to read file: " + dir.file("gone.txt"), 0), 0u);
    EXPECT_TRUE(observer.subjects("leftOut").empty());
}
