// One keyword analysis from a settings record to its results: reads the corpora, scores or reads the
// keywords, writes the three logs and reports every result to an observer. A run executes on one
// thread (the window's worker thread or the batch tool's main thread); only mystop() may be called
// from another.
#pragma once

#include "common/Error.h"
#include "common/StageTimings.h"
#include "counting/OrderedMap.h"
#include "counting/TypeTally.h"
#include "run/AnalysisObserver.h"
#include "settings/AnalysisSettings.h"
#include "text/Tokenizer.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace zz {

// Adds counts to into, appending new types in their order. Fails with CountOverflow when a sum
// leaves the 64-bit range (only frequency lists with absurd numbers can get there).
Status mergeCounts(TypeCounts& into, const TypeCounts& counts);

class Analysis
{
public:
    // Stores a copy of the settings; starts nothing.
    explicit Analysis(AnalysisSettings settings);

    Analysis(const Analysis&) = delete;
    Analysis& operator=(const Analysis&) = delete;

    // The whole analysis, reporting to observer on the calling thread; returns when it has
    // finished, was stopped or failed. A failure is reported once through observer.errored() and
    // ends the run. Call once per object.
    void run(AnalysisObserver& observer);

    // Lowers the stop flag and returns at once: the run finishes the file it is on and then its
    // remaining steps on what it has read. Safe from any thread, also when no run is active.
    void mystop() { stillRunning.store(false); }

    const AnalysisSettings& settings() const { return m_settings; }

    // How many threads read and count files: 0 (the default) as many as the machine has cores, 1
    // none besides the run's own. Whatever the number, the results, the logs and the order of the
    // reports are those of reading the files one by one. Call before run().
    void setThreads(unsigned threads) { m_threads = threads; }
    // Where the run adds the CPU time of its stages, or nullptr (the default) for no measuring.
    // timings must outlive the run. Call before run().
    void setTimings(StageTimings* timings) { m_timings = timings; }
    // How much memory the run may spend on keeping what it learnt of each target file while
    // reading the target corpus, so that ranking need not read the file again (8 bytes per type of
    // each file). Files beyond the budget are read again. Call before run().
    void setRankingMemoryBudget(std::size_t bytes) { m_keepBudget = bytes; }
    static constexpr std::size_t kDefaultRankingMemoryBudget = std::size_t(256) << 20;

    // The steps of the run, public so that each can be driven on prepared state. They report to
    // the observer given to setObserver() (or run()); without one they report to nobody.
    void setObserver(AnalysisObserver* observer);
    // Converts the threshold label to a critical value (or to no threshold).
    Status setkeywordThreshold();
    // Scores every type of tarTypes and adds the qualifying ones to keywords.
    Status calcKeyness();
    // Gives every keyword its effect size in effectSizes.
    Status calcEffect();
    // Sorts and cuts off the keywords, writes the keywords log, reports each keyword, and keeps
    // only the output keywords in keywords.
    Status outputKeywords();
    // Writes and reports every keyword of keywordMap that occurs in the target corpus, then makes
    // the whole map the keyword list.
    Status outputKeywordsFromKeywordFile(const TypeCounts& keywordMap);
    // Writes and reports the keywords and measures of every target file: from what reading the
    // target corpus kept of the file, or else by reading the file again.
    Status rankTexts();

    // State of the run, touched only by the thread that executes it.
    TypeCounts tarTypes;
    TypeCounts refTypes;
    std::int64_t tarTokenCount = 0; // reference-corpus mode only
    std::int64_t refTokenCount = 0;
    // Keyword to keyness after scoring; after the keyword output only the output keywords, in
    // output order. In keyword-list mode keyword to its occurrences in the keyword files.
    OrderedMap<double> keywords;
    OrderedMap<double> effectSizes;

