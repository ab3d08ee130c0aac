#include "statistics/EffectMeasures.h"

#include "statistics/ExactArithmetic.h"

#include <boost/math/special_functions/beta.hpp>
#include <charconv>
#include <cmath>
#include <string>

namespace zz {

namespace {

using Count = EffectMeasures::Count;

std::string shortest(double x)
{
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, x);
    return std::string(buf, res.ptr);
}

// The substitute for a reference count of 0 in the measures that would otherwise divide by it.
constexpr double kZeroSubstitute = 0.5;

// Formula context of one measure call: names the measure and its operands in every error. The
// operands are spelt out only for an error: a measure is taken of every keyword, and spelling them
// took longer than the measure.
class Measure
{
public:
    Measure(const char* name, Count o11, Count o21, Count r1, Count r2)
        : m_name(name)
        , m_o11(o11)
        , m_o21(o21)
        , m_r1(r1)
        , m_r2(r2)
    { }

    Error divisionByZero(const char* divisor) const
    {
        return {ErrorCode::DivisionByZero, std::string("Division by zero in ") + m_name,
                std::string(divisor) + " is 0 (" + operands() + ")"};
    }

    Error invalidLogarithm(double x) const
    {
        return {ErrorCode::InvalidLogarithm, std::string("Logarithm of a non-positive number in ") + m_name,
                "ln(" + shortest(x) + ") (" + operands() + ")"};
    }

    // The correctly rounded quotient of two exact integers.
    Result<double> exactDiv(CheckedInt num, CheckedInt den, const char* divisor) const
    {
        if (num.overflowed() || den.overflowed())
            return tooLarge();
        if (den.value() == 0)
            return divisionByZero(divisor);
        return exactQuotient(num.value(), den.value());
    }

    // An exact integer divided by a double: the integer is rounded to a double first.
    Result<double> mixedDiv(CheckedInt num, double den, const char* divisor) const
    {
        if (num.overflowed())
            return tooLarge();
        if (den == 0.0)
            return divisionByZero(divisor);
        return toNearestDouble(num.value()) / den;
    }

    Result<double> doubleDiv(double num, double den, const char* divisor) const
    {
        if (den == 0.0)
            return divisionByZero(divisor);
        return num / den;
    }

    Result<double> log(double x) const
    {
        if (!(x > 0.0))
            return invalidLogarithm(x);
        return std::log(x);
    }

    // Products of int64 counts always fit 128 bits; only three-factor products of counts near
    // the int64 limit can leave them.
    Error tooLarge() const
    {
        return {ErrorCode::CountOverflow, std::string("Counts too large for exact arithmetic in ") + m_name,
                operands()};
    }

private:
    std::string operands() const
    {
        return "o11 = " + std::to_string(m_o11) + ", o21 = " + std::to_string(m_o21) + ", r1 = " + std::to_string(m_r1)
            + ", r2 = " + std::to_string(m_r2);
    }

    const char* m_name;
    Count m_o11, m_o21, m_r1, m_r2;
};

// (r2 * o11) / (r1 * o21), with 0.5 for an o21 of 0.
Result<double> ratioOfRelativeFrequencies(const Measure& m, Count o11, Count o21, Count r1, Count r2)
{
    const CheckedInt num = CheckedInt(r2) * o11;
    if (o21 == 0)
        return m.mixedDiv(num, static_cast<double>(r1) * kZeroSubstitute, "r1 * 0.5");
    return m.exactDiv(num, CheckedInt(r1) * o21, "r1 * o21");
}

} // namespace

Result<double> EffectMeasures::RRF(Count o11, Count o21, Count r1, Count r2)
{
    const Measure m("Ratio of relative frequencies (RRF)", o11, o21, r1, r2);
    return ratioOfRelativeFrequencies(m, o11, o21, r1, r2);
}

Result<double> EffectMeasures::DRF(Count o11, Count o21, Count r1, Count r2)
{
    const Measure m("Diff of relative frequencies (DRF)", o11, o21, r1, r2);
    const auto target = m.exactDiv(o11, r1, "r1");
    if (!target)
        return target;
    const auto reference = m.exactDiv(o21, r2, "r2");
    if (!reference)
        return reference;
    return *target - *reference;
}

Result<double> EffectMeasures::DifferenceCoefficientRel(Count o11, Count o21, Count r1, Count r2)
{
    const Measure m("Difference Coefficient (Relative)", o11, o21, r1, r2);
    const CheckedInt target = CheckedInt(r2) * o11;
    const CheckedInt reference = CheckedInt(r1) * o21;
    return m.exactDiv(target - reference, target + reference, "r2 * o11 + r1 * o21");
}

Result<double> EffectMeasures::YulesQ(Count o11, Count o21, Count r1, Count r2)
{
    const Measure m("Yule's Q", o11, o21, r1, r2);
    const CheckedInt o12 = CheckedInt(r1) - o11;
    const CheckedInt o22 = CheckedInt(r2) - o21;
    const CheckedInt concordant = CheckedInt(o11) * o22;
    const CheckedInt discordant = o12 * o21;
    return m.exactDiv(concordant - discordant, concordant + discordant, "o11 * o22 + o12 * o21");
}

