/*
 * Checks the 128-bit integer helpers: the quotient of two integers and the conversion of one
 * integer, each rounded once to the nearest double, plus the overflow flag and the printing of
 * 128-bit values. Operands too long for a literal are written as decimal text and turned into
 * Int128 by a local parser, on which the tables for the quotient and the conversion depend.
 * Expected doubles are compared for equality, since an error of one ulp is just what these tests
 * look for. Zero operands have tests of their own, because the sign of a zero and a zero divisor
 * need other checks.
 */
#include "statistics/ExactArithmetic.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace {

using zz::Int128;

// Decimal text to Int128: the compiler has no literals beyond 64 bits.
Int128 big(const std::string& text)
{
    // Only a leading minus is recognised; the rest must be decimal digits, as the loop does not
    // check them. Empty text gives 0.
    const bool negative = !text.empty() && text[0] == '-';
    // Unsigned, because the magnitude of the most negative Int128 is 2^127, one more than a signed
    // Int128 can hold.
    unsigned __int128 v = 0;
    for (std::size_t i = negative ? 1 : 0; i < text.size(); ++i)
        v = v * 10 + static_cast<unsigned>(text[i] - '0');
    // The negation is done in unsigned arithmetic, where it wraps instead of overflowing: for
    // 2^127, 0 - v is 2^127 again, and the cast turns that into -2^127.
    return negative ? static_cast<Int128>(0 - v) : static_cast<Int128>(v);
}

// Operands are kept as text so that a row can hold up to 128 bits; the test body parses them.
struct QuotientCase
{
    const char* name;
    const char* num;
    const char* den;
    double expected; // float(Fraction(num, den)) in Python
};

class ExactQuotient : public testing::TestWithParam<QuotientCase>
{
};

TEST_P(ExactQuotient, IsTheCorrectlyRoundedQuotient)
{
    const QuotientCase& c = GetParam();
    const auto q = zz::exactQuotient(big(c.num), big(c.den));
    ASSERT_TRUE(q.ok());
    EXPECT_EQ(*q, c.expected);
}

// The ties can be checked by hand. 27021597764222979 / 3 is 2^53 + 1, halfway between the doubles
// 2^53 and 2^53 + 2, and goes to 2^53, whose significand is even. In tieBelowOne the numerator is
// 2^123 + 2^70 and the divisor 2^71, so the quotient is 2^52 + 0.5 and becomes 2^52. The largest
// positive value, 2^127 - 1, rounds up to 2^127, which a double holds exactly.
const QuotientCase kQuotientCases[] = {
    // Small operands: the plain IEEE division.
    {"half", "7", "2", 3.5},
    {"third", "1", "3", 0.3333333333333333},
    {"negativeNumerator", "-1", "3", -0.3333333333333333},
    {"negativeDenominator", "1", "-3", -0.3333333333333333},
    {"bothNegative", "-6", "-4", 1.5},
    {"numeratorAtTwoTo53", "9007199254740992", "3", 3002399751580330.5},
    // Operands beyond 2^53, where double(a) / double(b) rounds twice and lands one ulp off.
    {"both127Bits", "152246328411064860192911033345321120824", "139732579469944347347248239121883440209",
     1.0895549841603844},
    {"127By60Bits", "99156242095608550030600940513926287403", "1048817377411138677", 9.454099849142668e+19},
    {"90By30Bits", "665387399695151262327066357", "92285143", 7.210124816029719e+18},
    {"60By54Bits", "651923726382437551", "17067736709561379", 38.196261020198925},
    {"127By2Bits", "99191782760855694139960697837440086105", "3", 3.3063927586951897e+37},
    {"both54Bits", "11509642928223081", "6708516384952517", 1.7156763534243864},
    {"both100Bits", "1151321493104919097698808038692", "749942242877357618174161876761", 1.5352135501629576},
    {"negative127By60Bits", "-99156242095608550030600940513926287403", "1048817377411138677", -9.454099849142668e+19},
    {"127By60BitsNegativeDivisor", "99156242095608550030600940513926287403", "-1048817377411138677",
     -9.454099849142668e+19},
    // Exact halfway cases round to the even neighbour.
    {"tieDownToEven", "9007199254740993", "1", 9007199254740992.0},
    {"tieUpToEven", "9007199254740995", "1", 9007199254740996.0},
    {"tieByDivisionDown", "27021597764222979", "3", 9007199254740992.0},
    {"tieByDivisionUp", "27021597764222985", "3", 9007199254740996.0},
    {"negativeTie", "-27021597764222979", "3", -9007199254740992.0},
    {"tieBelowOne", "10633823966279328163822077199654060032", "2361183241434822606848", 4503599627370496.0},
    // Extremes of the 128-bit range.
    {"largestPositive", "170141183460469231731687303715884105727", "1", 0x1p127},
    {"mostNegative", "-170141183460469231731687303715884105728", "1", -0x1p127},
    {"mostNegativeBySelf", "-170141183460469231731687303715884105728", "-170141183460469231731687303715884105728", 1.0},
    {"oneByMostNegative", "1", "-170141183460469231731687303715884105728", -0x1p-127},
    {"nearlyOne", "170141183460469231731687303715884105727", "170141183460469231731687303715884105726", 1.0},
    {"justAboveTwoTo64", "18446744073709551617", "18446744073709551616", 1.0},
};

