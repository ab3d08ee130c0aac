// The result rows a run reports: a target file's reference, a keyword, a file's keywords and a
// file's ranking measures. Plain values, copied to whichever thread receives them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace zz {

// A target file: its base name (the last path component) and its path exactly as given.
struct FileRef
{
    std::string baseName;
    std::string path;

    friend bool operator==(const FileRef&, const FileRef&) = default;
};

// The base name is the text after the last separator: "/" everywhere, "\" as well on Windows.
FileRef makeFileRef(const std::string& path);

// Keyness and effect are doubles in reference-corpus mode; in keyword-list mode both repeat the
// integer frequency, and the logs and tables show them as integers.
using KeywordValue = std::variant<std::int64_t, double>;

struct KeywordRow
{
    std::string keyword;
    std::int64_t freq = 0; // count in the target corpus
    KeywordValue keyness;
    KeywordValue effect;
    // Count in the reference corpus; none in keyword-list mode, and unknown for rows read back from
    // the logs, which do not hold it.
    std::optional<std::int64_t> refFreq = std::nullopt;

    friend bool operator==(const KeywordRow&, const KeywordRow&) = default;
};

struct FileKeywordsRow
{
    FileRef file;
    std::vector<std::string> keywords; // in the order of the keyword list

    friend bool operator==(const FileKeywordsRow&, const FileKeywordsRow&) = default;
};

struct FileRankRow
{
    FileRef file;
    std::int64_t keyTypes = 0;
    std::int64_t keyTokens = 0;
    double normKeyTypes = 0; // unrounded
    double normKeyTokens = 0;
    std::int64_t allTypes = 0;
    std::int64_t allTokens = 0;
    // The expected numbers of distinct keyword types and of distinct types in a random sample of
    // the run's sample size drawn from the file's tokens; none for a file with fewer tokens.
    std::optional<double> rarefiedKeyTypes;
    std::optional<double> rarefiedTypes;

    friend bool operator==(const FileRankRow&, const FileRankRow&) = default;
};

// A count per normValue words: (part / whole) × normValue, the ratio formed first, exactly rounded;
// 0 when whole is 0 (NormKeyTypes and NormKeyTokens).
double normalisedCount(std::int64_t part, std::int64_t whole, std::int64_t normValue);

// How a keyword is spread over the target files: in how many it occurs (its range) and Gries's DP,
// from 0 (spread exactly like the text) towards 1 (all in one small file); no DP for a keyword
// without occurrences.
struct KeywordDispersion
{
    std::string keyword;
    std::int64_t range = 0;
    std::optional<double> dp;

    friend bool operator==(const KeywordDispersion&, const KeywordDispersion&) = default;
};

// The sizes of the corpora the keywords were chosen from, in tokens (for frequency lists, their
// total frequency); no reference corpus in keyword-list mode gives 0.
struct CorpusTotals
{
    std::int64_t targetTokens = 0;
    std::int64_t referenceTokens = 0;
    // Word types, for the front ends' account of the corpora.
    std::int64_t targetTypes = 0;
    std::int64_t referenceTypes = 0;
    // The files named to each corpus (the reference's are 0 in keyword-list mode).
    std::int64_t targetFiles = 0;
    std::int64_t referenceFiles = 0;

    friend bool operator==(const CorpusTotals&, const CorpusTotals&) = default;
};

// How the keyword list came about: the types that passed the threshold (in keyword-list mode, the
// listed keywords found in the target corpus), those each filter removed in turn (stop list, then
// range, then effect size), those the cut-off removed, and the keywords kept.
struct KeywordSelectionCounts
{
    std::int64_t passed = 0;
    std::int64_t stopListed = 0;
    std::int64_t belowRange = 0;
    std::int64_t belowEffect = 0;
    std::int64_t cutOff = 0;
    std::int64_t kept = 0;
    // With a stepwise threshold (Holm, FDR): the number of types tested and the critical value the
    // procedure reached, which no fixed table gives.
    struct Stepwise
    {
        std::int64_t tested = 0;
        double critical = 0;

        friend bool operator==(const Stepwise&, const Stepwise&) = default;
    };
    std::optional<Stepwise> stepwise;

    friend bool operator==(const KeywordSelectionCounts&, const KeywordSelectionCounts&) = default;
};

// The one-line account of counts that the window's status bar and the batch tool's summary show:
// "1274 types passed the threshold; removed: 0 by the stop list, 12 by the minimum range, 0 by the
// minimum effect size, 262 by the cut-off; 1000 kept." keywordList: the wording of keyword-list
// mode, where the listed keywords found in the target corpus take the place of the threshold.
std::string describeSelection(const KeywordSelectionCounts& counts, bool keywordList);

// One corpus's size as the batch tool's summary and the window's status bar give it:
// "27 files, 180665 tokens, 5959 types".
// With sequences, the tokens are word sequences: "27 files, 494255 word sequences, 297798 types".
std::string describeCorpus(std::int64_t files, std::int64_t tokens, std::int64_t types, bool sequences = false);
// Both corpora in one line, for the window: "Target corpus: 27 files, 180665 tokens, 5959 types;
// reference corpus: 39 files, 610785 tokens, 10619 types"; keyword-list mode names the target only.
std::string describeTotals(const CorpusTotals& totals, bool keywordList, bool sequences = false);

} // namespace zz
