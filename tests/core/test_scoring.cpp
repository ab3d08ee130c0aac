/*
 * Checks the steps of keyword scoring against known numbers. keywordThreshold turns a significance
 * setting and the number of target types into an optional critical value, calcKeyness adds the
 * types that exceed it to an ordered map, and calcEffect scores the keys of that map into a second
 * one. Both functions merge into the map they are given, so the tests look at the order and at
 * earlier entries as well as at values. Most scores are compared exactly, so a change in the order
 * of floating-point operations can fail a test even when the formula is still right.
 */
#include "statistics/Scoring.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// The order of the entries matters: calcKeyness appends new keywords in the order of the target
// counts, and several tests below rely on that.
zz::TypeCounts counts(std::initializer_list<std::pair<const char*, std::int64_t>> entries)
{
    zz::TypeCounts m;
    for (const auto& [k, v] : entries)
        m.set(k, v);
    return m;
}

// Copies the map into a vector of pairs, so that one comparison covers keys, values and insertion
// order.
std::vector<std::pair<std::string, double>> entriesOf(const zz::OrderedMap<double>& m)
{
    std::vector<std::pair<std::string, double>> entries;
    for (const auto& [type, value] : m)
        entries.emplace_back(type, value);
    return entries;
}

std::string lower(std::string s)
{
    // The lambda takes an unsigned char because std::tolower is undefined for negative values
    // other than EOF, which a plain char may hold.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// --- Thresholds -------------------------------------------------------------------------------

struct ThresholdCase
{
    zz::KeynessThreshold threshold;
    // Divides the p-value for the Bonferroni thresholds. The fixed ones ignore it, and their cases
    // pass 0.
    std::size_t typeCount;
    double expected; // to six places
};

class Threshold : public testing::TestWithParam<ThresholdCase>
{
};

TEST_P(Threshold, GivesTheChiSquaredCriticalValue)
{
    const ThresholdCase& c = GetParam();
    const auto t = zz::keywordThreshold(c.threshold, c.typeCount);
    // Two checks are needed because a successful result may still hold no threshold, as it does
    // for None. The double dereference below unwraps first the result and then the optional.
    ASSERT_TRUE(t.ok()) << t.error().message();
    ASSERT_TRUE(t->has_value());
    // The tolerance is half a unit in the sixth decimal place, the precision of the expected
    // numbers.
    EXPECT_NEAR(**t, c.expected, 5e-7);
}

using zz::KeynessThreshold;

// A Bonferroni case divides its p-value by the type count before the critical value is looked up:
// 0.05 / 1000 = 0.00005 gives 16.448110, the same number the quantile test below expects for 5e-5.
INSTANTIATE_TEST_SUITE_P(Thresholds, Threshold,
                         testing::Values(ThresholdCase {KeynessThreshold::P05, 0, 3.841459},
                                         ThresholdCase {KeynessThreshold::P01, 0, 6.634897},
                                         ThresholdCase {KeynessThreshold::P001, 0, 10.827566},
                                         ThresholdCase {KeynessThreshold::P0001, 0, 15.136705},
                                         ThresholdCase {KeynessThreshold::P00001, 0, 19.511421},
                                         ThresholdCase {KeynessThreshold::P000001, 0, 23.928127},
                                         ThresholdCase {KeynessThreshold::P05Bonferroni, 1000, 16.448110},
                                         ThresholdCase {KeynessThreshold::P05Bonferroni, 10000, 20.837287},
                                         // With one type the correction changes nothing.
                                         ThresholdCase {KeynessThreshold::P05Bonferroni, 1, 3.841459},
                                         ThresholdCase {KeynessThreshold::P01Bonferroni, 1, 6.634897},
                                         ThresholdCase {KeynessThreshold::P001Bonferroni, 1, 10.827566},
                                         ThresholdCase {KeynessThreshold::P0001Bonferroni, 1, 15.136705},
                                         // 0.0001 / 10 and 0.001 / 100 are the fixed 0.00001.
                                         ThresholdCase {KeynessThreshold::P0001Bonferroni, 10, 19.511421},
                                         ThresholdCase {KeynessThreshold::P001Bonferroni, 100, 19.511421}));

// None succeeds with an empty optional, which calcKeyness takes as no lower limit. Zero types are
// fine here because nothing is divided.
TEST(ThresholdNone, GivesNoThresholdWhateverTheTypes)
{
    for (std::size_t types : {std::size_t(0), std::size_t(50)}) {
        const auto t = zz::keywordThreshold(KeynessThreshold::None, types);
        ASSERT_TRUE(t.ok()) << types;
        EXPECT_FALSE(t->has_value()) << types;
    }
}

TEST(ThresholdBonferroni, NoTargetTypesIsADivisionByZero)
{
    for (KeynessThreshold threshold : {KeynessThreshold::P05Bonferroni, KeynessThreshold::P01Bonferroni,
                                       KeynessThreshold::P001Bonferroni, KeynessThreshold::P0001Bonferroni}) {
        const auto t = zz::keywordThreshold(threshold, 0);
        ASSERT_FALSE(t.ok()) << zz::settingLabel(threshold);
        EXPECT_EQ(t.error().code, zz::ErrorCode::DivisionByZero);
        // The text is lowered first, so the check does not depend on how the description is
        // capitalised.
        EXPECT_NE(lower(t.error().description).find("division by zero"), std::string::npos);
    }
    // A fixed p-value needs no types.
    EXPECT_TRUE(zz::keywordThreshold(KeynessThreshold::P05, 0).ok());
}

TEST(ChiSquaredQuantile, FullDoublePrecisionForTinyProbabilities)
{
    // x with P(chi2(1) > x) = q, i.e. 2 erfcinv(q)^2, evaluated with 400-digit arithmetic (mpmath).
    const std::pair<double, double> cases[] = {
        {0.05, 3.841458820694126},   {1e-5, 19.51142096465757},    {5e-5, 16.448110210008},
        {1e-10, 41.821456364761296}, {3.7e-17, 70.93067613614099}, {1e-50, 224.38474831879648},
        {1e-100, 453.943082238799},  {1e-200, 913.7627007858805},  {1e-300, 1373.8726312223941},
        {0.5, 0.4549364231195728},
    };
    // EXPECT_DOUBLE_EQ allows four units in the last place. The small cases need a quantile
    // computed from the upper tail itself: 1 - 3.7e-17 rounds to exactly 1 in a double, so going
    // through the lower tail would lose q entirely.
    for (const auto& [q, x] : cases)
        EXPECT_DOUBLE_EQ(zz::chiSquaredUpperQuantile(q), x) << q;
    // The whole distribution lies above 0, so q = 1 is the end of the range and must give exactly
    // 0.
    EXPECT_EQ(zz::chiSquaredUpperQuantile(1.0), 0.0);
}

// --- Keyness scoring --------------------------------------------------------------------------

constexpr auto LL2 = zz::KeynessMeasure::LogLikelihood2Term;
constexpr auto LL4 = zz::KeynessMeasure::LogLikelihood4Term;

// The 15 occurrences of "w" over 50 and 100 tokens give expected counts of 5 and 10. The two-term
// form is 2 * (10 ln(10/5) + 5 ln(5/10)) = 6.93. The four-term form also counts the other tokens,
// 40 and 95 against an expected 45 and 90, which adds 0.85 and gives 7.78.
TEST(CalcKeyness, MeasureSelectsTheForm)
{
    const auto tar = counts({{"w", 10}});
    const auto ref = counts({{"w", 5}});
    const std::pair<zz::KeynessMeasure, double> cases[] = {{LL2, 6.931471805599453}, {LL4, 7.781600994441173}};
    for (const auto& [measure, expected] : cases) {
        zz::OrderedMap<double> keywords;
        ASSERT_TRUE(zz::calcKeyness(tar, ref, 50, 100, measure, std::nullopt, keywords).ok());
        EXPECT_EQ(keywords.get("w"), expected) << zz::settingLabel(measure);
    }
}

TEST(CalcKeyness, QualifiesOnlyAboveTheThresholdAndInThePositiveDirection)
{
    // r1 = 100, r2 = 200: "up" is above, "same" equal to, "down" below its reference share,
    // "new" absent from the reference.
    const auto tar = counts({{"up", 10}, {"down", 1}, {"same", 10}, {"new", 5}});
    const auto ref = counts({{"up", 5}, {"down", 20}, {"same", 20}});
    const zz::KeynessMeasure twoTerm = LL2;

    zz::OrderedMap<double> all;
    ASSERT_TRUE(zz::calcKeyness(tar, ref, 100, 200, twoTerm, std::nullopt, all).ok());
    // Without a threshold even a keyness of 0 qualifies, but never the negative direction.
    ASSERT_EQ(all.size(), 3u);
    // The keywords follow the order of the target counts, with "down" left out: its share is 1/100
    // against 20/200.
    EXPECT_EQ(entriesOf(all)[0].first, "up");
    EXPECT_EQ(entriesOf(all)[1], (std::pair<std::string, double> {"same", 0.0}));
    // "new" has 5 occurrences in all, of which 5 * 100 / 300 are expected in the target, so its
    // keyness is 2 * 5 * ln 3 = 10.986. The reference count of zero adds nothing.
    EXPECT_EQ(entriesOf(all)[2], (std::pair<std::string, double> {"new", 10.986122886681098}));

    // A keyness equal to the critical value does not qualify; just below it does.
    const double g2 = all.get("new");
    zz::OrderedMap<double> atThreshold;
    // The score just computed serves as the threshold, so the two numbers are equal to the last
    // bit and the comparison has to be strictly greater.
    ASSERT_TRUE(zz::calcKeyness(tar, ref, 100, 200, twoTerm, g2, atThreshold).ok());
    EXPECT_FALSE(atThreshold.contains("new"));
    zz::OrderedMap<double> belowThreshold;
    // std::nextafter gives the largest double below g2, the closest threshold that "new" can still
    // pass.
    ASSERT_TRUE(zz::calcKeyness(tar, ref, 100, 200, twoTerm, std::nextafter(g2, 0.0), belowThreshold).ok());
    EXPECT_TRUE(belowThreshold.contains("new"));
    // With a threshold set, the keyness of 0 that was enough without one no longer qualifies.
    EXPECT_FALSE(belowThreshold.contains("same"));
}

TEST(CalcKeyness, KeepsTheHighestKeynessAndThePlaceAcrossPasses)
{
    // The map stands for the result of an earlier pass. A second pass may raise a value or append
    // a keyword, but it never lowers, moves or removes an entry.
    zz::OrderedMap<double> keywords;
    keywords.set("earlier", 12.0); // qualified with 12.0 in the first pass
    keywords.set("rising", 1.0);
    keywords.set("gone", 50.0);

    // Second pass: "earlier" scores 10.99 (lower), "rising" 10.99 (higher), "gone" is now less
    // frequent in the target than in the reference, "fresh" qualifies for the first time.
    const auto tar = counts({{"fresh", 5}, {"gone", 1}, {"rising", 5}, {"earlier", 5}});
    const auto ref = counts({{"gone", 20}});
    ASSERT_TRUE(zz::calcKeyness(tar, ref, 100, 200, LL2, 3.841459, keywords).ok());

    // "fresh" comes first in the target but last here, because new keywords go behind those
    // already present. "gone" keeps its 50.0, since a type that does not qualify leaves its old
    // entry alone.
    const std::vector<std::pair<std::string, double>> expected
        = {{"earlier", 12.0}, {"rising", 10.986122886681098}, {"gone", 50.0}, {"fresh", 10.986122886681098}};
    EXPECT_EQ(entriesOf(keywords), expected);
}

TEST(CalcKeyness, EmptyReferenceCorpusFailsNamingTheType)
{
    zz::OrderedMap<double> keywords;
    const auto status = zz::calcKeyness(counts({{"w", 3}}), {}, 3, 0, LL4, std::nullopt, keywords);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().code, zz::ErrorCode::DivisionByZero);
    // The detail must quote the type being scored when the division failed, so that the message
    // points to it.
    EXPECT_NE(status.error().detail.find("\"w\""), std::string::npos) << status.error().detail;

    // Nothing to score, nothing to divide.
    EXPECT_TRUE(zz::calcKeyness({}, {}, 0, 0, LL4, std::nullopt, keywords).ok());
    // The map is shared by both calls, so this also shows that the failed one added nothing.
    EXPECT_TRUE(keywords.empty());
}

