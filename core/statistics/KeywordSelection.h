// Choosing the keyword list from the scores: sorted by the user's key and cut off at a rank, or, in
// keyword-list mode, the listed keywords that occur in the target corpus. Pure functions of their
// inputs; safe on any thread.
#pragma once

#include "counting/OrderedMap.h"
#include "run/AnalysisTypes.h"
#include "settings/SettingLabels.h"

#include <cstdint>
#include <vector>

namespace zz {

// The rows of the keywords log in reference-corpus mode: the keywords of keyness (keyword to its
// keyness, in the order in which types first passed the threshold) sorted by sortSection (the
// keyword by its code points, its count in tarTypes, its keyness or its effect size) in the
// direction descending gives, equal keys keeping that order both ways, then cut off after cutoff
// rows (-1: no limit; below -1: none). Each row holds the keyword's count in tarTypes and its effect size.
std::vector<KeywordRow> selectKeywords(const TypeCounts& tarTypes, const OrderedMap<double>& keyness,
                                       const OrderedMap<double>& effectSizes, SortSection sortSection,
                                       bool descending, std::int64_t cutoff);

// The rows of the keywords log in keyword-list mode: every keyword of keywordMap (in its order) that
// occurs in tarTypes, with its count there as freq, keyness and effect alike.
std::vector<KeywordRow> listedKeywords(const TypeCounts& keywordMap, const TypeCounts& tarTypes);

} // namespace zz
