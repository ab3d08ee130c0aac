/*
 * Opens a zip archive held in memory through libzip and inflates its entries piece by piece under
 * one shared byte budget. Opening works out that budget and builds a table from names to entry
 * indexes, which later lookups use instead of libzip's search. Reading charges each piece to the
 * budget before the callback sees it, and reading a whole entry is the same path with a callback
 * that appends. The running total is not reset between entries, so an entry read twice is charged
 * twice.
 */
#include "documents/ZipArchive.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>
#include <zip.h>

namespace zz {

namespace {

// Entries are inflated this many bytes at a time, so that the budget is checked as they grow.
constexpr std::size_t kChunk = std::size_t(64) << 10;
// Whatever the ratio allows, a small document may unpack to this much: the XML of a one-page
// document is often a hundred times its compressed size.
constexpr std::uint64_t kBudgetFloor = std::uint64_t(1) << 20;

// The result is a copy, because libzip's text belongs to the error object and goes when that is
// finalised.
std::string libzipReason(zip_error_t* error)
{
    const char* reason = zip_error_strerror(error);
    return reason ? reason : "unknown error";
}

// Takes libzip's own error code, not a system errno. A missing password, a wrong one and an
// unsupported cipher all lead to the same message.
bool isEncryptionError(int code)
{
    return code == ZIP_ER_NOPASSWD || code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_ENCRNOTSUPP;
}

Error encrypted(const std::string& path)
{
    return Error {ErrorCode::DecodeFailed, "Encrypted document: " + path,
                  "The document is protected by a password and cannot be read."};
}

Error damagedEntry(const std::string& path, const std::string& name, std::string reason)
{
    return Error {ErrorCode::DecodeFailed, "Damaged document (" + name + " cannot be unpacked): " + path,
                  "libzip: " + std::move(reason)};
}

} // namespace

// Units are tried from the largest down and one is used only if it divides the number exactly, so
// nothing is rounded: 1048576 gives "1 MiB", 1572864 gives "1536 KiB" and 1536 stays "1536 bytes".
// Zero gives "0 bytes".
std::string byteSizeText(std::uint64_t bytes)
{
    static constexpr std::pair<std::uint64_t, const char*> kUnits[] {{std::uint64_t(1) << 40, " TiB"},
                                                                     {std::uint64_t(1) << 30, " GiB"},
                                                                     {std::uint64_t(1) << 20, " MiB"},
                                                                     {std::uint64_t(1) << 10, " KiB"}};
    for (const auto& [unit, name] : kUnits)
        if (bytes >= unit && bytes % unit == 0)
            return std::to_string(bytes / unit) + name;
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

void ZipArchive::Closer::operator()(zip* archive) const
{
    // Read only: nothing is ever written back.
    zip_discard(archive);
}

ZipArchive::ZipArchive(std::unique_ptr<zip, Closer> archive, const std::string& path, const DocumentLimits& limits,
                       std::uint64_t budget)
    : m_zip(std::move(archive))
    , m_path(path)
    , m_limits(limits)
    , m_budget(budget)
{ }

// A move leaves the source with a null libzip handle, so only the target may be read afterwards.
ZipArchive::ZipArchive(ZipArchive&&) noexcept = default;
ZipArchive& ZipArchive::operator=(ZipArchive&&) noexcept = default;
ZipArchive::~ZipArchive() = default;

Result<ZipArchive> ZipArchive::open(std::string_view bytes, const std::string& path, const DocumentLimits& limits)
{
    zip_error_t error;
    zip_error_init(&error);
    // The message is built before error is finalised, since its reason is read from there. Each
    // failing path calls this once; the successful path finalises error itself.
    const auto damaged = [&] {
        Error e {ErrorCode::DecodeFailed, "Damaged document (not a readable zip archive): " + path,
                 "libzip: " + libzipReason(&error)};
        zip_error_fini(&error);
        return e;
    };
    // The buffer is only read, never freed or written by libzip (its last argument).
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (!source)
        return damaged();
    // On success the archive owns the source and frees it when discarded; on failure the source
    // still belongs to this function and has to be freed here.
    std::unique_ptr<zip, Closer> archive(zip_open_from_source(source, ZIP_RDONLY, &error));
    if (!archive) {
        zip_source_free(source);
        return damaged();
    }
    zip_error_fini(&error);

    // Checked before the name table is built, so maxEntries also bounds that table's size.
    const zip_int64_t entries = zip_get_num_entries(archive.get(), 0);
    if (entries < 0 || static_cast<std::uint64_t>(entries) > limits.maxEntries)
        return Error {ErrorCode::DecodeFailed,
                      "Too many entries in this document (over " + std::to_string(limits.maxEntries) + "): " + path,
                      "The archive holds " + std::to_string(entries) + " entries."};

    // Empty input counts as one byte, which keeps the division below from dividing by zero.
    const std::uint64_t size = std::max<std::uint64_t>(bytes.size(), 1);
    // The product saturates instead of wrapping: dividing the maximum by size tells beforehand
    // whether the multiplication would overflow.
    const std::uint64_t byRatio = limits.maxInflationRatio > std::numeric_limits<std::uint64_t>::max() / size
        ? std::numeric_limits<std::uint64_t>::max()
        : limits.maxInflationRatio * size;
    // With a ratio of 100, a 2 KiB document gets 204800 bytes by ratio, which the floor raises to
    // 1 MiB. The cap is applied last, so maxInflatedBytes holds even when it is below the floor.
    const std::uint64_t budget = std::min(limits.maxInflatedBytes, std::max(byRatio, kBudgetFloor));

    ZipArchive opened(std::move(archive), path, limits, budget);
    // libzip looks names up one entry after another; a table keeps the spine of a long e-book from
    // searching the whole archive for each of its documents. The first of two equal names wins,
    // as with libzip's own lookup.
    opened.m_index.reserve(static_cast<std::size_t>(entries));
    // An entry whose name libzip cannot give is left out of the table and so cannot be found by
    // contains or read.
    for (zip_int64_t i = 0; i < entries; ++i)
        if (const char* name = zip_get_name(opened.m_zip.get(), static_cast<zip_uint64_t>(i), 0))
            opened.m_index.emplace(name, static_cast<std::uint64_t>(i));
    return opened;
}

bool ZipArchive::contains(const std::string& name) const
{
    // Says only that the name is listed; reading the entry can still fail.
    return m_index.contains(name);
}

Error ZipArchive::tooLarge() const
{
    // The message names both configured limits, while the detail gives the budget in force, which
    // for a small document may be the floor.
    return Error {ErrorCode::DecodeFailed,
                  "Document too large when unpacked (over " + byteSizeText(m_limits.maxInflatedBytes) + " or "
                      + std::to_string(m_limits.maxInflationRatio) + " times its size): " + m_path,
                  "It would unpack to more than " + byteSizeText(m_budget) + "."};
}

Status ZipArchive::spend(std::uint64_t bytes)
{
    // m_inflated never exceeds m_budget, so the subtraction cannot wrap, whereas adding bytes to
    // the total could. With a budget of 100 and 90 spent, 10 more pass and 11 fail.
    if (bytes > m_budget - m_inflated) {
        // Marking the budget as used up makes every later request for one byte or more fail too.
        m_inflated = m_budget;
        return tooLarge();
    }
    m_inflated += bytes;
    return Ok {};
}

Status ZipArchive::read(const std::string& name, const OnBytes& onBytes)
{
    const auto found = m_index.find(name);
    if (found == m_index.end())
        return damagedEntry(m_path, name, "no such entry");
    const zip_uint64_t index = found->second;

    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(m_zip.get(), index, 0, &stat) != 0)
        return damagedEntry(m_path, name, libzipReason(zip_get_error(m_zip.get())));
    // libzip sets a bit in valid for each field it filled in, so a field is looked at only when
    // its bit is set.
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
        return encrypted(m_path);
    // A declared size beyond the budget fails at once; a smaller one is still only a claim.
    if ((stat.valid & ZIP_STAT_SIZE) && stat.size > m_budget - m_inflated)
        return tooLarge();

    struct FileCloser
    {
        void operator()(zip_file_t* file) const { zip_fclose(file); }
    };
    // Closes the entry on every way out below, including a failure returned by onBytes.
    std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(m_zip.get(), index, 0));
    if (!file) {
        zip_error_t* error = zip_get_error(m_zip.get());
        if (isEncryptionError(zip_error_code_zip(error)))
            return encrypted(m_path);
        return damagedEntry(m_path, name, libzipReason(error));
    }
    // One buffer serves all the pieces, so each read overwrites the bytes of the view passed
    // before.
    std::vector<char> buffer(kChunk);
    for (;;) {
        // One byte beyond the budget is enough to know that it is exceeded.
        const std::uint64_t left = m_budget - m_inflated;
        // With 10 bytes left, 11 are asked for, and getting all 11 makes spend fail. With none
        // left, one is still asked for, so an entry that ends exactly at the budget succeeds. At
        // the maximum value, adding one would wrap to zero and the empty read would pass for the
        // end.
        const std::uint64_t want
            = std::min<std::uint64_t>(kChunk, left == std::numeric_limits<std::uint64_t>::max() ? left : left + 1);
        const zip_int64_t got = zip_fread(file.get(), buffer.data(), want);
        // This can happen after earlier pieces have reached onBytes, so what a callback has
        // gathered counts only once read succeeds.
        if (got < 0) {
            zip_error_t* error = zip_file_get_error(file.get());
            if (isEncryptionError(zip_error_code_zip(error)))
                return encrypted(m_path);
            return damagedEntry(m_path, name, libzipReason(error));
        }
        if (got == 0)
            return Ok {};
        if (Status s = spend(static_cast<std::uint64_t>(got)); !s)
            return s;
        if (Status s = onBytes(std::string_view(buffer.data(), static_cast<std::size_t>(got))); !s)
            return s;
    }
}

Result<std::string> ZipArchive::readWhole(const std::string& name)
{
    std::string whole;
    // The callback itself never fails, so a failure here comes from the archive or the budget, and
    // the partial text is dropped.
    Status read = this->read(name, [&](std::string_view bytes) -> Status {
        whole.append(bytes);
        return Ok {};
    });
    if (!read)
        return std::move(read).error();
    return whole;
}

} // namespace zz
