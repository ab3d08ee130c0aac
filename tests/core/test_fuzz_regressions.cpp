// Replays every stored fuzzing input through the same entry functions that the fuzz targets run:
// the inputs that once broke something (tests/data/fuzz-regressions/<target>) and the hand-written
// seeds (fuzz/seeds/<target>).
#include "../../fuzz/FuzzEntries.h"
#include "TestConfig.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Turns each fuzz target into one ordinary test, driven by a table that pairs a target's name with
// its check function. storedInputs uses the name to find the target's two folders and merges their
// files into one sorted list. The test then reads each file whole and passes its raw bytes to the
// check, where a returned Finding means failure. An empty list fails the test at once, while a
// finding lets the remaining inputs run.
struct FuzzTarget
{
    // Both the folder name under each root and the test's name, so renaming a target means
    // renaming its folders.
    const char* name;
    zz::fuzz::Finding (*check)(std::string_view bytes);
};

// The stored inputs of a target, in a stable order.
std::vector<fs::path> storedInputs(const std::string& target)
{
    // Two steps up from here must reach the folder that holds fuzz, so the path must not end in a
    // slash: parent_path would spend one step on removing it.
    const fs::path data(ZIZEZIR_TEST_DATA_DIR);
    std::vector<fs::path> inputs;
    for (const fs::path& dir :
         {data / "fuzz-regressions" / target, data.parent_path().parent_path() / "fuzz" / "seeds" / target}) {
        // A target may lack one of the two folders, and iterating over a missing one would throw.
        if (!fs::is_directory(dir))
            continue;
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.is_regular_file())
                inputs.push_back(entry.path());
    }
    // Directory iteration has no set order.
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

class FuzzRegressions : public testing::TestWithParam<FuzzTarget>
{
};

TEST_P(FuzzRegressions, EveryStoredInputPasses)
{
    const std::vector<fs::path> inputs = storedInputs(GetParam().name);
    // Every target has seeds; none found means the folders were not found.
    ASSERT_FALSE(inputs.empty()) << "no stored inputs for " << GetParam().name;
    for (const fs::path& input : inputs) {
        std::ifstream in(input, std::ios::binary);
        // The extra parentheses keep this from being parsed as a function declaration.
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const zz::fuzz::Finding finding = GetParam().check(bytes);
        EXPECT_FALSE(finding.has_value()) << input << ": " << finding.value_or("");
    }
}

// A row added here needs at least one stored input, or its test fails.
INSTANTIATE_TEST_SUITE_P(Engine, FuzzRegressions,
                         testing::Values(FuzzTarget {"decoding", zz::fuzz::checkDecoding},
                                         FuzzTarget {"frequency_list", zz::fuzz::checkFrequencyList},
                                         FuzzTarget {"tokenizer", zz::fuzz::checkTokenizer},
                                         FuzzTarget {"natural_order", zz::fuzz::checkNaturalOrder},
                                         FuzzTarget {"run_manifest", zz::fuzz::checkRunManifest},
                                         FuzzTarget {"saved_logs", zz::fuzz::checkSavedLogs},
                                         FuzzTarget {"stop_list", zz::fuzz::checkStopList},
                                         FuzzTarget {"frequency_list_pieces", zz::fuzz::checkFrequencyListPieces},
                                         FuzzTarget {"text_locator", zz::fuzz::checkTextLocator},
                                         FuzzTarget {"csv_roundtrip", zz::fuzz::checkCsvRoundTrip},
                                         FuzzTarget {"sha256_lanes", zz::fuzz::checkSha256Lanes},
                                         FuzzTarget {"markup", zz::fuzz::checkMarkup},
                                         FuzzTarget {"documents", zz::fuzz::checkDocuments}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
