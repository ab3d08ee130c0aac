// A zip archive (the container of .docx, .odt and .epub documents) read in memory within a
// document's limits: entries are looked up by name and inflated into memory, never written to
// disk, and their names are never used as paths. One archive belongs to one thread.
#pragma once

#include "common/Error.h"
#include "documents/DocumentText.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

struct zip;

namespace zz {

class ZipArchive
{
public:
    // Inflated bytes handed over as they come (views that live only during the call); a failure
    // ends the reading with it.
    using OnBytes = std::function<Status(std::string_view bytes)>;

    // Opens the archive held in bytes, which must outlive it; path only names the document in
    // messages. Fails with DecodeFailed: "Damaged document (not a readable zip archive): PATH"
    // (libzip's reason in the detail), or "Too many entries in this document (over N): PATH".
    static Result<ZipArchive> open(std::string_view bytes, const std::string& path, const DocumentLimits& limits);

    ZipArchive(ZipArchive&&) noexcept;
    ZipArchive& operator=(ZipArchive&&) noexcept;
    ~ZipArchive();

    bool contains(const std::string& name) const;

    // Inflates the entry name and hands its bytes to onBytes in pieces. All entries read from one
    // archive share one budget of inflated bytes, counted as they are inflated (declared sizes
    // are not trusted). Fails with DecodeFailed: "Encrypted document: PATH", "Document too large
    // when unpacked (over ... or N times its size): PATH", "Damaged document (NAME cannot be
    // unpacked): PATH" with libzip's reason (a CRC error, a missing entry) in the detail; or with
    // onBytes's failure.
    Status read(const std::string& name, const OnBytes& onBytes);

    // The whole inflated entry, failing as read does.
    Result<std::string> readWhole(const std::string& name);

    // Counts bytes made from the archive in other ways (spaces a count asks for) against the same
    // budget; fails as read does when it is spent.
    Status spend(std::uint64_t bytes);

private:
    struct Closer
    {
        void operator()(zip* archive) const;
    };

    ZipArchive(std::unique_ptr<zip, Closer> archive, const std::string& path, const DocumentLimits& limits,
               std::uint64_t budget);
    Error tooLarge() const;

    std::unique_ptr<zip, Closer> m_zip;
    std::unordered_map<std::string, std::uint64_t> m_index;
    std::string m_path;
    DocumentLimits m_limits;
    std::uint64_t m_budget = 0;
    std::uint64_t m_inflated = 0;
};

// A number of bytes as a message names it: "1 GiB", "512 KiB", "1000 bytes".
std::string byteSizeText(std::uint64_t bytes);

} // namespace zz
