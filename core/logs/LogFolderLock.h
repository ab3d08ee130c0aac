// One run per log folder at a time, across processes: the window and the batch tool both take this
// lock on the folder their logs go to before they empty any log, so that two runs never write the
// same logs. The lock is the operating system's on the file "logger.lock" in the folder (flock on
// POSIX systems, an exclusive open on Windows): it ends with its process, so a lock whose process is
// gone is taken over. Any thread; one object per run.
#pragma once

#include "common/Error.h"

#include <memory>
#include <string>

namespace zz {

class LogFolderLock
{
public:
    // The lock file's name in the log folder.
    static constexpr const char* kFileName = "logger.lock";

    // Takes the lock on folder (which must exist) and writes this process's identifier into the
    // lock file. Fails with FolderBusy when another process holds it: "Another analysis (process
    // 4711) is writing the logs in FOLDER; wait for it to finish or choose another folder"; and
    // with WriteFailed when the lock file cannot be made.
    static Result<LogFolderLock> take(const std::string& folder);

    LogFolderLock(LogFolderLock&&) noexcept;
    LogFolderLock& operator=(LogFolderLock&&) noexcept;
    // Releases the lock and removes the lock file.
    ~LogFolderLock();

private:
    struct Held;
    explicit LogFolderLock(std::unique_ptr<Held> held);
    std::unique_ptr<Held> m_held;
};

} // namespace zz