Result<double> EffectMeasures::DIFF(Count o11, Count o21, Count r1, Count r2)
{
    const Measure m("%Diff", o11, o21, r1, r2);
    const CheckedInt num = CheckedInt(100) * (CheckedInt(r2) * o11);
    const auto ratio = o21 == 0 ? m.mixedDiv(num, static_cast<double>(r1) * kZeroSubstitute, "r1 * 0.5")
                                : m.exactDiv(num, CheckedInt(r1) * o21, "r1 * o21");
    if (!ratio)
        return ratio;
    return *ratio - 100;
}

Result<double> EffectMeasures::DICE(Count o11, Count o21, Count r1, Count r2)
{
    const Measure m("Dice coefficient", o11, o21, r1, r2);
    const CheckedInt c1 = CheckedInt(o11) + o21;
    return m.exactDiv(CheckedInt(2) * o11, CheckedInt(r1) + c1, "r1 + o11 + o21");
}

Result<double> EffectMeasures::MU(Count o11, Count o21, Count r1, Count r2)
{
    const Measure m("MU", o11, o21, r1, r2);
    const CheckedInt n = CheckedInt(r1) + r2;
    const CheckedInt c1 = CheckedInt(o11) + o21;
    // Each share is rounded on its own before they are combined.
    const auto observed = m.exactDiv(o11, n, "N = r1 + r2");
    if (!observed)
        return observed;
    const auto targetShare = m.exactDiv(r1, n, "N = r1 + r2");
    if (!targetShare)
        return targetShare;
    const auto typeShare = m.exactDiv(c1, n, "N = r1 + r2");
    if (!typeShare)
        return typeShare;
    return m.doubleDiv(*observed, *targetShare * *typeShare, "(r1 / N) * (c1 / N)");
}

Result<double> EffectMeasures::OR(Count o11, Count o21, Count r1, Count r2)
{
    const Measure m("Odds Ratio", o11, o21, r1, r2);
    // o22 comes from the real o21; the substitution enters only the factor o21 below.
    const CheckedInt o12 = CheckedInt(r1) - o11;
    const CheckedInt o22 = CheckedInt(r2) - o21;
    const CheckedInt num = CheckedInt(o11) * o22;
    if (o21 == 0) {
        // A difference of two int64 counts cannot leave 128 bits.
        return m.mixedDiv(num, toNearestDouble(o12.value()) * kZeroSubstitute, "o12 * 0.5");
    }
    return m.exactDiv(num, o12 * o21, "o12 * o21");
}

Result<double> EffectMeasures::LOG_RATIO(Count o11, Count o21, Count r1, Count r2)
{
    const Measure m("Log Ratio", o11, o21, r1, r2);
    const auto x = ratioOfRelativeFrequencies(m, o11, o21, r1, r2);
    if (!x)
        return x;
    const auto lnX = m.log(*x);
    if (!lnX)
        return lnX;
    return *lnX / std::log(2.0);
}

ProportionInterval clopperPearson(std::int64_t k, std::int64_t n, double alpha)
{
    ProportionInterval interval {0.0, 1.0, 1.0, 0.0};
    const double kd = static_cast<double>(k), nd = static_cast<double>(n);
    // The bounds are quantiles of beta distributions (Clopper and Pearson 1934); Boost gives each
    // with its complement.
    if (k > 0)
        interval.lower = boost::math::ibeta_inv(kd, nd - kd + 1, alpha / 2, &interval.oneMinusLower);
    // The upper bound from its upper tail: 1 - alpha / 2 itself would lose alpha's digits.
    if (k < n)
        interval.upper = boost::math::ibetac_inv(kd + 1, nd - kd, alpha / 2, &interval.oneMinusUpper);
    return interval;
}

Result<double> EffectMeasures::LRC(Count o11, Count o21, Count r1, Count r2, double alpha)
{
    const Measure m("Log Ratio (conservative)", o11, o21, r1, r2);
    if (r1 == 0)
        return m.divisionByZero("r1");
    if (r2 == 0)
        return m.divisionByZero("r2");
    const CheckedInt c1 = CheckedInt(o11) + o21;
    if (c1.overflowed())
        return m.tooLarge();
    if (c1.value() == 0)
        return m.divisionByZero("o11 + o21");
    const ProportionInterval share = clopperPearson(o11, static_cast<std::int64_t>(c1.value()), alpha);
    // log2 of the odds of the share, scaled by the corpus sizes: the Log Ratio at that share. A
    // bound of 0 or 1 gives an infinite Log Ratio on its side, which is never the bound nearest 0.
    const double sizes = std::log2(static_cast<double>(r2)) - std::log2(static_cast<double>(r1));
    const auto logRatio = [sizes](double p, double oneMinusP) {
        return std::log2(p) - std::log2(oneMinusP) + sizes;
    };
    if (share.lower > 0) {
        const double low = logRatio(share.lower, share.oneMinusLower);
        if (low > 0)
            return low;
    }
    if (share.upper < 1) {
        const double high = logRatio(share.upper, share.oneMinusUpper);
        if (high < 0)
            return high;
    }
    return 0.0;
}

bool isRatioMeasure(EffectMeasure measure)
{
    return measure == EffectMeasure::RRF || measure == EffectMeasure::MU || measure == EffectMeasure::OR;
}

} // namespace zz
