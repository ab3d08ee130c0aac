#include "CaseFolding.h"

#include <algorithm>
#include <climits>
#include <unicode/casemap.h>
#include <unicode/utypes.h>

namespace zz {

namespace {

bool isAscii(std::string_view s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// ICU measures strings in int32_t, so longer texts go through in pieces. A piece ends just after
// a space or a line break, which are neither cased nor case-ignorable and so end every context
// that the final-sigma rule looks at; only a text without any falls back to a character boundary.
constexpr std::size_t kMaxPiece = std::size_t(1) << 30;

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

void appendLower(std::string_view piece, std::string& out)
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

} // namespace

std::string toLowerFull(std::string_view utf8)
{
    // Plain ASCII lower-cases the same byte by byte, without the trip through ICU.
    if (isAscii(utf8)) {
        std::string out(utf8);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c + ('a' - 'A'));
        return out;
    }
    std::string out;
    out.reserve(utf8.size() + utf8.size() / 8);
    while (!utf8.empty()) {
        const std::size_t n = pieceLength(utf8);
        appendLower(utf8.substr(0, n), out);
        utf8.remove_prefix(n);
    }
    return out;
}

} // namespace zz
