// The settings of one analysis run, copied into the run when it is created so that later changes
// by the window or the batch tool cannot reach a run in progress. A plain value.
#pragma once

#include "common/Error.h"
#include "settings/SettingLabels.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zz {

struct AnalysisSettings
{
    AnalysisMode tabIndex = defaultSetting<AnalysisMode>();
    std::vector<std::string> tarFilenames;
    std::vector<std::string> refFilenames;
    std::vector<std::string> keywordFilenames;
    KeynessMeasure keyness_measure = defaultSetting<KeynessMeasure>();
    KeynessThreshold threshold = defaultSetting<KeynessThreshold>();
    EffectMeasure effect_measure = defaultSetting<EffectMeasure>();
    std::int64_t cutoff = 1000; // -1: no limit; 0: no keyword is output
    std::int64_t normValue = 1000;
    bool ignoreCase = true;
    std::string tokenDef = "[\\p{L}]+";
    bool useTarCorpusList = false;
    bool useRefCorpusList = false;
    bool useTarFilesSep = false;
    SortSection sort_section = defaultSetting<SortSection>();
    bool reverse_order = true; // true: descending
    std::string loggerKeywordsFile;
    std::string loggerFileKeywordsFile;
    std::string loggerStatsFile;
};

// Ok when every choice of settings is one of its table's values; otherwise InvalidSetting for the
// first that is not, so that a run refuses it before it reads any file.
Status checkSettings(const AnalysisSettings& settings);

} // namespace zz
