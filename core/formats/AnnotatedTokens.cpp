/*
 * Cuts decoded vertical, CoNLL-U and tagged text into tokens and hands them to a callback in
 * batches. The reader chosen by format walks numbered lines and splits them into form, lemma and
 * tag; the batcher then settles each token's value, falling back to the form where the layer is
 * missing. Tokens hold views into the text or the batcher's strings, so the callback must use or
 * copy them before it returns. Sentence state starts afresh with each call, which is why long
 * files are cut at structure or blank lines where there are any.
 */
#include "formats/AnnotatedTokens.h"

#include "formats/FormatLines.h"

#include <algorithm>
#include <string>
#include <vector>

namespace zz {

namespace {

constexpr std::size_t kBatch = 1024;

// How running text shows a token (see AnnotatedToken).
struct Shown
{
    bool spaceAfter = true;
    // Filled only for the first word of a multiword token, with that token's form.
    std::string_view surface;
    // Set for the later words of a multiword token, whose form the first word already shows.
    bool withinSurface = false;
};

// Gathers tokens and hands them over a batch at a time. A lemma and tag joined are strings of
// their own, made room for ahead so that they never move before their batch is handed over.
class TokenBatches
{
public:
    // Keeps a reference to onTokens, which must outlive this object.
    explicit TokenBatches(const OnAnnotatedTokens& onTokens)
        : m_onTokens(onTokens)
    {
        m_tokens.reserve(kBatch);
        // A token's value may be a view into one of these strings, and a short string keeps its
        // characters inside the object, so a reallocation would leave the view dangling. Each
        // token adds at most one string and a batch ends at kBatch tokens, so the reserved room is
        // enough.
        m_joined.reserve(kBatch);
    }

    // A token with its lemma and tag (either may be empty: missing), valued as choice asks.
    void add(const LayerChoice& choice, std::string_view form, std::string_view lemma, std::string_view tag,
             std::size_t begin, bool sentenceStart, const Shown& shown = {})
    {
        // The value starts as the form, which the word layer keeps; begin and end are byte offsets
        // of the form in the text, whatever the value becomes.
        AnnotatedToken t {form,
                          form,
                          begin,
                          begin + form.size(),
                          false,
                          sentenceStart,
                          shown.spaceAfter,
                          shown.surface,
                          shown.withinSurface};
        switch (choice.layer) {
            case TokenLayer::Word:
                break;
            case TokenLayer::Lemma:
                t.missingLayer = lemma.empty();
                t.value = t.missingLayer ? form : lemma;
                break;
            case TokenLayer::Tag:
                t.missingLayer = tag.empty();
                t.value = t.missingLayer ? form : tag;
                break;
            case TokenLayer::LemmaTag:
                // Both parts are needed: with a lemma but no tag the token counts under its form,
                // not under half a pair. "go" and "VB" give "go_VB".
                t.missingLayer = lemma.empty() || tag.empty();
                if (!t.missingLayer) {
                    std::string& joined = m_joined.emplace_back(lemma);
                    joined += '_';
                    joined += tag;
                    t.value = joined;
                }
                break;
        }
        m_tokens.push_back(t);
        if (m_tokens.size() == kBatch)
            flush();
    }

