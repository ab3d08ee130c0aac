// Large files read in pieces by several threads: where a definition lets text be cut, and that a
// file cut at every possible place counts exactly as when read whole.
#include "AnalysisTestSupport.h"
#include "run/CorpusCounting.h"
#include "text/Tokenizer.h"

#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

using testsupport::RecordingObserver;
using testsupport::TempDir;
using testsupport::writeAll;

namespace {

// Proves that how a corpus is cut into pieces and shared among threads never shows in the result.
// DefinitionCuts checks the bytes at which a Tokenizer allows a cut. FilePieces and ListPieces
// each put a difficult file between two small ones, read all three whole on one thread, and
// compare that with readings at every piece size. Both go through readCorpus, which copies the
// outcome into a Reading, so one == covers everything. The expected side comes from the same
// reader, so these two suites prove sameness, not particular counts.
const char* const kDefault = "[\\p{L}]+";

// ---- Where a definition may be cut --------------------------------------------------------------

struct CutCase
{
    const char* definition;
    zz::Tokenizer::Matcher matcher;
    // Compared as a whole string, so the order of the bytes matters too: the space comes first,
    // then tab to carriage return.
    const char* cuts;
};

class DefinitionCuts : public testing::TestWithParam<CutCase>
{
};

TEST_P(DefinitionCuts, OnlyWhereNoMatchCanReach)
{
    // The true is the ignore-case argument; the table does not vary it.
    const zz::Tokenizer tokenizer(GetParam().definition, true, GetParam().matcher);
    // The table gives its rows no names, so the definition is printed to tell which row failed.
    EXPECT_EQ(tokenizer.cutBytes(), GetParam().cuts) << GetParam().definition;
}

constexpr auto kFast = zz::Tokenizer::Matcher::Fastest;
// The first two rows differ only in the matcher: the same definition may be cut at six blanks with
// kFast but only at a line feed with this one.
constexpr auto kPcre2 = zz::Tokenizer::Matcher::Pcre2;

// A cut must not change any match. "\\S+\\s" takes the line break itself into the match, "[^a]+"
// runs across line breaks, and "\\w+$" depends on what follows, so even a line feed is no place to
// cut. The last row has an unclosed group, and must still answer without any cut.
INSTANTIATE_TEST_SUITE_P(Table, DefinitionCuts,
                         testing::Values(CutCase {kDefault, kFast, " \t\n\v\f\r"}, CutCase {kDefault, kPcre2, "\n"},
                                         CutCase {"\\w+(?:'\\w+)?", kFast, "\n"}, CutCase {"\\b\\w+\\b", kFast, "\n"},
                                         CutCase {"(\\w+)-(\\d{2,})", kFast, "\n"}, CutCase {".+", kFast, "\n"},
                                         CutCase {"[[:alpha:]\\-é]+", kFast, "\n"},
                                         CutCase {"\\p{Lu}\\p{Ll}*", kFast, "\n"},
                                         // Can match empty, a line break, or look beyond the next character.
                                         CutCase {"\\w*", kFast, ""}, CutCase {"a|b?", kFast, ""},
                                         CutCase {"é*", kFast, ""}, CutCase {"\\S+\\s", kFast, ""},
                                         CutCase {"[^a]+", kFast, ""}, CutCase {"\\W+", kFast, ""},
                                         CutCase {"(?s).+", kFast, ""}, CutCase {"^\\w+", kFast, ""},
                                         CutCase {"\\w+$", kFast, ""}, CutCase {"(?<=ab)\\w+", kFast, ""},
                                         CutCase {"\\p{Cc}+", kFast, ""}, CutCase {"[[:space:]x]+", kFast, ""},
                                         CutCase {"(\\w)\\1", kFast, ""}, CutCase {"\\w+(", kFast, ""}));

// ---- A file cut at every place --------------------------------------------------------------

struct Reading
{
    std::string error; // description and detail, empty on success
    // A vector in the order in which the TypeCounts yields them, so a merge of pieces that changes
    // the order of the types fails as well.
    std::vector<std::pair<std::string, std::int64_t>> counts;
    std::int64_t tokens = 0;
    // One inner list per kept file, of type number and count. The numbers are compared as they
    // are, so types must be numbered alike whatever the pieces and threads.
    std::vector<std::vector<std::pair<std::uint32_t, std::uint32_t>>> kept;
    std::vector<zz::FileFacts> facts;
    std::int64_t fewest = 0;
    std::vector<std::string> events;

