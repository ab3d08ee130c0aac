#include "statistics/Scoring.h"

#include "common/Tuning.h"
#include "statistics/EffectMeasures.h"
#include "statistics/KeynessMeasures.h"

#include <algorithm>
#include <boost/math/distributions/chi_squared.hpp>
#include <cmath>
#include <exception>
#include <functional>
#include <limits>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace zz {

namespace {

using EffectFunction = Result<double> (*)(std::int64_t, std::int64_t, std::int64_t, std::int64_t);

struct EffectFunctionOf
{
    EffectMeasure measure;
    EffectFunction function;
};

constexpr EffectFunctionOf kEffectFunctions[] = {
    {EffectMeasure::RRF, &EffectMeasures::RRF},
    {EffectMeasure::DRF, &EffectMeasures::DRF},
    {EffectMeasure::DifferenceCoefficientRel, &EffectMeasures::DifferenceCoefficientRel},
    {EffectMeasure::YulesQ, &EffectMeasures::YulesQ},
    {EffectMeasure::DIFF, &EffectMeasures::DIFF},
    {EffectMeasure::DICE, &EffectMeasures::DICE},
    {EffectMeasure::MU, &EffectMeasures::MU},
    {EffectMeasure::OR, &EffectMeasures::OR},
    {EffectMeasure::LOG_RATIO, &EffectMeasures::LOG_RATIO},
    {EffectMeasure::LRC, nullptr}, // takes its level too: called by name
};

// Every measure of the table has its function, at its value's place.
constexpr bool coversEveryMeasure()
{
    if (std::size(kEffectFunctions) != EFFECT_MEASURES.entries.size())
        return false;
    for (std::size_t i = 0; i < std::size(kEffectFunctions); ++i)
        if (kEffectFunctions[i].measure != EFFECT_MEASURES.entries[i].value)
            return false;
    return true;
}
static_assert(coversEveryMeasure());

// Names the type being scored, so that a failing run tells the user where it stopped.
Error withType(Error error, std::string_view type)
{
    error.detail += "\nWhile scoring the type \"" + std::string(type) + "\".";
    return error;
}

// Calls each(i, count) for types' entries i in [begin, end), in order, with the count in counts of
// each (0 when absent), until each returns false. counts is usually far larger than the caches: the
// slot of a type is fetched some types before it is looked up, and the entry that the slot names a
// few types later. A block of types at a time, so that no memory grows with the number of types.
template <class V, class Each>
void forEachCountOf(const OrderedMap<V>& types, const TypeCounts& counts, std::size_t begin, std::size_t end, Each each)
{
    constexpr std::size_t kBlock = 1024;
    std::uint32_t hashes[kBlock];
    for (std::size_t from = begin; from < end; from += kBlock) {
        const std::size_t n = std::min(kBlock, end - from);
        for (std::size_t k = 0; k < n; ++k)
            hashes[k] = hashText(types.keyAt(static_cast<std::uint32_t>(from + k)));
        for (std::size_t k = 0; k < n; ++k) {
            if (k + tuning::kSlotAhead < n)
                counts.prefetch(hashes[k + tuning::kSlotAhead]);
            if (k + tuning::kEntryAhead < n)
                counts.prefetchEntry(hashes[k + tuning::kEntryAhead]);
            const auto i = static_cast<std::uint32_t>(from + k);
            if (!each(i, counts.getWithHash(types.keyAt(i), hashes[k])))
                return;
        }
    }
}

// Calls each(i, o11, o21) for the places i in [begin, end) of a family of both directions, until
// each returns false: the types of tarTypes, then the entries of refTypes that referenceOnly names
// (o11 = 0).
template <class Each>
void forEachOfFamily(const TypeCounts& tarTypes, const TypeCounts& refTypes,
                     const std::vector<std::uint32_t>& referenceOnly, std::size_t begin, std::size_t end, Each each)
{
    const std::size_t nTarget = tarTypes.size();
    bool going = true;
    forEachCountOf(tarTypes, refTypes, begin, std::min(end, nTarget),
                   [&](std::uint32_t i, std::int64_t o21) { return going = each(i, tarTypes.valueAt(i), o21); });
    for (std::size_t i = std::max(begin, nTarget); going && i < end; ++i)
        going = each(i, 0, refTypes.valueAt(referenceOnly[i - nTarget]));
}

// The count in counts of each of types' entries, in order (0 for those absent).
template <class V>
std::vector<std::int64_t> countsOfTypes(const OrderedMap<V>& types, const TypeCounts& counts)
{
    std::vector<std::int64_t> out;
    out.reserve(types.size());
    forEachCountOf(types, counts, 0, types.size(), [&out](std::uint32_t, std::int64_t count) {
        out.push_back(count);
        return true;
    });
    return out;
}

// How many ranges inParts() cuts n items into for up to threads threads.
std::size_t partsFor(std::size_t n, unsigned threads)
{
    return std::clamp<std::size_t>(n / tuning::kLeastTypesPerScoringThread, 1, std::max(1u, threads));
}

// Runs work(part, begin, end) over [0, n) in partsFor(n, threads) contiguous ranges, one per thread
// (this thread takes the first), when there are enough items to be worth a thread; an exception of
// any range is thrown here once all have ended.
template <class Work>
void inParts(std::size_t n, unsigned threads, Work work)
{
    const std::size_t parts = partsFor(n, threads);
    std::vector<std::exception_ptr> errors(parts);
    auto run = [&](std::size_t part) {
        try {
            work(part, n * part / parts, n * (part + 1) / parts);
        } catch (...) {
            errors[part] = std::current_exception();
        }
    };
    std::vector<std::thread> helpers;
    for (std::size_t part = 1; part < parts; ++part) {
        try {
            helpers.emplace_back(run, part);
        } catch (const std::system_error&) {
            run(part); // no thread to be had: this one does the range
        }
    }
    run(0);
    for (std::thread& helper : helpers)
        helper.join();
    for (const std::exception_ptr& error : errors)
        if (error)
            std::rethrow_exception(error);
}

// inParts for work that needs only its range.
template <class Work>
void inRanges(std::size_t n, unsigned threads, Work work)
{
    inParts(n, threads, [&work](std::size_t, std::size_t begin, std::size_t end) { work(begin, end); });
}

} // namespace

