// Entry functions of the engine's fuzz targets, shared by the libFuzzer programs and by the test
// that replays stored inputs, so both run exactly the same code and checks. Each takes raw bytes and
// returns the description of a broken promise, or nothing. Pure; any thread.
#pragma once

#include "../tests/ZipEntries.h"
#include "concordance/TextLocator.h"
#include "corpus/CorpusFiles.h"
#include "counting/CorpusReader.h"
#include "documents/DocumentText.h"
#include "export/CsvWriter.h"
#include "formats/MarkupText.h"
#include "logs/NumberFormat.h"
#include "logs/ResultLogs.h"
#include "manifest/FileFacts.h"
#include "manifest/RunManifest.h"
#include "manifest/Sha256Lanes.h"
#include "run/Analysis.h"
#include "text/TextDecoding.h"
#include "text/Tokenizer.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <openssl/evp.h>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace zz::fuzz {

// What a check found wrong, or nothing.
using Finding = std::optional<std::string>;

namespace detail {

inline bool startsWith(std::string_view s, std::string_view prefix)
{
    return s.substr(0, prefix.size()) == prefix;
}

inline bool endsWith(std::string_view s, std::string_view suffix)
{
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// The input of the targets that tokenise: the first byte's lowest bit is ignoreCase, then the
// definition up to the first NUL byte, then the text. bytes is not empty.
struct TokenizingInput
{
    bool ignoreCase;
    std::string_view definition;
    std::string_view text;
};

inline TokenizingInput tokenizingInput(std::string_view bytes)
{
    const bool ignoreCase = (static_cast<unsigned char>(bytes[0]) & 1) != 0;
    bytes.remove_prefix(1);
    const std::size_t nul = bytes.find('\0');
    return {ignoreCase, bytes.substr(0, nul),
            nul == std::string_view::npos ? std::string_view() : bytes.substr(nul + 1)};
}

// Splits bytes at line feeds into at most maxParts texts (the last one keeps the rest).
inline std::vector<std::string> splitTexts(std::string_view bytes, std::size_t maxParts)
{
    std::vector<std::string> parts;
    while (parts.size() + 1 < maxParts) {
        const std::size_t nl = bytes.find('\n');
        if (nl == std::string_view::npos)
            break;
        parts.emplace_back(bytes.substr(0, nl));
        bytes.remove_prefix(nl + 1);
    }
    parts.emplace_back(bytes);
    return parts;
}

// Checks that less is a strict weak order on texts (what std::sort and the file lists rely on):
// irreflexive, asymmetric, transitive, and with transitive equivalence.
template <class T, class Less>
Finding checkStrictWeakOrder(const std::vector<T>& texts, Less less)
{
    const std::size_t n = texts.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (less(texts[i], texts[i]))
            return "a text sorts before itself (item " + std::to_string(i) + ")";
        for (std::size_t j = 0; j < n; ++j) {
            const bool ij = less(texts[i], texts[j]);
            if (ij && less(texts[j], texts[i]))
                return "two texts each sort before the other (items " + std::to_string(i) + ", " + std::to_string(j)
                    + ")";
            for (std::size_t k = 0; k < n; ++k) {
                const bool jk = less(texts[j], texts[k]);
                if (ij && jk && !less(texts[i], texts[k]))
                    return "the order is not transitive (items " + std::to_string(i) + ", " + std::to_string(j) + ", "
                        + std::to_string(k) + ")";
                const bool eqIJ = !ij && !less(texts[j], texts[i]);
                const bool eqJK = !jk && !less(texts[k], texts[j]);
                const bool eqIK = !less(texts[i], texts[k]) && !less(texts[k], texts[i]);
                if (eqIJ && eqJK && !eqIK)
                    return "equivalence is not transitive (items " + std::to_string(i) + ", " + std::to_string(j) + ", "
                        + std::to_string(k) + ")";
            }
        }
    }
    return std::nullopt;
}

// A total order on top: of two different texts, one sorts before the other.
template <class T, class Less>
Finding checkTotalOrder(const std::vector<T>& texts, Less less)
{
    for (std::size_t i = 0; i < texts.size(); ++i)
        for (std::size_t j = 0; j < texts.size(); ++j)
            if (texts[i] != texts[j] && !less(texts[i], texts[j]) && !less(texts[j], texts[i]))
                return "two different texts are equivalent (items " + std::to_string(i) + ", " + std::to_string(j)
                    + ")";
    return std::nullopt;
}

inline bool hasUndefinedCp1252Byte(std::string_view bytes)
{
    return std::any_of(bytes.begin(), bytes.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
    });
}

// A deterministic stream of choices (splitmix64) seeded from the input, for choices that should
// not use up the input's bytes, such as where to split a message.
class Choices
{
public:
    explicit Choices(std::string_view seed)
    {
        for (char c : seed.substr(0, 8))
            m_state = m_state << 8 | static_cast<unsigned char>(c);
    }
    std::uint64_t next()
    {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // A number below bound (bound > 0).
    std::size_t below(std::size_t bound) { return static_cast<std::size_t>(next() % bound); }

private:
    std::uint64_t m_state = 0;
};

// A folder of the process's own for the readers that take files, one under a common folder per
// target (the replay test runs them all in one process): made on first use, removed with all it
// holds when the process exits.
inline std::string scratchFolder(const char* target)
{
    namespace fs = std::filesystem;
    struct Common
    {
        fs::path path;
        Common()
        {
            std::random_device random;
            while (
                !fs::create_directory(path = fs::temp_directory_path() / ("zizezir-fuzz-" + std::to_string(random()))))
                ;
        }
        ~Common()
        {
            std::error_code error;
            fs::remove_all(path, error);
        }
    };
    static const Common common;
    const fs::path folder = common.path / target;
    fs::create_directories(folder);
    return folder.string();
}

inline void writeFile(const std::string& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::size_t countOf(std::string_view text, char c)
{
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), c));
}

