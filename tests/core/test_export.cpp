// The export of the result tables: CSV fields and records after RFC 4180 read back by a parser of
// the test's own, the files written all or none, Excel's sheet-name rules, and a workbook read back
// from its zip of XML.
#include "AnalysisTestSupport.h"
#include "ExportReaders.h"
#include "export/CsvWriter.h"
#include "export/ExportTable.h"
#include "export/WorkbookWriter.h"
#include "settings/SettingLabels.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>

namespace {

using exportreaders::parseCsv;
using exportreaders::readFile;
using exportreaders::zipEntry;
using testsupport::TempDir;

// A text and the exact CSV field it must become.
struct FieldCase
{
    const char* text;
    const char* field;
};

class CsvFieldQuoting : public ::testing::TestWithParam<FieldCase>
{
};

TEST_P(CsvFieldQuoting, QuotesOnlyWhatMustBeQuoted)
{
    EXPECT_EQ(zz::csvField(GetParam().text), GetParam().field);
}

// A comma, a double quote, a carriage return or a line feed puts the field in quotes, even when a
// CR or LF stands alone. Quotes inside are doubled, so a single quote character becomes four: the
// opening one, the doubled one and the closing one. Blanks, tabs and UTF-8 letters need no quoting
// and keep their bytes. Empty text stays an empty field, without quotes.
INSTANTIATE_TEST_SUITE_P(Table, CsvFieldQuoting,
                         ::testing::Values(FieldCase {"plain", "plain"}, FieldCase {"", ""},
                                           FieldCase {"a,b", "\"a,b\""}, FieldCase {"say \"hi\"", "\"say \"\"hi\"\"\""},
                                           FieldCase {"\"", "\"\"\"\""}, FieldCase {"two\r\nlines", "\"two\r\nlines\""},
                                           FieldCase {"cr\r", "\"cr\r\""}, FieldCase {"lf\n", "\"lf\n\""},
                                           FieldCase {"  blanks  ", "  blanks  "}, FieldCase {"tab\there", "tab\there"},
                                           FieldCase {"\xC3\xA6r\xC3\xB8 \xE5\xAD\x97",
                                                      "\xC3\xA6r\xC3\xB8 \xE5\xAD\x97"}));

TEST(CsvExport, CellsAreNumbersOrFieldsAndEveryRecordHasTheHeadersWidth)
{
    // A default-constructed cell is an empty one and gives an empty field.
    EXPECT_EQ(zz::csvCell(zz::ExportCell {}), "");
    EXPECT_EQ(zz::csvCell(std::int64_t {-42}), "-42");
    // Doubles are written with enough digits to read back as the same value; rounding to 0.15
    // would give a different double.
    EXPECT_EQ(zz::csvCell(0.15000000000000002), "0.15000000000000002");
    EXPECT_EQ(zz::csvCell(1e-05), "1e-05");
    EXPECT_EQ(zz::csvCell(std::string("x,y")), "\"x,y\"");

    // The row has two cells under three headers. The missing third becomes an empty field, hence
    // the trailing comma in "a,3,". Records end in CRLF, the last one included.
    const zz::ExportTable table {"Keywords", {"Keyword", "Freq", "Keyness"}, {{std::string("a"), std::int64_t {3}}}};
    EXPECT_EQ(zz::toCsv(table), "Keyword,Freq,Keyness\r\na,3,\r\n");
    // The file name comes from the table's name: lower case, with the blank turned into an
    // underscore.
    EXPECT_EQ(zz::csvFileName("File keywords"), "file_keywords.csv");
    EXPECT_EQ(zz::csvFileName("Ranking"), "ranking.csv");
}

// Writes awkward texts and reads them back with a separate parser, so that quoting is judged by
// whether the content survives and not by its exact form.
TEST(CsvExport, RoundTripsThroughAnRfc4180Parser)
{
    // Separators, quotes and each kind of line break, alone and mixed with text. "=1+1" must come
    // back unchanged, without a prefix added for spreadsheets.
    const std::vector<std::string> texts = {
        "plain", "", "a,b", "\"quoted\"", "two\r\nlines", "lone\nlf", "lone\rcr", ",", "\xC3\xBC\xC3\xA9 \xE2\x82\xAC",
        "=1+1"};
    zz::ExportTable table {"Texts", {"Text", "Second, with comma", "Number"}, {}};
    // The appended quote makes the second column need quoting in each of these rows, even where
    // the text itself is empty.
    for (const std::string& text : texts)
        table.rows.push_back({text, text + "\"", 1.5});
    table.rows.push_back({}); // an empty row keeps the header's width

    const auto records = parseCsv(zz::toCsv(table));
    ASSERT_TRUE(records.has_value());
    // The two extra records are the header and the empty row: ten texts give twelve records.
    ASSERT_EQ(records->size(), texts.size() + 2);
    EXPECT_EQ((*records)[0], table.header);
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ((*records)[i + 1], (std::vector<std::string> {texts[i], texts[i] + "\"", "1.5"})) << i;
    // The empty row comes back as three empty fields, as wide as the header.
    EXPECT_EQ(records->back(), (std::vector<std::string> {"", "", ""}));
}

TEST(CsvExport, WritesOneFilePerTableOrNone)
{
    TempDir dir;
    const std::vector<zz::ExportTable> tables = {
        {"Ranking", {"File", "KeyTypes"}, {{std::string("a.txt"), std::int64_t {2}}}},
        {"File keywords", {"File", "Key 1"}, {{std::string("a.txt"), std::string("w\xC3\xB6rd")}}},
    };
    const auto written = zz::writeCsvFiles(dir.path(), tables);
    ASSERT_TRUE(written.ok()) << written.error().message();
    // The paths are returned in the order of the tables.
    EXPECT_EQ(*written, (std::vector<std::string> {dir.file("ranking.csv"), dir.file("file_keywords.csv")}));
    // UTF-8 as is: no byte-order mark in front of the header.
    EXPECT_EQ(readFile(dir.file("ranking.csv")), "File,KeyTypes\r\na.txt,2\r\n");
    EXPECT_EQ(readFile(dir.file("file_keywords.csv")), "File,Key 1\r\na.txt,w\xC3\xB6rd\r\n");

    // A folder that does not exist: an error naming the file, and nothing left anywhere.
    const std::string missing = dir.file("missing");
    // The same tables again, this time into a folder inside the temporary one that has not been
    // created.
    const auto failed = zz::writeCsvFiles(missing, tables);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().code, zz::ErrorCode::WriteFailed);
    // The error names ranking.csv, the first table's file, by its full path, not just the folder.
    EXPECT_NE(failed.error().description.find(missing + "/ranking.csv"), std::string::npos) << failed.error().message();
    EXPECT_FALSE(failed.error().detail.empty());
    std::size_t entries = 0;
    // Only the number of entries matters, so the loop variable stays unused.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path()))
        ++entries;
    // These are the two files of the successful call. A folder created for the failed call, or a
    // leftover beside them, would raise the count.
    EXPECT_EQ(entries, 2u);
}

