#include "text/TextDecoding.h"

#include "common/LargeBlock.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <stdexcept>
#include <unicode/utf8.h>
#include <utility>

#ifdef _WIN32
#include <filesystem>
#include <fstream>
#include <system_error>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zz {

namespace {

// ---- UTF-8 ---------------------------------------------------------------------------------

enum class Utf8State { Valid, Truncated, Invalid };

struct Utf8Scan
{
    Utf8State state;
    // Valid: the length; Truncated: where the cut-off sequence begins; Invalid: the bad byte.
    std::size_t end;
};

// Hand-written rather than ICU's because the chain must tell a sequence cut off by the end of
// the data (dropped) from an invalid one (the step fails), which the library validators do not.
Utf8Scan scanUtf8(std::string_view s)
{
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        // Corpora are mostly ASCII: skip plain bytes 32, then 8 at a time.
        while (i + 32 <= n) {
            std::uint64_t block[4];
            std::memcpy(block, p + i, 32);
            if ((block[0] | block[1] | block[2] | block[3]) & 0x8080808080808080ULL)
                break;
            i += 32;
        }
        while (i + 8 <= n) {
            std::uint64_t block;
            std::memcpy(&block, p + i, 8);
            if (block & 0x8080808080808080ULL)
                break;
            i += 8;
        }
        if (i >= n)
            break;
        const unsigned char b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        // Length and the allowed range of the second byte (Unicode's table of well-formed
        // sequences); later bytes are always 80..BF.
        std::size_t len;
        unsigned char lo = 0x80, hi = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            len = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            len = 3;
            if (b == 0xE0)
                lo = 0xA0; // no overlongs
            else if (b == 0xED)
                hi = 0x9F; // no surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4;
            if (b == 0xF0)
                lo = 0x90; // no overlongs
            else if (b == 0xF4)
                hi = 0x8F; // nothing above U+10FFFF
        } else {
            return {Utf8State::Invalid, i};
        }
        for (std::size_t k = 1; k < len; ++k) {
            if (i + k >= n)
                return {Utf8State::Truncated, i};
            const unsigned char c = p[i + k];
            const bool inRange = k == 1 ? (c >= lo && c <= hi) : (c >= 0x80 && c <= 0xBF);
            if (!inRange)
                return {Utf8State::Invalid, i};
        }
        i += len;
    }
    return {Utf8State::Valid, n};
}

bool hasUtf8Mark(std::string_view s)
{
    return s.size() >= 3 && s[0] == '\xEF' && s[1] == '\xBB' && s[2] == '\xBF';
}

// ---- UTF-16 with a byte-order mark ---------------------------------------------------------

// The text, or nothing when a surrogate is unpaired. bytes begin with the two-byte mark.
std::optional<std::string> decodeUtf16(std::string_view bytes, bool bigEndian)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + 2;
    const std::size_t units = (bytes.size() - 2) / 2; // a last odd byte is dropped
    auto unit = [&](std::size_t k) -> char16_t {
        const unsigned a = p[2 * k], b = p[2 * k + 1];
        return static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a));
    };
    std::string out;
    out.reserve(units * 3 / 2);
    for (std::size_t k = 0; k < units; ++k) {
        const char16_t u = unit(k);
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (k + 1 == units)
                break; // a high surrogate as the last unit is cut off, not wrong
            const char16_t v = unit(k + 1);
            if (v < 0xDC00 || v > 0xDFFF)
                return std::nullopt;
            appendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(v) - 0xDC00));
            ++k;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            return std::nullopt;
        } else {
            appendUtf8(out, u);
        }
    }
    return out;
}

// ---- Windows-1252 --------------------------------------------------------------------------

// The code page's 0x80..0x9F row (the rest is Latin-1); 0 marks its five undefined bytes. A
// table of 32 entries is simpler than bending a general converter, which maps those five bytes
// to C1 controls instead of failing.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// The text, or the offset of the first undefined byte.
std::optional<std::string> decodeCp1252(std::string_view bytes, std::size_t& badOffset)
{
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
        } else if (b >= 0xA0) {
            appendUtf8(out, b);
        } else if (const char16_t cp = kCp1252High[b - 0x80]) {
            appendUtf8(out, cp);
        } else {
            badOffset = i;
            return std::nullopt;
        }
    }
    return out;
}

