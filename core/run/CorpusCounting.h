// Reading a corpus: its files read, decoded, tokenised and counted by a few threads, and merged
// into the corpus counts in file order, with the stop test and the reports file by file. The
// stage belongs to the run's thread; the reading threads are its own and end with each read().
#pragma once

#include "common/Error.h"
#include "common/LargeBlock.h"
#include "common/StageTimings.h"
#include "common/Tuning.h"
#include "counting/OrderedMap.h"
#include "counting/TypeTally.h"
#include "formats/AnnotatedTokens.h"
#include "manifest/FileFacts.h"
#include "manifest/Sha256Lanes.h"
#include "run/AnalysisObserver.h"
#include "text/Tokenizer.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zz {

// Adds counts to into, appending new types in their order. Fails with CountOverflow when a sum
// leaves the 64-bit range (only frequency lists with absurd numbers can get there).
Status mergeCounts(TypeCounts& into, const TypeCounts& counts);

// A type of a file, as its entry number in the corpus counts, and its count in the file.
struct KeptType
{
    std::uint32_t type;
    std::uint32_t count;
};

// The types of a file, on large pages once the list is large: a corpus of many types keeps
// megabytes of them for each file (see LargeBlockAllocator).
using KeptTypes = std::vector<KeptType, LargeBlockAllocator<KeptType>>;

// What reading the target corpus learnt of one of its files, so that the ranking need not read it
// again: the file's types in order of first appearance, with their counts, and its token total.
// A file whose counts do not fit 32 bits, or that came after the memory budget ran out, is not kept.
struct KeptFile
{
    bool kept = false;
    std::int64_t tokens = 0;
    KeptTypes types;
};

// What a reading thread keeps from file to file and from pass to pass (fresh memory is slow to
// touch): the buffers of the text and the tally of its types. The ranking borrows them too.
struct ReadingScratch
{
    std::string text;
    std::string spare;
    TypeTally tally; // of one file, viewing text
    // Per type of a chunk: the stamp of the file that last met it, and its place in that file's list.
    std::vector<std::uint32_t, LargeBlockAllocator<std::uint32_t>> seenIn, placeIn;
    std::uint32_t stamp = 0; // the last one given to a file in seenIn
    KeptTypes listed; // the types of the file being read
    Sha256Batch hashes; // of the files of the chunk being read, two at a time
    // A file read again piece by piece for the ranking: its counts, and those of the piece in hand.
    TypeTally owned {true}, piece {true};
};

class CorpusCounting
{
public:
    // tokenizer must outlive the stage; threads >= 1 read and count (1: the run's thread alone);
    // timings, when given, receives the CPU time of each stage.
    CorpusCounting(const Tokenizer& tokenizer, unsigned threads, StageTimings* timings);
    ~CorpusCounting();
    CorpusCounting(const CorpusCounting&) = delete;
    CorpusCounting& operator=(const CorpusCounting&) = delete;

    struct Corpus
    {
        const std::vector<std::string>& paths;
        const char* what; // "target" or "reference", for failures
        bool listFormat;
        // Keep what is learnt of each file for the ranking (see kept()).
        bool keepForRanking = false;
        // With keepForRanking: when given, receives for each entry of the counts read into the
        // number of the corpus's files that it occurs in (sized to the counts at the end).
        std::vector<std::uint32_t>* ranges = nullptr;
        // Learn each file's size, hash and decoding for the run manifest (see facts()).
        bool collectFacts = false;
        // Annotated files (a format other than Plain): their tokens are read by the format, whole
        // files at a time (see tallyAnnotatedFile).
        const FormatChoice* annotated = nullptr;
    };

    // Reads the corpus's files in order into into, adding each file's token total to tokenTotal when
    // given. The stop test comes before each file and after it is read: once stillRunning is false
    // no further file is counted, the one being read (and tokenised, where that can take long) is
    // given up, and the counts are those of the files before, exactly as when the files are read
    // one by one. Announces each file to observer (reading) and reports it once counted (processed);
    // then, when given, calls afterEachFile with its index (the scoring of "Treat files
    // separately"). where receives the step in progress. Fails with the first failure of a file,
    // in context, after the reports of the files before it.
    Status read(const Corpus& corpus, TypeCounts& into, std::int64_t* tokenTotal, const std::atomic<bool>& stillRunning,
                AnalysisObserver& observer, std::string& where,
                const std::function<Status(std::size_t)>& afterEachFile = {});

