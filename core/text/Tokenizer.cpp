#include "text/Tokenizer.h"

#include "text/CaseFolding.h"
#include "text/LetterScanner.h"
#include "text/Pcre2Code.h"
#include "text/TextDecoding.h"
#include "text/UnicodeWordClasses.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <pcre2.h>
#include <string>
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

} // namespace

struct Tokenizer::Impl
{
    CodePtr code; // null when the definition did not compile
    CodePtr stoppable; // the same compiled for windows (see kStopWindow), or null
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
        m_impl->letters = sharedLetterTable();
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

std::vector<std::string> Tokenizer::tokenizeText(std::string_view text) const
{
    std::vector<std::string> tokens;
    if (!forEachToken(text, [&](std::string_view token) { tokens.emplace_back(token); }))
        tokens.clear();
    return tokens;
}

} // namespace zz
