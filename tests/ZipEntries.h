// Zip archives made in memory with libzip from a list of entries, for the document readers' tests
// and fuzz target. Any thread.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>
#include <zip.h>

namespace testsupport {

struct ZipEntry
{
    std::string name;
    std::string contents;
    bool stored = false; // not compressed: its bytes appear as they are in the archive
};

// The bytes of a zip archive holding entries in order; edit, when given, may change the archive
// (an entry's encryption) before it is written. Throws when libzip fails.
inline std::string zipped(const std::vector<ZipEntry>& entries, const std::function<void(zip_t*)>& edit = {})
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = buffer ? zip_open_from_source(buffer, ZIP_TRUNCATE, &error) : nullptr;
    zip_error_fini(&error);
    if (!archive) {
        zip_source_free(buffer);
        throw std::runtime_error("libzip cannot make an archive");
    }
    // The archive's writing fills buffer, which is read after the archive is closed.
    zip_source_keep(buffer);
    const auto fail = [&](const std::string& why) {
        zip_discard(archive);
        zip_source_free(buffer);
        throw std::runtime_error(why);
    };
    for (const ZipEntry& e : entries) {
        zip_source_t* source = zip_source_buffer(archive, e.contents.data(), e.contents.size(), 0);
        if (!source)
            fail("libzip cannot take " + e.name);
        const zip_int64_t index = zip_file_add(archive, e.name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            fail("libzip cannot add " + e.name);
        }
        if (e.stored)
            zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
    if (edit)
        edit(archive);
    if (zip_close(archive) != 0)
        fail("libzip cannot write the archive");
    std::string bytes;
    zip_stat_t stat;
    if (zip_source_stat(buffer, &stat) == 0 && zip_source_open(buffer) == 0) {
        bytes.resize(stat.size);
        const zip_int64_t got = zip_source_read(buffer, bytes.data(), bytes.size());
        bytes.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    return bytes;
}

} // namespace testsupport
