#include "logs/LogFolderLock.h"

#include "corpus/CorpusFiles.h"

#include <filesystem>
#include <string_view>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zz {

namespace {

Error busy(const std::string& folder, const std::string& holder)
{
    const std::string process = holder.empty() ? "another process" : "process " + holder;
    return Error {ErrorCode::FolderBusy,
                  "Another analysis (" + process + ") is writing the logs in " + folder
                      + "; wait for it to finish or choose another folder",
                  "while taking the lock " + utf8FromPath(pathFromUtf8(folder) / LogFolderLock::kFileName)};
}

Error cannotLock(const std::string& path, const std::string& reason)
{
    return Error {ErrorCode::WriteFailed, "Unable to write log file: " + path, "while taking the lock: " + reason};
}

// The holder's process identifier as its lock file names it: the first line, digits only.
std::string holderIn(std::string_view text)
{
    std::string digits;
    for (const char c : text.substr(0, text.find('\n'))) {
        if (c < '0' || c > '9')
            return {};
        digits += c;
    }
    return digits;
}

} // namespace

#ifdef _WIN32

struct LogFolderLock::Held
{
    HANDLE file = INVALID_HANDLE_VALUE;
    ~Held()
    {
        // Opened to be deleted on close: the lock file goes with the handle, also when the process dies.
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
    }
};

Result<LogFolderLock> LogFolderLock::take(const std::string& folder)
{
    const std::filesystem::path path = pathFromUtf8(folder) / kFileName;
    // Others may read the holder's identifier, nobody may write or open it for writing meanwhile.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error != ERROR_SHARING_VIOLATION)
            return cannotLock(utf8FromPath(path), "system error " + std::to_string(error));
        std::string holder;
        HANDLE reader = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (reader != INVALID_HANDLE_VALUE) {
            char text[32] = {};
            DWORD got = 0;
            if (ReadFile(reader, text, sizeof text - 1, &got, nullptr))
                holder = holderIn(std::string_view(text, got));
            CloseHandle(reader);
        }
        return busy(folder, holder);
    }
    auto held = std::make_unique<Held>();
    held->file = file;
    const std::string text = std::to_string(GetCurrentProcessId()) + "\n";
    DWORD written = 0;
    SetEndOfFile(file);
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    return LogFolderLock(std::move(held));
}

#else

struct LogFolderLock::Held
{
    int fd = -1;
    std::string path;
    ~Held()
    {
        if (fd < 0)
            return;
        // Removed while still locked, so that a run waiting on the same file finds it gone and
        // opens a new one rather than locking one nobody will look at again.
        ::unlink(path.c_str());
        ::close(fd);
    }
};

Result<LogFolderLock> LogFolderLock::take(const std::string& folder)
{
    const std::string path = utf8FromPath(pathFromUtf8(folder) / kFileName);
    // A few rounds: the holder may remove the file between our open and our lock.
    for (int attempt = 0; attempt < 8; ++attempt) {
        auto held = std::make_unique<Held>();
        held->path = path;
        held->fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (held->fd < 0)
            return cannotLock(path, std::strerror(errno));
        if (::flock(held->fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            if (error != EWOULDBLOCK && error != EINTR) {
                const std::string reason = std::strerror(error);
                ::close(held->fd);
                held->fd = -1;
                return cannotLock(path, reason);
            }
            char text[32] = {};
            const ssize_t got = ::pread(held->fd, text, sizeof text - 1, 0);
            ::close(held->fd);
            held->fd = -1;
            return busy(folder, got > 0 ? holderIn(std::string_view(text, static_cast<std::size_t>(got))) : "");
        }
        // Locked; but only the file still at the path counts.
        struct stat opened
        {
        }, named {};
        if (::fstat(held->fd, &opened) != 0 || ::stat(path.c_str(), &named) != 0 || opened.st_ino != named.st_ino
            || opened.st_dev != named.st_dev) {
            ::close(held->fd);
            held->fd = -1;
            continue;
        }
        // A lock left by a process that is gone is ours now: its identifier is replaced.
        const std::string text = std::to_string(::getpid()) + "\n";
        if (::ftruncate(held->fd, 0) != 0
            || ::pwrite(held->fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size()))
            return cannotLock(path, std::strerror(errno));
        return LogFolderLock(std::move(held));
    }
    return cannotLock(path, "the lock file kept being replaced");
}

#endif

LogFolderLock::LogFolderLock(std::unique_ptr<Held> held)
    : m_held(std::move(held))
{ }

LogFolderLock::LogFolderLock(LogFolderLock&&) noexcept = default;
LogFolderLock& LogFolderLock::operator=(LogFolderLock&&) noexcept = default;
LogFolderLock::~LogFolderLock() = default;

} // namespace zz