double chiSquaredUpperQuantile(double q)
{
    if (!(q > 0.0))
        return std::numeric_limits<double>::infinity();
    if (q >= 1.0)
        return 0.0;
    // Boost's inverse of the regularised incomplete gamma function keeps full double precision
    // down to q = 1e-300 (within one unit in the last place of the exact value), better than
    // squaring a normal quantile, which doubles its relative error.
    return boost::math::quantile(boost::math::complement(boost::math::chi_squared(1.0), q));
}

Result<std::optional<double>> keywordThreshold(KeynessThreshold threshold, std::size_t typeCount)
{
    if (Status s = checkSetting(threshold); !s)
        return std::move(s).error();
    const ThresholdLabel& t = settingEntry(threshold);
    if (!t.p)
        return std::optional<double> {}; // every type of the positive direction qualifies
    if (t.correction == Correction::None)
        return std::optional<double>(chiSquaredUpperQuantile(*t.p));
    if (t.correction != Correction::Bonferroni)
        return Error {ErrorCode::InvalidSetting, "A stepwise threshold needs the values of its family",
                      "The threshold \"" + std::string(t.label) + "\" is found by familyThreshold()."};
    if (typeCount == 0)
        return Error {ErrorCode::DivisionByZero, "Division by zero: Bonferroni correction with no target types",
                      "The threshold \"" + std::string(t.label)
                          + "\" divides its p-value by the number of target types, which is 0."};
    return std::optional<double>(chiSquaredUpperQuantile(*t.p / static_cast<double>(typeCount)));
}

double chiSquaredUpperTail(double x)
{
    // With one degree of freedom the tail is that of a standard normal beyond sqrt(x), both sides.
    return x > 0 ? std::erfc(std::sqrt(x / 2)) : 1.0;
}

ThresholdFamily stepwiseThreshold(Correction correction, double p, std::vector<double> g2s)
{
    ThresholdFamily family;
    const std::size_t m = g2s.size();
    family.tested = static_cast<std::int64_t>(m);
    if (m == 0) {
        family.critical = chiSquaredUpperQuantile(p);
        return family;
    }
    std::sort(g2s.begin(), g2s.end(), std::greater<>());
    const double md = static_cast<double>(m);
    // The steps compare p-values, which the tail gives in a few nanoseconds where a quantile takes
    // microseconds; the critical value is the quantile of the level of the step where it stopped.
    if (correction == Correction::Holm) {
        std::size_t i = 0;
        while (i < m && chiSquaredUpperTail(g2s[i]) <= p / (md - static_cast<double>(i)))
            ++i;
        family.passed = static_cast<std::int64_t>(i);
        family.critical = chiSquaredUpperQuantile(p / (md - static_cast<double>(std::min(i, m - 1))));
        return family;
    }
    // Benjamini and Hochberg: the largest rank k whose p-value is at most k p / m.
    std::size_t k = m;
    while (k > 0 && !(chiSquaredUpperTail(g2s[k - 1]) <= static_cast<double>(k) * p / md))
        --k;
    family.passed = static_cast<std::int64_t>(k);
    family.critical = chiSquaredUpperQuantile(static_cast<double>(std::max<std::size_t>(k, 1)) * p / md);
    return family;
}

