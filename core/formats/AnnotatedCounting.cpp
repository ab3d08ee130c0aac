#include "formats/AnnotatedCounting.h"

#include "counting/CorpusReader.h"
#include "counting/TextHash.h"
#include "formats/MarkupCounting.h"

#include <string_view>
#include <utility>
#include <vector>

namespace zz {

Result<AnnotatedCounts> tallyAnnotatedFile(const std::string& path, const FormatChoice& format,
                                           const Tokenizer& tokenizer, std::string& text, TypeTally& tally,
                                           StageTimings* timings, FileFacts* facts, Sha256Batch* hashes)
{
    // XML and HTML stream through their own reader; text is not needed.
    if (format.format == CorpusFormat::Xml)
        return tallyMarkupFile(path, format.layers, tokenizer, tally, timings, facts, hashes);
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
    // The values of a batch, prepared, back to back, with room after them for the counting's reads
    // past a key's end.
    std::string values;
    std::vector<std::size_t> ends;
    std::vector<std::string_view> keys;
    std::string value;
    Status read = readAnnotatedTokens(text, path, format, [&](std::span<const AnnotatedToken> tokens) {
        clock.lap(Stage::Tokenise);
        values.clear();
        ends.clear();
        for (const AnnotatedToken& t : tokens) {
            value.assign(t.value);
            tokenizer.prepare(value);
            if (!tokenizer.findsTokenIn(value))
                continue;
            values += value;
            ends.push_back(values.size());
            counts.missingLayer += t.missingLayer ? 1 : 0;
        }
        values.append(kTextPadding, '\0');
        keys.clear();
        std::size_t begin = 0;
        for (const std::size_t end : ends) {
            keys.emplace_back(values.data() + begin, end - begin);
            begin = end;
        }
        tally.countTokens(keys);
        counts.tokens += static_cast<std::int64_t>(keys.size());
        clock.lap(Stage::Count);
    });
    tally.setOwnsKeys(owned);
    if (!read) {
        tally.reset();
        return std::move(read).error();
    }
    return counts;
}

} // namespace zz
