/*
 * Turns scored keywords into the rows of the keywords log and tallies how many each step removed.
 * Three entry points share the filter test and its tally: one reads keyword maps, one reads the
 * parallel arrays of a scoring pass, one looks up a given list in the target's types. The first
 * two filter, then sort, then cut off, and that order matters because the cut-off takes the
 * leading rows of the sorted list. Sorting moves views or 32-bit places, and the keyword text is
 * copied when the rows are built at the end.
 */
#include "statistics/KeywordSelection.h"

#include "common/LargeBlock.h"

#include <algorithm>
#include <string>
#include <utility>

namespace zz {

namespace {

// A stable sort by key in either direction: equal keys keep the sequence's order both ways,
// so a descending list is not the ascending one reversed. Sorts views of the maps' keys: copying
// every keyword to sort it cost more than the sort.
template <class Key>
std::vector<std::string_view> sortedKeywords(std::vector<std::pair<std::string_view, Key>> sequence, bool descending)
{
    // Descending swaps the operands instead of reversing the result. With a=5, b=7, c=5 it gives
    // b, a, c, while reversing the ascending a, c, b would give b, c, a and turn the tie round.
    if (descending)
        std::stable_sort(sequence.begin(), sequence.end(),
                         [](const auto& a, const auto& b) { return b.second < a.second; });
    else
        std::stable_sort(sequence.begin(), sequence.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
    std::vector<std::string_view> out;
    out.reserve(sequence.size());
    for (const auto& entry : sequence)
        out.push_back(entry.first);
    return out;
}

// Counts a removal by filter.
void countRemoval(FilteredBy by, KeywordSelectionCounts& counts)
{
    // None adds to no count, so callers can pass each verdict here before testing whether the
    // keyword stays.
    switch (by) {
        case FilteredBy::StopList:
            ++counts.stopListed;
            break;
        case FilteredBy::Range:
            ++counts.belowRange;
            break;
        case FilteredBy::Effect:
            ++counts.belowEffect;
            break;
        case FilteredBy::None:
            break;
    }
}

} // namespace

// The first filter that matches decides the verdict, so a keyword that fails several is counted
// once, under the earliest. Changing the order of the tests would shift counts between the tallies
// without changing which keywords stay.
FilteredBy filteredBy(std::string_view keyword, const TypeCounts& tarTypes, std::optional<double> effect,
                      const KeywordFilters& filters)
{
    if (filters.stopWords != nullptr && filters.stopWords->contains(keyword))
        return FilteredBy::StopList;
    if (filters.minRange > 1) {
        const std::optional<std::uint32_t> type = tarTypes.indexOf(keyword);
        // A keyword missing from the target's types, absent ranges or an index past their end all
        // count as 0 files. As minRange is at least 2 here, such a keyword is removed.
        const std::int64_t range
            = type && filters.ranges != nullptr && *type < filters.ranges->size() ? (*filters.ranges)[*type] : 0;
        if (range < filters.minRange)
            return FilteredBy::Range;
    }
    // An effect equal to the minimum stays, and a keyword without an effect passes. With a minimum
    // of 1.5, an effect of 1.5 is kept and 1.4 is removed.
    if (filters.minEffect && effect && *effect < *filters.minEffect)
        return FilteredBy::Effect;
    return FilteredBy::None;
}

std::vector<KeywordRow> selectKeywords(const TypeCounts& tarTypes, const OrderedMap<double>& allKeyness,
                                       const OrderedMap<double>& allEffectSizes, SortSection sortSection,
                                       bool descending, std::int64_t cutoff, const KeywordFilters& filters,
                                       KeywordSelectionCounts* counts)
{
    KeywordSelectionCounts tally;
    // Taken before the filters run, so passed is the number of keywords that came in.
    tally.passed = static_cast<std::int64_t>(allKeyness.size());
    // Filtered copies only when a filter is on: the default path sorts the maps as they stand.
    OrderedMap<double> keptKeyness, keptEffectSizes;
    if (filters.active()) {
        for (const auto& [keyword, value] : allKeyness) {
            const double* effect = allEffectSizes.find(keyword);
            const FilteredBy by
                = filteredBy(keyword, tarTypes, effect ? std::optional<double>(*effect) : std::nullopt, filters);
            countRemoval(by, tally);
            if (by != FilteredBy::None)
                continue;
            // Filled in the order of allKeyness, which keeps the order that later decides ties.
            keptKeyness.set(keyword, value);
            if (effect)
                keptEffectSizes.set(keyword, *effect);
        }
    }
    const OrderedMap<double>& keyness = filters.active() ? keptKeyness : allKeyness;
    const OrderedMap<double>& effectSizes = filters.active() ? keptEffectSizes : allEffectSizes;

    // These views may point into the keys of the local kept maps, so they must not outlive this
    // function; the rows copy the text before it returns.
    std::vector<std::string_view> ordered;
    if (sortSection == SortSection::Keyness || sortSection == SortSection::EffectSize) {
        // Sorting by effect size walks the effect map, so a keyword with no entry there gets no
        // row under this key.
        const OrderedMap<double>& source = sortSection == SortSection::Keyness ? keyness : effectSizes;
        std::vector<std::pair<std::string_view, double>> sequence;
        sequence.reserve(source.size());
        for (const auto& [keyword, value] : source)
            sequence.emplace_back(keyword, value);
        ordered = sortedKeywords(std::move(sequence), descending);
    } else if (sortSection == SortSection::Freq) {
        // In the order of the target's types, not of the keyword list.
        std::vector<std::pair<std::string_view, std::int64_t>> sequence;
        for (const auto& [type, count] : tarTypes)
            if (keyness.contains(type))
                sequence.emplace_back(type, count);
        ordered = sortedKeywords(std::move(sequence), descending);
    } else {
        // string_view compares bytes as unsigned values, and UTF-8 byte order is code point order.
        std::vector<std::pair<std::string_view, std::string_view>> sequence;
        sequence.reserve(keyness.size());
        for (const auto& [keyword, value] : keyness)
            sequence.emplace_back(keyword, keyword);
        ordered = sortedKeywords(std::move(sequence), descending);
    }
    // Counted before the resize, so cutOff holds what the cut-off alone removed: 50 sorted
    // keywords with a cutoff of 20 give kept 20 and cutOff 30.
    const auto filteredCount = static_cast<std::int64_t>(ordered.size());
    // Negative cutoffs become 0 before the cast, which would otherwise turn them into huge
    // numbers. The minimum stops resize from padding the list with empty views when cutoff exceeds
    // its length.
    if (cutoff != -1)
        ordered.resize(std::min<std::uint64_t>(ordered.size(), cutoff < 0 ? 0 : static_cast<std::uint64_t>(cutoff)));
    tally.kept = static_cast<std::int64_t>(ordered.size());
    tally.cutOff = filteredCount - tally.kept;
    if (counts)
        *counts = tally;

    std::vector<KeywordRow> rows;
    rows.reserve(ordered.size());
    for (const std::string_view keyword : ordered)
        rows.push_back(
            KeywordRow {std::string(keyword), tarTypes.get(keyword), keyness.get(keyword), effectSizes.get(keyword)});
    return rows;
}

// The arrays of scored are parallel: one place gives a keyword's type index, keyness and effect.
// The function sorts a list of places and leaves those arrays as they are, so each lookup must go
// through the place and not through the position in the sorted list.
std::vector<KeywordRow> selectScoredKeywords(const TypeCounts& tarTypes, const ScoredKeywords& scored,
                                             SortSection sortSection, bool descending, std::int64_t cutoff,
                                             const KeywordFilters& filters, KeywordSelectionCounts* counts)
{
    KeywordSelectionCounts tally;
    const std::size_t n = scored.types.size();
    tally.passed = static_cast<std::int64_t>(n);
    const auto keywordAt = [&](std::uint32_t at) {
        return tarTypes.keyAt(scored.types[at]);
    };
    // Places in scored, in the order of the keyword list; as long as the list, on large pages.
    std::vector<std::uint32_t, LargeBlockAllocator<std::uint32_t>> order;
    order.reserve(n);
    for (std::uint32_t at = 0; at < n; ++at) {
        if (filters.active()) {
            const FilteredBy by = filteredBy(keywordAt(at), tarTypes, scored.effect[at], filters);
            countRemoval(by, tally);
            if (by != FilteredBy::None)
                continue;
        }
        order.push_back(at);
    }

    // The list's place breaks ties, which makes the order total: any sort then gives what the
    // stable sort of selectKeywords gives, and a partial sort its first rows.
    const auto byKey = [&](auto keyOf) {
        // keyOf is captured by value because it is a parameter of byKey and is gone once byKey has
        // returned this comparator.
        return [&, keyOf](std::uint32_t a, std::uint32_t b) {
            const auto ka = keyOf(a), kb = keyOf(b);
            if (ka < kb)
                return !descending;
            if (kb < ka)
                return descending;
            // Not turned round by descending: at equal keys place 3 comes before place 8 in both
            // directions.
            return a < b;
        };
    };
    const auto sortBy = [&](auto before) {
        // Of 1000 places, a cutoff of 100 takes the partial sort, while 600 or no limit takes the
        // full one. After a partial sort the places past keep are in no particular order, so the
        // resize below must cut at the same number.
        const std::size_t keep
            = cutoff == -1 ? order.size() : std::min<std::uint64_t>(order.size(), cutoff < 0 ? 0 : cutoff);
        if (keep < order.size() / 2)
            std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(keep), order.end(), before);
        else
            std::sort(order.begin(), order.end(), before);
    };
    switch (sortSection) {
        case SortSection::Keyword:
            sortBy(byKey([&](std::uint32_t at) { return keywordAt(at); }));
            break;
        case SortSection::Freq:
            sortBy(byKey([&](std::uint32_t at) { return tarTypes.valueAt(scored.types[at]); }));
            break;
        case SortSection::Keyness:
            sortBy(byKey([&](std::uint32_t at) { return scored.keyness[at]; }));
            break;
        case SortSection::EffectSize:
            sortBy(byKey([&](std::uint32_t at) { return scored.effect[at]; }));
            break;
    }
    const auto filteredCount = static_cast<std::int64_t>(order.size());
    // The same bound as keep in sortBy; a larger one would let unsorted places into the rows.
    if (cutoff != -1)
        order.resize(std::min<std::uint64_t>(order.size(), cutoff < 0 ? 0 : static_cast<std::uint64_t>(cutoff)));
    tally.kept = static_cast<std::int64_t>(order.size());
    tally.cutOff = filteredCount - tally.kept;
    if (counts)
        *counts = tally;

