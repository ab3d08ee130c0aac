#include "concordance/TextLocator.h"

#include "documents/DocumentText.h"
#include "formats/AnnotatedUnits.h"
#include "text/CaseFolding.h"
#include "text/Normalization.h"
#include "text/TextDecoding.h"

#include <algorithm>
#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/edits.h>
#include <unicode/stringoptions.h>
#include <vector>

namespace zz {

namespace {

// Lower-casing decides between ASCII and ICU for blocks of about this many bytes.
constexpr std::size_t kFoldBlock = std::size_t(1) << 16;

bool isAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Whether a change alters the length of what it changes: changes that lengthen the text and those
// that shorten it can cancel out in its length and still move the offsets between them.
bool changesLength(const icu::Edits& edits)
{
    UErrorCode error = U_ZERO_ERROR;
    for (icu::Edits::Iterator it = edits.getFineChangesIterator(); it.next(error);)
        if (it.oldLength() != it.newLength())
            return true;
    return false;
}

// Maps offsets of the lower-cased text back to the text as written, for offsets asked in
// increasing order (the fine iterator moves forward cheaply). Inside a change that has no
// character-by-character correspondence, an offset maps to the change's end in the source (where a
// token begins: to its start).
class OffsetMap
{
public:
    explicit OffsetMap(const icu::Edits* edits)
        : m_edits(edits)
    {
        if (edits)
            m_iterator = edits->getFineIterator();
    }
    std::size_t source(std::size_t folded)
    {
        if (!m_edits)
            return folded;
        UErrorCode error = U_ZERO_ERROR;
        const int32_t at = m_iterator.sourceIndexFromDestinationIndex(static_cast<int32_t>(folded), error);
        return U_FAILURE(error) ? folded : static_cast<std::size_t>(at);
    }
    // The same for where a token begins, except that inside a change it maps to the change's start:
    // a token that begins within what one character lower-cases to (the dot of İ's i̇) is that
    // character's, where the change's end would leave it no bytes.
    std::size_t sourceBegin(std::size_t folded)
    {
        if (!m_edits)
            return folded;
        UErrorCode error = U_ZERO_ERROR;
        if (m_iterator.findDestinationIndex(static_cast<int32_t>(folded), error) && U_SUCCESS(error)
            && m_iterator.hasChange() && static_cast<int32_t>(folded) > m_iterator.destinationIndex())
            return static_cast<std::size_t>(m_iterator.sourceIndex());
        return source(folded);
    }

private:
    const icu::Edits* m_edits;
    icu::Edits::Iterator m_iterator;
};

} // namespace

Result<std::int64_t> locateTokensIn(std::string_view text, const Tokenizer& tokenizer,
                                    const std::function<void(const LocatedToken&)>& onToken,
                                    const std::atomic<bool>* stillRunning, LocatedUnit unit)
{
    // The subject the run tokenises: the text itself, or its lower-cased form, a block at a time.
    // ASCII blocks lower-case byte for byte; the others go through ICU, which lower-cases exactly
    // as the run does (it is the form the run's faster lower-casing is checked against) and records
    // where the lengths change, all blocks in one record. A block ends before white space, which
    // ends every context of lower-casing, so blocks lower-case as the whole text does; a stray
    // character then costs only its block.
    // With Unicode words the text is first brought to NFC, as the run does, and the places of the
    // lower-cased form are mapped through both changes.
    std::string normalized;
    icu::Edits nfcEdits;
    bool nfcMapped = false;
    if (tokenizer.unicodeWords() && !isNfc(text)) {
        normalized = toNfc(text, &nfcEdits);
        nfcMapped = changesLength(nfcEdits);
        text = normalized;
    }
    std::string folded;
    std::string_view subject = text;
    icu::Edits edits;
    bool mapped = false;
    if (tokenizer.ignoresCase()) {
        folded.reserve(text.size() + text.size() / 8);
        icu::StringByteSink<std::string> sink(&folded);
        bool failed = false;
        for (std::size_t begin = 0; begin < text.size() && !failed;) {
            std::size_t end = text.find_first_of(" \t\n\v\f\r", std::min(text.size(), begin + kFoldBlock));
            end = end == std::string_view::npos ? text.size() : end;
            const std::string_view block = text.substr(begin, end - begin);
            if (isAscii(block)) {
                const std::size_t at = folded.size();
                folded.append(block);
                for (std::size_t i = at; i < folded.size(); ++i)
                    if (folded[i] >= 'A' && folded[i] <= 'Z')
                        folded[i] = static_cast<char>(folded[i] + 32);
                edits.addUnchanged(static_cast<int32_t>(block.size()));
            } else {
                UErrorCode error = U_ZERO_ERROR;
                icu::CaseMap::utf8ToLower("", U_EDITS_NO_RESET,
                                          icu::StringPiece(block.data(), static_cast<int32_t>(block.size())), sink,
                                          &edits, error);
                failed = U_FAILURE(error);
            }
            begin = end;
        }
        if (failed)
            folded = toLowerFull(text); // not reached with decoded text; offsets then as written
        else
            mapped = changesLength(edits);
        subject = folded;
    }
    icu::Edits both;
    const icu::Edits* toWritten = mapped ? &edits : nullptr;
    if (nfcMapped) {
        UErrorCode error = U_ZERO_ERROR;
        if (mapped)
            both.mergeAndAppend(nfcEdits, edits, error);
        toWritten = mapped ? (U_SUCCESS(error) ? &both : nullptr) : &nfcEdits;
    }
    OffsetMap map(toWritten);
    std::int64_t tokens = 0;
    const SequenceLengths lengths = unit == LocatedUnit::Words ? SequenceLengths {} : tokenizer.sequences();
    // Sequences are joined a token at a time, so that each token's place in the text as written is
    // traced once, in text order, and a sequence's span is that of its first and last tokens.
    SequenceJoiner joiner(lengths);
    joiner.start(subject);
    struct Traced
    {
        std::size_t at; // in the subject
        std::size_t begin, end; // in the text as written
    };
    std::vector<Traced> recent; // the tokens the sequences being completed can reach back to
    const SequenceJoiner::OnSequences onSequences
        = [&](std::span<const std::string_view> texts, std::span<const SequenceJoiner::Span> spans) {
              for (std::size_t i = 0; i < texts.size(); ++i) {
                  const auto first = std::find_if(recent.begin(), recent.end(),
                                                  [&](const Traced& t) { return t.at == spans[i].begin; });
                  const std::size_t from = first == recent.end() ? recent.back().begin : first->begin;
                  onToken(LocatedToken {texts[i], from, recent.back().end, tokens++});
              }
          };
    const bool ok = tokenizer.forEachTokenBatch(
        subject, true,
        [&](Tokenizer::TokenBatch batch) {
            for (const std::string_view token : batch) {
                if (lengths.words() && token.empty()) {
                    ++tokens; // empty tokens are counted, and nothing to show
                    continue;
                }
                if (token.empty())
                    continue;
                const auto at = static_cast<std::size_t>(token.data() - subject.data());
                const std::size_t begin = map.sourceBegin(at);
                const std::size_t end = std::max(begin, map.source(at + token.size()));
                if (lengths.words()) {
                    onToken(LocatedToken {token, begin, end, tokens++});
                    continue;
                }
                if (recent.size() == lengths.longest)
                    recent.erase(recent.begin());
                recent.push_back(Traced {at, begin, end});
                joiner.add(std::span(&token, 1), onSequences);
            }
        },
        stillRunning);
    if (!ok) {
        if (stillRunning && !stillRunning->load())
            return Error {ErrorCode::Stopped, "Stopped", "The stop came while the text was being tokenised."};
        return std::int64_t {0};
    }
    return tokens;
}

Result<std::int64_t> locateTokens(const std::string& path, const Tokenizer& tokenizer, std::string& text,
                                  const std::function<void(const LocatedToken&)>& onToken,
                                  const std::atomic<bool>* stillRunning, LocatedUnit unit)
{
    Result<std::string> decoded = readTextFile(path);
    if (!decoded)
        return std::move(decoded).error();
    text = std::move(*decoded);
    return locateTokensIn(text, tokenizer, onToken, stillRunning, unit);
}

} // namespace zz

