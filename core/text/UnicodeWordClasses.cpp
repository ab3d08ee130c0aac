/*
 * Rewrites a pattern in one pass from left to right, writing its word escapes out as explicit
 * classes and copying the rest. A pattern that may turn on extended mode is handed back before the
 * pass begins. The pass tracks its position and whether it stands inside a character class, since
 * an escape is treated differently there. Constructs whose content is not pattern syntax are
 * copied whole, so a bracket or backslash in them cannot upset that state.
 */
#include "text/UnicodeWordClasses.h"

namespace zz {

namespace {

// Bare members without brackets, so they can also be spliced into a class the pattern has already
// opened.
constexpr std::string_view WORD = "\\p{Alphabetic}\\p{M}\\p{Nd}\\p{Pc}\\p{Join_Control}";

std::string wordClass(bool negated)
{
    return std::string(negated ? "[^" : "[") + std::string(WORD) + "]";
}

// The outer group confines the alternation: in x\by a bare | would split the whole pattern in two.
std::string boundary(bool negated)
{
    const std::string w = wordClass(false);
    // \b: a word character on exactly one side; \B: on both sides or on neither.
    if (!negated)
        return "(?:(?<=" + w + ")(?!" + w + ")|(?<!" + w + ")(?=" + w + "))";
    return "(?:(?<=" + w + ")(?=" + w + ")|(?<!" + w + ")(?!" + w + "))";
}

// Errs towards true: (?i-x) counts although it turns the mode off, while (?:x) and (?<x>...) stop
// at the first character that is no letter. A wrong yes only leaves the pattern unrewritten.
bool switchesOnExtendedMode(std::string_view pattern)
{
    for (std::size_t at = pattern.find("(?"); at != std::string_view::npos; at = pattern.find("(?", at + 2)) {
        for (std::size_t i = at + 2; i < pattern.size(); ++i) {
            const char c = pattern[i];
            if (c == 'x')
                return true;
            if (!(c == '-' || c == '^' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
                break;
        }
    }
    return false;
}

} // namespace

std::string withUnicodeWordClasses(std::string_view pattern)
{
    if (switchesOnExtendedMode(pattern))
        return std::string(pattern);

    std::string out;
    out.reserve(pattern.size() * 2);
    bool inClass = false;
    std::size_t i = 0;
    const std::size_t n = pattern.size();
    while (i < n) {
        const char c = pattern[i];
        if (c == '\\' && i + 1 < n) {
            const char next = pattern[i + 1];
            if (next == 'Q') {
                // Literal text up to \E (or the end), in or out of a class.
                const std::size_t end = pattern.find("\\E", i + 2);
                const std::size_t stop = end == std::string_view::npos ? n : end + 2;
                out.append(pattern.substr(i, stop - i));
                i = stop;
                continue;
            }
            if (next == 'c' && i + 2 < n) { // \cX: X is taken literally, even a backslash
                out.append(pattern.substr(i, 3));
                i += 3;
                continue;
            }
            if (!inClass && (next == 'w' || next == 'W')) {
                out += wordClass(next == 'W');
                i += 2;
                continue;
            }
            if (!inClass && (next == 'b' || next == 'B')) {
                out += boundary(next == 'B');
                i += 2;
                continue;
            }
            // \W is not replaced here, as a negated set cannot be spliced in as members, and \b in
            // a class means a backspace.
            if (inClass && next == 'w') {
                out += WORD;
                i += 2;
                continue;
            }
            // Copying the pair keeps \[ from opening a class and the second backslash of \\w from
            // starting a \w.
            out.append(pattern.substr(i, 2));
            i += 2;
            continue;
        }
        if (!inClass) {
            if (c == '[') {
                inClass = true;
                out += c;
                ++i;
                if (i < n && pattern[i] == '^')
                    out += pattern[i++];
                if (i < n && pattern[i] == ']') // a leading "]" is a literal member
                    out += pattern[i++];
                continue;
            }
            if (pattern.substr(i, 3) == "(?#") { // a comment runs to the next ")"
                const std::size_t end = pattern.find(')', i);
                const std::size_t stop = end == std::string_view::npos ? n : end + 1;
                out.append(pattern.substr(i, stop - i));
                i = stop;
                continue;
            }
        } else {
            if (c == '[' && i + 1 < n && pattern[i + 1] == ':') { // [:alpha:] and the like
                // Otherwise the "]" of [:alpha:] would end the class early, and the \w in
                // [[:alpha:]\w] would gain brackets of its own.
                const std::size_t end = pattern.find(":]", i + 2);
                if (end != std::string_view::npos) {
                    out.append(pattern.substr(i, end + 2 - i));
                    i = end + 2;
                    continue;
                }
            }
            if (c == ']')
                inClass = false;
        }
        out += c;
        ++i;
    }
    return out;
}

} // namespace zz
