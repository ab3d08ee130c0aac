// Every golden case through the batch tool with one thread and with four: the same exit status, the
// same messages and the same three logs, byte for byte. The cases lie beside the repository; the
// test skips itself where they are missing.
#include "Cli.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::filesystem::path GOLDEN = ZIZEZIR_GOLDEN_DIR;
const char* const LOGS[] = {"logger_keywords.txt", "logger_file_keywords.txt", "logger_stats.txt"};

std::string readAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Outcome
{
    int status;
    std::string out, err;
    std::vector<std::string> logs;
};

Outcome runCase(std::vector<std::string> args, unsigned threads)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "zizezir-golden-XXXXXX").string();
    const std::filesystem::path dir = mkdtemp(pattern.data());
    for (const char* log : LOGS)
        std::ofstream(dir / log) << "previous run\n";
    args.insert(args.begin(), "zizezir-cli");
    args.insert(args.end(), {"--out-dir", dir.string(), "--threads", std::to_string(threads)});
    std::ostringstream out, err;
    Outcome outcome {runCli(args, out, err), out.str(), err.str(), {}};
    for (const char* log : LOGS)
        outcome.logs.push_back(readAll(dir / log));
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    // The summary names the log folder and the time taken, which differ from run to run.
    outcome.out = outcome.out.substr(0, outcome.out.find("Logs written to:"));
    return outcome;
}

TEST(ParallelGolden, EveryCaseGivesTheSameLogsWithOneThreadAndWithFour)
{
    std::ifstream cases(GOLDEN / "cases.json");
    if (!cases)
        GTEST_SKIP() << "no golden cases at " << GOLDEN;
    const nlohmann::json json = nlohmann::json::parse(cases);
    std::size_t compared = 0;
    for (const auto& c : json.at("cases")) {
        std::vector<std::string> args;
        for (const auto& a : c.at("args")) {
            std::string arg = a.get<std::string>();
            for (std::size_t at = arg.find("{CASES}"); at != std::string::npos; at = arg.find("{CASES}"))
                arg.replace(at, 7, GOLDEN.string());
            args.push_back(arg);
        }
        const std::string id = c.at("id").get<std::string>();
        const Outcome sequential = runCase(args, 1);
        const Outcome parallel = runCase(args, 4);
        EXPECT_EQ(parallel.status, sequential.status) << id;
        EXPECT_EQ(parallel.out, sequential.out) << id;
        EXPECT_EQ(parallel.err, sequential.err) << id;
        for (std::size_t k = 0; k < std::size(LOGS); ++k)
            EXPECT_EQ(parallel.logs[k], sequential.logs[k]) << id << ": " << LOGS[k];
        ++compared;
    }
    EXPECT_GT(compared, 50u);
}

} // namespace
