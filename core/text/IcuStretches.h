// ICU takes lengths and places of 32 bits: a longer text goes to it in stretches that end after a
// line feed, which is a word boundary, ends every context of lower-casing and neither composes nor
// reorders in normalisation, so that each stretch gives what the whole would.
#pragma once

#include <cstddef>
#include <string_view>

namespace zz {

inline constexpr std::size_t kIcuStretch = std::size_t(1) << 30;

// Calls each(offset, stretch) for the stretches of text in order, until one returns false; returns
// whether all returned true. A text without a line feed in reach is cut at kIcuStretch bytes.
template <class Each>
bool forEachIcuStretch(std::string_view text, Each each)
{
    for (std::size_t offset = 0; offset < text.size();) {
        std::size_t length = text.size() - offset;
        if (length > kIcuStretch) {
            const std::size_t lineFeed = text.rfind('\n', offset + kIcuStretch);
            length = lineFeed == std::string_view::npos || lineFeed < offset ? kIcuStretch : lineFeed + 1 - offset;
        }
        if (!each(offset, text.substr(offset, length)))
            return false;
        offset += length;
    }
    return true;
}

} // namespace zz
