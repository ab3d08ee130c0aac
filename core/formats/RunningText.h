// The running text of an annotated file: what the concordance and the text view show of it, the
// word forms joined by spaces with a line break at each sentence start, and each token's place in
// it with its layer value. Plain text has none: it is shown as written. Pure functions; safe on
// any thread.
#pragma once

#include "common/Error.h"
#include "formats/AnnotatedTokens.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zz {

// One token of the running text.
struct RunningToken
{
    std::size_t begin = 0, end = 0; // its form's bytes in the running text
    std::size_t source = 0; // where its form lies in the file's decoded text
    std::size_t valueBegin = 0, valueEnd = 0; // its layer value's bytes in RunningText::values
    bool missingLayer = false; // the layer was missing: the value is the form
    bool sentenceStart = false;
};

struct RunningText
{
    // The forms, one space between them (none after a CoNLL-U word marked SpaceAfter=No), a line
    // feed before each sentence but the first; a CoNLL-U multiword token shows its own form once,
    // and each of its words spans all of it.
    std::string text;
    std::vector<RunningToken> tokens; // in text order
    std::string values; // the tokens' layer values, back to back
    TokenLayer layer = TokenLayer::Word; // the layer the values are of

    std::string_view form(std::size_t token) const;
    std::string_view value(std::size_t token) const;
    // The token as the readers hand it over, its form and place those of the running text: what
    // AnnotatedUnits takes.
    AnnotatedToken annotated(std::size_t token) const;
};

// The running text of decoded, a file's decoded text in the format chosen (not Plain). Fails as
// readAnnotatedTokens does: the format's own errors (InvalidAnnotation, InvalidSetting), with path
// in their messages.
Result<RunningText> readRunningText(std::string_view decoded, const std::string& path, const FormatChoice& choice);

} // namespace zz