    // Hands over what has gathered, if anything. The readers must call it once after their last
    // line, or the final tokens short of a full batch would be lost.
    void flush()
    {
        if (!m_tokens.empty())
            m_onTokens(m_tokens);
        // Clearing keeps the reserved capacity, so the next batch does not move its strings
        // either.
        m_tokens.clear();
        m_joined.clear();
    }

private:
    const OnAnnotatedTokens& m_onTokens;
    std::vector<AnnotatedToken> m_tokens;
    std::vector<std::string> m_joined;
};

// The lines of text as forEachLine gives them, each with its number (the first is firstLine); the
// first failure ends them.
template <class EachLine>
Status forEachNumberedLine(std::string_view text, std::size_t firstLine, EachLine each)
{
    // One less than the first number, because the count is raised before each line; with firstLine
    // 501 the first line is reported as 501.
    std::size_t number = firstLine - 1;
    Status result = Ok {};
    forEachLine(text, [&](std::string_view line, std::size_t at) {
        result = each(line, at, ++number);
        return bool(result);
    });
    return result;
}

// The columns the chosen layer reads: the largest column number it needs.
std::size_t columnsNeeded(const LayerChoice& choice)
{
    switch (choice.layer) {
        case TokenLayer::Word:
            return 1;
        case TokenLayer::Lemma:
            return choice.lemmaColumn;
        case TokenLayer::Tag:
            return choice.tagColumn;
        case TokenLayer::LemmaTag:
            // Lemma in column 3 and tag in column 2 need 3 columns, since a line that reaches the
            // larger number holds both.
            return std::max(choice.lemmaColumn, choice.tagColumn);
    }
    return 1;
}

std::string_view field(const std::vector<std::string_view>& fields, std::size_t column)
{
    // Columns count from 1. Column 0 or one past the line's end gives an empty view, which the
    // batcher takes as a missing value.
    return column >= 1 && column <= fields.size() ? fields[column - 1] : std::string_view();
}

bool needsLemma(const LayerChoice& choice)
{
    return choice.layer == TokenLayer::Lemma || choice.layer == TokenLayer::LemmaTag;
}

bool needsTag(const LayerChoice& choice)
{
    return choice.layer == TokenLayer::Tag || choice.layer == TokenLayer::LemmaTag;
}

// A CoNLL-U ID's whole number; 0 for anything else.
std::size_t wholeNumber(std::string_view text)
{
    std::size_t n = 0;
    // Nine digits at most, so that the sum fits even a 32-bit size_t. 0 is free to mean "no
    // number" because the ranges that use this result treat 0 as unset.
    if (text.empty() || text.size() > 9)
        return 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return 0;
        n = n * 10 + static_cast<std::size_t>(c - '0');
    }
    return n;
}

// Whether a CoNLL-U MISC field holds SpaceAfter=No among its |-separated items.
bool noSpaceAfter(std::string_view misc)
{
    for (std::size_t at = 0; at <= misc.size();) {
        // Without a further bar the item runs to the end of the field, and the next start lies
        // past the end, which stops the loop. The comparison is with the whole item:
        // "Gloss=x|SpaceAfter=No" matches at its second item, "SpaceAfter=Not" does not.
        const std::size_t bar = std::min(misc.find('|', at), misc.size());
        if (misc.substr(at, bar - at) == "SpaceAfter=No")
            return true;
        at = bar + 1;
    }
    return false;
}

Error layerWithoutColumn(const LayerChoice& choice, const std::string& path)
{
    return Error {ErrorCode::InvalidSetting,
                  std::string("No column for the layer ") + layerName(choice.layer) + " of " + path,
                  "The lemma and the tag are read from the columns chosen for them."};
}

} // namespace

const char* layerName(TokenLayer layer)
{
    switch (layer) {
        case TokenLayer::Word:
            return "word";
        case TokenLayer::Lemma:
            return "lemma";
        case TokenLayer::Tag:
            return "tag";
        case TokenLayer::LemmaTag:
            return "lemma_tag";
    }
    return "";
}

Status readAnnotatedTokens(std::string_view text, const std::string& path, const FormatChoice& choice,
                           const OnAnnotatedTokens& onTokens, std::size_t firstLine)
{
    switch (choice.format) {
        case CorpusFormat::Vertical:
            return readVerticalTokens(text, path, choice.layers, onTokens, firstLine);
        case CorpusFormat::Conllu:
            return readConlluTokens(text, path, choice.layers, onTokens, firstLine);
        case CorpusFormat::Tagged:
            return readTaggedTokens(text, path, choice.layers, onTokens, firstLine);
        case CorpusFormat::Xml:
            return Error {ErrorCode::InvalidSetting, "XML / HTML files cannot be read yet: " + path,
                          "Read them as plain text, or convert them to a vertical file."};
        case CorpusFormat::Plain:
        case CorpusFormat::Documents:
            break;
    }
    return Error {ErrorCode::InvalidSetting, "Plain text has no annotated tokens: " + path,
                  "Plain text is cut into tokens by the token definition."};
}

