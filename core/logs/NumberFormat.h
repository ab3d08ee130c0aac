// Number texts of the three log files: plain integers, the shortest round-trip decimal of a double,
// and fixed-point with one decimal. Pure functions, safe on any thread.
#pragma once

#include <cstdint>
#include <string>

namespace zz {

// Plain decimal, "-" when negative.
std::string formatInteger(std::int64_t value);

// The shortest decimal that reads back as the same double. Positional when the decimal exponent of
// the first significant digit lies in -4..15 (an integral value gets ".0": 16.0, 0.0001), otherwise
// scientific with a signed exponent of at least two digits (1e-05, 1.5e+16). Infinities and NaN,
// which the engine never produces, come out as "inf", "-inf" and "nan".
std::string formatShortest(double value);

// Fixed-point with exactly one decimal, rounded correctly from the exact binary value, ties to
// even (0.25 gives 0.2, the double nearest 0.05 gives 0.1, 0 gives 0.0).
std::string formatFixed1(double value);

} // namespace zz
