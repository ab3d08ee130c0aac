// Unicode normalisation form C of UTF-8 text (ICU): "é" written as e + U+0301 and as U+00E9 become
// the same bytes, as word boundaries and counting need. Safe on any thread.
#pragma once

#include <string>
#include <string_view>
#include <unicode/edits.h>

namespace zz {

// Whether utf8 (valid UTF-8) is in NFC already: true for ASCII, and for nearly all text as typed.
bool isNfc(std::string_view utf8);

// utf8 in NFC. edits, when given, records where the lengths changed (for mapping places back to
// the text as written); a text that ICU cannot normalise comes back as it is.
std::string toNfc(std::string_view utf8, icu::Edits* edits = nullptr);

} // namespace zz
