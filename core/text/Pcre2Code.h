// The compiled PCRE2 patterns of the tokeniser: how a definition is compiled and who frees it.
// Internal to text/; any thread.
#pragma once

#define PCRE2_CODE_UNIT_WIDTH 8
#include <cstdint>
#include <memory>
#include <pcre2.h>
#include <string>
#include <string_view>

namespace zz::pcre2 {

// \C could end a match inside a character, where the next search must not start.
constexpr uint32_t kCompileOptions = PCRE2_UTF | PCRE2_UCP | PCRE2_NEVER_BACKSLASH_C;

struct CodeDeleter
{
    void operator()(pcre2_code* p) const { pcre2_code_free(p); }
};
using CodePtr = std::unique_ptr<pcre2_code, CodeDeleter>;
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

// PCRE2 wants a pointer even for empty text, and a view may carry none.
inline PCRE2_SPTR sptr(std::string_view s)
{
    return reinterpret_cast<PCRE2_SPTR>(s.data() ? s.data() : "");
}

inline CodePtr compile(std::string_view tokenDef, std::string* errorText, uint32_t moreOptions = 0)
{
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    CodePtr code(pcre2_compile(sptr(tokenDef), tokenDef.size(), kCompileOptions | moreOptions, &errorCode, &errorOffset,
                               nullptr));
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

} // namespace zz::pcre2
