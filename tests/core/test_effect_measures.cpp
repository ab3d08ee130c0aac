/*
 * Checks the keyness effect measures against expected doubles and against the errors they give
 * where no finite value exists. Both suites are table-driven: a row holds a pointer to a measure,
 * the four counts to pass it and the expected outcome, so one test body serves different measures.
 * The first table covers plain counts, zero counts in either corpus and corpora of billions of
 * tokens. The second covers zero divisors, logarithms of non-positive numbers and counts too large
 * for 128-bit arithmetic, and also checks the wording of the error.
 */
#include "statistics/EffectMeasures.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>

namespace {

using zz::EffectMeasures;
using Measure = zz::Result<double> (*)(std::int64_t, std::int64_t, std::int64_t, std::int64_t);

// One call that must succeed. o11 and o21 are the type's counts in the target and the reference,
// r1 and r2 the sizes of those corpora, in the order in which a Measure takes them.
struct EffectCase
{
    const char* name;
    Measure measure;
    std::int64_t o11, o21, r1, r2;
    double expected; // exact: the measures round like exact integer arithmetic would
};

class EffectValue : public testing::TestWithParam<EffectCase>
{
};

// Runs once per row of kEffectCases; the row's function pointer picks the measure.
TEST_P(EffectValue, MatchesExactArithmetic)
{
    const EffectCase& c = GetParam();
    const auto effect = c.measure(c.o11, c.o21, c.r1, c.r2);
    // The message is only evaluated when the assertion fails, so error() is read only on a result
    // that holds one. The assertion must come before *effect, which needs a value.
    ASSERT_TRUE(effect.ok()) << effect.error().message();
    // Compares for equality, not within a tolerance: a result one ulp off fails. EXPECT_DOUBLE_EQ
    // would accept a difference of up to 4 ulps and hide a wrong rounding.
    EXPECT_EQ(*effect, c.expected);
}

// The basic rows can be checked by hand. The shares are 10/50 = 0.2 and 5/100 = 0.05, so the ratio
// is 4, its base-2 logarithm 2 and the percentage difference 0.15/0.05 = 300. With o12 = 50 - 10 =
// 40 and o22 = 100 - 5 = 95, the odds ratio is 950/200 = 4.75 and Yule's Q is 750/1150. With a
// reference count of 0, RRF_ref0 divides 8/100 by 0.5/100, giving 16. In the large rows 7227939 *
// 4470457402 is about 3.2e16, past 2^53, which is about 9.0e15.
const EffectCase kEffectCases[] = {
    // o11 10, o21 5, r1 50, r2 100 under every measure.
    {"RRF_basic", &EffectMeasures::RRF, 10, 5, 50, 100, 4.0},
    // 0.2 - 0.05 in doubles is not the double nearest 0.15.
    {"DRF_basic", &EffectMeasures::DRF, 10, 5, 50, 100, 0.15000000000000002},
    {"DifferenceCoefficientRel_basic", &EffectMeasures::DifferenceCoefficientRel, 10, 5, 50, 100, 0.6},
    {"YulesQ_basic", &EffectMeasures::YulesQ, 10, 5, 50, 100, 0.6521739130434783},
    {"DIFF_basic", &EffectMeasures::DIFF, 10, 5, 50, 100, 300.0},
    {"DICE_basic", &EffectMeasures::DICE, 10, 5, 50, 100, 0.3076923076923077},
    {"MU_basic", &EffectMeasures::MU, 10, 5, 50, 100, 2.0},
    {"OR_basic", &EffectMeasures::OR, 10, 5, 50, 100, 4.75},
    {"LOG_RATIO_basic", &EffectMeasures::LOG_RATIO, 10, 5, 50, 100, 2.0},

    // A reference count of 0 becomes 0.5 where a measure says so, and only there.
    {"RRF_ref1", &EffectMeasures::RRF, 8, 1, 100, 100, 8.0},
    {"RRF_ref0", &EffectMeasures::RRF, 8, 0, 100, 100, 16.0},
    {"DIFF_ref0", &EffectMeasures::DIFF, 8, 0, 100, 100, 1500.0},
    {"LOG_RATIO_ref1", &EffectMeasures::LOG_RATIO, 8, 1, 10, 10, 3.0},
    {"LOG_RATIO_ref0", &EffectMeasures::LOG_RATIO, 8, 0, 10, 10, 4.0},
    {"DRF_noSubstitution", &EffectMeasures::DRF, 25, 25, 50, 100, 0.25},
    {"DifferenceCoefficientRel_ref0", &EffectMeasures::DifferenceCoefficientRel, 8, 0, 100, 100, 1.0},
    {"YulesQ_ref0", &EffectMeasures::YulesQ, 8, 0, 100, 100, 1.0},
    // o22 is formed from the real o21 (100, not 99.5), so 50 rather than 49.75.
    {"OR_ref0", &EffectMeasures::OR, 10, 0, 50, 100, 50.0},
    // The three shares are rounded before they are combined.
    {"MU_ref0", &EffectMeasures::MU, 10, 0, 50, 100, 3.0000000000000004},

    // A type absent from the target: every measure but the logarithm has a value.
    {"RRF_tar0", &EffectMeasures::RRF, 0, 5, 50, 100, 0.0},
    {"DRF_tar0", &EffectMeasures::DRF, 0, 5, 50, 100, -0.05},
    {"DifferenceCoefficientRel_tar0", &EffectMeasures::DifferenceCoefficientRel, 0, 5, 50, 100, -1.0},
    {"YulesQ_tar0", &EffectMeasures::YulesQ, 0, 5, 50, 100, -1.0},
    {"DIFF_tar0", &EffectMeasures::DIFF, 0, 5, 50, 100, -100.0},
    {"DICE_tar0", &EffectMeasures::DICE, 0, 5, 50, 100, 0.0},
    {"MU_tar0", &EffectMeasures::MU, 0, 5, 50, 100, 0.0},
    {"OR_tar0", &EffectMeasures::OR, 0, 5, 50, 100, 0.0},

    // Corpora of billions of tokens: products beyond 2^53 must not be rounded before dividing.
    {"RRF_large", &EffectMeasures::RRF, 7227939, 3802877, 5188035405, 4470457402, 1.6377636568491813},
    {"DRF_large", &EffectMeasures::DRF, 7227939, 3802877, 5188035405, 4470457402, 0.0005425254116016392},
    {"DifferenceCoefficientRel_large", &EffectMeasures::DifferenceCoefficientRel, 7227939, 3802877, 5188035405,
     4470457402, 0.24178195616319642},
    {"YulesQ_large", &EffectMeasures::YulesQ, 7227939, 3802877, 5188035405, 4470457402, 0.24203763133534031},
    {"DIFF_large", &EffectMeasures::DIFF, 7227939, 3802877, 5188035405, 4470457402, 63.77636568491815},
    {"DICE_large", &EffectMeasures::DICE, 7227939, 3802877, 5188035405, 4470457402, 0.0027804758365281073},
    {"MU_large", &EffectMeasures::MU, 7227939, 3802877, 5188035405, 4470457402, 1.2198692047866309},
    {"OR_large", &EffectMeasures::OR, 7227939, 3802877, 5188035405, 4470457402, 1.6386534248705515},
    {"LOG_RATIO_large", &EffectMeasures::LOG_RATIO, 7227939, 3802877, 5188035405, 4470457402, 0.7117271789001931},
    {"RRF_largeRef0", &EffectMeasures::RRF, 7502992, 0, 7325409174, 8382292512, 17170992.68186105},
    {"DIFF_largeRef0", &EffectMeasures::DIFF, 7502992, 0, 7325409174, 8382292512, 1717099168.186105},
    {"OR_largeRef0", &EffectMeasures::OR, 7502992, 0, 7325409174, 8382292512, 17188597.96642195},
    {"MU_largeRef0", &EffectMeasures::MU, 7502992, 0, 7325409174, 8382292512, 2.1442763554766584},
    {"LOG_RATIO_largeRef0", &EffectMeasures::LOG_RATIO, 7502992, 0, 7325409174, 8382292512, 24.033470110412402},
};

// The row's name becomes the end of the test's name. GoogleTest accepts only letters, digits and
// underscores there and wants no duplicates, so a new row needs a name of its own in that form.
INSTANTIATE_TEST_SUITE_P(Cases, EffectValue, testing::ValuesIn(kEffectCases),
                         [](const testing::TestParamInfo<EffectCase>& info) { return info.param.name; });

// One call that must fail: the same inputs as an EffectCase, but with the expected error code and
// a piece of the measure's printed name in place of a value.
struct FailureCase
{
    const char* name;
    Measure measure;
    std::int64_t o11, o21, r1, r2;
    zz::ErrorCode code;
    const char* measureName; // must appear in the description
};

class EffectFailure : public testing::TestWithParam<FailureCase>
{
};

TEST_P(EffectFailure, FailsInsteadOfAnInfiniteOrUndefinedValue)
{
    const FailureCase& c = GetParam();
    const auto effect = c.measure(c.o11, c.o21, c.r1, c.r2);
    // *effect is only evaluated when the assertion fails, which is when the result does hold a
    // value, so printing it here is valid.
    ASSERT_FALSE(effect.ok()) << "got " << *effect;
    const zz::Error& e = effect.error();
    EXPECT_EQ(e.code, c.code);
    // The opening words depend on the code alone. CountOverflow is the fall-through, so a row with
    // another error code would need a branch of its own here.
    const std::string expectedStart = c.code == zz::ErrorCode::DivisionByZero ? "Division by zero in "
        : c.code == zz::ErrorCode::InvalidLogarithm                           ? "Logarithm of a non-positive number in "
                                                    : "Counts too large for exact arithmetic in ";
    // rfind with position 0 can only match at the very start, so this is a starts-with test; the
    // measure's name is then looked for anywhere in the description.
    EXPECT_EQ(e.description.rfind(expectedStart, 0), 0u) << e.description;
    EXPECT_NE(e.description.find(c.measureName), std::string::npos) << e.description;
    // The detail has to quote the counts that caused the failure; o11 stands for them, printed
    // with its sign, as in "o11 = -1".
    EXPECT_NE(e.detail.find("o11 = " + std::to_string(c.o11)), std::string::npos) << e.detail;
}

constexpr auto kDiv0 = zz::ErrorCode::DivisionByZero;
constexpr auto kLog = zz::ErrorCode::InvalidLogarithm;
constexpr std::int64_t kMax = INT64_MAX;

// Several rows have a numerator of 0 as well, so 0/0 must be reported as a division by zero too.
// LOG_RATIO_emptyTarget shows that this comes before the logarithm's own error. In DIFF_overflow
// the cross product kMax * kMax is just under 2^126, and a hundred times that is past 2^127. In
// YulesQ_overflow o22 is 2^64 - 1 and o12 is its negative: each cross product still fits in 128
// bits, but their sum does not.
const FailureCase kFailureCases[] = {
    {"RRF_emptyTargetRef0", &EffectMeasures::RRF, 0, 0, 0, 100, kDiv0, "(RRF)"},
    {"RRF_emptyTarget", &EffectMeasures::RRF, 0, 3, 0, 100, kDiv0, "(RRF)"},
    {"DIFF_emptyTargetRef0", &EffectMeasures::DIFF, 0, 0, 0, 100, kDiv0, "%Diff"},
    {"DIFF_emptyTarget", &EffectMeasures::DIFF, 0, 3, 0, 100, kDiv0, "%Diff"},
    {"DRF_emptyTarget", &EffectMeasures::DRF, 0, 3, 0, 100, kDiv0, "(DRF)"},
    {"DRF_emptyReference", &EffectMeasures::DRF, 3, 0, 10, 0, kDiv0, "(DRF)"},
    {"DifferenceCoefficientRel_noOccurrences", &EffectMeasures::DifferenceCoefficientRel, 0, 0, 10, 10, kDiv0,
     "Difference Coefficient (Relative)"},
    // Every token of both corpora is this one type.
    {"YulesQ_onlyType", &EffectMeasures::YulesQ, 20, 20, 20, 20, kDiv0, "Yule's Q"},
    {"DICE_nothing", &EffectMeasures::DICE, 0, 0, 0, 10, kDiv0, "Dice coefficient"},
    {"MU_noTokens", &EffectMeasures::MU, 0, 0, 0, 0, kDiv0, "MU"},
    {"MU_emptyTarget", &EffectMeasures::MU, 0, 3, 0, 10, kDiv0, "MU"},
    {"MU_noOccurrences", &EffectMeasures::MU, 0, 0, 5, 5, kDiv0, "MU"},
    // The keyword makes up the whole target corpus: o12 is 0.
    {"OR_wholeTargetRef0", &EffectMeasures::OR, 20, 0, 20, 20, kDiv0, "Odds Ratio"},
    {"OR_wholeTarget", &EffectMeasures::OR, 20, 10, 20, 20, kDiv0, "Odds Ratio"},
    {"LOG_RATIO_emptyTarget", &EffectMeasures::LOG_RATIO, 0, 0, 0, 10, kDiv0, "Log Ratio"},
    {"LOG_RATIO_tar0", &EffectMeasures::LOG_RATIO, 0, 5, 50, 100, kLog, "Log Ratio"},
    {"LOG_RATIO_negative", &EffectMeasures::LOG_RATIO, -1, 5, 50, 100, kLog, "Log Ratio"},
    // Counts near the int64 limit whose products leave 128 bits fail rather than wrap around.
    {"DIFF_overflow", &EffectMeasures::DIFF, kMax, 1, 1, kMax, zz::ErrorCode::CountOverflow, "%Diff"},
    {"YulesQ_overflow", &EffectMeasures::YulesQ, kMax, INT64_MIN, INT64_MIN, kMax, zz::ErrorCode::CountOverflow,
     "Yule's Q"},
};

INSTANTIATE_TEST_SUITE_P(Cases, EffectFailure, testing::ValuesIn(kFailureCases),
                         [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

} // namespace
