// The settings of one analysis run, copied into the run when it is created so that later changes
// by the window or the batch tool cannot reach a run in progress. A plain value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zz {

struct AnalysisSettings
{
    int tabIndex = 0; // 1 selects keyword-list mode, anything else reference-corpus mode
    std::vector<std::string> tarFilenames;
    std::vector<std::string> refFilenames;
    std::vector<std::string> keywordFilenames;
    std::string keyness_measure = "Log Likelihood (4-term)";
    std::string threshold = "0.05 + Bonferroni";
    std::string effect_measure = "Ratio of relative frequencies (RRF)";
    std::int64_t cutoff = 1000; // -1: no limit; 0: no keyword is output
    std::int64_t normValue = 1000;
    bool ignoreCase = true;
    std::string tokenDef = "[\\p{L}]+";
    bool useTarCorpusList = false;
    bool useRefCorpusList = false;
    bool useTarFilesSep = false;
    std::string sort_section = "effect_size"; // "keyword", "freq", "keyness" or "effect_size"
    bool reverse_order = true; // true: descending
    std::string loggerKeywordsFile;
    std::string loggerFileKeywordsFile;
    std::string loggerStatsFile;
};

} // namespace zz
