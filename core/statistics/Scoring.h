// The scoring steps of a run in reference-corpus mode: threshold conversion, keyness scoring,
// effect scoring. Worker thread.
#pragma once

#include "common/Error.h"
#include "counting/OrderedMap.h"
#include "settings/SettingLabels.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace zz {

// Upper-tail quantile of the chi-squared distribution with one degree of freedom, 0 < q <= 1, to
// within an ulp also for q far below 1e-10. q <= 0 gives infinity, q >= 1 gives 0.
double chiSquaredUpperQuantile(double q);

// The critical value of a threshold; no value for KeynessThreshold::None. typeCount is the number of
// distinct target types (the Bonferroni divisor); 0 with a Bonferroni threshold fails with
// DivisionByZero, a value outside the table with InvalidSetting.
Result<std::optional<double>> keywordThreshold(KeynessThreshold threshold, std::size_t typeCount);

// Scores every type of tarTypes with G2 in the form of measure and appends the qualifying ones to
// keywords; a keyword already there keeps the higher keyness and its place. A failing type ends the
// scoring there, the types before it taken; a measure outside the table fails before any type.
// threads: up to how many threads score.
Status calcKeyness(const TypeCounts& tarTypes, const TypeCounts& refTypes, std::int64_t tarTokenCount,
                   std::int64_t refTokenCount, KeynessMeasure measure, std::optional<double> threshold,
                   OrderedMap<double>& keywords, unsigned threads = 1);

// Gives every keyword its effect size by measure into effectSizes, keeping the higher value for one
// already there. A measure outside the table fails with InvalidSetting; a measure that would divide
// by zero or take the logarithm of a non-positive number fails too.
Status calcEffect(const TypeCounts& tarTypes, const TypeCounts& refTypes, std::int64_t tarTokenCount,
                  std::int64_t refTokenCount, EffectMeasure measure, const OrderedMap<double>& keywords,
                  OrderedMap<double>& effectSizes);

} // namespace zz
