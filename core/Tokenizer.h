// Splitting text into tokens with the user's token definition (a PCRE2 pattern, UTF + Unicode
// properties). Compile once per run; a compiled Tokenizer is read-only and can be shared.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zz {

class Tokenizer
{
public:
    // Compiles tokenDef. A definition that does not compile gives a Tokenizer that yields no
    // tokens (the run's rule); the window rejects such definitions earlier via validate().
    Tokenizer(std::string_view tokenDef, bool ignoreCase);
    ~Tokenizer();
    Tokenizer(Tokenizer&&) noexcept;
    Tokenizer& operator=(Tokenizer&&) noexcept;

    // The engine's own message when tokenDef does not compile, nothing when it does.
    static std::optional<std::string> validate(std::string_view tokenDef);

    bool ignoreCase() const { return m_ignoreCase; }

    // Tokens of text in text order: lower-cased first when ignoreCase; each match gives its whole
    // text, or with exactly one capturing group that group's text (empty when it took no part).
    // With two or more groups a match gives its whole text. Matches do not overlap; after an
    // empty match the search tries a non-empty one at the same place, then moves on by one
    // character. Any failure to compile or match (invalid UTF-8, a definition that runs into the
    // engine's backtracking limits) gives no tokens.
    std::vector<std::string> tokenizeText(std::string_view text) const;

    // The same tokens, handed one by one to onToken as views that live only during the call,
    // so counting needs no string per token. Returns false on a failure to compile or match; the
    // tokens already handed over then do not count and the caller must discard them.
    bool forEachToken(std::string_view text, const std::function<void(std::string_view)>& onToken) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    bool m_ignoreCase = false;
};

} // namespace zz
