#include "counting/CorpusReader.h"

#include "common/StageTimings.h"
#include "counting/LineStretches.h"
#include "counting/TypeTally.h"
#include "text/ScriptHints.h"
#include "text/TextDecoding.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <utility>
#include <variant>

namespace zz {

namespace {

// ---- Lines of a frequency list -------------------------------------------------------------

struct LineBreak
{
    std::size_t at; // where the terminator begins (the text's size when there is none)
    std::size_t length; // its length in bytes
};

// The next line terminator at or after pos: LF, CR, CR LF, VT, FF, U+001C..U+001E, U+0085,
// U+2028, U+2029 (the same set as Python's str.splitlines, which frequency lists were made for).
LineBreak nextLineBreak(std::string_view s, std::size_t pos)
{
    const std::size_t n = s.size();
    for (std::size_t i = pos; i < n; ++i) {
        switch (static_cast<unsigned char>(s[i])) {
            case '\r':
                return {i, (i + 1 < n && s[i + 1] == '\n') ? std::size_t(2) : std::size_t(1)};
            case '\n':
            case '\v':
            case '\f':
            case 0x1C:
            case 0x1D:
            case 0x1E:
                return {i, 1};
            case 0xC2:
                if (i + 1 < n && s[i + 1] == '\x85')
                    return {i, 2};
                break;
            case 0xE2:
                if (i + 2 < n && s[i + 1] == '\x80' && (s[i + 2] == '\xA8' || s[i + 2] == '\xA9'))
                    return {i, 3};
                break;
            default:
                break;
        }
    }
    return {n, 0};
}

// ---- The frequency field -------------------------------------------------------------------

// White space as Python's str.strip() removes it around an int() literal.
bool isUnicodeSpace(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 || c == 0x1680
        || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The code point that begins at s[i] and its length in bytes (input is valid UTF-8; a stray byte
// counts as itself, one byte long).
std::pair<char32_t, std::size_t> codePointAt(std::string_view s, std::size_t i)
{
    const auto b = static_cast<unsigned char>(s[i]);
    const std::size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    if (len == 1 || i + len > s.size())
        return {b, 1};
    char32_t cp = b & (0x3F >> (len - 1));
    for (std::size_t k = 1; k < len; ++k)
        cp = cp << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    return {cp, len};
}

std::string_view stripSpace(std::string_view s)
{
    while (!s.empty()) {
        const auto [cp, len] = codePointAt(s, 0);
        if (!isUnicodeSpace(cp))
            break;
        s.remove_prefix(len);
    }
    while (!s.empty()) {
        std::size_t i = s.size() - 1;
        while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80)
            --i;
        const auto [cp, len] = codePointAt(s, i);
        if (i + len != s.size() || !isUnicodeSpace(cp))
            break;
        s.remove_suffix(len);
    }
    return s;
}

enum class ParseFailure { NotInteger, OutOfRange };

// An optionally signed run of ASCII digits, white space around it allowed, within 64 bits.
std::variant<std::int64_t, ParseFailure> parseFrequency(std::string_view field)
{
    std::string_view s = stripSpace(field);
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    if (s.empty())
        return ParseFailure::NotInteger;
    for (char c : s)
        if (c < '0' || c > '9')
            return ParseFailure::NotInteger;
    // Accumulated on the negative side, which reaches one further than the positive.
    std::int64_t value = 0;
    for (char c : s)
        if (__builtin_mul_overflow(value, 10, &value) || __builtin_sub_overflow(value, c - '0', &value))
            return ParseFailure::OutOfRange;
    if (!negative && __builtin_mul_overflow(value, -1, &value))
        return ParseFailure::OutOfRange;
    return value;
}

// ---- Quoting in failures ------------------------------------------------------------------

// Failures quote the offending row or field so that the user can find it. A "row" can be a whole
// file without a line break, and the message ends up in a dialog box, so a quote stops at this
// many bytes (on a character boundary) and says how long the text really was.
constexpr std::size_t kMaxQuoted = 256;

std::string quoted(std::string_view s)
{
    if (s.size() <= kMaxQuoted)
        return std::string(s);
    std::size_t n = kMaxQuoted;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
        --n;
    return std::string(s.substr(0, n)) + "... (" + std::to_string(s.size()) + " bytes in all)";
}

// ---- Running text ----------------------------------------------------------------------------

// The rows of a frequency list, handed over a stretch of whole lines at a time (a file read in
// pieces), with its line numbers running on. Map is TypeCounts or TypeTally: both hand out a count
// slot per type; the map must own its keys when the text is handed over in stretches.
template <class Map>
class ListRows
{
public:
    ListRows(const std::string& path, Map& counts)
        : m_path(path)
        , m_counts(counts)
    { }

    // Counts the rows of text, which ends at a line's end or at the file's end.
    Status add(std::string_view text)
    {
        const std::string& path = m_path;
        std::size_t pos = 0;
        while (pos < text.size()) {
            const LineBreak br = nextLineBreak(text, pos);
            std::string_view line = text.substr(pos, br.at - pos);
            pos = br.at + br.length;
            const std::size_t lineNumber = ++m_lineNumber;

            const std::size_t keep = line.find_last_not_of('\t');
            line = keep == std::string_view::npos ? std::string_view() : line.substr(0, keep + 1);
            if (!line.empty() && line[0] == '#')
                continue;

            // Built only on failure: lists run to millions of rows.
            auto where = [&] {
                return " in " + path + " at line " + std::to_string(lineNumber) + ": ";
            };
            auto detail = [&] {
                return "while reading the frequency list " + path + ", line " + std::to_string(lineNumber);
            };
            const std::size_t tab1 = line.find('\t');
            const std::size_t tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
            if (tab2 == std::string_view::npos)
                return Error {ErrorCode::InvalidListRow, "Invalid list-format row" + where() + quoted(line),
                              detail() + ": a row needs rank, frequency and type, separated by tabs"};
            const std::string_view field = line.substr(tab1 + 1, tab2 - tab1 - 1);
            const std::string_view type = line.substr(tab2 + 1);
            auto outOfRange = [&](const char* why) {
                return Error {ErrorCode::InvalidFrequency,
                              "Frequency out of range" + where() + "'" + quoted(field) + "'", detail() + ": " + why};
            };
            auto invalid = [&](const char* what, const char* why) {
                return Error {ErrorCode::InvalidFrequency,
                              "Invalid frequency" + where() + "'" + quoted(field) + "' " + what, detail() + ": " + why};
            };

            const auto parsed = parseFrequency(field);
            if (const auto* failure = std::get_if<ParseFailure>(&parsed)) {
                if (*failure == ParseFailure::NotInteger)
                    return invalid("is not a whole number",
                                   "a frequency is a whole number written with the digits 0 to 9");
                return outOfRange("the frequency does not fit in 64 bits");
            }
            const std::int64_t freq = std::get<std::int64_t>(parsed);
            if (freq < 0)
                m_subtracted.push_back(Subtraction {std::string(type), std::string(field), lineNumber});
            std::int64_t newTotal, newCount;
            if (__builtin_add_overflow(m_total, freq, &newTotal))
                return outOfRange("the file's total of frequencies does not fit in 64 bits");
            std::int64_t& count = m_counts.slot(type);
            if (__builtin_add_overflow(count, freq, &newCount))
                return outOfRange("the count of the type does not fit in 64 bits");
            m_total = newTotal;
            count = newCount;
        }
        return Ok {};
    }

    // The file's total, once no type's count is found below 0.
    Result<std::int64_t> finish()
    {
        const std::string& path = m_path;
        for (const Subtraction& first : m_subtracted) {
            const std::int64_t count = m_counts.slot(first.type);
            if (count >= 0)
                continue;
            // Told at the type's last subtraction, the row that left it below 0.
            const Subtraction& row = *std::find_if(m_subtracted.rbegin(), m_subtracted.rend(),
                                                   [&](const Subtraction& r) { return r.type == first.type; });
            const std::string line = std::to_string(row.lineNumber);
            return Error {ErrorCode::InvalidFrequency,
                          "Invalid frequency in " + path + " at line " + line + ": '"
                              + quoted(std::string_view(row.field)) + "' takes the count of '"
                              + quoted(std::string_view(row.type)) + "' below 0 (" + std::to_string(count) + " in all)",
                          "while reading the frequency list " + path + ", line " + line
                              + ": a negative frequency subtracts from the type's other rows, and a count cannot end "
                                "below 0"};
        }
        return m_total;
    }

private:
    // A negative frequency takes occurrences away from the type's other rows; a count that ends
    // below 0 would give negative keyness and effect sizes, so it fails at the row that took it
    // there, which only the file's end tells.
    struct Subtraction
    {
        std::string type, field;
        std::size_t lineNumber;
    };

    const std::string& m_path;
    Map& m_counts;
    std::vector<Subtraction> m_subtracted; // rare: kept as they come
    std::int64_t m_total = 0;
    std::size_t m_lineNumber = 0;
};

template <class Map>
Result<std::int64_t> parseListRows(std::string_view text, const std::string& path, Map& counts)
{
    ListRows<Map> rows(path, counts);
    if (Status added = rows.add(text); !added)
        return std::move(added).error();
    return rows.finish();
}

// Counts the tokens of text (decoded, lower-cased here when the tokenizer folds case) into tally,
// whose keys then view text, and returns how many there were. A failed match means the text gives
// no tokens at all: the tally is then emptied, and matched, when given, set to false.
Result<std::int64_t> tallyTextTokens(std::string& text, const Tokenizer& tokenizer, TypeTally& tally, StageClock& clock,
                                     std::string* spare,
                                     const std::function<void(std::span<const std::uint32_t>)>* onCounted = nullptr,
                                     const std::atomic<bool>* stillRunning = nullptr, bool* matched = nullptr)
{
    tokenizer.prepare(text, spare);
    if (text.capacity() < text.size() + kTextPadding)
        text.reserve(text.size() + kTextPadding);
    clock.lap(Stage::LowerCase);
    std::int64_t total = 0;
    bool ok = false;
    if (tokenizer.sequences().words()) {
        ok = tokenizer.forEachTokenBatch(
            text, true,
            [&](Tokenizer::TokenBatch batch) {
                clock.lap(Stage::Tokenise);
                tally.countTokens(batch, onCounted); // views into text, padded above
                total += static_cast<std::int64_t>(batch.size());
                clock.lap(Stage::Count);
            },
            stillRunning);
    } else {
        // The joined sequences live only as long as a batch: the tally keeps copies of new ones.
        static_assert(SequenceJoiner::kPadding >= kTextPadding);
        SequenceJoiner joiner(tokenizer.sequences());
        joiner.start(text);
        const bool owned = tally.ownsKeys();
        tally.setOwnsKeys(true);
        ok = tokenizer.forEachTokenBatch(
            text, true,
            [&](Tokenizer::TokenBatch batch) {
                clock.lap(Stage::Tokenise);
                joiner.add(batch, [&](std::span<const std::string_view> sequences, auto) {
                    tally.countTokens(sequences, onCounted);
                    total += static_cast<std::int64_t>(sequences.size());
                });
                clock.lap(Stage::Count);
            },
            stillRunning);
        tally.setOwnsKeys(owned);
    }
    clock.lap(Stage::Tokenise);
    if (!ok) {
        tally.reset();
        if (stillRunning && !stillRunning->load())
            return Error {ErrorCode::Stopped, "Stopped", "The stop came while the text was being tokenised."};
        if (matched)
            *matched = false;
        return std::int64_t {0};
    }
    return total;
}

} // namespace

// Reads and decodes the file at path into text, whose memory is reused; facts, when given, learn
// the file's size, hash and decoding on the way (the hash from hashes, when given).
Status readDecoded(const std::string& path, std::string& text, StageClock& clock, FileFacts* facts, Sha256Batch* hashes,
                   bool scriptHints)
{
    Result<std::string> bytes = readFileBytes(path, std::move(text), facts ? &facts->modified : nullptr);
    clock.lap(Stage::Read);
    if (!bytes)
        return std::move(bytes).error();
    if (facts) {
        noteReadBytes(*facts, hashes, *bytes);
        clock.lap(Stage::Read);
    }
    const char* decoding = nullptr;
    Result<std::string> decoded = decodeOwnedText(std::move(*bytes), path, &decoding);
    clock.lap(Stage::Decode);
    if (!decoded)
        return std::move(decoded).error();
    text = std::move(*decoded);
    if (facts)
        noteDecodedText(*facts, text, decoding, scriptHints);
    return Ok {};
}

// Adds the tally's counts to counts, new types appended in the tally's order.
void addTally(const TypeTally& tally, TypeCounts& counts)
{
    for (const TypeTally::Entry& e : tally.entries())
        counts.slotWithHash(e.type(), e.hash) += e.count;
}

void countTypes(const std::vector<std::string>& tokens, TypeCounts& counts)
{
    for (const std::string& token : tokens)
        ++counts.slot(token);
}

Result<std::int64_t> parseFrequencyList(std::string_view text, const std::string& path, TypeCounts& counts)
{
    return parseListRows(text, path, counts);
}

Result<std::int64_t> tallyCorpusFile(const std::string& path, bool listFormat, const Tokenizer& tokenizer,
                                     std::string& text, TypeTally& tally, StageTimings* timings, std::string* spare,
                                     const std::atomic<bool>* stillRunning, FileFacts* facts, Sha256Batch* hashes)
{
    tally.reset();
    StageClock clock(timings);
    if (Status read = readDecoded(path, text, clock, facts, hashes); !read)
        return std::move(read).error();
    if (listFormat) {
        Result<std::int64_t> total = parseListRows(text, path, tally);
        clock.lap(Stage::Count);
        return total;
    }
    return tallyTextTokens(text, tokenizer, tally, clock, spare, nullptr, stillRunning);
}

Result<std::int64_t> tallyText(std::string& text, const Tokenizer& tokenizer, TypeTally& tally, StageTimings* timings,
                               std::string* spare, const std::atomic<bool>* stillRunning)
{
    tally.reset();
    StageClock clock(timings);
    return tallyTextTokens(text, tokenizer, tally, clock, spare, nullptr, stillRunning);
}

Result<std::int64_t> addCorpusFileTokens(const std::string& path, const Tokenizer& tokenizer, std::string& text,
                                         TypeTally& tally, StageTimings* timings, std::string* spare,
                                         const std::function<void(std::span<const std::uint32_t>)>* onCounted,
                                         FileFacts* facts, Sha256Batch* hashes)
{
    if (!tokenizer.usesLetterScanner())
        throw std::logic_error("addCorpusFileTokens needs a tokenizer that cannot fail");
    StageClock clock(timings);
    if (Status read = readDecoded(path, text, clock, facts, hashes); !read)
        return std::move(read).error();
    return tallyTextTokens(text, tokenizer, tally, clock, spare, onCounted);
}

Result<PieceCounts> tallyFilePiece(const std::string& path, const FilePiece& piece, const Tokenizer& tokenizer,
                                   std::string& text, TypeTally& tally, StageTimings* timings, std::string* spare,
                                   const std::atomic<bool>* stillRunning,
                                   const std::function<void(std::string_view)>* onBytes)
{
    StageClock clock(timings);
    Result<std::unique_ptr<FileAtOffsets>> opened = FileAtOffsets::open(path);
    if (!opened)
        return std::move(opened).error();
    FileAtOffsets& file = **opened;
    const std::string_view cuts = tokenizer.cutBytes();
    if (cuts.empty())
        throw std::logic_error("tallyFilePiece needs a tokenizer that can cut text");
    auto firstCut = [&](std::size_t from) {
        const std::size_t at = std::string_view(text).find_first_of(cuts, from);
        return at == std::string_view::npos ? text.size() : at;
    };
    constexpr std::size_t kBlock = std::size_t(1) << 16;
    PieceCounts counts;
    counts.modified = file.modified();
    auto empty = [&] {
        if (onBytes)
            (*onBytes)({});
        return counts;
    };
    // Where the piece begins: the first cut at or after from, looked for a block at a time.
    std::uint64_t begin = piece.from;
    if (!piece.first) {
        std::string probe;
        for (;;) {
            probe.clear();
            Result<std::size_t> got = file.appendAt(begin, kBlock, probe);
            if (!got)
                return std::move(got).error();
            const std::size_t at = probe.find_first_of(cuts);
            if (at != std::string::npos) {
                begin += at;
                break;
            }
            begin += probe.size();
            if (*got < kBlock || (begin >= piece.to && !piece.last))
                return empty(); // no cut before the end of the file or of the nominal bytes
        }
        if (begin >= piece.to && !piece.last)
            return empty();
    }
    // The bytes up to the nominal end, then on to the first cut at or after it; the last piece reads
    // on to the end of the file.
    const std::size_t nominal = piece.to > begin ? static_cast<std::size_t>(piece.to - begin) : 0;
    // The text keeps its size from the piece before, so that only the bytes beyond it are cleared.
    text.reserve(nominal + 2 * kBlock + kTextPadding);
    if (text.size() < nominal)
        text.resize(nominal);
    Result<std::size_t> got = file.readAt(begin, text.data(), nominal);
    if (!got)
        return std::move(got).error();
    text.resize(*got);
    bool atEnd = *got < nominal;
    std::size_t end = text.size();
    for (std::size_t searched = nominal; !atEnd;) {
        got = file.appendAt(begin + text.size(), kBlock, text);
        if (!got)
            return std::move(got).error();
        atEnd = *got < kBlock;
        if (piece.last)
            continue;
        end = firstCut(searched);
        if (end < text.size())
            break;
        searched = text.size();
    }
    if (piece.last)
        end = text.size();
    const bool toTheEnd = end == text.size() && atEnd;
    text.resize(end);
    counts.size = static_cast<std::int64_t>(text.size());
    if (onBytes)
        (*onBytes)(text);
    clock.lap(Stage::Read);
    counts.decoded = piece.windows1252 ? decodeWindows1252Piece(text)
                                       : decodeUtf8Piece(text, piece.first, toTheEnd, &counts.withMark);
    clock.lap(Stage::Decode);
    if (!counts.decoded)
        return counts;
    counts.holdsNul = std::memchr(text.data(), '\0', text.size()) != nullptr;
    counts.needsUnicodeWords = piece.first && needsUnicodeWords(text);
    Result<std::int64_t> tokens
        = tallyTextTokens(text, tokenizer, tally, clock, spare, nullptr, stillRunning, &counts.matched);
    if (!tokens)
        return std::move(tokens).error();
    counts.tokens = *tokens;
    return counts;
}

bool windows1252InPieces(const std::string& path)
{
    std::string head;
    Result<std::unique_ptr<FileAtOffsets>> opened = FileAtOffsets::open(path);
    return opened && (*opened)->appendAt(0, 2, head) && !hasUtf16Mark(head);
}

Result<PieceCounts> tallyFileInPieces(const std::string& path, std::uint64_t size, std::uint64_t pieceSize,
                                      bool windows1252, const Tokenizer& tokenizer, std::string& text,
                                      TypeTally& pieceTally, TypeTally& tally, StageTimings* timings,
                                      std::string* spare, const std::atomic<bool>* stillRunning,
                                      const std::function<void(std::string_view)>* onBytes)
{
    PieceCounts whole;
    for (std::uint64_t from = 0; from < size; from += pieceSize) {
        pieceTally.reset();
        const FilePiece piece {from, std::min(size, from + pieceSize), from == 0, from + pieceSize >= size,
                               windows1252};
        Result<PieceCounts> counts
            = tallyFilePiece(path, piece, tokenizer, text, pieceTally, timings, spare, stillRunning, onBytes);
        if (!counts)
            return std::move(counts).error();
        if (!counts->decoded) {
            whole.decoded = false;
            break;
        }
        StageClock clock(timings);
        tally.addAll(pieceTally);
        whole.tokens += counts->tokens;
        whole.matched = whole.matched && counts->matched;
        whole.size += counts->size;
        whole.withMark = whole.withMark || counts->withMark;
        whole.holdsNul = whole.holdsNul || counts->holdsNul;
        whole.needsUnicodeWords = whole.needsUnicodeWords || counts->needsUnicodeWords;
        if (from == 0)
            whole.modified = counts->modified;
        clock.lap(Stage::Count);
    }
    return whole;
}

namespace {

// A frequency list of size bytes read piece by piece on this thread, as UTF-8 or as Windows-1252,
// a stretch of whole lines at a time. decoded false: a piece is not in the decoding asked for.
Result<PieceCounts> tallyListInPieces(const std::string& path, std::uint64_t pieceSize, bool windows1252,
                                      std::string& text, TypeTally& tally, StageTimings* timings,
                                      const std::function<void(std::string_view)>* onBytes)
{
    ListRows<TypeTally> rows(path, tally);
    Result<PieceCounts> whole
        = readLineStretches(path, pieceSize, windows1252, text, timings, onBytes,
                            [&](std::string_view lines, const LineStretch&) { return rows.add(lines); });
    if (!whole || !whole->decoded)
        return whole;
    Result<std::int64_t> total = rows.finish();
    if (!total)
        return std::move(total).error();
    whole->tokens = *total;
    return whole;
}

} // namespace

Result<std::int64_t> tallyListFile(const std::string& path, std::uint64_t pieceBytes, const Tokenizer& tokenizer,
                                   std::string& text, TypeTally& tally, TypeTally& owned, const TypeTally*& types,
                                   StageTimings* timings, FileFacts* facts, Sha256Batch* hashes)
{
    types = &tally;
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    auto whole = [&] {
        return tallyCorpusFile(path, true, tokenizer, text, tally, timings, nullptr, nullptr, facts, hashes);
    };
    if (pieceBytes == 0 || error || size <= pieceBytes)
        return whole();
    // As reading it whole would decode it: UTF-8, else Windows-1252 unless a UTF-16 mark comes
    // first; UTF-16 and a file that fits no decoding are read whole, which names the failure.
    for (const bool windows1252 : {false, true}) {
        if (windows1252 && !windows1252InPieces(path))
            break;
        owned.reset();
        std::optional<Sha256Stream> hash;
        if (facts)
            hash.emplace();
        const std::function<void(std::string_view)> addBytes = [&](std::string_view bytes) {
            hash->add(bytes);
        };
        Result<PieceCounts> counts
            = tallyListInPieces(path, pieceBytes, windows1252, text, owned, timings, hash ? &addBytes : nullptr);
        if (!counts)
            return std::move(counts).error();
        if (!counts->decoded)
            continue;
        types = &owned;
        if (facts) {
            *facts = FileFacts {};
            facts->read = true;
            facts->size = counts->size;
            facts->modified = counts->modified;
            facts->decoding = windows1252 ? "Windows-1252" : counts->withMark ? "UTF-8 with byte-order mark" : "UTF-8";
            facts->holdsNul = counts->holdsNul;
            facts->needsUnicodeWords = counts->needsUnicodeWords;
            std::string hex = hash->hex();
            if (hashes)
                hashes->addDone(std::move(hex));
            else
                facts->sha256 = std::move(hex);
        }
        return counts->tokens;
    }
    owned.reset();
    return whole();
}

Result<std::int64_t> updateTypesDict(const std::string& path, bool listFormat, const Tokenizer& tokenizer,
                                     TypeCounts& counts)
{
    if (listFormat) {
        // Straight into counts: a type's count that leaves the 64-bit range together with earlier
        // files is reported at its row.
        Result<std::string> text = readTextFile(path);
        if (!text)
            return std::move(text).error();
        return parseFrequencyList(*text, path, counts);
    }
    std::string text;
    TypeTally tally;
    Result<std::int64_t> total = tallyCorpusFile(path, false, tokenizer, text, tally);
    if (total)
        addTally(tally, counts);
    return total;
}

Result<std::size_t> readKeywordFile(const std::string& path, const Tokenizer& tokenizer, TypeCounts& keywords,
                                    const std::atomic<bool>* stillRunning, FileFacts* facts)
{
    std::string text;
    TypeTally tally;
    Result<std::int64_t> total
        = tallyCorpusFile(path, false, tokenizer, text, tally, nullptr, nullptr, stillRunning, facts);
    if (!total)
        return std::move(total).error();
    addTally(tally, keywords);
    return keywords.size();
}

} // namespace zz
