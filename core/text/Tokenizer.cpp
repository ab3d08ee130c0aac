#include "text/Tokenizer.h"

#include "text/CaseFolding.h"
#include "text/IcuStretches.h"
#include "text/LetterScanner.h"
#include "text/Normalization.h"
#include "text/Pcre2Code.h"
#include "text/TextDecoding.h"
#include "text/UnicodeWordClasses.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <pcre2.h>
#include <string>
#include <unicode/brkiter.h>
#include <unicode/utext.h>
#include <utility>

namespace zz {

namespace {

using pcre2::CodePtr;
using pcre2::compile;
using pcre2::JitStackDeleter;
using pcre2::MatchContextDeleter;
using pcre2::MatchDataDeleter;
using pcre2::sptr;

// Bounds that make a definition with catastrophic backtracking, such as (a+)+$, fail fast
// instead of freezing the run; a failed match means no tokens. They are far above what any
// sensible definition needs per match.
constexpr uint32_t kMatchLimit = 10'000'000;
constexpr uint32_t kDepthLimit = 1'000'000;
constexpr PCRE2_SIZE kHeapLimitKiB = 256 * 1024;
constexpr PCRE2_SIZE kJitStackStart = 32 * 1024;
constexpr PCRE2_SIZE kJitStackMax = 8 * 1024 * 1024;

// With a stop flag, a search may try the places where a match begins only this many bytes ahead of
// where it starts; between such windows the flag is tested. PCRE2's limits count per place, so a
// definition that backtracks at every place of a long text would otherwise keep one search going
// for minutes. A window is long enough that texts where matches are rare pay little for it.
constexpr PCRE2_SIZE kStopWindow = 256;

// Decides whether a definition's matches stay within a line: no match can hold a line feed or be
// empty, and none depends on text further than one character beyond it. Reads the common forms
// of definitions (literals, classes, \w \d \S \b and letter-like properties, groups, alternatives,
// quantifiers); whatever else it meets (anchors, lookarounds, options, verbs, back-references,
// negated classes, white space classes) fails the test.
class SingleLineTest
{
public:
    explicit SingleLineTest(std::string_view definition)
        : m_p(definition)
    { }

    bool passes()
    {
        std::size_t least = 0;
        return alternatives(least) && m_at == m_p.size() && least > 0;
    }

private:
    bool more() const { return m_at < m_p.size(); }
    char peek() const { return m_p[m_at]; }

    // least: the fewest characters that a match of what was read takes.
    bool alternatives(std::size_t& least)
    {
        least = SIZE_MAX;
        for (;;) {
            std::size_t branch = 0;
            if (!sequence(branch))
                return false;
            least = std::min(least, branch);
            if (!more() || peek() != '|')
                return true;
            ++m_at;
        }
    }

    bool sequence(std::size_t& least)
    {
        least = 0;
        while (more() && peek() != '|' && peek() != ')') {
            std::size_t one = 0, times = 1;
            if (!atom(one) || !quantifier(times))
                return false;
            least += std::min<std::size_t>(one * times, 1 << 20);
        }
        return true;
    }

    bool atom(std::size_t& least)
    {
        const auto c = static_cast<unsigned char>(peek());
        least = 1;
        if (c == '(') {
            ++m_at;
            if (m_p.substr(m_at, 2) == "?:")
                m_at += 2;
            else if (more() && (peek() == '?' || peek() == '*'))
                return false;
            if (!alternatives(least) || !more() || peek() != ')')
                return false;
            ++m_at;
            return true;
        }
        if (c == '[')
            return characterClass();
        if (c == '\\')
            return escape(least, false);
        if (c == '.') { // no option can make it match a line feed: "(?" fails the test
            ++m_at;
            return true;
        }
        if (c < 0x20 || c == 0x7F || std::string_view("^$*+?{})|").find(static_cast<char>(c)) != std::string_view::npos)
            return false;
        literal();
        return true;
    }

    // A literal character, the bytes of a UTF-8 sequence together.
    void literal()
    {
        ++m_at;
        while (more() && (static_cast<unsigned char>(peek()) & 0xC0) == 0x80)
            ++m_at;
    }

