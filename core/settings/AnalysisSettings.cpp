/*
 * Derives from the run's settings what the readers of its files need, and refuses invalid settings
 * before any file is read. tokenRules() picks out the part that decides the tokens;
 * makeTokenizer() and formatChoice() work from those rules alone, so a reader that holds them
 * after the run needs no other settings.
 */
#include "settings/AnalysisSettings.h"

#include <cmath>
#include <utility>

namespace zz {

SequenceLengths sequenceLengths(CountingUnit unit)
{
    // There is no default case: a unit added without a case of its own would be counted as single
    // words, {1, 1}.
    switch (unit) {
        case CountingUnit::Words:
            break;
        case CountingUnit::Sequences2:
            return {2, 2};
        case CountingUnit::Sequences2To3:
            return {2, 3};
        case CountingUnit::Sequences2To4:
            return {2, 4};
        case CountingUnit::Sequences2To5:
            return {2, 5};
    }
    return {1, 1};
}

TokenRules tokenRules(const AnalysisSettings& settings)
{
    // Filled by position, so the order must follow the members of TokenRules. The format is the
    // target's; the reference corpus's format is not carried.
    return TokenRules {settings.tokenDef, settings.ignoreCase,   settings.words,
                       settings.unit,     settings.targetFormat, settings.layers};
}

FormatChoice formatChoice(const TokenRules& rules)
{
    return FormatChoice {rules.format, rules.layers};
}

Tokenizer makeTokenizer(const TokenRules& rules)
{
    Tokenizer tokenizer(rules.tokenDef, rules.ignoreCase);
    tokenizer.setUnicodeWords(rules.words == WordMode::UnicodeWords);
    tokenizer.setSequences(sequenceLengths(rules.unit));
    return tokenizer;
}

Status checkSettings(const AnalysisSettings& settings)
{
    // All the checks run before the loop starts, and the first failure in this order is returned.
    // s is a copy, because the elements of the list are const and the error is moved out of it.
    for (Status s :
         {checkSetting(settings.tabIndex), checkSetting(settings.keyness_measure), checkSetting(settings.threshold),
          checkSetting(settings.effect_measure), checkSetting(settings.sort_section), checkSetting(settings.basis),
          checkSetting(settings.unit), checkSetting(settings.words), checkSetting(settings.targetFormat),
          checkSetting(settings.referenceFormat), checkSetting(settings.layers.layer)}) {
        if (!s) {
            Error error = std::move(s).error();
            error.detail += "\nFound while checking the settings, before any file was read.";
            return error;
        }
    }
    const std::string before = "Found while checking the settings, before any file was read.";
    if (settings.minRange < 1)
        return Error {ErrorCode::InvalidSetting, "Invalid minimum range: " + std::to_string(settings.minRange),
                      "The minimum range is a number of files, at least 1.\n" + before};
    // An unset minimum passes; a set one must be neither NaN nor infinite, as no effect size
    // compares as below NaN and the filter would do nothing.
    if (settings.minEffect && !std::isfinite(*settings.minEffect))
        return Error {ErrorCode::InvalidSetting, "Invalid minimum effect size: not a finite number",
                      "The minimum effect size must be a finite number.\n" + before};
    if (settings.rarefySample < 0)
        return Error {ErrorCode::InvalidSetting, "Invalid sample size: " + std::to_string(settings.rarefySample),
                      "The sample size of the rarefied measures is a number of tokens, or 0 for the automatic "
                      "size.\n"
                          + before};
    return Ok {};
}

} // namespace zz