    // After read() with keepForRanking: one entry per file of that corpus; empty otherwise.
    const std::vector<KeptFile>& kept() const { return m_kept; }
    // After read() with collectFacts: one entry per file of that corpus, read for those counted.
    const std::vector<FileFacts>& facts() const { return m_facts; }
    // After read() of annotated files: how many tokens counted under their form for want of the
    // layer chosen.
    std::int64_t missingLayer() const { return m_missingLayer; }
    // After read(): the token count of the corpus's shortest file that has tokens, 0 when none has.
    std::int64_t fewestTokens() const { return m_fewestTokens; }
    // How much memory kept files may take; see tuning::kRankingMemoryBudget. Call before read().
    void setKeepBudget(std::size_t bytes) { m_keepBudget = bytes; }
    // A file of running text larger than this is read in pieces of about this size, by all reading
    // threads, where the tokenizer can cut it (see Tokenizer::cutBytes); 0 reads every file whole.
    // The results are the same either way. Call before read().
    void setPieceBytes(std::uint64_t bytes) { m_pieceBytes = bytes; }

    // At least threads scratch buffers, for the ranking's reading threads.
    std::vector<ReadingScratch>& scratch(unsigned threads);
    // Gives back the memory that only reading takes, the chunk tallies and the lists of the reading
    // threads, once the last corpus is read; the buffers that the ranking borrows stay.
    void releaseReading();
    // Gives back the memory of the largest files read and of the tallies.
    void release();

private:
    struct ChunkCounts;
    struct ChunkPlan
    {
        std::vector<std::size_t> bounds; // where each chunk begins, then the number of files
        std::vector<std::size_t> expectedTypes; // of each chunk's tally
        // Of each chunk: 0 when its files are read whole, else the one file's size when planned,
        // the file being read in pieces of pieceBytes each.
        std::vector<std::uint64_t> pieced;
        std::vector<std::uint64_t> pieceSize; // of each chunk read in pieces: its pieces' nominal size
        // The pipeline's items: where each chunk's begin (one per piece, or one for whole files).
        std::vector<std::size_t> firstItem;
        // Of each chunk: how many pieces the chunks before it are read in.
        std::vector<std::size_t> piecesBefore;
    };
    static ChunkPlan planChunks(const std::vector<std::string>& paths, unsigned threads, bool multiFile,
                                std::uint64_t pieceBytes);
    ChunkCounts readChunk(const Corpus& corpus, std::size_t begin, std::size_t end, std::size_t expectedTypes,
                          bool direct, ReadingScratch& mine, const std::atomic<bool>* stillRunning);
    // Gives the chunk's files the hashes of their bytes that mine's batch computed.
    static void takeHashes(ChunkCounts& chunk, ReadingScratch& mine);
    ChunkCounts readPiece(const Corpus& corpus, const ChunkPlan& plan, std::size_t chunk, std::size_t piece,
                          ReadingScratch& mine, const std::atomic<bool>* stillRunning);
    Status mergeChunk(ChunkCounts& chunk, std::size_t first, TypeCounts& into, const Corpus& corpus,
                      std::size_t& keptBytes);

    const Tokenizer& m_tokenizer;
    const unsigned m_threads;
    StageTimings* const m_timings;
    TallyPool m_tallies;
    std::vector<ReadingScratch> m_scratch;
    std::vector<KeptFile> m_kept;
    std::vector<FileFacts> m_facts;
    std::int64_t m_fewestTokens = 0;
    std::int64_t m_missingLayer = 0;
    std::size_t m_keepBudget = tuning::kRankingMemoryBudget;
    std::uint64_t m_pieceBytes = tuning::kChunkBytes;
    // The last file whose pieces showed that it is not UTF-8: its other pieces need no reading.
    std::atomic<std::size_t> m_notUtf8 {static_cast<std::size_t>(-1)};
    // The hashes of the files read in pieces, each piece's bytes added by the thread that read
    // them, in file order: the piece whose turn it is (counted over the pieces of all files).
    struct PieceHashes
    {
        std::mutex mutex;
        std::condition_variable turnTaken;
        std::size_t turn = 0;
        std::vector<std::unique_ptr<Sha256Stream>> of; // each chunk's, for those read in pieces
    };
    PieceHashes m_hashes;
};

} // namespace zz