// Gives how many of the bytes to take now; the rest belongs to the next stretch. Tagged text needs
// no boundary of its own, because each line there is a sentence.
std::size_t annotatedStretchEnd(std::string_view bytes, CorpusFormat format)
{
    std::size_t end = std::string_view::npos;
    if (format == CorpusFormat::Vertical) {
        // Up to the last structure line, which the next stretch then begins with.
        const std::size_t structure = bytes.rfind("\n<");
        // The line break stays with this stretch: in "a\n<s>\nb\n" the match is at 1, so 2 bytes
        // are taken and the next stretch begins with "<s>".
        end = structure == std::string_view::npos ? structure : structure + 1;
    } else if (format == CorpusFormat::Conllu) {
        // Up to and with the last blank line.
        const std::size_t blank = bytes.rfind("\n\n");
        const std::size_t blankCr = bytes.rfind("\n\r\n");
        // The later of the two kinds of blank line wins, as a file may mix line endings. The blank
        // line is included, so the next stretch opens a new sentence and no multiword token is
        // split.
        if (blank != std::string_view::npos && (blankCr == std::string_view::npos || blank > blankCr))
            end = blank + 2;
        else if (blankCr != std::string_view::npos)
            end = blankCr + 3;
    }
    // With no boundary found, everything is taken, so reading always moves forward.
    return end == std::string_view::npos || end == 0 ? bytes.size() : end;
}

Status readVerticalTokens(std::string_view text, const std::string& path, const LayerChoice& choice,
                          const OnAnnotatedTokens& onTokens, std::size_t firstLine)
{
    // Refused before any line is read: unlike CoNLL-U, a vertical file has no fixed place for
    // lemma or tag. The word layer passes with both columns at 0.
    if ((needsLemma(choice) && choice.lemmaColumn == 0) || (needsTag(choice) && choice.tagColumn == 0))
        return layerWithoutColumn(choice, path);
    const std::size_t needed = columnsNeeded(choice);
    TokenBatches out(onTokens);
    std::vector<std::string_view> fields;
    bool sentenceStart = true;
    Status read = forEachNumberedLine(
        text, firstLine, [&](std::string_view line, std::size_t at, std::size_t number) -> Status {
            // An empty line is skipped and does not end a sentence here; only a structure line
            // does.
            if (line.empty())
                return Ok {};
            if (line.front() == '<') {
                sentenceStart = true; // structure: a sentence, a paragraph or a text begins or ends
                return Ok {};
            }
            splitFields(line, fields, needed);
            // A line too short for the chosen layer is an error, whereas a column that is there
            // but empty counts as a missing layer.
            if (fields.size() < needed)
                return Error {ErrorCode::InvalidAnnotation,
                              "Too few columns in " + path + " at line " + std::to_string(number) + ": layer "
                                  + layerName(choice.layer) + " is column " + std::to_string(needed) + ", the line has "
                                  + std::to_string(fields.size()),
                              "while reading the vertical file " + path
                                  + ": a token line holds the word form, then tab-separated columns such as the lemma "
                                    "and the tag"};
            // The form is the first column, so its offset is that of the line.
            out.add(choice, fields[0], field(fields, choice.lemmaColumn), field(fields, choice.tagColumn), at,
                    sentenceStart);
            sentenceStart = false;
            return Ok {};
        });
    // Full batches may already have gone out when a later line fails, so the caller has to discard
    // what it gathered; the tokens of the unfinished batch are not handed over.
    if (!read)
        return read;
    out.flush();
    return Ok {};
}

