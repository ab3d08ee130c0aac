// The run manifest: written at the end of a finished, a stopped and a failed run, with the settings,
// every input's size, hash and decoding, the totals, and a warning for text that holds NUL.
#include "AnalysisTestSupport.h"
#include "manifest/FileFacts.h"
#include "manifest/RunManifest.h"
#include "run/Analysis.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

using testsupport::readAll;
using testsupport::RecordingObserver;
using testsupport::settingsIn;
using testsupport::TempDir;
using testsupport::writeAll;

namespace {

using Json = nlohmann::json;

TEST(FileFacts, Sha256OfKnownTexts)
{
    // Later tests compare the manifest's hashes with sha256Hex itself, so these fixed digests are
    // what ties that function to SHA-256. The empty text covers input with no bytes at all.
    EXPECT_EQ(zz::sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(zz::sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// Each test builds one of these, may change settings or add files, and then calls run(), which
// reads settings only at that moment. The constructor writes three targets and one reference, each
// with a different encoding trait, so one run exercises several decodings.
struct ManifestRun
{
    TempDir dir;
    // Initialised from dir, so it must stay declared after it: members are built in order of
    // declaration.
    zz::AnalysisSettings settings = settingsIn(dir);
    RecordingObserver observer;

    ManifestRun()
    {
        writeAll(dir.file("a.txt"), "x x y");
        // UTF-16LE without a byte-order mark: read as UTF-8, its text holds NUL characters.
        writeAll(dir.file("utf16.txt"), std::string("x\0y\0", 4));
        // In UTF-8 the byte E9 opens a three-byte sequence, but a space follows it, so the text is
        // not valid UTF-8 and is expected to be read as Windows-1252.
        writeAll(dir.file("latin.txt"), "caf\xE9 x");
        // Three tokens after the byte-order mark; the mark must not add to the reference total of
        // 3 checked below.
        writeAll(dir.file("ref.txt"), "\xEF\xBB\xBFq q w");
        settings.tarFilenames = {dir.file("a.txt"), dir.file("utf16.txt"), dir.file("latin.txt")};
        settings.refFilenames = {dir.file("ref.txt")};
        settings.threshold = zz::KeynessThreshold::None;
        settings.loggerRunFile = dir.file("logger_run.json");
    }

    // Runs the analysis and returns the parsed manifest. stopAtReport counts the observer's events
    // from zero: 0 stops at the first, and the default -1 never matches, because the counter
    // starts at 0 and only grows.
    Json run(long stopAtReport = -1)
    {
        zz::Analysis analysis(settings);
        analysis.setThreads(1);
        analysis.setProgram("tester", "9.9");
        long reports = 0;
        // The callback refers to two locals of this function and stays in the observer afterwards,
        // so every call of run() installs a new one before the analysis starts.
        observer.onEvent = [&](const std::string&) {
            if (reports++ == stopAtReport)
                analysis.mystop();
        };
        analysis.run(observer);
        // The manifest must be in place under its final name whatever the outcome, with no partial
        // file beside it. EXPECT rather than ASSERT, since ASSERT can only be used in a function
        // returning void.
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
    // Must be fatal: the loop below indexes all four entries.
    ASSERT_EQ(m["inputs"].size(), 4u);
    // The manifest lists the reference first although the targets are set first, then the targets
    // in the order of the settings. The zero bytes of utf16.txt are valid UTF-8, hence its
    // decoding; only holdsNul tells it apart.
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
        // Inputs are listed even when the run never got to them; "read" is what tells them from
        // the others.
        for (const Json& input : m["inputs"])
            EXPECT_FALSE(input["read"].get<bool>());
    }
    {
        ManifestRun run;
        // Added last among the targets, so it is entry 4 of the manifest, after the reference and
        // the three existing targets, and a.txt stays entry 1.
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

TEST(RunManifest, ReadsBackTheSettingsAndFilesItRecorded)
{
    ManifestRun run;
    run.settings.effect_measure = zz::EffectMeasure::LOG_RATIO;
    run.settings.sort_section = zz::SortSection::EffectSize;
    run.settings.reverse_order = false;
    run.settings.cutoff = 7;
    run.settings.normValue = 1000;
    run.settings.ignoreCase = false;
    run.settings.tokenDef = "[a-z]+";
    run.settings.minRange = 2;
    run.settings.minEffect = 0.5;
    run.settings.rarefySample = 3;
    run.settings.unit = zz::CountingUnit::Sequences2To3;
    run.settings.words = zz::WordMode::UnicodeWords;
    run.settings.referenceFormat = zz::CorpusFormat::Tagged;
    run.settings.layers = zz::LayerChoice {zz::TokenLayer::Word, 2, 3, "/", "hw", "c5", "tok"};
    writeAll(run.dir.file("stop.txt"), "q\n");
    run.settings.stopListFilenames = {run.dir.file("stop.txt")};
    run.run();
    const zz::Result<zz::RunRecord> back = zz::readRunManifest(run.settings.loggerRunFile);
    ASSERT_TRUE(back) << back.error().message();
    EXPECT_EQ(back->program, "tester");
    EXPECT_EQ(back->outcome, "finished");
    // The output paths are cleared in a copy, because the manifest does not give them back as
    // settings while run.settings must still name the file to read. Everything else has to survive
    // the round trip.
    zz::AnalysisSettings expected = run.settings;
    expected.loggerKeywordsFile = expected.loggerFileKeywordsFile = expected.loggerStatsFile = {};
    expected.loggerDispersionFile = expected.loggerRarefiedFile = expected.loggerRunFile = {};
    expected.loggerNegativeKeywordsFile = {};
    EXPECT_EQ(back->settings, expected);
    // One reference, three targets and the stop list, which comes last at index 4.
    ASSERT_EQ(back->inputs.size(), 5u);
    EXPECT_EQ(back->inputs[4].role, "stop list");
    EXPECT_EQ(back->inputs[1].facts.sha256, zz::sha256Hex("x x y"));
    EXPECT_FALSE(back->inputs[1].modified.empty());
}

TEST(RunManifest, MalformedManifestsAreRefusedWithTheReason)
{
    TempDir dir;
    ManifestRun run;
    run.run();
    const std::string good = readAll(run.settings.loggerRunFile);
    // Each edit starts from a fresh parse of the good manifest, so a row breaks one thing only and
    // the rows do not build on each other.
    auto edited = [&](auto edit) {
        Json j = Json::parse(good);
        edit(j);
        return j.dump();
    };
    // The numeric rows sit at different limits. 1e3000 overflows a double, so parsing itself
    // fails; 1e300 is a valid double but far beyond 64 bits; 2.5 has a fraction;
    // 18446744073709551615 fits 64 unsigned bits but exceeds the signed maximum,
    // 9223372036854775807.
    const std::vector<std::pair<std::string, std::string>> table {
        {good.substr(0, good.size() / 2), "It is not JSON"},
        {"[]", "\"program\" is missing"},
        {"{\"program\": 1e3000}", "It is not JSON"},
        {edited([](Json& j) { j.erase("totals"); }), "\"totals\" is missing"},
        {edited([](Json& j) { j["settings"]["Effect Size Measure"] = "Size"; }), "\"Effect Size Measure\" is \"Size\""},
        {edited([](Json& j) { j["settings"]["Norm Freq."] = "many"; }), "\"Norm Freq.\" has a value of the wrong kind"},
        {edited([](Json& j) { j["inputs"][0]["role"] = "other"; }), "the role \"other\""},
        {edited([](Json& j) { j["settings"]["Threshold (rank)"] = 1e300; }),
         "\"Threshold (rank)\" is not a whole number of 64 bits"},
        {edited([](Json& j) { j["settings"]["Norm Freq."] = 2.5; }), "\"Norm Freq.\" is not a whole number of 64 bits"},
        {edited([](Json& j) { j["totals"]["keywords"] = 18446744073709551615u; }),
         "\"keywords\" is not a whole number of 64 bits"},
        {edited([](Json& j) { j["outcome"] = "maybe"; }), "\"outcome\" is \"maybe\""},
    };
    for (const auto& [text, reason] : table) {
        writeAll(dir.file("m.json"), text);
        const zz::Result<zz::RunRecord> back = zz::readRunManifest(dir.file("m.json"));
        ASSERT_FALSE(back) << reason;
        EXPECT_EQ(back.error().code, zz::ErrorCode::InvalidResults);
        EXPECT_EQ(back.error().description, "The run manifest is not valid: " + dir.file("m.json"));
        EXPECT_NE(back.error().detail.find(reason), std::string::npos) << back.error().detail;
    }
    // A file that cannot be opened is a read failure, kept apart from one that was read and found
    // malformed.
    EXPECT_EQ(zz::readRunManifest(dir.file("none.json")).error().code, zz::ErrorCode::ReadFailed);
}

TEST(RunManifest, ChangedInputsAreFoundByTheirBytesNotTheirTimes)
{
    ManifestRun run;
    run.run();
    zz::Result<zz::RunRecord> recorded = zz::readRunManifest(run.settings.loggerRunFile);
    ASSERT_TRUE(recorded);
    EXPECT_TRUE(zz::inputsChangedSince(*recorded).empty());
    // Touched but the same bytes: not changed. Same size, other bytes: changed. Gone: unreadable.
    const auto later = std::filesystem::last_write_time(run.dir.file("a.txt")) + std::chrono::seconds(5);
    std::filesystem::last_write_time(run.dir.file("ref.txt"), later);
    // Five bytes, as "x x y" was, so the size gives nothing away and only the hash can show the
    // change.
    writeAll(run.dir.file("a.txt"), "x x z");
    std::filesystem::last_write_time(run.dir.file("a.txt"), later);
    std::filesystem::remove(run.dir.file("latin.txt"));
    const std::vector<zz::InputChange> changes = zz::inputsChangedSince(*recorded);
    // Changes follow the order of the recorded inputs: ref.txt and the untouched utf16.txt are
    // left out, which leaves a.txt before latin.txt.
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].path, run.dir.file("a.txt"));
    EXPECT_EQ(changes[0].what, "changed");
    EXPECT_EQ(changes[1].path, run.dir.file("latin.txt"));
    EXPECT_EQ(changes[1].what, "unreadable");
}

} // namespace

namespace {

// The inputs are written straight out rather than through a JSON document: the text is exactly
// what the document would give (no input, unread ones, paths that need escaping or hold bytes that
// are not UTF-8), made beforehand or not.
TEST(RunManifest, InputsAreWrittenAsTheJsonDocumentWouldBe)
{
    zz::RunRecord record;
    record.outcome = "finished";
    // Zero gives the empty array. With four, entry 0 is the reference, 1 is unread, 2 holds NUL
    // and 3 has a path that is not UTF-8; the first three paths need escaping.
    for (std::size_t count : {0u, 4u}) {
        record.inputs.clear();
        for (std::size_t i = 0; i < count; ++i) {
            zz::FileFacts facts;
            facts.read = i != 1;
            facts.size = 5;
            // Seconds since 1970 in UTC; the expected text further down, 2023-11-14T22:13:20Z, is
            // this same moment.
            facts.modified = 1700000000;
            facts.sha256 = zz::sha256Hex("x x y");
            facts.decoding = "UTF-8";
            facts.holdsNul = i == 2;
            const std::string path = i == 3 ? "bad\xFF\xFE" : "dir/\"quoted\"\n\\\t" + std::to_string(i);
            record.inputs.push_back(zz::ManifestInput {i == 0 ? "reference" : "target", path, {}, facts, {}});
        }
        // Everything but the inputs is taken from the actual output, so only the inputs are
        // checked independently here. The ordered type keeps the keys in file order; a plain json
        // object would sort them and the texts would differ.
        nlohmann::ordered_json document = nlohmann::ordered_json::parse(zz::runManifestText(record));
        nlohmann::ordered_json inputs = nlohmann::ordered_json::array();
        for (const zz::ManifestInput& input : record.inputs) {
            nlohmann::ordered_json f;
            f["role"] = input.role;
            f["path"] = input.path;
            const std::u8string absolute
                = std::filesystem::absolute(std::filesystem::path(std::u8string(input.path.begin(), input.path.end())))
                      .lexically_normal()
                      .u8string();
            f["absolutePath"] = std::string(absolute.begin(), absolute.end());
            f["read"] = input.facts.read;
            // An unread input ends after "read": its size, time, hash and decoding are left out,
            // not written as zero or empty, even though the facts here hold values.
            if (input.facts.read) {
                f["size"] = input.facts.size;
                f["modified"] = "2023-11-14T22:13:20Z";
                f["sha256"] = input.facts.sha256;
                f["decoding"] = input.facts.decoding;
                f["holdsNul"] = input.facts.holdsNul;
            }
            inputs.push_back(f);
        }
        // Assigning to an existing key of an ordered document keeps its place among the others.
        document["inputs"] = inputs;
        // The replace handler turns the bytes FF and FE into replacement characters; the default
        // handler would throw on them. Two-space indent, unescaped non-ASCII and the final newline
        // are all part of the compared text.
        const std::string expected
            = document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
        EXPECT_EQ(zz::runManifestText(record), expected) << count << " inputs";
        // The inputs' text can be made once and passed in by pointer; the manifest must come out
        // the same to the byte as when it is made inside the call.
        const std::string inputsText = zz::manifestInputsText(record.inputs);
        EXPECT_EQ(zz::runManifestText(record, &inputsText), expected) << count << " inputs, made beforehand";
    }
}

} // namespace
