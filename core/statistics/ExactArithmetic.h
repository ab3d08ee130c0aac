// Exact integer arithmetic for the statistics: 128-bit products of counts and correctly rounded
// quotients of exact integers. Pure functions.
#pragma once

#include "common/Error.h"

#include <string>

namespace zz {

using Int128 = __int128;

// The double nearest to num / den (ties to even), also when the operands exceed 2^53, where
// double(num) / double(den) would round twice. den of 0 fails with DivisionByZero.
Result<double> exactQuotient(Int128 num, Int128 den);

// The double nearest to v (ties to even).
double toNearestDouble(Int128 v);

// Decimal text of v, for error details.
std::string toString(Int128 v);

// An exact integer that remembers whether any step forming it left the range of Int128, so that a
// formula of counts can be written as plain arithmetic and checked once at the end.
class CheckedInt
{
public:
    constexpr CheckedInt(Int128 v = 0)
        : m_value(v)
    { }

    bool overflowed() const { return m_overflowed; }
    // Meaningful only when !overflowed().
    Int128 value() const { return m_value; }

    friend CheckedInt operator+(CheckedInt a, CheckedInt b)
    {
        CheckedInt r;
        r.m_overflowed = a.m_overflowed || b.m_overflowed || __builtin_add_overflow(a.m_value, b.m_value, &r.m_value);
        return r;
    }
    friend CheckedInt operator-(CheckedInt a, CheckedInt b)
    {
        CheckedInt r;
        r.m_overflowed = a.m_overflowed || b.m_overflowed || __builtin_sub_overflow(a.m_value, b.m_value, &r.m_value);
        return r;
    }
    friend CheckedInt operator*(CheckedInt a, CheckedInt b)
    {
        CheckedInt r;
        r.m_overflowed = a.m_overflowed || b.m_overflowed || __builtin_mul_overflow(a.m_value, b.m_value, &r.m_value);
        return r;
    }

private:
    Int128 m_value = 0;
    bool m_overflowed = false;
};

} // namespace zz
