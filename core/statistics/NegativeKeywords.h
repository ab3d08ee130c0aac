// The negative keywords of a run: the types the target corpus uses significantly less than the
// reference corpus, including those it never uses. Scored with the run's statistic, threshold and
// effect measure over the family of every type of either corpus. A pure function of its inputs.
#pragma once

#include "common/Error.h"
#include "counting/OrderedMap.h"
#include "run/AnalysisTypes.h"
#include "settings/SettingLabels.h"
#include "statistics/Scoring.h"

#include <cstdint>
#include <vector>

namespace zz {

struct NegativeKeywordChoice
{
    KeynessMeasure measure = defaultSetting<KeynessMeasure>();
    KeynessThreshold threshold = defaultSetting<KeynessThreshold>();
    EffectMeasure effect = defaultSetting<EffectMeasure>();
    SortSection sortSection = defaultSetting<SortSection>();
    // As the user chose it for the keywords; the effect size is then read the other way, so that
    // the strongest avoidance comes first as the strongest keyword does.
    bool descending = true;
    std::int64_t cutoff = -1; // as selectKeywords takes it
    const TypeCounts* stopWords = nullptr;
    unsigned threads = 1;
};

struct NegativeKeywords
{
    std::vector<KeywordRow> rows; // each with its reference count
    ThresholdFamily family;
};

// The rows of the negative keywords log. A Log Ratio of a type absent from the target takes 0.5
// for its count, as the positive side does for a type absent from the reference.
Result<NegativeKeywords> negativeKeywords(const TypeCounts& tarTypes, const TypeCounts& refTypes,
                                          std::int64_t tarTokenCount, std::int64_t refTokenCount,
                                          const NegativeKeywordChoice& choice);

} // namespace zz