// A time as the run manifest records it: UTC to the second, "2026-12-15T19:00:00Z".
inline std::string isoTime(std::chrono::system_clock::time_point t)
{
    using namespace std::chrono;
    const auto seconds = floor<std::chrono::seconds>(t);
    const auto day = floor<days>(seconds);
    const year_month_day date(day);
    const hh_mm_ss time(seconds - day);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return text;
}

inline std::string libcryptoSha256(std::string_view bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        return "libcrypto failed";
    return sha256HexOf(digest, length);
}

inline std::string laneHex(Sha256Lane& lane)
{
    unsigned char digest[32];
    lane.finish(digest);
    return sha256HexOf(digest, sizeof digest);
}

} // namespace detail

// The decoding chain over arbitrary bytes, and the decoded text on through tokenising and list
// parsing as a corpus file would go. Decoded text is valid UTF-8; valid UTF-8 comes back as it
// was (without its mark); only a file with a byte that Windows-1252 leaves undefined can fail, and
// then with the description that names the first non-ASCII byte and the path.
inline Finding checkDecoding(std::string_view bytes)
{
    const std::string path = "input.txt";
    Result<std::string> text = decodeOwnedText(std::string(bytes), path);
    if (!text) {
        const Error& e = text.error();
        if (e.code != ErrorCode::DecodeFailed)
            return "decoding failed with another code than DecodeFailed";
        if (!detail::hasUndefinedCp1252Byte(bytes))
            return "decoding failed although Windows-1252 fits every byte";
        std::size_t pos = 0;
        while (pos < bytes.size() && static_cast<unsigned char>(bytes[pos]) < 0x80)
            ++pos;
        if (!detail::startsWith(e.description, "The file is not UTF-8, UTF-16, Windows-1252 or ASCII text (byte 0x")
            || e.description.find(" at offset " + std::to_string(pos) + " is not ASCII): ") == std::string::npos
            || !detail::endsWith(e.description, "): Unable to decode file: " + path))
            return "decoding failure described wrongly: " + e.description;
        return std::nullopt;
    }
    if (!isValidUtf8(*text))
        return std::string("decoded text is not valid UTF-8");
    if (isValidUtf8(bytes)) {
        const std::string_view expected = detail::startsWith(bytes, "\xEF\xBB\xBF") ? bytes.substr(3) : bytes;
        if (*text != expected)
            return std::string("valid UTF-8 did not come back unchanged");
    }

    // On through the rest of the reading chain, as running text and as a frequency list.
    const Tokenizer tokenizer("[\\p{L}]+", true);
    bool emptyToken = false;
    const bool matched = tokenizer.forEachToken(*text, [&](std::string_view token) { emptyToken |= token.empty(); });
    if (!matched)
        return std::string("the default definition failed on decoded text");
    if (emptyToken)
        return std::string("the default definition gave an empty token");
    TypeCounts counts;
    (void)parseFrequencyList(*text, path, counts);
    return std::nullopt;
}

// Frequency-list parsing over arbitrary text. On success the counts add up to the total, none is
// negative and every type is text of the input; a failure has one of the list's own descriptions.
inline Finding checkFrequencyList(std::string_view bytes)
{
    const std::string path = "list.tsv";
    TypeCounts counts;
    Result<std::int64_t> total = parseFrequencyList(bytes, path, counts);
    if (!total) {
        const Error& e = total.error();
        const bool known = (e.code == ErrorCode::InvalidListRow
                            && detail::startsWith(e.description, "Invalid list-format row in " + path + " at line "))
            || (e.code == ErrorCode::InvalidFrequency
                && (detail::startsWith(e.description, "Invalid frequency in " + path + " at line ")
                    || detail::startsWith(e.description, "Frequency out of range in " + path + " at line ")));
        if (!known)
            return "unexpected list failure: " + e.description;
        return std::nullopt;
    }
    __int128 sum = 0;
    for (const auto& [type, count] : counts) {
        if (count < 0)
            return "a negative count for " + std::string(type);
        sum += count;
        if (bytes.find(type) == std::string_view::npos)
            return "a type that is not in the text: " + std::string(type);
    }
    if (sum != *total)
        return std::string("the counts do not add up to the total");
    // Each type needs a row of its own, and a row at least two tabs.
    if (2 * counts.size() > bytes.size())
        return std::string("more types than rows");
    return std::nullopt;
}

// Tokenising with a definition and text taken from the input: the first byte's lowest bit is
// ignoreCase, then the definition up to the first NUL byte, then the text. Whatever they are, it
// ends, and the two ways of tokenising agree; invalid UTF-8 gives no tokens; the tokens are valid
// UTF-8 and bounded by the text's length.
inline Finding checkTokenizer(std::string_view bytes)
{
    if (bytes.empty())
        return std::nullopt;
    const detail::TokenizingInput in = detail::tokenizingInput(bytes);
    const bool ignoreCase = in.ignoreCase;
    const std::string_view definition = in.definition;
    const std::string_view text = in.text;

    const Tokenizer tokenizer(definition, ignoreCase);
    const std::vector<std::string> tokens = tokenizer.tokenizeText(text);
    std::vector<std::string> streamed;
    const bool matched = tokenizer.forEachToken(text, [&](std::string_view token) { streamed.emplace_back(token); });
    if (matched ? tokens != streamed : !tokens.empty())
        return std::string("tokenizeText and forEachToken disagree");
    if (!tokens.empty() && Tokenizer::validate(definition))
        return std::string("a definition that does not compile gave tokens");
    if (!isValidUtf8(text) && !tokens.empty())
        return std::string("text that is not valid UTF-8 gave tokens");
    // Lower-casing can at most triple a character's bytes, and each place gives at most an empty and
    // a non-empty match.
    if (tokens.size() > 2 * (3 * text.size() + 1))
        return "too many tokens: " + std::to_string(tokens.size());
    for (const std::string& token : tokens)
        if (!isValidUtf8(token))
            return std::string("a token is not valid UTF-8");
    return std::nullopt;
}