    // Defaulted, so a field added above joins every comparison once readCorpus fills it.
    friend bool operator==(const Reading&, const Reading&) = default;
};

// Leaves out kept, facts, fewest and events: when a failed comparison prints two equal texts, the
// difference lies in one of those.
void PrintTo(const Reading& r, std::ostream* os)
{
    *os << "error '" << r.error << "', " << r.tokens << " tokens:";
    for (const auto& [type, count] : r.counts)
        *os << " " << type << "=" << count;
}

Reading readCorpus(const zz::Tokenizer& tokenizer, const std::vector<std::string>& paths, unsigned threads,
                   std::uint64_t pieceBytes, bool listFormat = false)
{
    // A new object for each reading, so nothing kept from one piece size can reach the next.
    zz::CorpusCounting counting(tokenizer, threads, nullptr);
    counting.setPieceBytes(pieceBytes);
    zz::CorpusCounting::Corpus corpus {paths, "target", listFormat};
    corpus.keepForRanking = true;
    corpus.collectFacts = true;
    zz::TypeCounts into;
    Reading r;
    std::atomic<bool> running {true};
    RecordingObserver observer;
    std::string where;
    // There is no early return on failure: what a failed read leaves in the counts, totals, facts
    // and events is copied below and must match too.
    const zz::Status status = counting.read(corpus, into, &r.tokens, running, observer, where);
    if (!status)
        r.error = status.error().message();
    for (const auto& [type, count] : into)
        r.counts.emplace_back(type, count);
    for (const zz::KeptFile& file : counting.kept()) {
        r.kept.emplace_back();
        for (const zz::KeptType& t : file.types)
            r.kept.back().emplace_back(t.type, t.count);
    }
    r.facts = counting.facts();
    r.fewest = counting.fewestTokens();
    r.events = observer.events;
    return r;
}

struct PieceCase
{
    // Becomes part of the test's name, so it must be unique within its table and use only letters,
    // digits and underscores.
    const char* name;
    std::string text;
    const char* definition = kDefault;
    bool ignoreCase = true;
};

// Without this, GoogleTest would print the raw bytes of the struct, pointers included.
void PrintTo(const PieceCase& c, std::ostream* os)
{
    *os << c.name;
}

class FilePieces : public testing::TestWithParam<PieceCase>
{
};

// The file between two small ones, read with pieces of every size from one byte to past the file's,
// on one thread and on three: the counts, their order, the token totals, what is kept for the
// ranking, the manifest's facts, the reports and the failure are those of reading it whole.
TEST_P(FilePieces, CountAsTheWholeFileAtEveryCut)
{
    const PieceCase& c = GetParam();
    TempDir dir;
    const std::vector<std::string> paths = {dir.file("before.txt"), dir.file("piece.txt"), dir.file("after.txt")};
    // Shares "apple" with the last file, so counts must also add up across files: by themselves
    // the two neighbours give zebra 2, apple 2 and mango 1 when case is ignored.
    writeAll(paths[0], "Zebra apple ZEBRA ");
    writeAll(paths[1], c.text);
    writeAll(paths[2], "apple mango");
    const zz::Tokenizer tokenizer(c.definition, c.ignoreCase);
    const Reading whole = readCorpus(tokenizer, paths, 1, 0);
    // The last size is one byte more than the text, so the file fits in a single piece. The
    // 30-byte Nul case gives 31 sizes on two thread counts, 62 readings. ASSERT stops at the first
    // that differs.
    for (unsigned threads : {1u, 3u})
        for (std::uint64_t bytes = 1; bytes <= c.text.size() + 1; ++bytes)
            ASSERT_EQ(readCorpus(tokenizer, paths, threads, bytes), whole)
                << bytes << "-byte pieces, " << threads << " threads";
}

// Texts with NUL bytes pass their length, as a string built from a bare literal would end at the
// first NUL; the UTF-16 one is a 2-byte mark and 11 characters of 2 bytes, 24 in all. The literal
// is split after \xC9 because the E that follows would be read as a hex digit. Capital sigma has
// another small form at the end of a word, so lowering it depends on the next character, which may
// lie beyond a cut.
INSTANTIATE_TEST_SUITE_P(
    Table, FilePieces,
    testing::Values(
        PieceCase {"TokensAcrossCuts",
                   "Antidisestablishmentarianism is long;\tshort\n\nwords  and\r\nlonger-words, again: "
                   "antidisestablishmentarianism IS LONG.\v\fend"},
        PieceCase {"MultiByteCharactersAcrossCuts",
                   "Ünïcödé wörds: ñandú 日本語テキスト 𝒜𝓁𝓅𝒽𝒶 😀smile Ünïcödé ÆØÅ æøå\nкириллица Кириллица"},
        PieceCase {"UpperCaseNonAsciiNearCuts",
                   "ΟΔΟΣ ΟΔΟΣ. ΣΑΣ Σ ΣΣ ὈΔΥΣΣΕΎΣ\nẞTRASSE STRAẞE İSTANBUL KELVIN \xE2\x84\xAA ΌΣΟΣ-ΌΣΟΣ ΑΣ'Σ"},
        PieceCase {"UpperCaseKept", "ΟΔΟΣ ẞTRASSE İSTANBUL ΟΔΟΣ straße", kDefault, false},
        PieceCase {"ByteOrderMark",
                   "\xEF\xBB\xBF"
                   "Marked text, marked TEXT\nwith a mark"},
        PieceCase {"Utf8ErrorAfterTheFirstPiece",
                   "Plain text that is fine for a while and then, late in the file, holds caf\xE9 au lait"},
        PieceCase {"MarkThenWindows1252",
                   "\xEF\xBB\xBF"
                   "Marked, but then caf\xE9 and CR\xC8ME BR\xDBL\xC9"
                   "E\nend"},
        PieceCase {"UndecodableAfterTheFirstPiece",
                   "Plain text that is fine for a while and then holds a \x81 byte that fits nothing"},
        PieceCase {"CutOffSequenceInside", "Cut off \xE2\x82 inside the text is not UTF-8 at all here"},
        PieceCase {"CutOffSequenceAtTheEnd", "Cut off at the very end is dropped \xE2\x82"},
        PieceCase {"Utf16WithMark",
                   std::string("\xFF\xFE"
                               "h\0i\0 \0t\0h\0e\0r\0e\0\n\0h\0i\0",
                               24)},
        PieceCase {"Nul", std::string("before\0after the nul\nand more", 30)},
        PieceCase {"NoCutAnywhere", "onelongwordwithoutanyspaceatalljustlettersandmoreletters"},
        PieceCase {"NonDefaultDefinition", "Don't stop\nit's here,\tIT'S THERE\nrock'n'roll 42 x\n\nthe end's near\n",
                   "\\w+(?:'\\w+)?"},
        PieceCase {"NonDefaultDefinitionWithGroup", "key-12 KEY-345\nno-x key-9\nkey-12 end-77", "(\\w+)-(\\d+)"},
        PieceCase {"DefinitionNeverCut", "a b\nc d\n\ne f\ng", "\\S+\\s"}),
    [](const testing::TestParamInfo<PieceCase>& info) { return std::string(info.param.name); });

} // namespace

