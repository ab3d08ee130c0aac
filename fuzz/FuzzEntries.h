// Entry functions of the engine's fuzz targets, shared by the libFuzzer programs and by the test
// that replays stored inputs, so both run exactly the same code and checks. Each takes raw bytes and
// returns the description of a broken promise, or nothing. Pure; any thread.
#pragma once

#include "corpus/CorpusFiles.h"
#include "counting/CorpusReader.h"
#include "text/TextDecoding.h"
#include "text/Tokenizer.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zz::fuzz {

// What a check found wrong, or nothing.
using Finding = std::optional<std::string>;

namespace detail {

inline bool startsWith(std::string_view s, std::string_view prefix)
{
    return s.substr(0, prefix.size()) == prefix;
}

inline bool endsWith(std::string_view s, std::string_view suffix)
{
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Splits bytes at line feeds into at most maxParts texts (the last one keeps the rest).
inline std::vector<std::string> splitTexts(std::string_view bytes, std::size_t maxParts)
{
    std::vector<std::string> parts;
    while (parts.size() + 1 < maxParts) {
        const std::size_t nl = bytes.find('\n');
        if (nl == std::string_view::npos)
            break;
        parts.emplace_back(bytes.substr(0, nl));
        bytes.remove_prefix(nl + 1);
    }
    parts.emplace_back(bytes);
    return parts;
}

// Checks that less is a strict weak order on texts (what std::sort and the file lists rely on):
// irreflexive, asymmetric, transitive, and with transitive equivalence.
template <class T, class Less>
Finding checkStrictWeakOrder(const std::vector<T>& texts, Less less)
{
    const std::size_t n = texts.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (less(texts[i], texts[i]))
            return "a text sorts before itself (item " + std::to_string(i) + ")";
        for (std::size_t j = 0; j < n; ++j) {
            const bool ij = less(texts[i], texts[j]);
            if (ij && less(texts[j], texts[i]))
                return "two texts each sort before the other (items " + std::to_string(i) + ", " + std::to_string(j)
                    + ")";
            for (std::size_t k = 0; k < n; ++k) {
                const bool jk = less(texts[j], texts[k]);
                if (ij && jk && !less(texts[i], texts[k]))
                    return "the order is not transitive (items " + std::to_string(i) + ", " + std::to_string(j) + ", "
                        + std::to_string(k) + ")";
                const bool eqIJ = !ij && !less(texts[j], texts[i]);
                const bool eqJK = !jk && !less(texts[k], texts[j]);
                const bool eqIK = !less(texts[i], texts[k]) && !less(texts[k], texts[i]);
                if (eqIJ && eqJK && !eqIK)
                    return "equivalence is not transitive (items " + std::to_string(i) + ", " + std::to_string(j) + ", "
                        + std::to_string(k) + ")";
            }
        }
    }
    return std::nullopt;
}

// A total order on top: of two different texts, one sorts before the other.
template <class T, class Less>
Finding checkTotalOrder(const std::vector<T>& texts, Less less)
{
    for (std::size_t i = 0; i < texts.size(); ++i)
        for (std::size_t j = 0; j < texts.size(); ++j)
            if (texts[i] != texts[j] && !less(texts[i], texts[j]) && !less(texts[j], texts[i]))
                return "two different texts are equivalent (items " + std::to_string(i) + ", " + std::to_string(j)
                    + ")";
    return std::nullopt;
}

inline bool hasUndefinedCp1252Byte(std::string_view bytes)
{
    return std::any_of(bytes.begin(), bytes.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
    });
}

} // namespace detail

// The decoding chain over arbitrary bytes, and the decoded text on through tokenising and list
// parsing as a corpus file would go. Decoded text is valid UTF-8; valid UTF-8 comes back as it
// was (without its mark); only a file with a byte that Windows-1252 leaves undefined can fail, and
// then with the description that names the first non-ASCII byte and the path.
inline Finding checkDecoding(std::string_view bytes)
{
    const std::string path = "input.txt";
    Result<std::string> text = decodeOwnedText(std::string(bytes), path);
    if (!text) {
        const Error& e = text.error();
        if (e.code != ErrorCode::DecodeFailed)
            return "decoding failed with another code than DecodeFailed";
        if (!detail::hasUndefinedCp1252Byte(bytes))
            return "decoding failed although Windows-1252 fits every byte";
        std::size_t pos = 0;
        while (pos < bytes.size() && static_cast<unsigned char>(bytes[pos]) < 0x80)
            ++pos;
        if (!detail::startsWith(e.description, "The file is not UTF-8, UTF-16, Windows-1252 or ASCII text (byte 0x")
            || e.description.find(" at offset " + std::to_string(pos) + " is not ASCII): ") == std::string::npos
            || !detail::endsWith(e.description, "): Unable to decode file: " + path))
            return "decoding failure described wrongly: " + e.description;
        return std::nullopt;
    }
    if (!isValidUtf8(*text))
        return std::string("decoded text is not valid UTF-8");
    if (isValidUtf8(bytes)) {
        const std::string_view expected = detail::startsWith(bytes, "\xEF\xBB\xBF") ? bytes.substr(3) : bytes;
        if (*text != expected)
            return std::string("valid UTF-8 did not come back unchanged");
    }

    // On through the rest of the reading chain, as running text and as a frequency list.
    const Tokenizer tokenizer("[\\p{L}]+", true);
    bool emptyToken = false;
    const bool matched = tokenizer.forEachToken(*text, [&](std::string_view token) { emptyToken |= token.empty(); });
    if (!matched)
        return std::string("the default definition failed on decoded text");
    if (emptyToken)
        return std::string("the default definition gave an empty token");
    TypeCounts counts;
    (void)parseFrequencyList(*text, path, counts);
    return std::nullopt;
}

