#include "statistics/ExactArithmetic.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace zz {

namespace {

using UInt128 = unsigned __int128;

// Below this magnitude an integer is an exact double, so one IEEE division rounds correctly.
constexpr UInt128 kExactDoubleLimit = UInt128(1) << 53;

UInt128 magnitude(Int128 v)
{
    // Unsigned negation also handles the most negative value.
    return v < 0 ? UInt128(0) - UInt128(v) : UInt128(v);
}

// v, of magnitude at most 2^53, as a double (exactly). Through 64 bits, which is one instruction,
// where a 128-bit integer converts by a library call that cost more than the rest of a quotient.
double smallToDouble(Int128 v)
{
    return static_cast<double>(static_cast<std::int64_t>(v));
}

int bitLength(UInt128 v)
{
    const auto hi = static_cast<std::uint64_t>(v >> 64);
    const auto lo = static_cast<std::uint64_t>(v);
    return hi != 0 ? 128 - std::countl_zero(hi) : 64 - std::countl_zero(lo);
}

// The double nearest to a / b for a > 0, b > 0, both at most 2^127, rounding half to even.
// Written by hand: neither the standard library nor Boost offers a correctly rounded quotient of
// 128-bit integers (long double has only 64 bits of mantissa and would round twice).
double roundedQuotient(UInt128 a, UInt128 b)
{
    UInt128 m = a / b;
    UInt128 rest = a % b;
    int exponent = 0;
    // Develop further quotient bits until m holds the 53 bits of the result and a rounding bit;
    // rest < b <= 2^127, so doubling it cannot overflow.
    while (m < (UInt128(1) << 54)) {
        rest <<= 1;
        m <<= 1;
        if (rest >= b) {
            rest -= b;
            m |= 1;
        }
        --exponent;
    }
    const int shift = bitLength(m) - 53; // at least 2
    const UInt128 dropped = m & ((UInt128(1) << shift) - 1);
    const UInt128 half = UInt128(1) << (shift - 1);
    auto mantissa = static_cast<std::uint64_t>(m >> shift);
    const bool aboveHalf = dropped > half || (dropped == half && rest != 0);
    const bool tie = dropped == half && rest == 0;
    if (aboveHalf || (tie && (mantissa & 1) != 0))
        ++mantissa; // may reach 2^53, which is still exact
    // The quotient lies between 2^-127 and 2^127: no overflow, no subnormals.
    return std::ldexp(static_cast<double>(mantissa), exponent + shift);
}

} // namespace

Result<double> exactQuotient(Int128 num, Int128 den)
{
    if (den == 0)
        return Error {ErrorCode::DivisionByZero, "Division by zero", "Exact quotient " + toString(num) + " / 0."};
    const UInt128 a = magnitude(num);
    const UInt128 b = magnitude(den);
    if (a <= kExactDoubleLimit && b <= kExactDoubleLimit)
        return smallToDouble(num) / smallToDouble(den);
    const bool negative = (num < 0) != (den < 0);
    if (a == 0)
        return negative ? -0.0 : 0.0; // the sign an IEEE division would give
    const double q = roundedQuotient(a, b);
    return negative ? -q : q;
}

double toNearestDouble(Int128 v)
{
    if (magnitude(v) <= kExactDoubleLimit)
        return smallToDouble(v); // exact
    const double d = roundedQuotient(magnitude(v), 1);
    return v < 0 ? -d : d;
}

std::string toString(Int128 v)
{
    UInt128 m = magnitude(v);
    std::string digits;
    do {
        digits.push_back(static_cast<char>('0' + static_cast<int>(m % 10)));
        m /= 10;
    } while (m != 0);
    if (v < 0)
        digits.push_back('-');
    std::reverse(digits.begin(), digits.end());
    return digits;
}

} // namespace zz
