#include "text/LetterScanner.h"

#include "text/Pcre2Code.h"

#include <atomic>
#include <cstdint>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <memory>
#include <mutex>
#include <string>
#include <unicode/utf8.h>

namespace zz {

using pcre2::CodePtr;
using pcre2::compile;
using pcre2::MatchDataDeleter;
using pcre2::sptr;

// Which code points are letters, read from PCRE2 itself: the definition is matched over a text
// holding every Unicode scalar value of a plane once, in order. The scanner thus follows the
// Unicode tables of the PCRE2 in use, not ICU's or our own, and gives exactly PCRE2's tokens at
// several times its speed (no call per match, no property lookup for ASCII).
// The Basic Multilingual Plane is read when the table is made; each other plane when a text first
// holds one of its characters, as reading all seventeen took longer than counting a small corpus.
class LetterTable
{
public:
    // Made once per process, on first use; nullptr when PCRE2 could not be asked.
    static const LetterTable* shared()
    {
        static std::once_flag once;
        static std::unique_ptr<LetterTable> table;
        std::call_once(once, [] {
            auto t = std::make_unique<LetterTable>();
            if (t->prepare())
                table = std::move(t);
        });
        return table.get();
    }

    bool isAsciiLetter(unsigned char b) const { return m_ascii[b]; }
    // True when the ASCII letters are A-Z and a-z, which the scanner's block test assumes.
    bool asciiLettersAreLatin() const { return m_asciiIsLatin; }
    // Any thread.
    bool isLetter(char32_t cp) const
    {
        const std::size_t plane = cp >> 16;
        if (plane != 0 && !m_planeRead[plane].load(std::memory_order_acquire))
            readPlaneOnce(plane);
        return (m_bits[cp >> 6] >> (cp & 63)) & 1;
    }

private:
    static constexpr std::size_t kPlanes = 17;
    static constexpr char32_t kPlaneSize = 0x10000;

    bool prepare()
    {
        m_code = compile(kLetterRunsDefinition, nullptr);
        if (!m_code)
            return false;
        pcre2_jit_compile(m_code.get(), PCRE2_JIT_COMPLETE);
        if (!readPlane(0))
            return false;
        m_asciiIsLatin = true;
        for (unsigned b = 0; b < 128; ++b) {
            m_ascii[b] = isLetter(b);
            m_asciiIsLatin = m_asciiIsLatin && m_ascii[b] == ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'));
        }
        return true;
    }

    void readPlaneOnce(std::size_t plane) const
    {
        std::call_once(m_planeOnce[plane], [&] {
            // Plane 0 went through the same steps when the table was made, so this is a failure to
            // allocate or of PCRE2 itself.
            if (!readPlane(plane))
                throw std::runtime_error("PCRE2 could not classify the letters of Unicode plane "
                                         + std::to_string(plane));
        });
    }