std::string hexByte(unsigned char b)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02x", b);
    return buf;
}

// The chain. Valid UTF-8 is moved out of owned instead of copied.
Result<std::string> decodeChain(std::string& owned, const std::string& path, const char** used)
{
    auto note = [used](const char* name) {
        if (used)
            *used = name;
    };
    const std::string_view bytes = owned;
    // 1. UTF-8.
    const Utf8Scan scan = scanUtf8(bytes);
    if (scan.state != Utf8State::Invalid) {
        const std::size_t end = scan.end;
        const std::size_t begin = hasUtf8Mark(bytes.substr(0, end)) ? 3 : 0;
        note(begin > 0 ? "UTF-8 with byte-order mark" : "UTF-8");
        std::string text = std::move(owned);
        text.resize(end);
        text.erase(0, begin);
        return text;
    }
    const std::string utf8Why = "not UTF-8 (byte " + hexByte(static_cast<unsigned char>(bytes[scan.end]))
        + " at offset " + std::to_string(scan.end) + ")";

    // 2. UTF-16, only behind its byte-order mark.
    std::string utf16Why = "no UTF-16 byte-order mark";
    if (bytes.size() >= 2) {
        const auto b0 = static_cast<unsigned char>(bytes[0]), b1 = static_cast<unsigned char>(bytes[1]);
        const bool le = b0 == 0xFF && b1 == 0xFE, be = b0 == 0xFE && b1 == 0xFF;
        if (le || be) {
            if (auto text = decodeUtf16(bytes, be)) {
                note(be ? "UTF-16BE" : "UTF-16LE");
                return std::move(*text);
            }
            utf16Why = std::string("not UTF-16") + (be ? "BE" : "LE") + " (unpaired surrogate)";
        }
    }

    // 3. Windows-1252.
    std::size_t cpBad = 0;
    if (auto text = decodeCp1252(bytes, cpBad)) {
        note("Windows-1252");
        return std::move(*text);
    }

    // 4. ASCII. Every byte that failed step 3 is above 0x7F, so this step fails too; the
    // description names the first such byte, where the user can look for the stray text.
    std::size_t pos = 0;
    while (pos < bytes.size() && static_cast<unsigned char>(bytes[pos]) < 0x80)
        ++pos;
    if (pos == bytes.size()) {
        note("ASCII");
        return std::string(bytes);
    }
    // A NUL byte in a file that fits no text decoding is the mark of binary data (UTF-16 without
    // a byte-order mark, the other source of NULs, is mostly ASCII and reads as Windows-1252).
    const std::size_t nul = hasUtf16Mark(bytes) ? std::string_view::npos : bytes.find('\0');
    const std::string why = nul != std::string_view::npos
        ? "The file is not UTF-8, UTF-16, Windows-1252 or ASCII text (byte 0x00 at offset " + std::to_string(nul)
            + ": this looks like a binary file, not text)"
        : "The file is not UTF-8, UTF-16, Windows-1252 or ASCII text (byte "
            + hexByte(static_cast<unsigned char>(bytes[pos])) + " at offset " + std::to_string(pos) + " is not ASCII)";
    return Error {ErrorCode::DecodeFailed, why + ": Unable to decode file: " + path,
                  "while decoding " + path + ": " + utf8Why + "; " + utf16Why + "; not Windows-1252 (undefined byte "
                      + hexByte(static_cast<unsigned char>(bytes[cpBad])) + " at offset " + std::to_string(cpBad)
                      + "); not ASCII"};
}

// ---- Reading -------------------------------------------------------------------------------

Error readError(const std::string& path, const std::string& why)
{
    return Error {ErrorCode::ReadFailed, "Unable to read file: " + path, "while reading " + path + ": " + why};
}

std::string errnoText(const char* call, int err)
{
    return std::string(call) + ": " + std::strerror(err) + " (errno " + std::to_string(err) + ")";
}

#ifndef _WIN32
const char* fileKind(mode_t mode)
{
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a regular file";
}

// Refuses anything but a regular file, with the reason.
std::optional<std::string> notRegular(const struct stat& st)
{
    if (S_ISREG(st.st_mode))
        return std::nullopt;
    if (S_ISDIR(st.st_mode))
        return errnoText("open()", EISDIR);
    return std::string("not a regular file (") + fileKind(st.st_mode) + ")";
}
#endif

} // namespace

