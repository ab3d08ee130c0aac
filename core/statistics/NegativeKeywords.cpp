#include "statistics/NegativeKeywords.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace zz {

namespace {

Result<double> negativeEffect(EffectMeasure measure, std::int64_t o11, std::int64_t o21, std::int64_t r1,
                              std::int64_t r2, double alpha)
{
    if (measure == EffectMeasure::LOG_RATIO && o11 == 0 && r1 > 0 && o21 > 0)
        return std::log2((static_cast<double>(r2) * 0.5) / (static_cast<double>(r1) * static_cast<double>(o21)));
    return effectSize(measure, o11, o21, r1, r2, alpha);
}

} // namespace

Result<NegativeKeywords> negativeKeywords(const TypeCounts& tarTypes, const TypeCounts& refTypes,
                                          std::int64_t tarTokenCount, std::int64_t refTokenCount,
                                          const NegativeKeywordChoice& choice)
{
    NegativeKeywords out;
    auto scores
        = scoreBothDirections(tarTypes, refTypes, tarTokenCount, refTokenCount, choice.measure, true, choice.threads);
    if (!scores)
        return std::move(scores).error();
    auto family = familyThreshold(choice.threshold, scores->g2);
    if (!family)
        return std::move(family).error();
    out.family = *family;
    const double alpha = lrcAlpha(choice.threshold, out.family);

    const std::size_t nTarget = tarTypes.size();
    for (std::size_t i = 0; i < scores->g2.size(); ++i) {
        if (scores->positive[i] || (out.family.critical && !(scores->g2[i] > *out.family.critical)))
            continue;
        const bool inTarget = i < nTarget;
        const std::string& type = inTarget ? tarTypes.keyAt(static_cast<std::uint32_t>(i))
                                           : refTypes.keyAt(scores->referenceOnly[i - nTarget]);
        if (choice.stopWords && choice.stopWords->contains(type))
            continue;
        const std::int64_t o11 = inTarget ? tarTypes.valueAt(static_cast<std::uint32_t>(i)) : 0;
        const std::int64_t o21 = refTypes.get(type);
        auto effect = negativeEffect(choice.effect, o11, o21, tarTokenCount, refTokenCount, alpha);
        if (!effect)
            return std::move(effect).error();
        out.rows.push_back(KeywordRow {type, o11, scores->g2[i], *effect, o21});
    }

    // Ties keep the order of the types both ways, as in the keywords log.
    const auto key = [&](const KeywordRow& a, const KeywordRow& b) {
        switch (choice.sortSection) {
            case SortSection::Keyword:
                return a.keyword < b.keyword;
            case SortSection::Freq:
                return a.freq < b.freq;
            case SortSection::Keyness:
                return std::get<double>(a.keyness) < std::get<double>(b.keyness);
            case SortSection::EffectSize:
                return std::get<double>(b.effect) < std::get<double>(a.effect);
        }
        return false;
    };
    std::stable_sort(out.rows.begin(), out.rows.end(), [&](const KeywordRow& a, const KeywordRow& b) {
        return choice.descending ? key(b, a) : key(a, b);
    });
    if (choice.cutoff != -1)
        out.rows.resize(std::min<std::uint64_t>(out.rows.size(),
                                                choice.cutoff < 0 ? 0 : static_cast<std::uint64_t>(choice.cutoff)));
    return out;
}

} // namespace zz
