// Lower-casing by pieces (ASCII directly, the rest through ICU, cut at white space) against the
// whole text through ICU in one go: the final-sigma rule, multi-character mappings and the joins
// between pieces must come out the same.
#include "TestConfig.h"
#include "text/CaseFolding.h"
#include "text/TextDecoding.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

struct Folding
{
    const char* name;
    std::string text;
};

void PrintTo(const Folding& f, std::ostream* os)
{
    *os << f.name;
}

class PiecewiseLowering : public testing::TestWithParam<Folding>
{
};

TEST_P(PiecewiseLowering, EqualsIcuOnTheWholeText)
{
    const std::string& text = GetParam().text;
    const std::string expected = zz::toLowerWithIcu(text);
    EXPECT_EQ(zz::toLowerFull(text), expected);
    std::string inPlace = text;
    zz::toLowerFullInPlace(inPlace);
    EXPECT_EQ(inPlace, expected);
    // With a spare buffer that already holds something, as a reading thread's does.
    std::string withSpare = text;
    std::string spare = "left over from an earlier file";
    zz::toLowerFullInPlace(withSpare, &spare);
    EXPECT_EQ(withSpare, expected);
}

// Sigma's form depends on cased letters and case-ignorable characters (' . : and marks) around
// it, ASCII ones included; only white space ends that context.
INSTANTIATE_TEST_SUITE_P(
    Table, PiecewiseLowering,
    testing::Values(Folding {"AsciiOnly", "Hello WORLD, 42 Times!"}, Folding {"SigmaAfterAsciiLetter", "A\u03A3"},
                    Folding {"SigmaBeforeAsciiLetter", "\u03A3A xyz"}, Folding {"SigmaBetweenAsciiLetters", "A\u03A3A"},
                    Folding {"SigmaThenApostropheThenLetter", "\u0391\u03A3'A"},
                    Folding {"SigmaThenPeriodThenLetter", "ABC\u03A3.DEF"},
                    Folding {"SigmaAfterColonAfterLetter", "B:\u03A3"},
                    Folding {"SigmaAtLineEnd", "\u039F\u0394\u039F\u03A3\nNEXT"},
                    Folding {"SigmaFarFromOtherNonAscii",
                             "\u039F\u03A3 " + std::string(100, 'Q') + " \u039F\u03A3" + std::string(100, 'Q')},
                    Folding {"CapitalIWithDotInAsciiWord", "ISTANBUL \u0130STANBUL"},
                    Folding {"SharpSAndTitlecase", "STRASSE Stra\u00DFe \u01C5A"},
                    Folding {"CombiningMarkAfterAscii", "E\u0301TE\u0301 \u03A3\u0301"},
                    Folding {"NoWhiteSpaceAtAll", std::string(50, 'A') + "\u03A3" + std::string(50, 'B') + "\u03A3"},
                    Folding {"TabsAndFormFeeds", "\u03A3\tA\u03A3\fB\u03A3\vC\u03A3\r\u03A3"},
                    Folding {"ShorterThenLongerThenShorter",
                             "\u212A" + std::string(20, 'Z') + " \u1E9E \u0130\u0130\u0130 " + std::string(40, 'W')
                                 + " \u212A\u212A A"},
                    Folding {"LengthChangesAfterSameLengthStretches",
                             "\u00C9T\u00C9 " + std::string(40, 'X') + " \u0130 " + std::string(40, 'Y')
                                 + " \u212A\u03A3"}),
    [](const testing::TestParamInfo<Folding>& info) { return std::string(info.param.name); });

// Random text from the characters that matter to the rules: cased and uncased letters, the
// case-ignorable punctuation and marks, white space of every kind, and runs of ASCII long enough
// to separate non-ASCII stretches or to join them.
TEST(PiecewiseLowering, EqualsIcuOnRandomText)
{
    const std::vector<char32_t> alphabet = {
        'A',    'b',    'Z',    ' ',    '\n',   '\t',    '\r',   '\f',   '\v',   '\'',   '.',    ':',    '^',
        '`',    '7',    '-',    0x03A3, 0x03C3, 0x03C2,  0x0391, 0x0130, 0x0049, 0x00DF, 0x01C5, 0x0301, 0x0345,
        0x00B7, 0x2019, 0x00AD, 0x200D, 0x0410, 0x10400, 0x1E9E, 0x2126, 0x212A, 0x00A0, 0x3000, 0x0085, 0x2028,
    };
    std::mt19937 random(77);
    std::string spare;
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        const int length = std::uniform_int_distribution<int>(0, 40)(random);
        for (int i = 0; i < length; ++i) {
            if (std::uniform_int_distribution<int>(0, 7)(random) == 0)
                text += std::string(std::uniform_int_distribution<std::size_t>(1, 50)(random), 'X');
            zz::appendUtf8(text, alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(random)]);
        }
        const std::string expected = zz::toLowerWithIcu(text);
        ASSERT_EQ(zz::toLowerFull(text), expected) << "round " << round << ": " << text;
        std::string inPlace = text;
        zz::toLowerFullInPlace(inPlace, round % 2 ? &spare : nullptr);
        ASSERT_EQ(inPlace, expected) << "round " << round << ": " << text;
    }
}

TEST(PiecewiseLowering, EqualsIcuOnTheFixtureCorpora)
{
    const std::filesystem::path data = ZIZEZIR_TEST_DATA_DIR;
    // The golden cases lie beside the repository, where the golden test looks for them too.
    const std::filesystem::path golden = data.parent_path().parent_path().parent_path() / "shared" / "golden" / "files";
    std::size_t files = 0;
    for (const std::filesystem::path& root : {data, golden}) {
        std::error_code ec;
        if (!std::filesystem::is_directory(root, ec))
            continue;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            if (!entry.is_regular_file())
                continue;
            zz::Result<std::string> text = zz::readTextFile(entry.path().string());
            if (!text)
                continue;
            ++files;
            const std::string expected = zz::toLowerWithIcu(*text);
            EXPECT_EQ(zz::toLowerFull(*text), expected) << entry.path();
            zz::toLowerFullInPlace(*text);
            EXPECT_EQ(*text, expected) << entry.path();
        }
    }
    EXPECT_GT(files, 20u);
}

} // namespace
