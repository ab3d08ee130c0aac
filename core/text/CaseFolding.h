// Full Unicode lower-casing of UTF-8 text (ICU, root locale). Safe on any thread.
#pragma once

#include <string>
#include <string_view>

namespace zz {

// Lower-cases with the full mapping: multi-character results (capital I with dot above becomes
// i + U+0307) and the final-sigma rule included. Input must be valid UTF-8. ASCII is lower-cased
// directly; only the stretches around non-ASCII characters go through ICU, cut at white space so
// that the final-sigma rule sees the same context as in the whole text.
std::string toLowerFull(std::string_view utf8);

// toLowerFull, written over the text where it lies as long as that can be done; a text whose
// lower-casing outgrows it continues in a new one, built in spare when given (spare then holds the
// old text's memory, for the next call).
void toLowerFullInPlace(std::string& utf8, std::string* spare = nullptr);

// The whole text through ICU in one go: the plain form that toLowerFull must always agree with.
std::string toLowerWithIcu(std::string_view utf8);

} // namespace zz