// Uses std::string rather than a literal because the long names are built at run time.
struct SheetNameCase
{
    std::string name;
    std::string sheet;
};

class ExcelSheetNames : public ::testing::TestWithParam<SheetNameCase>
{
};

TEST_P(ExcelSheetNames, FollowExcelsRules)
{
    EXPECT_EQ(zz::excelSheetName(GetParam().name), GetParam().sheet);
}

INSTANTIATE_TEST_SUITE_P(Table, ExcelSheetNames,
                         ::testing::Values(SheetNameCase {"File keywords", "File keywords"},
                                           SheetNameCase {"a[b]c:d*e?f/g\\h", "a_b_c_d_e_f_g_h"},
                                           SheetNameCase {"'quoted'", "quoted"}, SheetNameCase {"", "Sheet"},
                                           SheetNameCase {"''", "Sheet"},
                                           SheetNameCase {std::string(40, 'x'), std::string(31, 'x')},
                                           // Characters, not bytes: 31 two-byte letters.
                                           SheetNameCase {[] {
                                                              // Built in a loop because the string constructor can
                                                              // repeat one char, not a two-byte letter. The input
                                                              // is 80 bytes long.
                                                              std::string s;
                                                              for (int i = 0; i < 40; ++i)
                                                                  s += "\xC3\xA9";
                                                              return s;
                                                          }(),
                                                          [] {
                                                              // The expected name is 62 bytes. A cut after 31
                                                              // bytes would leave 15 letters and half of another,
                                                              // which is invalid UTF-8.
                                                              std::string s;
                                                              for (int i = 0; i < 31; ++i)
                                                                  s += "\xC3\xA9";
                                                              return s;
                                                          }()}));

