/*
 * Scans the start of a text once, code point by code point, carrying only two facts from one
 * character to the next: whether the last was a letter, and how many ideographs stand in a row.
 */
#include "text/ScriptHints.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace zz {

bool needsUnicodeWords(std::string_view utf8)
{
    constexpr int kLongestIdeographRun = 12;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(utf8.data());
    // The cut may fall inside a sequence; U8_NEXT then gives a negative c, passed over like
    // ill-formed bytes.
    const auto length = static_cast<int32_t>(std::min(utf8.size(), kScriptLookBytes));
    bool afterLetter = false;
    int ideographs = 0;
    for (int32_t i = 0; i < length;) {
        if (bytes[i] < 0x80) {
            // ASCII holds no mark and no ideograph: only whether it ends in a letter matters.
            while (i < length && bytes[i] < 0x80)
                ++i;
            // Setting bit 0x20 folds case: 'Z' (0x5A) becomes 'z', while '[' (0x5B) becomes 0x7B,
            // just past it.
            afterLetter = (bytes[i - 1] | 0x20) >= 'a' && (bytes[i - 1] | 0x20) <= 'z';
            ideographs = 0;
            continue;
        }
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        if (c < 0) {
            afterLetter = false;
            ideographs = 0;
            continue;
        }
        const std::uint32_t category = U_GET_GC_MASK(c);
        // Tested before afterLetter is updated, so a mark after a digit or space does not count.
        if (afterLetter && (category & U_GC_M_MASK))
            return true;
        afterLetter = (category & U_GC_L_MASK) != 0;
        ideographs = u_hasBinaryProperty(c, UCHAR_IDEOGRAPHIC) ? ideographs + 1 : 0;
        if (ideographs > kLongestIdeographRun)
            return true;
    }
    return false;
}

std::string unicodeWordsWarning(const std::string& path)
{
    return "The text of " + path
        + " is in a script that the token definition [\\p{L}]+ cuts wrongly (letters followed by combining marks, "
          "or long runs of ideographs without spaces): choose \"Unicode words\" to find its words.";
}

} // namespace zz
