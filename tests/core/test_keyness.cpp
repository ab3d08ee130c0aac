#include "statistics/KeynessMeasures.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <string>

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

} // namespace