Result<SignedScores> scoreBothDirections(const TypeCounts& tarTypes, const TypeCounts& refTypes,
                                         std::int64_t tarTokenCount, std::int64_t refTokenCount, KeynessMeasure measure,
                                         bool withReferenceOnly, unsigned threads)
{
    if (Status s = checkSetting(measure); !s)
        return std::move(s).error();
    const std::string_view form = settingEntry(measure).form;
    SignedScores out;
    if (withReferenceOnly)
        out.referenceOnly = referenceOnlyTypes(tarTypes, refTypes);
    const std::size_t nTarget = tarTypes.size(), n = nTarget + out.referenceOnly.size();
    out.g2.assign(n, 0.0);
    out.positive.assign(n, 0);
    std::mutex failureGuard;
    std::optional<std::pair<std::size_t, Error>> failure;
    inRanges(n, threads, [&](std::size_t begin, std::size_t end) {
        forEachOfFamily(tarTypes, refTypes, out.referenceOnly, begin, end,
                        [&](std::size_t i, std::int64_t o11, std::int64_t o21) {
                            const auto g2 = KeynessMeasures::G2(o11, o21, tarTokenCount, refTokenCount, form);
                            if (!g2) {
                                std::lock_guard lock(failureGuard);
                                if (!failure || i < failure->first)
                                    failure.emplace(i, g2.error());
                                return false;
                            }
                            out.g2[i] = g2->g2;
                            out.positive[i] = g2->positive ? 1 : 0;
                            return true;
                        });
    });
    if (failure) {
        const std::size_t i = failure->first;
        return withType(std::move(failure->second),
                        i < nTarget ? tarTypes.keyAt(static_cast<std::uint32_t>(i))
                                    : refTypes.keyAt(out.referenceOnly[i - nTarget]));
    }
    return out;
}

std::vector<std::uint32_t> referenceOnlyTypes(const TypeCounts& tarTypes, const TypeCounts& refTypes)
{
    std::vector<std::uint32_t> out;
    for (std::uint32_t i = 0; i < refTypes.size(); ++i)
        if (!tarTypes.contains(refTypes.keyAt(i)))
            out.push_back(i);
    return out;
}

Result<std::vector<NegativeScore>> scoreNegativeDirection(const TypeCounts& tarTypes, const TypeCounts& refTypes,
                                                          const std::vector<std::uint32_t>& referenceOnly,
                                                          std::int64_t tarTokenCount, std::int64_t refTokenCount,
                                                          KeynessMeasure measure, std::optional<double> critical,
                                                          unsigned threads)
{
    if (Status s = checkSetting(measure); !s)
        return std::move(s).error();
    const std::string_view form = settingEntry(measure).form;
    // Each range keeps its own types and its first failure; joined in order, they are what one
    // thread going through the types would have found.
    struct Part
    {
        std::vector<NegativeScore> found;
        std::optional<std::pair<std::size_t, Error>> failure;
    };
    const std::size_t nTarget = tarTypes.size(), n = nTarget + referenceOnly.size();
    std::vector<Part> parts(partsFor(n, threads));
    inParts(n, threads, [&](std::size_t at, std::size_t begin, std::size_t end) {
        Part& part = parts[at];
        forEachOfFamily(tarTypes, refTypes, referenceOnly, begin, end,
                        [&](std::size_t i, std::int64_t o11, std::int64_t o21) {
                            const auto g2 = KeynessMeasures::negativeG2(o11, o21, tarTokenCount, refTokenCount, form);
                            if (!g2) {
                                part.failure.emplace(i, g2.error());
                                return false;
                            }
                            if (!g2->positive && (!critical || g2->g2 > *critical))
                                part.found.push_back(NegativeScore {static_cast<std::uint32_t>(i), g2->g2});
                            return true;
                        });
    });
    std::vector<NegativeScore> out;
    for (Part& part : parts) {
        if (part.failure) {
            const std::size_t i = part.failure->first;
            return withType(std::move(part.failure->second),
                            i < nTarget ? tarTypes.keyAt(static_cast<std::uint32_t>(i))
                                        : refTypes.keyAt(referenceOnly[i - nTarget]));
        }
        out.insert(out.end(), part.found.begin(), part.found.end());
    }
    return out;
}

