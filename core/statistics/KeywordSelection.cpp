#include "statistics/KeywordSelection.h"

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

} // namespace

std::vector<KeywordRow> selectKeywords(const TypeCounts& tarTypes, const OrderedMap<double>& keyness,
                                       const OrderedMap<double>& effectSizes, SortSection sortSection,
                                       bool descending, std::int64_t cutoff)
{
    std::vector<std::string_view> ordered;
    if (sortSection == SortSection::Keyness || sortSection == SortSection::EffectSize) {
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
    if (cutoff != -1)
        ordered.resize(std::min<std::uint64_t>(ordered.size(), cutoff < 0 ? 0 : static_cast<std::uint64_t>(cutoff)));

    std::vector<KeywordRow> rows;
    rows.reserve(ordered.size());
    for (const std::string_view keyword : ordered)
        rows.push_back(
            KeywordRow {std::string(keyword), tarTypes.get(keyword), keyness.get(keyword), effectSizes.get(keyword)});
    return rows;
}

std::vector<KeywordRow> listedKeywords(const TypeCounts& keywordMap, const TypeCounts& tarTypes)
{
    std::vector<KeywordRow> rows;
    for (const auto& [keyword, occurrences] : keywordMap)
        if (const std::int64_t* freq = tarTypes.find(keyword))
            rows.push_back(KeywordRow {keyword, *freq, *freq, *freq});
    return rows;
}

} // namespace zz
