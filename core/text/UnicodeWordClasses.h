// Gives a PCRE2 pattern Unicode's word characters: PCRE2 10.42 counts only letters, numbers and
// "_" as \w, Unicode also combining marks, connector punctuation and the joiners. Pure function.
#pragma once

#include <string>
#include <string_view>

namespace zz {

// The pattern with \w, \W, \b and \B outside character classes and \w inside them written out
// with Unicode's word characters ([\p{Alphabetic}\p{M}\p{Nd}\p{Pc}\p{Join_Control}]). Escaped
// backslashes, \Q...\E and POSIX classes are left alone. A pattern that switches on extended
// mode, whose comments the rewrite cannot tell from code, is returned unchanged.
std::string withUnicodeWordClasses(std::string_view pattern);

} // namespace zz
