// The nine effect-size measures of a keyword. Stateless; safe on any thread. Each fails with
// DivisionByZero or InvalidLogarithm instead of producing an infinite or undefined value.
#pragma once

#include "common/Error.h"
#include "settings/SettingLabels.h"

#include <cstdint>

namespace zz {

class EffectMeasures
{
public:
    using Count = std::int64_t;
    static Result<double> RRF(Count o11, Count o21, Count r1, Count r2);
    static Result<double> DRF(Count o11, Count o21, Count r1, Count r2);
    static Result<double> DifferenceCoefficientRel(Count o11, Count o21, Count r1, Count r2);
    static Result<double> YulesQ(Count o11, Count o21, Count r1, Count r2);
    static Result<double> DIFF(Count o11, Count o21, Count r1, Count r2);
    static Result<double> DICE(Count o11, Count o21, Count r1, Count r2);
    static Result<double> MU(Count o11, Count o21, Count r1, Count r2);
    static Result<double> OR(Count o11, Count o21, Count r1, Count r2);
    static Result<double> LOG_RATIO(Count o11, Count o21, Count r1, Count r2);
    // Evert's conservative Log Ratio: of the two-sided confidence interval (level 1 - alpha) of the
    // Log Ratio, the bound nearest 0, or 0 when the interval holds 0. The interval comes from the
    // Clopper-Pearson interval of the share o11 / (o11 + o21), so a count of 0 on either side
    // needs no substitute.
    static Result<double> LRC(Count o11, Count o21, Count r1, Count r2, double alpha);
};

// The exact (Clopper-Pearson) two-sided interval, level 1 - alpha, of a binomial proportion with
// k successes in n trials, 0 <= k <= n, n > 0; each bound with its complement (1 - bound), formed
// without cancellation.
struct ProportionInterval
{
    double lower, oneMinusLower, upper, oneMinusUpper;
};
ProportionInterval clopperPearson(std::int64_t k, std::int64_t n, double alpha);

// Whether the measure is a ratio of two positive quantities (RRF, MU, Odds Ratio): its values are
// above 0, 1 means no difference, and a logarithmic scale shows it evenly. The others are
// differences, coefficients or logarithms and can be 0 or negative.
bool isRatioMeasure(EffectMeasure measure);

} // namespace zz