    std::vector<KeywordRow> rows;
    rows.reserve(order.size());
    for (const std::uint32_t at : order)
        rows.push_back(KeywordRow {std::string(keywordAt(at)), tarTypes.valueAt(scored.types[at]), scored.keyness[at],
                                   scored.effect[at]});
    return rows;
}

// Nothing is scored here, so no effect is handed to the filters and minEffect removes nothing even
// when set. Rows follow the order of keywordMap, with neither sort nor cut-off.
std::vector<KeywordRow> listedKeywords(const TypeCounts& keywordMap, const TypeCounts& tarTypes,
                                       const KeywordFilters& filters, KeywordSelectionCounts* counts)
{
    KeywordSelectionCounts tally;
    std::vector<KeywordRow> rows;
    for (const auto& [keyword, occurrences] : keywordMap) {
        const std::int64_t* freq = tarTypes.find(keyword);
        if (!freq)
            continue;
        // Counted after the lookup, so listed words that the target lacks are not part of passed.
        ++tally.passed;
        const FilteredBy by = filteredBy(keyword, tarTypes, std::nullopt, filters);
        countRemoval(by, tally);
        if (by == FilteredBy::None)
            rows.push_back(KeywordRow {std::string(keyword), *freq, *freq, *freq});
    }
    tally.kept = static_cast<std::int64_t>(rows.size());
    if (counts)
        *counts = tally;
    return rows;
}

} // namespace zz
