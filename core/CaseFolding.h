// Full Unicode lower-casing of UTF-8 text (ICU, root locale). Safe on any thread.
#pragma once

#include <string>
#include <string_view>

namespace zz {

// Lower-cases with the full mapping: multi-character results (capital I with dot above becomes
// i + U+0307) and the final-sigma rule included. Input must be valid UTF-8.
std::string toLowerFull(std::string_view utf8);

} // namespace zz
