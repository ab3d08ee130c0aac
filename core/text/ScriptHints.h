// Signs in a text that the default token definition, [\p{L}]+, cuts its words wrongly, so that the
// run can say so instead of giving a plausible, wrong keyword list. Safe on any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zz {

// How much of a text is looked at: a script shows within its first pages, and a corpus's other
// files are not slowed by a search through all of it.
inline constexpr std::size_t kScriptLookBytes = std::size_t(1) << 20;

// Whether the first kScriptLookBytes of utf8 hold a letter followed by a combining mark (the vowel
// signs of Devanagari or Thai, an accent typed after its letter: [\p{L}]+ ends the word there), or
// a run of more than 12 ideographs (Chinese or Japanese written without spaces: one "word" a
// clause). Ill-formed bytes are passed over.
bool needsUnicodeWords(std::string_view utf8);

// The run's warning about path, once per corpus.
std::string unicodeWordsWarning(const std::string& path);

} // namespace zz
