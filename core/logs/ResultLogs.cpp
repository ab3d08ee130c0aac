/*
 * Reads the logs of a saved run back into a SavedResults and stops with an InvalidResults error at
 * the first thing that does not fit. readSavedResults takes the run manifest first, if there is
 * one, then loads the logs and parses them in an order that matters: the statistics rows supply
 * the files that the file-keywords and rarefied logs are checked against, and the keyword rows
 * supply the names allowed in the dispersion log. Without a manifest fewer cross-checks are
 * possible and the number mode is taken from the keywords log. locateSavedInputs is a separate
 * step on the finished result that brings file paths up to date.
 */
#include "logs/ResultLogs.h"

#include "corpus/CorpusFiles.h"
#include "logs/NumberFormat.h"
#include "text/TextDecoding.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace zz {

namespace {

// readLog compares a log's first line with these texts byte for byte, and the column order is what
// the field indexes in the row readers count on. Changing a header therefore refuses the logs that
// carry the old one.
const char* const kStatsHeader = "File\tKeyTypes\tKeyTokens\tNormKeyTypes\tNormKeyTokens\tAllTypes\tAllTokens";
const char* const kFileKeywordsHeader = "Word\tKeywords";
const char* const kDispersionHeader = "Keyword\tRange\tDP";
const char* const kRarefiedHeader = "File\tRarefiedKeyTypes\tRarefiedTypes";

// The errors made in this file are built here, so they share one code and callers need not tell a
// missing log from a damaged one. The detail text carries the difference.
Error invalid(const std::string& path, const std::string& detail)
{
    return Error {ErrorCode::InvalidResults, "The saved results are not valid: " + path, detail};
}

std::string lineName(std::size_t index)
{
    return "line " + std::to_string(index + 1);
}

std::string inQuotes(std::string_view text)
{
    std::string quoted(1, '"');
    quoted.append(text);
    quoted += '"';
    return quoted;
}

// A log's bytes and its lines, without their line feeds.
struct Log
{
    std::string path;
    std::string bytes;
    std::vector<std::string_view> lines;
    // Where the data lines begin: after the header, if the log has one.
    std::size_t first = 0;

