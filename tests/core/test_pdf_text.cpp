// The text of PDF files: pages in reading order, each ending with a line break; ligatures as their
// letters; and the failures of a damaged, a locked and a scanned file, each naming the file.
#include "PdfFixtures.h"
#include "documents/DocumentText.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using zz::test::PdfPages;
using zz::test::writePdf;

struct PdfCase
{
    const char* name;
    std::string bytes;
    std::string text; // expected, when error is empty
    std::string error; // the expected description, PATH for the file's name
};

std::string damaged()
{
    // A file cut short: the header and half an object, no table, no trailer.
    const std::string whole = writePdf(PdfPages {{{"Cut short"}}});
    return whole.substr(0, 40);
}

std::vector<PdfCase> pdfCases()
{
    return {
        {"OnePage", writePdf(PdfPages {{{"In the beginning God created", "the heaven and the earth."}}}),
         "In the beginning God created\nthe heaven and the earth.\n", ""},
        {"TwoPages", writePdf(PdfPages {{{"First page."}, {"Second page,", "two lines."}}}),
         "First page.\nSecond page,\ntwo lines.\n", ""},
        {"EmptyPageBetween", writePdf(PdfPages {{{"Before."}, {}, {"After."}}}), "Before.\n\nAfter.\n", ""},
        {"Ligature", writePdf(PdfPages {{{"the \\256rst \\257ow"}}}), "the first flow\n", ""},
        // Poppler's reading order joins a word hyphenated at a line's end, dropping the hyphen.
        {"HyphenJoined", writePdf(PdfPages {{{"a long hy-", "phenated word"}}}), "a long hyphenated word\n", ""},
        {"Scanned", writePdf(PdfPages {{{}, {}}, true}), "", "No text in this PDF (a scanned image?): PATH"},
        {"OnlySpace", writePdf(PdfPages {{{"   "}}}), "", "No text in this PDF (a scanned image?): PATH"},
        {"NoPages", writePdf(PdfPages {}), "", "No text in this PDF (a scanned image?): PATH"},
        {"Encrypted", writePdf(PdfPages {{{"Secret"}}, false, true}), "", "Encrypted document: PATH"},
        {"Damaged", damaged(), "", "Damaged document (not a readable PDF): PATH"},
        {"NotAPdf", "Just some words, no PDF at all.\n", "", "Damaged document (not a readable PDF): PATH"},
        {"Empty", "", "", "Damaged document (not a readable PDF): PATH"},
    };
}

class PdfText : public ::testing::TestWithParam<PdfCase>
{
};

TEST_P(PdfText, GivesTheTextOrNamesTheFailure)
{
    const PdfCase& c = GetParam();
    const std::string path = "/corpus/some file.pdf";
    zz::Result<std::string> text = zz::documentText(c.bytes, zz::DocumentKind::Pdf, path);
    if (c.error.empty()) {
        ASSERT_TRUE(text) << text.error().description;
        EXPECT_EQ(*text, c.text);
    } else {
        ASSERT_FALSE(text);
        EXPECT_EQ(text.error().code, zz::ErrorCode::DecodeFailed);
        std::string expected = c.error;
        expected.replace(expected.find("PATH"), 4, path);
        EXPECT_EQ(text.error().description, expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, PdfText, ::testing::ValuesIn(pdfCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Poppler's complaints about a damaged file stay out of standard error: the batch tool's output
// is its own.
TEST(PdfTextOutput, DamagedFileWritesNothingToStandardError)
{
    testing::internal::CaptureStderr();
    const zz::Result<std::string> text = zz::pdfText(damaged(), "cut.pdf");
    const std::string written = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(text);
    EXPECT_EQ(written, "");
}

} // namespace