namespace {

// Takes only the name and text of a PieceCase; definition and case folding are fixed in the test.
class ListPieces : public testing::TestWithParam<PieceCase>
{
};

// A frequency list between two small ones, read with pieces of every size from one byte to past
// the file's, on one thread and on three: the counts, their order, the totals, the facts, the line
// numbers of its failures and the reports are those of reading it whole.
TEST_P(ListPieces, CountAsTheWholeListAtEveryCut)
{
    const PieceCase& c = GetParam();
    TempDir dir;
    const std::vector<std::string> paths = {dir.file("before.tsv"), dir.file("list.tsv"), dir.file("after.tsv")};
    // The second column is the frequency, so this list adds 3 to zebra and 1 to apple.
    writeAll(paths[0], "1\t3\tzebra\n2\t1\tapple\n");
    writeAll(paths[1], c.text);
    writeAll(paths[2], "1\t2\tmango\n");
    const zz::Tokenizer tokenizer(kDefault, true);
    const Reading whole = readCorpus(tokenizer, paths, 1, 0, true);
    for (unsigned threads : {1u, 3u})
        for (std::uint64_t bytes = 1; bytes <= c.text.size() + 1; ++bytes)
            ASSERT_EQ(readCorpus(tokenizer, paths, threads, bytes, true), whole)
                << bytes << "-byte pieces, " << threads << " threads";
}

INSTANTIATE_TEST_SUITE_P(
    Table, ListPieces,
    testing::Values(PieceCase {"LineEndsOfEveryKind",
                               "# a comment\r\n1\t5\tapple\r\n2\t4\tpear\t\t\n3\t3\tfig\rx\t2\tkiwi\v4\t1\tlime\f"
                               "5\t1\tplum\xC2\x85"
                               "6\t1\tsloe\xE2\x80\xA8"
                               "7\t1\tyuzu\x1C"
                               "8\t1\tdate"},
                    PieceCase {"NoLineFeedAtAll", "1\t5\tapple\r2\t4\tpear\r3\t3\tfig"},
                    PieceCase {"ByteOrderMarkAndNonAscii",
                               "\xEF\xBB\xBF"
                               "1\t5\t\xC3\xA9t\xC3\xA9\n2\t4\t\xE6\x97\xA5\xE6\x9C\xAC\n"},
                    PieceCase {"Windows1252Late", "1\t5\tapple\n2\t4\tpear\n3\t3\tcaf\xE9\n4\t1\tna\xEFve\n"},
                    PieceCase {"Utf16WithMark",
                               std::string("\xFF\xFE"
                                           "1\0\t\0"
                                           "5\0\t\0x\0\n\0",
                                           14)},
                    PieceCase {"UndecodableLate", "1\t5\tapple\n2\t4\tpear\n3\t3\tbad \x81 byte\n"},
                    PieceCase {"BadRowLate", "1\t5\tapple\n2\t4\tpear\n\n3\t3\tfig\n"},
                    PieceCase {"BadFrequencyLate", "1\t5\tapple\n2\t4\tpear\n3\tmany\tfig\n"},
                    // A row that fails before the bytes that show the file is not UTF-8 fails as the
                    // whole file read as Windows-1252 does, or as it fails to decode.
                    PieceCase {"BadRowThenWindows1252", "1\t5\tcaf\xC3\xA9\n\xC3\xA9t\xC3\xA9\n2\t4\tna\xEFve\n"},
                    PieceCase {"BadRowThenUndecodable", "1\t5\tapple\nno row\n2\t4\tbad \x81 byte\n"},
                    PieceCase {"NegativeBelowZeroAtTheEnd",
                               "1\t5\tapple\n2\t-2\tpear\n3\t1\tpear\n4\t-3\tapple\n5\t-1\tapple\n"},
                    PieceCase {"NegativeThatStaysAboveZero", "1\t5\tapple\n2\t-2\tapple\n3\t1\tpear\n"},
                    PieceCase {"CutOffSequenceAtTheEnd", "1\t5\tapple\n2\t4\tpear\xE2\x82"},
                    PieceCase {"Nul", std::string("1\t5\tap\0ple\n2\t4\tpear\n", 20)}),
    [](const testing::TestParamInfo<PieceCase>& info) { return std::string(info.param.name); });

} // namespace