// Frequency-list parsing over arbitrary text. On success the counts add up to the total, none is
// negative and every type is text of the input; a failure has one of the list's own descriptions.
inline Finding checkFrequencyList(std::string_view bytes)
{
    const std::string path = "list.tsv";
    TypeCounts counts;
    Result<std::int64_t> total = parseFrequencyList(bytes, path, counts);
    if (!total) {
        const Error& e = total.error();
        const bool known = (e.code == ErrorCode::InvalidListRow
                            && detail::startsWith(e.description, "Invalid list-format row in " + path + " at line "))
            || (e.code == ErrorCode::InvalidFrequency
                && (detail::startsWith(e.description, "Invalid frequency in " + path + " at line ")
                    || detail::startsWith(e.description, "Frequency out of range in " + path + " at line ")));
        if (!known)
            return "unexpected list failure: " + e.description;
        return std::nullopt;
    }
    __int128 sum = 0;
    for (const auto& [type, count] : counts) {
        if (count < 0)
            return "a negative count for " + type;
        sum += count;
        if (bytes.find(type) == std::string_view::npos)
            return "a type that is not in the text: " + type;
    }
    if (sum != *total)
        return std::string("the counts do not add up to the total");
    // Each type needs a row of its own, and a row at least two tabs.
    if (2 * counts.size() > bytes.size())
        return std::string("more types than rows");
    return std::nullopt;
}

// Tokenising with a definition and text taken from the input: the first byte's lowest bit is
// ignoreCase, then the definition up to the first NUL byte, then the text. Whatever they are, it
// ends, and the two ways of tokenising agree; invalid UTF-8 gives no tokens; the tokens are valid
// UTF-8 and bounded by the text's length.
inline Finding checkTokenizer(std::string_view bytes)
{
    if (bytes.empty())
        return std::nullopt;
    const bool ignoreCase = (static_cast<unsigned char>(bytes[0]) & 1) != 0;
    bytes.remove_prefix(1);
    const std::size_t nul = bytes.find('\0');
    const std::string_view definition = bytes.substr(0, nul);
    const std::string_view text = nul == std::string_view::npos ? std::string_view() : bytes.substr(nul + 1);

    const Tokenizer tokenizer(definition, ignoreCase);
    const std::vector<std::string> tokens = tokenizer.tokenizeText(text);
    std::vector<std::string> streamed;
    const bool matched = tokenizer.forEachToken(text, [&](std::string_view token) { streamed.emplace_back(token); });
    if (matched ? tokens != streamed : !tokens.empty())
        return std::string("tokenizeText and forEachToken disagree");
    if (!tokens.empty() && Tokenizer::validate(definition))
        return std::string("a definition that does not compile gave tokens");
    if (!isValidUtf8(text) && !tokens.empty())
        return std::string("text that is not valid UTF-8 gave tokens");
    // Lower-casing can at most triple a character's bytes, and each place gives at most an empty and
    // a non-empty match.
    if (tokens.size() > 2 * (3 * text.size() + 1))
        return "too many tokens: " + std::to_string(tokens.size());
    for (const std::string& token : tokens)
        if (!isValidUtf8(token))
            return std::string("a token is not valid UTF-8");
    return std::nullopt;
}

// Natural order of file names: a total order over texts taken from the input (split at line feeds),
// and naturalSort leaves them in that order.
inline Finding checkNaturalOrder(std::string_view bytes)
{
    std::vector<std::string> texts = detail::splitTexts(bytes, 6);
    auto less = [](const std::string& a, const std::string& b) {
        return naturalCompare(a, b) < 0;
    };
    if (Finding f = detail::checkStrictWeakOrder(texts, less))
        return f;
    if (Finding f = detail::checkTotalOrder(texts, less))
        return f;
    naturalSort(texts);
    for (std::size_t i = 1; i < texts.size(); ++i)
        if (naturalCompare(texts[i], texts[i - 1]) < 0)
            return std::string("naturalSort left texts out of order");
    return std::nullopt;
}

} // namespace zz::fuzz
