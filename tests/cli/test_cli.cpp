#include "Cli.h"
#include "CorpusFolderTable.h"
#include "TestConfig.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string DATA = std::string(ZIZEZIR_TEST_DATA_DIR) + "/analysis/";

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class CliRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zizezir-cli-XXXXXX").string();
        m_dir = mkdtemp(pattern.data());
    }
    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    int run(std::vector<std::string> args, bool withOutDir = true)
    {
        if (withOutDir)
            args.insert(args.begin(), {"--out-dir", m_dir});
        args.insert(args.begin(), "zizezir-cli");
        out.str("");
        err.str("");
        return runCli(args, out, err);
    }

    std::string log(const char* name) const { return readAll(m_dir + "/" + name); }

    std::string m_dir;
    std::ostringstream out;
    std::ostringstream err;
};

struct UsageCase
{
    const char* name;
    std::vector<std::string> args;
    const char* inMessage;
};

class CliUsage : public CliRun, public ::testing::WithParamInterface<UsageCase>
{
};

TEST_P(CliUsage, ExitsWithTwoAndSaysWhy)
{
    EXPECT_EQ(run(GetParam().args), CLI_USAGE_ERROR);
    EXPECT_NE(err.str().find(GetParam().inMessage), std::string::npos) << err.str();
    EXPECT_FALSE(std::filesystem::exists(m_dir + "/logger_keywords.txt"));
}

const std::string TAR = DATA + "run/tar1.txt";
const std::string REF = DATA + "run/ref1.txt";

INSTANTIATE_TEST_SUITE_P(
    Table, CliUsage,
    ::testing::Values(
        UsageCase {"NoTarget", {"--reference", REF}, "--target"},
        UsageCase {"TargetWithoutFiles", {"--reference", REF, "--target"}, "--target"},
        UsageCase {"UnknownOption", {"--target", TAR, "--reference", REF, "--colour"}, "--colour"},
        UsageCase {"UnknownThreshold", {"--target", TAR, "--reference", REF, "--threshold", "0.5"}, "0.5"},
        UsageCase {"UnknownEffect", {"--target", TAR, "--reference", REF, "--effect", "RRF"}, "RRF"},
        UsageCase {"NoReference", {"--target", TAR}, "--reference is required"},
        UsageCase {
            "NoKeywordList", {"--target", TAR, "--reference", REF, "--mode", "keywords"}, "--keyword-list is required"},
        UsageCase {"CutoffBelowMinusOne", {"--target", TAR, "--reference", REF, "--cutoff", "-2"}, "--cutoff"},
        UsageCase {"CutoffNotANumber", {"--target", TAR, "--reference", REF, "--cutoff", "ten"}, "--cutoff"},
        UsageCase {"NormZero", {"--target", TAR, "--reference", REF, "--norm", "0"}, "--norm"},
        UsageCase {
            "TokenDefDoesNotCompile", {"--target", TAR, "--reference", REF, "--token-def", "[a-"}, "--token-def"},
        UsageCase {"TokenDefEmpty", {"--target", TAR, "--reference", REF, "--token-def", ""}, "--token-def"},
        UsageCase {"ThreadsNegative", {"--target", TAR, "--reference", REF, "--threads", "-1"}, "--threads"},
        UsageCase {"ThreadsNotANumber", {"--target", TAR, "--reference", REF, "--threads", "all"}, "--threads"}),
    [](const ::testing::TestParamInfo<UsageCase>& info) { return std::string(info.param.name); });

TEST_F(CliRun, FolderWithoutTextFilesIsAUsageError)
{
    std::filesystem::create_directory(m_dir + "/empty");
    EXPECT_EQ(run({"--target", TAR, "--reference", m_dir + "/empty"}), CLI_USAGE_ERROR);
    EXPECT_EQ(err.str().rfind("--reference: no .txt or .TXT file in the folder " + m_dir + "/empty\n", 0), 0u)
        << err.str();
}

TEST_F(CliRun, HelpAndVersionExitWithZero)
{
    EXPECT_EQ(run({"--help"}, false), CLI_OK);
    EXPECT_NE(out.str().find("--keyword-list"), std::string::npos);
    EXPECT_EQ(run({"--version"}, false), CLI_OK);
    EXPECT_NE(out.str().find("zizezir-cli "), std::string::npos);
}