    // Sets the bits of the plane's letters. Each plane has bits of its own: planes are read on
    // any thread, each once, and published by m_planeRead.
    bool readPlane(std::size_t plane) const
    {
        std::unique_ptr<pcre2_match_data, MatchDataDeleter> matchData(
            pcre2_match_data_create_from_pattern(m_code.get(), nullptr));
        if (!matchData)
            return false;
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(matchData.get());
        // A piece of the code points at a time: whether one is a letter does not depend on its
        // neighbours, and a small buffer spares the page faults of one text of all of them.
        constexpr char32_t kPiece = 0x4000;
        std::unique_ptr<std::uint8_t[]> piece(new std::uint8_t[U8_MAX_LENGTH * kPiece]);
        const char32_t first = static_cast<char32_t>(plane) * kPlaneSize;
        for (char32_t from = first; from < first + kPlaneSize; from += kPiece) {
            std::int32_t length = 0;
            for (char32_t cp = from; cp < from + kPiece; ++cp)
                if (cp < 0xD800 || cp > 0xDFFF)
                    U8_APPEND_UNSAFE(piece.get(), length, cp);
            const std::string_view text(reinterpret_cast<const char*>(piece.get()), static_cast<std::size_t>(length));
            PCRE2_SIZE start = 0;
            uint32_t utfCheck = 0; // the first search checks the piece, the later ones need not
            for (;;) {
                const int rc
                    = pcre2_match(m_code.get(), sptr(text), text.size(), start, utfCheck, matchData.get(), nullptr);
                utfCheck = PCRE2_NO_UTF_CHECK;
                if (rc == PCRE2_ERROR_NOMATCH)
                    break;
                if (rc < 0 || ovector[1] <= ovector[0])
                    return false;
                for (PCRE2_SIZE at = ovector[0]; at < ovector[1];) {
                    std::size_t bytes = 0;
                    const char32_t cp = codePointAt(text, at, bytes);
                    m_bits[cp >> 6] |= std::uint64_t(1) << (cp & 63);
                    at += bytes;
                }
                start = ovector[1];
            }
        }
        m_planeRead[plane].store(true, std::memory_order_release);
        return true;
    }

public:
    // The code point that starts at s[at] in valid UTF-8, and its length in bytes.
    static char32_t codePointAt(std::string_view s, std::size_t at, std::size_t& length)
    {
        const auto* p = reinterpret_cast<const std::uint8_t*>(s.data()) + at;
        std::int32_t i = 0;
        UChar32 c;
        U8_NEXT_UNSAFE(p, i, c);
        length = static_cast<std::size_t>(i);
        return static_cast<char32_t>(c);
    }

private:
    CodePtr m_code;
    // Written only by readPlane, each plane's words once, before its m_planeRead is set.
    mutable std::array<std::uint64_t, kPlanes * kPlaneSize / 64> m_bits {};
    mutable std::array<std::atomic<bool>, kPlanes> m_planeRead {};
    mutable std::array<std::once_flag, kPlanes> m_planeOnce;
    std::array<bool, 128> m_ascii {};
    bool m_asciiIsLatin = false;
};

// The maximal letter runs of valid UTF-8 text, in order. ASCII text goes 16 bytes at a time: a
// mask of its letters, whose runs of set bits are the tokens; a block with a byte above 0x7F, and
// the tail of the text, go character by character through the table.
class LetterRunScanner
{
public:
    LetterRunScanner(std::string_view text, const LetterTable& letters, BatchBuffer& out)
        : m_text(text)
        , m_letters(letters)
        , m_out(out)
    { }

    void run()
    {
        const std::size_t n = m_text.size();
#ifdef __SSE2__
        if (m_letters.asciiLettersAreLatin()) {
            const auto* p = reinterpret_cast<const unsigned char*>(m_text.data());
            while (m_at + 64 <= n) {
                std::uint64_t high = 0;
                const std::uint64_t letters = latinLetterMask64(p + m_at, high);
                if (high == 0) {
                    blockOf64Ascii(letters);
                    m_at += 64;
                    continue;
                }
                // The ASCII blocks of 16 before the first byte above 0x7F, then that block character
                // by character.
                const unsigned asciiBlocks = static_cast<unsigned>(__builtin_ctzll(high)) / 16;
                for (unsigned k = 0; k < asciiBlocks; ++k) {
                    blockOfAscii(static_cast<unsigned>(letters >> (16 * k)) & 0xFFFFu);
                    m_at += 16;
                }
                characterByCharacter(m_at + 16);
            }
            while (m_at + 16 <= n) {
                const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + m_at));
                if (_mm_movemask_epi8(block) != 0) {
                    characterByCharacter(m_at + 16);
                    continue;
                }
                blockOfAscii(latinLetterMask(block));
                m_at += 16;
            }
        }
#endif
        characterByCharacter(n);
        if (m_inToken)
            emit(n);
    }

private:
#ifdef __SSE2__
    // Bit k set when byte k is A-Z or a-z: (b | 0x20) - 'a' below 26, as a signed compare after
    // moving the range to the bottom. Bytes above 0x7F never land in it.
    static unsigned latinLetterMask(__m128i block)
    {
        const __m128i folded = _mm_or_si128(block, _mm_set1_epi8(0x20));
        const __m128i shifted = _mm_xor_si128(_mm_sub_epi8(folded, _mm_set1_epi8('a')), _mm_set1_epi8(char(0x80)));
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(shifted, _mm_set1_epi8(char(0x80 + 26)))));
    }

    // latinLetterMask of 64 bytes; high gets a bit for each byte above 0x7F.
    static std::uint64_t latinLetterMask64(const unsigned char* p, std::uint64_t& high)
    {
        std::uint64_t letters = 0;
        high = 0;
        for (unsigned k = 0; k < 4; ++k) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
            high |= std::uint64_t(static_cast<unsigned>(_mm_movemask_epi8(block))) << (16 * k);
            letters |= std::uint64_t(latinLetterMask(block)) << (16 * k);
        }
        return letters;
    }
