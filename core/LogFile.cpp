/*
 * Writes log files line by line, through a handle kept open or in a single call. create and
 * appendLine open, write and close their own handle and leave m_file alone. writeLine needs an
 * earlier successful open or openForAppending and fails without one. Failures come back as
 * WriteFailed with the path and the system's reason.
 */
#include "LogFile.h"

#include <cerrno>
#include <system_error>

#ifdef _WIN32
#include <filesystem>
#endif

namespace zz {

namespace {

// An err of 0 means the failing call set no errno. Callers zero errno first, so that a stale value
// cannot name the wrong reason.
Error writeError(const std::string& path, int err)
{
    std::string reason = err != 0 ? std::system_category().message(err) : std::string("unknown error");
    return Error {ErrorCode::WriteFailed, "Unable to write log file: " + path, reason};
}

// Paths are UTF-8 on every system; Windows needs them as wide text.
std::FILE* openUtf8(const std::string& path, const char* mode)
{
#ifdef _WIN32
    std::filesystem::path p(std::u8string(path.begin(), path.end()));
    std::wstring wmode(mode, mode + std::char_traits<char>::length(mode));
    return _wfopen(p.c_str(), wmode.c_str());
#else
    return std::fopen(path.c_str(), mode);
#endif
}

bool writeAll(std::FILE* f, std::string_view a, std::string_view b)
{
    return std::fwrite(a.data(), 1, a.size(), f) == a.size() && std::fwrite(b.data(), 1, b.size(), f) == b.size();
}

// Writes the line with its "\n" into a freshly opened file and closes it, reporting the first failure.
Status writeAndClose(std::FILE* f, const std::string& path, std::string_view line, bool withLine)
{
    errno = 0;
    bool ok = !withLine || writeAll(f, line, "\n");
    int err = ok ? 0 : errno;
    // fclose flushes the buffer, which is where a full disk shows itself.
    errno = 0;
    // fclose runs even after a failed write, to release the handle; the write's error, saved
    // above, takes precedence.
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok)
        return writeError(path, err);
    return Ok {};
}

} // namespace

Status LogFile::create(const std::string& path, std::string_view firstLine)
{
    errno = 0;
    std::FILE* f = openUtf8(path, "wb");
    if (!f)
        return writeError(path, errno);
    // An empty firstLine gives a file of zero bytes, not a blank line.
    return writeAndClose(f, path, firstLine, !firstLine.empty());
}

Status LogFile::appendLine(const std::string& path, std::string_view line)
{
    errno = 0;
    std::FILE* f = openUtf8(path, "ab");
    if (!f)
        return writeError(path, errno);
    return writeAndClose(f, path, line, true);
}

LogFile::~LogFile()
{
    if (m_file)
        std::fclose(m_file);
}

Status LogFile::open(const std::string& path)
{
    return openIn(path, "wb");
}

Status LogFile::openForAppending(const std::string& path)
{
    return openIn(path, "ab");
}

Status LogFile::openIn(const std::string& path, const char* mode)
{
    if (m_file)
        std::fclose(m_file);
    m_path = path;
    errno = 0;
    m_file = openUtf8(path, mode);
    if (!m_file)
        return writeError(path, errno);
    return Ok {};
}

Status LogFile::writeLine(std::string_view line)
{
    if (!m_file)
        return writeError(m_path, EBADF);
    errno = 0;
    // Flushing each line hands it to the system at once, so it survives a later crash of the
    // process.
    if (!writeAll(m_file, line, "\n") || std::fflush(m_file) != 0)
        return writeError(m_path, errno);
    return Ok {};
}

Status LogFile::close()
{
    if (!m_file)
        return Ok {};
    std::FILE* f = m_file;
    // Cleared first because the stream is gone even when fclose fails; the destructor must not
    // close it again.
    m_file = nullptr;
    errno = 0;
    if (std::fclose(f) != 0)
        return writeError(m_path, errno);
    return Ok {};
}

} // namespace zz
