// The dedicated scanner of the default definition against PCRE2 itself: the same tokens over every
// Unicode code point, alone, in runs and around the scanner's block boundaries, over random mixed
// text, and over the fixture corpora.
#include "TestConfig.h"
#include "text/TextDecoding.h"
#include "text/Tokenizer.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Tokens = std::vector<std::string>;

const char* const kDefault = "[\\p{L}]+";

bool isScalar(char32_t cp)
{
    return cp < 0xD800 || (cp > 0xDFFF && cp < 0x110000);
}

// Both machineries over one text; on a difference, the first differing token and its neighbours.
class Differential
{
public:
    explicit Differential(bool ignoreCase)
        : m_scanner(kDefault, ignoreCase, zz::Tokenizer::Matcher::Fastest)
        , m_pcre2(kDefault, ignoreCase, zz::Tokenizer::Matcher::Pcre2)
    { }

    bool scannerInUse() const { return m_scanner.usesLetterScanner() && !m_pcre2.usesLetterScanner(); }

    testing::AssertionResult sameTokens(const std::string& text) const
    {
        Tokens fast, reference;
        const bool fastOk = m_scanner.forEachToken(text, [&](std::string_view t) { fast.emplace_back(t); });
        const bool referenceOk = m_pcre2.forEachToken(text, [&](std::string_view t) { reference.emplace_back(t); });
        if (fastOk != referenceOk)
            return testing::AssertionFailure() << "success differs: scanner " << fastOk << ", PCRE2 " << referenceOk;
        if (fast == reference)
            return testing::AssertionSuccess();
        std::size_t k = 0;
        while (k < fast.size() && k < reference.size() && fast[k] == reference[k])
            ++k;
        auto show = [&](const Tokens& tokens) {
            std::string s;
            for (std::size_t i = k > 2 ? k - 2 : 0; i < tokens.size() && i < k + 3; ++i)
                s += "[" + tokens[i] + "]";
            return s;
        };
        return testing::AssertionFailure()
            << "token " << k << " differs (of " << fast.size() << " and " << reference.size() << "): scanner "
            << show(fast) << ", PCRE2 " << show(reference);
    }

private:
    zz::Tokenizer m_scanner;
    zz::Tokenizer m_pcre2;
};

class LetterScanner : public testing::TestWithParam<bool>
{
};

TEST_P(LetterScanner, IsUsedForTheDefaultDefinitionOnly)
{
    EXPECT_TRUE(Differential(GetParam()).scannerInUse());
    EXPECT_FALSE(zz::Tokenizer("\\p{L}+(?=x)", GetParam()).usesLetterScanner());
    EXPECT_FALSE(zz::Tokenizer("[\\p{L}]+?", GetParam()).usesLetterScanner());
    EXPECT_FALSE(zz::Tokenizer("[\\p{L}]", GetParam()).usesLetterScanner());
}

// Every scalar value in several surroundings: alone between spaces, inside an ASCII word, doubled
// after a digit, and all of them one after another, so that letters of every byte length meet
// each other and the 16-byte blocks of the scanner's ASCII path start and end everywhere.
TEST_P(LetterScanner, AgreesWithPcre2OnEveryCodePoint)
{
    const Differential both(GetParam());
    constexpr char32_t kChunk = 0x4000;
    for (char32_t from = 0; from < 0x110000; from += kChunk) {
        std::string alone, inWord, doubled, inOrder;
        for (char32_t cp = from; cp < from + kChunk; ++cp) {
            if (!isScalar(cp))
                continue;
            alone += ' ';
            zz::appendUtf8(alone, cp);
            inWord += "ab";
            zz::appendUtf8(inWord, cp);
            inWord += "cdefghijklmnopq ";
            doubled += '7';
            zz::appendUtf8(doubled, cp);
            zz::appendUtf8(doubled, cp);
            zz::appendUtf8(inOrder, cp);
        }
        for (const std::string* text : {&alone, &inWord, &doubled, &inOrder})
            ASSERT_TRUE(both.sameTokens(*text)) << "code points from U+" << std::hex << static_cast<unsigned>(from);
    }
}

