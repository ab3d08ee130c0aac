// One keyword analysis from a settings record to its results: reads the corpora, scores or reads the
// keywords, writes the three logs and reports every result to an observer. A run executes on one
// thread (the window's worker thread or the batch tool's main thread); only mystop() may be called
// from another.
#pragma once

#include "common/Error.h"
#include "common/StageTimings.h"
#include "common/Tuning.h"
#include "counting/OrderedMap.h"
#include "manifest/FileFacts.h"
#include "manifest/RunManifest.h"
#include "run/AnalysisObserver.h"
#include "settings/AnalysisSettings.h"
#include "statistics/KeywordSelection.h"
#include "statistics/Scoring.h"
#include "text/Tokenizer.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>

namespace zz {

class CorpusCounting;
class LogSink;

class Analysis
{
public:
    // Stores a copy of the settings; starts nothing.
    explicit Analysis(AnalysisSettings settings);
    ~Analysis();

    Analysis(const Analysis&) = delete;
    Analysis& operator=(const Analysis&) = delete;

    // The whole analysis, reporting to observer on the calling thread; returns when it has
    // finished, was stopped or failed. A failure is reported once through observer.errored() and
    // ends the run. Call once per object.
    void run(AnalysisObserver& observer);

    // Lowers the stop flag and returns at once: the run finishes the file it is on (or gives it up
    // while it is tokenised) and then its remaining steps on what it has read. Safe from any thread,
    // at any time after construction: a stop before run() ends the run at its first test.
    void mystop() { stillRunning.store(false); }

    // How many files a complete run reads and reports as processed: in reference-corpus mode each
    // reference file once and each target file twice (read, then ranked), in keyword-list mode each
    // target file twice. The run announces it to its observer before anything else.
    static std::int64_t progressTotal(const AnalysisSettings& settings);

    // How many threads read and count files: 0 (the default) as many as the machine has cores, 1
    // none besides the run's own. Whatever the number, the results, the logs and the order of the
    // reports are those of reading the files one by one. Call before run().
    void setThreads(unsigned threads) { m_threads = threads; }
    // Where the run adds the CPU time of its stages, or nullptr (the default) for no measuring.
    // timings must outlive the run. Call before run().
    void setTimings(StageTimings* timings) { m_timings = timings; }
    // How much memory the run may spend on keeping what it learnt of each target file, so that the
    // ranking need not read it again. Files beyond the budget are read again. Call before run().
    void setRankingMemoryBudget(std::size_t bytes) { m_keepBudget = bytes; }
    // Above how many bytes a corpus file is read in pieces by all threads (see
    // CorpusCounting::setPieceBytes); 0 reads every file whole. Call before run().
    void setPieceBytes(std::uint64_t bytes) { m_pieceBytes = bytes; }
    // The program and version the run manifest names. Call before run().
    void setProgram(std::string name, std::string version)
    {
        m_program = std::move(name);
        m_version = std::move(version);
    }

    // The steps of run(), public so that each can be driven on its own. They report to the observer
    // given to setObserver() (or run()). In reference-corpus mode they follow each other as
    //   readStopLists, readReferenceCorpus, readTargetCorpus, setkeywordThreshold, calcKeyness,
    //   calcEffect, outputKeywords, rankTexts
    // (calcKeyness converts the threshold itself when it has not been), in keyword-list mode as
    //   readStopLists, readKeywordFiles, readTargetCorpus, outputKeywordsFromKeywordFile, rankTexts.
    // A step may be left out (its results are then empty) but not moved before one it follows.
    void setObserver(AnalysisObserver& observer);
    Status readReferenceCorpus();
    // With "Treat files separately" every target file is followed by a scoring pass.
    Status readTargetCorpus();
    Status readKeywordFiles();
    // Reads the stop-list files into the stop words, folded as the run folds.
    Status readStopLists();
    // Converts the threshold label to a critical value (or to no threshold).
    Status setkeywordThreshold();
    // Scores every target type and adds the qualifying ones to the keyword list.
    Status calcKeyness();
    // Gives every keyword its effect size.
    Status calcEffect();
    // Sorts and cuts off the keywords, writes the keywords log, reports each keyword, and keeps
    // only the output keywords in the keyword list.
    Status outputKeywords();
    // Writes and reports every keyword of the keyword files that occurs in the target corpus, then
    // makes all of them the keyword list.
    Status outputKeywordsFromKeywordFile();
    // Chooses the negative keywords (reference-corpus mode), before the ranking, which measures
    // their dispersion beside the keywords'. Types that cannot be scored this way (a corpus
    // without tokens) give a warning and none, not a failure: the keywords and the ranking stand
    // without them.
    void chooseNegativeKeywords();
    // Writes and reports the keywords and measures of every target file; once all are ranked, the
    // dispersion of the keywords and of the negative keywords.
    Status rankTexts();
    // Writes and reports the negative keywords (in keyword-list mode none), then their dispersion.
    Status outputNegativeKeywords();