// Natural order of file names: a total order over texts taken from the input (split at line feeds),
// and naturalSort leaves them in that order.
inline Finding checkNaturalOrder(std::string_view bytes)
{
    std::vector<std::string> texts = detail::splitTexts(bytes, 6);
    auto less = [](const std::string& a, const std::string& b) {
        return naturalCompare(a, b) < 0;
    };
    if (Finding f = detail::checkStrictWeakOrder(texts, less))
        return f;
    if (Finding f = detail::checkTotalOrder(texts, less))
        return f;
    naturalSort(texts);
    for (std::size_t i = 1; i < texts.size(); ++i)
        if (naturalCompare(texts[i], texts[i - 1]) < 0)
            return std::string("naturalSort left texts out of order");
    return std::nullopt;
}

// The run manifest read back from arbitrary bytes. A failure is InvalidResults with the manifest's
// description and a detail. A manifest that reads has one of the three outcomes, a message only when
// it failed, inputs of the four roles whose paths are the settings' file lists in their order, no
// facts for an input it did not read, and once written out it reads back as the same record. (Its
// settings may be ones a run refuses: a failed run records them.) Its inputs are then compared with
// the files as the header says, but only when every input it read has a relative path that stays
// inside the target's folder, taken there: no fuzzed path may make it read a device or a huge file
// elsewhere. The manifest itself is in that folder, so an input can name it and record its size,
// time and hash right or wrong.
inline Finding checkRunManifest(std::string_view bytes)
{
    namespace fs = std::filesystem;
    const std::string folder = detail::scratchFolder("run_manifest");
    const std::string path = folder + "/logger_run.json";
    detail::writeFile(path, bytes);
    const Result<RunRecord> read = readRunManifest(path);
    if (!read) {
        const Error& e = read.error();
        if (e.code != ErrorCode::InvalidResults || e.description != "The run manifest is not valid: " + path
            || e.detail.empty())
            return "an unexpected failure: " + e.description + ": " + e.detail;
        return std::nullopt;
    }
    const RunRecord& r = *read;
    if (r.outcome != "finished" && r.outcome != "stopped" && r.outcome != "failed")
        return "the outcome " + r.outcome;
    if (r.outcome != "failed" && !r.message.empty())
        return "a message for a run that did not fail: " + r.outcome;
    AnalysisSettings lists;
    for (const ManifestInput& input : r.inputs) {
        std::vector<std::string>* list = input.role == "target" ? &lists.tarFilenames
            : input.role == "reference"                         ? &lists.refFilenames
            : input.role == "keyword list"                      ? &lists.keywordFilenames
            : input.role == "stop list"                         ? &lists.stopListFilenames
                                                                : nullptr;
        if (!list)
            return "an input of the role " + input.role;
        list->push_back(input.path);
        if (!input.facts.read && (input.facts != FileFacts {} || !input.modified.empty()))
            return "facts of an input that was not read: " + input.path;
    }
    if (lists.tarFilenames != r.settings.tarFilenames || lists.refFilenames != r.settings.refFilenames
        || lists.keywordFilenames != r.settings.keywordFilenames
        || lists.stopListFilenames != r.settings.stopListFilenames)
        return std::string("file lists that are not the inputs' paths by role");

    // Written out and read back. Each input gets a time of its own, so that writing asks the file
    // system nothing about its path.
    RunRecord written = r;
    for (ManifestInput& input : written.inputs)
        input.facts.modified = 0;
    const std::string again = folder + "/again.json";
    detail::writeFile(again, runManifestText(written));
    const Result<RunRecord> back = readRunManifest(again);
    if (!back)
        return "a manifest written from one read back does not read: " + back.error().detail;
    bool sameInputs = back->inputs.size() == r.inputs.size();
    for (std::size_t i = 0; sameInputs && i < r.inputs.size(); ++i)
        sameInputs = back->inputs[i].role == r.inputs[i].role && back->inputs[i].path == r.inputs[i].path
            && back->inputs[i].facts == r.inputs[i].facts;
    if (back->program != r.program || back->version != r.version || back->outcome != r.outcome
        || back->message != r.message || !(back->settings == r.settings) || !sameInputs
        || back->targetTokens != r.targetTokens || back->targetTypes != r.targetTypes
        || back->referenceTokens != r.referenceTokens || back->referenceTypes != r.referenceTypes
        || back->keywords != r.keywords)
        return std::string("a manifest written from one read back reads as another record");

    RunRecord local = r;
    for (ManifestInput& input : local.inputs) {
        if (!input.facts.read)
            continue;
        // A NUL would end the path early, where the check below did not look.
        if (input.path.find('\0') != std::string::npos)
            return std::nullopt;
        const fs::path p = fs::path(std::u8string(input.path.begin(), input.path.end())).lexically_normal();
        if (p.has_root_name() || p.has_root_directory() || (!p.empty() && *p.begin() == ".."))
            return std::nullopt;
        input.path = folder + "/" + input.path;
    }
    // What the header promises of each input that was read, in order.
    std::vector<InputChange> expected;
    for (const ManifestInput& input : local.inputs) {
        if (!input.facts.read)
            continue;
        const fs::path p(std::u8string(input.path.begin(), input.path.end()));
        std::error_code error;
        const bool file = fs::is_regular_file(p, error);
        const auto size = file ? fs::file_size(p, error) : 0;
        const auto time = file ? fs::last_write_time(p, error) : fs::file_time_type();
        if (!file || error) {
            expected.push_back({input.role, input.path, "unreadable"});
        } else if (static_cast<std::int64_t>(size) != input.facts.size) {
            expected.push_back({input.role, input.path, "changed"});
        } else if (input.modified
                   != detail::isoTime(std::chrono::time_point_cast<std::chrono::system_clock::duration>(
                       fs::file_time_type::clock::to_sys(time)))) {
            std::ifstream in(p, std::ios::binary);
            const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (sha256Hex(content) != input.facts.sha256)
                expected.push_back({input.role, input.path, "changed"});
        }
    }
    const std::vector<InputChange> changes = inputsChangedSince(local);
    bool same = changes.size() == expected.size();
    for (std::size_t i = 0; same && i < changes.size(); ++i)
        same = changes[i].role == expected[i].role && changes[i].path == expected[i].path
            && changes[i].what == expected[i].what;
    if (!same)
        return "inputsChangedSince gave " + std::to_string(changes.size()) + " changes where "
            + std::to_string(expected.size()) + " were expected, or other ones";
    return std::nullopt;
}