TEST(WorkbookExport, HoldsASheetPerTableWithNumbersAsNumbers)
{
    // Checked first because the parts of the workbook are read back with this tool; without it the
    // later failures would look like export errors.
    ASSERT_TRUE(exportreaders::haveUnzip()) << "the unzip tool is needed (scripts/setup installs it)";
    TempDir dir;
    zz::AnalysisSettings settings;
    // Two target files, so that their number can be looked for in the settings sheet below.
    settings.tarFilenames = {"/corpus/t1.txt", "/corpus/t2.txt"};
    settings.refFilenames = {"/corpus/ref.txt"};
    // The second table has characters that XML must escape and an empty row; the third is built
    // from the settings. Their order decides the sheet numbers used below: Ranking is sheet1.xml
    // and the settings are sheet3.xml.
    const std::vector<zz::ExportTable> tables = {
        {"Ranking", {"File", "KeyTypes", "NormKeyTypes"}, {{std::string("t1.txt"), std::int64_t {42}, 0.25}}},
        {"Keywords", {"Keyword", "Freq"}, {{std::string("w\xC3\xB6rd & <co>"), std::int64_t {7}}, {}}},
        zz::settingsTable(settings),
    };
    const std::string path = dir.file("results.xlsx");
    const zz::Status status = zz::writeWorkbook(path, tables);
    ASSERT_TRUE(status.ok()) << status.error().message();
    // A zip file starts with the signature of its first local file header.
    EXPECT_EQ(readFile(path).substr(0, 4), std::string("PK\x03\x04"));
    // The path that partPathFor gives for this workbook must no longer exist once the write has
    // succeeded.
    EXPECT_FALSE(std::filesystem::exists(zz::partPathFor(path)));

    const auto workbook = zipEntry(path, "xl/workbook.xml");
    ASSERT_TRUE(workbook.has_value());
    // The positions are kept, not just the presence: the order of the sheet entries in
    // workbook.xml is the order of the tabs, which must follow the order of the tables.
    const std::size_t ranking = workbook->find("name=\"Ranking\"");
    const std::size_t keywords = workbook->find("name=\"Keywords\"");
    const std::size_t settingsSheet = workbook->find("name=\"Settings\"");
    // find returns npos, the largest size_t, when nothing matches, so the order is only worth
    // comparing after these checks.
    ASSERT_NE(ranking, std::string::npos);
    ASSERT_NE(keywords, std::string::npos);
    ASSERT_NE(settingsSheet, std::string::npos);
    EXPECT_LT(ranking, keywords);
    EXPECT_LT(keywords, settingsSheet);

    const auto sheet1 = zipEntry(path, "xl/worksheets/sheet1.xml");
    ASSERT_TRUE(sheet1.has_value());
    // A number stands in the cell's own value element. Had it been exported as text, the cell
    // would hold an index into the shared strings instead of 42.
    EXPECT_NE(sheet1->find("<v>42</v>"), std::string::npos) << *sheet1;
    EXPECT_NE(sheet1->find("<v>0.25</v>"), std::string::npos) << *sheet1;
    EXPECT_NE(sheet1->find("t=\"s\""), std::string::npos); // text cells point into the shared strings
    const auto strings = zipEntry(path, "xl/sharedStrings.xml");
    ASSERT_TRUE(strings.has_value());
    // Text from the three tables ends up in one shared part. The keyword must appear with & and <
    // > escaped, since the raw characters would break the XML. The last three come from the
    // settings table: a label, the name of a chosen statistic and a corpus path.
    for (const char* text : {"<t>File</t>", "<t>t1.txt</t>", "<t>w\xC3\xB6rd &amp; &lt;co&gt;</t>",
                             "<t>Keyness Statistic</t>", "<t>Log Likelihood (4-term)</t>", "<t>/corpus/t2.txt</t>"})
        EXPECT_NE(strings->find(text), std::string::npos) << text;
    // The settings' file count is a number.
    const auto sheet3 = zipEntry(path, "xl/worksheets/sheet3.xml");
    ASSERT_TRUE(sheet3.has_value());
    EXPECT_NE(sheet3->find("<v>2</v>"), std::string::npos);
}

