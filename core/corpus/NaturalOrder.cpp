#include "corpus/NaturalOrder.h"

#include <algorithm>
#include <cstdint>
#include <unicode/uchar.h>
#include <unicode/utf8.h>
#include <utility>

namespace zz {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Simple (one-to-one) lower-case mapping per code point is enough for ordering names; a
// malformed byte is kept as it is.
std::string lowerPiece(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t i = 0;
    while (i < length) {
        const std::int32_t start = i;
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c < 0) {
            out.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
            continue;
        }
        c = u_tolower(c);
        std::uint8_t buf[U8_MAX_LENGTH];
        std::int32_t n = 0;
        // A lower-cased code point is always encodable, so U8_APPEND_UNSAFE cannot overrun.
        U8_APPEND_UNSAFE(buf, n, c);
        out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
    }
    return out;
}

// Numeric comparison of two digit runs of any length: leading zeros do not count.
int compareNumbers(std::string_view a, std::string_view b)
{
    a.remove_prefix(std::min(a.find_first_not_of('0'), a.size()));
    b.remove_prefix(std::min(b.find_first_not_of('0'), b.size()));
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Lowered: both texts are lower-cased already.
template <bool Lowered>
int compareText(std::string_view a, std::string_view b)
{
    // std::string compares bytes as unsigned values, which for UTF-8 is code point order.
    const int c = Lowered ? a.compare(b) : lowerPiece(a).compare(lowerPiece(b));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// The next piece of text: a digit run when it starts with a digit, otherwise the text up to
// the next digit (possibly empty at the start and the end).
std::string_view takeText(std::string_view& s)
{
    std::size_t n = 0;
    while (n < s.size() && !isDigit(s[n]))
        ++n;
    std::string_view piece = s.substr(0, n);
    s.remove_prefix(n);
    return piece;
}

std::string_view takeNumber(std::string_view& s)
{
    std::size_t n = 0;
    while (n < s.size() && isDigit(s[n]))
        ++n;
    std::string_view piece = s.substr(0, n);
    s.remove_prefix(n);
    return piece;
}

template <bool Lowered>
int naturalCompare(std::string_view a, std::string_view b)
{
    // Keys alternate text, number, text, ..., beginning and ending with a text piece.
    while (true) {
        if (int c = compareText<Lowered>(takeText(a), takeText(b)); c != 0)
            return c;
        const bool aEnds = a.empty();
        const bool bEnds = b.empty();
        if (aEnds || bEnds)
            return aEnds == bEnds ? 0 : (aEnds ? -1 : 1);
        if (int c = compareNumbers(takeNumber(a), takeNumber(b)); c != 0)
            return c;
    }
}

} // namespace

bool naturalLess(std::string_view a, std::string_view b)
{
    return naturalCompare<false>(a, b) < 0;
}

void naturalSort(std::vector<std::string>& texts)
{
    // Each text lower-cased once rather than at every comparison. No character lower-cases to an
    // ASCII digit or from one, so the pieces of the lowered text are those of the text.
    std::vector<std::pair<std::string, std::size_t>> keys;
    keys.reserve(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i)
        keys.emplace_back(lowerPiece(texts[i]), i);
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return naturalCompare<true>(a.first, b.first) < 0; });
    std::vector<std::string> sorted;
    sorted.reserve(texts.size());
    for (const auto& key : keys)
        sorted.push_back(std::move(texts[key.second]));
    texts = std::move(sorted);
}

} // namespace zz