// A run's results read back from a folder whose logs are taken from the input: its first byte says
// which of the six files exist (bit 0 the keywords log, then the file-keywords, statistics,
// dispersion and rarefied logs, bit 5 the manifest), the rest holds their contents in that order,
// separated by NUL bytes. A failure is InvalidResults, describing the log or manifest at fault,
// with a detail. Results that read agree with the logs as the header says: a keyword per line of
// the keywords log, a file per data line of the statistics log, file keywords for those files
// (one file more only for a failed run), dispersion only with its log and then a line each,
// rarefied measures only with their log, and with a manifest the files, counts and mode it records.
inline Finding checkSavedLogs(std::string_view bytes)
{
    if (bytes.empty())
        return std::nullopt;
    const auto present = static_cast<unsigned char>(bytes[0]);
    bytes.remove_prefix(1);
    const std::string folder = detail::scratchFolder("saved_logs");
    const char* const names[] = {kKeywordsLogName,   kFileKeywordsLogName, kStatsLogName,
                                 kDispersionLogName, kRarefiedLogName,     kRunManifestName};
    std::string_view contents[6];
    for (std::size_t i = 0; i < 6; ++i) {
        const std::size_t nul = i == 5 ? std::string_view::npos : bytes.find('\0');
        contents[i] = bytes.substr(0, nul);
        bytes = nul == std::string_view::npos ? std::string_view() : bytes.substr(nul + 1);
        const std::string path = folder + "/" + names[i];
        if (present & (1u << i))
            detail::writeFile(path, contents[i]);
        else
            std::filesystem::remove(path);
    }
    auto has = [&](std::size_t i) {
        return (present & (1u << i)) != 0;
    };

    const Result<SavedResults> read = readSavedResults(folder);
    if (!read) {
        const Error& e = read.error();
        if (e.code != ErrorCode::InvalidResults || e.detail.empty()
            || !(detail::startsWith(e.description, "The saved results are not valid: " + folder + "/")
                 || e.description == "The run manifest is not valid: " + folder + "/" + kRunManifestName))
            return "an unexpected failure: " + e.description + ": " + e.detail;
        return std::nullopt;
    }
    const SavedResults& r = *read;
    const RunRecord* manifest = r.manifest ? &*r.manifest : nullptr;
    if (r.manifest.has_value() != has(5))
        return std::string("a manifest read where there is none, or none where there is one");
    if (r.keywords.size() != detail::countOf(contents[0], '\n'))
        return std::string("not a keyword per line of the keywords log");
    if (r.ranks.size() + 1 != detail::countOf(contents[2], '\n'))
        return std::string("not a file per data line of the statistics log");
    const bool oneMore = manifest && manifest->outcome == "failed" && r.fileKeywords.size() == r.ranks.size() + 1;
    if (r.fileKeywords.size() != r.ranks.size() && !oneMore)
        return std::string("file keywords for other files than the statistics log's");
    if (has(3) ? r.dispersion.size() + 1 != detail::countOf(contents[3], '\n') : !r.dispersion.empty())
        return std::string("not a dispersion per data line of the dispersion log");
    if (manifest) {
        if (r.keywordList != (manifest->settings.tabIndex == AnalysisMode::KeywordList))
            return std::string("the keyword-list mode is not the manifest's");
        if (manifest->outcome == "finished"
            && (r.ranks.size() != manifest->settings.tarFilenames.size()
                || static_cast<std::int64_t>(r.keywords.size()) != manifest->keywords
                || (has(3) && r.dispersion.size() != r.keywords.size())))
            return std::string("fewer rows than the finished run's manifest counts");
    }
    for (const KeywordRow& row : r.keywords) {
        if (row.keyword.empty() || row.freq < 0 || row.refFreq)
            return "an impossible keyword row: " + row.keyword;
        if (std::holds_alternative<std::int64_t>(row.keyness) != r.keywordList
            || std::holds_alternative<std::int64_t>(row.effect) != r.keywordList)
            return "keyness or effect of the wrong kind: " + row.keyword;
    }
    for (std::size_t i = 0; i < r.ranks.size(); ++i) {
        const FileRankRow& row = r.ranks[i];
        if (row.keyTypes < 0 || row.keyTokens < 0 || row.allTypes < 0 || row.allTokens < 0)
            return "a negative count for the file " + row.file.baseName;
        if (manifest
                ? (i >= manifest->settings.tarFilenames.size() || row.file.path != manifest->settings.tarFilenames[i])
                : !row.file.path.empty())
            return "a file path that is not the manifest's: " + row.file.path;
        if (!has(4) && (row.rarefiedKeyTypes || row.rarefiedTypes))
            return std::string("rarefied measures without the rarefied log");
    }
    for (std::size_t i = 0; i < r.fileKeywords.size(); ++i) {
        if (i < r.ranks.size() && !(r.fileKeywords[i].file == r.ranks[i].file))
            return "file keywords of another file than the statistics log's: " + r.fileKeywords[i].file.baseName;
        for (const std::string& keyword : r.fileKeywords[i].keywords)
            if (keyword.empty())
                return std::string("an empty file keyword");
    }
    std::vector<std::string> dispersed;
    for (const KeywordDispersion& row : r.dispersion) {
        if (row.range < 0)
            return "a negative range for " + row.keyword;
        if (std::none_of(r.keywords.begin(), r.keywords.end(),
                         [&](const KeywordRow& k) { return k.keyword == row.keyword; }))
            return "the dispersion of a keyword the keywords log does not have: " + row.keyword;
        dispersed.push_back(row.keyword);
    }
    std::sort(dispersed.begin(), dispersed.end());
    if (std::adjacent_find(dispersed.begin(), dispersed.end()) != dispersed.end())
        return std::string("a keyword with two dispersions");
    return std::nullopt;
}

