// The run manifest: written at the end of a finished, a stopped and a failed run, with the settings,
// every input's size, hash and decoding, the totals, and a warning for text that holds NUL.
#include "AnalysisTestSupport.h"
#include "manifest/FileFacts.h"
#include "run/Analysis.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>

using testsupport::readAll;
using testsupport::RecordingObserver;
using testsupport::settingsIn;
using testsupport::TempDir;
using testsupport::writeAll;

namespace {

using Json = nlohmann::json;

TEST(FileFacts, Sha256OfKnownTexts)
{
    EXPECT_EQ(zz::sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(zz::sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

struct ManifestRun
{
    TempDir dir;
    zz::AnalysisSettings settings = settingsIn(dir);
    RecordingObserver observer;

    ManifestRun()
    {
        writeAll(dir.file("a.txt"), "x x y");
        // UTF-16LE without a byte-order mark: read as UTF-8, its text holds NUL characters.
        writeAll(dir.file("utf16.txt"), std::string("x\0y\0", 4));
        writeAll(dir.file("latin.txt"), "caf\xE9 x");
        writeAll(dir.file("ref.txt"), "\xEF\xBB\xBFq q w");
        settings.tarFilenames = {dir.file("a.txt"), dir.file("utf16.txt"), dir.file("latin.txt")};
        settings.refFilenames = {dir.file("ref.txt")};
        settings.threshold = zz::KeynessThreshold::None;
        settings.loggerRunFile = dir.file("logger_run.json");
    }

    Json run(long stopAtReport = -1)
    {
        zz::Analysis analysis(settings);
        analysis.setThreads(1);
        analysis.setProgram("tester", "9.9");
        long reports = 0;
        observer.onEvent = [&](const std::string&) {
            if (reports++ == stopAtReport)
                analysis.mystop();
        };
        analysis.run(observer);
        EXPECT_FALSE(std::filesystem::exists(settings.loggerRunFile + ".part"));
        return Json::parse(readAll(settings.loggerRunFile));
    }
};

TEST(RunManifest, FinishedRunNamesEverythingThatMadeTheLogs)
{
    ManifestRun run;
    const Json m = run.run();
    ASSERT_TRUE(run.observer.errors.empty()) << run.observer.errors[0];
    for (const char* key :
         {"program", "version", "started", "ended", "outcome", "settings", "inputs", "totals", "warnings"})
        EXPECT_TRUE(m.contains(key)) << key;
    EXPECT_EQ(m["program"], "tester");
    EXPECT_EQ(m["version"], "9.9");
    EXPECT_EQ(m["outcome"], "finished");
    EXPECT_EQ(m["settings"]["Threshold (p-value)"], "0.0");
    EXPECT_EQ(m["settings"]["Keyness Statistic"], "Log Likelihood (4-term)");
    ASSERT_EQ(m["inputs"].size(), 4u);
    const std::vector<std::pair<std::string, std::string>> expected {{"ref.txt", "UTF-8 with byte-order mark"},
                                                                     {"a.txt", "UTF-8"},
                                                                     {"utf16.txt", "UTF-8"},
                                                                     {"latin.txt", "Windows-1252"}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Json& input = m["inputs"][i];
        const std::string path = run.dir.file(expected[i].first);
        EXPECT_EQ(input["path"], path);
        EXPECT_EQ(input["role"], i == 0 ? "reference" : "target");
        EXPECT_EQ(input["size"], std::filesystem::file_size(path));
        EXPECT_EQ(input["sha256"], zz::sha256Hex(readAll(path)));
        EXPECT_EQ(input["decoding"], expected[i].second);
        EXPECT_EQ(input["holdsNul"], expected[i].first == "utf16.txt");
        EXPECT_TRUE(input["modified"].is_string());
    }
    EXPECT_EQ(m["totals"]["targetFiles"], 3);
    EXPECT_EQ(m["totals"]["referenceTokens"], 3);
    EXPECT_EQ(m["totals"]["keywords"], run.observer.keywordRows.size());
    // The NUL file is named in the manifest and reported to the front end.
    ASSERT_EQ(m["warnings"].size(), 1u);
    EXPECT_NE(m["warnings"][0].get<std::string>().find("utf16.txt"), std::string::npos);
    ASSERT_EQ(run.observer.warnings.size(), 1u);
    EXPECT_NE(run.observer.warnings[0].find(run.dir.file("utf16.txt")), std::string::npos);
}

TEST(RunManifest, StoppedAndFailedRunsAreRecordedToo)
{
    {
        ManifestRun run;
        // Stopped at the first report: nothing read.
        const Json m = run.run(0);
        EXPECT_EQ(m["outcome"], "stopped");
        for (const Json& input : m["inputs"])
            EXPECT_FALSE(input["read"].get<bool>());
    }
    {
        ManifestRun run;
        run.settings.tarFilenames.push_back(run.dir.file("missing.txt"));
        const Json m = run.run();
        ASSERT_EQ(run.observer.errors.size(), 1u);
        EXPECT_EQ(m["outcome"], "failed");
        EXPECT_NE(m["message"].get<std::string>().find("Unable to read file: " + run.dir.file("missing.txt")),
                  std::string::npos);
        // The files before the failure were read and hashed.
        EXPECT_EQ(m["inputs"][1]["sha256"], zz::sha256Hex("x x y"));
        EXPECT_FALSE(m["inputs"][4]["read"].get<bool>());
    }
}

} // namespace