    bool quantifier(std::size_t& times)
    {
        if (!more())
            return true;
        const char c = peek();
        if (c == '*' || c == '?') {
            times = 0;
            ++m_at;
        } else if (c == '+') {
            ++m_at;
        } else if (c == '{') {
            ++m_at;
            const std::size_t digits = m_at;
            std::size_t n = 0;
            while (more() && peek() >= '0' && peek() <= '9' && n < 100000)
                n = n * 10 + static_cast<std::size_t>(peek() - '0'), ++m_at;
            if (m_at == digits)
                return false;
            if (more() && peek() == ',') {
                ++m_at;
                while (more() && peek() >= '0' && peek() <= '9')
                    ++m_at;
            }
            if (!more() || peek() != '}')
                return false;
            ++m_at;
            times = n;
        } else {
            return true;
        }
        if (more() && (peek() == '?' || peek() == '+'))
            ++m_at; // lazy or possessive
        return !more() || std::string_view("*+?{").find(peek()) == std::string_view::npos;
    }

    // \w, \d, \S, a letter-like property or escaped punctuation; outside a class also \b and \B.
    bool escape(std::size_t& least, bool inClass)
    {
        ++m_at;
        if (!more())
            return false;
        const char c = peek();
        ++m_at;
        least = 1;
        if (c == 'w' || c == 'd' || c == 'S')
            return true;
        if (c == 'b' || c == 'B') {
            least = 0;
            return !inClass;
        }
        if (c == 'p')
            return property();
        const auto b = static_cast<unsigned char>(c);
        return b > 0x20 && b < 0x7F && !std::isalnum(b);
    }

    // After \p: a general category of letters, marks, numbers, punctuation or symbols.
    bool property()
    {
        std::string_view name;
        if (more() && peek() == '{') {
            const std::size_t end = m_p.find('}', m_at);
            if (end == std::string_view::npos)
                return false;
            name = m_p.substr(m_at + 1, end - m_at - 1);
            m_at = end + 1;
        } else if (more()) {
            name = m_p.substr(m_at, 1);
            ++m_at;
        }
        static constexpr std::string_view kAllowed[]
            = {"L", "Lu", "Ll", "Lt", "Lm", "Lo", "L&", "M",  "Mn", "Mc", "Me", "N",  "Nd", "Nl",  "No",
               "P", "Pc", "Pd", "Ps", "Pe", "Pi", "Pf", "Po", "S",  "Sm", "Sc", "Sk", "So", "Xan", "Xwd"};
        return std::find(std::begin(kAllowed), std::end(kAllowed), name) != std::end(kAllowed);
    }

    bool characterClass()
    {
        ++m_at;
        if (more() && peek() == '^')
            return false;
        for (bool first = true;; first = false) {
            if (!more())
                return false;
            const auto c = static_cast<unsigned char>(peek());
            if (c == ']' && !first) {
                ++m_at;
                return true;
            }
            if (c == '[') {
                if (m_p.substr(m_at, 2) != "[:")
                    return false;
                const std::size_t end = m_p.find(":]", m_at + 2);
                if (end == std::string_view::npos)
                    return false;
                static constexpr std::string_view kAllowed[]
                    = {"alpha", "alnum", "digit", "lower", "upper", "punct", "word", "xdigit", "graph"};
                const std::string_view name = m_p.substr(m_at + 2, end - m_at - 2);
                if (std::find(std::begin(kAllowed), std::end(kAllowed), name) == std::end(kAllowed))
                    return false;
                m_at = end + 2;
            } else if (c == '\\') {
                std::size_t least = 0;
                if (!escape(least, true))
                    return false;
            } else if (c < 0x20 || c == 0x7F) {
                return false; // a line feed, or a range that may reach one
            } else {
                literal();
            }
        }
    }

