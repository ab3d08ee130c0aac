// The lines and tab-separated fields of the line formats (vertical files, CoNLL-U, tagged text), as
// their readers and the layer detection take them apart.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace zz {

// Calls each(line, offset) for the lines of text, each without its line end (LF or CR LF), until
// it returns false.
template <class Each>
void forEachLine(std::string_view text, Each each)
{
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t lineFeed = text.find('\n', at);
        const std::size_t end = lineFeed == std::string_view::npos ? text.size() : lineFeed;
        std::string_view line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!each(line, at))
            return;
        at = end + 1;
    }
}

// The tab-separated fields of line, the first limit of them at most: a reader that needs the first
// columns only leaves the rest of a long line unread.
inline void splitFields(std::string_view line, std::vector<std::string_view>& fields,
                        std::size_t limit = std::string_view::npos)
{
    fields.clear();
    for (std::size_t at = 0; fields.size() < limit;) {
        const std::size_t tab = line.find('\t', at);
        fields.push_back(line.substr(at, tab == std::string_view::npos ? std::string_view::npos : tab - at));
        if (tab == std::string_view::npos)
            return;
        at = tab + 1;
    }
}

} // namespace zz
