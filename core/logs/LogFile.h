// Writing the run's tab-separated log files: bytes exactly as given (UTF-8, no byte-order mark),
// "\n" line ends on every system (binary mode, no translation). Used on the run's thread.
#pragma once

#include "common/Error.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace zz {

// One log file. Every failure to create, open, write or close it is a WriteFailed error with the
// description "Unable to write log file: " + path and the operating system's reason as detail;
// the whole lines written before the failure stay in the file, and the part of a line that a full
// disk cut short is taken back.
class LogFile
{
public:
    // Creates or empties the file at path, writes firstLine and "\n" unless firstLine is empty, and
    // closes the file again.
    static Status create(const std::string& path, std::string_view firstLine = {});

    LogFile() = default;
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // A log held open for a stream of lines: open() creates or empties it, writeLine() writes and
    // flushes one line, close() reports whether the last bytes reached the file.
    Status open(const std::string& path);
    // The same for a log that already has its first lines: opens it for appending.
    Status openForAppending(const std::string& path);
    Status writeLine(std::string_view line);
    // Writes text, whole lines each ending in "\n", in one call. linesWritten, when given, receives
    // how many of them are in the file afterwards: all on success; on failure the whole lines that
    // reached the file before it, the part of a line after them taken back.
    Status writeLines(std::string_view text, std::size_t* linesWritten = nullptr);
    // The bytes in the file, or -1 when unknown.
    long long size() const { return m_size; }
    // Cuts the file back to size bytes (at most size()), for lines that must not stay after all.
    Status truncate(long long size);
    Status close();

private:
    Status openIn(const std::string& path, const char* mode);

    std::FILE* m_file = nullptr; // unbuffered: each line is one write
    std::string m_path;
    long long m_size = -1; // bytes of whole lines in the file; -1 when unknown
};

} // namespace zz
