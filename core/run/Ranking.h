// The ranking: every target file measured against the keyword list (its keyword types and tokens,
// absolute and per normValue words, and all its types and tokens), the rows handed to the log sink
// in file order. Used on the run's thread; files read again are read on the stage's own threads.
#pragma once

#include "common/Error.h"
#include "common/StageTimings.h"
#include "common/Tuning.h"
#include "counting/OrderedMap.h"
#include "run/CorpusCounting.h"
#include "run/LogSink.h"
#include "statistics/Dispersion.h"
#include "text/Tokenizer.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace zz {

class Ranking
{
public:
    struct Target
    {
        const std::vector<std::string>& files;
        bool listFormat;
        std::int64_t normValue;
        // The target corpus's counts and what reading it kept of each file (see KeptFile): a kept
        // file is measured from there, any other is read again with tokenizer.
        const TypeCounts& tarTypes;
        const std::vector<KeptFile>& kept;
        // The sample size of the rarefied measures (see FileRankRow); below 1 gives none.
        std::int64_t rarefySample = 0;
        // Annotated files, read again by their format; null or Plain: running text.
        const FormatChoice* annotated = nullptr;
    };

    // tokenizer must outlive the stage; threads >= 1 read files again; scratch holds at least
    // threads buffers (see CorpusCounting::scratch()); timings may be null.
    Ranking(const Tokenizer& tokenizer, unsigned threads, std::vector<ReadingScratch>& scratch, StageTimings* timings);

    // A file of running text read again that is larger than this is read piece by piece, so that
    // only a piece is held at once (see tallyFileInPieces); 0 reads every file whole.
    void setPieceBytes(std::uint64_t bytes) { m_pieceBytes = bytes; }

    // Measures the target files in order against keywordList (its keys, in its order), with the
    // stop test before each file, and gives each file's rows to sink, which writes and reports
    // them; the logs must be begun (LogSink::beginRanking) and are ended here. where receives the
    // step in progress. A stop ends the ranking before the next file; one that came while a file
    // was measured gives that file up. Fails with the first failure of a file (unreadable, undecodable, a count
    // overflow) in context, after the files before it are written and reported, or with a write
    // failure of the sink. dispersion, when given, receives every file measured, its keywords
    // numbered by their place in keywordList.
    // also, when given, is measured for its dispersion only (the negative keywords): its types,
    // which must not be keywords, rank no file.
    struct AlsoDispersed
    {
        const std::vector<std::string>& types;
        DispersionTally& dispersion; // the types numbered by their place in types
    };
    Status rank(const Target& target, const OrderedMap<double>& keywordList, LogSink& sink,
                const std::atomic<bool>& stillRunning, std::string& where, DispersionTally* dispersion = nullptr,
                const AlsoDispersed* also = nullptr);

private:
    const Tokenizer& m_tokenizer;
    const unsigned m_threads;
    std::vector<ReadingScratch>& m_scratch;
    StageTimings* const m_timings;
    std::uint64_t m_pieceBytes = tuning::kChunkBytes;

    // Reads the file at path again into mine: its token total, types pointing at the tally that holds its
    // counts (mine.tally, or mine.owned when it was read in pieces).
    Result<std::int64_t> readAgain(const std::string& path, const Target& target, ReadingScratch& mine,
                                   const TypeTally*& types, const std::atomic<bool>& stillRunning) const;
};

} // namespace zz
