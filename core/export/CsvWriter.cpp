/*
 * Turns export tables into CSV text and writes one file per table, in two passes. Each table's
 * text is built whole in memory and written to a part file; only when all parts are written does
 * the second pass put them in place of their targets. A failure in the first pass therefore leaves
 * the targets untouched, while one in the second can leave some replaced and others not.
 */
#include "export/CsvWriter.h"

#include "logs/NumberFormat.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>

#ifdef _WIN32
#include <filesystem>
#endif

namespace zz {

namespace {

// The path is UTF-8, which Windows would read in its own code page, so it is converted to a wide
// path there. Binary mode keeps the "\r\n" of a record from becoming "\r\r\n".
std::FILE* openUtf8(const std::string& path)
{
#ifdef _WIN32
    std::filesystem::path p(std::u8string(path.begin(), path.end()));
    return _wfopen(p.c_str(), L"wb");
#else
    return std::fopen(path.c_str(), "wb");
#endif
}

std::string reason(int err)
{
    // A failed call need not set errno, and the system's message for zero would describe success.
    return err != 0 ? std::system_category().message(err) : std::string("unknown error");
}

// Writes bytes to a new file at part; any failure names path, the file the user asked for.
Status writeWhole(const std::string& part, const std::string& path, const std::string& bytes)
{
    errno = 0;
    std::FILE* file = openUtf8(part);
    if (!file)
        return exportWriteError(path, reason(errno));
    errno = 0;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Saved before fclose can change errno. A failed write keeps this first error even if closing
    // fails as well.
    int err = errno;
    // A full disk may only show when the buffer goes out at close.
    if (std::fclose(file) != 0 && written)
        err = errno;
    else if (written)
        return Ok {};
    // Done after closing, since Windows does not normally delete a file that is still open.
    removePart(part);
    return exportWriteError(path, reason(err));
}

// Joins fields as they are, so they must already be quoted where needed. The last record ends in a
// line break too.
void appendRecord(std::string& out, const std::vector<std::string>& fields)
{
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out += ',';
        out += fields[i];
    }
    out += "\r\n";
}

} // namespace

std::string csvField(std::string_view text)
{
    // Quotes are added only where the text would break the record; a"b becomes "a""b".
    if (text.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(text);
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string csvCell(const ExportCell& cell)
{
    struct Visitor
    {
        std::string operator()(std::monostate) const { return {}; }
        std::string operator()(std::int64_t value) const { return formatInteger(value); }
        std::string operator()(double value) const { return formatShortest(value); }
        // Only text goes through csvField, so the number formatters must not produce commas or
        // quotes.
        std::string operator()(const std::string& text) const { return csvField(text); }
    };
    return std::visit(Visitor {}, cell);
}

std::string toCsv(const ExportTable& table)
{
    // The widest record sets the width: with two header names and a row of three cells, the header
    // line gains an empty third field.
    std::size_t width = table.header.size();
    for (const auto& row : table.rows)
        width = std::max(width, row.size());

    std::string out;
    // Reused for each record; every slot is assigned each time, so no value carries over from the
    // row before.
    std::vector<std::string> fields(width);
    for (std::size_t i = 0; i < width; ++i)
        fields[i] = i < table.header.size() ? csvField(table.header[i]) : std::string();
    appendRecord(out, fields);
    for (const auto& row : table.rows) {
        // Every record has the same number of fields, as the RFC asks.
        for (std::size_t i = 0; i < width; ++i)
            fields[i] = i < row.size() ? csvCell(row[i]) : std::string();
        appendRecord(out, fields);
    }
    return out;
}

std::string csvFileName(std::string_view tableName)
{
    std::string name;
    // Only ASCII capitals and spaces change, whatever the locale: "Daily Totals" gives
    // "daily_totals.csv".
    for (char c : tableName)
        name += c == ' ' ? '_' : (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    return name + ".csv";
}

Result<std::vector<std::string>> writeCsvFiles(const std::string& folder, const std::vector<ExportTable>& tables)
{
    std::string prefix = folder;
    if (!prefix.empty() && prefix.back() != '/')
        prefix += '/';
    // Holds the final paths in table order; both passes and the clean-up derive the part names
    // from it.
    std::vector<std::string> paths;
    for (const ExportTable& table : tables)
        paths.push_back(prefix + csvFileName(table.name));

    const auto removeParts = [&paths](std::size_t count) {
        for (std::size_t i = 0; i < count; ++i)
            removePart(partPathFor(paths[i]));
    };
    for (std::size_t i = 0; i < tables.size(); ++i) {
        if (Status s = writeWhole(partPathFor(paths[i]), paths[i], toCsv(tables[i])); !s) {
            // Only the parts before i are left to remove, as writeWhole has already dealt with its
            // own.
            removeParts(i);
            return std::move(s).error();
        }
    }
    for (std::size_t i = 0; i < tables.size(); ++i) {
        if (Status s = replaceWithPart(partPathFor(paths[i]), paths[i]); !s) {
            // The files already renamed stay: they are whole, only the set is not.
            removeParts(tables.size());
            return std::move(s).error();
        }
    }
    return paths;
}

} // namespace zz
