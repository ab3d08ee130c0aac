// Which files a corpus holds and in which order: natural order, names and extensions, the folder
// walk and duplicate removal.
#include "AnalysisTestSupport.h"
#include "CorpusFolderTable.h"
#include "corpus/CorpusFiles.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using testsupport::TempDir;

namespace {

// One row of the order tables: before must sort strictly ahead of after. The direction counts, so
// a swapped pair fails.
struct OrderCase
{
    const char* before;
    const char* after;
};

class NaturalOrder : public ::testing::TestWithParam<OrderCase>
{
};

TEST_P(NaturalOrder, SortsBefore)
{
    // Both directions are checked, since a comparison that returned a negative number for every
    // pair would pass the first line alone.
    EXPECT_LT(zz::naturalCompare(GetParam().before, GetParam().after), 0);
    EXPECT_GT(zz::naturalCompare(GetParam().after, GetParam().before), 0);
}

// Digit runs compare as numbers, so 2 comes before 10 and 007 before 8. The pair with more than
// twenty digits exceeds 64 bits, so a run cannot simply be converted to an integer. Where a digit
// meets another character the digit goes first: "a1.txt" precedes "a.txt" although '.' has the
// lower code point. A text that ends first still precedes its extension, as "a" does "a0". Letters
// follow code points rather than a language's alphabet, which puts "ähnlich" after "Zebra".
INSTANTIATE_TEST_SUITE_P(Table, NaturalOrder,
                         ::testing::Values(OrderCase {"file2.txt", "File3.txt"}, OrderCase {"file2.txt", "file10.txt"},
                                           OrderCase {"File3.txt", "file10.txt"}, OrderCase {"10.txt", "a.txt"},
                                           OrderCase {"a1.txt", "a.txt"}, OrderCase {"/a/z.txt", "/b/a.txt"},
                                           OrderCase {"x99999999999999999999999.txt", "x100000000000000000000000.txt"},
                                           OrderCase {"x007.txt", "x8.txt"}, OrderCase {"Zebra", "ähnlich"},
                                           OrderCase {"a", "a0"}, OrderCase {"Äb", "äc"},
                                           // The key decides before the code points do.
                                           OrderCase {"a.txt", "B.txt"}, OrderCase {"A2", "a10"}));

// Equal keys (letter case, leading zeros) fall back to the code point order of the whole text.
INSTANTIATE_TEST_SUITE_P(EqualKeys, NaturalOrder,
                         ::testing::Values(OrderCase {"FILE1.TXT", "file1.txt"}, OrderCase {"x01", "x1"},
                                           OrderCase {"Ä", "ä"}, OrderCase {"a01b2", "a1b02"}, OrderCase {"B2", "b2"}));

// Zero is reserved for identical texts. This makes the order total, so sorting a set of texts has
// exactly one result.
TEST(NaturalOrderTotal, OnlyIdenticalTextsCompareEqual)
{
    EXPECT_EQ(zz::naturalCompare("File01.txt", "File01.txt"), 0);
    EXPECT_EQ(zz::naturalCompare("", ""), 0);
    // The last-but-one entry is not valid UTF-8: undecodable bytes must still get a fixed place
    // instead of failing the sort.
    std::vector<std::string> texts = {"b10", "B2", "a", "b2", "\xff\xfe", "b02"};
    zz::naturalSort(texts);
    // "B2", "b02" and "b2" share one key, so code points decide among them: 'B' is below 'b', then
    // '0' is below '2'. "b10" follows because 10 is greater than 2.
    EXPECT_EQ(texts, (std::vector<std::string> {"a", "B2", "b02", "b2", "b10", "\xff\xfe"}));
}

// Sorting lower-cases each text once instead of at each comparison: the order must still be that
// of naturalCompare, and the same whatever order the texts come in.
TEST(NaturalOrderTotal, SortAgreesWithTheComparison)
{
    // The texts stress lower-casing: a dotted capital I, sharp s against SS, three forms of sigma,
    // a title-case digraph, undecodable bytes and the empty text. The literals with \xff are split
    // because a hex escape would otherwise take in the digits that follow it.
    std::vector<std::string> texts = {"İx2",
                                      "ix10",
                                      "IX2",
                                      "Straße9",
                                      "STRASSE9",
                                      "strasse10",
                                      "a\xff"
                                      "1",
                                      "A\xff"
                                      "01",
                                      "Σ3",
                                      "σ3",
                                      "ς3",
                                      "file",
                                      "File01",
                                      "file1",
                                      "ǅ1",
                                      "ǆ1",
                                      "Ǆ1",
                                      ""};
    // Result of the first round, against which the later rounds are compared.
    std::vector<std::string> first;
    for (int round = 0; round < 3; ++round) {
        std::vector<std::string> expected = texts;
        // std::sort is not stable, yet the result can be compared element by element: no two
        // different texts compare equal, so only one order is possible.
        std::sort(expected.begin(), expected.end(),
                  [](const std::string& a, const std::string& b) { return zz::naturalCompare(a, b) < 0; });
        std::vector<std::string> sorted = texts;
        zz::naturalSort(sorted);
        EXPECT_EQ(sorted, expected);
        if (round == 0)
            first = sorted;
        EXPECT_EQ(sorted, first);
        // Starts the next round from another input order. The three rounds begin at the original
        // elements 0, 5 and 10; the list must keep at least five entries for the iterator to stay
        // in range.
        std::rotate(texts.begin(), texts.begin() + 5, texts.end());
    }
}

// One path with what the three name functions must make of it: the part after the last separator,
// its extension with the dot, and whether a corpus takes the file when no format is given.
struct NameCase
{
    const char* path;
    const char* baseName;
    const char* extension;
    bool corpusFile;
};

class Names : public ::testing::TestWithParam<NameCase>
{
};

TEST_P(Names, BaseNameExtensionAndRule)
{
    EXPECT_EQ(zz::baseName(GetParam().path), GetParam().baseName);
    EXPECT_EQ(zz::extensionOf(GetParam().path), GetParam().extension);
    EXPECT_EQ(zz::isCorpusFileName(GetParam().path), GetParam().corpusFile);
}

// The extension starts at the last dot of the base name, so "a.tar.gz" gives ".gz" and the dot in
// "/d.txt/notes" is ignored. A dot in first place starts no extension: ".txt" has none, whereas
// "..txt" has ".txt". A final dot with nothing after it gives an empty extension too. The
// backslash separates folders on Windows only; elsewhere it is an ordinary character of the name.
const NameCase NAME_CASES[] = {
    {"/d/notes.txt", "notes.txt", ".txt", true},
    {"/d/NOTES.TXT", "NOTES.TXT", ".TXT", true},
    {"/d/notes.Txt", "notes.Txt", ".Txt", false},
    {"/d/notes.tXT", "notes.tXT", ".tXT", false},
    {"notes.txt", "notes.txt", ".txt", true},
    {"/d/a.tar.gz", "a.tar.gz", ".gz", false},
    {"/d/b.txt.gz", "b.txt.gz", ".gz", false},
    {"/d/.txt", ".txt", "", false},
    {"/d/..txt", "..txt", ".txt", true},
    {"/d/notes.", "notes.", "", false},
    {"/d/notes", "notes", "", false},
    {"/d.txt/notes", "notes", "", false},
    {"/d/", "", "", false},
    {"", "", "", false},
#ifdef _WIN32
    {"C:\\x\\c.txt", "c.txt", ".txt", true},
#else
    {"/x/back\\slash.txt", "back\\slash.txt", ".txt", true},
#endif
};

INSTANTIATE_TEST_SUITE_P(Table, Names, ::testing::ValuesIn(NAME_CASES));

// One path judged under one format. The same path may be accepted by one format and refused by
// another.
struct FormatNameCase
{
    zz::CorpusFormat format;
    const char* path;
    bool corpusFile;
};

class FormatNames : public ::testing::TestWithParam<FormatNameCase>
{
};

TEST_P(FormatNames, EachFormatTakesItsOwnExtensionsInLowerOrUpperCaseOnly)
{
    EXPECT_EQ(zz::isCorpusFileName(GetParam().path, GetParam().format), GetParam().corpusFile);
}

using F = zz::CorpusFormat;
// Mixed case is refused for every format, as with "a.Xml" and "a.CoNLLU". Plain and Tagged both
// take ".txt", so the name alone cannot tell these two apart. Only the last extension counts,
// which is why "a.xml.gz" is no XML file.
const FormatNameCase FORMAT_NAME_CASES[] = {
    {F::Plain, "/d/a.txt", true},      {F::Plain, "/d/a.TXT", true},     {F::Plain, "/d/a.vrt", false},
    {F::Tagged, "/d/a.txt", true},     {F::Tagged, "/d/a.TXT", true},    {F::Tagged, "/d/a.Txt", false},
    {F::Tagged, "/d/a.conllu", false}, {F::Xml, "/d/a.xml", true},       {F::Xml, "/d/a.XML", true},
    {F::Xml, "/d/a.html", true},       {F::Xml, "/d/a.HTM", true},       {F::Xml, "/d/a.xhtml", true},
    {F::Xml, "/d/a.XHTML", true},      {F::Xml, "/d/a.Xml", false},      {F::Xml, "/d/a.txt", false},
    {F::Xml, "/d/a.xml.gz", false},    {F::Vertical, "/d/a.vrt", true},  {F::Vertical, "/d/a.VERT", true},
    {F::Vertical, "/d/a.vert", true},  {F::Vertical, "/d/a.Vrt", false}, {F::Vertical, "/d/a.txt", false},
    {F::Vertical, "/d/.vrt", false},   {F::Conllu, "/d/a.conllu", true}, {F::Conllu, "/d/a.CONLLU", true},
    {F::Conllu, "/d/a.CoNLLU", false}, {F::Conllu, "/d/a.conll", false}, {F::Conllu, "/d/a.txt", false},
};

INSTANTIATE_TEST_SUITE_P(Table, FormatNames, ::testing::ValuesIn(FORMAT_NAME_CASES));

TEST(FormatNames, MessagesNameTheExtensions)
{
    // The texts are compared exactly because they end up in messages: lower-case forms come first,
    // then upper-case ones, with "or" before the last.
    EXPECT_EQ(zz::describeCorpusFileExtensions(F::Plain), ".txt or .TXT");
    EXPECT_EQ(zz::describeCorpusFileExtensions(F::Vertical), ".vrt, .vert, .VRT or .VERT");
    EXPECT_EQ(zz::describeCorpusFileExtensions(F::Conllu), ".conllu or .CONLLU");
}

TEST(CorpusFolder, TakesCorpusFilesAtAnyDepthInNaturalOrder)
{
    TempDir root;
    TempDir outside;
    zz::test::layOutCorpusFolder(root.path(), outside.path());

    const zz::Result<std::vector<std::string>> corpus = zz::corpusFilesBelow(root.path());
    // ASSERT rather than EXPECT: the value is dereferenced next, which needs a successful result.
    ASSERT_TRUE(corpus.ok()) << corpus.error().message();
    EXPECT_EQ(*corpus, zz::test::inFolder(root.path(), zz::test::CORPUS_FOLDER_ORDER));

    // The walk gives every file and link to a file, whatever its name; no folder, link to a folder,
    // broken link or pipe.
    std::vector<std::string> files;
    for (const zz::test::FolderEntry& entry : zz::test::CORPUS_FOLDER)
        if (entry.kind == zz::test::EntryKind::File || entry.kind == zz::test::EntryKind::LinkToFile)
            files.push_back(root.file(entry.path));
    zz::Result<std::vector<std::string>> walked = zz::filesBelow(root.path());
    ASSERT_TRUE(walked.ok());
    // The walk's own order is not part of this check. Both lists are sorted the same way, so that
    // only a missing, extra or repeated file makes them differ.
    std::sort(files.begin(), files.end());
    std::sort(walked->begin(), walked->end());
    EXPECT_EQ(*walked, files);
}

TEST(CorpusFolder, TakesTheFilesOfTheFormatChosen)
{
    TempDir root;
    // Opening an output stream does not create folders, so "sub" must exist before "sub/c.VRT" is
    // written.
    std::filesystem::create_directory(root.file("sub"));
    // Each stream is a temporary that closes at the end of its statement, so the files are
    // complete before the walk starts.
    for (const char* name : {"b.vrt", "a10.VERT", "a9.vert", "sub/c.VRT", "mixed.Vrt", "plain.txt", "d.conllu"})
        std::ofstream(root.file(name)) << "x";
    const zz::Result<std::vector<std::string>> vertical = zz::corpusFilesBelow(root.path(), zz::CorpusFormat::Vertical);
    ASSERT_TRUE(vertical.ok());
    // "a9.vert" precedes "a10.VERT" by number, and the file in "sub" comes last because the whole
    // path is compared. "mixed.Vrt" is in neither this list nor the plain one.
    EXPECT_EQ(*vertical,
              (std::vector<std::string> {root.file("a9.vert"), root.file("a10.VERT"), root.file("b.vrt"),
                                         root.file("sub/c.VRT")}));
    // Without a format argument the same folder yields its plain text file alone.
    const zz::Result<std::vector<std::string>> plain = zz::corpusFilesBelow(root.path());
    ASSERT_TRUE(plain.ok());
    EXPECT_EQ(*plain, std::vector<std::string> {root.file("plain.txt")});
}

TEST(CorpusFolder, FolderThatCannotBeListedIsAnError)
{
    TempDir root;
    std::ofstream(root.file("file.txt")) << "x";
    // Two ways to fail: a path that does not exist and a path that names a file instead of a
    // folder.
    for (const std::string& folder : {root.file("missing"), root.file("file.txt")}) {
        const zz::Result<std::vector<std::string>> files = zz::corpusFilesBelow(folder);
        ASSERT_FALSE(files.ok()) << folder;
        EXPECT_EQ(files.error().code, zz::ErrorCode::ReadFailed);
        EXPECT_EQ(files.error().description, "cannot list the folder " + folder);
        // The detail is only required to be present, since its wording is not fixed here, unlike
        // the description.
        EXPECT_FALSE(files.error().detail.empty());
    }
}

TEST(CorpusFolder, UnreadableSubFolderIsSkipped)
{
    namespace fs = std::filesystem;
    TempDir root;
    std::ofstream(root.file("a.txt")) << "x";
    fs::create_directory(root.file("locked"));
    std::ofstream(root.file("locked/b.txt")) << "x";
    // Rights are withdrawn only after "locked/b.txt" has been written; earlier, the file could not
    // be created.
    fs::permissions(root.file("locked"), fs::perms::none);
    const zz::Result<std::vector<std::string>> files = zz::corpusFilesBelow(root.path());
    // Restored before the first assertion, because a failing ASSERT leaves the test at once and
    // the folder would stay locked and hard to delete.
    fs::permissions(root.file("locked"), fs::perms::owner_all);
    ASSERT_TRUE(files.ok());
    // Some accounts, such as root, can read the folder regardless of its permissions. Both files
    // are then found and the case cannot be tested, so it is skipped rather than failed.
    if (files->size() == 2)
        GTEST_SKIP() << "Running with privileges that read any folder";
    EXPECT_EQ(*files, std::vector<std::string> {root.file("a.txt")});
}

// The list before the call, the list the call must leave behind in kept, and the repeated paths it
// must return in named.
struct DuplicateCase
{
    const char* name;
    std::vector<std::string> paths;
    std::vector<std::string> kept;
    std::vector<std::string> named;
};

class Duplicates : public ::testing::TestWithParam<DuplicateCase>
{
};

TEST_P(Duplicates, FirstMentionStays)
{
    // A copy, because the call edits the list in place and the parameter is const.
    std::vector<std::string> paths = GetParam().paths;
    EXPECT_EQ(zz::removeDuplicatePaths(paths), GetParam().named);
    EXPECT_EQ(paths, GetParam().kept);
}

// In "ThreeTimesNamedOnce" the path "/a.txt" stands at positions 1, 3 and 5. The first stays in
// place, two are removed, and the path is returned once, not once per removal. Paths without
// duplicates keep their given order; nothing is sorted.
INSTANTIATE_TEST_SUITE_P(
    Table, Duplicates,
    ::testing::Values(DuplicateCase {"None", {"/b.txt", "/a.txt"}, {"/b.txt", "/a.txt"}, {}},
                      DuplicateCase {"Empty", {}, {}, {}},
                      DuplicateCase {"ThreeTimesNamedOnce",
                                     {"/a.txt", "/b.txt", "/a.txt", "/c.txt", "/a.txt", "/b.txt"},
                                     {"/a.txt", "/b.txt", "/c.txt"},
                                     {"/a.txt", "/b.txt"}},
                      // Exact text: other letter case or spelling of the path is another path.
                      DuplicateCase {
                          "ExactText", {"/a.txt", "/A.txt", "//a.txt"}, {"/a.txt", "/A.txt", "//a.txt"}, {}}),
    [](const ::testing::TestParamInfo<DuplicateCase>& info) { return std::string(info.param.name); });

} // namespace