bool isValidUtf8(std::string_view bytes)
{
    return scanUtf8(bytes).state == Utf8State::Valid;
}

#ifdef _WIN32

namespace {

// Refuses anything but a regular file, with the reason.
std::optional<Error> notRegularFile(const std::string& path, const std::filesystem::path& fsPath)
{
    std::error_code ec;
    const auto status = std::filesystem::status(fsPath, ec);
    if (ec)
        return readError(path, "status(): " + ec.message());
    if (status.type() != std::filesystem::file_type::regular)
        return readError(
            path, status.type() == std::filesystem::file_type::not_found ? "no such file" : "not a regular file");
    return std::nullopt;
}

} // namespace

Result<std::string> readFileBytes(const std::string& path, std::string buffer, std::optional<std::int64_t>*)
{
    // Paths are UTF-8; going through char8_t keeps non-ASCII names intact on Windows.
    const std::filesystem::path fsPath(std::u8string(path.begin(), path.end()));
    if (std::optional<Error> refused = notRegularFile(path, fsPath))
        return std::move(*refused);
    std::ifstream in(fsPath, std::ios::binary);
    if (!in)
        return readError(path, errnoText("open()", errno));
    try {
        std::string bytes = std::move(buffer);
        bytes.clear();
        char buf[1 << 16];
        while (in.read(buf, sizeof buf) || in.gcount() > 0)
            bytes.append(buf, static_cast<std::size_t>(in.gcount()));
        if (in.bad())
            return readError(path, errnoText("read()", errno));
        return bytes;
    } catch (const std::bad_alloc&) {
        return readError(path, "not enough memory to hold the file");
    } catch (const std::length_error&) {
        return readError(path, "the file is too large to hold in memory");
    }
}

struct FileAtOffsets::Handle
{
    std::ifstream in;
};

Result<std::unique_ptr<FileAtOffsets>> FileAtOffsets::open(const std::string& path)
{
    const std::filesystem::path fsPath(std::u8string(path.begin(), path.end()));
    if (std::optional<Error> refused = notRegularFile(path, fsPath))
        return std::move(*refused);
    auto handle = std::make_unique<Handle>();
    handle->in.open(fsPath, std::ios::binary);
    if (!handle->in)
        return readError(path, errnoText("open()", errno));
    return std::unique_ptr<FileAtOffsets>(new FileAtOffsets(path, std::move(handle)));
}

Result<std::size_t> FileAtOffsets::readAt(std::uint64_t offset, char* into, std::size_t length)
{
    std::ifstream& in = m_handle->in;
    in.clear();
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(into, static_cast<std::streamsize>(length));
    if (in.bad())
        return readError(m_path, errnoText("read()", errno));
    return static_cast<std::size_t>(in.gcount());
}

#else

namespace {

struct FdCloser
{
    int fd;
    ~FdCloser()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Opens a regular file for reading, st receiving what fstat() tells of it.
Result<int> openRegular(const std::string& path, struct stat& st)
{
    // A NUL would silently cut the path short and name another file.
    if (path.find('\0') != std::string::npos)
        return readError(path, errnoText("open()", EINVAL));

    // Look before opening: opening a device can have effects of its own.
    if (::stat(path.c_str(), &st) != 0)
        return readError(path, errnoText("stat()", errno));
    if (auto why = notRegular(st))
        return readError(path, *why);

    // O_NONBLOCK: should the path have been swapped for a FIFO since, open() must not wait for a
    // writer; the fstat() below then refuses it.
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return readError(path, errnoText("open()", errno));

    FdCloser closer {fd};
    if (::fstat(fd, &st) != 0)
        return readError(path, errnoText("fstat()", errno));
    if (auto why = notRegular(st))
        return readError(path, *why);
    closer.fd = -1;
    return fd;
}

} // namespace

struct FileAtOffsets::Handle
{
    int fd;
    ~Handle() { ::close(fd); }
};

Result<std::unique_ptr<FileAtOffsets>> FileAtOffsets::open(const std::string& path)
{
    struct stat st;
    Result<int> fd = openRegular(path, st);
    if (!fd)
        return std::move(fd).error();
    std::unique_ptr<FileAtOffsets> file(new FileAtOffsets(path, std::unique_ptr<Handle>(new Handle {*fd})));
    file->m_modified = static_cast<std::int64_t>(st.st_mtime);
    return file;
}

Result<std::size_t> FileAtOffsets::readAt(std::uint64_t offset, char* into, std::size_t length)
{
    std::size_t got = 0;
    while (got < length) {
        const ssize_t r = ::pread(m_handle->fd, into + got, length - got, static_cast<off_t>(offset + got));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return readError(m_path, errnoText("read()", errno));
        }
        if (r == 0)
            break;
        got += static_cast<std::size_t>(r);
    }
    return got;
}

