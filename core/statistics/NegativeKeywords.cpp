/*
 * Builds the list of types relatively less frequent in the target than in the reference, including
 * those found in the reference alone. The threshold is fixed either before scoring, from the
 * number of types, or after it, from all the scores; both ways leave the types that pass as places
 * with their G2. These then go through the stop list, get counts and an effect size, and are
 * sorted and cut off. Places run through the target's types first and the reference-only types
 * after them, and each later step relies on that numbering.
 */
#include "statistics/NegativeKeywords.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>

namespace zz {

namespace {

// For a log ratio with no target occurrence, half an occurrence stands in for 0, whose logarithm
// is not finite. The formula is (0.5 / r1) / (o21 / r2) rearranged: with r1 = r2 = 1000 and o21 =
// 8 it gives log2(500 / 8000) = -4. The factors become doubles before multiplying, so the product
// cannot overflow 64 bits.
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
    std::vector<std::uint32_t> referenceOnly;
    std::vector<NegativeScore> negative;
    // A threshold that needs only the family's size is known before any type is scored: then only
    // the types that pass are kept, not a score of every type. A threshold that fails for that size
    // is left to the full scoring, so that a failing type is still told first.
    std::optional<Result<std::optional<double>>> known;
    // The entry is read only once the setting is known to exist. Holm and FDR derive their
    // threshold from the scores themselves, so they take the full scoring.
    if (isKnownSetting(choice.threshold) && settingEntry(choice.threshold).correction != Correction::Holm
        && settingEntry(choice.threshold).correction != Correction::FDR) {
        referenceOnly = referenceOnlyTypes(tarTypes, refTypes);
        known = keywordThreshold(choice.threshold, tarTypes.size() + referenceOnly.size());
    }
    // The first test asks whether a threshold was formed early, the second whether that succeeded.
    // The critical value inside may still be empty.
    if (known && *known) {
        out.family.tested = static_cast<std::int64_t>(tarTypes.size() + referenceOnly.size());
        out.family.critical = **known;
        auto scores = scoreNegativeDirection(tarTypes, refTypes, referenceOnly, tarTokenCount, refTokenCount,
                                             choice.measure, out.family.critical, choice.threads);
        if (!scores)
            return std::move(scores).error();
        negative = std::move(*scores);
    } else {
        auto scores = scoreBothDirections(tarTypes, refTypes, tarTokenCount, refTokenCount, choice.measure, true,
                                          choice.threads);
        if (!scores)
            return std::move(scores).error();
        // The threshold is formed from the scores of both directions, so it must come before the
        // positive types are dropped.
        auto family = familyThreshold(choice.threshold, scores->g2);
        if (!family)
            return std::move(family).error();
        out.family = *family;
        // The places of these scores refer to this list, so it replaces whatever the early attempt
        // left there.
        referenceOnly = std::move(scores->referenceOnly);
        // An empty critical value lets each negative type through; otherwise G2 must exceed it, so
        // a score equal to it is dropped.
        for (std::size_t i = 0; i < scores->g2.size(); ++i)
            if (!scores->positive[i] && (!out.family.critical || scores->g2[i] > *out.family.critical))
                negative.push_back(NegativeScore {static_cast<std::uint32_t>(i), scores->g2[i]});
    }
    // Reads the family, so it has to follow both branches above.
    const double alpha = lrcAlpha(choice.threshold, out.family);

    // Candidates by their place among the scored types; only the rows kept copy their keyword.
    struct Candidate
    {
        std::uint32_t place;
        std::int64_t o11, o21;
        double g2, effect;
    };
    const std::size_t nTarget = tarTypes.size();
    const auto typeAt = [&](std::size_t i) -> std::string_view {
        // With 5 target types, place 7 is referenceOnly[2], which in turn is an index into
        // refTypes.
        return i < nTarget ? tarTypes.keyAt(static_cast<std::uint32_t>(i)) : refTypes.keyAt(referenceOnly[i - nTarget]);
    };
    std::vector<Candidate> candidates;
    for (const NegativeScore& scored : negative) {
        const std::size_t i = scored.place;
        const std::string_view type = typeAt(i);
        // Stop words leave after the threshold is settled, so they still count in the family's
        // size.
        if (choice.stopWords && choice.stopWords->contains(type))
            continue;
        const std::int64_t o11 = i < nTarget ? tarTypes.valueAt(static_cast<std::uint32_t>(i)) : 0;
        const std::int64_t o21 = refTypes.get(type);
        auto effect = negativeEffect(choice.effect, o11, o21, tarTokenCount, refTokenCount, alpha);
        if (!effect)
            return std::move(effect).error();
        candidates.push_back(Candidate {scored.place, o11, o21, scored.g2, *effect});
    }

    // Ties keep the order of the types both ways, as in the keywords log.
    const auto key = [&](const Candidate& a, const Candidate& b) {
        switch (choice.sortSection) {
            case SortSection::Keyword:
                return typeAt(a.place) < typeAt(b.place);
            case SortSection::Freq:
                return a.o11 < b.o11;
            case SortSection::Keyness:
                return a.g2 < b.g2;
            case SortSection::EffectSize:
                // Compared the other way round from the keys above: descending puts the smallest
                // effect first, for example -3 before -1.
                return b.effect < a.effect;
        }
        return false;
    };
    // Descending swaps the arguments. Negating the comparison instead would put equal candidates
    // each before the other, which stable_sort does not allow.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [&](const Candidate& a, const Candidate& b) { return choice.descending ? key(b, a) : key(a, b); });
    if (choice.cutoff != -1)
        candidates.resize(std::min<std::uint64_t>(candidates.size(),
                                                  choice.cutoff < 0 ? 0 : static_cast<std::uint64_t>(choice.cutoff)));
    out.rows.reserve(candidates.size());
    for (const Candidate& c : candidates)
        out.rows.push_back(KeywordRow {std::string(typeAt(c.place)), c.o11, c.g2, c.effect, c.o21});
    return out;
}

} // namespace zz