    // What the steps have found so far, for a summary after the run.
    const TypeCounts& targetTypes() const { return tarTypes; }
    const TypeCounts& referenceTypes() const { return refTypes; }
    std::int64_t referenceTokens() const { return refTokenCount; }
    // Keyword to keyness (to its occurrences in the keyword files, in keyword-list mode), in the
    // keyword list's order.
    const OrderedMap<double>& keywordList() const { return keywords; }

private:
    Status runSteps();
    // With skipUnreadable: takes every file that cannot be read or decoded out of the lists the run
    // reads, reporting each to observer; the rest of the run then sees only the files read.
    void leaveOutUnreadable(AnalysisObserver& observer);
    bool collectFacts() const { return !m_settings.loggerRunFile.empty(); }
    // Writes the run manifest for a run that ended with outcome; a failure to write it is returned.
    // The manifest's inputs: every file given, with what its reading learnt.
    std::vector<ManifestInput> manifestInputs() const;
    // Once every file is read: the manifest's inputs made into text on another thread, while this
    // one ranks the files.
    void startManifestInputs();
    Status writeManifest(std::chrono::system_clock::time_point started, const std::string& outcome,
                         const std::string& message);
    // A scoring pass into the keyword maps, or with once, the one pass of a run that does not treat
    // files separately, into m_scored: the maps would hold a copy of every keyword for the few kept.
    Status scorePass(const std::string& where, bool once = false);
    // What the scoring counts: tokens, or with text-dispersion keyness the files holding each type.
    struct Basis
    {
        const TypeCounts& target;
        const TypeCounts& reference;
        std::int64_t targetSize;
        std::int64_t referenceSize;
    };
    bool byTexts() const
    {
        return m_settings.tabIndex == AnalysisMode::ReferenceCorpus && m_settings.basis == KeynessBasis::Texts;
    }
    Basis basis();
    KeywordFilters filters() const;
    // The target corpus's tokens as the sum of its types' counts: known in both modes, and without
    // a failure of its own (beyond 64 bits, 0).
    std::int64_t targetTokenSum() const;
    void reportSelection(const KeywordSelectionCounts& counts);
    // A failure of the scoring of a corpus without tokens, told as such.
    Error explainEmptyCorpus(Error error) const;
    const Tokenizer& tokenizer();
    CorpusCounting& counting();
    LogSink& sink();
    unsigned workerThreads() const;

    AnalysisSettings m_settings;

    TypeCounts tarTypes;
    TypeCounts refTypes;
    std::int64_t tarTokenCount = 0; // reference-corpus mode only
    // With a minimum range: per entry of tarTypes, the target files it occurs in.
    std::vector<std::uint32_t> m_ranges;
    // With text-dispersion keyness: the reference's ranges, both corpora's types valued by their
    // ranges, and the target files read so far ("Treat files separately").
    std::vector<std::uint32_t> m_refRanges;
    TypeCounts m_tarTexts, m_refTexts;
    std::int64_t m_targetFilesRead = 0;
    std::optional<TypeCounts> m_stopWords; // with stop-list files
    // For the run manifest: what reading learnt of each input file, by role, in file order.
    std::vector<FileFacts> m_referenceFacts, m_targetFacts, m_keywordFacts, m_stopListFacts;
    std::future<std::string> m_manifestInputs; // see startManifestInputs()
    std::int64_t m_keywordsKept = 0;
    // The annotated files' token counts under their form, said after each corpus is read.
    void warnOfMissingLayer(const char* corpus);
    FormatChoice m_targetFormat;
    std::vector<KeywordRow> m_negativeRows;
    std::vector<KeywordDispersion> m_negativeDispersion; // empty unless every target file was ranked
    std::vector<LeftOutFile> m_leftOut; // see leaveOutUnreadable
    std::string m_program = "Zizezir", m_version;
    std::int64_t refTokenCount = 0;
    // Keyword to keyness after scoring; after the keyword output only the output keywords, in
    // output order. In keyword-list mode keyword to its occurrences in the keyword files.
    OrderedMap<double> keywords;
    OrderedMap<double> effectSizes;
    std::optional<ScoredKeywords> m_scored; // see scorePass()
    TypeCounts m_keywordMap; // keyword-list mode: the keyword files' tokens
    // The critical value once setkeywordThreshold() has converted the label: no value for no
    // threshold. Without a value, the label is still to be converted.
    std::optional<std::optional<double>> m_threshold;
    ThresholdFamily m_family; // what the conversion tested, for a stepwise threshold and LRC

    // The stop flag, shared with the thread that calls mystop(): raised from construction, lowered
    // by mystop(), tested before each file and while a file is tokenised.
    std::atomic<bool> stillRunning {true};

    std::optional<Tokenizer> m_tokenizer; // compiled once per run
    std::unique_ptr<CorpusCounting> m_counting;
    std::unique_ptr<LogSink> m_sink;
    AnalysisObserver* m_observer = nullptr;
    std::string m_where; // the step in progress, for failures that carry no context of their own
    unsigned m_threads = 0;
    StageTimings* m_timings = nullptr;
    std::size_t m_keepBudget = tuning::kRankingMemoryBudget;
    std::uint64_t m_pieceBytes = tuning::kChunkBytes;
};

} // namespace zz
