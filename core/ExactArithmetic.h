// Exact integer arithmetic for the statistics: 128-bit products of counts and correctly rounded
// quotients of exact integers. Pure functions.
#pragma once

#include "Error.h"

namespace zz {

using Int128 = __int128;

// The double nearest to num / den (ties to even), also when the operands exceed 2^53, where
// double(num) / double(den) would round twice. den of 0 fails with DivisionByZero.
Result<double> exactQuotient(Int128 num, Int128 den);

} // namespace zz