// Random text from characters of every kind and byte length, in pieces short and long.
TEST_P(LetterScanner, AgreesWithPcre2OnRandomMixedText)
{
    const std::vector<char32_t> alphabet = {
        'a',    'Z',      'q',    ' ',    '\n',   '7',     '-',     '\'',    '_',    0x00E9, 0x00AC, 0x0301,
        0x03A3, 0x0130,   0x4E2D, 0x2014, 0x3000, 0x10400, 0x1F600, 0x1D400, 0x02B0, 0x0345, 0x0E01, 0xFEFF,
        0x0000, 0x10FFFF, 0x00DF, 0x1E9E, 0x01C5, 0x2160,  0x0660,  0x00AA,  0x0041, 0x0061, 0xFFFD, 0x0080,
    };
    std::mt19937 random(20240611);
    const Differential both(GetParam());
    std::string all;
    for (int round = 0; round < 4000; ++round) {
        std::string text;
        const int length = std::uniform_int_distribution<int>(0, 70)(random);
        for (int i = 0; i < length; ++i) {
            // Runs of plain ASCII letters now and then, so that whole blocks are letters.
            if (std::uniform_int_distribution<int>(0, 9)(random) == 0)
                text += std::string(std::uniform_int_distribution<std::size_t>(1, 40)(random), 'x');
            zz::appendUtf8(text, alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(random)]);
        }
        ASSERT_TRUE(both.sameTokens(text)) << "round " << round;
        all += text;
    }
    EXPECT_TRUE(both.sameTokens(all));
}

// A letter or a non-letter at every offset of a 16-byte block, with ASCII before and after.
TEST_P(LetterScanner, AgreesWithPcre2AroundBlockBoundaries)
{
    const Differential both(GetParam());
    std::string text;
    for (const char* insert :
         {"\xC3\xA9", "\xC2\xAC", "\xE4\xB8\xAD", "\xF0\x90\x90\x80", "\xF0\x9F\x98\x80", " ", "1"}) {
        for (std::size_t before = 0; before < 40; ++before) {
            for (std::size_t after = 0; after < 20; ++after) {
                const std::string piece = std::string(before, 'b') + insert + std::string(after, 'c');
                ASSERT_TRUE(both.sameTokens(piece)) << piece;
                text += piece;
                text += (before + after) % 3 == 0 ? " " : "";
            }
        }
    }
    EXPECT_TRUE(both.sameTokens(text));
}

// Pure ASCII goes 64 bytes at a time: runs of every length around that block's edges, tokens of
// one letter as dense as they come, and a character above 0x7F after each.
TEST_P(LetterScanner, AgreesWithPcre2AroundWideAsciiBlocks)
{
    const Differential both(GetParam());
    std::string all;
    for (std::size_t offset = 0; offset <= 64; ++offset) {
        for (const std::size_t run : {1, 2, 3, 15, 16, 17, 31, 32, 33, 62, 63, 64, 65, 127, 128, 129, 200}) {
            std::string text(offset, offset % 2 == 0 ? ' ' : 'w');
            for (int k = 0; k < 4; ++k)
                text += std::string(run, 'q') + (k % 2 == 0 ? " " : ".,");
            text += "\xC3\xA9" + std::string(run, 'r');
            ASSERT_TRUE(both.sameTokens(text)) << "offset " << offset << ", runs of " << run;
            all += text;
        }
        std::string dense(offset, 'z');
        for (int k = 0; k < 100; ++k)
            dense += k % 7 == 0 ? "ab " : "a ";
        ASSERT_TRUE(both.sameTokens(dense)) << "offset " << offset;
        all += dense;
    }
    EXPECT_TRUE(both.sameTokens(all));
}

// Every fixture file that decodes: the engine's own test data and the golden cases' files.
TEST_P(LetterScanner, AgreesWithPcre2OnTheFixtureCorpora)
{
    const Differential both(GetParam());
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
            EXPECT_TRUE(both.sameTokens(*text)) << entry.path();
        }
    }
    EXPECT_GT(files, 20u);
}

// The letters outside the Basic Multilingual Plane are learnt when a text first needs them: several
// threads meeting every plane at once, in a process that has not met them yet, all get PCRE2's
// tokens.
TEST_P(LetterScanner, LearnsTheOtherPlanesOnceFromManyThreads)
{
    const Differential both(GetParam());
    std::string text;
    for (char32_t plane = 1; plane <= 16; ++plane)
        for (char32_t cp = plane << 16; cp < (plane << 16) + 0x3000; cp += 7) {
            zz::appendUtf8(text, cp);
            text += cp % 3 == 0 ? " " : "";
        }
    std::vector<std::thread> threads;
    std::vector<int> agreed(6, 0);
    for (std::size_t t = 0; t < agreed.size(); ++t)
        threads.emplace_back([&, t] { agreed[t] = both.sameTokens(text) ? 1 : 0; });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(agreed, std::vector<int>(agreed.size(), 1));
}

TEST_P(LetterScanner, RefusesInvalidUtf8AsPcre2Does)
{
    const Differential both(GetParam());
    for (const std::string& text : {std::string("ab\xFF"
                                                "cd"),
                                    std::string("ab\xC0\xAF"), std::string("x\xED\xA0\x80y"),
                                    std::string(40, 'a') + "\xE4\xB8", std::string("\xF4\x90\x80\x80")})
        EXPECT_TRUE(both.sameTokens(text)) << text;
}

INSTANTIATE_TEST_SUITE_P(CaseFolding, LetterScanner, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "IgnoreCase" : "KeepCase");
                         });

} // namespace