INSTANTIATE_TEST_SUITE_P(Cases, ExactQuotient, testing::ValuesIn(kQuotientCases),
                         [](const testing::TestParamInfo<QuotientCase>& info) { return info.param.name; });

TEST(ExactQuotientZero, ZeroNumeratorKeepsTheSignOfAnIeeeDivision)
{
    const Int128 large = Int128(1) << 100;
    // One divisor that a double division handles exactly and one beyond 2^53, so the sign of zero
    // is checked for both sizes of operand.
    for (const Int128 den : {Int128(5), large}) {
        const auto positive = zz::exactQuotient(0, den);
        const auto negative = zz::exactQuotient(0, -den);
        ASSERT_TRUE(positive.ok());
        ASSERT_TRUE(negative.ok());
        EXPECT_EQ(*positive, 0.0);
        // 0.0 and -0.0 compare equal, so only signbit tells them apart.
        EXPECT_FALSE(std::signbit(*positive));
        EXPECT_EQ(*negative, 0.0);
        EXPECT_TRUE(std::signbit(*negative));
    }
}

TEST(ExactQuotientZero, ZeroDivisorFails)
{
    // 0/0 must fail like the others; in doubles it would be NaN, and the other two would be
    // infinities.
    for (const Int128 num : {Int128(0), Int128(7), -(Int128(1) << 120)}) {
        const auto q = zz::exactQuotient(num, 0);
        ASSERT_FALSE(q.ok());
        EXPECT_EQ(q.error().code, zz::ErrorCode::DivisionByZero);
        EXPECT_NE(q.error().description.find("Division by zero"), std::string::npos);
    }
}

TEST(ToNearestDouble, RoundsHalfToEven)
{
    // Above 2^64 neighbouring doubles are 4096 apart. 18446744073709553664 is 2^64 + 2048, exactly
    // halfway, and goes down to the even 2^64; one more is past halfway and goes up to 2^64 +
    // 4096. The next row, 2^64 + 6144, is a tie again and goes up to 2^64 + 8192. The negative row
    // lies 2^47 beyond -2^100, half of the spacing there, and returns to -2^100.
    const struct
    {
        const char* value;
        double expected;
    } cases[] = {
        {"9007199254740993", 9007199254740992.0},
        {"9007199254740995", 9007199254740996.0},
        {"18446744073709553664", 1.8446744073709552e+19},
        {"18446744073709553665", 1.8446744073709556e+19},
        {"18446744073709557760", 1.844674407370956e+19},
        {"-1267650600228229542234191560704", -0x1p100},
        {"170141183460469231731687303715884105727", 0x1p127},
        {"-170141183460469231731687303715884105728", -0x1p127},
        {"0", 0.0},
        {"-42", -42.0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zz::toNearestDouble(big(c.value)), c.expected) << c.value;
}

TEST(CheckedInt, FlagsResultsOutside128Bits)
{
    // top is (2^63 - 1)^2, a little under 2^126. Twice that still lies below 2^127 and must not be
    // flagged; four times it is about 2^128 and must be.
    const zz::CheckedInt top = zz::CheckedInt(INT64_MAX) * INT64_MAX;
    EXPECT_FALSE(top.overflowed());
    EXPECT_FALSE((top + top).overflowed());
    EXPECT_TRUE((top * 4).overflowed());
    EXPECT_TRUE((top * 4 - top).overflowed()); // sticky once set
    EXPECT_EQ((zz::CheckedInt(3) * 4 - 5).value(), 7);
    // The most negative value has no positive counterpart in 128 bits, so printing it cannot start
    // by negating it as a signed number.
    EXPECT_EQ(zz::toString(big("-170141183460469231731687303715884105728")),
              "-170141183460469231731687303715884105728");
    // Zero needs its own check: a loop that takes digits until the value is 0 would print nothing.
    EXPECT_EQ(zz::toString(0), "0");
}

} // namespace
