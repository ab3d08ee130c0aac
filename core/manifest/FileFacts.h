// What a run learnt of each input file while reading it, for the run manifest: its size and the
// SHA-256 of its bytes (taken from the bytes the reader holds anyway, so no file is read twice),
// the decoding that fitted, and whether the decoded text holds NUL characters (almost always
// UTF-16 without a byte-order mark, read as UTF-8). Plain values; safe on any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zz {

struct FileFacts
{
    bool read = false; // false: the file was not read (a stop, or a failure before it)
    std::int64_t size = 0;
    std::string sha256; // lower-case hexadecimal
    std::string decoding;
    bool holdsNul = false;
    // Its text shows a script that the default token definition cuts wrongly (needsUnicodeWords).
    bool needsUnicodeWords = false;
    // The modification time the open file had when it was read, in seconds since 1970 (UTC); none
    // where the reading did not learn it (the manifest then asks the file system).
    std::optional<std::int64_t> modified;
    // Of a document read for its text (a word-processor file, an e-book, a PDF): the number of
    // characters (code points) of the text extracted and counted; none for a file of plain text.
    std::optional<std::int64_t> extractedChars;

    friend bool operator==(const FileFacts&, const FileFacts&) = default;
};

// The SHA-256 of bytes, in lower-case hexadecimal (OpenSSL's libcrypto).
std::string sha256Hex(std::string_view bytes);

// The SHA-256 of bytes handed over piece by piece, in order: a file read in pieces hashes as a
// whole. One thread at a time.
class Sha256Stream
{
public:
    Sha256Stream();
    ~Sha256Stream();
    Sha256Stream(const Sha256Stream&) = delete;
    Sha256Stream& operator=(const Sha256Stream&) = delete;
    void add(std::string_view bytes);
    // The hash of all bytes added, in lower-case hexadecimal; ends the stream.
    std::string hex();

private:
    struct Context;
    Context* m_context;
};

// Notes the raw bytes of a file (size and hash), then its decoded text and decoding.
void noteFileBytes(FileFacts& facts, std::string_view bytes);
// scriptHints false leaves needsUnicodeWords false.
void noteDecodedText(FileFacts& facts, std::string_view text, const char* decoding, bool scriptHints = true);

} // namespace zz
