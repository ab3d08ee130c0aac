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
};

// Whether the measure is a ratio of two positive quantities (RRF, MU, Odds Ratio): its values are
// above 0, 1 means no difference, and a logarithmic scale shows it evenly. The others are
// differences, coefficients or logarithms and can be 0 or negative.
bool isRatioMeasure(EffectMeasure measure);

} // namespace zz
