#include "formats/AnnotatedCounting.h"

#include "counting/CorpusReader.h"
#include "counting/LineStretches.h"
#include "counting/TextHash.h"
#include "formats/AnnotatedUnits.h"
#include "formats/MarkupCounting.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace zz {

namespace {

// Counts the units of the tokens handed over, a batch at a time, into a tally that owns its
// keys. The tokens come from text prepared as a whole (lower-cased, NFC), which is as preparing each
// token alone and much cheaper than a call per token.
class AnnotatedTally
{
public:
    AnnotatedTally(const Tokenizer& tokenizer, TypeTally& tally)
        : m_units(tokenizer, true)
        , m_tally(tally)
    { }

    void count(std::span<const AnnotatedToken> tokens)
    {
        m_units.add(tokens, [&](std::span<const std::string_view> keys, std::span<const AnnotatedUnits::TokenRange>) {
            m_tally.countTokens(keys);
            m_counts.tokens += static_cast<std::int64_t>(keys.size());
        });
    }

    AnnotatedCounts counts() const
    {
        AnnotatedCounts out = m_counts;
        out.missingLayer = m_units.missingLayer();
        return out;
    }

private:
    AnnotatedUnits m_units;
    TypeTally& m_tally;
    AnnotatedCounts m_counts;
};

// A file larger than pieceBytes, read a stretch of whole lines at a time, as UTF-8 and, when a
// stretch shows it is not, as Windows-1252; nullopt when it is neither (it is then read whole,
// which names the failure or decodes it as UTF-16).
std::optional<Result<AnnotatedCounts>> tallyInStretches(const std::string& path, std::uint64_t pieceBytes,
                                                        const FormatChoice& format, const Tokenizer& tokenizer,
                                                        std::string& text, TypeTally& tally, StageTimings* timings,
                                                        FileFacts* facts, Sha256Batch* hashes)
{
    for (const bool windows1252 : {false, true}) {
        if (windows1252 && !windows1252InPieces(path))
            break;
        tally.reset();
        std::optional<Sha256Stream> hash;
        if (facts)
            hash.emplace();
        const std::function<void(std::string_view)> addBytes = [&](std::string_view bytes) {
            hash->add(bytes);
        };
        AnnotatedTally counter(tokenizer, tally);
        std::string prepared;
        Result<PieceCounts> read = readLineStretches(
            path, pieceBytes, windows1252, text, timings, hash ? &addBytes : nullptr,
            [&](std::string_view lines, const LineStretch& where) {
                prepared.assign(lines);
                tokenizer.prepare(prepared);
                return readAnnotatedTokens(
                    prepared, path, format, [&](std::span<const AnnotatedToken> tokens) { counter.count(tokens); },
                    where.firstLine);
            },
            [&](std::string_view bytes) { return annotatedStretchEnd(bytes, format.format); });
        if (!read)
            return Result<AnnotatedCounts>(std::move(read).error());
        if (!read->decoded)
            continue;
        if (facts) {
            *facts = FileFacts {};
            facts->read = true;
            facts->size = read->size;
            facts->modified = read->modified;
            facts->decoding = windows1252 ? "Windows-1252" : read->withMark ? "UTF-8 with byte-order mark" : "UTF-8";
            facts->holdsNul = read->holdsNul;
            std::string hex = hash->hex();
            if (hashes)
                hashes->addDone(std::move(hex));
            else
                facts->sha256 = std::move(hex);
        }
        return Result<AnnotatedCounts>(counter.counts());
    }
    return std::nullopt;
}

} // namespace

Result<AnnotatedCounts> tallyAnnotatedFile(const std::string& path, const FormatChoice& format,
                                           const Tokenizer& tokenizer, std::string& text, TypeTally& tally,
                                           StageTimings* timings, FileFacts* facts, Sha256Batch* hashes,
                                           std::uint64_t pieceBytes)
{
    // XML and HTML stream through their own reader.
    if (format.format == CorpusFormat::Xml)
        return tallyMarkupFile(path, format.layers, tokenizer, text, tally, timings, facts, hashes);
    tally.reset();
    // The prepared values live only as long as their batch.
    const bool owned = tally.ownsKeys();
    tally.setOwnsKeys(true);
    struct RestoreOwnership
    {
        TypeTally& tally;
        bool owned;
        ~RestoreOwnership() { tally.setOwnsKeys(owned); }
    } restore {tally, owned};

    std::error_code error;
    const std::uintmax_t size = pieceBytes > 0 ? std::filesystem::file_size(path, error) : 0;
    if (pieceBytes > 0 && !error && size > pieceBytes) {
        std::optional<Result<AnnotatedCounts>> counted
            = tallyInStretches(path, pieceBytes, format, tokenizer, text, tally, timings, facts, hashes);
        if (counted) {
            if (!*counted)
                tally.reset();
            return std::move(*counted);
        }
        tally.reset();
    }

    StageClock clock(timings);
    // Annotated tokens are never cut, so no script needs Unicode words to keep them whole.
    if (Status decoded = readDecoded(path, text, clock, facts, hashes, false); !decoded)
        return std::move(decoded).error();
    tokenizer.prepare(text);
    clock.lap(Stage::LowerCase);
    AnnotatedTally counter(tokenizer, tally);
    Status read = readAnnotatedTokens(text, path, format, [&](std::span<const AnnotatedToken> tokens) {
        clock.lap(Stage::Tokenise);
        counter.count(tokens);
        clock.lap(Stage::Count);
    });
    if (!read) {
        tally.reset();
        return std::move(read).error();
    }
    return counter.counts();
}

} // namespace zz