// Enough types to be scored on several threads: the same keywords, values and order as on one,
// also over keywords of an earlier pass, and the same failure, named at the first type.
TEST(CalcKeyness, SeveralThreadsScoreAsOneDoes)
{
    zz::TypeCounts tar, ref;
    std::int64_t tarTotal = 0, refTotal = 0;
    for (int i = 0; i < 30000; ++i) {
        // The names come out scrambled yet distinct: 7919 and 30011 have no common factor and i
        // stays below 30011, so no remainder repeats. Each type is therefore set once and the
        // totals match the counts.
        std::string type = std::to_string(i * 7919 % 30011);
        type.insert(0, 1, 't');
        // Target counts run from 1 to 13 and reference counts from 0 to 16, so about one type in
        // 17 is missing from the reference.
        const std::int64_t inTarget = 1 + i % 13, inReference = (i * 31) % 17;
        tar.set(type, inTarget);
        tarTotal += inTarget;
        if (inReference > 0) {
            ref.set(type, inReference);
            refTotal += inReference;
        }
    }
    for (const std::optional<double> threshold : {std::optional<double>(), std::optional<double>(3.841459)}) {
        zz::OrderedMap<double> one, several;
        // Both maps start with the same earlier keywords. "t5" is a target type whose old value no
        // new score reaches, and "absent" is not in the target, so merging has to keep the place
        // and value of both.
        for (zz::OrderedMap<double>* keywords : {&one, &several}) {
            keywords->set("t5", 1e9);
            keywords->set("absent", 1.0);
        }
        ASSERT_TRUE(zz::calcKeyness(tar, ref, tarTotal, refTotal, LL4, threshold, one, 1).ok());
        ASSERT_TRUE(zz::calcKeyness(tar, ref, tarTotal, refTotal, LL4, threshold, several, 3).ok());
        // Guards against two nearly empty maps passing as equal.
        EXPECT_GT(one.size(), 1000u);
        EXPECT_EQ(entriesOf(several), entriesOf(one));
    }
    for (const unsigned threads : {1u, 3u}) {
        zz::OrderedMap<double> keywords;
        // With a reference total of 0 the very first type already fails. When the work is split, a
        // later type may fail sooner on another thread, but the error must still name the type at
        // index 0.
        const auto status = zz::calcKeyness(tar, ref, tarTotal, 0, LL4, std::nullopt, keywords, threads);
        ASSERT_FALSE(status.ok());
        std::string named = "\"";
        named += tar.keyAt(0);
        named += '"';
        EXPECT_NE(status.error().detail.find(named), std::string::npos) << status.error().detail;
        // No thread's partial scores may reach the caller's map when the call fails.
        EXPECT_TRUE(keywords.empty());
    }
}

