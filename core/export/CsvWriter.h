// The result tables as CSV files after RFC 4180: fields separated by commas, a field quoted when it
// holds a comma, a double quote, CR or LF, quotes inside doubled, every record ended by CRLF, the
// header as the first record. UTF-8 without a byte-order mark: the RFC's readers and most tools
// (LibreOffice, R, pandas) take it as is, while a mark would stick to the first header field in
// many of them; spreadsheet users who need Excel's own guesswork spared take the workbook instead.
// Written by hand because the format is this small. Pure functions and file writes, safe on any
// thread.
#pragma once

#include "common/Error.h"
#include "export/ExportTable.h"

#include <string>
#include <string_view>
#include <vector>

namespace zz {

// One field, quoted only when it has to be.
std::string csvField(std::string_view text);

// A cell's field: nothing for an empty cell, numbers as the logs write them (plain integers, the
// shortest decimal that reads back as the same double, with "." whatever the locale), text quoted as
// needed.
std::string csvCell(const ExportCell& cell);

// The whole table: the header record, then a record per row, each with as many fields as the
// header (or the row, when longer).
std::string toCsv(const ExportTable& table);

// The file name of a table: its name in lower case, blanks as "_", then ".csv" ("File keywords" gives
// "file_keywords.csv").
std::string csvFileName(std::string_view tableName);

// Writes each table to folder/csvFileName(its name), all or none: the files are written in full
// first and only then put in place, so that a failure leaves the folder as it was. Returns the paths
// written, in the tables' order.
Result<std::vector<std::string>> writeCsvFiles(const std::string& folder, const std::vector<ExportTable>& tables);

} // namespace zz