#endif

    // The 64 ASCII bytes from m_at, with letters marked in mask. A run starts where a letter follows
    // a non-letter and ends at the first non-letter after it, so the two masks of those places,
    // taken in order, pair up into the tokens; the state lives in registers, not in the members.
    void blockOf64Ascii(std::uint64_t letters)
    {
        const std::uint64_t before = (letters << 1) | (m_inToken ? 1 : 0);
        std::uint64_t starts = letters & ~before;
        std::uint64_t ends = ~letters & before;
        // At most 32 tokens end in 64 bytes.
        std::string_view* out = m_out.reserve(32);
        const char* text = m_text.data();
        const std::size_t base = m_at;
        if (m_inToken && ends != 0) {
            const std::size_t end = base + static_cast<unsigned>(__builtin_ctzll(ends));
            ends &= ends - 1;
            *out++ = std::string_view(text + m_start, end - m_start);
        }
        while (ends != 0) {
            const auto start = static_cast<unsigned>(__builtin_ctzll(starts));
            const auto end = static_cast<unsigned>(__builtin_ctzll(ends));
            starts &= starts - 1;
            ends &= ends - 1;
            *out++ = std::string_view(text + base + start, end - start);
        }
        if (starts != 0)
            m_start = base + static_cast<unsigned>(__builtin_ctzll(starts));
        m_inToken = (letters >> 63) != 0;
        m_out.commit(out);
    }

    // The 16 ASCII bytes from m_at, with letters marked in mask.
    void blockOfAscii(unsigned mask)
    {
        const std::size_t base = m_at;
        unsigned letters = mask;
        if (m_inToken) {
            const unsigned others = ~letters & 0xFFFFu;
            if (others == 0)
                return; // the token goes on
            const unsigned end = static_cast<unsigned>(__builtin_ctz(others));
            emit(base + end);
            letters &= ~((1u << end) - 1);
        }
        // Every set bit left belongs to a run that starts in this block.
        while (letters != 0) {
            const unsigned start = static_cast<unsigned>(__builtin_ctz(letters));
            const unsigned after = ~letters & (0xFFFFu << start) & 0xFFFFu;
            if (after == 0) {
                m_start = base + start;
                m_inToken = true;
                return;
            }
            const unsigned end = static_cast<unsigned>(__builtin_ctz(after));
            m_out.add(m_text.substr(base + start, end - start));
            letters &= ~((1u << end) - 1);
        }
    }

    // Character by character until m_at reaches limit (or passes it, when a character straddles it).
    void characterByCharacter(std::size_t limit)
    {
        while (m_at < limit) {
            const auto b = static_cast<unsigned char>(m_text[m_at]);
            std::size_t length = 1;
            const bool letter = b < 0x80 ? m_letters.isAsciiLetter(b)
                                         : m_letters.isLetter(LetterTable::codePointAt(m_text, m_at, length));
            if (letter && !m_inToken) {
                m_inToken = true;
                m_start = m_at;
            } else if (!letter && m_inToken) {
                emit(m_at);
            }
            m_at += length;
        }
    }

    void emit(std::size_t end)
    {
        m_out.add(m_text.substr(m_start, end - m_start));
        m_inToken = false;
    }

    std::string_view m_text;
    const LetterTable& m_letters;
    BatchBuffer& m_out;
    std::size_t m_at = 0;
    bool m_inToken = false;
    std::size_t m_start = 0; // of the token in progress
};

const LetterTable* sharedLetterTable()
{
    return LetterTable::shared();
}

void scanLetterRuns(std::string_view text, const LetterTable& letters, BatchBuffer& out)
{
    LetterRunScanner(text, letters, out).run();
}

} // namespace zz
