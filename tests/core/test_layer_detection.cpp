// Where the lemma and the tag of an annotated file are, guessed from its first bytes; and the texts
// that name a lemma or tag place.
#include "AnalysisTestSupport.h"
#include "formats/LayerDetection.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>

using testsupport::TempDir;

namespace {

using F = zz::CorpusFormat;

// Feeds short samples of each corpus format to the layer detection and compares its findings as
// one line of text, then checks how a found or typed place is stored. The table tests work on
// bytes in memory with detectLayersInText; the file tests go through detectLayers, which adds the
// byte limit and the read error. The LayerPlaces tests turn typed text into a column or an
// attribute and merge detected layers into a choice that is already partly made.
struct DetectionCase
{
    const char* name;
    F format;
    // A std::string rather than a char pointer, since the UTF-16 sample contains zero bytes: it is
    // built with an explicit length of 24, a 2-byte mark and 11 characters of 2 bytes each.
    std::string bytes;
    // Comparing the whole description also catches a layer that should not have been found, such
    // as a tag reported beside a correct lemma.
    std::string described;
};

class Detection : public ::testing::TestWithParam<DetectionCase>
{
};

TEST_P(Detection, FindsTheLayers)
{
    const zz::DetectedLayers found = zz::detectLayersInText(GetParam().bytes, GetParam().format);
    EXPECT_EQ(zz::describeDetectedLayers(found), GetParam().described);
}

std::string xmlWords(int count, const std::string& attributes)
{
    std::string text = "<?xml version=\"1.0\"?>\n<text><s>";
    for (int i = 0; i < count; ++i)
        text += "<w " + attributes + ">word</w> ";
    return text + "</s></text>\n";
}

// In the tied case columns 2 and 3 both hold three different values, but column 3 equals the
// lower-cased word in two of three lines, so it is the lemma. XML attributes go by preference, not
// by their order in the element: lemma wins though lem stands before it, and type wins over the
// earlier ana. A tag separator needs text on both sides, so a_ and /b do not count, and the more
// frequent one wins: four words with a slash outweigh one snake_case_word.
const DetectionCase DETECTION_CASES[] = {
    {"VerticalWordLemmaTag", F::Vertical,
     "<s>\nThe\tthe\tDT\ncats\tcat\tNNS\nsat\tsit\tVBD\non\ton\tIN\nthe\tthe\tDT\nmats\tmat\tNNS\n</s>\n",
     "lemma column 2, tag column 3"},
    {"VerticalTagBeforeLemma", F::Vertical,
     "<doc>\n<s>\nThe\tDT\tthe\ncats\tNNS\tcat\nsat\tVBD\tsit\nwalked\tVBD\twalk\nthe\tDT\tthe\nmats\tNNS\tmat\n",
     "lemma column 3, tag column 2"},
    {"VerticalTiedCountsGoByLemmaLikeness", F::Vertical, "The\tDT\tthe\ncat\tNN\tcat\nsat\tVBD\tsit\n",
     "lemma column 3, tag column 2"},
    {"VerticalFourColumnsCrLf", F::Vertical,
     "Dogs\tNNS\tdog\t1\r\nbark\tVBP\tbark\t2\r\nloudly\tRB\tloudly\t3\r\n.\tSENT\t.\t4\r\nCats\tNNS\tcat\t1\r\n",
     "lemma column 3, tag column 2"},
    {"VerticalTwoColumnsTags", F::Vertical, "The\tDT\ncat\tNN\nsat\tVBD\non\tIN\nthe\tDT\nmat\tNN\n", "tag column 2"},
    {"VerticalTwoColumnsLemmas", F::Vertical, "The\tthe\ncats\tcat\nsat\tsit\nwalked\twalk\nhere\there\n",
     "lemma column 2"},
    {"VerticalUnicodeFormsLowerCased", F::Vertical, "Äpfel\täpfel\tNN\nÖl\töl\tNN\nist\tsein\tVAFIN\n",
     "lemma column 2, tag column 3"},
    {"VerticalStrayLineDoesNotDecide", F::Vertical, "a\tDT\ta\nfew\tJJ\tfew\nodd\nwords\tNNS\tword\n",
     "lemma column 3, tag column 2"},
    {"VerticalOneColumn", F::Vertical, "<s>\nThe\ncat\n</s>\n", "no lemma or tag"},
    {"VerticalStructureOnly", F::Vertical, "<doc>\n<s>\n</s>\n", "no lemma or tag"},
    {"VerticalUtf8Mark", F::Vertical, "\xEF\xBB\xBFThe\tthe\tDT\ncats\tcat\tNNS\nsat\tsit\tVBD\n",
     "lemma column 2, tag column 3"},
    {"ConlluLemmaUposXpos", F::Conllu,
     "# text = Dogs bark.\n1\tDogs\tdog\tNOUN\tNNS\t_\t2\tnsubj\t_\t_\n2\tbark\tbark\tVERB\tVBP\t_\t0\troot\t_\t"
     "SpaceAfter=No\n3\t.\t.\tPUNCT\t.\t_\t2\tpunct\t_\t_\n\n",
     "lemma column 3, tag column 4 (XPOS in column 5)"},
    {"ConlluWithoutXpos", F::Conllu,
     "1-2\tdel\t_\t_\t_\t_\t_\t_\t_\t_\n1\tde\tde\tADP\t_\t_\t0\troot\t_\t_\n2\tel\tel\tDET\t_\t_\t1\tdet\t_\t_\n",
     "lemma column 3, tag column 4"},
    {"ConlluOnlyXpos", F::Conllu, "1\tDogs\t_\t_\tNNS\t_\t0\troot\t_\t_\n", "tag column 5"},
    {"ConlluNoWordLines", F::Conllu, "# comment\nnot a word line\n", "no lemma or tag"},
    {"XmlBncAttributes", F::Xml, xmlWords(3, "c5=\"NN1\" hw=\"word\" pos=\"SUBST\""),
     "lemma attribute hw, tag attribute c5"},
    {"XmlFirstPresentInOrder", F::Xml, xmlWords(2, "ana=\"x\" type=\"NN\" lem=\"w\" lemma=\"word\""),
     "lemma attribute lemma, tag attribute type"},
    {"XmlEmptyAttributeIsAbsent", F::Xml, xmlWords(2, "lemma=\"\" msd=\"Ncmsn\""), "tag attribute msd"},
    {"XmlOtherElementsIgnored", F::Xml, "<text><p lemma=\"x\" pos=\"y\">words</p><w tag=\"NN\">a</w></text>",
     "tag attribute tag"},
    {"XmlMalformed", F::Xml, "<text><w hw=\"a\">a</w></wrong></text>", "no lemma or tag"},
    {"XmlUtf16", F::Xml, std::string("\xFF\xFE<\0w\0 \0h\0w\0=\0\"\0a\0\"\0/\0>\0", 24), "lemma attribute hw"},
    {"TaggedUnderscore", F::Tagged, "The_DT cat_NN sat_VBD on_IN the_DT mat_NN ./.\n", "tag separator _"},
    {"TaggedSlash", F::Tagged, "The/DT cat/NN and/or/CC dog/NN snake_case_word\n", "tag separator /"},
    {"TaggedNeither", F::Tagged, "plain words _ / a_ /b\n", "no lemma or tag"},
    {"Plain", F::Plain, "The\tthe\tDT\n", "no lemma or tag"},
};

INSTANTIATE_TEST_SUITE_P(Table, Detection, ::testing::ValuesIn(DETECTION_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Detection, XmlNamesTheTokenElementAndLoadsNoExternalEntity)
{
    TempDir dir;
    // Loaded, the entity would bring a token element with a tag attribute of its own.
    std::ofstream(dir.file("outside.xml")) << "<tok pos=\"NN\">x</tok>";
    // The stream that wrote outside.xml was a temporary, closed at the end of its statement, so
    // the entity names a complete, readable file and a parser that loads entities would find it.
    const std::string text = "<?xml version=\"1.0\"?>\n<!DOCTYPE t [<!ENTITY ext SYSTEM \"file://"
        + dir.file("outside.xml") + "\">]>\n<t><tok hw=\"a\">a</tok>&ext;<w pos=\"NN\">b</w></t>";
    // With tok named as the token element, the w element must be passed over too. Either mistake,
    // reading w or loading the entity, would add a tag attribute to this description.
    EXPECT_EQ(zz::describeDetectedLayers(zz::detectLayersInText(text, F::Xml, "tok")), "lemma attribute hw");
}

TEST(Detection, ReadsOnlyTheFirstBytesOfALargeFile)
{
    TempDir dir;
    {
        // A long vertical file whose first 64 KiB show word, lemma, tag, and whose much longer rest
        // has two columns: read whole, the rest would decide.
        std::ofstream out(dir.file("big.vrt"), std::ios::binary);
        // Counts bytes, which matches the file because binary mode writes each newline as one
        // byte. A line has 16 bytes, so a limit of 65536 takes 4096 lines, fewer than the 10000
        // two-column lines that follow.
        std::size_t written = 0;
        while (written < zz::kLayerDetectionBytes - 5) {
            const std::string line = "Walked\twalk\tVBD\n";
            out << line;
            written += line.size();
        }
        out << "x\ty\tz\tw\tv\tu\tt\n";
        for (int i = 0; i < 10000; ++i)
            out << "a\tB\n";
    }
    // The inner block has ended, so the stream is flushed and closed before the file is opened for
    // reading.
    const zz::Result<zz::DetectedLayers> found = zz::detectLayers(dir.file("big.vrt"), F::Vertical);
    ASSERT_TRUE(found.ok()) << found.error().message();
    EXPECT_EQ(zz::describeDetectedLayers(*found), "lemma column 2, tag column 3");

    // XML cut at the limit parses as far as it goes; 20 token elements are enough.
    {
        std::ofstream out(dir.file("big.xml"), std::ios::binary);
        out << "<text>";
        // Each element takes 24 bytes, 480000 in all, so the closing text tag lies far beyond the
        // limit and the parser sees a document that never ends. In the table, by contrast, a
        // mismatched end tag after one token element gives no layers.
        for (int i = 0; i < 20000; ++i)
            out << "<w hw=\"a\" c5=\"NN1\">a</w>";
        out << "</text>";
    }
    const zz::Result<zz::DetectedLayers> xml = zz::detectLayers(dir.file("big.xml"), F::Xml);
    ASSERT_TRUE(xml.ok());
    EXPECT_EQ(zz::describeDetectedLayers(*xml), "lemma attribute hw, tag attribute c5");
}

TEST(Detection, FileThatCannotBeReadIsAnError)
{
    TempDir dir;
    // An unreadable file must stay distinct from a readable one without layers, which is a success
    // described as "no lemma or tag".
    const zz::Result<zz::DetectedLayers> found = zz::detectLayers(dir.file("missing.vrt"), F::Vertical);
    ASSERT_FALSE(found.ok());
    EXPECT_EQ(found.error().code, zz::ErrorCode::ReadFailed);
}

struct PlaceCase
{
    const char* text;
    bool ok;
    // Column 0 stands for no column, as when the place is an attribute. When ok is false, this and
    // the attribute are not compared.
    std::size_t column;
    const char* attribute;
};

class LayerPlaces : public ::testing::TestWithParam<PlaceCase>
{
};

TEST_P(LayerPlaces, NumberIsAColumnAnythingElseAnAttribute)
{
    // Starting values that no case expects, so a leftover shows: "3" has to replace "old" as well
    // as set the column, and "hw" has to bring 7 back to 0.
    std::size_t column = 7;
    std::string attribute = "old";
    ASSERT_EQ(zz::setLayerPlace(GetParam().text, column, attribute), GetParam().ok);
    // A refused text must leave both outputs as they were, so a caller keeps its earlier place.
    if (!GetParam().ok) {
        EXPECT_EQ(column, 7u);
        EXPECT_EQ(attribute, "old");
        return;
    }
    EXPECT_EQ(column, GetParam().column);
    EXPECT_EQ(attribute, GetParam().attribute);
    // The way back must give the typed text again, from whichever of the two was set.
    EXPECT_EQ(zz::layerPlaceText(column, attribute), GetParam().text);
}

// A digit inside the text does not make it a column: c5 is an attribute. The row of nines is a
// number too large for std::size_t and is refused, not taken as an attribute name.
INSTANTIATE_TEST_SUITE_P(Table, LayerPlaces,
                         ::testing::Values(PlaceCase {"3", true, 3, ""}, PlaceCase {"hw", true, 0, "hw"},
                                           PlaceCase {"", true, 0, ""}, PlaceCase {"c5", true, 0, "c5"},
                                           PlaceCase {"99999999999999999999999", false, 0, ""}));

TEST(LayerPlaces, OnlyOpenPlacesAreTaken)
{
    zz::DetectedLayers found;
    found.format = F::Vertical;
    found.lemmaColumn = 3;
    found.tagColumn = 2;
    zz::LayerChoice choice;
    choice.tagColumn = 4;
    // The second flag is false, so the tag column 4 chosen beforehand survives although 2 was
    // detected, while the open lemma column takes the detected 3.
    const zz::DetectedLayers used = zz::takeDetectedLayers(found, choice, {true, false, true});
    EXPECT_EQ(choice.lemmaColumn, 3u);
    EXPECT_EQ(choice.tagColumn, 4u);
    EXPECT_EQ(choice.tagSeparator, "_");
    // The return value holds just what was taken over, so the detected tag column 2 must not be
    // mentioned.
    EXPECT_EQ(zz::describeDetectedLayers(used), "lemma column 3");
}

} // namespace
