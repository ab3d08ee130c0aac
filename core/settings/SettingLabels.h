// The choices of a run as enumerations, with one table per setting of its labels: the text of the
// window's list, the batch tool's short name, the default and, for thresholds, the p-value. The
// window, the batch tool and the engine all read these tables; nothing else spells a label. Plain
// constants, safe on any thread.
#pragma once

#include "common/Error.h"
#include "formats/AnnotatedTokens.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace zz {

// Where the keywords come from; the values are the window's tab indexes.
enum class AnalysisMode {
    ReferenceCorpus = 0,
    KeywordList = 1,
};

enum class KeynessMeasure {
    LogLikelihood4Term,
    LogLikelihood2Term,
};

enum class KeynessThreshold {
    P05Bonferroni,
    P05,
    P01Bonferroni,
    P01,
    P001Bonferroni,
    P001,
    P0001Bonferroni,
    P0001,
    P00001,
    P000001,
    None,
    P05Holm,
    P01Holm,
    P05FDR,
    P01FDR,
};

// How a threshold's p-value is spread over its family of tests (every distinct target type; for
// negative keywords every type of either corpus).
enum class Correction {
    None,
    Bonferroni, // p divided by the family's size
    Holm, // Holm's step-down: the same family-wise error as Bonferroni, with more power
    FDR, // Benjamini and Hochberg: the false-discovery rate at p
};

// Named after the operations of EffectMeasures.
enum class EffectMeasure {
    RRF,
    DRF,
    DifferenceCoefficientRel,
    YulesQ,
    DIFF,
    DICE,
    MU,
    OR,
    LOG_RATIO,
    LRC,
};

// What keyness counts: a type's tokens against each corpus's tokens, or the files holding it
// against each corpus's files (text-dispersion keyness).
enum class KeynessBasis {
    Tokens,
    Texts,
};

// How the words of a text are found: by the token definition (a regular expression), or by
// Unicode's word boundaries, which know the scripts written without spaces.
enum class WordMode {
    RegularExpression,
    UnicodeWords,
};

// What the run counts as a unit: words, or sequences of 2 to N consecutive tokens within a line,
// all lengths in one list (see SequenceLengths).
enum class CountingUnit {
    Words,
    Sequences2,
    Sequences2To3,
    Sequences2To4,
    Sequences2To5,
};

// The keyword table's columns, in their order.
enum class SortSection {
    Keyword,
    Freq,
    Keyness,
    EffectSize,
};

template <class E>
struct SettingLabel
{
    E value;
    std::string_view label; // the window's text, compared as exact text
    std::string_view shortName; // the batch tool's option value
};

struct KeynessLabel
{
    KeynessMeasure value;
    std::string_view label;
    std::string_view shortName;
    std::string_view form; // the selector of KeynessMeasures::LL
};

struct ThresholdLabel
{
    KeynessThreshold value;
    std::string_view label;
    std::string_view shortName;
    std::optional<double> p; // no value: no threshold at all, not an infinitely strict one
    Correction correction = Correction::None;
};

template <class Entry, std::size_t N>
struct SettingTable
{
    std::string_view what; // the setting's name in messages
    decltype(Entry::value) defaultValue;
    std::array<Entry, N> entries; // in the window's order, which is the enumeration's
};

inline constexpr SettingTable<SettingLabel<AnalysisMode>, 2> ANALYSIS_MODES {
    "analysis mode",
    AnalysisMode::ReferenceCorpus,
    {{
        {AnalysisMode::ReferenceCorpus, "Reference Corpus", "reference"},
        {AnalysisMode::KeywordList, "Key word list(s)", "keywords"},
    }},
};

inline constexpr SettingTable<KeynessLabel, 2> KEYNESS_MEASURES {
    "keyness statistic",
    KeynessMeasure::LogLikelihood4Term,
    {{
        {KeynessMeasure::LogLikelihood4Term, "Log Likelihood (4-term)", "ll4", "LL4"},
        {KeynessMeasure::LogLikelihood2Term, "Log Likelihood (2-term)", "ll2", "LL2"},
    }},
};

