// Reading corpus files into UTF-8 text: the whole file, decoded by the first encoding of the
// chain that fits. Pure functions, safe on any thread.
#pragma once

#include "common/Error.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zz {

// The file's bytes. Fails with ReadFailed, "Unable to read file: " + path, the operating
// system's reason in the detail. path is UTF-8 on every system. Anything but a regular file (a
// folder, a FIFO, a device) fails the same way without being read, so nothing blocks.
Result<std::string> readFileBytes(const std::string& path);
// The same, reading into buffer's memory (which it takes over) so that a loop over files need not
// allocate a new block for every file. modified, when given, receives the open file's modification
// time in seconds since 1970 (UTC) where the system tells it along the way (not on Windows).
Result<std::string> readFileBytes(const std::string& path, std::string buffer,
                                  std::optional<std::int64_t>* modified = nullptr);

// A regular file opened for reading at any offset: a large file is read in pieces by several
// threads, each opening it for itself. Opening and reading fail as readFileBytes does.
class FileAtOffsets
{
public:
    static Result<std::unique_ptr<FileAtOffsets>> open(const std::string& path);
    ~FileAtOffsets();
    FileAtOffsets(const FileAtOffsets&) = delete;
    FileAtOffsets& operator=(const FileAtOffsets&) = delete;

    // Appends the bytes from offset on to out, up to length of them: fewer only at the end of the
    // file. Returns how many it appended.
    Result<std::size_t> appendAt(std::uint64_t offset, std::size_t length, std::string& out);
    // The same into length bytes at into.
    Result<std::size_t> readAt(std::uint64_t offset, char* into, std::size_t length);
    // The modification time the file had when it was opened, as readFileBytes gives it.
    std::optional<std::int64_t> modified() const { return m_modified; }

private:
    struct Handle;
    FileAtOffsets(std::string path, std::unique_ptr<Handle> handle);
    std::string m_path;
    std::unique_ptr<Handle> m_handle;
    std::optional<std::int64_t> m_modified;
};

// Decodes raw bytes to UTF-8 by the chain: UTF-8 (a leading mark removed, a sequence cut off at
// the very end dropped); UTF-16LE/BE only when the bytes begin with FF FE / FE FF (mark removed,
// unpaired surrogates fail, a last odd byte or a trailing high surrogate dropped); Windows-1252
// (fails on 0x81, 0x8D, 0x8F, 0x90, 0x9D); ASCII. When all fail: DecodeFailed, "The file is not
// UTF-8, UTF-16, Windows-1252 or ASCII text (byte 0xff at offset 0 is not ASCII): Unable to
// decode file: " + path, naming the first byte above 0x7F and its zero-based offset. The caller
// hands the bytes over: valid UTF-8 is handed on without a copy. decoding, when given, receives
// the name of the decoding that fitted: "UTF-8", "UTF-8 with byte-order mark", "UTF-16LE",
// "UTF-16BE", "Windows-1252" or "ASCII".
Result<std::string> decodeOwnedText(std::string bytes, const std::string& path, const char** decoding = nullptr);

// readFileBytes, then decodeOwnedText. Valid UTF-8 is handed on without a second copy.
Result<std::string> readTextFile(const std::string& path);

// Appends the UTF-8 form of the code point cp (below 0x110000) to out.
void appendUtf8(std::string& out, char32_t cp);

// One piece of a file read in pieces cut before ASCII bytes, where no UTF-8 sequence can be cut:
// the piece's bytes are the file's text when the whole file is UTF-8, with the mark removed from
// the piece that begins the file (first) and a sequence cut off at the very end dropped from the
// piece that ends it (last). False when the piece shows that the file is not UTF-8: the file
// then goes through decodeOwnedText whole, which names the failure. withMark, when given, learns
// whether a mark was removed.
bool decodeUtf8Piece(std::string& bytes, bool first, bool last, bool* withMark = nullptr);

// True when bytes begin with a UTF-16 byte-order mark, which sends a file that is not UTF-8 to
// UTF-16 rather than Windows-1252.
bool hasUtf16Mark(std::string_view bytes);

// One piece of a file that is not UTF-8 and has no UTF-16 mark, decoded as Windows-1252 (which
// decodes byte by byte, so pieces decode as the whole does). False at a byte that the code page
// leaves undefined: the file then goes through decodeOwnedText whole, which names the failure.
bool decodeWindows1252Piece(std::string& bytes);

// True when bytes are well-formed UTF-8: no overlong forms, no surrogates, nothing above
// U+10FFFF, no sequence cut off at the end.
bool isValidUtf8(std::string_view bytes);

} // namespace zz
