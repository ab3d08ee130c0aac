#include "statistics/KeynessMeasures.h"

#include "statistics/ExactArithmetic.h"

#include <cmath>
#include <optional>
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

// Counts below this keep every sum and product of the formula within 64 bits.
constexpr std::int64_t kSmallCount = std::int64_t(1) << 31;
// Integers up to this magnitude are exact doubles.
constexpr std::int64_t kExactInDouble = std::int64_t(1) << 53;

// exactSignedG2 for counts below kSmallCount, totals above 0 and expected-value products within
// kExactInDouble, which nearly every type of a corpus of up to some 90 million tokens has: there
// exactQuotient() divides with one IEEE division of the integers as doubles, so the same steps in
// 64 bits give the same value, without the 128-bit arithmetic and its checks (half the time of
// scoring a type). Nothing can fail within these bounds; for other counts no value, and
// exactSignedG2 forms it with its checks.
std::optional<KeynessMeasures::Signed> smallCountsG2(std::int64_t o11, std::int64_t o21, std::int64_t r1,
                                                     std::int64_t r2, std::string_view form, Wanted wanted)
{
    const auto small = [](std::int64_t v) {
        return v >= 0 && v < kSmallCount;
    };
    if (!small(o11) || !small(o21) || !small(r1) || !small(r2) || r1 == 0 || r2 == 0)
        return std::nullopt;
    const std::int64_t o12 = r1 - o11, o22 = r2 - o21, c1 = o11 + o21, c2 = o12 + o22, n = r1 + r2;
    const std::int64_t p11 = r1 * c1, p21 = r2 * c1, p12 = r1 * c2, p22 = r2 * c2;
    const auto exact = [](std::int64_t v) {
        return v >= -kExactInDouble && v <= kExactInDouble;
    };
    if (!exact(p11) || !exact(p21) || !exact(p12) || !exact(p22))
        return std::nullopt;
    const auto d = [](std::int64_t v) {
        return static_cast<double>(v);
    };
    const bool positive = !(d(o11) / d(r1) < d(o21) / d(r2));
    if ((!positive && wanted == Wanted::Positive) || (positive && wanted == Wanted::Negative))
        return KeynessMeasures::Signed {0.0, positive};
    const double t11 = term(o11, d(p11) / d(n));
    const double t21 = term(o21, d(p21) / d(n));
    if (form != "LL4")
        return KeynessMeasures::Signed {2 * (t11 + t21), positive};
    const double t12 = term(o12, d(p12) / d(n));
    const double t22 = term(o22, d(p22) / d(n));
    return KeynessMeasures::Signed {2 * (((t11 + t21) + t12) + t22), positive};
}

// G2 and its direction. Once the direction is known, r1 and r2 are positive (token totals are
// never negative), so N is too and nothing more can fail: the failures are the same whichever
// direction is wanted.
Result<KeynessMeasures::Signed> exactSignedG2(std::int64_t o11, std::int64_t o21, std::int64_t r1, std::int64_t r2,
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
    // Tested one by one: a loop over a list of them copied the nine to the stack for every type.
    if (o12.overflowed() || o22.overflowed() || c1.overflowed() || c2.overflowed() || n.overflowed() || p11.overflowed()
        || p21.overflowed() || p12.overflowed() || p22.overflowed())
        return Error {ErrorCode::CountOverflow, std::string("Counts too large for exact arithmetic in ") + kMeasureName,
                      where()};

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

Result<KeynessMeasures::Signed> signedG2(std::int64_t o11, std::int64_t o21, std::int64_t r1, std::int64_t r2,
                                         std::string_view form, Wanted wanted)
{
    if (const auto g2 = smallCountsG2(o11, o21, r1, r2, form, wanted))
        return *g2;
    return exactSignedG2(o11, o21, r1, r2, form, wanted);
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

Result<KeynessMeasures::Signed> KeynessMeasures::exactG2(std::int64_t o11, std::int64_t o21, std::int64_t r1,
                                                         std::int64_t r2, std::string_view form)
{
    return exactSignedG2(o11, o21, r1, r2, form, Wanted::Both);
}

} // namespace zz
