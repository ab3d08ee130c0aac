// The result tables as one Excel workbook (.xlsx) through libxlsxwriter: a sheet per table in the
// given order, a bold header row kept in view, numbers as numbers and text as (shared) strings.
// Safe on any thread; one workbook per call.
#pragma once

#include "common/Error.h"
#include "export/ExportTable.h"

#include <string>
#include <string_view>
#include <vector>

namespace zz {

// name as Excel accepts it for a sheet: each of []:*?/\ becomes "_", apostrophes at either end go,
// at most 31 characters, "Sheet" for nothing left.
std::string excelSheetName(std::string_view name);

// Writes the tables to the workbook at path, replacing any file there only once the workbook is
// whole. Sheet names come from excelSheetName, made unique ignoring case by " (2)", " (3)"... A
// table too large for a sheet (more than 1048576 rows with the header, or 16384 columns) or a text
// longer than a cell holds (32767 bytes) is refused before anything is written. Every failure is a
// WriteFailed error naming path.
Status writeWorkbook(const std::string& path, const std::vector<ExportTable>& tables);

} // namespace zz
