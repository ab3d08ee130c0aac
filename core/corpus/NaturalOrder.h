// Natural order of file names and paths: runs of ASCII digits compare by their numeric value,
// other text by its lower-case form, code point by code point. Pure functions, any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zz {

// True when a sorts before b. Texts that differ only in letter case or in leading zeros of a
// number are equivalent (neither sorts before the other). Digit runs of any length compare
// correctly. Bytes that are not valid UTF-8 are compared as they are.
bool naturalLess(std::string_view a, std::string_view b);

// Sorts texts into natural order; equivalent texts keep their given order.
void naturalSort(std::vector<std::string>& texts);

} // namespace zz
