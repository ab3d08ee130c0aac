// The option labels of keyness, threshold and effect size, and the scoring steps of a run in
// reference-corpus mode: threshold conversion, keyness scoring, effect scoring. Worker thread.
#pragma once

#include "common/Error.h"
#include "counting/OrderedMap.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zz {

// Item texts of the window's option lists, in the window's order; the first is the default.
inline constexpr std::array<std::string_view, 2> KEYNESS_MEASURES = {
    "Log Likelihood (4-term)",
    "Log Likelihood (2-term)",
};
inline constexpr std::array<std::string_view, 11> KEYNESS_THRESHOLDS = {
    "0.05 + Bonferroni",
    "0.05",
    "0.01 + Bonferroni",
    "0.01",
    "0.001 + Bonferroni",
    "0.001",
    "0.0001 + Bonferroni",
    "0.0001",
    "0.00001",
    "0.000001",
    "0.0",
};
inline constexpr std::array<std::string_view, 9> EFFECT_MEASURES = {
    "Ratio of relative frequencies (RRF)",
    "Diff of relative frequencies (DRF)",
    "Difference Coefficient (Relative)",
    "Yule's Q",
    "%Diff",
    "Dice coefficient",
    "MU",
    "Odds Ratio",
    "Log Ratio",
};

// Upper-tail quantile of the chi-squared distribution with one degree of freedom, 0 < q <= 1, to
// within an ulp also for q far below 1e-10. q <= 0 gives infinity, q >= 1 gives 0.
double chiSquaredUpperQuantile(double q);

// The critical value of a threshold label; no value for "0.0", the empty text and unknown labels.
// typeCount is the number of distinct target types (the Bonferroni divisor); 0 with a Bonferroni
// label fails with DivisionByZero.
Result<std::optional<double>> keywordThreshold(std::string_view label, std::size_t typeCount);

// Scores every type of tarTypes with G2 (form chosen by keynessLabel) and appends the qualifying
// ones to keywords; a keyword already there keeps the higher keyness and its place. A failing type
// ends the scoring there, the types before it taken. threads: up to how many threads score.
Status calcKeyness(const TypeCounts& tarTypes, const TypeCounts& refTypes, std::int64_t tarTokenCount,
                   std::int64_t refTokenCount, std::string_view keynessLabel, std::optional<double> threshold,
                   OrderedMap<double>& keywords, unsigned threads = 1);

// Gives every keyword its effect size by effectLabel into effectSizes, keeping the higher value
// for one already there. A label outside EFFECT_MEASURES fails ("Unknown effect-size measure: ...");
// so does a measure that would divide by zero or take the logarithm of a non-positive number.
Status calcEffect(const TypeCounts& tarTypes, const TypeCounts& refTypes, std::int64_t tarTokenCount,
                  std::int64_t refTokenCount, std::string_view effectLabel, const OrderedMap<double>& keywords,
                  OrderedMap<double>& effectSizes);

} // namespace zz
