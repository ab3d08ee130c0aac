#include "formats/AnnotatedCounting.h"

#include "counting/CorpusReader.h"
#include "counting/TextHash.h"
#include "formats/AnnotatedUnits.h"

#include <string_view>
#include <utility>
#include <vector>

namespace zz {

Result<AnnotatedCounts> tallyAnnotatedFile(const std::string& path, const FormatChoice& format,
                                           const Tokenizer& tokenizer, std::string& text, TypeTally& tally,
                                           StageTimings* timings, FileFacts* facts, Sha256Batch* hashes)
{
    tally.reset();
    // The prepared values live only as long as their batch.
    const bool owned = tally.ownsKeys();
    tally.setOwnsKeys(true);
    StageClock clock(timings);
    if (Status decoded = readDecoded(path, text, clock, facts, hashes); !decoded) {
        tally.setOwnsKeys(owned);
        return std::move(decoded).error();
    }
    AnnotatedCounts counts;
    AnnotatedUnits units(tokenizer);
    Status read = readAnnotatedTokens(text, path, format, [&](std::span<const AnnotatedToken> tokens) {
        clock.lap(Stage::Tokenise);
        units.add(tokens, [&](std::span<const std::string_view> keys, std::span<const AnnotatedUnits::TokenRange>) {
            tally.countTokens(keys);
            counts.tokens += static_cast<std::int64_t>(keys.size());
        });
        clock.lap(Stage::Count);
    });
    counts.missingLayer = units.missingLayer();
    tally.setOwnsKeys(owned);
    if (!read) {
        tally.reset();
        return std::move(read).error();
    }
    return counts;
}

} // namespace zz