    std::string_view m_p;
    std::size_t m_at = 0;
};

} // namespace

struct Tokenizer::Impl
{
    CodePtr code; // null when the definition did not compile
    CodePtr stoppable; // the same compiled for windows (see kStopWindow), or null
    uint32_t captureCount = 0;
    const LetterTable* letters = nullptr; // set when the scanner finds the tokens
    bool singleLine = false; // the definition passes SingleLineTest
    bool unicodeWords = false;
    // ICU's word boundaries, cloned for each text (an iterator serves one thread); null when ICU
    // could not make one, which gives no tokens, as a definition that does not compile.
    std::unique_ptr<icu::BreakIterator> wordBoundaries;
};

namespace {

// Whether a segment between two word boundaries is a word: letters, kana or ideographs.
bool isWordSegment(int32_t status)
{
    return status >= UBRK_WORD_LETTER && status < UBRK_WORD_IDEO_LIMIT;
}

// The word segments of subject, to out; false when ICU fails or the stop comes.
bool segmentWords(const icu::BreakIterator& prototype, std::string_view subject, BatchBuffer& out,
                  const std::atomic<bool>* stillRunning)
{
    std::unique_ptr<icu::BreakIterator> boundaries(prototype.clone());
    if (!boundaries)
        return false;
    std::size_t segments = 0;
    return forEachIcuStretch(subject, [&](std::size_t offset, std::string_view stretch) {
        UErrorCode error = U_ZERO_ERROR;
        UText text = UTEXT_INITIALIZER;
        utext_openUTF8(&text, stretch.data(), static_cast<int64_t>(stretch.size()), &error);
        boundaries->setText(&text, error);
        if (U_FAILURE(error)) {
            utext_close(&text);
            return false;
        }
        int32_t start = boundaries->first();
        for (int32_t end = boundaries->next(); end != icu::BreakIterator::DONE; start = end, end = boundaries->next()) {
            if (isWordSegment(boundaries->getRuleStatus()))
                out.add(
                    subject.substr(offset + static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
            if (stillRunning && (++segments & 0xFFF) == 0 && !stillRunning->load(std::memory_order_relaxed)) {
                utext_close(&text);
                return false;
            }
        }
        utext_close(&text);
        return true;
    });
}

} // namespace

Tokenizer::Tokenizer(std::string_view tokenDef, bool ignoreCase, Matcher matcher)
    : m_impl(std::make_unique<Impl>())
    , m_ignoreCase(ignoreCase)
{
    m_impl->code = compile(tokenDef, nullptr);
    if (!m_impl->code)
        return;
    if (matcher == Matcher::Fastest && tokenDef == kLetterRunsDefinition)
        m_impl->letters = sharedLetterTable();
    m_impl->singleLine = SingleLineTest(tokenDef).passes();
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
    // \G asserts the place where a search starts, which windows would move: such a definition
    // is searched whole, and a stop waits for the search to end.
    if (definition.find("\\G") != std::string::npos)
        return;
    m_impl->stoppable = compile(definition, nullptr, PCRE2_USE_OFFSET_LIMIT);
    if (m_impl->stoppable)
        pcre2_jit_compile(m_impl->stoppable.get(), PCRE2_JIT_COMPLETE);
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

std::optional<std::string> Tokenizer::whitespaceWarning(std::string_view tokenDef)
{
    const auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    };
    const bool leading = !tokenDef.empty() && blank(tokenDef.front());
    const bool trailing = !tokenDef.empty() && blank(tokenDef.back());
    if (!leading && !trailing)
        return std::nullopt;
    const char* where = leading && trailing ? "begins and ends" : (leading ? "begins" : "ends");
    return std::string("The token definition ") + where
        + " with white space (a space, tab or line break), which every token must then hold: most likely no "
          "token will be found.";
}

void Tokenizer::setUnicodeWords(bool on)
{
    m_impl->unicodeWords = on;
    m_impl->wordBoundaries.reset();
    if (!on)
        return;
    UErrorCode error = U_ZERO_ERROR;
    m_impl->wordBoundaries.reset(icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), error));
    if (U_FAILURE(error))
        m_impl->wordBoundaries.reset();
}

bool Tokenizer::unicodeWords() const
{
    return m_impl && m_impl->unicodeWords;
}

bool Tokenizer::usesLetterScanner() const
{
    return m_impl && m_impl->code && m_impl->letters && !m_impl->unicodeWords;
}

std::string_view Tokenizer::cutBytes() const
{
    // A line feed is a word boundary, ends every context of lower-casing and neither composes nor
    // reorders in NFC.
    if (unicodeWords())
        return m_impl->wordBoundaries ? "\n" : "";
    if (usesLetterScanner())
        return m_sequences.words() ? " \t\n\v\f\r" : "\n";
    if (m_impl && m_impl->code && m_impl->singleLine)
        return "\n";
    return {};
}

void Tokenizer::prepare(std::string& text, std::string* spare) const
{
    if (unicodeWords() && !isNfc(text))
        text = toNfc(text);
    if (m_ignoreCase)
        toLowerFullInPlace(text, spare);
}

bool Tokenizer::forEachToken(std::string_view text, const std::function<void(std::string_view)>& onToken) const
{
    if (!m_impl || (!m_impl->code && !m_impl->unicodeWords))
        return false;
    // Lower-casing keeps ill-formed bytes as they are, so checking the text before it is the same as
    // checking the lowered text, and spares lowering what gives no tokens anyway.
    if (!isValidUtf8(text))
        return false;
    std::string owned;
    std::string_view subject = text;
    if (m_ignoreCase || unicodeWords()) {
        owned = text;
        prepare(owned);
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
    if (m_impl && m_impl->unicodeWords) {
        if (!m_impl->wordBoundaries || (!subjectIsValidUtf8 && !isValidUtf8(subject)))
            return false;
        BatchBuffer out(onBatch);
        if (!segmentWords(*m_impl->wordBoundaries, subject, out, stillRunning))
            return false;
        out.flush();
        return true;
    }
    if (!m_impl || !m_impl->code)
        return false;
    const bool stoppable = stillRunning && m_impl->stoppable;
    const pcre2_code* code = stoppable ? m_impl->stoppable.get() : m_impl->code.get();
    if (!subjectIsValidUtf8 && !isValidUtf8(subject))
        return false; // PCRE2 would refuse the text as a whole
    BatchBuffer out(onBatch);

    if (m_impl->letters) {
        scanLetterRuns(subject, *m_impl->letters, out);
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

    const PCRE2_SPTR subj = sptr(subject);
    const PCRE2_SIZE length = subject.size();
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(matchData.get());
    const bool useGroup = m_impl->captureCount == 1;

    PCRE2_SIZE start = 0;
    uint32_t retryOptions = 0; // set after an empty match
    for (;;) {
        PCRE2_SIZE windowEnd = length;
        if (stoppable) {
            if (!stillRunning->load(std::memory_order_relaxed))
                return false;
            windowEnd = std::min(length, start + kStopWindow);
            pcre2_set_offset_limit(context.get(), windowEnd);
        }
        // The text was checked above, once, instead of at every search.
        const int rc
            = pcre2_match(code, subj, length, start, retryOptions | PCRE2_NO_UTF_CHECK, matchData.get(), context.get());
        if (rc == PCRE2_ERROR_NOMATCH && !retryOptions && windowEnd < length) {
            // No match begins in this window: the next one begins at the character after it.
            start = windowEnd + 1;
            while (start < length && (subj[start] & 0xC0) == 0x80)
                ++start;
            continue;
        }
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

bool Tokenizer::findsTokenIn(std::string_view text, bool validUtf8) const
{
    // Annotated tokens ask one by one, most of them plain ASCII words: a Latin letter settles it
    // for the default definition without the scanner's set-up.
    if (usesLetterScanner()) {
        bool ascii = true;
        for (const char c : text) {
            if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z')
                return validUtf8 || isValidUtf8(text);
            ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        }
        if (ascii)
            return false;
    }
    bool found = false;
    forEachTokenBatch(text, validUtf8, [&](TokenBatch batch) { found = found || !batch.empty(); });
    return found;
}

std::vector<std::string> Tokenizer::tokenizeText(std::string_view text) const
{
    std::vector<std::string> tokens;
    if (!forEachToken(text, [&](std::string_view token) { tokens.emplace_back(token); }))
        tokens.clear();
    return tokens;
}

} // namespace zz
