/*
 * Checks the tables that tie each settings enum to its labels and short names, and the defaults
 * built on them. Two typed tests run over every enum in one type list: values in the table must
 * convert to both texts and back, and integers outside it must be refused. The remaining tests pin
 * exact texts, the default settings, the p-values of the thresholds and the lists of valid values
 * used in messages. A new entry in a listed table is covered by itself, while a new enum has to be
 * added to the list.
 */
#include "settings/AnalysisSettings.h"
#include "settings/SettingLabels.h"

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <type_traits>

namespace {

template <class E>
class SettingTable : public ::testing::Test
{
};

using Settings = ::testing::Types<zz::AnalysisMode, zz::KeynessMeasure, zz::KeynessThreshold, zz::EffectMeasure,
                                  zz::SortSection, zz::KeynessBasis, zz::CountingUnit, zz::WordMode>;
// Every TYPED_TEST below is instantiated once for each of the eight enums, with TypeParam as the
// enum.
TYPED_TEST_SUITE(SettingTable, Settings);

// Every value goes to its label and short name and back, and no two values share either.
TYPED_TEST(SettingTable, EveryValueRoundTripsThroughLabelAndShortName)
{
    using E = TypeParam;
    std::set<std::string_view> labels, shortNames;
    for (const auto& entry : zz::settingTableOf<E>().entries) {
        const E value = entry.value;
        EXPECT_TRUE(zz::isKnownSetting(value));
        // The lookup returns an optional, so an unknown label compares unequal to the value and
        // fails the check without being dereferenced.
        EXPECT_EQ(zz::settingFromLabel<E>(zz::settingLabel(value)), value) << entry.label;
        EXPECT_EQ(zz::settingFromShortName<E>(zz::settingShortName(value)), value) << entry.shortName;
        EXPECT_FALSE(entry.label.empty());
        EXPECT_FALSE(entry.shortName.empty());
        // insert reports false in second when the text is already in the set, which is how a
        // duplicate is found.
        EXPECT_TRUE(labels.insert(entry.label).second) << entry.label;
        EXPECT_TRUE(shortNames.insert(entry.shortName).second) << entry.shortName;
        EXPECT_TRUE(zz::checkSetting(value).ok());
    }
    EXPECT_TRUE(zz::isKnownSetting(zz::defaultSetting<E>()));
}

// A value cast from an integer outside the table has no label, and the engine refuses it.
TYPED_TEST(SettingTable, ValuesOutsideTheTableAreUnknown)
{
    using E = TypeParam;
    using Int = std::underlying_type_t<E>;
    // The size of the table is the first integer past its end as long as the values count up from
    // 0 without gaps. An enum that skipped a number could make it a known value and fail this
    // test.
    for (const Int bad : {Int(-1), static_cast<Int>(zz::settingTableOf<E>().entries.size()), Int(1000)}) {
        const E value = static_cast<E>(bad);
        EXPECT_FALSE(zz::isKnownSetting(value)) << bad;
        // An unknown value gives empty text here. That cannot be mistaken for an entry, since the
        // test above requires every label and short name to be non-empty.
        EXPECT_EQ(zz::settingLabel(value), "") << bad;
        EXPECT_EQ(zz::settingShortName(value), "") << bad;
        const zz::Status status = zz::checkSetting(value);
        ASSERT_FALSE(status.ok()) << bad;
        EXPECT_EQ(status.error().code, zz::ErrorCode::InvalidSetting);
        EXPECT_NE(status.error().detail.find(zz::validSettingLabels<E>()), std::string::npos);
    }
}

// Labels and short names are exact texts: near misses are unknown, not some default.
TEST(SettingLabels, NearMissesAreUnknown)
{
    EXPECT_FALSE(zz::settingFromLabel<zz::KeynessMeasure>("Log likelihood (2-term)"));
    EXPECT_FALSE(zz::settingFromLabel<zz::KeynessMeasure>(""));
    EXPECT_FALSE(zz::settingFromShortName<zz::KeynessMeasure>("LL2"));
    // The lookup neither trims nor ignores case: "0.05 " fails for its trailing space.
    for (const char* text : {"0.5", "", "0.05 ", "0.00001 + Bonferroni", "none", "Log Likelihood (4-term)"})
        EXPECT_FALSE(zz::settingFromLabel<zz::KeynessThreshold>(text)) << '"' << text << '"';
    // "0.0" is the label of the threshold None, not its short name, so the two kinds of text must
    // not stand in for each other.
    EXPECT_FALSE(zz::settingFromShortName<zz::KeynessThreshold>("0.0"));
    EXPECT_FALSE(zz::settingFromLabel<zz::EffectMeasure>("Odds ratio"));
    EXPECT_FALSE(zz::settingFromShortName<zz::EffectMeasure>("RRF"));
    EXPECT_FALSE(zz::settingFromShortName<zz::SortSection>("effect"));
    EXPECT_FALSE(zz::settingFromShortName<zz::AnalysisMode>("keyword"));
}

// The object is default-constructed, so this pins the initial values of AnalysisSettings. Changing
// a default or rewording its label has to be matched here.
TEST(SettingLabels, DefaultsAreTheWindowsFirstChoices)
{
    const zz::AnalysisSettings s;
    EXPECT_EQ(s.tabIndex, zz::AnalysisMode::ReferenceCorpus);
    EXPECT_EQ(static_cast<int>(zz::AnalysisMode::KeywordList), 1); // the window's tab index
    EXPECT_EQ(zz::settingLabel(s.keyness_measure), "Log Likelihood (4-term)");
    EXPECT_EQ(zz::settingLabel(s.threshold), "0.05 + Bonferroni");
    EXPECT_EQ(zz::settingLabel(s.effect_measure), "Ratio of relative frequencies (RRF)");
    EXPECT_EQ(zz::settingShortName(s.sort_section), "effect_size");
    EXPECT_TRUE(s.reverse_order);
    EXPECT_EQ(zz::settingLabel(s.unit), "Words");
    EXPECT_EQ(zz::settingLabel(s.words), "Regular expression");
    EXPECT_TRUE(zz::sequenceLengths(s.unit).words());
    // The defaults must pass the check of the whole settings object, not only that of each single
    // value.
    EXPECT_TRUE(zz::checkSettings(s).ok());
}

// Each threshold's p-value and correction are those its label names; "0.0" is no threshold.
TEST(SettingLabels, ThresholdsCarryThePValueOfTheirLabel)
{
    for (const zz::ThresholdLabel& t : zz::KEYNESS_THRESHOLDS.entries) {
        const std::string label(t.label);
        // Searches the label for a correction's suffix. The expected correction thus comes from
        // the visible text, independently of the field it is compared with.
        const auto named = [&label](const char* suffix) {
            return label.find(suffix) != std::string::npos;
        };
        const zz::Correction expected = named(" + Bonferroni") ? zz::Correction::Bonferroni
            : named(" + Holm")                                 ? zz::Correction::Holm
            : named(" + FDR")                                  ? zz::Correction::FDR
                                                               : zz::Correction::None;
        EXPECT_EQ(t.correction, expected) << label;
        // None has to be handled before the number is parsed: its label reads as 0, but the entry
        // carries no p-value at all.
        if (t.value == zz::KeynessThreshold::None) {
            EXPECT_EQ(label, "0.0");
            EXPECT_FALSE(t.p.has_value());
            continue;
        }
        ASSERT_TRUE(t.p.has_value()) << label;
        // std::stod reads the leading number and stops at the first character that does not fit,
        // so "0.05 + Bonferroni" gives 0.05.
        EXPECT_EQ(*t.p, std::stod(label)) << label;
    }
}

// Labels are quoted because they contain spaces and brackets, while short names are listed bare.
// Both lists are pinned with their order and separators, so reordering a table changes the
// messages and fails here.
TEST(SettingLabels, ValidValuesForMessages)
{
    EXPECT_EQ(zz::validSettingLabels<zz::KeynessMeasure>(), "\"Log Likelihood (4-term)\", \"Log Likelihood (2-term)\"");
    EXPECT_EQ(zz::validSettingShortNames<zz::SortSection>(), "keyword, freq, keyness, effect_size");
}

} // namespace
