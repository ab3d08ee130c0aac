// A corpus file as the views (the concordance, the text view, the dispersion) read it: as the run
// reads it, so that they find exactly the tokens the run counted. Pure functions; safe on any
// thread.
#pragma once

#include "common/Error.h"
#include "formats/AnnotatedTokens.h"
#include "formats/MarkupText.h"
#include "formats/RunningText.h"
#include "text/Tokenizer.h"

#include <optional>
#include <string>

namespace zz {

struct ViewText
{
    // Shown as written and tokenised as plain text when running is empty (plain text, a document's
    // extracted text, and XML or HTML without token elements, as their running text); otherwise the text whose line
    // breaks number running's tokens (RunningToken::source points into it).
    std::string decoded;
    // An annotated file's running text, holding the tokens the run counts.
    std::optional<RunningText> running;
};

// Reads the file at path in the format chosen. Fails as the run's reading of it does (ReadFailed,
// DecodeFailed, and the format's own errors).
Result<ViewText> readViewText(const std::string& path, const FormatChoice& format, const Tokenizer& tokenizer);

// The running text of an XML or HTML file with token elements: each token element one token
// valued by its layer, and the words of the character data between them cut by the tokenizer as
// the run cuts them (counted under their word form). A line break between two tokens starts a
// sentence. Without token elements, nullopt: the text is then plain text.
std::optional<RunningText> runningTextOf(const MarkupText& markup, TokenLayer layer, const Tokenizer& tokenizer);

} // namespace zz
