/*
 * Writes result tables into one workbook file, refusing what a sheet cannot hold before the
 * library is started. A first pass over all tables settles unique sheet names and checks sizes; a
 * second adds the sheets and fills them in memory. Closing the workbook creates the part file,
 * which is then renamed over the final path. That order means a refusal or a failed cell leaves
 * nothing on disk, and a failed close leaves only a part to remove.
 */
#include "export/WorkbookWriter.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <set>
#include <system_error>
#include <xlsxwriter.h>

namespace zz {

namespace {

constexpr std::size_t MAX_SHEET_NAME = 31; // characters, as libxlsxwriter counts them
constexpr std::size_t MAX_ROWS = 1048576;
constexpr std::size_t MAX_COLUMNS = 16384;
constexpr std::size_t MAX_TEXT = 32767; // bytes, as libxlsxwriter checks a string

bool isContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The first count UTF-8 characters of text.
std::string firstCharacters(const std::string& text, std::size_t count)
{
    // Counts lead bytes and stops at the one that would begin character count + 1, so no character
    // is cut in two. With count 1, "né" (three bytes) stops at byte 1 and gives "n"; with count 2
    // it runs to the end.
    std::size_t end = 0, characters = 0;
    while (end < text.size()) {
        if (!isContinuationByte(text[end]) && characters++ == count)
            break;
        ++end;
    }
    return text.substr(0, end);
}

// Changes A to Z only; the bytes of multi-byte UTF-8 characters lie outside that range and stay
// whole.
std::string lowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The reason to refuse a table before writing, or nothing.
std::string tooLarge(const ExportTable& table, const std::string& sheet)
{
    // A row may be longer than the header, so the widest of them all decides.
    std::size_t width = table.header.size();
    for (const auto& row : table.rows)
        width = std::max(width, row.size());
    // The header takes one row, which leaves 1048575 for data; a table with 1048576 data rows is
    // refused.
    if (table.rows.size() + 1 > MAX_ROWS)
        return "the sheet \"" + sheet + "\" would need " + std::to_string(table.rows.size() + 1)
            + " rows; a sheet holds at most " + std::to_string(MAX_ROWS) + " (the CSV export has no such limit)";
    if (width > MAX_COLUMNS)
        return "the sheet \"" + sheet + "\" would need " + std::to_string(width) + " columns; a sheet holds at most "
            + std::to_string(MAX_COLUMNS) + " (the CSV export has no such limit)";
    const auto longText = [](const ExportCell& cell) {
        const auto* text = std::get_if<std::string>(&cell);
        return text && text->size() > MAX_TEXT;
    };
    for (const auto& text : table.header)
        if (text.size() > MAX_TEXT)
            return "a header of the sheet \"" + sheet + "\" is longer than a cell holds";
    for (const auto& row : table.rows)
        if (std::any_of(row.begin(), row.end(), longText))
            return "a text in the sheet \"" + sheet + "\" is longer than a cell holds (32767 bytes)";
    return {};
}

// Writes one cell; an empty cell is left out.
lxw_error writeCell(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column, const ExportCell& cell)
{
    // One overload per alternative of ExportCell: a new alternative fails to compile here until it
    // has its own.
    struct Visitor
    {
        lxw_worksheet* sheet;
        lxw_row_t row;
        lxw_col_t column;
        lxw_error operator()(std::monostate) const { return LXW_NO_ERROR; }
        // A sheet's numbers are doubles: integers beyond 2^53 lose their last digits there, as in any
        // spreadsheet.
        lxw_error operator()(std::int64_t value) const
        {
            return worksheet_write_number(sheet, row, column, static_cast<double>(value), nullptr);
        }
        lxw_error operator()(double value) const
        {
            // A sheet has no infinities or NaN; the text keeps the value readable.
            if (!std::isfinite(value))
                return worksheet_write_string(sheet, row, column,
                                              std::isnan(value) ? "nan"
                                                  : value > 0   ? "inf"
                                                                : "-inf",
                                              nullptr);
            return worksheet_write_number(sheet, row, column, value, nullptr);
        }
        lxw_error operator()(const std::string& text) const
        {
            // Empty text is treated like an empty cell: nothing is written and the result is
            // success.
            return text.empty() ? LXW_NO_ERROR : worksheet_write_string(sheet, row, column, text.c_str(), nullptr);
        }
    };
    return std::visit(Visitor {sheet, row, column}, cell);
}

// Expects a table that tooLarge has passed: its limits are what keep the casts to the library's
// row and column types from losing digits. The first failing cell ends the table.
lxw_error writeTable(lxw_worksheet* sheet, const ExportTable& table, lxw_format* bold)
{
    // The library's success code is 0, so a nonzero e is a failure.
    for (std::size_t c = 0; c < table.header.size(); ++c)
        if (lxw_error e = worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), table.header[c].c_str(), bold))
            return e;
    // Keeps row 0, the header, in view while scrolling; data row r therefore goes to sheet row r +
    // 1.
    worksheet_freeze_panes(sheet, 1, 0);
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        const auto& row = table.rows[r];
        for (std::size_t c = 0; c < row.size(); ++c)
            if (lxw_error e = writeCell(sheet, static_cast<lxw_row_t>(r + 1), static_cast<lxw_col_t>(c), row[c]))
                return e;
    }
    return LXW_NO_ERROR;
}

