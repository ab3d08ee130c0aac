// Splitting text into tokens with the user's token definition (a PCRE2 pattern, UTF + Unicode
// properties). Compile once per run; a compiled Tokenizer is read-only and can be shared by threads.
#pragma once

#include "text/WordSequences.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zz {

class Tokenizer
{
public:
    // Which machinery finds the tokens. Fastest lets the default definition [\p{L}]+ run on a
    // dedicated scanner of letter runs, whose letters are read from PCRE2 itself, so its tokens
    // are PCRE2's; Pcre2 always uses PCRE2 (the tests compare the two).
    enum class Matcher { Fastest, Pcre2 };

    // Compiles tokenDef. A definition that does not compile gives a Tokenizer that yields no
    // tokens (the run's rule); the window rejects such definitions earlier via validate().
    Tokenizer(std::string_view tokenDef, bool ignoreCase, Matcher matcher = Matcher::Fastest);
    ~Tokenizer();
    Tokenizer(Tokenizer&&) noexcept;
    Tokenizer& operator=(Tokenizer&&) noexcept;

    // The engine's own message when tokenDef does not compile, nothing when it does.
    static std::optional<std::string> validate(std::string_view tokenDef);
    // A warning when tokenDef begins or ends with white space, which a token must then hold (a tab
    // typed into the definition by mistake): nothing when it does not.
    static std::optional<std::string> whitespaceWarning(std::string_view tokenDef);

    // Whether the text is lower-cased before it is tokenised.
    bool ignoresCase() const { return m_ignoreCase; }

    // Unicode words: the tokens are the word-like segments between ICU's word boundaries (letters,
    // ideographs, kana; not spaces, punctuation or numbers), with its dictionaries for the scripts
    // written without spaces, on NFC text; the definition is then not used. Off by default.
    void setUnicodeWords(bool on);
    bool unicodeWords() const;

    // What the run counts: words (the default), or sequences of consecutive tokens within a line
    // (see SequenceJoiner), which the counting and the locating of tokens then join. The tokens
    // this class hands over are always single tokens.
    void setSequences(SequenceLengths lengths) { m_sequences = lengths; }
    SequenceLengths sequences() const { return m_sequences; }

    // True when the dedicated scanner finds the tokens instead of PCRE2.
    bool usesLetterScanner() const;

    // Where a text may be cut into pieces that give, lower-cased and tokenised each on its own, the
    // tokens of the whole: before any byte of the result, or nowhere when it is empty. The scanner
    // cuts at ASCII white space, which is no letter and ends every context of lower-casing; a
    // definition that can match neither a line feed nor an empty string, and looks at no more than
    // the next character around a match, at line feeds. Any other definition is never cut. When
    // sequences are counted, only at line feeds, which no sequence crosses.
    std::string_view cutBytes() const;

    // Tokens of text in text order: lower-cased first when ignoreCase; each match gives its whole
    // text, or with exactly one capturing group that group's text (empty when it took no part).
    // With two or more groups a match gives its whole text. Matches do not overlap; after an
    // empty match the search tries a non-empty one at the same place, then moves on by one
    // character. Any failure to compile or match (invalid UTF-8, a definition that runs into the
    // engine's backtracking limits) gives no tokens.
    std::vector<std::string> tokenizeText(std::string_view text) const;

    // Whether the definition (or, with Unicode words, a word boundary) finds a token in text as it
    // stands: an annotated token counts when it does, and is never cut. validUtf8: the caller
    // knows text to be well-formed UTF-8 (a view of decoded text), so it is not checked again.
    bool findsTokenIn(std::string_view text, bool validUtf8 = false) const;

    // The same tokens, handed one by one to onToken as views that live only during the call,
    // so counting needs no string per token. Returns false on a failure to compile or match; the
    // tokens already handed over then do not count and the caller must discard them.
    bool forEachToken(std::string_view text, const std::function<void(std::string_view)>& onToken) const;

    // The two halves of forEachToken, for callers that own the text and count in bulk.
    // prepare brings text to the form its tokens are found in: NFC with Unicode words, then
    // lower-cased when ignoreCase (in place where it can, else with the memory of spare, see
    // toLowerFullInPlace); otherwise it leaves it.
    void prepare(std::string& text, std::string* spare = nullptr) const;
    // The tokens of subject as it stands (no lower-casing, no normalisation), handed over in batches of views into
    // subject, in text order. subjectIsValidUtf8 skips the UTF-8 check for text known to be valid
    // (decoded text is). Returns false as forEachToken does; the batches then do not count.
    // stillRunning, when given, is tested between searches, which then try the places where a
    // match begins a short window at a time: once it is false the call gives up within moments
    // and returns false, also inside a text whose whole search would take minutes.
    using TokenBatch = std::span<const std::string_view>;
    bool forEachTokenBatch(std::string_view subject, bool subjectIsValidUtf8,
                           const std::function<void(TokenBatch)>& onBatch,
                           const std::atomic<bool>* stillRunning = nullptr) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    bool m_ignoreCase = false;
    SequenceLengths m_sequences;
};

} // namespace zz