// The paths of a list and the label of each, position by position: shown has one entry for every
// path.
struct DistinguishingCase
{
    const char* name;
    std::vector<std::string> paths;
    std::vector<std::string> shown;
};

class DistinguishingNames : public testing::TestWithParam<DistinguishingCase>
{
};

TEST_P(DistinguishingNames, ShowTheShortestEndOfTheFolderThatTellsSameNamesApart)
{
    EXPECT_EQ(zz::distinguishingNames(GetParam().paths), GetParam().shown);
}

// A unique base name is shown alone; the others get just as many trailing folders as needed. In
// "SameLastFolder" all three end in "de": "y/de/" already singles out the third, while the first
// two also share "x" and go on to "a" and "b". In "FolderInsideTheOther" the path "/de" has no
// further folder to add, so its leading slash marks it as complete. A path listed twice cannot be
// told from itself and gets the same label both times.
INSTANTIATE_TEST_SUITE_P(
    Lists, DistinguishingNames,
    testing::Values(DistinguishingCase {"AllDifferent", {"/c/de/a.txt", "/c/en/b.txt"}, {"a.txt", "b.txt"}},
                    DistinguishingCase {"TwoIndexFiles",
                                        {"/corpus/de/index.txt", "/corpus/en/index.txt", "/corpus/en/other.txt"},
                                        {"index.txt — de/", "index.txt — en/", "other.txt"}},
                    DistinguishingCase {"SameLastFolder",
                                        {"/a/x/de/index.txt", "/b/x/de/index.txt", "/b/y/de/index.txt"},
                                        {"index.txt — a/x/de/", "index.txt — b/x/de/", "index.txt — y/de/"}},
                    DistinguishingCase {"FolderInsideTheOther",
                                        {"/de/index.txt", "/a/de/index.txt"},
                                        {"index.txt — /de/", "index.txt — a/de/"}},
                    DistinguishingCase {"CaseCounts", {"/a/Index.txt", "/b/index.txt"}, {"Index.txt", "index.txt"}},
                    DistinguishingCase {"NamedTwice",
                                        {"/a/de/index.txt", "/a/de/index.txt", "/a/en/index.txt"},
                                        {"index.txt — de/", "index.txt — de/", "index.txt — en/"}},
                    DistinguishingCase {"Empty", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });
