// Decoding chain and file reading: byte tables in memory, byte-exact fixtures on disk, and the
// kinds of path that must fail without blocking.
#include "TestConfig.h"
#include "text/TextDecoding.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

#ifdef _WIN32
#include <process.h>
// The Windows runtime spells the call _getpid; the macro lets SetUp use one name on both
// platforms.
#define getpid _getpid
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

const std::string kDataDir = ZIZEZIR_TEST_DATA_DIR;

// Takes unsigned values because 0xEF in a braced list of char would be a narrowing error where
// char is signed. Bytes are appended one at a time, so zeros stay in the string instead of ending
// it. Values must not exceed 0xFF, or the cast drops their high bits.
std::string bytes(std::initializer_list<unsigned> list)
{
    std::string s;
    for (unsigned b : list)
        s += static_cast<char>(b);
    return s;
}

// ---- The chain over bytes in memory -----------------------------------------------------------

struct DecodeCase
{
    // Becomes the test's name suffix through the lambda of the instantiation, so it must be unique
    // in its table and hold no spaces or punctuation.
    const char* name;
    std::string input;
    // Text with NULs needs an explicit length, counted in bytes: "a\0\0Üb\0" is 7, since Ü takes
    // two.
    std::string expected; // UTF-8
};

class DecodeSucceeds : public testing::TestWithParam<DecodeCase>
{
};

TEST_P(DecodeSucceeds, GivesText)
{
    const auto& c = GetParam();
    const auto text = zz::decodeOwnedText(c.input, "mem.txt");
    // Has to be the ASSERT form: the next line dereferences the result, which is only valid after
    // success.
    ASSERT_TRUE(text.ok()) << text.error().description;
    EXPECT_EQ(*text, c.expected);
}

// The expected texts fix the order of the steps and what each may drop. An incomplete sequence at
// the very end is cut away, while a broken one further in sends the whole input to the next step:
// E2 82 at the end vanishes, E2 41 becomes "âA". Likewise, for UTF-16 an odd last byte or a
// trailing high surrogate is dropped. The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
// U+1F600.
INSTANTIATE_TEST_SUITE_P(
    Chain, DecodeSucceeds,
    testing::Values(
        // Step 1: UTF-8.
        DecodeCase {"Empty", "", ""}, DecodeCase {"Ascii", "plain", "plain"},
        DecodeCase {"Utf8Letters", "Grüße 😀", "Grüße 😀"},
        DecodeCase {"MarkRemoved", bytes({0xEF, 0xBB, 0xBF}) + "ab", "ab"},
        DecodeCase {"OnlyOneMarkRemoved", bytes({0xEF, 0xBB, 0xBF, 0xEF, 0xBB, 0xBF}) + "a", "\uFEFFa"},
        DecodeCase {"OnlyMark", bytes({0xEF, 0xBB, 0xBF}), ""}, DecodeCase {"MarkPrefixTwo", bytes({0xEF, 0xBB}), ""},
        DecodeCase {"MarkPrefixOne", bytes({0xEF}), ""}, DecodeCase {"CutAfterFirstByte", "abc" + bytes({0xE2}), "abc"},
        DecodeCase {"CutAfterSecondByte", "abc" + bytes({0xE2, 0x82}), "abc"},
        DecodeCase {"CutFourByte", "x" + bytes({0xF0, 0x9F, 0x98}), "x"},
        DecodeCase {"MarkThenCut", bytes({0xEF, 0xBB, 0xBF, 0x61, 0xC3}), "a"},
        // Not UTF-8, no UTF-16 mark: Windows-1252.
        DecodeCase {"InvalidNotIncomplete", "ab" + bytes({0xE2, 0x41}), "abâA"},
        DecodeCase {"Overlong", bytes({0xC0, 0xAF}), "À¯"},
        // ED A0 can only begin a surrogate: invalid even when the data ends there.
        DecodeCase {"SurrogatePrefixAtEnd", "a" + bytes({0xED, 0xA0}), "aí\u00A0"},
        DecodeCase {"EncodedSurrogate", bytes({0xED, 0xA0, 0x80}), "í\u00A0€"},
        DecodeCase {"Latin1Letter", "caf" + bytes({0xE9}) + " ok", "café ok"},
        // A lone lead byte at the very end reads as a cut-off UTF-8 sequence, so step 1 wins.
        DecodeCase {"LeadByteAtEndIsCutOff", "caf" + bytes({0xE9}), "caf"},
        DecodeCase {"Cp1252Row", bytes({0x80, 0x8A, 0x9F}), "€ŠŸ"},
        DecodeCase {"UnpairedSurrogateWithoutMark", bytes({0x61, 0x00, 0x00, 0xDC, 0x62, 0x00}),
                    std::string("a\0\0Üb\0", 7)},
        // Step 2: UTF-16 behind its mark.
        DecodeCase {"Utf16LeMarkOnly", bytes({0xFF, 0xFE}), ""},
        DecodeCase {"Utf16Le", bytes({0xFF, 0xFE, 0x61, 0x00, 0xE9, 0x00}), "aé"},
        DecodeCase {"Utf16LeOddByteDropped", bytes({0xFF, 0xFE, 0x61, 0x00, 0x62}), "a"},
        DecodeCase {"Utf16LePair", bytes({0xFF, 0xFE, 0x3D, 0xD8, 0x00, 0xDE}), "😀"},
        DecodeCase {"Utf16LeTrailingHighDropped", bytes({0xFF, 0xFE, 0x61, 0x00, 0x3D, 0xD8}), "a"},
        DecodeCase {"Utf16Be", bytes({0xFE, 0xFF, 0x00, 0x61, 0x20, 0xAC}), "a€"},
        // An unpaired surrogate fails step 2: Windows-1252 reads the bytes.
        DecodeCase {"Utf16LeLoneLow", bytes({0xFF, 0xFE, 0x00, 0xDC, 0x61, 0x00}), std::string("ÿþ\0Üa\0", 9)},
        DecodeCase {"Utf16LeHighThenLetter", bytes({0xFF, 0xFE, 0x3D, 0xD8, 0x61, 0x00}), std::string("ÿþ=Øa\0", 9)}),
    [](const auto& info) { return std::string(info.param.name); });

struct DecodeFailCase
{
    const char* name;
    std::string input;
    const char* byte; // the first byte above 0x7F
    // Zero-based and counted in bytes of the raw input: "ok " followed by 9D gives 3.
    std::size_t offset;
};

class DecodeFails : public testing::TestWithParam<DecodeFailCase>
{
};

TEST_P(DecodeFails, NamesFirstNonAsciiByte)
{
    const auto& c = GetParam();
    // The path serves as a label for the error text; the test creates no such file.
    const auto text = zz::decodeOwnedText(c.input, "dir/some file.txt");
    ASSERT_FALSE(text.ok());
    EXPECT_EQ(text.error().code, zz::ErrorCode::DecodeFailed);
    EXPECT_EQ(text.error().description,
              "The file is not UTF-8, UTF-16, Windows-1252 or ASCII text (byte " + std::string(c.byte) + " at offset "
                  + std::to_string(c.offset) + " is not ASCII): Unable to decode file: dir/some file.txt");
    EXPECT_NE(text.error().detail.find("dir/some file.txt"), std::string::npos);
}

// Each input must fail all the steps, so each holds a byte that Windows-1252 leaves undefined (81,
// 8F, 90 or 9D). The byte reported is the first non-ASCII one, not the undefined one: F4 at offset
// 2 is named although 90 at offset 3 is what rules out Windows-1252. The last case also shows that
// NULs behind a UTF-16 mark do not lead to the binary-file message.
INSTANTIATE_TEST_SUITE_P(
    Chain, DecodeFails,
    testing::Values(DecodeFailCase {"AllFour", bytes({0xFF, 0xDC, 0x81, 0x81}), "0xff", 0},
                    DecodeFailCase {"UndefinedAfterAscii", "ok " + bytes({0x9D}), "0x9d", 3},
                    DecodeFailCase {"AboveMaxCodePoint", "ab" + bytes({0xF4, 0x90, 0x80, 0x80}), "0xf4", 2},
                    // A UTF-16 mark with a lone surrogate and an undefined code-page byte: the mark is the first
                    // non-ASCII byte.
                    DecodeFailCase {"Utf16MarkAndUndefined", bytes({0xFE, 0xFF, 0xDC, 0x00, 0x8F, 0x00}), "0xfe", 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct BinaryCase
{
    const char* name;
    std::string input;
    std::size_t nulOffset;
};

class BinaryFails : public testing::TestWithParam<BinaryCase>
{
};

// Bytes that fit no decoding and hold a NUL are named as binary data at the first NUL.
TEST_P(BinaryFails, NamesFirstNulAsBinary)
{
    const auto& c = GetParam();
    const auto text = zz::decodeOwnedText(c.input, "tz/Europe.txt");
    ASSERT_FALSE(text.ok());
    EXPECT_EQ(text.error().description,
              "The file is not UTF-8, UTF-16, Windows-1252 or ASCII text (byte 0x00 at offset "
                  + std::to_string(c.nulOffset)
                  + ": this looks like a binary file, not text): Unable to decode file: " + "tz/Europe.txt");
}

// The NUL wins over an earlier non-ASCII byte: in the second case 8D stands at offset 2, yet the
// message names the NUL at 4. In the first, "TZif2" fills offsets 0 to 4, so the first NUL is at
// 5.
INSTANTIATE_TEST_SUITE_P(Chain, BinaryFails,
                         testing::Values(BinaryCase {"TimeZoneHeader", "TZif2" + bytes({0x00, 0x00, 0x00, 0x81, 0x90}),
                                                     5},
                                         BinaryCase {"NulAfterUndefinedByte", "ab" + bytes({0x8D, 0x41, 0x00}), 4}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Utf8Validation, RejectsOverlongsSurrogatesAndCutSequences)
{
    // F4 8F BF BF is U+10FFFF, the highest code point, so the upper limit itself must pass.
    EXPECT_TRUE(zz::isValidUtf8("Grüße 😀 \xF4\x8F\xBF\xBF"));
    // Overlong forms sit just below each length's lower limit: C1 BF would be U+007F, E0 9F BF
    // U+07FF and, further down, F0 8F BF BF U+FFFF.
    EXPECT_FALSE(zz::isValidUtf8("\xC1\xBF"));
    EXPECT_FALSE(zz::isValidUtf8("\xE0\x9F\xBF"));
    // Encodes U+DFFF, the last surrogate.
    EXPECT_FALSE(zz::isValidUtf8("\xED\xBF\xBF"));
    EXPECT_FALSE(zz::isValidUtf8("\xF0\x8F\xBF\xBF"));
    // The validator is stricter than the decoding chain, which accepts the same bytes and returns
    // "abc".
    EXPECT_FALSE(zz::isValidUtf8("abc\xE2\x82"));
}

// ---- Fixture files ----------------------------------------------------------------------------

struct FileCase
{
    const char* file;
    std::string expected;
};

class DecodeFile : public testing::TestWithParam<FileCase>
{
};

TEST_P(DecodeFile, ReadsWholeFile)
{
    const std::string path = kDataDir + "/decoding/" + GetParam().file;
    const auto text = zz::readTextFile(path);
    ASSERT_TRUE(text.ok()) << text.error().message();
    EXPECT_EQ(*text, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, DecodeFile,
    testing::Values(FileCase {"utf8_plain.txt", "Grüße aus Köln\n"}, FileCase {"utf8_bom.txt", "Grüße aus Köln\n"},
                    FileCase {"utf8_truncated.txt", "Käse "}, FileCase {"cp1252_cafe.txt", "Café ok"},
                    FileCase {"utf16le_bom.txt", "Hallo Welt"}, FileCase {"utf16be_bom.txt", "Hallo Welt"},
                    FileCase {"unpaired_surrogate.bin", std::string("a\0\0Üb\0", 7)}, FileCase {"empty.txt", ""},
                    FileCase {"bom_prefix.txt", ""}),
    [](const auto& info) {
        std::string name = info.param.file;
        // Test names may hold only letters, digits and underscores, so "empty.txt" becomes
        // "empty_txt". Files differing only in punctuation would collide. The cast matters because
        // isalnum is undefined for negative values.
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

// A plain TEST that shares the suite's name but not its fixture class, so it has no parameter to
// read.
TEST(DecodeFile, UndecodableFileNamesByteAndPath)
{
    const std::string path = kDataDir + "/decoding/undecodable.bin";
    const auto text = zz::readTextFile(path);
    ASSERT_FALSE(text.ok());
    EXPECT_EQ(text.error().code, zz::ErrorCode::DecodeFailed);
    EXPECT_EQ(text.error().description,
              "The file is not UTF-8, UTF-16, Windows-1252 or ASCII text (byte 0xff at offset 0 is not ASCII): "
              "Unable to decode file: "
                  + path);
}

// ---- Paths that cannot be read ----------------------------------------------------------------

class ReadFailures : public testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test processes running at the same time out of each other's folder.
        m_dir = fs::temp_directory_path() / ("zz_decoding_" + std::to_string(getpid()));
        // Clears what an aborted earlier run with the same process id may have left; a missing
        // folder is no error.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::string pathOf(const std::string& name) const { return (m_dir / name).string(); }

    // ASSERT_FALSE leaves only this helper, not the calling test, so callers should not rely on it
    // to stop them. The description must match exactly, while the detail need only contain the
    // path and the reason.
    static void expectReadFailed(const std::string& path, const std::string& reason)
    {
        const auto text = zz::readTextFile(path);
        ASSERT_FALSE(text.ok());
        EXPECT_EQ(text.error().code, zz::ErrorCode::ReadFailed);
        EXPECT_EQ(text.error().description, "Unable to read file: " + path);
        EXPECT_NE(text.error().detail.find(path), std::string::npos) << text.error().detail;
        EXPECT_NE(text.error().detail.find(reason), std::string::npos) << text.error().detail;
    }

    fs::path m_dir;
};

TEST_F(ReadFailures, MissingFile)
{
    expectReadFailed(pathOf("absent.txt"), "No such file or directory (errno 2)");
}

TEST_F(ReadFailures, Folder)
{
    expectReadFailed(m_dir.string(), "Is a directory");
}

#ifndef _WIN32
TEST_F(ReadFailures, BrokenLink)
{
    // Creating the link succeeds without its target; the error has to come from following it.
    fs::create_symlink(m_dir / "nowhere.txt", m_dir / "link.txt");
    expectReadFailed(pathOf("link.txt"), "No such file or directory");
}

TEST_F(ReadFailures, FifoWithoutWriterDoesNotBlock)
{
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here, so a plain
    // blocking open would hang the test rather than fail it.
    ASSERT_EQ(::mkfifo(pathOf("pipe").c_str(), 0600), 0);
    expectReadFailed(pathOf("pipe"), "FIFO");
}

TEST_F(ReadFailures, Device)
{
    // Reading this device would simply give an empty text, so success has to be ruled out by the
    // kind of file.
    expectReadFailed("/dev/null", "device");
}

TEST_F(ReadFailures, PathWithNulIsRefused)
{
    // The file "a" must exist: a reader that passed the path on as a C string would stop at the
    // NUL, open this file and wrongly succeed.
    std::ofstream(pathOf("a")) << "x";
    // The length 2 keeps the NUL and the b; without it the literal would count as empty.
    expectReadFailed(pathOf("a") + std::string("\0b", 2), "Invalid argument");
}
#endif

TEST_F(ReadFailures, NonAsciiNameIsRead)
{
    const std::string path = pathOf("Käse_Ωμέγα.txt");
    // Going through char8_t makes the path's bytes count as UTF-8 whatever the platform's narrow
    // encoding. The temporary stream closes at the end of the statement, so the content is written
    // before the read below.
    std::ofstream(fs::path(std::u8string(path.begin(), path.end())), std::ios::binary) << "Inhalt";
    const auto text = zz::readTextFile(path);
    ASSERT_TRUE(text.ok()) << text.error().message();
    EXPECT_EQ(*text, "Inhalt");
}

} // namespace
