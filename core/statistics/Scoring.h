// The scoring steps of a run in reference-corpus mode: threshold conversion, keyness scoring,
// effect scoring. Worker thread.
#pragma once

#include "common/Error.h"
#include "common/LargeBlock.h"
#include "counting/OrderedMap.h"
#include "settings/SettingLabels.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace zz {

// What a threshold came to over its family of tests.
struct ThresholdFamily
{
    std::int64_t tested = 0; // the family's size
    std::int64_t passed = 0; // the tests the procedure rejected (Holm and FDR only)
    std::optional<double> critical; // a G2 above it passes; no value: no threshold
};

// Upper-tail quantile of the chi-squared distribution with one degree of freedom, 0 < q <= 1, to
// within an ulp also for q far below 1e-10. q <= 0 gives infinity, q >= 1 gives 0.
double chiSquaredUpperQuantile(double q);

// The critical value of a threshold; no value for KeynessThreshold::None. typeCount is the number of
// distinct target types (the Bonferroni divisor); 0 with a Bonferroni threshold fails with
// DivisionByZero, a value outside the table with InvalidSetting.
Result<std::optional<double>> keywordThreshold(KeynessThreshold threshold, std::size_t typeCount);

// The upper-tail probability of a chi-squared value with one degree of freedom: the p-value of G2.
double chiSquaredUpperTail(double x);

// Holm's step-down or Benjamini and Hochberg's step-up procedure at level p over the G2 values of
// a family (in any order; taken by value to be sorted): how many it rejects and the critical value
// that tells them (a G2 above it), the one at the step where the procedure stopped. With no test
// rejected it is the first step's, so that no value of the family passes.
ThresholdFamily stepwiseThreshold(Correction correction, double p, std::vector<double> g2s);

// The G2 of a type in either direction: of each type of tarTypes, then of each type of refTypes
// absent from tarTypes (o11 = 0), when withReferenceOnly. A failing type fails the whole.
struct SignedScores
{
    std::vector<double> g2;
    std::vector<char> positive; // relatively at least as frequent in the target
    std::vector<std::uint32_t> referenceOnly; // the entries of refTypes scored after tarTypes'
};
Result<SignedScores> scoreBothDirections(const TypeCounts& tarTypes, const TypeCounts& refTypes,
                                         std::int64_t tarTokenCount, std::int64_t refTokenCount, KeynessMeasure measure,
                                         bool withReferenceOnly, unsigned threads = 1);

// The entries of refTypes absent from tarTypes, in order.
std::vector<std::uint32_t> referenceOnlyTypes(const TypeCounts& tarTypes, const TypeCounts& refTypes);

// A type of the negative direction: its place as scoreBothDirections numbers the types (those of
// tarTypes, then those of refTypes in referenceOnly) and its G2.
struct NegativeScore
{
    std::uint32_t place;
    double g2;
};

// The types of the negative direction whose G2 is above critical (every one without it), in order:
// what scoreBothDirections with withReferenceOnly tells of them, with the same failure, for a
// threshold known before the scores are. Takes memory for these types only.
Result<std::vector<NegativeScore>> scoreNegativeDirection(const TypeCounts& tarTypes, const TypeCounts& refTypes,
                                                          const std::vector<std::uint32_t>& referenceOnly,
                                                          std::int64_t tarTokenCount, std::int64_t refTokenCount,
                                                          KeynessMeasure measure, std::optional<double> critical,
                                                          unsigned threads = 1);

// The critical value of threshold over a family of G2 values (see stepwiseThreshold), for any
// threshold: a fixed p-value ignores the family, Bonferroni divides by its size.
Result<ThresholdFamily> familyThreshold(KeynessThreshold threshold, const std::vector<double>& g2s);

// The level of the conservative Log Ratio's interval under threshold: its p-value (0.05 without
// one), divided by the family's size for Bonferroni and Holm, and for FDR scaled by the share of
// tests passed (Benjamini and Yekutieli's intervals for selected parameters).
double lrcAlpha(KeynessThreshold threshold, const ThresholdFamily& family);

// Scores every type of tarTypes with G2 in the form of measure and appends the qualifying ones to
// keywords; a keyword already there keeps the higher keyness and its place. A failing type ends the
// scoring there, the types before it taken; a measure outside the table fails before any type.
// threads: up to how many threads score.
Status calcKeyness(const TypeCounts& tarTypes, const TypeCounts& refTypes, std::int64_t tarTokenCount,
                   std::int64_t refTokenCount, KeynessMeasure measure, std::optional<double> threshold,
                   OrderedMap<double>& keywords, unsigned threads = 1);

// The keywords of one scoring pass over every type, by their place among the target's types
// (ascending), with their keyness and effect size: what calcKeyness and calcEffect put in their
// maps for a first pass, without a copy of each keyword's text. A corpus of millions of types
// keeps 20 bytes a keyword here instead of two map entries, on large pages once the lists are large
// (see LargeBlockAllocator).
struct ScoredKeywords
{
    std::vector<std::uint32_t, LargeBlockAllocator<std::uint32_t>> types;
    std::vector<double, LargeBlockAllocator<double>> keyness;
    std::vector<double, LargeBlockAllocator<double>> effect;
};

// calcKeyness and then calcEffect into empty maps, as one step into scored: the same keywords in
// the same order with the same values, and the same failure (the first type whose keyness fails;
// else the first keyword whose effect size fails).
Status scoreKeywords(const TypeCounts& tarTypes, const TypeCounts& refTypes, std::int64_t tarTokenCount,
                     std::int64_t refTokenCount, KeynessMeasure measure, std::optional<double> threshold,
                     EffectMeasure effectMeasure, double lrcAlpha, ScoredKeywords& scored, unsigned threads = 1);

// The effect size of one type by measure (the conservative Log Ratio at level lrcAlpha); a measure
// outside the table fails with InvalidSetting.
Result<double> effectSize(EffectMeasure measure, std::int64_t o11, std::int64_t o21, std::int64_t r1, std::int64_t r2,
                          double lrcAlpha = 0.05);

// Gives every keyword its effect size by measure (the conservative Log Ratio at level lrcAlpha) into effectSizes,
// keeping the higher value for one already there. A measure outside the table fails with InvalidSetting; a measure that
// would divide by zero or take the logarithm of a non-positive number fails too.
Status calcEffect(const TypeCounts& tarTypes, const TypeCounts& refTypes, std::int64_t tarTokenCount,
                  std::int64_t refTokenCount, EffectMeasure measure, const OrderedMap<double>& keywords,
                  OrderedMap<double>& effectSizes, double lrcAlpha = 0.05);

} // namespace zz
