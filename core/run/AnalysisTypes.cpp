/*
 * Builds file references, scales counts and words the one-line accounts of a run's corpora and
 * keyword selection. The functions share no state and leave their arguments unchanged;
 * describeTotals composes its line from describeCorpus.
 */
#include "run/AnalysisTypes.h"

#include "corpus/CorpusFiles.h"
#include "logs/NumberFormat.h"
#include "statistics/ExactArithmetic.h"

namespace zz {

FileRef makeFileRef(const std::string& path)
{
    return FileRef {std::string(baseName(path)), path};
}

double normalisedCount(std::int64_t part, std::int64_t whole, std::int64_t normValue)
{
    if (whole == 0)
        return 0.0;
    // For part 3, whole 200 and normValue 1000 the ratio 0.015 becomes 15. A failed quotient gives
    // 0 too, so callers cannot tell it from a zero count.
    Result<double> ratio = exactQuotient(part, whole);
    return ratio ? *ratio * static_cast<double>(normValue) : 0.0;
}

std::string describeSelection(const KeywordSelectionCounts& counts, bool keywordList)
{
    const auto n = [](std::int64_t v) {
        return std::to_string(v);
    };
    std::string text = keywordList ? n(counts.passed) + " listed keywords occur in the target corpus"
                                   : n(counts.passed) + " types passed the threshold";
    text += "; removed: " + n(counts.stopListed) + " by the stop list, " + n(counts.belowRange)
        + " by the minimum range, ";
    // Keyword-list mode leaves out belowEffect and cutOff, so the ", " that ends the range part is
    // cut off before "; " follows.
    if (!keywordList)
        text += n(counts.belowEffect) + " by the minimum effect size, " + n(counts.cutOff) + " by the cut-off";
    else
        text.resize(text.size() - 2);
    // Written out as above, the count that kept the list short stays visible even when it is 0.
    text += "; " + n(counts.kept) + " kept.";
    if (counts.stepwise) {
        // Appended piece by piece: GCC 12 warns falsely on a chain of + starting from a literal.
        text += ' ';
        text += n(counts.stepwise->tested);
        text += " types tested; critical value reached: ";
        text += formatShortest(counts.stepwise->critical);
        text += '.';
    }
    return text;
}

} // namespace zz

namespace zz {

std::string describeCorpus(std::int64_t files, std::int64_t tokens, std::int64_t types, bool sequences)
{
    // The conditional needs its parentheses: + binds tighter than ?:, so the text before it would
    // otherwise become part of the condition.
    return std::to_string(files) + " files, " + std::to_string(tokens) + (sequences ? " word sequences, " : " tokens, ")
        + std::to_string(types) + " types";
}

std::string describeTotals(const CorpusTotals& totals, bool keywordList, bool sequences)
{
    std::string text
        = "Target corpus: " + describeCorpus(totals.targetFiles, totals.targetTokens, totals.targetTypes, sequences);
    // The reference fields are 0 in keyword-list mode and would read as an empty corpus.
    if (!keywordList)
        text += "; reference corpus: "
            + describeCorpus(totals.referenceFiles, totals.referenceTokens, totals.referenceTypes, sequences);
    return text;
}

} // namespace zz
