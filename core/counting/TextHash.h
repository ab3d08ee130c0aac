// A fast 32-bit hash of short texts, and their equality, for the engine's maps of word types.
// Pure functions, any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace zz {

// Bytes that a "padded" text (see headOfPadded) must have readable after its end.
inline constexpr std::size_t kTextPadding = 16;

namespace detail {

inline std::uint64_t load64(const char* p)
{
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

inline std::uint32_t load32(const char* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// The high and low halves of the 128-bit product folded together: every input bit reaches the
// low bits, which pick the table slot.
inline std::uint64_t fold(std::uint64_t a, std::uint64_t b)
{
    const unsigned __int128 r = static_cast<unsigned __int128>(a) * b;
    return static_cast<std::uint64_t>(r) ^ static_cast<std::uint64_t>(r >> 64);
}

inline constexpr std::uint64_t kP0 = 0xa0761d6478bd642fULL;
inline constexpr std::uint64_t kP1 = 0xe7037ed1a0b428dbULL;
inline constexpr std::uint64_t kP2 = 0x8ebc6af09c88c6e3ULL;

// For n = 0..16, the masks that keep the first n of 16 bytes loaded as two words: [2n] for the
// first word, [2n + 1] for the second.
constexpr std::array<std::uint64_t, 34> makeTailMasks()
{
    std::array<std::uint64_t, 34> masks {};
    for (std::size_t n = 0; n <= 16; ++n) {
        const std::size_t first = n < 8 ? n : 8, second = n < 8 ? 0 : n - 8;
        masks[2 * n] = first == 8 ? ~std::uint64_t(0) : (std::uint64_t(1) << (8 * first)) - 1;
        masks[2 * n + 1] = second == 8 ? ~std::uint64_t(0) : (std::uint64_t(1) << (8 * second)) - 1;
    }
    return masks;
}
inline constexpr std::array<std::uint64_t, 34> kTailMasks = makeTailMasks();

// A text of at most 16 bytes, as two little-endian words padded with zero bytes.
inline std::uint32_t hashShort(std::uint64_t first, std::uint64_t second, std::size_t n)
{
    return static_cast<std::uint32_t>(fold(fold(first ^ kP1, second ^ (kP0 ^ n)), kP2));
}

inline std::uint32_t hashLong(const char* p, std::size_t n)
{
    std::uint64_t seed = kP0 ^ n;
    std::size_t rest = n;
    const char* q = p;
    while (rest > 16) {
        seed = fold(load64(q) ^ kP1, load64(q + 8) ^ seed);
        q += 16;
        rest -= 16;
    }
    return static_cast<std::uint32_t>(fold(fold(load64(p + n - 16) ^ kP1, load64(p + n - 8) ^ seed), kP2));
}

} // namespace detail

// The first 16 bytes of a text as two little-endian words, padded with zero bytes: with the length,
// the whole of a text of up to 16 bytes.
struct TextHead
{
    std::uint64_t first = 0;
    std::uint64_t second = 0;
    friend bool operator==(const TextHead&, const TextHead&) = default;
};

inline TextHead headOf(std::string_view text)
{
    using namespace detail;
    const char* p = text.data();
    const std::size_t n = text.size();
    TextHead head;
    if (n >= 16) {
        head.first = load64(p);
        head.second = load64(p + 8);
    } else if (n >= 8) {
        head.first = load64(p);
        head.second = n == 8 ? 0 : load64(p + n - 8) >> (8 * (16 - n));
    } else if (n >= 4) {
        head.first = load32(p) | (std::uint64_t(load32(p + n - 4)) << (8 * (n - 4)));
    } else {
        for (std::size_t k = 0; k < n; ++k)
            head.first |= std::uint64_t(static_cast<unsigned char>(p[k])) << (8 * k);
    }
    return head;
}

// headOf a text followed by at least kTextPadding readable bytes (a token in a buffer that the
// engine padded): the same value without branching on the length. The branches of headOf,
// mispredicted on the ever-changing lengths of running text, cost more than the hashing.
inline TextHead headOfPadded(std::string_view text)
{
    using namespace detail;
    const char* p = text.data();
    const std::size_t n = text.size() < 16 ? text.size() : 16;
    return TextHead {load64(p) & kTailMasks[2 * n], load64(p + 8) & kTailMasks[2 * n + 1]};
}

// The hash of a text whose head is known.
inline std::uint32_t hashWithHead(std::string_view text, const TextHead& head)
{
    if (text.size() > 16)
        return detail::hashLong(text.data(), text.size());
    return detail::hashShort(head.first, head.second, text.size());
}

// Word types are mostly a few bytes long, so the common case is a few loads and two
// multiplications, inlined where the type is counted; std::hash's out-of-line byte loop costs
// several times that. Not meant to resist deliberate collisions (the input is the user's own
// corpus, and a collision only slows a lookup).
inline std::uint32_t hashText(std::string_view text)
{
    return hashWithHead(text, headOf(text));
}

// Equality of two texts, inline for the short ones that word types mostly are (a call to memcmp
// costs more than the comparison itself).
inline bool sameText(std::string_view a, std::string_view b)
{
    using namespace detail;
    const std::size_t n = a.size();
    if (n != b.size())
        return false;
    const char* p = a.data();
    const char* q = b.data();
    if (n >= 8) {
        if (n > 16)
            return std::memcmp(p, q, n) == 0;
        return load64(p) == load64(q) && load64(p + n - 8) == load64(q + n - 8);
    }
    if (n >= 4)
        return load32(p) == load32(q) && load32(p + n - 4) == load32(q + n - 4);
    for (std::size_t k = 0; k < n; ++k)
        if (p[k] != q[k])
            return false;
    return true;
}

} // namespace zz