// The settings sheet names each corpus's format, and the layer's settings only where a corpus is
// annotated: a column as a number, an attribute as text.
TEST(SettingsTable, NamesTheFormatsAndTheLayerOfAnnotatedCorpora)
{
    // Returns the second cell of the first row whose first cell is the label, or nothing if no row
    // has it. The rows it passes must start with a text cell, because std::get throws on another
    // type.
    const auto value = [](const zz::ExportTable& table, const std::string& label) -> std::optional<zz::ExportCell> {
        for (const std::vector<zz::ExportCell>& row : table.rows)
            if (std::get<std::string>(row[0]) == label)
                return row[1];
        return std::nullopt;
    };
    zz::AnalysisSettings settings;
    const zz::ExportTable plain = zz::settingsTable(settings);
    // An empty optional is unequal to any cell, so a missing row fails here just as a wrong value
    // does.
    EXPECT_EQ(value(plain, "Target format"), zz::ExportCell(std::string(zz::settingLabel(zz::CorpusFormat::Plain))));
    // With the default settings no corpus is annotated, so the layer rows must be absent, not
    // merely empty.
    EXPECT_FALSE(value(plain, "Layer").has_value());

    // Only the reference becomes XML while the target keeps its default; one annotated corpus is
    // enough to bring in the layer rows.
    settings.referenceFormat = zz::CorpusFormat::Xml;
    settings.layers.layer = zz::TokenLayer::LemmaTag;
    // The lemma is given by a column number and the tag by an attribute name, so both kinds of
    // cell are covered in one table.
    settings.layers.lemmaColumn = 2;
    settings.layers.tagAttribute = "c5";
    const zz::ExportTable annotated = zz::settingsTable(settings);
    EXPECT_EQ(value(annotated, "Reference format"),
              zz::ExportCell(std::string(zz::settingLabel(zz::CorpusFormat::Xml))));
    EXPECT_EQ(value(annotated, "Layer"), zz::ExportCell(std::string(zz::settingLabel(zz::TokenLayer::LemmaTag))));
    // Cells compare by type as well as content: the text "2" would not equal the integer 2.
    EXPECT_EQ(value(annotated, "Lemma"), zz::ExportCell(std::int64_t {2}));
    EXPECT_EQ(value(annotated, "Tag"), zz::ExportCell(std::string("c5")));
    // The test does not set the token element, so "w" is the default and has to be listed as well.
    EXPECT_EQ(value(annotated, "Token element"), zz::ExportCell(std::string("w")));
}

TEST(WorkbookExport, MakesSheetNamesUniqueIgnoringCase)
{
    ASSERT_TRUE(exportreaders::haveUnzip());
    TempDir dir;
    const std::string path = dir.file("same.xlsx");
    // The names differ only in case, which Excel treats as the same sheet name. The second keeps
    // its own spelling and gets " (2)" added.
    ASSERT_TRUE(zz::writeWorkbook(path, {{"Keywords", {"A"}, {}}, {"keywords", {"A"}, {}}}).ok());
    const auto workbook = zipEntry(path, "xl/workbook.xml");
    ASSERT_TRUE(workbook.has_value());
    EXPECT_NE(workbook->find("name=\"Keywords\""), std::string::npos);
    EXPECT_NE(workbook->find("name=\"keywords (2)\""), std::string::npos);
}

TEST(WorkbookExport, FailuresNameThePathAndLeaveNoFile)
{
    TempDir dir;
    const zz::ExportTable small {"Ranking", {"File"}, {{std::string("a")}}};

    // The folder "missing" is not created, so the workbook cannot be opened for writing.
    const std::string inMissingFolder = dir.file("missing/results.xlsx");
    const zz::Status missing = zz::writeWorkbook(inMissingFolder, {small});
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().code, zz::ErrorCode::WriteFailed);
    EXPECT_NE(missing.error().description.find(inMissingFolder), std::string::npos) << missing.error().message();

    // Too wide for a sheet: refused before anything is written.
    zz::ExportTable wide {"File keywords", {"File"}, {std::vector<zz::ExportCell>(16385, std::int64_t {1})}};
    const std::string path = dir.file("wide.xlsx");
    // A sheet has at most 16384 columns and the row holds 16385 cells, one too many. The header
    // has a single column, so the width of the rows has to be checked too.
    const zz::Status tooWide = zz::writeWorkbook(path, {wide});
    ASSERT_FALSE(tooWide.ok());
    // The detail must state the limit, so that the user can see why the table was refused.
    EXPECT_NE(tooWide.error().detail.find("16384"), std::string::npos) << tooWide.error().message();
    // Both calls used this folder, so its being empty shows that neither left a workbook or a
    // partial file, and that the missing folder was not created.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

} // namespace
