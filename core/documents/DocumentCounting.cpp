#include "documents/DocumentCounting.h"

#include "counting/CorpusReader.h"
#include "documents/DocumentText.h"

#include <utility>

namespace zz {

Result<std::int64_t> tallyDocumentFile(const std::string& path, const Tokenizer& tokenizer, std::string& text,
                                       TypeTally& tally, StageTimings* timings, std::string* spare,
                                       const std::atomic<bool>* stillRunning, FileFacts* facts, Sha256Batch* hashes)
{
    tally.reset();
    {
        // Its own scope: the counting below keeps its own clock, and no time is charged twice.
        StageClock clock(timings);
        Result<std::string> extracted = readDocumentText(path, facts, hashes);
        clock.lap(Stage::Decode);
        if (!extracted)
            return std::move(extracted).error();
        text = std::move(*extracted);
    }
    return tallyText(text, tokenizer, tally, timings, spare, stillRunning);
}

} // namespace zz
