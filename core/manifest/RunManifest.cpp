/*
 * Writes a run's record as JSON, reads it back, and compares or relocates the input files it
 * names. On the way out, runManifestText builds all but the inputs as a JSON tree and splices the
 * inputs' text in, and writeRunManifest puts the result in place by a rename. On the way back,
 * readRunManifest parses the bytes, and recordFrom and settingsFrom check the values they take,
 * throwing BadManifest, which is turned into an error result. Writer and reader share their key
 * names, so the two sides change together. locateRecordedInputs then points a record at the files
 * as they lie now.
 */
#include "manifest/RunManifest.h"

#include "corpus/CorpusFiles.h"
#include "logs/LogFile.h"
#include "settings/SettingLabels.h"
#include "text/ScriptHints.h"
#include "text/TextDecoding.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <system_error>
#include <type_traits>

namespace zz {

namespace {

using Json = nlohmann::ordered_json;

// UTC, to the second, in ISO 8601: "2026-12-15T19:00:00Z".
std::string isoTime(std::chrono::system_clock::time_point t)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(t);
    std::tm utc {};
#ifdef _WIN32
    // The two platforms' functions take their arguments in opposite orders. Both fill the caller's
    // own buffer, unlike gmtime, whose shared one another thread could overwrite.
    gmtime_s(&utc, &seconds);
#else
    gmtime_r(&seconds, &utc);
#endif
    // A four-digit year gives 20 characters and the terminator, so 32 bytes leave room to spare.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// The current folder, absolute; empty when it cannot be read.
std::filesystem::path currentFolder()
{
    std::error_code error;
    std::filesystem::path folder = std::filesystem::current_path(error);
    return error ? std::filesystem::path() : folder;
}

// The path made absolute against folder (the current folder, asked once by the caller), as the run
// resolved it; the path as it is when folder is unknown.
std::string absoluteOf(const std::string& path, const std::filesystem::path& folder)
{
    // With folder /home/u, the path ../c/a.txt becomes /home/c/a.txt. The normalising is purely
    // textual: it asks nothing of the file system, so it works for a file that does not exist and
    // leaves symbolic links unresolved.
    const std::filesystem::path p = pathFromUtf8(path);
    if (p.is_absolute())
        return utf8FromPath(p.lexically_normal());
    return folder.empty() ? path : utf8FromPath((folder / p).lexically_normal());
}

bool isRegularFile(const std::string& path)
{
    // The overload with an error code returns false instead of throwing, so a path that cannot be
    // examined counts as no regular file, just as an empty one does.
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(pathFromUtf8(path), error);
}

// The file's modification time as the file system has it now, or null when it cannot be read.
Json modificationTime(const std::string& path)
{
    std::error_code error;
    // Going through u8string marks the bytes as UTF-8; from a plain std::string, Windows would
    // read them in its own code page.
    const std::filesystem::path p(std::u8string(path.begin(), path.end()));
    const auto written = std::filesystem::last_write_time(p, error);
    if (error)
        return nullptr;
    // The file clock may have another epoch and a finer tick than the system clock, hence the
    // conversion and then the cast to the duration isoTime takes.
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
    // The ordered JSON type keeps the keys in the order they are assigned here. settingsFrom looks
    // them up by the same text, so renaming one makes manifests already written unreadable unless
    // the reader still accepts the old name.
    Json j;
    j["Mode"] = label(s.tabIndex);
    j["Keyness Statistic"] = label(s.keyness_measure);
    j["Threshold (p-value)"] = label(s.threshold);
    j["Effect Size Measure"] = label(s.effect_measure);
    j["Keyness basis"] = label(s.basis);
    j["Unit"] = label(s.unit);
    j["Threshold (rank)"] = s.cutoff;
    j["Sort by"] = label(s.sort_section);
    j["Sort descending"] = s.reverse_order;
    j["Norm Freq."] = s.normValue;
    j["Ignore case"] = s.ignoreCase;
    j["Token Def (Regex)"] = s.tokenDef;
    j["Words"] = label(s.words);
    j["Target format"] = label(s.targetFormat);
    j["Reference format"] = label(s.referenceFormat);
    j["Layer"] = label(s.layers.layer);
    j["Lemma column"] = s.layers.lemmaColumn;
    j["Tag column"] = s.layers.tagColumn;
    j["Tag separator"] = s.layers.tagSeparator;
    j["Lemma attribute"] = s.layers.lemmaAttribute;
    j["Tag attribute"] = s.layers.tagAttribute;
    j["Token element"] = s.layers.tokenElement;
    j["Target Corpus format"] = s.useTarCorpusList ? "List" : "Raw";
    j["Reference Corpus format"] = s.useRefCorpusList ? "List" : "Raw";
    j["Treat files separately"] = s.useTarFilesSep;
    j["Min. range (files)"] = s.minRange;
    // An unset minimum is written as null and not left out, because settingsFrom requires the key
    // and takes null to mean unset.
    j["Min. effect size"] = s.minEffect ? Json(*s.minEffect) : Json(nullptr);
    j["Sample size (tokens)"] = s.rarefySample;
    // Recorded only when set, so that a manifest of a run without it reads as before.
    if (s.skipUnreadable)
        j[kSkipUnreadableLabel] = true;
    return j;
}

} // namespace

namespace {

// A JSON string: invalid UTF-8 in a path is replaced rather than thrown on, as the manifest must
// still be written.
void appendString(std::string& out, const std::string& text)
{
    out += Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace

std::string manifestInputsText(const std::vector<ManifestInput>& inputs)
{
    // Written straight out, as the whole manifest's dump() would write it one level deep: a
    // document of several objects for every file would cost more than everything else it does.
    if (inputs.empty())
        return "[]";
    // The indentation is that of dump(2) for a member of the top-level object: objects at four
    // spaces, their keys at six, the closing bracket at two. Two inputs give "[", an object, a
    // comma, an object and "]", with each object starting on its own line.
    std::string text = "[";
    std::size_t size = 0;
    // The 256 is an allowance per input for everything besides its typed path. It only saves
    // reallocations; a longer entry still fits, as the string grows.
    for (const ManifestInput& input : inputs)
        size += input.path.size() + 256;
    text.reserve(size);
    const std::filesystem::path folder = currentFolder();
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const ManifestInput& input = inputs[i];
        const FileFacts& facts = input.facts;
        text += i == 0 ? "\n    {\n      \"role\": " : ",\n    {\n      \"role\": ";
        appendString(text, input.role);
        text += ",\n      \"path\": ";
        appendString(text, input.path);
        // Paths are recorded as they were typed; the absolute one lets a replay find the file from
        // any folder.
        text += ",\n      \"absolutePath\": ";
        appendString(text, absoluteOf(input.path, folder));
        text += ",\n      \"read\": ";
        text += facts.read ? "true" : "false";
        // An input that was not read ends after "read": its other facts would be mere defaults,
        // and recordFrom asks for them only when "read" is true.
        if (facts.read) {
            text += ",\n      \"size\": " + std::to_string(facts.size) + ",\n      \"modified\": ";
            // As the reading saw it, which spares asking the file system for every file again.
            text += (facts.modified
                         ? Json(isoTime(std::chrono::system_clock::time_point(std::chrono::seconds(*facts.modified))))
                         : modificationTime(input.path))
                        .dump();
            text += ",\n      \"sha256\": ";
            appendString(text, facts.sha256);
            text += ",\n      \"decoding\": ";
            appendString(text, facts.decoding);
            text += ",\n      \"holdsNul\": ";
            text += facts.holdsNul ? "true" : "false";
            // Only a document's text is extracted: a plain text file's entry stays as it was.
            if (facts.extractedChars) {
                text += ",\n      \"extractedChars\": ";
                text += std::to_string(*facts.extractedChars);
            }
        }
        text += "\n    }";
    }
    text += "\n  ]";
    return text;
}

std::string runManifestText(const RunRecord& r, const std::string* inputsText, const std::string& resultsFolder)
{
    Json j;
    j["program"] = r.program;
    j["version"] = r.version;
    j["started"] = isoTime(r.started);
    j["ended"] = isoTime(r.ended);
    j["outcome"] = r.outcome;
    // The message goes with a failed outcome only, and recordFrom demands it in that case only.
    if (r.outcome == "failed")
        j["message"] = r.message;
    j["workingFolder"] = utf8FromPath(currentFolder());
    if (!resultsFolder.empty())
        j["resultsFolder"] = resultsFolder;
    j["settings"] = settingsJson(r.settings);
    Json warnings = Json::array();
    for (const ManifestInput& input : r.inputs)
        if (input.facts.read && input.facts.holdsNul)
            warnings.push_back("The decoded text of " + input.path
                               + " holds NUL characters: it is most likely UTF-16 without a byte-order mark.");
    for (std::string& warning : unicodeWordsWarnings(r))
        warnings.push_back(std::move(warning));
    // Assigning the key now fixes its position between the settings and the totals, since the
    // ordered type keeps the order of first assignment.
    j["inputs"] = nullptr; // the place of the inputs' text, put in below
    // In keyword list mode the reference file count is written as 0 even if the settings still
    // name reference files.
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
    if (!r.leftOut.empty()) {
        Json leftOut = Json::array();
        for (const LeftOutFile& file : r.leftOut)
            leftOut.push_back(Json {{"path", file.path}, {"reason", file.reason}});
        j["leftOut"] = std::move(leftOut);
    }
    // Invalid UTF-8 in a path is replaced rather than thrown on: the manifest must still be written.
    std::string text = j.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
    static constexpr std::string_view kPlace = "\n  \"inputs\": null";
    // The search cannot stop at a look-alike: a line break inside a string value is written
    // escaped, and the keys of nested objects are indented by more than two spaces. The key was
    // assigned above, so the text is found. Subtracting 4 from the end of the match gives the
    // position of the word null, which is the four characters replaced next.
    const std::size_t at = text.find(kPlace) + kPlace.size() - 4;
    // A caller that already has the inputs' text passes it to avoid building it again; it goes in
    // unchecked, so it has to be in the form manifestInputsText produces.
    text.replace(at, 4, inputsText ? *inputsText : manifestInputsText(r.inputs));
    return text;
}

Status writeRunManifest(const std::string& path, const RunRecord& record, const std::string* inputsText)
{
    // The text goes to a temporary file in the same folder first, so that the final step is a
    // rename within one folder and path itself is not touched until everything has been written
    // and closed.
    const std::string temporary = path + ".part";
    {
        LogFile out;
        if (Status s = out.open(temporary); !s)
            return s;
        // Where the results were, so that a replay from a results folder moved with its corpus can
        // find the inputs at the same places relative to it.
        const std::string resultsFolder = absoluteOf(utf8FromPath(pathFromUtf8(path).parent_path()), currentFolder());
        // The error of the write is the one reported, so that of close() is dropped. Closing comes
        // before removing because Windows may refuse to delete a file that is still open.
        if (Status s = out.writeLines(runManifestText(record, inputsText, resultsFolder)); !s) {
            (void)out.close();
            std::remove(temporary.c_str());
            return s;
        }
        // A failure that shows only on closing counts as a failed write too: the temporary file is
        // removed and a manifest already at path stays as it was.
        if (Status s = out.close(); !s) {
            std::remove(temporary.c_str());
            return s;
        }
    }
    std::error_code error;
    // The rename replaces an existing file, so a rerun into the same folder swaps its old manifest
    // for the new one.
    std::filesystem::rename(std::filesystem::path(std::u8string(temporary.begin(), temporary.end())),
                            std::filesystem::path(std::u8string(path.begin(), path.end())), error);
    if (error) {
        std::remove(temporary.c_str());
        return Error {ErrorCode::WriteFailed, "Unable to write log file: " + path,
                      "while renaming " + temporary + ": " + error.message()};
    }
    return Ok {};
}

std::vector<std::string> unicodeWordsWarnings(const RunRecord& record)
{
    const AnalysisSettings& s = record.settings;
    std::vector<std::string> warnings;
    // The warning is about the default token definition only. Any other definition, or another way
    // of finding words, yields an empty list whatever the files hold.
    if (s.words != WordMode::RegularExpression || s.tokenDef != AnalysisSettings {}.tokenDef)
        return warnings;
    std::vector<std::string> warned; // the roles
    for (const ManifestInput& input : record.inputs) {
        // Only text that is cut into words matters here: a target or reference given as a list is
        // passed over, and so is a stop list.
        const bool runningText = input.role == "keyword list" || (input.role == "target" && !s.useTarCorpusList)
            || (input.role == "reference" && !s.useRefCorpusList);
        if (!runningText || !input.facts.read || !input.facts.needsUnicodeWords
            || std::find(warned.begin(), warned.end(), input.role) != warned.end())
            continue;
        // One warning per role is enough: if three target files show such a script, only the first
        // in recorded order is named.
        warned.push_back(input.role);
        warnings.push_back(unicodeWordsWarning(input.path));
    }
    return warnings;
}

std::vector<std::string> filesHoldingNul(const RunRecord& record)
{
    std::vector<std::string> paths;
    for (const ManifestInput& input : record.inputs)
        if (input.facts.read && input.facts.holdsNul)
            paths.push_back(input.path);
    return paths;
}

namespace {

// What is wrong with a manifest being read back, said in the words of its keys.
struct BadManifest : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

const Json& member(const Json& object, const char* key)
{
    // A value that is not an object counts as lacking the key, so callers can pass on whatever the
    // parser gave them and still get a BadManifest, not an exception of the JSON library.
    if (!object.is_object() || !object.contains(key))
        throw BadManifest(std::string("\"") + key + "\" is missing");
    return object.at(key);
}

template <class T>
T valueOf(const Json& object, const char* key)
{
    const Json& v = member(object, key);
    // get() would cut a fraction off, wrap an unsigned number beyond the range, and leave a real
    // number beyond it undefined.
    if constexpr (std::is_same_v<T, std::int64_t>) {
        // So 3.0 is refused although it has no fraction, because it was parsed as a real number,
        // and so is 9223372036854775808, one more than the largest signed value, which the parser
        // holds as unsigned.
        if (v.is_number_float()
            || (v.is_number_unsigned()
                && v.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())))
            throw BadManifest(std::string("\"") + key + "\" is not a whole number of 64 bits");
    }
    try {
        return v.get<T>();
    } catch (const Json::exception&) {
        throw BadManifest(std::string("\"") + key + "\" has a value of the wrong kind");
    }
}

// The reverse of label(): turns the text shown for a setting back into its value. An unknown label
// is an error that lists the valid ones, so a setting is not silently replaced by a default.
template <class E>
E labelled(const Json& settings, const char* key)
{
    const std::string text = valueOf<std::string>(settings, key);
    if (const std::optional<E> value = settingFromLabel<E>(text))
        return *value;
    throw BadManifest(std::string("\"") + key + "\" is \"" + text + "\", which is not one of "
                      + validSettingLabels<E>());
}

bool listFormat(const Json& settings, const char* key)
{
    // The comparison is exact, including case: "list" is refused and not taken as "Raw".
    const std::string text = valueOf<std::string>(settings, key);
    if (text != "List" && text != "Raw")
        throw BadManifest(std::string("\"") + key + "\" is neither \"List\" nor \"Raw\"");
    return text == "List";
}

AnalysisSettings settingsFrom(const Json& j)
{
    // Starts from the defaults, which stand for whichever optional keys are absent below; the
    // other keys are required. The file lists are left for recordFrom to fill from the inputs.
    AnalysisSettings s;
    s.tabIndex = labelled<AnalysisMode>(j, "Mode");
    s.keyness_measure = labelled<KeynessMeasure>(j, "Keyness Statistic");
    s.threshold = labelled<KeynessThreshold>(j, "Threshold (p-value)");
    s.effect_measure = labelled<EffectMeasure>(j, "Effect Size Measure");
    // Manifests from before text-dispersion keyness counted tokens.
    if (j.contains("Keyness basis"))
        s.basis = labelled<KeynessBasis>(j, "Keyness basis");
    // And before word sequences, words.
    if (j.contains("Unit"))
        s.unit = labelled<CountingUnit>(j, "Unit");
    s.cutoff = valueOf<std::int64_t>(j, "Threshold (rank)");
    s.sort_section = labelled<SortSection>(j, "Sort by");
    s.reverse_order = valueOf<bool>(j, "Sort descending");
    s.normValue = valueOf<std::int64_t>(j, "Norm Freq.");
    s.ignoreCase = valueOf<bool>(j, "Ignore case");
    s.tokenDef = valueOf<std::string>(j, "Token Def (Regex)");
    // Manifests from before Unicode words found them by the definition.
    if (j.contains("Words"))
        s.words = labelled<WordMode>(j, "Words");
    // And before annotated corpora, plain text.
    if (j.contains("Target format")) {
        // One key speaks for its whole group: where "Target format" is present, the five settings
        // after it are required as well, and a missing one makes the manifest invalid.
        s.targetFormat = labelled<CorpusFormat>(j, "Target format");
        s.referenceFormat = labelled<CorpusFormat>(j, "Reference format");
        s.layers.layer = labelled<TokenLayer>(j, "Layer");
        s.layers.lemmaColumn = valueOf<std::size_t>(j, "Lemma column");
        s.layers.tagColumn = valueOf<std::size_t>(j, "Tag column");
        s.layers.tagSeparator = valueOf<std::string>(j, "Tag separator");
    }
    // And before XML corpora, no attributes and "w".
    if (j.contains("Token element")) {
        s.layers.lemmaAttribute = valueOf<std::string>(j, "Lemma attribute");
        s.layers.tagAttribute = valueOf<std::string>(j, "Tag attribute");
        s.layers.tokenElement = valueOf<std::string>(j, "Token element");
    }
    s.useTarCorpusList = listFormat(j, "Target Corpus format");
    s.useRefCorpusList = listFormat(j, "Reference Corpus format");
    s.useTarFilesSep = valueOf<bool>(j, "Treat files separately");
    s.minRange = valueOf<std::int64_t>(j, "Min. range (files)");
    // Absent means false, matching settingsJson, which writes the key only when the setting is on.
    s.skipUnreadable = j.contains(kSkipUnreadableLabel) && valueOf<bool>(j, kSkipUnreadableLabel);
    // The key is looked up by member() first because valueOf would refuse a null. A null leaves
    // the minimum unset, while a missing key is still an error.
    if (const Json& minEffect = member(j, "Min. effect size"); !minEffect.is_null())
        s.minEffect = valueOf<double>(j, "Min. effect size");
    s.rarefySample = valueOf<std::int64_t>(j, "Sample size (tokens)");
    return s;
}

RunRecord recordFrom(const Json& j)
{
    // The start and end times, the working folder, the warnings and the two file counts are not
    // read back, so a record from here does not hold all that was written.
    RunRecord r;
    r.program = valueOf<std::string>(j, "program");
    r.version = valueOf<std::string>(j, "version");
    r.outcome = valueOf<std::string>(j, "outcome");
    if (r.outcome != "finished" && r.outcome != "stopped" && r.outcome != "failed")
        throw BadManifest("\"outcome\" is \"" + r.outcome + "\", not \"finished\", \"stopped\" or \"failed\"");
    if (r.outcome == "failed")
        r.message = valueOf<std::string>(j, "message");
    if (j.contains("resultsFolder"))
        r.resultsFolder = valueOf<std::string>(j, "resultsFolder");
    r.settings = settingsFrom(member(j, "settings"));
    const Json& inputs = member(j, "inputs");
    if (!inputs.is_array())
        throw BadManifest("\"inputs\" is not a list");
    for (const Json& f : inputs) {
        ManifestInput input;
        input.role = valueOf<std::string>(f, "role");
        input.path = valueOf<std::string>(f, "path");
        // Manifests written before absolute paths were recorded have none.
        if (f.is_object() && f.contains("absolutePath"))
            input.absolutePath = valueOf<std::string>(f, "absolutePath");
        input.facts.read = valueOf<bool>(f, "read");
        if (input.facts.read) {
            input.facts.size = valueOf<std::int64_t>(f, "size");
            input.facts.sha256 = valueOf<std::string>(f, "sha256");
            input.facts.decoding = valueOf<std::string>(f, "decoding");
            input.facts.holdsNul = valueOf<bool>(f, "holdsNul");
            // Written for documents only, and not before documents were read.
            if (f.contains("extractedChars"))
                input.facts.extractedChars = valueOf<std::int64_t>(f, "extractedChars");
            // The key is required but may be null, as the writer puts null where the time could
            // not be learnt. The time is kept as text in input.modified; facts.modified is not set
            // from it.
            if (const Json& modified = member(f, "modified"); !modified.is_null())
                input.modified = valueOf<std::string>(f, "modified");
        }
        // The role decides which of the settings' lists the path joins, in recorded order. An
        // unknown role is refused, which is why locateRecordedInputs can treat whatever is not one
        // of the first three roles as a stop list.
        std::vector<std::string>* list = input.role == "target" ? &r.settings.tarFilenames
            : input.role == "reference"                         ? &r.settings.refFilenames
            : input.role == "keyword list"                      ? &r.settings.keywordFilenames
            : input.role == "stop list"                         ? &r.settings.stopListFilenames
                                                                : nullptr;
        if (!list)
            throw BadManifest("an input has the role \"" + input.role + "\"");
        list->push_back(input.path);
        r.inputs.push_back(std::move(input));
    }
    const Json& totals = member(j, "totals");
    r.targetTokens = valueOf<std::int64_t>(totals, "targetTokens");
    r.targetTypes = valueOf<std::int64_t>(totals, "targetTypes");
    r.referenceTokens = valueOf<std::int64_t>(totals, "referenceTokens");
    r.referenceTypes = valueOf<std::int64_t>(totals, "referenceTypes");
    r.keywords = valueOf<std::int64_t>(totals, "keywords");
    // The writer omits this list when no file was left out, so its absence is no error and leaves
    // it empty.
    if (j.contains("leftOut"))
        for (const Json& file : member(j, "leftOut"))
            r.leftOut.push_back({valueOf<std::string>(file, "path"), valueOf<std::string>(file, "reason")});
    return r;
}

} // namespace

Result<RunRecord> readRunManifest(const std::string& path)
{
    Result<std::string> bytes = readFileBytes(path);
    if (!bytes)
        return std::move(bytes).error();
    // Holds the code and description that the failures below share; each adds its own detail. A
    // file that cannot be read keeps the error of readFileBytes instead.
    const Error bad {ErrorCode::InvalidResults, "The run manifest is not valid: " + path, ""};
    Json j;
    try {
        j = Json::parse(*bytes);
    } catch (const Json::exception& e) {
        // Not only a parse_error: a number beyond a double's range is an out_of_range.
        return Error {bad.code, bad.description, std::string("It is not JSON: ") + e.what()};
    }
    try {
        return recordFrom(j);
    } catch (const BadManifest& e) {
        return Error {bad.code, bad.description, e.what()};
    }
}

std::vector<InputChange> inputsChangedSince(const RunRecord& recorded)
{
    std::vector<InputChange> changes;
    for (const ManifestInput& input : recorded.inputs) {
        // Without a recorded size and hash there is nothing to compare with, so such an input is
        // not reported at all, even if it is gone.
        if (!input.facts.read)
            continue;
        std::error_code error;
        const std::filesystem::path p(std::u8string(input.path.begin(), input.path.end()));
        const auto size = std::filesystem::file_size(p, error);
        if (error) {
            changes.push_back({input.role, input.path, "unreadable"});
            continue;
        }
        // A different size proves a change without reading the file, so the cheap test comes
        // before the hash.
        if (static_cast<std::int64_t>(size) != input.facts.size) {
            changes.push_back({input.role, input.path, "changed"});
            continue;
        }
        // Equal size and equal time are taken as unchanged, without reading the file. Any other
        // time, or one that cannot be read, only leads on to the hash: a file copied elsewhere and
        // back, with a new time but the same bytes, is not reported.
        if (const Json modified = modificationTime(input.path); modified.is_string() && modified == input.modified)
            continue;
        Result<std::string> bytes = readFileBytes(input.path);
        if (!bytes)
            changes.push_back({input.role, input.path, "unreadable"});
        else if (sha256Hex(*bytes) != input.facts.sha256)
            changes.push_back({input.role, input.path, "changed"});
    }
    return changes;
}

InputsFound locateRecordedInputs(RunRecord& record, const std::string& manifestPath)
{
    InputsFound found;
    // The manifest's path may be relative, so it is made absolute before its folder is taken;
    // candidates built on that folder then do not depend on the current one.
    const std::filesystem::path manifestFolder = pathFromUtf8(absoluteOf(manifestPath, currentFolder())).parent_path();
    found.manifestFolder = utf8FromPath(manifestFolder);
    const std::filesystem::path recordedResults = pathFromUtf8(record.resultsFolder);
    for (ManifestInput& input : record.inputs) {
        // The order matters: the first entry is the recorded path, and its index decides below how
        // a file that is found gets counted.
        std::vector<std::string> candidates;
        if (!input.absolutePath.empty()) {
            candidates.push_back(input.absolutePath);
            // The same place relative to the results folder as when the run wrote it.
            if (!record.resultsFolder.empty()) {
                // If the run wrote to /a/results and read /a/corpus/x.txt, the relative path is
                // ../corpus/x.txt. With the manifest now in /b/results, the second candidate
                // becomes /b/corpus/x.txt.
                const std::filesystem::path relative
                    = pathFromUtf8(input.absolutePath).lexically_relative(recordedResults);
                // No relative path exists between, for example, two Windows drives; the result is
                // then empty and the recorded path remains the only candidate.
                if (!relative.empty())
                    candidates.push_back(utf8FromPath((manifestFolder / relative).lexically_normal()));
            }
        } else {
            // A manifest from before absolute paths were recorded: the path as typed, from the
            // current folder or else from the manifest's.
            candidates.push_back(input.path);
            if (pathFromUtf8(input.path).is_relative())
                candidates.push_back(utf8FromPath((manifestFolder / pathFromUtf8(input.path)).lexically_normal()));
        }
        // Takes the first candidate that is a regular file. Only existence is tested, not size or
        // hash; inputsChangedSince compares those, using the paths set here.
        std::size_t chosen = 0;
        while (chosen < candidates.size() && !isRegularFile(candidates[chosen]))
            ++chosen;
        if (chosen == candidates.size()) {
            ++found.missing;
            input.path = candidates.front(); // reading it names the path the run read
        } else {
            ++(chosen == 0 ? found.atRecordedPath : found.besideManifest);
            input.path = candidates[chosen];
        }
    }
    // The settings' file lists are the inputs' paths by role, in their recorded order.
    AnalysisSettings& s = record.settings;
    // The lists still hold the old paths, so they are emptied and built again from the inputs;
    // otherwise settings and inputs would name different files.
    s.tarFilenames.clear();
    s.refFilenames.clear();
    s.keywordFilenames.clear();
    s.stopListFilenames.clear();
    for (const ManifestInput& input : record.inputs) {
        std::vector<std::string>& list = input.role == "target" ? s.tarFilenames
            : input.role == "reference"                         ? s.refFilenames
            : input.role == "keyword list"                      ? s.keywordFilenames
                                                                : s.stopListFilenames;
        list.push_back(input.path);
    }
    return found;
}

std::string describeInputsFound(const InputsFound& found)
{
    const std::size_t all = found.atRecordedPath + found.besideManifest + found.missing;
    // Says "the input files" when n covers all of them and gives the number otherwise: 2 of 5
    // becomes "2 input files", 5 of 5 "the input files".
    const auto files = [all](std::size_t n) {
        return n == all ? std::string("the input files")
                        : std::to_string(n) + (n == 1 ? " input file" : " input files");
    };
    // This also answers for a record without inputs, where all three counts are zero.
    if (found.besideManifest == 0 && found.missing == 0)
        return "the input files are at their recorded paths";
    std::string text;
    // The singular verb needs more than one input in all: with a single input, files() says "the
    // input files", which takes "were". One of three gives "1 input file was found relative to
    // ...".
    if (found.besideManifest > 0)
        text = files(found.besideManifest) + (found.besideManifest == 1 && all > 1 ? " was" : " were")
            + " found relative to the manifest's folder " + found.manifestFolder + ", not at the recorded paths";
    // Joined with a semicolon when some files were found beside the manifest; when none were, this
    // part stands alone.
    if (found.missing > 0)
        text += (text.empty() ? "" : "; ") + files(found.missing) + (found.missing == 1 && all > 1 ? " was" : " were")
            + " found neither at the recorded paths nor relative to the manifest's folder";
    return text;
}

} // namespace zz
