/*
 * Works out where the lemma and tag of an annotated file are from a sample of its contents, and
 * moves what was found into a LayerChoice. Input from a path or from memory meets in detect, which
 * decodes the line formats to text first but gives XML to the parser as raw bytes. Each format's
 * detector starts from a result with no layers and fills in what the sample supports, so finding
 * nothing is an ordinary result, not an error. The functions at the end turn results into
 * messages, read and write a layer's place as text, and copy findings into the places of a choice
 * that are still open.
 */
#include "formats/LayerDetection.h"

#include "formats/FormatLines.h"
#include "text/CaseFolding.h"
#include "text/TextDecoding.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <expat.h>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <type_traits>
#include <vector>

namespace zz {

namespace {

// Enough lines or words to see a file's pattern; the byte limit usually ends the sample first.
constexpr std::size_t kSampleLines = 2000;
constexpr std::size_t kSampleWords = 2000;
// Attributes are pooled over this many token elements, so one that is absent from the first few
// can still be found.
constexpr int kSampleElements = 20;

// Keeps the format in the result when no layer is found, so that callers still know what was
// looked at.
DetectedLayers nothingIn(CorpusFormat format)
{
    DetectedLayers found;
    found.format = format;
    return found;
}

// Calls each(line) for the lines of text (line ends removed) until it returns false. When cut, the
// last line may be a piece of a longer one and is left out.
template <class Each>
void forEachWholeLine(std::string_view text, bool cut, Each each)
{
    // A cut sample without any line feed yields no lines at all, since its one line may be
    // incomplete. A cut right after a line feed loses nothing.
    if (cut) {
        const std::size_t lastLineFeed = text.rfind('\n');
        text = lastLineFeed == std::string_view::npos ? std::string_view() : text.substr(0, lastLineFeed + 1);
    }
    forEachLine(text, [&](std::string_view line, std::size_t) { return each(line); });
}

// The fields are views into line, so they are valid only as long as the text behind it. A line
// without a tab gives one field, the whole line.
std::vector<std::string_view> splitTabs(std::string_view line)
{
    std::vector<std::string_view> fields;
    splitFields(line, fields);
    return fields;
}

// A lemma is mostly the form lower-cased, or its stem ("walk" of "walked"); a one-letter prefix
// says too little, since short tags would pass for it.
bool looksLikeLemmaOf(std::string_view value, const std::string& loweredForm)
{
    // Without this, an empty value beside an empty form would compare equal and count as a lemma.
    if (value.empty())
        return false;
    // The value is compared as it stands, not lower-cased: "DET" does not pass for the start of
    // "determined". Irregular lemmas such as "be" for "was" fail too, so callers weigh counts over
    // many rows and do not rely on a single one.
    return value == loweredForm || (value.size() >= 2 && std::string_view(loweredForm).starts_with(value));
}

// What the sample shows of one column after the word form. column counts from 1, as in
// LayerChoice; distinct counts different values, while lemmaLike counts rows, repeats included;
// longest is in bytes.
struct ColumnFacts
{
    std::size_t column = 0;
    std::size_t distinct = 0;
    std::size_t lemmaLike = 0;
    std::size_t longest = 0;
};

// Settles on the commonest row width, gathers facts on each column after the form, then chooses.
// With two columns the question is whether the second is a tag or a lemma; with more, the tag is
// chosen first and the lemma from what remains.
DetectedLayers detectVertical(std::string_view text, bool cut)
{
    std::vector<std::vector<std::string_view>> rows;
    forEachWholeLine(text, cut, [&](std::string_view line) {
        if (!line.empty() && line.front() != '<')
            rows.push_back(splitTabs(line));
        // Only token lines fill the sample; structure lines and blank lines do not use it up.
        return rows.size() < kSampleLines;
    });
    DetectedLayers found = nothingIn(CorpusFormat::Vertical);
    // The columns of most token lines; a stray short or long line does not decide.
    std::map<std::size_t, std::size_t> widths;
    for (const auto& row : rows)
        ++widths[row.size()];
    std::size_t columns = 0;
    std::size_t mostLines = 0;
    // Widths come in rising order and only a larger count replaces the choice, so a tie goes to
    // the narrower width: 40 lines of 3 columns and 40 of 4 give 3. Without rows, columns stays 0
    // and the check below returns.
    for (const auto& [width, lines] : widths) {
        if (lines > mostLines) {
            columns = width;
            mostLines = lines;
        }
    }
    if (columns < 2)
        return found;

    std::vector<ColumnFacts> facts;
    for (std::size_t c = 2; c <= columns; ++c) {
        ColumnFacts f {c};
        std::set<std::string_view> values;
        for (const auto& row : rows) {
            // Keeps row[c - 1] in range. Rows wider than the chosen width still take part with
            // their leading columns.
            if (row.size() < columns)
                continue;
            const std::string_view value = row[c - 1];
            values.insert(value);
            f.longest = std::max(f.longest, value.size());
            if (looksLikeLemmaOf(value, toLowerFull(row[0])))
                ++f.lemmaLike;
        }
        f.distinct = values.size();
        facts.push_back(f);
    }

    if (columns == 2) {
        const ColumnFacts& second = facts.front();
        // Tag sets are small and their names short; lemmas are many and mostly the forms lower-cased.
        const bool tag = second.longest <= 10 && second.distinct <= 100 && second.lemmaLike * 2 < mostLines;
        (tag ? found.tagColumn : found.lemmaColumn) = 2;
        return found;
    }
    // The tag: the fewest distinct values; on a tie the column less like lemmas, then the first.
    const auto tag = std::min_element(facts.begin(), facts.end(), [](const ColumnFacts& a, const ColumnFacts& b) {
        return std::tie(a.distinct, a.lemmaLike, a.column) < std::tie(b.distinct, b.lemmaLike, b.column);
    });
    found.tagColumn = tag->column;
    const ColumnFacts* lemma = nullptr;
    for (const ColumnFacts& f : facts) {
        // A column with no lemma-like row is never offered as the lemma, so the layer may stay
        // unset. On equal counts the earlier column is kept.
        if (f.column != tag->column && f.lemmaLike > 0 && (lemma == nullptr || f.lemmaLike > lemma->lemmaLike))
            lemma = &f;
    }
    if (lemma != nullptr)
        found.lemmaColumn = lemma->column;
    return found;
}

// A single word line with a value is enough to establish a layer, so the flags stay set once
// raised. Lines that do not qualify are passed over and do not count towards the sample.
DetectedLayers detectConllu(std::string_view text, bool cut)
{
    bool lemma = false;
    bool upos = false;
    bool xpos = false;
    std::size_t words = 0;
    forEachWholeLine(text, cut, [&](std::string_view line) {
        if (line.empty() || line.front() == '#')
            return true;
        const std::vector<std::string_view> fields = splitTabs(line);
        // Multiword ranges and empty nodes carry no layers of a word of the text.
        if (fields.size() != 10 || fields[0].find_first_of("-.") != std::string_view::npos)
            return true;
        // "_" is CoNLL-U's mark of a field without a value.
        lemma = lemma || (!fields[2].empty() && fields[2] != "_");
        upos = upos || (!fields[3].empty() && fields[3] != "_");
        xpos = xpos || (!fields[4].empty() && fields[4] != "_");
        return ++words < kSampleLines;
    });
    DetectedLayers found = nothingIn(CorpusFormat::Conllu);
    if (lemma)
        found.lemmaColumn = 3;
    // UPOS takes precedence as the tag, with XPOS reported beside it as an alternative. When only
    // XPOS has values it becomes the tag itself, and xposColumn is left alone.
    if (upos) {
        found.tagColumn = 4;
        if (xpos)
            found.xposColumn = 5;
    } else if (xpos) {
        found.tagColumn = 5;
    }
    return found;
}

DetectedLayers detectTagged(std::string_view text, bool cut)
{
    // Splits at its last occurrence with a word before it and a tag after it, as the reader does.
    const auto splits = [](std::string_view word, char separator) {
        const std::size_t at = word.rfind(separator);
        // With '/', "and/or/CC" splits at offset 6; "/CC" and "word/" do not split, as one side
        // would be empty.
        return at != std::string_view::npos && at > 0 && at + 1 < word.size();
    };
    std::size_t underscore = 0;
    std::size_t slash = 0;
    std::size_t words = 0;
    forEachWholeLine(text, cut, [&](std::string_view line) {
        std::size_t at = 0;
        // The word count runs across lines, so the sample can end in the middle of a long line.
        while (words < kSampleWords) {
            at = line.find_first_not_of(" \t\f\v", at);
            if (at == std::string_view::npos)
                break;
            // The last word of a line has no white space after it; the search then gives npos,
            // which min brings back to the line's length.
            const std::size_t end = std::min(line.find_first_of(" \t\f\v", at), line.size());
            const std::string_view word = line.substr(at, end - at);
            underscore += splits(word, '_') ? 1 : 0;
            slash += splits(word, '/') ? 1 : 0;
            ++words;
            at = end;
        }
        return words < kSampleWords;
    });
    DetectedLayers found = nothingIn(CorpusFormat::Tagged);
    // A word can count for both separators: "1/2_CD" splits at either. The more frequent one wins
    // and a tie goes to the underscore; if no word splits, no separator is reported.
    if (underscore > 0 || slash > 0)
        found.tagSeparator.assign(1, slash > underscore ? '/' : '_');
    return found;
}

// What the parser's handlers see: the attributes of the first token elements.
struct XmlScan
{
    // Held here because the handler receives only this struct and needs the parser to stop it.
    XML_Parser parser = nullptr;
    std::string_view tokenElement;
    int elements = 0;
    // The transparent comparison allows lookups by string_view without building a string.
    std::set<std::string, std::less<>> attributes;
};

void XMLCALL onStartElement(void* data, const XML_Char* name, const XML_Char** atts)
{
    auto* scan = static_cast<XmlScan*>(data);
    // The parser is created without namespace handling, so a prefix is part of the name: "x:w"
    // does not match "w".
    if (scan->tokenElement != name)
        return;
    // Expat passes names and values alternately, ended by a null name. An attribute with an empty
    // value is not evidence of a layer.
    for (const XML_Char** a = atts; a[0] != nullptr; a += 2) {
        if (a[1][0] != '\0')
            scan->attributes.insert(a[0]);
    }
    // Stopping for good makes XML_Parse report an error with the code XML_ERROR_ABORTED, which
    // detectXml has to tell from a real parse error.
    if (++scan->elements == kSampleElements)
        XML_StopParser(scan->parser, XML_FALSE);
}

DetectedLayers detectXml(std::string_view bytes, bool cut, std::string_view tokenElement)
{
    DetectedLayers found = nothingIn(CorpusFormat::Xml);
    // XML_Parse takes its length as an int, so a larger size would not survive the cast below.
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return found;
    const std::unique_ptr<std::remove_pointer_t<XML_Parser>, void (*)(XML_Parser)> parser(XML_ParserCreate(nullptr),
                                                                                          XML_ParserFree);
    if (!parser)
        return found;
    // No external-entity handler: the parser loads nothing from outside the bytes given.
    XmlScan scan;
    scan.parser = parser.get();
    scan.tokenElement = tokenElement;
    XML_SetUserData(parser.get(), &scan);
    XML_SetStartElementHandler(parser.get(), onStartElement);
    // A cut sample is passed as not final, so that ending inside an element or tag is no error.
    const XML_Status status
        = XML_Parse(parser.get(), bytes.data(), static_cast<int>(bytes.size()), cut ? XML_FALSE : XML_TRUE);
    if (status == XML_STATUS_ERROR && XML_GetErrorCode(parser.get()) != XML_ERROR_ABORTED)
        return found; // the run names the parse error when it reads the file
    // The order of the names is their precedence: if token elements carry both "pos" and "type",
    // "pos" is taken. Names must match exactly, case included.
    const auto firstPresent = [&](std::initializer_list<std::string_view> names) {
        for (const std::string_view name : names)
            if (scan.attributes.contains(name))
                return std::string(name);
        return std::string();
    };
    found.lemmaAttribute = firstPresent({"lemma", "hw", "lem"});
    found.tagAttribute = firstPresent({"c5", "pos", "type", "tag", "msd", "ana"});
    return found;
}

DetectedLayers detect(std::string_view bytes, CorpusFormat format, std::string_view tokenElement, bool cut)
{
    if (!hasLayers(format))
        return {};
    if (format == CorpusFormat::Xml)
        return detectXml(bytes, cut, tokenElement);
    // The detectors work on views into this decoded string, which therefore has to outlive their
    // calls. Text that cannot be decoded gives a result without layers, not an error.
    Result<std::string> text = decodeOwnedText(std::string(bytes), std::string());
    if (!text)
        return nothingIn(format);
    switch (format) {
        case CorpusFormat::Vertical:
            return detectVertical(*text, cut);
        case CorpusFormat::Conllu:
            return detectConllu(*text, cut);
        case CorpusFormat::Tagged:
            return detectTagged(*text, cut);
        case CorpusFormat::Plain:
        case CorpusFormat::Xml:
        case CorpusFormat::Documents:
            break;
    }
    return nothingIn(format);
}

} // namespace

DetectedLayers detectLayersInText(std::string_view bytes, CorpusFormat format, std::string_view tokenElement)
{
    // The text counts as complete, so a last line without a line feed is used too.
    return detect(bytes, format, tokenElement, false);
}

// Only failures to open or read the file come back as errors. Contents that cannot be decoded or
// parsed give a result without layers.
Result<DetectedLayers> detectLayers(const std::string& path, CorpusFormat format, std::string_view tokenElement)
{
    if (!hasLayers(format))
        return DetectedLayers {};
    Result<std::unique_ptr<FileAtOffsets>> file = FileAtOffsets::open(path);
    if (!file)
        return file.error();
    // One byte more than is looked at tells whether the file goes on.
    std::string bytes;
    Result<std::size_t> read = (*file)->appendAt(0, kLayerDetectionBytes + 1, bytes);
    if (!read)
        return read.error();
    // A file of exactly kLayerDetectionBytes is not cut, and its last line is kept.
    const bool cut = bytes.size() > kLayerDetectionBytes;
    if (cut)
        bytes.resize(kLayerDetectionBytes);
    return detect(bytes, format, tokenElement, cut);
}

// Gives, for example, "lemma column 3, tag column 4 (XPOS in column 5)". A column takes precedence
// over an attribute for the same layer.
std::string describeDetectedLayers(const DetectedLayers& found)
{
    std::string text;
    const auto add = [&text](std::string_view what, std::string_view how, const std::string& place) {
        if (!text.empty())
            text += ", ";
        text += what;
        text += ' ';
        text += how;
        text += ' ';
        text += place;
    };
    if (found.lemmaColumn != 0)
        add("lemma", "column", std::to_string(found.lemmaColumn));
    else if (!found.lemmaAttribute.empty())
        add("lemma", "attribute", found.lemmaAttribute);
    if (found.tagColumn != 0)
        add("tag", "column", std::to_string(found.tagColumn));
    else if (!found.tagAttribute.empty())
        add("tag", "attribute", found.tagAttribute);
    if (found.xposColumn != 0) {
        text += " (XPOS in column ";
        text += std::to_string(found.xposColumn);
        text += ')';
    }
    if (!found.tagSeparator.empty())
        add("tag", "separator", found.tagSeparator);
    return text.empty() ? std::string("no lemma or tag") : text;
}

std::string detectionNote(std::string_view file, const DetectedLayers& found)
{
    std::string note = "Detected in ";
    note += file;
    note += ": ";
    note += describeDetectedLayers(found);
    return note;
}

// The counterpart of setLayerPlace: a column is shown as its number, otherwise the attribute's
// name, which is empty when the layer is left out.
std::string layerPlaceText(std::size_t column, const std::string& attribute)
{
    return column != 0 ? std::to_string(column) : attribute;
}

// Text of digits alone is a column and anything else an attribute: "3" sets column 3, "c5" the
// attribute of that name. Each form resets the other, and empty text resets both, leaving the
// layer out.
bool setLayerPlace(std::string_view text, std::size_t& column, std::string& attribute)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
        column = 0;
        attribute = text;
        return true;
    }
    std::size_t number = 0;
    const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), number);
    // Digits too large for size_t end here, with column and attribute still as they were.
    if (problem != std::errc() || end != text.data() + text.size())
        return false;
    column = number;
    attribute.clear();
    return true;
}

// Returns only what was actually taken over, so a message built from it does not mention findings
// that a closed place kept out.
DetectedLayers takeDetectedLayers(const DetectedLayers& found, LayerChoice& choice, OpenLayerPlaces open)
{
    DetectedLayers used = nothingIn(found.format);
    if (open.lemma && found.foundLemma()) {
        // Column and attribute are copied together, so that a place left from another format does
        // not stay beside the new one.
        choice.lemmaColumn = used.lemmaColumn = found.lemmaColumn;
        choice.lemmaAttribute = used.lemmaAttribute = found.lemmaAttribute;
    }
    if (open.tag && (found.tagColumn != 0 || !found.tagAttribute.empty())) {
        choice.tagColumn = used.tagColumn = found.tagColumn;
        choice.tagAttribute = used.tagAttribute = found.tagAttribute;
        // The XPOS column goes only into the result, since LayerChoice has a single tag column; it
        // is reported only when the tag was taken.
        used.xposColumn = found.xposColumn;
    }
    if (open.tagSeparator && !found.tagSeparator.empty())
        choice.tagSeparator = used.tagSeparator = found.tagSeparator;
    return used;
}

} // namespace zz