// err is an errno value whose system message is appended, or 0 when there is none to add.
std::string libraryReason(lxw_error error, int err)
{
    std::string reason = lxw_strerror(error);
    if (err != 0)
        reason += ": " + std::system_category().message(err);
    return reason;
}

} // namespace

std::string excelSheetName(std::string_view name)
{
    std::string clean;
    for (char c : name)
        clean += std::string_view("[]:*?/\\").find(c) == std::string_view::npos ? c : '_';
    const auto first = clean.find_first_not_of('\'');
    clean = first == std::string::npos ? std::string() : clean.substr(first);
    // The cut comes before the trailing apostrophes are removed because it can itself leave one at
    // the end, as when character 31 is an apostrophe inside a longer name.
    clean = firstCharacters(clean, MAX_SHEET_NAME);
    while (!clean.empty() && clean.back() == '\'')
        clean.pop_back();
    return clean.empty() ? std::string("Sheet") : clean;
}

Status writeWorkbook(const std::string& path, const std::vector<ExportTable>& tables)
{
    std::vector<std::string> names;
    std::set<std::string> taken; // lower case: Excel compares sheet names ignoring case
    for (const ExportTable& table : tables) {
        const std::string base = excelSheetName(table.name);
        std::string name = base;
        // Tries " (2)", " (3)" and so on until the name is free. The base is shortened to make
        // room: 31 characters keep their first 27 before the four of " (2)", so the result is
        // again 31.
        for (int n = 2; taken.count(lowerAscii(name)) != 0; ++n) {
            const std::string suffix = " (" + std::to_string(n) + ")";
            name = firstCharacters(base, MAX_SHEET_NAME - suffix.size()) + suffix;
        }
        taken.insert(lowerAscii(name));
        names.push_back(name);
        // Checked with the final name, so that the message names the sheet as the user would see
        // it.
        if (std::string reason = tooLarge(table, name); !reason.empty())
            return exportWriteError(path, reason);
    }

    const std::string part = partPathFor(path);
    lxw_workbook* workbook = workbook_new(part.c_str());
    if (workbook == nullptr)
        return exportWriteError(path, "the workbook could not be set up (out of memory)");
    lxw_format* bold = workbook_add_format(workbook);
    format_set_bold(bold);
    for (std::size_t i = 0; i < tables.size(); ++i) {
        lxw_worksheet* sheet = workbook_add_worksheet(workbook, names[i].c_str());
        const lxw_error error = sheet == nullptr ? LXW_ERROR_MEMORY_MALLOC_FAILED : writeTable(sheet, tables[i], bold);
        if (error != LXW_NO_ERROR) {
            // The workbook is freed without being closed, so no part file has been created and
            // none needs removing.
            lxw_workbook_free(workbook);
            return exportWriteError(path, libraryReason(error, 0));
        }
    }
    // The file itself is created here, from the whole workbook.
    errno = 0;
    if (const lxw_error error = workbook_close(workbook); error != LXW_NO_ERROR) {
        // Saved at once, since removing the part may change errno; it was zeroed before the close
        // so that an older error is not reported as this one's.
        const int err = errno;
        removePart(part);
        return exportWriteError(path, libraryReason(error, err));
    }
    // workbook_close has also freed the workbook, so only the file is left to deal with.
    return replaceWithPart(part, path);
}

} // namespace zz