// The whole target corpus is 20 tokens of "a"; half of the 20 reference tokens are "a".
TEST(CalcKeyness, SingleTypeTargetQualifiesButHasNoOddsRatio)
{
    const auto tar = counts({{"a", 20}});
    const auto ref = counts({{"a", 10}, {"b", 10}});
    const auto threshold = zz::keywordThreshold(KeynessThreshold::P05, tar.size());
    ASSERT_TRUE(threshold.ok());

    zz::OrderedMap<double> keywords;
    // The dereference yields the optional critical value inside the result, which is the form
    // calcKeyness takes.
    ASSERT_TRUE(zz::calcKeyness(tar, ref, 20, 20, LL4, *threshold, keywords).ok());
    // The expected counts of "a" are 15 and 15, and those of the other tokens 5 and 5. The sum 2 *
    // (20 ln(20/15) + 10 ln(10/15) + 10 ln(10/5)) is 17.26, and the zero count of other target
    // tokens adds nothing.
    EXPECT_EQ(entriesOf(keywords), (std::vector<std::pair<std::string, double>> {{"a", 17.26092434710685}}));

    zz::OrderedMap<double> effects;
    // The odds in the target would be 20 / (20 - 20). A type can thus qualify by keyness and still
    // make the effect step fail.
    const auto status = zz::calcEffect(tar, ref, 20, 20, zz::EffectMeasure::OR, keywords, effects);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().code, zz::ErrorCode::DivisionByZero);
    EXPECT_EQ(status.error().description, "Division by zero in Odds Ratio");
}