// The stop lists as a run reads them (Analysis::readStopLists: the file read, decoded, split into
// lines and folded; no reader of its own lies below it), the input being the file, read once with
// case folded and once without. The file is listed twice, with the facts for the manifest
// collected, as in a run that writes one. It succeeds exactly when the bytes decode, and otherwise
// fails with the decoding's own failure, in the context of the first stop-list file.
inline Finding checkStopList(std::string_view bytes)
{
    const std::string folder = detail::scratchFolder("stop_list");
    const std::string path = folder + "/stop.txt";
    detail::writeFile(path, bytes);
    const Result<std::string> decoded = decodeOwnedText(std::string(bytes), path);
    for (const bool ignoreCase : {true, false}) {
        AnalysisSettings settings;
        settings.ignoreCase = ignoreCase;
        settings.stopListFilenames = {path, path};
        settings.loggerRunFile = folder + "/logger_run.json"; // never written: only the facts are collected
        Analysis analysis(settings);
        const Status status = analysis.readStopLists();
        if (status.ok() != decoded.ok())
            return std::string(decoded ? "a stop list that decodes failed: " + status.error().message()
                                       : "a stop list that does not decode was read");
        if (!status) {
            const Error& e = status.error();
            if (e.code != decoded.error().code || e.description != decoded.error().description
                || !detail::startsWith(e.detail, "while reading stop-list file 1 of 2: " + path))
                return "a failure other than the decoding's: " + e.message();
        }
    }
    return std::nullopt;
}

// A frequency list read whole and read in pieces of a size taken from the first byte (1 to 256
// bytes): the same total and counts, type for type in the same order, and the same facts for the
// manifest; or the same failure, word for word.
inline Finding checkFrequencyListPieces(std::string_view bytes)
{
    if (bytes.empty())
        return std::nullopt;
    const std::uint64_t pieceBytes = 1 + static_cast<unsigned char>(bytes[0]);
    bytes.remove_prefix(1);
    const std::string path = detail::scratchFolder("frequency_list_pieces") + "/list.tsv";
    detail::writeFile(path, bytes);
    static const Tokenizer tokenizer("[\\p{L}]+", true);

    struct Reading
    {
        std::string text;
        TypeTally tally, owned {true};
        const TypeTally* types = nullptr;
        FileFacts facts;
        Result<std::int64_t> total = std::int64_t {0};
    };
    Reading whole, pieces;
    for (auto [reading, size] : {std::pair {&whole, std::uint64_t {0}}, std::pair {&pieces, pieceBytes}})
        reading->total = tallyListFile(path, size, tokenizer, reading->text, reading->tally, reading->owned,
                                       reading->types, nullptr, &reading->facts);
    const std::string sizeText = " (pieces of " + std::to_string(pieceBytes) + " bytes)";
    if (whole.total.ok() != pieces.total.ok())
        return (whole.total ? "only the pieces failed: " + pieces.total.error().message()
                            : "only the whole failed: " + whole.total.error().message())
            + sizeText;
    if (!whole.total) {
        const Error &a = whole.total.error(), &b = pieces.total.error();
        if (a.code != b.code || a.description != b.description || a.detail != b.detail)
            return "other failures: " + a.message() + " / " + b.message() + sizeText;
        return std::nullopt;
    }
    if (*whole.total != *pieces.total)
        return "other totals: " + std::to_string(*whole.total) + " / " + std::to_string(*pieces.total) + sizeText;
    const auto& a = whole.types->entries();
    const auto& b = pieces.types->entries();
    if (a.size() != b.size())
        return "other numbers of types" + sizeText;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].type() != b[i].type() || a[i].count != b[i].count)
            return "another type or count at entry " + std::to_string(i) + sizeText;
    if (whole.facts != pieces.facts)
        return "other facts: " + whole.facts.decoding + " / " + pieces.facts.decoding + sizeText;
    return std::nullopt;
}

