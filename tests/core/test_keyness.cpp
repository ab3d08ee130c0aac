#include "statistics/KeynessMeasures.h"

#include <array>
#include <bit>
#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

using zz::KeynessMeasures;

struct KeynessCase
{
    const char* name;
    std::int64_t o11, o21, r1, r2;
    std::optional<double> fourTerm; // exact; no value for the negative direction
    std::optional<double> twoTerm;
};

class LogLikelihood : public testing::TestWithParam<KeynessCase>
{
};

TEST_P(LogLikelihood, GivesBothFormsExactly)
{
    const KeynessCase& c = GetParam();
    const auto four = KeynessMeasures::LL(c.o11, c.o21, c.r1, c.r2);
    const auto two = KeynessMeasures::LL(c.o11, c.o21, c.r1, c.r2, "LL2");
    ASSERT_TRUE(four.ok()) << four.error().message();
    ASSERT_TRUE(two.ok()) << two.error().message();
    EXPECT_EQ(*four, c.fourTerm);
    EXPECT_EQ(*two, c.twoTerm);
}

const KeynessCase kKeynessCases[] = {
    // E11 = 5, E21 = 10: the two-term form is 10 ln 2.
    {"textbook", 10, 5, 50, 100, 7.781600994441173, 6.931471805599453},
    {"largeCorpora", 3308, 12847, 721212, 3174976, 40.49231488966734, 40.31995431020175},
    // 1 % of the target against 10 % of the reference.
    {"lessFrequentInTarget", 1, 20, 100, 200, std::nullopt, std::nullopt},
    // Equal relative frequencies count as the positive direction.
    {"equalRelativeFrequencies", 10, 20, 100, 200, 0.0, 0.0},
    // The term of a reference count of 0 is 0: 10 ln 3 in the two-term form.
    {"absentFromReference", 5, 0, 100, 200, 11.156596759711427, 10.986122886681098},
    // The type is the whole target, so o12 = 0 and its term is 0.
    {"wholeTarget", 20, 10, 20, 20, 17.26092434710685, 3.397980735907945},
    {"absentFromBoth", 0, 0, 10, 10, 0.0, 0.0},
    // Billions of tokens: r x c1 exceeds 2^53, and the four terms nearly cancel, so expected values
    // rounded twice would show in the fifth significant digit.
    {"billionsOfTokens", 7502992, 7162778, 7325409174, 8382292512, 120402.60962879844, 120289.88946120441},
    {"billionsOfTokensAbsentFromReference", 7502992, 0, 7325409174, 8382292512, 11450699.619121965, 11446596.588648109},
};

INSTANTIATE_TEST_SUITE_P(Cases, LogLikelihood, testing::ValuesIn(kKeynessCases),
                         [](const testing::TestParamInfo<KeynessCase>& info) { return info.param.name; });

TEST(LogLikelihoodForm, OnlyLL4SelectsTheFourTermForm)
{
    for (const char* form : {"LL2", "", "ll4", "LL4 "}) {
        const auto g2 = KeynessMeasures::LL(10, 5, 50, 100, form);
        ASSERT_TRUE(g2.ok());
        EXPECT_EQ(*g2, std::optional<double>(6.931471805599453)) << '"' << form << '"';
    }
}

TEST(LogLikelihoodFailure, EmptyCorpusTotalIsADivisionByZero)
{
    const struct
    {
        std::int64_t o11, o21, r1, r2;
    } cases[] = {
        {5, 0, 10, 0}, // reference without tokens
        {3, 2, 0, 10}, // a frequency list whose frequencies are all 0
        {0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        for (const char* form : {"LL4", "LL2"}) {
            const auto g2 = KeynessMeasures::LL(c.o11, c.o21, c.r1, c.r2, form);
            ASSERT_FALSE(g2.ok()) << c.r1 << ' ' << c.r2;
            EXPECT_EQ(g2.error().code, zz::ErrorCode::DivisionByZero);
            EXPECT_EQ(g2.error().description, "Division by zero in Log Likelihood");
            EXPECT_NE(g2.error().detail.find("r1 = " + std::to_string(c.r1)), std::string::npos);
        }
    }
}

// LL, G2 and negativeG2 take a shorter way for small counts: the same values to the last bit, and
// the same failures, as exactG2 gives, on either side of the bounds of the shorter way (counts
// below 2^31, expected-value products up to 2^53) and across a grid of small counts.
TEST(LogLikelihoodShortWay, AgreesWithTheExactFormEverywhere)
{
    constexpr std::int64_t k26 = std::int64_t(1) << 26, k31 = std::int64_t(1) << 31;
    std::vector<std::array<std::int64_t, 4>> cases = {
        {10, 5, 50, 100},     {30, 5, 20, 100}, // more occurrences than tokens (a frequency list): o12 below 0
        {0, 3, k26, k26}, // r1 * c2 = 2^53 exactly
        {0, 0, k26, k26 + 1}, // r1 * c2 just above 2^53
        {1, 1, k31 - 1, 2},   {1, 1, k31, 2},   {k31 - 1, 0, k31 - 1, 1},
        {5, 0, 10, 0}, // division by zero, both ways
        {0, 0, 0, 0},         {-1, 2, 10, 10},  {7502992, 7162778, 7325409174, 8382292512},
    };
    for (const std::int64_t r1 : {std::int64_t(20), std::int64_t(1000), k26})
        for (const std::int64_t r2 : {std::int64_t(20), std::int64_t(7919), k26 + 5})
            for (std::int64_t o11 = 0; o11 <= 20; ++o11)
                for (std::int64_t o21 = 0; o21 <= 20; ++o21)
                    cases.push_back({o11, o21, r1, r2});
    for (const auto& [o11, o21, r1, r2] : cases) {
        for (const char* form : {"LL4", "LL2"}) {
            SCOPED_TRACE(std::to_string(o11) + " " + std::to_string(o21) + " " + std::to_string(r1) + " "
                         + std::to_string(r2) + " " + form);
            const auto exact = KeynessMeasures::exactG2(o11, o21, r1, r2, form);
            const auto both = KeynessMeasures::G2(o11, o21, r1, r2, form);
            const auto positive = KeynessMeasures::LL(o11, o21, r1, r2, form);
            const auto negative = KeynessMeasures::negativeG2(o11, o21, r1, r2, form);
            ASSERT_EQ(both.ok(), exact.ok());
            ASSERT_EQ(positive.ok(), exact.ok());
            ASSERT_EQ(negative.ok(), exact.ok());
            if (!exact.ok()) {
                EXPECT_EQ(both.error().message(), exact.error().message());
                EXPECT_EQ(positive.error().message(), exact.error().message());
                EXPECT_EQ(negative.error().message(), exact.error().message());
                continue;
            }
            EXPECT_EQ(both->positive, exact->positive);
            EXPECT_EQ(std::bit_cast<std::uint64_t>(both->g2), std::bit_cast<std::uint64_t>(exact->g2));
            EXPECT_EQ(*positive, exact->positive ? std::optional<double>(exact->g2) : std::nullopt);
            EXPECT_EQ(negative->positive, exact->positive);
            EXPECT_EQ(negative->g2, exact->positive ? 0.0 : exact->g2);
        }
    }
}

} // namespace