    // The stop flag, shared with the thread that calls mystop(): raised by run() as its first
    // step, tested before each file.
    std::atomic<bool> stillRunning {false};

private:
    Status runSteps();
    Status readCorpus(const std::vector<std::string>& paths, bool listFormat, const char* what, TypeCounts& into,
                      std::int64_t* tokenTotal, bool scoreEachFile, bool keepForRanking = false);
    Status scorePass(const std::string& where);
    const Tokenizer& tokenizer();
    AnalysisObserver& observer();
    unsigned workerThreads() const;
    // Runs step, its CPU time charged to stage when the run measures its stages.
    template <class Step>
    Status timed(Stage stage, Step&& step);

    AnalysisSettings m_settings;
    // The current threshold: the setting until setkeywordThreshold() converts it, then the critical
    // value, or no value for no threshold.
    std::variant<KeynessThreshold, std::optional<double>> m_threshold;
    std::optional<Tokenizer> m_tokenizer; // compiled once per run
    AnalysisObserver* m_observer = nullptr;
    std::string m_where; // the step in progress, for failures that carry no context of their own
    unsigned m_threads = 0;
    StageTimings* m_timings = nullptr;

    // A type of a file and its count there.
    struct KeptType
    {
        std::uint32_t type; // an entry number
        std::uint32_t count;
    };

    // What each reading thread keeps from file to file and from pass to pass (fresh memory is slow
    // to touch): the buffers of the text and the tally of its types.
    struct ReadingScratch
    {
        std::string text;
        std::string spare;
        TypeTally tally; // of one file, viewing text
        std::vector<std::uint32_t> seenIn, placeIn; // see readChunk()
        std::uint32_t stamp = 0; // the last one given to a file in seenIn
        std::vector<KeptType> listed; // the types of the file being read, see readChunk()
    };

    // What a reading thread hands to the run for a chunk of consecutive files.
    struct ChunkCounts
    {
        // The types of the files read, in order of first appearance, with their counts summed; from
        // m_tallies, and back there once merged.
        std::unique_ptr<TypeTally> types;
        struct File
        {
            std::int64_t tokens = 0;
            // When the run keeps what it reads for the ranking: the file's types in order of first
            // appearance, as entry numbers in types, with their counts; renumbered as in the
            // corpus counts when the chunk is merged. Empty, with fits false, when a count does not
            // fit 32 bits (or is negative, in a frequency list).
            std::vector<KeptType> types;
            bool fits = true;
        };
        std::vector<File> files; // from the chunk's first file on, up to a failure
        std::optional<Error> failure; // of the file after them
    };
    struct ChunkPlan
    {
        std::vector<std::size_t> bounds; // where each chunk begins, then the number of files
        std::vector<std::size_t> expectedTypes; // of each chunk's tally, see planChunks()
    };
    static ChunkPlan planChunks(const std::vector<std::string>& paths, unsigned threads, bool multiFile);
    ChunkCounts readChunk(const std::vector<std::string>& paths, std::size_t begin, std::size_t end,
                          std::size_t expectedTypes, bool listFormat, bool direct, bool keep, ReadingScratch& mine);
    TallyPool m_tallies;
    std::vector<ReadingScratch>& scratchFor(unsigned threads);
    std::vector<ReadingScratch> m_scratch;

    // What reading the target corpus learnt of each of its files: the file's types, as entry
    // numbers in tarTypes, with their counts, and its token total. Ranking takes a file's measures
    // from here when it was kept; a file whose counts do not fit 32 bits, or that came after the
    // budget ran out, is not kept.
    struct KeptFile
    {
        bool kept = false;
        std::int64_t tokens = 0;
        std::vector<KeptType> types;
    };
    std::vector<KeptFile> m_kept; // empty, or one per target file
    std::size_t m_keepBudget = kDefaultRankingMemoryBudget;
    Status mergeChunk(ChunkCounts& chunk, std::size_t first, TypeCounts& into, bool keep, std::size_t& keptBytes);
};

} // namespace zz