// Tokens located in a text, with the definition and text taken from the input as checkTokenizer
// takes them (the text decoded as a file's would be). Each token's range lies in the text, on
// character boundaries, and holds valid UTF-8 that folds to the token, with the tokenizer's folding
// (two exceptions the locator cannot avoid: a range folded apart from the text before it loses the
// final-sigma context, so final and other sigma count as the same; and a token that takes part of
// the two characters İ folds to gets the whole İ). The ranges and places move forwards, and the
// tokens are the tokenizer's, at their places among them, or none when it finds none.
inline Finding checkTextLocator(std::string_view bytes)
{
    if (bytes.empty())
        return std::nullopt;
    const detail::TokenizingInput in = detail::tokenizingInput(bytes);
    const bool ignoreCase = in.ignoreCase;
    const std::string_view definition = in.definition;
    const Result<std::string> decoded = decodeOwnedText(std::string(in.text), "text.txt");
    if (!decoded)
        return std::nullopt;
    const std::string& text = *decoded;
    const Tokenizer tokenizer(definition, ignoreCase);

    auto boundary = [&](std::size_t at) {
        return at == text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
    };
    auto sigmaAsOne = [](std::string s) {
        for (std::size_t at = 0; (at = s.find("\xCF\x82", at)) != std::string::npos;)
            s[at + 1] = '\x83'; // ς as σ
        return s;
    };
    std::vector<std::pair<std::string, std::int64_t>> located;
    Finding finding;
    std::size_t lastBegin = 0, lastEnd = 0;
    const Result<std::int64_t> count = locateTokensIn(text, tokenizer, [&](const LocatedToken& t) {
        if (finding)
            return;
        if (t.token.empty())
            finding = "an empty token";
        else if (t.begin > t.end || t.end > text.size() || !boundary(t.begin) || !boundary(t.end))
            finding = "a range beyond the text or inside a character";
        else if (t.begin < lastBegin || t.end < lastEnd || (!located.empty() && t.index <= located.back().second))
            finding = "a token located before the one before it";
        if (finding)
            return;
        const std::string_view range = std::string_view(text).substr(t.begin, t.end - t.begin);
        std::string folded(range);
        tokenizer.prepare(folded);
        if (!isValidUtf8(range))
            finding = "a range that is not valid UTF-8";
        else if (folded != t.token && sigmaAsOne(folded) != sigmaAsOne(std::string(t.token))
                 && !(range.find("\xC4\xB0") != std::string_view::npos && folded.find(t.token) != std::string::npos))
            finding = "the range does not fold to the token";
        lastBegin = t.begin;
        lastEnd = t.end;
        located.emplace_back(t.token, t.index);
    });
    if (finding)
        return finding;
    if (!count)
        return "locating failed: " + count.error().message();
    const std::vector<std::string> tokens = tokenizer.tokenizeText(text);
    if (*count == 0)
        return tokens.empty() ? std::nullopt : Finding("no tokens located where the tokenizer finds some");
    if (*count != static_cast<std::int64_t>(tokens.size()))
        return "located " + std::to_string(*count) + " tokens where the tokenizer finds "
            + std::to_string(tokens.size());
    std::size_t next = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].empty())
            continue;
        if (next == located.size() || located[next].first != tokens[i]
            || located[next].second != static_cast<std::int64_t>(i))
            return "the located tokens are not the tokenizer's (token " + std::to_string(i) + ")";
        ++next;
    }
    if (next != located.size())
        return std::string("more tokens located than the tokenizer finds");
    return std::nullopt;
}

namespace detail {

// RFC 4180 records: fields between commas, a quoted field taking anything with its quotes doubled,
// every record ended by CRLF. Nothing when the text is not such records.
inline std::optional<std::vector<std::vector<std::string>>> readCsv(std::string_view csv)
{
    std::vector<std::vector<std::string>> records;
    std::size_t at = 0;
    while (at < csv.size()) {
        std::vector<std::string> record;
        for (;;) {
            std::string field;
            if (at < csv.size() && csv[at] == '"') {
                for (++at;; ++at) {
                    if (at == csv.size())
                        return std::nullopt;
                    if (csv[at] == '"') {
                        if (at + 1 < csv.size() && csv[at + 1] == '"') {
                            field += '"';
                            ++at;
                            continue;
                        }
                        ++at;
                        break;
                    }
                    field += csv[at];
                }
            } else {
                const std::size_t end = csv.find_first_of(",\"\r\n", at);
                field = csv.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
                at = end == std::string_view::npos ? csv.size() : end;
            }
            record.push_back(std::move(field));
            if (at < csv.size() && csv[at] == ',') {
                ++at;
                continue;
            }
            if (csv.substr(at, 2) != "\r\n")
                return std::nullopt;
            at += 2;
            break;
        }
        records.push_back(std::move(record));
    }
    return records;
}

} // namespace detail

// A table written as CSV and read back with a reader of the RFC's own: the input's records are
// split at 0x1E and their cells at 0x1F, the first record the header; a row's cell that begins with
// 0x01 is the whole number, and one with 0x02 the double, of its next 8 bytes, with 0x03 an empty
// cell. The CSV is well-formed, a record per row after the header, each as wide as the widest of
// them, and gives back the header's texts, each text cell exactly, nothing for an empty cell and
// the very number of a number cell (the shortest text that reads back as it, as the logs write it).
inline Finding checkCsvRoundTrip(std::string_view bytes)
{
    ExportTable table;
    bool header = true;
    for (std::string_view rest = bytes; header || !rest.empty();) {
        const std::size_t end = rest.find('\x1E');
        std::string_view record = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        std::vector<ExportCell> row;
        while (!record.empty()) {
            const std::size_t cut = record.find('\x1F');
            std::string_view cell = record.substr(0, cut);
            record = cut == std::string_view::npos ? std::string_view() : record.substr(cut + 1);
            if (header) {
                table.header.emplace_back(cell);
                continue;
            }
            const char kind = cell.empty() ? '\0' : cell[0];
            if ((kind == '\x01' || kind == '\x02') && cell.size() >= 9) {
                std::uint64_t bits = 0;
                std::memcpy(&bits, cell.data() + 1, 8);
                if (kind == '\x01')
                    row.emplace_back(static_cast<std::int64_t>(bits));
                else
                    row.emplace_back(std::bit_cast<double>(bits));
            } else if (kind == '\x03') {
                row.emplace_back(std::monostate {});
            } else {
                row.emplace_back(std::string(cell));
            }
        }
        if (!header)
            table.rows.push_back(std::move(row));
        header = false;
    }

    const std::string csv = toCsv(table);
    const std::optional<std::vector<std::vector<std::string>>> records = detail::readCsv(csv);
    if (!records)
        return std::string("the CSV is not RFC 4180 records");
    if (records->size() != table.rows.size() + 1)
        return "the CSV has " + std::to_string(records->size()) + " records for " + std::to_string(table.rows.size())
            + " rows";
    std::size_t width = table.header.size();
    for (const auto& row : table.rows)
        width = std::max(width, row.size());
    for (std::size_t r = 0; r < records->size(); ++r) {
        const std::vector<std::string>& fields = (*records)[r];
        // A record of no fields is written as an empty line, which reads as one empty field.
        if (fields.size() != std::max<std::size_t>(width, 1))
            return "record " + std::to_string(r + 1) + " has " + std::to_string(fields.size()) + " fields for "
                + std::to_string(width);
        for (std::size_t i = 0; i < width; ++i) {
            const std::string& field = fields[i];
            const std::string where = " (record " + std::to_string(r + 1) + ", field " + std::to_string(i + 1) + ")";
            if (r == 0) {
                if (field != (i < table.header.size() ? table.header[i] : std::string()))
                    return "a header text came back changed" + where;
                continue;
            }
            const std::vector<ExportCell>& row = table.rows[r - 1];
            const ExportCell cell = i < row.size() ? row[i] : ExportCell {};
            if (const auto* text = std::get_if<std::string>(&cell)) {
                if (field != *text)
                    return "a text came back changed" + where;
            } else if (const auto* whole = std::get_if<std::int64_t>(&cell)) {
                std::int64_t value = 0;
                const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
                if (error != std::errc() || end != field.data() + field.size() || value != *whole
                    || field != formatInteger(*whole))
                    return "a whole number came back as " + field + where;
            } else if (const auto* real = std::get_if<double>(&cell)) {
                double value = 0;
                const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
                const bool same = std::isnan(*real) ? std::isnan(value)
                                                    : value == *real && std::signbit(value) == std::signbit(*real);
                if (error != std::errc() || end != field.data() + field.size() || !same
                    || field != formatShortest(*real))
                    return "a number came back as " + field + where;
            } else if (!field.empty()) {
                return "an empty cell came back as " + field + where;
            }
        }
    }
    return std::nullopt;
}