Result<ThresholdFamily> familyThreshold(KeynessThreshold threshold, const std::vector<double>& g2s)
{
    if (Status s = checkSetting(threshold); !s)
        return std::move(s).error();
    const ThresholdLabel& t = settingEntry(threshold);
    if (t.correction == Correction::Holm || t.correction == Correction::FDR)
        return stepwiseThreshold(t.correction, *t.p, g2s);
    ThresholdFamily family;
    family.tested = static_cast<std::int64_t>(g2s.size());
    auto critical = keywordThreshold(threshold, g2s.size());
    if (!critical)
        return std::move(critical).error();
    family.critical = *critical;
    return family;
}

double lrcAlpha(KeynessThreshold threshold, const ThresholdFamily& family)
{
    if (!isKnownSetting(threshold))
        return 0.05;
    const ThresholdLabel& t = settingEntry(threshold);
    if (!t.p)
        return 0.05;
    const double tested = static_cast<double>(std::max<std::int64_t>(family.tested, 1));
    switch (t.correction) {
        case Correction::None:
            return *t.p;
        case Correction::Bonferroni:
        case Correction::Holm:
            return *t.p / tested;
        case Correction::FDR:
            return *t.p * static_cast<double>(std::max<std::int64_t>(family.passed, 1)) / tested;
    }
    return *t.p;
}

Status calcKeyness(const TypeCounts& tarTypes, const TypeCounts& refTypes, std::int64_t tarTokenCount,
                   std::int64_t refTokenCount, KeynessMeasure measure, std::optional<double> threshold,
                   OrderedMap<double>& keywords, unsigned threads)
{
    if (Status s = checkSetting(measure); !s)
        return s;
    const std::string_view form = settingEntry(measure).form;
    // Every type is scored first, in ranges on several threads (nothing but reading is shared);
    // then the keywords are taken in order, up to the first type whose score failed.
    const std::size_t n = tarTypes.size();
    std::vector<double> scores(n);
    std::vector<char> scored(n, 0); // 0 for a type of the other direction
    std::mutex failureGuard;
    std::optional<std::pair<std::size_t, Error>> failure; // the first failing type, by place
    inRanges(n, threads, [&](std::size_t begin, std::size_t end) {
        forEachCountOf(tarTypes, refTypes, begin, end, [&](std::uint32_t i, std::int64_t o21) {
            const auto g2 = KeynessMeasures::LL(tarTypes.valueAt(i), o21, tarTokenCount, refTokenCount, form);
            if (!g2) {
                std::lock_guard lock(failureGuard);
                if (!failure || i < failure->first)
                    failure.emplace(i, g2.error());
                return false;
            }
            if (g2->has_value()) {
                scores[i] = **g2;
                scored[i] = 1;
            }
            return true;
        });
    });
    const std::size_t failingAt = failure ? failure->first : n;
    for (std::size_t i = 0; i < failingAt; ++i) {
        if (!scored[i])
            continue;
        const double keyness = scores[i];
        if (threshold && !(keyness > *threshold))
            continue;
        // A keyword of an earlier pass keeps its place and its highest keyness.
        const std::string_view type = tarTypes.keyAt(static_cast<std::uint32_t>(i));
        if (double* stored = keywords.find(type)) {
            if (keyness > *stored)
                *stored = keyness;
        } else {
            keywords.set(type, keyness);
        }
    }
    if (failure)
        return withType(std::move(failure->second), tarTypes.keyAt(static_cast<std::uint32_t>(failure->first)));
    return Ok {};
}

Result<double> effectSize(EffectMeasure measure, std::int64_t o11, std::int64_t o21, std::int64_t r1, std::int64_t r2,
                          double lrcAlpha)
{
    if (Status s = checkSetting(measure); !s)
        return std::move(s).error();
    const EffectFunction function = kEffectFunctions[static_cast<std::size_t>(measure)].function;
    return function ? function(o11, o21, r1, r2) : EffectMeasures::LRC(o11, o21, r1, r2, lrcAlpha);
}