Status readConlluTokens(std::string_view text, const std::string& path, const LayerChoice& choice,
                        const OnAnnotatedTokens& onTokens, std::size_t firstLine)
{
    constexpr std::size_t kFields = 10;
    TokenBatches out(onTokens);
    std::vector<std::string_view> fields;
    bool sentenceStart = true;
    // The multiword token whose words come next, if any.
    struct Range
    {
        // first is 0 when no multiword token is open.
        std::size_t first = 0, last = 0;
        std::string_view form;
        bool spaceAfter = true;
    } range;
    Status read = forEachNumberedLine(
        text, firstLine, [&](std::string_view line, std::size_t at, std::size_t number) -> Status {
            if (line.empty()) {
                sentenceStart = true;
                // A multiword token cannot reach past its sentence, and IDs begin again in the
                // next one.
                range = Range {};
                return Ok {};
            }
            if (line.front() == '#')
                return Ok {};
            splitFields(line, fields);
            if (fields.size() != kFields)
                return Error {ErrorCode::InvalidAnnotation,
                              "Not a CoNLL-U line in " + path + " at line " + std::to_string(number) + ": "
                                  + std::to_string(fields.size()) + " fields, not 10",
                              "while reading the CoNLL-U file " + path
                                  + ": a word line holds ID, FORM, LEMMA, UPOS, XPOS, FEATS, HEAD, DEPREL, DEPS and "
                                    "MISC, separated by tabs"};
            // A multiword range ("1-2") stands for the words on the lines after it, which are counted
            // and shown as its form; an empty node ("5.1") is no word of the text.
            const std::string_view id = fields[0];
            if (const std::size_t dash = id.find('-'); dash != std::string_view::npos) {
                // The line is kept for its form and spacing only. An ID that does not parse gives
                // first 0 and so opens no range. sentenceStart is left alone, so the first word
                // after it still begins the sentence.
                range = Range {wholeNumber(id.substr(0, dash)), wholeNumber(id.substr(dash + 1)), fields[1],
                               !noSpaceAfter(fields[9])};
                return Ok {};
            }
            if (id.find('.') != std::string_view::npos)
                return Ok {};
            Shown shown {!noSpaceAfter(fields[9]), {}, false};
            // For "1-2 du" with the words "de" and "le", word 1 gets the surface "du" and no space
            // after it; word 2 gets an empty surface, is marked as within it, and takes the
            // spacing of the range line. The words' own SpaceAfter is overridden, and the range
            // closes at its last word.
            if (const std::size_t n = wholeNumber(id); range.first != 0 && n >= range.first && n <= range.last) {
                shown.surface = n == range.first ? range.form : std::string_view();
                shown.withinSurface = n != range.first;
                shown.spaceAfter = n == range.last ? range.spaceAfter : false;
                if (n == range.last)
                    range = Range {};
            } else {
                // An ID outside the open range closes it, so that a form is not carried on to
                // words it does not cover.
                range = Range {};
            }
            // Unset columns mean the format's own places: 3 is LEMMA and 4 is UPOS; choosing 5 as
            // the tag column reads XPOS instead.
            const std::string_view lemma = field(fields, choice.lemmaColumn == 0 ? 3 : choice.lemmaColumn);
            const std::string_view tag = field(fields, choice.tagColumn == 0 ? 4 : choice.tagColumn);
            // "_" is CoNLL-U's mark of a field without a value.
            out.add(choice, fields[1], lemma == "_" ? std::string_view() : lemma, tag == "_" ? std::string_view() : tag,
                    at + fields[0].size() + 1, sentenceStart, shown);
            sentenceStart = false;
            return Ok {};
        });
    if (!read)
        return read;
    out.flush();
    return Ok {};
}

Status readTaggedTokens(std::string_view text, const std::string& path, const LayerChoice& choice,
                        const OnAnnotatedTokens& onTokens, std::size_t firstLine)
{
    // This refuses the joined lemma and tag as well, since that layer needs a lemma too.
    if (needsLemma(choice))
        return Error {ErrorCode::InvalidSetting, "Tagged text has no lemma: " + path,
                      "A word of tagged text carries its tag only; choose the word or the tag."};
    const std::string_view separator = choice.tagSeparator.empty() ? std::string_view("_") : choice.tagSeparator;
    TokenBatches out(onTokens);
    Status read
        = forEachNumberedLine(text, firstLine, [&](std::string_view line, std::size_t at, std::size_t) -> Status {
              // Set anew for each line, so sequences of words do not run across line ends.
              bool sentenceStart = true;
              for (std::size_t i = 0; i < line.size();) {
                  while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\f' || line[i] == '\v'))
                      ++i;
                  std::size_t end = i;
                  while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\f'
                         && line[end] != '\v')
                      ++end;
                  // Only blanks were left on the line.
                  if (end == i)
                      break;
                  const std::string_view word = line.substr(i, end - i);
                  // The last separator splits, so a form may contain it: "New_York_NNP" gives the
                  // form "New_York" and the tag "NNP".
                  const std::size_t split = word.rfind(separator);
                  // A separator at the very start is part of the word ("_" alone, "/").
                  const bool tagged = split != std::string_view::npos && split > 0;
                  const std::string_view form = tagged ? word.substr(0, split) : word;
                  // "dog_" gives the form "dog" and an empty tag, which counts as missing, just as
                  // for a word without a separator.
                  const std::string_view tag = tagged ? word.substr(split + separator.size()) : std::string_view();
                  out.add(choice, form, {}, tag, at + i, sentenceStart);
                  sentenceStart = false;
                  i = end;
              }
              return Ok {};
          });
    if (!read)
        return read;
    // Reached only when every line was read, and hands over the tokens short of a full batch.
    out.flush();
    return Ok {};
}

} // namespace zz
