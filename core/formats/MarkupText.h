// The running text of XML and HTML corpus files: their character data without their markup, with
// the token elements of annotated XML (<w hw="rock" c5="NN1">rock</w>) as tokens in it. XML is
// parsed as it streams through expat, HTML whole by gumbo. Pure functions; safe on any thread.
#pragma once

#include "common/Error.h"
#include "formats/AnnotatedTokens.h"
#include "manifest/FileFacts.h"
#include "manifest/Sha256Lanes.h"

#include <cstddef>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zz {

// A token element of the running text: its form is text[begin, end) (its content trimmed of white
// space), value the layer chosen (the form when missingLayer). sentenceStart: a line break of the
// running text (a structure boundary) lies between it and the token element before it, or it is
// the file's first.
struct MarkupToken
{
    std::size_t begin = 0;
    std::size_t end = 0;
    std::string value;
    bool missingLayer = false;
    bool sentenceStart = false;
};

// A whole file's running text, for the views. Without token elements, tokens is empty and the text
// is cut by the tokenizer as plain text is; with them, tokens lists them in text order, and the
// character data between them is left to the tokenizer.
struct MarkupText
{
    std::string text;
    std::vector<MarkupToken> tokens;
    bool hasTokenElements = false;
};

// How a file's markup becomes running text.
struct MarkupOptions
{
    LayerChoice layers;
    // XML elements inside a word that separate nothing (by local name).
    std::vector<std::string> inlineElements {"hi"};
    // Running text is handed over at a structure boundary once it holds this many bytes; the
    // largest value keeps it whole (a token definition that cannot be cut).
    std::size_t flushBytes = std::numeric_limits<std::size_t>::max();
};

// A stretch of running text that ends at a structure boundary (or the file's end), with the token
// elements in it (offsets into text). Views that live only during the call.
using OnMarkupText = std::function<void(std::string_view text, std::span<const MarkupToken> tokens)>;

// Whether path is read as HTML (.html, .htm in any case) rather than XML.
bool isHtmlPath(const std::string& path);

// Reads the markup file at path (XML in chunks of about 1 MiB, HTML whole) and hands its running
// text to onText in stretches. facts and hashes, when given, learn the file's size and SHA-256 as
// tallyCorpusFile's do. Fails with the errors of readFileBytes, DecodeFailed with "Malformed XML in
// " + path + " at line L, column C: " + expat's reason, "External entity in " + path + ..." for a
// reference to another file (never read), "Unknown encoding in " + path + ..." for an encoding
// expat cannot decode; an HTML file that no decoding fits fails as decodeOwnedText does. Choosing
// the lemma or tag layer without naming its attribute fails with InvalidSetting. The stretches
// handed over before a failure are not to be used.
Status readMarkupFile(const std::string& path, const MarkupOptions& options, const OnMarkupText& onText,
                      FileFacts* facts = nullptr, Sha256Batch* hashes = nullptr);

// The same for markup already in memory (bytes as in a file; html chooses the parser); path only
// names the file in messages.
Status readMarkupBytes(std::string_view bytes, bool html, const std::string& path, const MarkupOptions& options,
                       const OnMarkupText& onText);

// The whole running text of the file at path, for the concordance and the text view. Fails as
// readMarkupFile does.
Result<MarkupText> readMarkupText(const std::string& path, const LayerChoice& layers);

} // namespace zz
