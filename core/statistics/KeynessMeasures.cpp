#include "statistics/KeynessMeasures.h"

#include "statistics/ExactArithmetic.h"

#include <cmath>
#include <string>

namespace zz {

namespace {

constexpr const char* kMeasureName = "Log Likelihood";

std::string operands(std::int64_t o11, std::int64_t o21, std::int64_t r1, std::int64_t r2)
{
    return "o11 = " + std::to_string(o11) + ", o21 = " + std::to_string(o21) + ", r1 = " + std::to_string(r1)
        + ", r2 = " + std::to_string(r2);
}

// One of the four terms o * ln(o / E); a term that cannot be formed counts as 0.
double term(Int128 o, double expected)
{
    if (expected == 0.0)
        return 0.0;
    const double od = toNearestDouble(o);
    const double ratio = od / expected;
    if (!(ratio > 0.0))
        return 0.0;
    return od * std::log(ratio);
}

// Which direction's types get their G2; the others' return before their terms are formed, with 0.
enum class Wanted { Both, Positive, Negative };

// G2 and its direction. Once the direction is known, r1 and r2 are positive (token totals are
// never negative), so N is too and nothing more can fail: the failures are the same whichever
// direction is wanted.
Result<KeynessMeasures::Signed> signedG2(std::int64_t o11, std::int64_t o21, std::int64_t r1, std::int64_t r2,
                                         std::string_view form, Wanted wanted)
{
    // Built only for a failure: every type of the target is scored.
    const auto where = [&] {
        return operands(o11, o21, r1, r2);
    };
    const CheckedInt o12 = CheckedInt(r1) - o11;
    const CheckedInt o22 = CheckedInt(r2) - o21;
    const CheckedInt c1 = CheckedInt(o11) + o21;
    const CheckedInt c2 = o12 + o22;
    const CheckedInt n = CheckedInt(r1) + r2;
    const CheckedInt p11 = CheckedInt(r1) * c1;
    const CheckedInt p21 = CheckedInt(r2) * c1;
    const CheckedInt p12 = CheckedInt(r1) * c2;
    const CheckedInt p22 = CheckedInt(r2) * c2;
    for (const CheckedInt& v : {o12, o22, c1, c2, n, p11, p21, p12, p22}) {
        if (v.overflowed())
            return Error {ErrorCode::CountOverflow,
                          std::string("Counts too large for exact arithmetic in ") + kMeasureName, where()};
    }

    const auto divide = [&](Int128 num, Int128 den, const char* what) -> Result<double> {
        if (den == 0)
            return Error {ErrorCode::DivisionByZero, std::string("Division by zero in ") + kMeasureName,
                          std::string(what) + " is 0 (" + where() + ")"};
        return exactQuotient(num, den);
    };

    // Direction: only types relatively at least as frequent in the target are scored.
    const auto targetShare = divide(o11, r1, "r1");
    if (!targetShare)
        return targetShare.error();
    const auto referenceShare = divide(o21, r2, "r2");
    if (!referenceShare)
        return referenceShare.error();
    const bool positive = !(*targetShare < *referenceShare);
    if ((!positive && wanted == Wanted::Positive) || (positive && wanted == Wanted::Negative))
        return KeynessMeasures::Signed {0.0, positive};

    const char* nIsZero = "N = r1 + r2";
    const auto e11 = divide(p11.value(), n.value(), nIsZero);
    if (!e11)
        return e11.error();
    const auto e21 = divide(p21.value(), n.value(), nIsZero);
    const auto e12 = divide(p12.value(), n.value(), nIsZero);
    const auto e22 = divide(p22.value(), n.value(), nIsZero);

    const double t11 = term(o11, *e11);
    const double t21 = term(o21, *e21);
    if (form != "LL4")
        return KeynessMeasures::Signed {2 * (t11 + t21), positive};
    const double t12 = term(o12.value(), *e12);
    const double t22 = term(o22.value(), *e22);
    return KeynessMeasures::Signed {2 * (((t11 + t21) + t12) + t22), positive};
}

} // namespace

Result<std::optional<double>> KeynessMeasures::LL(std::int64_t o11, std::int64_t o21, std::int64_t r1, std::int64_t r2,
                                                  std::string_view form)
{
    auto g2 = signedG2(o11, o21, r1, r2, form, Wanted::Positive);
    if (!g2)
        return std::move(g2).error();
    if (!g2->positive)
        return std::optional<double> {};
    return std::optional<double>(g2->g2);
}

Result<KeynessMeasures::Signed> KeynessMeasures::G2(std::int64_t o11, std::int64_t o21, std::int64_t r1,
                                                    std::int64_t r2, std::string_view form)
{
    return signedG2(o11, o21, r1, r2, form, Wanted::Both);
}

Result<KeynessMeasures::Signed> KeynessMeasures::negativeG2(std::int64_t o11, std::int64_t o21, std::int64_t r1,
                                                            std::int64_t r2, std::string_view form)
{
    return signedG2(o11, o21, r1, r2, form, Wanted::Negative);
}

} // namespace zz
