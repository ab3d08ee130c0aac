// Choosing the keyword list from the scores: sorted by the user's key and cut off at a rank, or, in
// keyword-list mode, the listed keywords that occur in the target corpus. Pure functions of their
// inputs; safe on any thread.
#pragma once

#include "counting/OrderedMap.h"
#include "run/AnalysisTypes.h"
#include "settings/SettingLabels.h"
#include "statistics/Scoring.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace zz {

// What removes a keyword before the cut-off; the defaults remove nothing.
struct KeywordFilters
{
    // Words (folded as the run folds) that are never keywords; null for none.
    const TypeCounts* stopWords = nullptr;
    // The least number of target files a keyword must occur in; above 1 it needs ranges: per
    // entry of the target's types, the number of files it occurs in.
    std::int64_t minRange = 1;
    const std::vector<std::uint32_t>* ranges = nullptr;
    // The least effect size (reference-corpus mode).
    std::optional<double> minEffect;

    bool active() const { return stopWords != nullptr || minRange > 1 || minEffect.has_value(); }
};

enum class FilteredBy { None, StopList, Range, Effect };

// The first filter, in the order stop list, range, effect size, that removes keyword (with its
// effect size, when it has one); tarTypes numbers the ranges.
FilteredBy filteredBy(std::string_view keyword, const TypeCounts& tarTypes, std::optional<double> effect,
                      const KeywordFilters& filters);

// The rows of the keywords log in reference-corpus mode: the keywords of keyness (keyword to its
// keyness, in the order in which types first passed the threshold) that the filters let through,
// sorted by sortSection (the keyword by its code points, its count in tarTypes, its keyness or its
// effect size) in the direction descending gives, equal keys keeping that order both ways, then
// cut off after cutoff rows (-1: no limit; below -1: none). Each row holds the keyword's count in
// tarTypes and its effect size. counts, when given, receives how each step narrowed the list.
std::vector<KeywordRow> selectKeywords(const TypeCounts& tarTypes, const OrderedMap<double>& keyness,
                                       const OrderedMap<double>& effectSizes, SortSection sortSection, bool descending,
                                       std::int64_t cutoff, const KeywordFilters& filters = {},
                                       KeywordSelectionCounts* counts = nullptr);

// selectKeywords for the keywords of one scoring pass (see ScoredKeywords), with the same rows and
// counts as selectKeywords gives for the maps calcKeyness and calcEffect fill in that pass. Only
// the rows kept take a copy of their keyword, and a cut-off far below the number of keywords
// sorts no more of them than it keeps.
std::vector<KeywordRow> selectScoredKeywords(const TypeCounts& tarTypes, const ScoredKeywords& scored,
                                             SortSection sortSection, bool descending, std::int64_t cutoff,
                                             const KeywordFilters& filters = {},
                                             KeywordSelectionCounts* counts = nullptr);

// The rows of the keywords log in keyword-list mode: every keyword of keywordMap (in its order) that
// occurs in tarTypes and that the filters (stop list and range) let through, with its count there
// as freq, keyness and effect alike. counts, when given, receives how the filters narrowed them.
std::vector<KeywordRow> listedKeywords(const TypeCounts& keywordMap, const TypeCounts& tarTypes,
                                       const KeywordFilters& filters = {}, KeywordSelectionCounts* counts = nullptr);

} // namespace zz