namespace zz {

Result<std::int64_t> locateTokensIn(const RunningText& running, const Tokenizer& tokenizer,
                                    const std::function<void(const LocatedToken&)>& onToken,
                                    const std::atomic<bool>* stillRunning, LocatedUnit unit)
{
    AnnotatedUnits units
        = unit == LocatedUnit::Words ? AnnotatedUnits(tokenizer, SequenceLengths {}) : AnnotatedUnits(tokenizer);
    std::int64_t index = 0;
    const AnnotatedUnits::OnUnits onUnits
        = [&](std::span<const std::string_view> keys, std::span<const AnnotatedUnits::TokenRange> ranges) {
              for (std::size_t i = 0; i < keys.size(); ++i) {
                  const RunningToken& first = running.tokens[ranges[i].begin];
                  const RunningToken& last = running.tokens[ranges[i].end - 1];
                  LocatedToken located {keys[i], first.begin, std::max(first.end, last.end), index++};
                  located.firstToken = ranges[i].begin;
                  located.lastToken = ranges[i].end;
                  onToken(located);
              }
          };
    constexpr std::size_t kBatch = 1024;
    std::vector<AnnotatedToken> batch;
    batch.reserve(kBatch);
    for (std::size_t from = 0; from < running.tokens.size(); from += kBatch) {
        if (stillRunning && !stillRunning->load())
            return Error {ErrorCode::Stopped, "Stopped", "The stop came while the text was being searched."};
        batch.clear();
        for (std::size_t t = from; t < std::min(running.tokens.size(), from + kBatch); ++t)
            batch.push_back(running.annotated(t));
        units.add(batch, onUnits);
    }
    return index;
}

Result<std::int64_t> locateTokens(const std::string& path, const Tokenizer& tokenizer, const FormatChoice& format,
                                  std::string& text, const std::function<void(const LocatedToken&)>& onToken,
                                  const std::atomic<bool>* stillRunning, LocatedUnit unit)
{
    if (format.format == CorpusFormat::Plain)
        return locateTokens(path, tokenizer, text, onToken, stillRunning, unit);
    if (format.format == CorpusFormat::Documents) {
        // The text extracted from the document, located as plain text is.
        Result<std::string> extracted = readDocumentText(path);
        if (!extracted)
            return std::move(extracted).error();
        text = std::move(*extracted);
        return locateTokensIn(text, tokenizer, onToken, stillRunning, unit);
    }
    Result<std::string> decoded = readTextFile(path);
    if (!decoded)
        return std::move(decoded).error();
    Result<RunningText> running = readRunningText(*decoded, path, format);
    if (!running)
        return std::move(running).error();
    Result<std::int64_t> units = locateTokensIn(*running, tokenizer, onToken, stillRunning, unit);
    text = std::move(running->text);
    return units;
}

} // namespace zz
