#include "logs/LogFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>

#ifdef _WIN32
#include <filesystem>
#include <io.h>
#else
#include <unistd.h>
#endif

namespace zz {

namespace {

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

// Cuts the file open as f back to size bytes; the next write goes to the new end.
bool truncateTo(std::FILE* f, long long size)
{
#ifdef _WIN32
    const bool cut = _chsize_s(_fileno(f), size) == 0;
#else
    const bool cut = ::ftruncate(fileno(f), static_cast<off_t>(size)) == 0;
#endif
    const int err = errno;
    std::fseek(f, 0, SEEK_END);
    errno = err;
    return cut;
}

} // namespace

Status LogFile::create(const std::string& path, std::string_view firstLine)
{
    LogFile log;
    if (Status s = log.open(path); !s)
        return s;
    if (!firstLine.empty()) {
        if (Status s = log.writeLine(firstLine); !s)
            return s;
    }
    return log.close();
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
    // Unbuffered, so that nothing of a line that failed is left to be written later; each line is
    // written whole by one call, as a flush per line would anyway.
    std::setvbuf(m_file, nullptr, _IONBF, 0);
    m_size = std::fseek(m_file, 0, SEEK_END) == 0 ? std::ftell(m_file) : -1;
    return Ok {};
}

Status LogFile::writeLine(std::string_view line)
{
    std::string whole;
    whole.reserve(line.size() + 1);
    whole.append(line);
    whole.push_back('\n');
    return writeLines(whole);
}

Status LogFile::writeLines(std::string_view text, std::size_t* linesWritten)
{
    if (linesWritten)
        *linesWritten = 0;
    if (!m_file)
        return writeError(m_path, EBADF);
    errno = 0;
    const std::size_t written = std::fwrite(text.data(), 1, text.size(), m_file);
    const int err = errno;
    // A full disk can take part of a line: the log keeps only whole lines.
    std::size_t whole = written;
    if (written < text.size()) {
        const std::size_t lastEnd = text.substr(0, written).rfind('\n');
        whole = lastEnd == std::string_view::npos ? 0 : lastEnd + 1;
    }
    if (linesWritten)
        *linesWritten = static_cast<std::size_t>(std::count(text.begin(), text.begin() + whole, '\n'));
    if (written == text.size()) {
        if (m_size >= 0)
            m_size += static_cast<long long>(written);
        return Ok {};
    }
    if (m_size >= 0) {
        m_size += static_cast<long long>(whole);
        truncateTo(m_file, m_size);
    }
    return writeError(m_path, err);
}

Status LogFile::truncate(long long size)
{
    if (!m_file)
        return writeError(m_path, EBADF);
    errno = 0;
    if (!truncateTo(m_file, size))
        return writeError(m_path, errno);
    m_size = size;
    return Ok {};
}

Status LogFile::close()
{
    if (!m_file)
        return Ok {};
    std::FILE* f = m_file;
    m_file = nullptr;
    errno = 0;
    if (std::fclose(f) != 0)
        return writeError(m_path, errno);
    return Ok {};
}

} // namespace zz
