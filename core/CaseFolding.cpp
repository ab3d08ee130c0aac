#include "CaseFolding.h"

#include <climits>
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

std::string toLowerFull(std::string_view s)
{
    std::string out;
    out.reserve(s.size() + s.size() / 8);
    const std::size_t n = s.size();
    std::size_t pos = 0;
    while (pos < n) {
        const std::size_t high = findNonAscii(s, pos, n);
        if (high == n) {
            appendLowerAscii(s.substr(pos), out);
            break;
        }
        // The stretch for ICU begins after the last white space before the non-ASCII character
        // and ends at the first white space after it; either may be the end of the text. pos is
        // always the start of the text or a white space, so the stretch never starts mid-context.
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
        appendLowerAscii(s.substr(pos, begin - pos), out);
        appendLowerIcu(s.substr(begin, end - begin), out);
        pos = end;
    }
    return out;
}

void toLowerFullInPlace(std::string& utf8)
{
    if (findNonAscii(utf8, 0, utf8.size()) == utf8.size())
        lowerAscii(utf8.data(), utf8.data(), utf8.size());
    else
        utf8 = toLowerFull(utf8);
}

} // namespace zz
