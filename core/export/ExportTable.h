// The result tables as plain data for the export files, and what every export file shares: the
// settings of the run as a table of labels and values, and writing a file whole or not at all.
// No Qt: the window hands its tables over in this shape. Plain values and functions, safe on any
// thread.
#pragma once

#include "common/Error.h"
#include "settings/AnalysisSettings.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace zz {

// A cell as the table holds it: nothing, a whole number, a real number or text (UTF-8).
using ExportCell = std::variant<std::monostate, std::int64_t, double, std::string>;

struct ExportTable
{
    std::string name; // "Ranking", "File keywords": the sheet's name, and the CSV file's after csvFileName
    std::vector<std::string> header;
    std::vector<std::vector<ExportCell>> rows; // a row may be shorter than the header: its last cells are empty
};

// The table "Settings" of a run: a row per setting with the window's label and the value as the
// window shows it (labels from the settings tables, numbers as numbers), then the number of files of
// each input the run read and their paths.
ExportTable settingsTable(const AnalysisSettings& settings);

// Every export file is written under a temporary name beside its final one and renamed over it once
// whole, so that a failure leaves no half-written file and an earlier file of the name as it was.
std::string partPathFor(const std::string& path);
// Renames part to path (replacing path) or, on failure, removes part and says why, naming path.
Status replaceWithPart(const std::string& part, const std::string& path);
// Removes a part file that is not to be kept; a missing one is no error.
void removePart(const std::string& part);
// The failure to write one export file: WriteFailed, the path in the description, the reason as
// detail.
Error exportWriteError(const std::string& path, const std::string& reason);

} // namespace zz
