// The settings of one analysis run, copied into the run when it is created so that later changes
// by the window or the batch tool cannot reach a run in progress. A plain value.
#pragma once

#include "common/Error.h"
#include "settings/SettingLabels.h"
#include "text/Tokenizer.h"
#include "text/WordSequences.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zz {

struct AnalysisSettings
{
    AnalysisMode tabIndex = defaultSetting<AnalysisMode>();
    std::vector<std::string> tarFilenames;
    std::vector<std::string> refFilenames;
    std::vector<std::string> keywordFilenames;
    KeynessMeasure keyness_measure = defaultSetting<KeynessMeasure>();
    KeynessThreshold threshold = defaultSetting<KeynessThreshold>();
    EffectMeasure effect_measure = defaultSetting<EffectMeasure>();
    // Texts: keyness over the number of files holding a type, each corpus's size its number of
    // files (a frequency list counts as one file).
    KeynessBasis basis = defaultSetting<KeynessBasis>();
    // Words, or sequences of consecutive tokens within a line, counted, scored and ranked as words
    // are (the corpus sizes are then numbers of sequences).
    CountingUnit unit = defaultSetting<CountingUnit>();
    std::int64_t cutoff = 1000; // -1: no limit; 0: no keyword is output
    std::int64_t normValue = 1000;
    bool ignoreCase = true;
    std::string tokenDef = "[\\p{L}]+";
    // Unicode words: ICU's word boundaries find the words (tokenDef is then not used).
    WordMode words = defaultSetting<WordMode>();
    // How the running-text files of each corpus are read, and which layer of an annotated token
    // counts (both corpora alike).
    CorpusFormat targetFormat = defaultSetting<CorpusFormat>();
    CorpusFormat referenceFormat = defaultSetting<CorpusFormat>();
    LayerChoice layers;
    bool useTarCorpusList = false;
    bool useRefCorpusList = false;
    bool useTarFilesSep = false;
    SortSection sort_section = defaultSetting<SortSection>();
    bool reverse_order = true; // true: descending
    // Keyword filters, applied before the cut-off; their defaults filter nothing. A keyword found in
    // fewer than minRange target files, one whose effect size is below minEffect (reference-corpus
    // mode only), and one listed in a stop-list file (a word a line, folded as the run folds) is
    // left out of the keyword list: it neither appears nor ranks any file.
    std::int64_t minRange = 1;
    std::optional<double> minEffect;
    std::vector<std::string> stopListFilenames;
    // The sample size, in tokens, of the rarefied measures of the ranking; 0: the token count of the
    // shortest non-empty target file, but at least 100.
    std::int64_t rarefySample = 0;
    // Files of the corpora or keyword lists that cannot be read or decoded are left out of the run,
    // each reported with its reason, instead of ending it (off: the first such file ends the run).
    bool skipUnreadable = false;
    std::string loggerKeywordsFile;
    std::string loggerFileKeywordsFile;
    std::string loggerStatsFile;
    // The two logs beside the three: each keyword's dispersion, each file's rarefied measures. An
    // empty path writes no such log.
    std::string loggerDispersionFile;
    std::string loggerRarefiedFile;
    // The negative keywords (reference-corpus mode); an empty path writes none.
    std::string loggerNegativeKeywordsFile;
    // The run manifest (logger_run.json) beside them; an empty path writes none, and then no input
    // file is hashed.
    std::string loggerRunFile;

    friend bool operator==(const AnalysisSettings&, const AnalysisSettings&) = default;
};

// The option that sets skipUnreadable, as the window and the run manifest name it.
inline constexpr const char* kSkipUnreadableLabel = "Leave out files that cannot be read or decoded";

// The lengths of the sequences that unit counts.
SequenceLengths sequenceLengths(CountingUnit unit);

// What decides the tokens of a text: the settings that every reader of the target files after the
// run (the concordance, the text view, the dispersion plot) must take from the run.
struct TokenRules
{
    std::string tokenDef = "[\\p{L}]+";
    bool ignoreCase = true;
    WordMode words = defaultSetting<WordMode>();
    CountingUnit unit = defaultSetting<CountingUnit>();
    // The target files' format and the layer counted: annotated files give their tokens, which
    // the definition only chooses among (see AnnotatedUnits).
    CorpusFormat format = defaultSetting<CorpusFormat>();
    LayerChoice layers;

    friend bool operator==(const TokenRules&, const TokenRules&) = default;
};
TokenRules tokenRules(const AnalysisSettings& settings);
// The tokenizer the rules describe.
Tokenizer makeTokenizer(const TokenRules& rules);
// How the rules read a target file: its format and layer.
FormatChoice formatChoice(const TokenRules& rules);

// Ok when every choice of settings is one of its table's values; otherwise InvalidSetting for the
// first that is not, so that a run refuses it before it reads any file.
Status checkSettings(const AnalysisSettings& settings);

} // namespace zz