Status scoreKeywords(const TypeCounts& tarTypes, const TypeCounts& refTypes, std::int64_t tarTokenCount,
                     std::int64_t refTokenCount, KeynessMeasure measure, std::optional<double> threshold,
                     EffectMeasure effectMeasure, double lrcAlpha, ScoredKeywords& scored, unsigned threads)
{
    if (Status s = checkSetting(measure); !s)
        return s;
    if (Status s = checkSetting(effectMeasure); !s)
        return s;
    const std::string_view form = settingEntry(measure).form;
    const EffectFunction function = kEffectFunctions[static_cast<std::size_t>(effectMeasure)].function;
    // Each range keeps its own keywords and its first failures; joined in order, they are what one
    // thread going through the types would have found.
    struct Part
    {
        ScoredKeywords found;
        std::optional<std::pair<std::size_t, Error>> keynessFailure, effectFailure;
    };
    const std::size_t n = tarTypes.size();
    std::vector<Part> found(partsFor(n, threads));
    inParts(n, threads, [&](std::size_t at, std::size_t begin, std::size_t end) {
        Part& part = found[at];
        // Without a threshold nearly every type of the target's direction is a keyword: room for
        // every type of the range ahead, and in the first range for every type, as it takes the
        // others' keywords after its own, so that neither growing nor joining the lists moves them.
        if (!threshold) {
            const std::size_t room = at == 0 ? n : end - begin;
            part.found.types.reserve(room);
            part.found.keyness.reserve(room);
            part.found.effect.reserve(room);
        }
        forEachCountOf(tarTypes, refTypes, begin, end, [&](std::uint32_t i, std::int64_t o21) {
            const std::int64_t o11 = tarTypes.valueAt(i);
            const auto g2 = KeynessMeasures::LL(o11, o21, tarTokenCount, refTokenCount, form);
            if (!g2) {
                part.keynessFailure.emplace(i, g2.error());
                return false;
            }
            if (!g2->has_value() || (threshold && !(**g2 > *threshold)))
                return true;
            if (!part.effectFailure) {
                const auto effect = function ? function(o11, o21, tarTokenCount, refTokenCount)
                                             : EffectMeasures::LRC(o11, o21, tarTokenCount, refTokenCount, lrcAlpha);
                if (!effect)
                    part.effectFailure.emplace(i, effect.error());
                else
                    part.found.effect.push_back(*effect);
            }
            part.found.types.push_back(i);
            part.found.keyness.push_back(**g2);
            return true;
        });
    });
    for (Part& part : found)
        if (part.keynessFailure)
            return withType(std::move(part.keynessFailure->second),
                            tarTypes.keyAt(static_cast<std::uint32_t>(part.keynessFailure->first)));
    for (Part& part : found)
        if (part.effectFailure)
            return withType(std::move(part.effectFailure->second),
                            tarTypes.keyAt(static_cast<std::uint32_t>(part.effectFailure->first)));
    scored = std::move(found[0].found);
    for (std::size_t at = 1; at < found.size(); ++at) {
        ScoredKeywords& part = found[at].found;
        scored.types.insert(scored.types.end(), part.types.begin(), part.types.end());
        scored.keyness.insert(scored.keyness.end(), part.keyness.begin(), part.keyness.end());
        scored.effect.insert(scored.effect.end(), part.effect.begin(), part.effect.end());
        part = ScoredKeywords {};
    }
    return Ok {};
}

Status calcEffect(const TypeCounts& tarTypes, const TypeCounts& refTypes, std::int64_t tarTokenCount,
                  std::int64_t refTokenCount, EffectMeasure measure, const OrderedMap<double>& keywords,
                  OrderedMap<double>& effectSizes, double lrcAlpha)
{
    if (Status s = checkSetting(measure); !s)
        return s;
    const EffectFunction function = kEffectFunctions[static_cast<std::size_t>(measure)].function;
    const auto effectOf = [&](std::int64_t o11, std::int64_t o21, std::int64_t r1, std::int64_t r2) {
        return function ? function(o11, o21, r1, r2) : EffectMeasures::LRC(o11, o21, r1, r2, lrcAlpha);
    };

    const std::vector<std::int64_t> inTarget = countsOfTypes(keywords, tarTypes);
    const std::vector<std::int64_t> inReference = countsOfTypes(keywords, refTypes);
    std::size_t i = 0;
    for (const auto& entry : keywords) {
        const std::string_view type = entry.first;
        const auto effect = effectOf(inTarget[i], inReference[i], tarTokenCount, refTokenCount);
        ++i;
        if (!effect)
            return withType(effect.error(), type);
        if (double* stored = effectSizes.find(type)) {
            if (*effect > *stored)
                *stored = *effect;
        } else {
            effectSizes.set(type, *effect);
        }
    }
    return Ok {};
}

} // namespace zz