    // index counts all lines of the log, header included, and not data rows. A reader that counts
    // files has to add first before calling this.
    Error at(std::size_t index, const std::string& what) const { return invalid(path, lineName(index) + ": " + what); }
};

std::string joined(const std::string& folder, const char* name)
{
    // An empty folder gives the bare name, which is relative to the current directory. "logs" and
    // "logs/" lead to the same path.
    if (folder.empty() || folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

bool exists(const std::string& path)
{
    // With an error code, a failed lookup gives false instead of an exception. The path goes
    // through char8_t so that its bytes are taken as UTF-8 on every platform.
    std::error_code error;
    return std::filesystem::exists(std::filesystem::path(std::u8string(path.begin(), path.end())), error);
}

// Reads the log name in folder and checks that every line, the last too, ends with its line feed
// and that the first line is header (none: no header). A log that is not there is an error when it
// is required and gives nothing otherwise.
Result<std::optional<Log>> readLog(const std::string& folder, const char* name, const char* header, bool required)
{
    Log log;
    log.path = joined(folder, name);
    if (!exists(log.path)) {
        if (!required)
            return std::optional<Log>();
        return invalid(log.path, "the file does not exist; a run writes it beside the other logs");
    }
    Result<std::string> bytes = readFileBytes(log.path);
    // A log that is there but cannot be read becomes an InvalidResults error too, and the reason
    // for the failed read is kept as its detail.
    if (!bytes)
        return invalid(log.path, std::move(bytes).error().detail);
    log.bytes = std::move(*bytes);
    const std::string_view text(log.bytes);
    std::size_t begin = 0;
    while (begin < text.size()) {
        const std::size_t end = text.find('\n', begin);
        if (end == std::string_view::npos)
            return log.at(log.lines.size(), "the line ends without a line feed: the log was cut short");
        log.lines.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    // Only a log with a header must have at least one line. That also keeps lines.size() - first
    // from wrapping below zero in the readers that compute it. Without a header an empty file is
    // valid and simply has no rows.
    if (header != nullptr) {
        if (log.lines.empty())
            return invalid(log.path, "the file is empty: its header line is missing");
        if (log.lines[0] != header)
            return log.at(0, "it is not the header line " + inQuotes(header));
        log.first = 1;
    }
    return std::optional<Log>(std::move(log));
}

// A line split into a leading text, which may hold tabs itself (a keyword or a file name), and the
// given number of fields after it; false when the line has fewer tabs.
bool splitFromRight(std::string_view line, std::size_t count, std::string_view& lead,
                    std::vector<std::string_view>& fields)
{
    // Works from the right because only the leading text may hold tabs: with count 2,
    // "a\tb\t3\t0.5" gives the lead "a\tb" and the fields "3" and "0.5". The results are views
    // into line, so they must not outlive its bytes.
    fields.assign(count, {});
    std::size_t end = line.size();
    for (std::size_t k = count; k-- > 0;) {
        // Once a tab at position 0 has been taken, end is 0 and end - 1 would wrap round, making
        // rfind search the whole line and find the same tab again. "\t5" with count 2 must fail
        // here instead.
        const std::size_t tab = end == 0 ? std::string_view::npos : line.rfind('\t', end - 1);
        if (tab == std::string_view::npos)
            return false;
        fields[k] = line.substr(tab + 1, end - tab - 1);
        end = tab;
    }
    // The lead is empty when the line starts with the first separating tab. That still counts as a
    // successful split, so refusing an empty name is up to the caller.
    lead = line.substr(0, end);
    return true;
}

// expected includes the leading text: a reader that splits off 3 fields reports 4.
Error fieldCount(const Log& log, std::size_t index, std::size_t expected, const std::string& names)
{
    return log.at(index, "it does not have the " + std::to_string(expected) + " tab-separated fields " + names);
}

// A whole number exactly as the logs write it: plain decimal, "-" when negative, no leading zeros.
std::optional<std::int64_t> parseInteger(std::string_view text)
{
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars would accept "007" and "-0"; writing the value again gives "7" and "0", and the
    // difference refuses them. Empty text and numbers beyond 64 bits already fail through error,
    // and "12x" through the end pointer.
    if (error != std::errc() || end != text.data() + text.size() || formatInteger(value) != text)
        return std::nullopt;
    return value;
}

// A finite decimal number, read back to exactly the double that was written.
std::optional<double> parseDouble(std::string_view text)
{
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars also reads "inf" and "nan", hence the test for a finite value. Unlike
    // parseInteger this does not compare spellings, so "3" and "1.50" pass; normField and
    // keywordValue are stricter about the form.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Whether text is written as a whole number (keyword-list mode) rather than as a decimal.
bool wholeNumberText(std::string_view text)
{
    // Looks at the characters only: "12" and "-3" are whole, "1.5" and "1e-05" are not. This can
    // separate the modes because formatShortest gives every finite double a point or an exponent,
    // 16 being "16.0". A text such as "--" passes here and is left for parseInteger to refuse.
    return !text.empty() && text.find_first_not_of("-0123456789") == std::string_view::npos;
}

Result<std::int64_t> countField(const Log& log, std::size_t index, const char* name, std::string_view text)
{
    const std::optional<std::int64_t> value = parseInteger(text);
    // parseInteger takes negative numbers, so "-1" has to be refused separately. name serves the
    // message only.
    if (!value || *value < 0)
        return log.at(index, std::string(name) + " " + inQuotes(text) + " is not a count");
    return *value;
}

// An empty field stands for no value.
Result<std::optional<double>> optionalField(const Log& log, std::size_t index, const char* name, std::string_view text)
{
    if (text.empty())
        return std::optional<double>();
    const std::optional<double> value = parseDouble(text);
    if (!value)
        return log.at(index, std::string(name) + " " + inQuotes(text) + " is not a number");
    return std::optional<double>(value);
}

Result<KeywordValue> keywordValue(const Log& log, std::size_t index, const char* name, std::string_view text,
                                  bool keywordList)
{
    // The spelling has to fit the mode before anything is parsed. Otherwise "12" in a run against
    // a reference corpus would pass as the double 12, and a log that mixes both kinds would go
    // unnoticed.
    if (keywordList != wholeNumberText(text))
        return log.at(index,
                      std::string(name) + " " + inQuotes(text)
                          + (keywordList ? " is not a whole number, as the keyness and effect of a keyword-list run are"
                                         : " is not a decimal number, as the keyness and effect of a run against a "
                                           "reference corpus are"));
    if (keywordList) {
        const std::optional<std::int64_t> value = parseInteger(text);
        // Digits and hyphens alone do not make a number: "1-2" or a value too large for 64 bits
        // gets past the check above and fails here.
        if (!value)
            return log.at(index, std::string(name) + " " + inQuotes(text) + " is not a whole number");
        return KeywordValue(*value);
    }
    const std::optional<double> value = parseDouble(text);
    if (!value)
        return log.at(index, std::string(name) + " " + inQuotes(text) + " is not a number");
    return KeywordValue(*value);
}

// The rows of the keywords log, or withRefFreq of the negative keywords log, which holds each
// keyword's reference count after its count.
Result<std::vector<KeywordRow>> keywordRows(const Log& log, bool keywordList, bool withRefFreq = false)
{
    std::vector<KeywordRow> rows;
    rows.reserve(log.lines.size());
    std::string_view keyword;
    std::vector<std::string_view> fields;
    const std::size_t values = withRefFreq ? 4 : 3;
    for (std::size_t i = log.first; i < log.lines.size(); ++i) {
        if (!splitFromRight(log.lines[i], values, keyword, fields))
            return withRefFreq ? fieldCount(log, i, 5, "keyword, Freq, RefFreq, Keyness and Effect")
                               : fieldCount(log, i, 4, "keyword, Freq, Keyness and Effect");
        // A line that begins with a tab splits well but leaves the keyword empty.
        if (keyword.empty())
            return log.at(i, "it has no keyword");
        KeywordRow row;
        row.keyword = std::string(keyword);
        Result<std::int64_t> freq = countField(log, i, "Freq", fields[0]);
        if (!freq)
            return std::move(freq).error();
        row.freq = *freq;
        if (withRefFreq) {
            Result<std::int64_t> refFreq = countField(log, i, "RefFreq", fields[1]);
            if (!refFreq)
                return std::move(refFreq).error();
            row.refFreq = *refFreq;
        }
        // Keyness and Effect are the last two fields in both layouts, so they are indexed from the
        // end: 1 and 2 in the keywords log, 2 and 3 when RefFreq comes in between.
        Result<KeywordValue> keyness = keywordValue(log, i, "Keyness", fields[values - 2], keywordList);
        if (!keyness)
            return std::move(keyness).error();
        Result<KeywordValue> effect = keywordValue(log, i, "Effect", fields[values - 1], keywordList);
        if (!effect)
            return std::move(effect).error();
        row.keyness = *keyness;
        row.effect = *effect;
        rows.push_back(std::move(row));
    }
    return rows;
}

// NormKeyTypes or NormKeyTokens: fixed-point with one decimal. With the run's normValue the exact
// value is computed again from the counts, and must be what the log rounded.
Result<double> normField(const Log& log, std::size_t index, const char* name, std::string_view text, std::int64_t part,
                         std::int64_t whole, const std::int64_t* normValue)
{
    const std::optional<double> logged = parseDouble(text);
    // Formatting the parsed number again enforces the spelling: "12" and "12.00" both parse to 12
    // but are refused, because formatFixed1 gives "12.0".
    if (!logged || formatFixed1(*logged) != text)
        return log.at(index, std::string(name) + " " + inQuotes(text) + " is not a number with one decimal");
    if (!normValue)
        return *logged;
    const double exact = normalisedCount(part, whole, *normValue);
    // The texts are compared, not the doubles, because the log holds a rounded number. An exact
    // 2.34 agrees with a logged "2.3", and the caller then gets 2.34, so the precision lost in the
    // log is regained.
    if (formatFixed1(exact) != text)
        return log.at(index,
                      std::string(name) + " " + std::string(text) + " is not " + std::to_string(part) + " of "
                          + std::to_string(whole) + " per " + std::to_string(*normValue)
                          + " words, the Norm Freq. of the run manifest");
    return exact;
}

Result<std::vector<FileRankRow>> rankRows(const Log& log, const RunRecord* manifest)
{
    std::vector<FileRankRow> rows;
    rows.reserve(log.lines.size());
    // Without a manifest the logged values are all there is.
    const std::int64_t* normValue = manifest ? &manifest->settings.normValue : nullptr;
    std::string_view name;
    std::vector<std::string_view> fields;
    for (std::size_t i = log.first; i < log.lines.size(); ++i) {
        if (!splitFromRight(log.lines[i], 6, name, fields))
            return fieldCount(log, i, 7,
                              "File, KeyTypes, KeyTokens, NormKeyTypes, NormKeyTokens, AllTypes and AllTokens");
        FileRankRow row;
        // Data lines and the manifest's targets are paired by position: with the header at index
        // 0, the line at index 1 belongs to target 0.
        const std::size_t file = i - log.first;
        if (manifest) {
            const std::vector<std::string>& targets = manifest->settings.tarFilenames;
            // Guards the targets[file] below. Too few lines are not noticed here; readSavedResults
            // checks that, and only for a finished run.
            if (file >= targets.size())
                return log.at(i, "the run manifest lists only " + std::to_string(targets.size()) + " target files");
            row.file = makeFileRef(targets[file]);
            if (row.file.baseName != name)
                return log.at(i,
                              "it names the file " + inQuotes(name) + " where the run manifest's target file "
                                  + std::to_string(file + 1) + " is " + targets[file]);
        } else {
            // Without a manifest the log offers nothing but this name, so no path is filled in for
            // the row.
            row.file.baseName = std::string(name);
        }
        // The four counts lie on both sides of the two normalised fields, hence the indexes 0, 1,
        // 4 and 5. They have to be read first, since normField works out its value from them:
        // types against AllTypes, tokens against AllTokens.
        std::int64_t* const counts[] = {&row.keyTypes, &row.keyTokens, &row.allTypes, &row.allTokens};
        const std::string_view countTexts[] = {fields[0], fields[1], fields[4], fields[5]};
        const char* const countNames[] = {"KeyTypes", "KeyTokens", "AllTypes", "AllTokens"};
        for (int k = 0; k < 4; ++k) {
            Result<std::int64_t> value = countField(log, i, countNames[k], countTexts[k]);
            if (!value)
                return std::move(value).error();
            *counts[k] = *value;
        }
        Result<double> normTypes = normField(log, i, "NormKeyTypes", fields[2], row.keyTypes, row.allTypes, normValue);
        if (!normTypes)
            return std::move(normTypes).error();
        Result<double> normTokens
            = normField(log, i, "NormKeyTokens", fields[3], row.keyTokens, row.allTokens, normValue);
        if (!normTokens)
            return std::move(normTokens).error();
        row.normKeyTypes = *normTypes;
        row.normKeyTokens = *normTokens;
        rows.push_back(std::move(row));
    }
    return rows;
}

// The file-keywords log's lines name the files of the statistics log's lines, in the same order.
// A run that failed while writing the statistics log may have one file-keywords line more; its file
// is the manifest's next target.
Result<std::vector<FileKeywordsRow>> fileKeywordRows(const Log& log, const std::vector<FileRankRow>& ranks,
                                                     const RunRecord* manifest)
{
    const std::size_t count = log.lines.size() - log.first;
    // With a failed run, 4 statistics lines and 5 file-keywords lines, the fifth is accepted if
    // the manifest lists at least 5 targets, because only the manifest can name its file. Two
    // lines more are refused.
    const bool oneMore = manifest && manifest->outcome == "failed" && count == ranks.size() + 1
        && ranks.size() < manifest->settings.tarFilenames.size();
    if (count > ranks.size() && !oneMore)
        return log.at(log.first + ranks.size(), "the statistics log has no line for this file");
    if (count < ranks.size())
        return invalid(log.path,
                       "it has lines for " + std::to_string(count) + " files, but the statistics log for "
                           + std::to_string(ranks.size()) + ": the log was cut short");
    std::vector<FileKeywordsRow> rows;
    rows.reserve(count);
    for (std::size_t file = 0; file < count; ++file) {
        const std::size_t i = log.first + file;
        FileKeywordsRow row;
        // manifest is dereferenced only for the one extra line, and oneMore is true only when
        // there is a manifest.
        row.file = file < ranks.size() ? ranks[file].file : makeFileRef(manifest->settings.tarFilenames[file]);
        const std::string_view line = log.lines[i];
        const std::string& name = row.file.baseName;
        // The known name is compared as a prefix, because a file name may hold tabs and the number
        // of keywords after it varies, so neither end offers a fixed place to split. The length
        // test comes first and keeps line[name.size()] in range. A file without keywords still
        // needs the tab after its name.
        if (line.size() <= name.size() || line.compare(0, name.size(), name) != 0 || line[name.size()] != '\t')
            return log.at(i,
                          "it does not begin with the file " + inQuotes(name) + " and a tab, as line "
                              + std::to_string(i + 1) + " of the statistics log does");
        std::string_view rest = line.substr(name.size() + 1);
        // "x\ty" gives "x" and then "y". Two tabs in a row make the next keyword empty, which is
        // an error and not skipped.
        while (!rest.empty()) {
            const std::size_t tab = rest.find('\t');
            const std::string_view keyword = rest.substr(0, tab);
            if (keyword.empty())
                return log.at(i, "it has an empty keyword");
            row.keywords.emplace_back(keyword);
            rest = tab == std::string_view::npos ? std::string_view() : rest.substr(tab + 1);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// The rarefied log's lines follow the statistics log's, file for file; a failed run may have
// written fewer of them.
Status addRarefied(const Log& log, std::vector<FileRankRow>& ranks, const RunRecord* manifest)
{
    const std::size_t count = log.lines.size() - log.first;
    if (count > ranks.size())
        return log.at(log.first + ranks.size(), "the statistics log has no line for this file");
    // Only a manifest that says "failed" excuses missing lines. Without a manifest the two logs
    // must have the same number of lines.
    if (count < ranks.size() && !(manifest && manifest->outcome == "failed"))
        return invalid(log.path,
                       "it has lines for " + std::to_string(count) + " files, but the statistics log for "
                           + std::to_string(ranks.size()) + ": the log was cut short");
    std::string_view name;
    std::vector<std::string_view> fields;
    for (std::size_t file = 0; file < count; ++file) {
        const std::size_t i = log.first + file;
        if (!splitFromRight(log.lines[i], 2, name, fields))
            return fieldCount(log, i, 3, "File, RarefiedKeyTypes and RarefiedTypes");
        // Being at the same position is not enough; the names must agree too, or the values would
        // end up on another file's row.
        if (name != ranks[file].file.baseName)
            return log.at(i,
                          "it names the file " + inQuotes(name) + " where line " + std::to_string(i + 1)
                              + " of the statistics log names " + inQuotes(ranks[file].file.baseName));
        Result<std::optional<double>> keyTypes = optionalField(log, i, "RarefiedKeyTypes", fields[0]);
        if (!keyTypes)
            return std::move(keyTypes).error();
        Result<std::optional<double>> types = optionalField(log, i, "RarefiedTypes", fields[1]);
        if (!types)
            return std::move(types).error();
        // The values go straight into the statistics rows. Rows past the last rarefied line of a
        // failed run are left as they were, and after an error the caller gives up the half-filled
        // rows with the whole result.
        ranks[file].rarefiedKeyTypes = *keyTypes;
        ranks[file].rarefiedTypes = *types;
    }
    return Ok {};
}

Result<std::vector<KeywordDispersion>> dispersionRows(const Log& log, const std::vector<KeywordRow>& keywords,
                                                      const RunRecord* manifest)
{
    // known borrows its texts from the keyword rows, so that vector must not change while the set
    // is in use.
    std::unordered_set<std::string_view> known, seen;
    for (const KeywordRow& row : keywords)
        known.insert(row.keyword);
    std::vector<KeywordDispersion> rows;
    std::string_view keyword;
    std::vector<std::string_view> fields;
    for (std::size_t i = log.first; i < log.lines.size(); ++i) {
        if (!splitFromRight(log.lines[i], 2, keyword, fields))
            return fieldCount(log, i, 3, "Keyword, Range and DP");
        if (!known.contains(keyword))
            return log.at(i, "the keyword " + inQuotes(keyword) + " is not in the keywords log");
        // With this and the check above, the rows are distinct keywords of the keywords log. The
        // comparison of sizes at the end is therefore enough to show that no keyword lacks its
        // line.
        if (!seen.insert(keyword).second)
            return log.at(i, "the keyword " + inQuotes(keyword) + " has a line already");
        KeywordDispersion row;
        row.keyword = std::string(keyword);
        Result<std::int64_t> range = countField(log, i, "Range", fields[0]);
        if (!range)
            return std::move(range).error();
        row.range = *range;
        // An empty DP field is accepted and leaves dp without a value; Range must be there.
        Result<std::optional<double>> dp = optionalField(log, i, "DP", fields[1]);
        if (!dp)
            return std::move(dp).error();
        row.dp = *dp;
        rows.push_back(std::move(row));
    }
    // A finished run gives every keyword its line.
    if (manifest && manifest->outcome == "finished" && rows.size() != keywords.size())
        return invalid(log.path,
                       "it has lines for " + std::to_string(rows.size()) + " keywords, but the keywords log for "
                           + std::to_string(keywords.size()) + ": the log was cut short");
    return rows;
}

} // namespace

Result<SavedResults> readSavedResults(const std::string& folder)
{
    SavedResults results;
    const std::string manifestPath = joined(folder, kRunManifestName);
    // A missing manifest is allowed, but one that exists and cannot be read ends the whole read.
    // Going on without it would silently drop the checks that depend on it.
    if (exists(manifestPath)) {
        Result<RunRecord> record = readRunManifest(manifestPath);
        if (!record) {
            if (record.error().code == ErrorCode::InvalidResults)
                return std::move(record).error();
            return invalid(manifestPath, std::move(record).error().detail);
        }
        results.manifest = std::move(*record);
    }
    // Points into results, so results.manifest must not be assigned again while the readers below
    // use it.
    const RunRecord* manifest = results.manifest ? &*results.manifest : nullptr;

    // All logs are loaded before any is parsed, so a missing required log is reported ahead of a
    // bad line in another. The keywords log is the one read without a header. The last three logs
    // are optional, and their absence is not an error.
    Result<std::optional<Log>> keywordsLog = readLog(folder, kKeywordsLogName, nullptr, true);
    if (!keywordsLog)
        return std::move(keywordsLog).error();
    Result<std::optional<Log>> fileKeywordsLog = readLog(folder, kFileKeywordsLogName, kFileKeywordsHeader, true);
    if (!fileKeywordsLog)
        return std::move(fileKeywordsLog).error();
    Result<std::optional<Log>> statsLog = readLog(folder, kStatsLogName, kStatsHeader, true);
    if (!statsLog)
        return std::move(statsLog).error();
    Result<std::optional<Log>> dispersionLog = readLog(folder, kDispersionLogName, kDispersionHeader, false);
    if (!dispersionLog)
        return std::move(dispersionLog).error();
    Result<std::optional<Log>> rarefiedLog = readLog(folder, kRarefiedLogName, kRarefiedHeader, false);
    if (!rarefiedLog)
        return std::move(rarefiedLog).error();
    Result<std::optional<Log>> negativeLog = readLog(folder, kNegativeKeywordsLogName, kNegativeKeywordsHeader, false);
    if (!negativeLog)
        return std::move(negativeLog).error();

    // The mode: the manifest's, or else what the first keyword's keyness is written as.
    const Log& keywords = **keywordsLog;
    if (manifest) {
        results.keywordList = manifest->settings.tabIndex == AnalysisMode::KeywordList;
    } else if (!keywords.lines.empty()) {
        std::string_view keyword;
        std::vector<std::string_view> fields;
        // fields[1] is the keyness: "the\t12\t34\t5" means keyword-list mode, "the\t12\t34.0\t0.5"
        // does not. A line with too few fields gives false here, and keywordRows then reports it
        // properly.
        results.keywordList = splitFromRight(keywords.lines[0], 3, keyword, fields) && wholeNumberText(fields[1]);
    }
    // This local holds the parsed rows; results.keywordList is the flag for the mode.
    Result<std::vector<KeywordRow>> keywordList = keywordRows(keywords, results.keywordList);
    if (!keywordList)
        return std::move(keywordList).error();
    results.keywords = std::move(*keywordList);

    // The first star opens the Result and the second the optional, which a required log always
    // fills by this point. The optional logs are tested before they are opened twice.
    const Log& stats = **statsLog;
    Result<std::vector<FileRankRow>> ranks = rankRows(stats, manifest);
    if (!ranks)
        return std::move(ranks).error();
    results.ranks = std::move(*ranks);

    // Logs of a run that did not finish may rightly be shorter, so these totals are compared only
    // for a finished one. rankRows has already refused more lines than targets.
    if (manifest && manifest->outcome == "finished") {
        const std::size_t targets = manifest->settings.tarFilenames.size();
        if (results.ranks.size() != targets)
            return invalid(stats.path,
                           "it has lines for " + std::to_string(results.ranks.size()) + " of the "
                               + std::to_string(targets)
                               + " target files of the finished run the run manifest records: the log "
                                 "was cut short");
        if (static_cast<std::int64_t>(results.keywords.size()) != manifest->keywords)
            return invalid(keywords.path,
                           "it has lines for " + std::to_string(results.keywords.size()) + " of the "
                               + std::to_string(manifest->keywords)
                               + " keywords of the finished run the run manifest records: the log was "
                                 "cut short");
    }

    // Needs the ranks filled in above, since it takes each row's file from the statistics row at
    // the same position.
    Result<std::vector<FileKeywordsRow>> fileKeywords = fileKeywordRows(**fileKeywordsLog, results.ranks, manifest);
    if (!fileKeywords)
        return std::move(fileKeywords).error();
    results.fileKeywords = std::move(*fileKeywords);

    if (*rarefiedLog) {
        if (Status s = addRarefied(**rarefiedLog, results.ranks, manifest); !s)
            return std::move(s).error();
    }
    if (*dispersionLog) {
        Result<std::vector<KeywordDispersion>> dispersion = dispersionRows(**dispersionLog, results.keywords, manifest);
        if (!dispersion)
            return std::move(dispersion).error();
        results.dispersion = std::move(*dispersion);
    }
    if (*negativeLog) {
        // The false makes keyness and effect here decimals whatever the run's mode is, and the
        // true makes the reader expect RefFreq as the second field.
        Result<std::vector<KeywordRow>> negative = keywordRows(**negativeLog, false, true);
        if (!negative)
            return std::move(negative).error();
        results.negativeKeywords = std::move(*negative);
    }
    return results;
}

InputsFound locateSavedInputs(SavedResults& results, const std::string& folder)
{
    // Without a manifest there are no recorded inputs to look for, so the rows stay as they are
    // and the answer is empty.
    if (!results.manifest)
        return {};
    RunRecord& record = *results.manifest;
    // The recorded paths are copied first because the call below can replace them in the record,
    // and the rows can be matched only by the old ones.
    std::vector<std::string> recorded;
    recorded.reserve(record.inputs.size());
    for (const ManifestInput& input : record.inputs)
        recorded.push_back(input.path);
    InputsFound found = locateRecordedInputs(record, utf8FromPath(pathFromUtf8(folder) / kRunManifestName));
    std::unordered_map<std::string, std::string> now;
    // Collects the targets whose path has changed, from old to new. If "/a/x.txt" is now
    // "/b/x.txt", rows with the first path get the second. Other roles are left out, since the
    // rows refer to target files only.
    for (std::size_t i = 0; i < record.inputs.size(); ++i)
        if (record.inputs[i].role == "target" && record.inputs[i].path != recorded[i])
            now.emplace(recorded[i], record.inputs[i].path);
    if (now.empty())
        return found;
    // A row whose path is not in the map keeps it, and baseName is not touched, so the names read
    // from the logs stay valid.
    const auto relocate = [&now](FileRef& file) {
        if (const auto at = now.find(file.path); at != now.end())
            file.path = at->second;
    };
    // Ranks and file keywords each hold their own copy of the file reference, so both lists need
    // the update or they would point to different places for one file.
    for (FileRankRow& row : results.ranks)
        relocate(row.file);
    for (FileKeywordsRow& row : results.fileKeywords)
        relocate(row.file);
    return found;
}

} // namespace zz
