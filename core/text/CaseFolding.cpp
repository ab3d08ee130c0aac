#include "text/CaseFolding.h"

#include "common/LargeBlock.h"

#include <cstdint>
#include <cstring>
#include <unicode/casemap.h>
#include <unicode/utypes.h>

namespace zz {

namespace {

// ICU measures strings in int32_t, so longer texts go through in pieces. A piece ends just after
// a space or a line break, which are neither cased nor case-ignorable and so end every context
// that the final-sigma rule looks at; only a text without any falls back to a character boundary.
constexpr std::size_t kMaxPiece = std::size_t(1) << 30;

// White space that ends a final-sigma context (see above): the places where text may be cut.
bool isCut(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::size_t pieceLength(std::string_view s)
{
    if (s.size() <= kMaxPiece)
        return s.size();
    const std::string_view head = s.substr(0, kMaxPiece);
    const std::size_t cut = head.find_last_of(" \t\n\r");
    if (cut != std::string_view::npos)
        return cut + 1;
    std::size_t n = kMaxPiece;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
        --n; // do not split a character
    return n;
}

void appendLowerPiece(std::string_view piece, std::string& out)
{
    const std::size_t at = out.size();
    // Lower-casing grows UTF-8 by at most half (e.g. U+0130 → i + U+0307), so one call suffices.
    std::size_t cap = piece.size() + piece.size() / 2 + 16;
    for (;;) {
        out.resize(at + cap);
        UErrorCode err = U_ZERO_ERROR;
        const int32_t len = icu::CaseMap::utf8ToLower("", 0, piece.data(), static_cast<int32_t>(piece.size()),
                                                      out.data() + at, static_cast<int32_t>(cap), nullptr, err);
        if (err == U_BUFFER_OVERFLOW_ERROR && static_cast<std::size_t>(len) > cap) {
            cap = static_cast<std::size_t>(len);
            continue;
        }
        if (U_FAILURE(err)) {
            // Not reached with valid input; keep the text rather than lose it.
            out.resize(at);
            out.append(piece);
            return;
        }
        out.resize(at + static_cast<std::size_t>(len));
        return;
    }
}

void appendLowerIcu(std::string_view utf8, std::string& out)
{
    while (!utf8.empty()) {
        const std::size_t n = pieceLength(utf8);
        appendLowerPiece(utf8.substr(0, n), out);
        utf8.remove_prefix(n);
    }
}

// A loop the compiler turns into vector code.
void lowerAscii(const char* in, char* out, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(in[i]);
        out[i] = static_cast<char>(c + (static_cast<unsigned char>(c - 'A') < 26 ? 32 : 0));
    }
}

void appendLowerAscii(std::string_view ascii, std::string& out)
{
    const std::size_t at = out.size();
    out.resize(at + ascii.size());
    lowerAscii(ascii.data(), out.data() + at, ascii.size());
}

// The first byte above 0x7F in [from, to), or to.
std::size_t findNonAscii(std::string_view s, std::size_t from, std::size_t to)
{
    std::size_t i = from;
    constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
    while (i + 32 <= to) {
        std::uint64_t w[4];
        std::memcpy(w, s.data() + i, 32);
        if ((w[0] | w[1] | w[2] | w[3]) & kHigh)
            break;
        i += 32;
    }
    while (i < to && static_cast<unsigned char>(s[i]) < 0x80)
        ++i;
    return i;
}

// Non-ASCII stretches closer than this are lowered in one ICU call with the ASCII between them.
constexpr std::size_t kJoinGap = 32;

} // namespace

std::string toLowerWithIcu(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size() + utf8.size() / 8);
    appendLowerIcu(utf8, out);
    return out;
}

namespace {

// Walks s in stretches: onAscii(begin, end) for plain ASCII, onOther(begin, end) for the stretches
// that go through ICU. An ICU stretch begins after the last white space before a non-ASCII
// character and ends at the first white space after it (or at the text's ends), and takes in
// further non-ASCII characters that follow closely; every stretch thus starts at the start of the
// text or at a white space, never inside a final-sigma context. onOther returns false to stop.
template <class Ascii, class Other>
void forEachStretch(std::string_view s, Ascii onAscii, Other onOther)
{
    const std::size_t n = s.size();
    std::size_t pos = 0;
    while (pos < n) {
        const std::size_t high = findNonAscii(s, pos, n);
        if (high == n) {
            onAscii(pos, n);
            return;
        }
        std::size_t begin = high;
        while (begin > pos && !isCut(s[begin - 1]))
            --begin;
        std::size_t end = high;
        for (;;) {
            while (end < n && !isCut(s[end]))
                ++end;
            const std::size_t limit = std::min(n, end + kJoinGap);
            const std::size_t next = findNonAscii(s, end, limit);
            if (next == limit)
                break;
            end = next;
        }
        onAscii(pos, begin);
        if (!onOther(begin, end))
            return;
        pos = end;
    }
}

} // namespace

namespace {

void appendLowerFull(std::string_view s, std::string& out)
{
    forEachStretch(
        s, [&](std::size_t begin, std::size_t end) { appendLowerAscii(s.substr(begin, end - begin), out); },
        [&](std::size_t begin, std::size_t end) {
            appendLowerIcu(s.substr(begin, end - begin), out);
            return true;
        });
}

} // namespace

std::string toLowerFull(std::string_view s)
{
    std::string out;
    out.reserve(s.size() + s.size() / 8);
    adviseHugePages(out.data(), out.capacity());
    appendLowerFull(s, out);
    return out;
}

void toLowerFullInPlace(std::string& utf8, std::string* spare)
{
    // Lower-casing mostly keeps a character's length in bytes (Latin, Greek and Cyrillic letters)
    // and sometimes shortens it (the Kelvin sign), so the text is rewritten where it lies, the
    // writing never ahead of the reading. Only a stretch that would grow past the text read so far
    // (capital I with dot above) sends the rest into a new text. A text of a gigabyte then needs no
    // second gigabyte; spare, when given, lends its memory to that new text and keeps the old.
    char* text = utf8.data();
    const std::string_view s(utf8);
    std::string lowered;
    std::size_t written = 0;
    std::size_t restFrom = std::string::npos;
    forEachStretch(
        s,
        [&](std::size_t begin, std::size_t end) {
            if (written != begin)
                std::memmove(text + written, text + begin, end - begin);
            lowerAscii(text + written, text + written, end - begin);
            written += end - begin;
        },
        [&](std::size_t begin, std::size_t end) {
            lowered.clear();
            appendLowerIcu(s.substr(begin, end - begin), lowered);
            if (written + lowered.size() > end) {
                restFrom = end;
                return false;
            }
            std::memcpy(text + written, lowered.data(), lowered.size());
            written += lowered.size();
            return true;
        });
    if (restFrom == std::string::npos) {
        utf8.resize(written);
        return;
    }
    if (!spare) {
        std::string rest = toLowerFull(s.substr(restFrom));
        utf8.resize(written);
        utf8 += lowered;
        utf8 += rest;
        return;
    }
    // The rest goes into the spare buffer, whose memory is used again file after file.
    std::string& out = *spare;
    out.clear();
    out.reserve(written + lowered.size() + (s.size() - restFrom) + (s.size() - restFrom) / 8);
    adviseHugePages(out.data(), out.capacity());
    out.append(text, written);
    out += lowered;
    appendLowerFull(s.substr(restFrom), out);
    utf8.swap(out);
}

} // namespace zz
