#include "Tokenizer.h"

#include "CaseFolding.h"
#include "UnicodeWordClasses.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <cstdint>
#include <pcre2.h>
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

} // namespace

struct Tokenizer::Impl
{
    CodePtr code; // null when the definition did not compile
    uint32_t captureCount = 0;
};

Tokenizer::Tokenizer(std::string_view tokenDef, bool ignoreCase)
    : m_impl(std::make_unique<Impl>())
    , m_ignoreCase(ignoreCase)
{
    m_impl->code = compile(tokenDef, nullptr);
    if (!m_impl->code)
        return;
    // PCRE2 10.42 leaves combining marks out of \w and \b; Unicode's word characters include them.
    // The definition as written decides whether it compiles; the rewrite only refines the match.
    if (CodePtr unicodeWords = compile(withUnicodeWordClasses(tokenDef), nullptr))
        m_impl->code = std::move(unicodeWords);
    pcre2_pattern_info(m_impl->code.get(), PCRE2_INFO_CAPTURECOUNT, &m_impl->captureCount);
    // Without JIT support (some platforms) matching falls back to the interpreter by itself.
    pcre2_jit_compile(m_impl->code.get(), PCRE2_JIT_COMPLETE);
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

bool Tokenizer::forEachToken(std::string_view text, const std::function<void(std::string_view)>& onToken) const
{
    const pcre2_code* code = m_impl ? m_impl->code.get() : nullptr;
    if (!code)
        return false;

    std::string lowered;
    std::string_view subject = text;
    if (m_ignoreCase) {
        lowered = toLowerFull(text);
        subject = lowered;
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
    // The first search checks the whole text for valid UTF-8; later ones need not repeat that.
    uint32_t utfCheck = 0;
    for (;;) {
        const int rc = pcre2_match(code, subj, length, start, retryOptions | utfCheck, matchData.get(), context.get());
        utfCheck = PCRE2_NO_UTF_CHECK;
        if (rc == PCRE2_ERROR_NOMATCH) {
            if (!retryOptions || start >= length)
                return true;
            // No non-empty match where the empty one was: move on by one character.
            ++start;
            while (start < length && (subj[start] & 0xC0) == 0x80)
                ++start;
            retryOptions = 0;
            continue;
        }
        if (rc < 0)
            return false; // a limit, bad UTF-8, no memory: the text gives no tokens
        const PCRE2_SIZE matchStart = ovector[0], matchEnd = ovector[1];
        if (matchStart > matchEnd)
            return false; // only \K inside a lookaround can do this; no sound token
        if (useGroup) {
            const PCRE2_SIZE gs = ovector[2], ge = ovector[3];
            onToken(gs == PCRE2_UNSET ? std::string_view() : subject.substr(gs, ge - gs));
        } else {
            onToken(subject.substr(matchStart, matchEnd - matchStart));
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
