// Where the lemma and the tag of an annotated corpus are, guessed from the first bytes of one of its
// files, so that the window and the batch tool can propose the columns, attributes or separator
// before a run. Reads at most kLayerDetectionBytes of the file. Pure functions; safe on any thread.
#pragma once

#include "common/Error.h"
#include "formats/AnnotatedTokens.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace zz {

// How much of a file detection reads: enough for hundreds of token lines, fast enough to run on
// the GUI thread.
inline constexpr std::size_t kLayerDetectionBytes = 64 * 1024;

// What was found; an empty text or column 0 is a layer not found.
struct DetectedLayers
{
    CorpusFormat format = CorpusFormat::Plain;
    // Vertical and CoNLL-U; columns count from 1, the word form being column 1.
    std::size_t lemmaColumn = 0;
    std::size_t tagColumn = 0;
    // CoNLL-U: 5 when the XPOS column holds values beside the UPOS column chosen as the tag.
    std::size_t xposColumn = 0;
    // XML: the token element's attributes.
    std::string lemmaAttribute;
    std::string tagAttribute;
    // Tagged text.
    std::string tagSeparator;

    bool foundLemma() const { return lemmaColumn != 0 || !lemmaAttribute.empty(); }
    bool foundTag() const { return tagColumn != 0 || !tagAttribute.empty() || !tagSeparator.empty(); }
    bool foundAnything() const { return foundLemma() || foundTag(); }

    friend bool operator==(const DetectedLayers&, const DetectedLayers&) = default;
};

// The layers of a file of format whose bytes are given whole. tokenElement names the XML token
// element. Finds nothing for plain text, for text that shows no layer or cannot be decoded, and
// for XML that does not parse.
//   vertical: the tab-separated columns of the token lines (those not starting with "<"); with 3
//     or more, the tag is the column with the fewest distinct values and the lemma the column whose
//     values most often equal the word form lower-cased or begin it; with 2, column 2 is the tag
//     when its values are few, short and no lemma's, else the lemma;
//   CoNLL-U: LEMMA (3) and UPOS (4) when they hold values, UPOS replaced by XPOS (5) when only
//     XPOS does; XPOS noted beside UPOS when both do;
//   XML: of the first 20 token elements' attributes, the lemma is the first present of "lemma",
//     "hw", "lem", the tag the first present of "c5", "pos", "type", "tag", "msd", "ana"; no
//     external entity is loaded;
//   tagged text: the separator "_" or "/" that splits more of the first words (at its last
//     occurrence, with a word and a tag on either side).
// Line formats are decoded as corpus files are (UTF-8, UTF-16 with its mark, Windows-1252); XML
// as its declaration says.
DetectedLayers detectLayersInText(std::string_view bytes, CorpusFormat format, std::string_view tokenElement = "w");

// The same for the first kLayerDetectionBytes of the file at path (UTF-8): of a longer file, a last
// line cut short is not looked at, and XML need only parse as far as it goes. Fails with ReadFailed
// as readFileBytes does when the file cannot be opened or read.
Result<DetectedLayers> detectLayers(const std::string& path, CorpusFormat format, std::string_view tokenElement = "w");

// What was found, for the user: "lemma column 2, tag column 3", "lemma attribute hw, tag attribute
// c5", "lemma column 3, tag column 4 (XPOS in column 5)", "tag separator /"; "no lemma or tag"
// when nothing was.
std::string describeDetectedLayers(const DetectedLayers& found);

// The note that says what was found or used, and where: "Detected in " + file + ": " + the
// description above.
std::string detectionNote(std::string_view file, const DetectedLayers& found);

// The text a lemma or tag place is given by in the window and the batch tool: a column number, or
// the attribute name; empty when neither is set (a column wins over an attribute).
std::string layerPlaceText(std::size_t column, const std::string& attribute);

// Sets a lemma or tag place from such a text: a whole number names a column (and clears the
// attribute), anything else an attribute (and clears the column); an empty text clears both.
// False, changing nothing, for a number too large for a column.
bool setLayerPlace(std::string_view text, std::size_t& column, std::string& attribute);

// Which places a run may take from detection: those the user left open.
struct OpenLayerPlaces
{
    bool lemma = false;
    bool tag = false;
    bool tagSeparator = false;
};

// Puts into choice the places found holds for those open (lemma and tag columns or attributes, the
// tag separator). Returns what was put in, as a DetectedLayers of those alone.
DetectedLayers takeDetectedLayers(const DetectedLayers& found, LayerChoice& choice, OpenLayerPlaces open);

} // namespace zz