TEST_F(CliRun, WritesTheLogsAndASummary)
{
    ASSERT_EQ(run({"--target", DATA + "run/tar1.txt", DATA + "run/tar2.txt", DATA + "run/tar3.txt", "--reference",
                   DATA + "run/ref1.txt", DATA + "run/ref2.txt", "--threshold", "none", "--cutoff", "-1", "--sort",
                   "keyword", "--ascending"}),
              CLI_OK)
        << err.str();
    EXPECT_EQ(log("logger_keywords.txt"), readAll(DATA + "expected/keywords.txt"));
    EXPECT_EQ(log("logger_file_keywords.txt"), readAll(DATA + "expected/file_keywords.txt"));
    EXPECT_EQ(log("logger_stats.txt"), readAll(DATA + "expected/stats.txt"));
    EXPECT_NE(out.str().find("Target corpus:    3 files, 22 tokens"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("Keywords found:   10"), std::string::npos) << out.str();
    EXPECT_EQ(err.str(), "");

    EXPECT_EQ(run({"--quiet", "--target", TAR, "--reference", REF}), CLI_OK);
    EXPECT_EQ(out.str(), "");
}

// --timings adds the stage split on standard error and changes nothing else.
TEST_F(CliRun, TimingsListEveryStageOnStandardError)
{
    ASSERT_EQ(run({"--quiet", "--timings", "--threads", "2", "--target", TAR, "--reference", REF}), CLI_OK)
        << err.str();
    const std::string withTimings = log("logger_stats.txt");
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str().rfind("Timings (CPU time per stage, summed over 2 reading threads", 0), 0u) << err.str();
    for (const char* stage :
         {"read", "decode", "lower-case", "tokenise", "count", "score", "output", "rank", "all stages", "wall clock"})
        EXPECT_NE(err.str().find(std::string("\n  ") + stage + " "), std::string::npos) << stage;
    ASSERT_EQ(run({"--quiet", "--target", TAR, "--reference", REF}), CLI_OK);
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(log("logger_stats.txt"), withTimings);
}

TEST_F(CliRun, KeywordModeAndLabels)
{
    ASSERT_EQ(run({"--mode", "keywords", "--target", DATA + "kw/target.txt", "--keyword-list", DATA + "kw/keywords.txt",
                   "--reference", DATA + "does-not-exist.txt"}),
              CLI_OK)
        << err.str();
    EXPECT_EQ(log("logger_keywords.txt"), "alpha\t2\t2\t2\nbeta\t4\t4\t4\n");

    // A raw threshold label outside the list means no threshold: every positive type is a keyword.
    ASSERT_EQ(run({"--target", TAR, "--reference", REF, "--threshold-label", "0.5", "--cutoff", "-1"}), CLI_OK);
    const std::string keywords = log("logger_keywords.txt");
    EXPECT_EQ(std::count(keywords.begin(), keywords.end(), '\n'), 7);
}

TEST_F(CliRun, FoldersStandForTheirTextFilesInNaturalOrder)
{
    ASSERT_EQ(run({"--target", DATA + "folder", "--reference", REF, "--threshold", "none"}), CLI_OK) << err.str();
    const std::string stats = log("logger_stats.txt");
    std::vector<std::string> names;
    std::istringstream lines(stats);
    std::string line;
    std::getline(lines, line); // header
    while (std::getline(lines, line))
        names.push_back(line.substr(0, line.find('\t')));
    // dir.txt is a folder, .txt has no extension, notes.md is no text file; File3.TXT counts.
    EXPECT_EQ(names, (std::vector<std::string> {"b.txt", "file2.txt", "File3.TXT", "file10.txt", "a.txt"}));
}

// The same folder the engine's and the window's tests expand: the batch tool takes the same files
// in the same order. A file named again, directly or through a folder, is counted once.
TEST_F(CliRun, FolderExpansionFollowsTheCorpusFileRule)
{
    const std::string root = m_dir + "/corpus";
    const std::string outside = m_dir + "/outside";
    std::filesystem::create_directory(root);
    std::filesystem::create_directory(outside);
    zz::test::layOutCorpusFolder(root, outside);

    ASSERT_EQ(run({"--target", root, root + "/a.txt", root, "--reference", REF, "--threshold", "none"}), CLI_OK)
        << err.str();
    std::vector<std::string> names;
    std::istringstream lines(log("logger_stats.txt"));
    std::string line;
    std::getline(lines, line); // header
    while (std::getline(lines, line))
        names.push_back(line.substr(0, line.find('\t')));
    std::vector<std::string> expected;
    for (const std::string& path : zz::test::CORPUS_FOLDER_ORDER)
        expected.push_back(path.substr(path.rfind('/') + 1));
    EXPECT_EQ(names, expected);

    // One warning per path named more than once, however often, in the order of the second mention.
    std::string warnings = "--target: " + root + "/a.txt is named more than once; it is counted once\n";
    for (const std::string& path : zz::test::inFolder(root, zz::test::CORPUS_FOLDER_ORDER))
        if (path != root + "/a.txt")
            warnings += "--target: " + path + " is named more than once; it is counted once\n";
    EXPECT_EQ(err.str(), warnings);
}

TEST_F(CliRun, AnalysisFailureExitsWithOneAndTheMessage)
{
    const std::string missing = m_dir + "/missing.txt";
    EXPECT_EQ(run({"--target", TAR, missing, "--reference", REF}), CLI_ANALYSIS_FAILED);
    const std::string message = err.str();
    EXPECT_EQ(message.rfind("Unable to read file: " + missing + "\n\n", 0), 0u) << message;
    EXPECT_NE(message.find("while reading target file 2 of 2"), std::string::npos) << message;
    EXPECT_EQ(out.str(), "");
    EXPECT_FALSE(std::filesystem::exists(m_dir + "/logger_keywords.txt"));
}

} // namespace