// SHA-256 on the SHA extensions against libcrypto's. The input is the message; the choices (seeded
// from its first bytes) split it into add() calls of any size, empty ones too; a second lane hashes
// another message (the input's bytes changed, from a chosen offset) alongside, through add() and
// addBoth() in any order, and addBoth() takes exactly the whole blocks both can give when neither
// holds a tail. A batch hashes messages of every kind of length, the input's bytes stretched up to
// past the most that waits for a partner, with hashes done elsewhere among them, twice in a row.
// Every digest is libcrypto's.
inline Finding checkSha256Lanes(std::string_view bytes)
{
    detail::Choices choose(bytes);
    auto chunk = [&](std::size_t left) {
        const std::size_t most = choose.below(4) == 0 ? 1000 : 130;
        return std::min(left, choose.below(most + 1));
    };
    if (Sha256Lane::available()) {
        Sha256Lane one;
        for (std::size_t at = 0; at <= bytes.size();) {
            const std::size_t size = chunk(bytes.size() - at);
            one.add(size == 0 ? std::string_view() : bytes.substr(at, size));
            at += size;
            if (at == bytes.size() && choose.below(2) == 0)
                break;
        }
        if (detail::laneHex(one) != detail::libcryptoSha256(bytes))
            return std::string("one lane's digest is not libcrypto's");

        std::string other(bytes.substr(std::min(bytes.size(), choose.below(bytes.size() + 1))));
        for (char& c : other)
            c = static_cast<char>(c ^ 0x5A);
        const std::string_view messages[2] = {bytes, other};
        Sha256Lane lanes[2];
        std::size_t done[2] = {0, 0};
        while (done[0] < messages[0].size() || done[1] < messages[1].size()) {
            const std::size_t op = choose.below(3);
            if (op < 2) {
                const std::size_t size = chunk(messages[op].size() - done[op]);
                lanes[op].add(messages[op].substr(done[op], size));
                done[op] += size;
                continue;
            }
            const std::string_view a = messages[0].substr(done[0], chunk(messages[0].size() - done[0]));
            const std::string_view b = messages[1].substr(done[1], chunk(messages[1].size() - done[1]));
            const std::size_t took = Sha256Lane::addBoth(lanes[0], a, lanes[1], b);
            const bool tails = done[0] % 64 != 0 || done[1] % 64 != 0;
            if (took != (tails ? 0 : std::min(a.size(), b.size()) / 64 * 64))
                return "addBoth took " + std::to_string(took) + " bytes of " + std::to_string(a.size()) + " and "
                    + std::to_string(b.size()) + (tails ? " with a tail waiting" : "");
            done[0] += took;
            done[1] += took;
        }
        if (detail::laneHex(lanes[0]) != detail::libcryptoSha256(messages[0]))
            return std::string("the first of two lanes has a digest that is not libcrypto's");
        if (detail::laneHex(lanes[1]) != detail::libcryptoSha256(messages[1]))
            return std::string("the second of two lanes has a digest that is not libcrypto's");
    }

    // The batch, over messages made from the input's bytes, each byte changed by its round through
    // them so that the blocks of a long message differ.
    auto message = [&]() {
        static constexpr std::size_t kLimits[] = {64, 1100, 70000, 600000};
        std::size_t size = choose.below(kLimits[choose.below(choose.below(8) == 0 ? 4 : 3)] + 1);
        std::string m(size, '\0');
        for (std::size_t i = 0; i < size && !bytes.empty(); ++i)
            m[i] = static_cast<char>(bytes[i % bytes.size()] + i / bytes.size());
        return m;
    };
    Sha256Batch batch;
    for (int round = 0; round < 2; ++round) {
        std::vector<std::string> expected;
        const std::size_t count = choose.below(7);
        for (std::size_t i = 0; i < count; ++i) {
            if (choose.below(5) == 0) {
                expected.push_back("done elsewhere " + std::to_string(i));
                batch.addDone(expected.back());
                continue;
            }
            std::string m = message();
            expected.push_back(detail::libcryptoSha256(m));
            batch.add(m);
            // The caller's buffer is reused at once: the batch must have copied what it still needs.
            std::fill(m.begin(), m.end(), '\xA5');
        }
        if (batch.finish() != expected)
            return "a batch's hashes are not libcrypto's (round " + std::to_string(round + 1) + ")";
    }
    return std::nullopt;
}