// --- Effect scoring ---------------------------------------------------------------------------

TEST(CalcEffect, EachMeasureSelectsItsFunction)
{
    const auto tar = counts({{"w", 10}});
    const auto ref = counts({{"w", 5}});
    zz::OrderedMap<double> keywords;
    keywords.set("w", 7.78);
    // The values stand in the order of EFFECT_MEASURES.entries and are matched by position. The
    // relative frequencies are 0.2 and 0.05, so 4.0 is their ratio, 0.15 their difference, and
    // 4.75 is the odds ratio (10/40) / (5/95).
    const double expected[] = {4.0, 0.15000000000000002, 0.6, 0.6521739130434783, 300.0, 0.3076923076923077, 2.0, 4.75,
                               2.0, 0.31697879856108035};
    const auto& measures = zz::EFFECT_MEASURES.entries;
    // A measure added to the table stops the build here until its expected value is added as well.
    static_assert(std::size(expected) == measures.size());
    for (std::size_t i = 0; i < measures.size(); ++i) {
        zz::OrderedMap<double> effects;
        ASSERT_TRUE(zz::calcEffect(tar, ref, 50, 100, measures[i].value, keywords, effects).ok());
        EXPECT_EQ(effects.get("w"), expected[i]) << measures[i].label;
    }
}