Result<std::string> readFileBytes(const std::string& path, std::string buffer, std::optional<std::int64_t>* modified)
{
    struct stat st;
    Result<int> opened = openRegular(path, st);
    if (!opened)
        return std::move(opened).error();
    if (modified)
        *modified = static_cast<std::int64_t>(st.st_mtime);
    FdCloser closer {*opened};
    const int fd = *opened;

    try {
        std::string bytes = std::move(buffer);
        bytes.clear();
        // The size is a hint only: the file may change, and some files report 0.
        std::size_t cap = st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : 1 << 16;
        // A little room behind the text, so that the tokens' fast paths need no second copy.
        bytes.reserve(cap + 64);
        adviseHugePages(bytes.data(), bytes.capacity());
        bytes.resize(cap);
        std::size_t got = 0;
        for (;;) {
            if (got == bytes.size())
                bytes.resize(bytes.size() * 2);
            const ssize_t r = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (r < 0) {
                if (errno == EINTR)
                    continue;
                return readError(path, errnoText("read()", errno));
            }
            if (r == 0)
                break;
            got += static_cast<std::size_t>(r);
        }
        bytes.resize(got);
        return bytes;
    } catch (const std::bad_alloc&) {
        return readError(path, "not enough memory to hold the file");
    } catch (const std::length_error&) {
        return readError(path, "the file is too large to hold in memory");
    }
}

#endif

Result<std::string> readFileBytes(const std::string& path)
{
    return readFileBytes(path, std::string());
}

Result<std::string> decodeOwnedText(std::string bytes, const std::string& path, const char** decoding)
{
    return decodeChain(bytes, path, decoding);
}

Result<std::string> readTextFile(const std::string& path)
{
    Result<std::string> bytes = readFileBytes(path);
    if (!bytes)
        return std::move(bytes).error();
    return decodeOwnedText(std::move(*bytes), path);
}

FileAtOffsets::FileAtOffsets(std::string path, std::unique_ptr<Handle> handle)
    : m_path(std::move(path))
    , m_handle(std::move(handle))
{ }

FileAtOffsets::~FileAtOffsets() = default;

Result<std::size_t> FileAtOffsets::appendAt(std::uint64_t offset, std::size_t length, std::string& out)
{
    const std::size_t at = out.size();
    try {
        out.resize(at + length);
    } catch (const std::bad_alloc&) {
        return readError(m_path, "not enough memory to hold the file");
    }
    Result<std::size_t> got = readAt(offset, out.data() + at, length);
    out.resize(at + (got ? *got : 0));
    return got;
}

bool decodeUtf8Piece(std::string& bytes, bool first, bool last, bool* withMark)
{
    const Utf8Scan scan = scanUtf8(bytes);
    // A sequence cut off before the next piece's first byte, an ASCII one, is not UTF-8.
    if (scan.state == Utf8State::Invalid || (scan.state == Utf8State::Truncated && !last))
        return false;
    bytes.resize(scan.end);
    const bool mark = first && hasUtf8Mark(bytes);
    if (mark)
        bytes.erase(0, 3);
    if (withMark)
        *withMark = mark;
    return true;
}

bool hasUtf16Mark(std::string_view bytes)
{
    return bytes.size() >= 2
        && ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF'));
}

bool decodeWindows1252Piece(std::string& bytes)
{
    std::size_t bad = 0;
    std::optional<std::string> text = decodeCp1252(bytes, bad);
    if (!text)
        return false;
    bytes = std::move(*text);
    return true;
}

void appendUtf8(std::string& out, char32_t cp)
{
    std::uint8_t bytes[U8_MAX_LENGTH];
    std::int32_t n = 0;
    U8_APPEND_UNSAFE(bytes, n, cp);
    out.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(n));
}

} // namespace zz