inline constexpr SettingTable<ThresholdLabel, 15> KEYNESS_THRESHOLDS {
    "significance threshold",
    KeynessThreshold::P05Bonferroni,
    {{
        {KeynessThreshold::P05Bonferroni, "0.05 + Bonferroni", "0.05+bonferroni", 0.05, Correction::Bonferroni},
        {KeynessThreshold::P05, "0.05", "0.05", 0.05},
        {KeynessThreshold::P01Bonferroni, "0.01 + Bonferroni", "0.01+bonferroni", 0.01, Correction::Bonferroni},
        {KeynessThreshold::P01, "0.01", "0.01", 0.01},
        {KeynessThreshold::P001Bonferroni, "0.001 + Bonferroni", "0.001+bonferroni", 0.001, Correction::Bonferroni},
        {KeynessThreshold::P001, "0.001", "0.001", 0.001},
        {KeynessThreshold::P0001Bonferroni, "0.0001 + Bonferroni", "0.0001+bonferroni", 0.0001, Correction::Bonferroni},
        {KeynessThreshold::P0001, "0.0001", "0.0001", 0.0001},
        {KeynessThreshold::P00001, "0.00001", "0.00001", 0.00001},
        {KeynessThreshold::P000001, "0.000001", "0.000001", 0.000001},
        {KeynessThreshold::None, "0.0", "none", std::nullopt},
        // Added after the list the stored settings and the logs of earlier runs know.
        {KeynessThreshold::P05Holm, "0.05 + Holm", "0.05+holm", 0.05, Correction::Holm},
        {KeynessThreshold::P01Holm, "0.01 + Holm", "0.01+holm", 0.01, Correction::Holm},
        {KeynessThreshold::P05FDR, "0.05 + FDR", "0.05+fdr", 0.05, Correction::FDR},
        {KeynessThreshold::P01FDR, "0.01 + FDR", "0.01+fdr", 0.01, Correction::FDR},
    }},
};

inline constexpr SettingTable<SettingLabel<EffectMeasure>, 10> EFFECT_MEASURES {
    "effect-size measure",
    EffectMeasure::RRF,
    {{
        {EffectMeasure::RRF, "Ratio of relative frequencies (RRF)", "rrf"},
        {EffectMeasure::DRF, "Diff of relative frequencies (DRF)", "drf"},
        {EffectMeasure::DifferenceCoefficientRel, "Difference Coefficient (Relative)", "dcr"},
        {EffectMeasure::YulesQ, "Yule's Q", "yulesq"},
        {EffectMeasure::DIFF, "%Diff", "diff"},
        {EffectMeasure::DICE, "Dice coefficient", "dice"},
        {EffectMeasure::MU, "MU", "mu"},
        {EffectMeasure::OR, "Odds Ratio", "or"},
        {EffectMeasure::LOG_RATIO, "Log Ratio", "logratio"},
        {EffectMeasure::LRC, "Log Ratio (conservative)", "lrc"},
    }},
};

inline constexpr SettingTable<SettingLabel<SortSection>, 4> SORT_SECTIONS {
    "sort key",
    SortSection::EffectSize,
    {{
        {SortSection::Keyword, "keyword", "keyword"},
        {SortSection::Freq, "freq", "freq"},
        {SortSection::Keyness, "keyness", "keyness"},
        {SortSection::EffectSize, "effect_size", "effect_size"},
    }},
};

inline constexpr SettingTable<SettingLabel<KeynessBasis>, 2> KEYNESS_BASES {
    "keyness basis",
    KeynessBasis::Tokens,
    {{
        {KeynessBasis::Tokens, "Tokens", "tokens"},
        {KeynessBasis::Texts, "Texts", "texts"},
    }},
};

inline constexpr SettingTable<SettingLabel<CountingUnit>, 5> COUNTING_UNITS {
    "unit",
    CountingUnit::Words,
    {{
        {CountingUnit::Words, "Words", "1"},
        {CountingUnit::Sequences2, "2-word sequences", "2"},
        {CountingUnit::Sequences2To3, "2 to 3 word sequences", "2-3"},
        {CountingUnit::Sequences2To4, "2 to 4 word sequences", "2-4"},
        {CountingUnit::Sequences2To5, "2 to 5 word sequences", "2-5"},
    }},
};

inline constexpr SettingTable<SettingLabel<WordMode>, 2> WORD_MODES {
    "token mode",
    WordMode::RegularExpression,
    {{
        {WordMode::RegularExpression, "Regular expression", "regex"},
        {WordMode::UnicodeWords, "Unicode words", "unicode"},
    }},
};

inline constexpr SettingTable<SettingLabel<CorpusFormat>, 6> CORPUS_FORMATS {
    "corpus format",
    CorpusFormat::Plain,
    {{
        {CorpusFormat::Plain, "Plain text", "plain"},
        {CorpusFormat::Xml, "XML / HTML", "xml"},
        {CorpusFormat::Vertical, "Vertical (one token per line)", "vertical"},
        {CorpusFormat::Conllu, "CoNLL-U", "conllu"},
        {CorpusFormat::Tagged, "Tagged text", "tagged"},
        {CorpusFormat::Documents, "Documents", "documents"},
    }},
};

inline constexpr SettingTable<SettingLabel<TokenLayer>, 4> TOKEN_LAYERS {
    "token layer",
    TokenLayer::Word,
    {{
        {TokenLayer::Word, "Word form", "word"},
        {TokenLayer::Lemma, "Lemma", "lemma"},
        {TokenLayer::Tag, "Tag", "tag"},
        {TokenLayer::LemmaTag, "Lemma and tag", "lemma_tag"},
    }},
};

