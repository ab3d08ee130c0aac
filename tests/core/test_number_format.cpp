/*
 * Pins the exact text produced for doubles and 64-bit integers. Two tables of value and expected
 * text drive parameterised tests, one for the shortest text that reads back as the same double,
 * one for a single decimal. Whole strings are compared, so a lost ".0" or another exponent style
 * fails.
 */
#include "logs/NumberFormat.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace {

struct ShortestCase
{
    double value;
    const char* text;
};

class ShortestFormat : public ::testing::TestWithParam<ShortestCase>
{
};

TEST_P(ShortestFormat, WritesTheShortestRoundTripText)
{
    const ShortestCase& c = GetParam();
    EXPECT_EQ(zz::formatShortest(c.value), c.text);
    // Doubles compare with ==, for which -0.0 equals 0.0, so only the text check above holds the
    // sign of zero.
    EXPECT_EQ(std::strtod(zz::formatShortest(c.value).c_str(), nullptr), c.value);
}

// Rows sit on both sides of the switch to an exponent: 0.0001 and 1234567890123456.0 are written
// out, 1e-05 and 1e16 are not.
INSTANTIATE_TEST_SUITE_P(
    Table, ShortestFormat,
    ::testing::Values(ShortestCase {10 * std::log(2.0), "6.931471805599453"}, ShortestCase {16.0, "16.0"},
                      ShortestCase {0.2 - 0.05, "0.15000000000000002"}, ShortestCase {1e-05, "1e-05"},
                      ShortestCase {1.5e16, "1.5e+16"}, ShortestCase {1e16, "1e+16"}, ShortestCase {0.0001, "0.0001"},
                      ShortestCase {0.00012345, "0.00012345"}, ShortestCase {123456789012345.0, "123456789012345.0"},
                      ShortestCase {1234567890123456.0, "1234567890123456.0"}, ShortestCase {300.0, "300.0"},
                      ShortestCase {4.0, "4.0"}, ShortestCase {0.0, "0.0"}, ShortestCase {-0.0, "-0.0"},
                      ShortestCase {-2.5, "-2.5"}, ShortestCase {-1e-05, "-1e-05"}, ShortestCase {-1.5e16, "-1.5e+16"},
                      ShortestCase {3.0000000000000004, "3.0000000000000004"}, ShortestCase {1e100, "1e+100"},
                      ShortestCase {2.5e-300, "2.5e-300"},
                      ShortestCase {std::numeric_limits<double>::denorm_min(), "5e-324"},
                      ShortestCase {std::numeric_limits<double>::max(), "1.7976931348623157e+308"}));

struct FixedCase
{
    double value;
    const char* text;
};

class FixedFormat : public ::testing::TestWithParam<FixedCase>
{
};

TEST_P(FixedFormat, RoundsCorrectlyTiesToEven)
{
    EXPECT_EQ(zz::formatFixed1(GetParam().value), GetParam().text);
}

// Only values a double holds exactly can be ties: 0.25 goes to the even digit 2, 0.75 to the even
// 8. The double for 0.05 lies slightly above the tie, so it gives 0.1.
INSTANTIATE_TEST_SUITE_P(Table, FixedFormat,
                         ::testing::Values(FixedCase {0.25, "0.2"}, FixedCase {0.35, "0.3"}, // 0.35 is below the tie
                                           FixedCase {0.05, "0.1"}, FixedCase {0.75, "0.8"}, FixedCase {0.0, "0.0"},
                                           FixedCase {150.0, "150.0"}, FixedCase {125.0, "125.0"},
                                           FixedCase {888.8888888888889, "888.9"}, FixedCase {-2.25, "-2.2"},
                                           FixedCase {1e16, "10000000000000000.0"}));

TEST(IntegerFormat, PlainDecimalWithSign)
{
    EXPECT_EQ(zz::formatInteger(0), "0");
    EXPECT_EQ(zz::formatInteger(42), "42");
    EXPECT_EQ(zz::formatInteger(-7), "-7");
    // The lowest value has no positive counterpart in 64 bits, so negating it before writing the
    // digits would overflow.
    EXPECT_EQ(zz::formatInteger(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
}

} // namespace
