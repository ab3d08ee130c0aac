#include "text/Tokenizer.h"

#include "text/CaseFolding.h"
#include "text/TextDecoding.h"
#include "text/UnicodeWordClasses.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <array>
#include <atomic>
#include <cstdint>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <mutex>
#include <pcre2.h>
#include <stdexcept>
#include <string>
#include <unicode/utf8.h>
#include <utility>

namespace zz {

namespace {

// \C could end a match inside a character, where the next search must not start.
constexpr uint32_t kCompileOptions = PCRE2_UTF | PCRE2_UCP | PCRE2_NEVER_BACKSLASH_C;

// Bounds that make a definition with catastrophic backtracking, such as (a+)+$, fail fast
// instead of freezing the run; a failed match means no tokens. They are far above what any
// sensible definition needs per match.
constexpr uint32_t kMatchLimit = 10'000'000;
constexpr uint32_t kDepthLimit = 1'000'000;
constexpr PCRE2_SIZE kHeapLimitKiB = 256 * 1024;
constexpr PCRE2_SIZE kJitStackStart = 32 * 1024;
constexpr PCRE2_SIZE kJitStackMax = 8 * 1024 * 1024;

struct CodeDeleter
{
    void operator()(pcre2_code* p) const { pcre2_code_free(p); }
};
struct MatchDataDeleter
{
    void operator()(pcre2_match_data* p) const { pcre2_match_data_free(p); }
};
struct MatchContextDeleter
{
    void operator()(pcre2_match_context* p) const { pcre2_match_context_free(p); }
};
struct JitStackDeleter
{
    void operator()(pcre2_jit_stack* p) const { pcre2_jit_stack_free(p); }
};

using CodePtr = std::unique_ptr<pcre2_code, CodeDeleter>;

// PCRE2 wants a pointer even for empty text, and a view may carry none.
PCRE2_SPTR sptr(std::string_view s)
{
    return reinterpret_cast<PCRE2_SPTR>(s.data() ? s.data() : "");
}

CodePtr compile(std::string_view tokenDef, std::string* errorText)
{
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    CodePtr code(pcre2_compile(sptr(tokenDef), tokenDef.size(), kCompileOptions, &errorCode, &errorOffset, nullptr));
    if (!code && errorText) {
        PCRE2_UCHAR buf[256];
        if (pcre2_get_error_message(errorCode, buf, sizeof buf) < 0)
            *errorText = "error " + std::to_string(errorCode);
        else
            *errorText = reinterpret_cast<const char*>(buf);
        *errorText += " at offset " + std::to_string(errorOffset);
    }
    return code;
}

// The definition with a callout at its start, after the settings that must open a pattern, so that
// a search can be stopped at each place where a match is tried (PCRE2's limits count per place,
// and a text of many places can keep one search going for minutes).
std::string withStartCallout(std::string_view tokenDef)
{
    std::size_t at = 0;
    // (*UTF), (*LIMIT_MATCH=1000) and their kin must stand first.
    while (tokenDef.substr(at, 2) == "(*") {
        std::size_t i = at + 2;
        while (i < tokenDef.size()
               && ((tokenDef[i] >= 'A' && tokenDef[i] <= 'Z') || (tokenDef[i] >= '0' && tokenDef[i] <= '9')
                   || tokenDef[i] == '_' || tokenDef[i] == '='))
            ++i;
        if (i == at + 2 || i >= tokenDef.size() || tokenDef[i] != ')')
            break;
        at = i + 1;
    }
    std::string out(tokenDef.substr(0, at));
    out += "(?C)";
    out += tokenDef.substr(at);
    return out;
}

// Ends a search as soon as the run's stop flag is lowered.
int stopWhenAsked(pcre2_callout_block*, void* stillRunning)
{
    return static_cast<const std::atomic<bool>*>(stillRunning)->load(std::memory_order_relaxed) ? 0
                                                                                                : PCRE2_ERROR_CALLOUT;
}

// Tokens are handed on in batches of this many, so that the caller pays one call per batch.
constexpr std::size_t kBatch = 1024;

class BatchBuffer
{
public:
    explicit BatchBuffer(const std::function<void(Tokenizer::TokenBatch)>& onBatch)
        : m_onBatch(onBatch)
    { }
    void add(std::string_view token)
    {
        m_tokens[m_count++] = token;
        if (m_count == kBatch)
            flush();
    }
    void flush()
    {
        if (m_count > 0)
            m_onBatch(Tokenizer::TokenBatch(m_tokens.data(), m_count));
        m_count = 0;
    }
    // Room for up to n more tokens (n at most kBatch), to be written from the returned place on and
    // then handed back to commit(): a writer that keeps its place in a register.
    std::string_view* reserve(std::size_t n)
    {
        if (m_count + n > kBatch)
            flush();
        return m_tokens.data() + m_count;
    }
    void commit(const std::string_view* end) { m_count = static_cast<std::size_t>(end - m_tokens.data()); }

private:
    const std::function<void(Tokenizer::TokenBatch)>& m_onBatch;
    std::array<std::string_view, kBatch> m_tokens;
    std::size_t m_count = 0;
};

// ---- The scanner of letter runs ----------------------------------------------------------

// The default definition. Its matches are the maximal runs of the characters that [\p{L}]
// matches, since one character class under + can neither match empty nor end a run early.
constexpr std::string_view kLetterRunsDefinition = "[\\p{L}]+";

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

} // namespace

struct Tokenizer::Impl
{
    CodePtr code; // null when the definition did not compile
    CodePtr stoppable; // the same with withStartCallout(), or null
    uint32_t captureCount = 0;
    const LetterTable* letters = nullptr; // set when the scanner finds the tokens
};

Tokenizer::Tokenizer(std::string_view tokenDef, bool ignoreCase, Matcher matcher)
    : m_impl(std::make_unique<Impl>())
    , m_ignoreCase(ignoreCase)
{
    m_impl->code = compile(tokenDef, nullptr);
    if (!m_impl->code)
        return;
    if (matcher == Matcher::Fastest && tokenDef == kLetterRunsDefinition)
        m_impl->letters = LetterTable::shared();
    // PCRE2 10.42 leaves combining marks out of \w and \b; Unicode's word characters include them.
    // The definition as written decides whether it compiles; the rewrite only refines the match.
    std::string definition(tokenDef);
    if (CodePtr unicodeWords = compile(withUnicodeWordClasses(tokenDef), nullptr)) {
        m_impl->code = std::move(unicodeWords);
        definition = withUnicodeWordClasses(tokenDef);
    }
    pcre2_pattern_info(m_impl->code.get(), PCRE2_INFO_CAPTURECOUNT, &m_impl->captureCount);
    // Without JIT support (some platforms) matching falls back to the interpreter by itself.
    pcre2_jit_compile(m_impl->code.get(), PCRE2_JIT_COMPLETE);
    if (m_impl->letters)
        return; // the scanner takes no time to stop
    // Should the callout not fit the definition after all, a stop waits for the search to end.
    uint32_t groups = 0;
    CodePtr stoppable = compile(withStartCallout(definition), nullptr);
    if (stoppable && pcre2_pattern_info(stoppable.get(), PCRE2_INFO_CAPTURECOUNT, &groups) == 0
        && groups == m_impl->captureCount) {
        pcre2_jit_compile(stoppable.get(), PCRE2_JIT_COMPLETE);
        m_impl->stoppable = std::move(stoppable);
    }
}

Tokenizer::~Tokenizer() = default;
Tokenizer::Tokenizer(Tokenizer&&) noexcept = default;
Tokenizer& Tokenizer::operator=(Tokenizer&&) noexcept = default;

std::optional<std::string> Tokenizer::validate(std::string_view tokenDef)
{
    std::string errorText;
    if (compile(tokenDef, &errorText))
        return std::nullopt;
    return errorText;
}

bool Tokenizer::usesLetterScanner() const
{
    return m_impl && m_impl->code && m_impl->letters;
}

void Tokenizer::foldCase(std::string& text, std::string* spare) const
{
    if (m_ignoreCase)
        toLowerFullInPlace(text, spare);
}

bool Tokenizer::forEachToken(std::string_view text, const std::function<void(std::string_view)>& onToken) const
{
    if (!m_impl || !m_impl->code)
        return false;
    // Lower-casing keeps ill-formed bytes as they are, so checking the text before it is the same as
    // checking the lowered text, and spares lowering what gives no tokens anyway.
    if (!isValidUtf8(text))
        return false;
    std::string owned;
    std::string_view subject = text;
    if (m_ignoreCase) {
        owned = toLowerFull(text);
        subject = owned;
    }
    return forEachTokenBatch(subject, true, [&](TokenBatch batch) {
        for (std::string_view token : batch)
            onToken(token);
    });
}

bool Tokenizer::forEachTokenBatch(std::string_view subject, bool subjectIsValidUtf8,
                                  const std::function<void(TokenBatch)>& onBatch,
                                  const std::atomic<bool>* stillRunning) const
{
    if (!m_impl || !m_impl->code)
        return false;
    const bool stoppable = stillRunning && m_impl->stoppable;
    const pcre2_code* code = stoppable ? m_impl->stoppable.get() : m_impl->code.get();
    if (!subjectIsValidUtf8 && !isValidUtf8(subject))
        return false; // PCRE2 would refuse the text as a whole
    BatchBuffer out(onBatch);

    if (m_impl->letters) {
        LetterRunScanner(subject, *m_impl->letters, out).run();
        out.flush();
        return true;
    }

    // Made per call, not per Tokenizer, so that one Tokenizer can serve several threads; within
    // the call one match-data block and one JIT stack serve every match.
    std::unique_ptr<pcre2_match_data, MatchDataDeleter> matchData(pcre2_match_data_create_from_pattern(code, nullptr));
    std::unique_ptr<pcre2_match_context, MatchContextDeleter> context(pcre2_match_context_create(nullptr));
    std::unique_ptr<pcre2_jit_stack, JitStackDeleter> jitStack(
        pcre2_jit_stack_create(kJitStackStart, kJitStackMax, nullptr));
    if (!matchData || !context)
        return false;
    pcre2_set_match_limit(context.get(), kMatchLimit);
    pcre2_set_depth_limit(context.get(), kDepthLimit);
    pcre2_set_heap_limit(context.get(), kHeapLimitKiB);
    if (jitStack)
        pcre2_jit_stack_assign(context.get(), nullptr, jitStack.get());
    if (stoppable)
        pcre2_set_callout(context.get(), &stopWhenAsked, const_cast<std::atomic<bool>*>(stillRunning));

    const PCRE2_SPTR subj = sptr(subject);
    const PCRE2_SIZE length = subject.size();
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(matchData.get());
    const bool useGroup = m_impl->captureCount == 1;

    PCRE2_SIZE start = 0;
    uint32_t retryOptions = 0; // set after an empty match
    for (;;) {
        // The text was checked above, once, instead of at every search.
        const int rc
            = pcre2_match(code, subj, length, start, retryOptions | PCRE2_NO_UTF_CHECK, matchData.get(), context.get());
        if (rc == PCRE2_ERROR_NOMATCH) {
            if (!retryOptions || start >= length) {
                out.flush();
                return true;
            }
            // No non-empty match where the empty one was: move on by one character.
            ++start;
            while (start < length && (subj[start] & 0xC0) == 0x80)
                ++start;
            retryOptions = 0;
            continue;
        }
        if (rc < 0)
            return false; // a limit, no memory: the text gives no tokens
        const PCRE2_SIZE matchStart = ovector[0], matchEnd = ovector[1];
        if (matchStart > matchEnd)
            return false; // only \K inside a lookaround can do this; no sound token
        if (useGroup) {
            const PCRE2_SIZE gs = ovector[2], ge = ovector[3];
            // An empty token still points into the text, like every other.
            out.add(gs == PCRE2_UNSET ? subject.substr(matchEnd, 0) : subject.substr(gs, ge - gs));
        } else {
            out.add(subject.substr(matchStart, matchEnd - matchStart));
        }
        // After an empty match, first look for a non-empty one at the same place, as Perl does.
        retryOptions = matchEnd == matchStart ? PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED : 0;
        start = matchEnd;
    }
}

std::vector<std::string> Tokenizer::tokenizeText(std::string_view text) const
{
    std::vector<std::string> tokens;
    if (!forEachToken(text, [&](std::string_view token) { tokens.emplace_back(token); }))
        tokens.clear();
    return tokens;
}

} // namespace zz