TEST(CalcEffect, KeepsTheHighestEffectAndAppendsInKeywordOrder)
{
    const auto tar = counts({{"low", 8}, {"high", 8}, {"new", 8}});
    const auto ref = counts({{"low", 1}, {"high", 1}});
    zz::OrderedMap<double> keywords;
    keywords.set("new", 1.0);
    keywords.set("high", 1.0);
    keywords.set("low", 1.0);
    zz::OrderedMap<double> effects;
    effects.set("low", 3.0); // the new RRF 8 is higher: replaced
    effects.set("high", 20.0); // 8 is lower: kept

    ASSERT_TRUE(zz::calcEffect(tar, ref, 100, 100, zz::EffectMeasure::RRF, keywords, effects).ok());
    // Entries already in effects keep their places, and "new" goes to the end although it is the
    // first keyword. Its 16.0 is 0.08 / 0.005, so the missing reference count enters the ratio as
    // 0.5 in 100.
    const std::vector<std::pair<std::string, double>> expected = {{"low", 8.0}, {"high", 20.0}, {"new", 16.0}};
    EXPECT_EQ(entriesOf(effects), expected);
}

// A value cast from an integer outside the tables fails before anything is scored.
TEST(Scoring, ValuesOutsideTheTablesFailWithInvalidSetting)
{
    const auto tar = counts({{"w", 10}});
    const auto ref = counts({{"w", 5}});
    zz::OrderedMap<double> keywords;
    keywords.set("w", 1.0);
    zz::OrderedMap<double> effects;
    // The same three integers are cast to each of the three enums, so they must stay outside all
    // of those tables. A table that grows to include 15 needs another number here.
    for (const int bad : {-1, 15, 99}) {
        const auto t = zz::keywordThreshold(static_cast<KeynessThreshold>(bad), 10);
        ASSERT_FALSE(t.ok()) << bad;
        EXPECT_EQ(t.error().code, zz::ErrorCode::InvalidSetting);
        EXPECT_EQ(t.error().description, "Unknown significance threshold: " + std::to_string(bad));

        // A fresh map for each value, so that a score written before the setting was checked would
        // show up.
        zz::OrderedMap<double> scored;
        const auto k = zz::calcKeyness(tar, ref, 50, 100, static_cast<zz::KeynessMeasure>(bad), std::nullopt, scored);
        ASSERT_FALSE(k.ok()) << bad;
        EXPECT_EQ(k.error().description, "Unknown keyness statistic: " + std::to_string(bad));
        EXPECT_TRUE(scored.empty());

        // keywords holds a type that could be scored, so the shared effects map would not stay
        // empty if the measure were checked too late.
        const auto e = zz::calcEffect(tar, ref, 50, 100, static_cast<zz::EffectMeasure>(bad), keywords, effects);
        ASSERT_FALSE(e.ok()) << bad;
        EXPECT_EQ(e.error().code, zz::ErrorCode::InvalidSetting);
        EXPECT_EQ(e.error().description, "Unknown effect-size measure: " + std::to_string(bad));
        // The detail lists the valid labels, and one of them is enough to show that the list is
        // there.
        EXPECT_NE(e.error().detail.find("\"Odds Ratio\""), std::string::npos) << e.error().detail;
    }
    EXPECT_TRUE(effects.empty());
}

} // namespace