// Markup read by the XML or the HTML reader (the first byte's lowest bit chooses HTML, the next
// chooses the lemma layer read from "l"): it fails cleanly or gives valid UTF-8 running text with
// each token element inside it, in order; and handed over in tiny stretches it gives the same
// tokens and the same text but for which boundaries are spaces and which line breaks.
inline Finding checkMarkup(std::string_view bytes)
{
    if (bytes.empty())
        return std::nullopt;
    const bool html = (static_cast<unsigned char>(bytes[0]) & 1) != 0;
    MarkupOptions options;
    if ((static_cast<unsigned char>(bytes[0]) & 2) != 0) {
        options.layers.layer = TokenLayer::Lemma;
        options.layers.lemmaAttribute = "l";
    }
    bytes.remove_prefix(1);
    struct Read
    {
        Status status = Ok {};
        std::string text;
        std::vector<MarkupToken> tokens;
        Finding finding;
    };
    const auto read = [&](std::size_t flushBytes) {
        Read r;
        options.flushBytes = flushBytes;
        r.status = readMarkupBytes(bytes, html, "f", options,
                                   [&](std::string_view text, std::span<const MarkupToken> tokens) {
                                       if (!isValidUtf8(text))
                                           r.finding = "running text that is not UTF-8";
                                       std::size_t last = 0;
                                       for (const MarkupToken& t : tokens) {
                                           if (t.begin < last || t.begin >= t.end || t.end > text.size())
                                               r.finding = "a token outside the text or out of order";
                                           else if (options.layers.layer == TokenLayer::Word
                                                    && t.value != text.substr(t.begin, t.end - t.begin))
                                               r.finding = "a word form other than the token's text";
                                           last = t.end;
                                           MarkupToken& kept = r.tokens.emplace_back(t);
                                           kept.begin += r.text.size();
                                           kept.end += r.text.size();
                                           kept.sentenceStart = false; // a stretch always starts a sentence
                                       }
                                       r.text += text;
                                   });
        return r;
    };
    Read whole = read(std::numeric_limits<std::size_t>::max());
    if (whole.finding)
        return whole.finding;
    if (!whole.status) {
        const std::string& d = whole.status.error().description;
        if (whole.status.error().code != ErrorCode::DecodeFailed
            || !(detail::startsWith(d, "Malformed XML in f at line ") || detail::startsWith(d, "External entity in f")
                 || detail::startsWith(d, "Unknown encoding in f") || detail::startsWith(d, "The file is not")))
            return "an unexpected failure: " + whole.status.error().message();
    }
    Read pieces = read(1);
    if (pieces.finding)
        return pieces.finding;
    if (pieces.status.ok() != whole.status.ok())
        return std::string("read in stretches, the markup ") + (pieces.status ? "was read" : "failed");
    if (!whole.status)
        return std::nullopt;
    std::replace(whole.text.begin(), whole.text.end(), '\n', ' ');
    std::replace(pieces.text.begin(), pieces.text.end(), '\n', ' ');
    if (whole.text != pieces.text)
        return "another running text in stretches";
    if (whole.tokens.size() != pieces.tokens.size())
        return "other tokens in stretches";
    for (std::size_t i = 0; i < whole.tokens.size(); ++i)
        if (whole.tokens[i].begin != pieces.tokens[i].begin || whole.tokens[i].end != pieces.tokens[i].end
            || whole.tokens[i].value != pieces.tokens[i].value
            || whole.tokens[i].missingLayer != pieces.tokens[i].missingLayer)
            return "other tokens in stretches";
    return std::nullopt;
}

// A .docx, .odt or .epub (the first byte modulo 3) read within small limits: its text is UTF-8,
// and a failure is a DecodeFailed that names the document. The bytes after the first are the
// archive; or, when the first byte divided by 3 is odd, the entries of an archive made here, name
// and contents after each other, each ended by a NUL byte, so that the fuzzer reaches the parts'
// XML without the archive's checksums in its way.
inline Finding checkDocuments(std::string_view bytes)
{
    if (bytes.empty())
        return std::nullopt;
    static constexpr DocumentKind kKinds[] {DocumentKind::Docx, DocumentKind::Odt, DocumentKind::Epub};
    const unsigned char first = static_cast<unsigned char>(bytes[0]);
    const DocumentKind kind = kKinds[first % 3];
    bytes.remove_prefix(1);
    std::string archive;
    if ((first / 3) % 2 == 1) {
        std::vector<testsupport::ZipEntry> entries;
        while (!bytes.empty() && entries.size() < 16) {
            const std::size_t nameEnd = bytes.find('\0');
            const std::string_view name = bytes.substr(0, nameEnd);
            bytes.remove_prefix(nameEnd == std::string_view::npos ? bytes.size() : nameEnd + 1);
            const std::size_t contentsEnd = bytes.find('\0');
            const std::string_view contents = bytes.substr(0, contentsEnd);
            bytes.remove_prefix(contentsEnd == std::string_view::npos ? bytes.size() : contentsEnd + 1);
            entries.push_back({std::string(name), std::string(contents), true});
        }
        try {
            archive = testsupport::zipped(entries);
        } catch (const std::runtime_error&) {
            return std::nullopt; // names libzip does not take (twice the same, empty)
        }
        bytes = archive;
    }
    DocumentLimits limits;
    limits.maxInflatedBytes = std::uint64_t(16) << 20;
    limits.maxEntries = 1000;
    const Result<std::string> text = documentText(bytes, kind, "doc.x", limits);
    if (!text) {
        if (text.error().code != ErrorCode::DecodeFailed)
            return "an unexpected failure: " + text.error().message();
        if (text.error().description.find("doc.x") == std::string::npos)
            return "a failure that does not name the document: " + text.error().description;
        return std::nullopt;
    }
    if (!isValidUtf8(*text))
        return std::string("text that is not UTF-8");
    return std::nullopt;
}

} // namespace zz::fuzz