// The table of each setting, found by its enumeration.
constexpr const auto& settingTable(AnalysisMode)
{
    return ANALYSIS_MODES;
}
constexpr const auto& settingTable(KeynessMeasure)
{
    return KEYNESS_MEASURES;
}
constexpr const auto& settingTable(KeynessThreshold)
{
    return KEYNESS_THRESHOLDS;
}
constexpr const auto& settingTable(EffectMeasure)
{
    return EFFECT_MEASURES;
}
constexpr const auto& settingTable(SortSection)
{
    return SORT_SECTIONS;
}
constexpr const auto& settingTable(KeynessBasis)
{
    return KEYNESS_BASES;
}
constexpr const auto& settingTable(CountingUnit)
{
    return COUNTING_UNITS;
}
constexpr const auto& settingTable(WordMode)
{
    return WORD_MODES;
}
constexpr const auto& settingTable(CorpusFormat)
{
    return CORPUS_FORMATS;
}
constexpr const auto& settingTable(TokenLayer)
{
    return TOKEN_LAYERS;
}

template <class E>
constexpr const auto& settingTableOf()
{
    return settingTable(E {});
}

// Whether value is one of the table's: a value cast from an arbitrary integer need not be.
template <class E>
constexpr bool isKnownSetting(E value)
{
    const auto& entries = settingTableOf<E>().entries;
    const auto index = static_cast<std::size_t>(static_cast<std::underlying_type_t<E>>(value));
    return index < entries.size() && entries[index].value == value;
}

// The table's entry of value, which must be known (see isKnownSetting).
template <class E>
constexpr const auto& settingEntry(E value)
{
    return settingTableOf<E>().entries[static_cast<std::size_t>(value)];
}

template <class E>
constexpr E defaultSetting()
{
    return settingTableOf<E>().defaultValue;
}

namespace detail {
// The two texts an entry is looked up by.
struct ByLabel
{
    template <class Entry>
    constexpr std::string_view operator()(const Entry& entry) const
    {
        return entry.label;
    }
};
struct ByShortName
{
    template <class Entry>
    constexpr std::string_view operator()(const Entry& entry) const
    {
        return entry.shortName;
    }
};

template <class E, class By>
constexpr std::optional<E> settingWith(std::string_view text)
{
    for (const auto& entry : settingTableOf<E>().entries)
        if (By {}(entry) == text)
            return entry.value;
    return std::nullopt;
}

template <class E, class By>
constexpr std::string_view textOfSetting(E value)
{
    return isKnownSetting(value) ? By {}(settingEntry(value)) : std::string_view {};
}

template <class E, class By>
std::string joinedSettingTexts(std::string_view quote)
{
    std::string joined;
    for (const auto& entry : settingTableOf<E>().entries)
        joined += (joined.empty() ? "" : ", ") + std::string(quote) + std::string(By {}(entry)) + std::string(quote);
    return joined;
}
} // namespace detail

// The value whose label is exactly label; no value for any other text.
template <class E>
constexpr std::optional<E> settingFromLabel(std::string_view label)
{
    return detail::settingWith<E, detail::ByLabel>(label);
}

// The value whose short name is exactly name; no value for any other text.
template <class E>
constexpr std::optional<E> settingFromShortName(std::string_view name)
{
    return detail::settingWith<E, detail::ByShortName>(name);
}

// The label of value; the empty text for a value outside the table.
template <class E>
constexpr std::string_view settingLabel(E value)
{
    return detail::textOfSetting<E, detail::ByLabel>(value);
}

// The short name of value; the empty text for a value outside the table.
template <class E>
constexpr std::string_view settingShortName(E value)
{
    return detail::textOfSetting<E, detail::ByShortName>(value);
}

// The valid values for a message, in the table's order: the labels quoted (they hold spaces),
// "\"a\", \"b\"", or the short names as typed, "a, b".
template <class E>
std::string validSettingLabels()
{
    return detail::joinedSettingTexts<E, detail::ByLabel>("\"");
}

template <class E>
std::string validSettingShortNames()
{
    return detail::joinedSettingTexts<E, detail::ByShortName>("");
}

// Ok for a known value; otherwise InvalidSetting, naming the number and the valid labels.
template <class E>
Status checkSetting(E value)
{
    if (isKnownSetting(value))
        return Ok {};
    const std::string what(settingTableOf<E>().what);
    return Error {ErrorCode::InvalidSetting,
                  "Unknown " + what + ": " + std::to_string(static_cast<std::underlying_type_t<E>>(value)),
                  "The " + what + " must be one of " + validSettingLabels<E>() + "."};
}

namespace detail {
template <class Table>
constexpr bool inEnumerationOrder(const Table& table)
{
    for (std::size_t i = 0; i < table.entries.size(); ++i)
        if (static_cast<std::size_t>(table.entries[i].value) != i)
            return false;
    return true;
}
} // namespace detail

// settingEntry() finds an entry by its value's place.
static_assert(detail::inEnumerationOrder(ANALYSIS_MODES));
static_assert(detail::inEnumerationOrder(KEYNESS_MEASURES));
static_assert(detail::inEnumerationOrder(KEYNESS_THRESHOLDS));
static_assert(detail::inEnumerationOrder(EFFECT_MEASURES));
static_assert(detail::inEnumerationOrder(SORT_SECTIONS));

} // namespace zz
