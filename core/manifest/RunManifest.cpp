#include "manifest/RunManifest.h"

#include "logs/LogFile.h"
#include "settings/SettingLabels.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <system_error>

namespace zz {

namespace {

using Json = nlohmann::ordered_json;

// UTC, to the second, in ISO 8601: "2026-12-15T19:00:00Z".
std::string isoTime(std::chrono::system_clock::time_point t)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(t);
    std::tm utc {};
#ifdef _WIN32
    gmtime_s(&utc, &seconds);
#else
    gmtime_r(&seconds, &utc);
#endif
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// The file's modification time as the file system has it now, or null when it cannot be read.
Json modificationTime(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path p(std::u8string(path.begin(), path.end()));
    const auto written = std::filesystem::last_write_time(p, error);
    if (error)
        return nullptr;
    const auto asSystem = std::filesystem::file_time_type::clock::to_sys(written);
    return isoTime(std::chrono::time_point_cast<std::chrono::system_clock::duration>(asSystem));
}

template <class E>
std::string label(E value)
{
    return std::string(settingLabel(value));
}

// Every setting, keyed by what the window calls it, valued as the window shows it.
Json settingsJson(const AnalysisSettings& s)
{
    Json j;
    j["Mode"] = label(s.tabIndex);
    j["Keyness Statistic"] = label(s.keyness_measure);
    j["Threshold (p-value)"] = label(s.threshold);
    j["Effect Size Measure"] = label(s.effect_measure);
    j["Threshold (rank)"] = s.cutoff;
    j["Sort by"] = label(s.sort_section);
    j["Sort descending"] = s.reverse_order;
    j["Norm Freq."] = s.normValue;
    j["Ignore case"] = s.ignoreCase;
    j["Token Def (Regex)"] = s.tokenDef;
    j["Target Corpus format"] = s.useTarCorpusList ? "List" : "Raw";
    j["Reference Corpus format"] = s.useRefCorpusList ? "List" : "Raw";
    j["Treat files separately"] = s.useTarFilesSep;
    j["Min. range (files)"] = s.minRange;
    j["Min. effect size"] = s.minEffect ? Json(*s.minEffect) : Json(nullptr);
    j["Sample size (tokens)"] = s.rarefySample;
    return j;
}

} // namespace

std::string runManifestText(const RunRecord& r)
{
    Json j;
    j["program"] = r.program;
    j["version"] = r.version;
    j["started"] = isoTime(r.started);
    j["ended"] = isoTime(r.ended);
    j["outcome"] = r.outcome;
    if (r.outcome == "failed")
        j["message"] = r.message;
    j["settings"] = settingsJson(r.settings);
    Json inputs = Json::array();
    Json warnings = Json::array();
    for (const ManifestInput& input : r.inputs) {
        Json f;
        f["role"] = input.role;
        f["path"] = input.path;
        f["read"] = input.facts.read;
        if (input.facts.read) {
            f["size"] = input.facts.size;
            f["modified"] = modificationTime(input.path);
            f["sha256"] = input.facts.sha256;
            f["decoding"] = input.facts.decoding;
            f["holdsNul"] = input.facts.holdsNul;
            if (input.facts.holdsNul)
                warnings.push_back("The decoded text of " + input.path
                                   + " holds NUL characters: it is most likely UTF-16 without a byte-order mark.");
        }
        inputs.push_back(std::move(f));
    }
    j["inputs"] = std::move(inputs);
    j["totals"]
        = Json {{"targetFiles", r.settings.tarFilenames.size()},
                {"targetTokens", r.targetTokens},
                {"targetTypes", r.targetTypes},
                {"referenceFiles",
                 r.settings.tabIndex == AnalysisMode::KeywordList ? std::size_t {0} : r.settings.refFilenames.size()},
                {"referenceTokens", r.referenceTokens},
                {"referenceTypes", r.referenceTypes},
                {"keywords", r.keywords}};
    j["warnings"] = std::move(warnings);
    // Invalid UTF-8 in a path is replaced rather than thrown on: the manifest must still be written.
    return j.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

Status writeRunManifest(const std::string& path, const RunRecord& record)
{
    const std::string temporary = path + ".part";
    {
        LogFile out;
        if (Status s = out.open(temporary); !s)
            return s;
        if (Status s = out.writeLines(runManifestText(record)); !s) {
            (void)out.close();
            std::remove(temporary.c_str());
            return s;
        }
        if (Status s = out.close(); !s) {
            std::remove(temporary.c_str());
            return s;
        }
    }
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(std::u8string(temporary.begin(), temporary.end())),
                            std::filesystem::path(std::u8string(path.begin(), path.end())), error);
    if (error) {
        std::remove(temporary.c_str());
        return Error {ErrorCode::WriteFailed, "Unable to write log file: " + path,
                      "while renaming " + temporary + ": " + error.message()};
    }
    return Ok {};
}

std::vector<std::string> filesHoldingNul(const RunRecord& record)
{
    std::vector<std::string> paths;
    for (const ManifestInput& input : record.inputs)
        if (input.facts.read && input.facts.holdsNul)
            paths.push_back(input.path);
    return paths;
}

} // namespace zz
