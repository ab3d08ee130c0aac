// Reading a run's results back from the folder its logs were written to: the keywords, file-keywords
// and statistics logs, and beside them, when present, the dispersion and rarefied logs and the run
// manifest, all checked against each other before anything is returned. Pure functions; the window
// calls them off its GUI thread.
#pragma once

#include "common/Error.h"
#include "manifest/RunManifest.h"
#include "run/AnalysisTypes.h"

#include <optional>
#include <string>
#include <vector>

namespace zz {

// The file names of a run's logs inside their folder.
inline constexpr const char* kKeywordsLogName = "logger_keywords.txt";
inline constexpr const char* kFileKeywordsLogName = "logger_file_keywords.txt";
inline constexpr const char* kStatsLogName = "logger_stats.txt";
inline constexpr const char* kDispersionLogName = "logger_dispersion.txt";
inline constexpr const char* kNegativeKeywordsLogName = "logger_negative_keywords.txt";
inline constexpr const char* kRarefiedLogName = "logger_rarefied.txt";
inline constexpr const char* kRunManifestName = "logger_run.json";
inline constexpr const char* kNegativeKeywordsHeader = "Keyword\tFreq\tRefFreq\tKeyness\tEffect";

// The rows a run reported, as its logs hold them, in the order they were reported.
struct SavedResults
{
    // refFreq is unknown: no log holds it.
    std::vector<KeywordRow> keywords;
    // A failed run may have reported the keywords of one file more than it ranked.
    std::vector<FileKeywordsRow> fileKeywords;
    // With a manifest, each file's path is the recorded one and NormKeyTypes and NormKeyTokens are
    // computed again from the counts and the recorded Norm Freq., exactly as the run reported them;
    // without one, the path is empty and the two are the logged values, rounded to one decimal.
    // The rarefied measures are none without a rarefied log.
    std::vector<FileRankRow> ranks;
    // Empty without a dispersion log, and when the run did not get that far (stopped or failed).
    std::vector<KeywordDispersion> dispersion;
    // Empty without a negative keywords log; each row with its reference count.
    std::vector<KeywordRow> negativeKeywords;
    // Keyness and effect are whole numbers: the keywords came from keyword lists.
    bool keywordList = false;
    // The run manifest (logger_run.json) when the folder holds one.
    std::optional<RunRecord> manifest;
};

// Reads the results in folder. Fails with InvalidResults, the description naming the file at fault
// and the detail saying what is wrong and on which line, when a log is missing or cannot be read,
// is malformed (a wrong header, a wrong number of fields, a number that does not parse), is cut
// short (a last line without its line feed; fewer rows than a finished run's manifest counts), or
// does not agree with the other logs or the manifest (a file the statistics log does not have, a
// keyword the keywords log does not have, a target file other than the manifest's).
Result<SavedResults> readSavedResults(const std::string& folder);

// Points the manifest's inputs of results read from folder at the files as they are found now (see
// locateRecordedInputs), and the rows' target paths with them, so that results opened from a moved
// folder still lead to their files. Without a manifest nothing changes and nothing is found.
InputsFound locateSavedInputs(SavedResults& results, const std::string& folder);

} // namespace zz
