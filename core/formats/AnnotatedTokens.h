// Tokens of annotated corpus files: a word form with its lemma and tag, read from the lines of a
// vertical file, a CoNLL-U file or tagged text. One function per format turns a file's text into
// tokens with the layer chosen and their places in the text, so that counting and the views of a
// file take tokens without knowing the format. Pure functions; safe on any thread.
#pragma once

#include "common/Error.h"

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace zz {

// How a corpus's files are read: as plain text, cut by the tokenizer, as annotated files whose
// tokens the format gives, or as documents (word-processor files, e-books, PDFs, plain text) whose
// extracted text is then read as plain text is.
enum class CorpusFormat { Plain, Xml, Vertical, Conllu, Tagged, Documents };

// Whether format's tokens carry layers (lemma, tag) to count by: the annotated formats, not plain
// text or documents.
constexpr bool hasLayers(CorpusFormat format)
{
    return format != CorpusFormat::Plain && format != CorpusFormat::Documents;
}

// What of an annotated token is counted.
enum class TokenLayer { Word, Lemma, Tag, LemmaTag };

// Where each layer is, and which one is counted. Columns count from 1 (the word form is column 1
// of a vertical file); 0 leaves the layer out.
struct LayerChoice
{
    TokenLayer layer = TokenLayer::Word;
    std::size_t lemmaColumn = 0;
    std::size_t tagColumn = 0;
    // Tagged text: a word and its tag joined by this, split at its last occurrence.
    std::string tagSeparator = "_";
    // XML: the attributes of a token element that hold the lemma and the tag ("hw", "c5"); empty
    // leaves the layer out.
    std::string lemmaAttribute;
    std::string tagAttribute;
    // XML: the element each of which is one token; a file without such elements is running text.
    std::string tokenElement = "w";

    friend bool operator==(const LayerChoice&, const LayerChoice&) = default;
};

// One token: its word form and the value of the chosen layer (views that live only during the call
// that hands them over), where the form lies in the text read, and whether the layer was missing
// (the token then counts under its form).
// sentenceStart: the first token after a sentence or structure boundary, which no word sequence
// crosses.
struct AnnotatedToken
{
    std::string_view form;
    std::string_view value;
    std::size_t begin = 0;
    std::size_t end = 0;
    bool missingLayer = false;
    bool sentenceStart = false;
    // How running text shows the token (the counting ignores these): whether a space follows it
    // (CoNLL-U's SpaceAfter=No clears it), and for the words of a CoNLL-U multiword token ("don't"
    // = "do" + "n't"), the token's own form, carried by its first word in surface, the words after
    // it marked withinSurface (they are shown as part of it).
    bool spaceAfter = true;
    std::string_view surface;
    bool withinSurface = false;
};

using OnAnnotatedTokens = std::function<void(std::span<const AnnotatedToken>)>;

// The layer's name in messages: "word", "lemma", "tag" or "lemma_tag".
const char* layerName(TokenLayer layer);

// A corpus's format and, for annotated formats, the layer counted.
struct FormatChoice
{
    CorpusFormat format = CorpusFormat::Plain;
    LayerChoice layers;
};

// The tokens of text in the format chosen (not Plain, which the tokenizer reads). firstLine: the
// number of text's first line in the file, when text is a stretch of it (for the messages).
Status readAnnotatedTokens(std::string_view text, const std::string& path, const FormatChoice& choice,
                           const OnAnnotatedTokens& onTokens, std::size_t firstLine = 1);

// Where a stretch of a large file in this line format may end so that the next needs no context
// from it: after the last line that ends a sentence or a structure (a vertical file's "<" lines,
// CoNLL-U's blank lines) in bytes, whole lines that end in a line feed; bytes.size() when there is
// none or every line stands alone (tagged text).
std::size_t annotatedStretchEnd(std::string_view bytes, CorpusFormat format);

// The tokens of a vertical file (one token a line, tab-separated columns; a line that starts with
// "<" is structure, and "<s>", "</s>" and the like end a sentence). A line with fewer columns than
// the chosen layer needs fails with InvalidAnnotation: "Too few columns in " + path + " at line " + n +
// ": layer <name> is column " + c + ", the line has " + k.
Status readVerticalTokens(std::string_view text, const std::string& path, const LayerChoice& choice,
                          const OnAnnotatedTokens& onTokens, std::size_t firstLine = 1);

// The tokens of a CoNLL-U file: the word lines (ID a whole number), not the lines of multiword
// ranges ("1-2") or empty nodes ("5.1"), nor comments; a blank line ends a sentence. A range's form becomes the
// surface of its words, and SpaceAfter=No in MISC (the range's, for its last word) clears
// spaceAfter. FORM is the word, LEMMA column 3, UPOS column 4 (XPOS, column 5, when chosen as the tag column). A line
// with other than ten tab-separated fields fails with InvalidAnnotation: "Not a CoNLL-U line in " + path + " at line "
// + n + ": " + k + " fields, not 10".
Status readConlluTokens(std::string_view text, const std::string& path, const LayerChoice& choice,
                        const OnAnnotatedTokens& onTokens, std::size_t firstLine = 1);

// The tokens of tagged text: the words between white space, each split at the last separator into
// word and tag ("and/or/CC" with "/" is the word "and/or"); a word without a separator has no tag.
// A line break ends a sentence. Tagged text has no lemma: choosing one fails with InvalidSetting.
Status readTaggedTokens(std::string_view text, const std::string& path, const LayerChoice& choice,
                        const OnAnnotatedTokens& onTokens, std::size_t firstLine = 1);

} // namespace zz
