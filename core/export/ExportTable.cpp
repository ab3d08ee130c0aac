/*
 * Turns a run's settings into a two-column table and puts finished export files in place of
 * earlier ones. The table is built row by row in a fixed order, and rows that have no meaning for
 * the mode or the formats are left out, so its length varies from run to run. The file helpers are
 * used in sequence: a writer asks for the part path, fills and closes that file, then has it
 * renamed over the final path. Nothing is kept between calls.
 */
#include "export/ExportTable.h"

#include <filesystem>
#include <system_error>

namespace zz {

namespace {

// Paths are UTF-8 on every system; Windows needs them as wide text.
std::filesystem::path fsPath(const std::string& path)
{
    // On Windows a path built from a plain std::string is read in the system's code page; from a
    // u8string it is read as UTF-8 everywhere.
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

std::string yesNo(bool value)
{
    return value ? "Yes" : "No";
}

std::string corpusFormat(bool frequencyList)
{
    return frequencyList ? "List" : "Raw";
}

// Where a layer is read: a column of a vertical or CoNLL-U file (a number), an attribute of an XML
// token element (text), or the format's own place when neither is set.
ExportCell layerPlace(std::size_t column, const std::string& attribute)
{
    // Columns count from 1, so 0 means unset. A column wins over an attribute: column 3 with
    // attribute "lemma" gives the number 3.
    if (column > 0)
        return static_cast<std::int64_t>(column);
    if (!attribute.empty())
        return attribute;
    return std::string("Default");
}

void addFiles(ExportTable& table, const std::string& what, const std::vector<std::string>& paths)
{
    // The count row is added even for an empty list, as 0. Two target paths give "Target files" 2,
    // then "Target file 1" and "Target file 2".
    table.rows.push_back({what + " files", static_cast<std::int64_t>(paths.size())});
    for (std::size_t i = 0; i < paths.size(); ++i)
        table.rows.push_back({what + " file " + std::to_string(i + 1), paths[i]});
}

} // namespace

ExportTable settingsTable(const AnalysisSettings& s)
{
    const bool reference = s.tabIndex == AnalysisMode::ReferenceCorpus;
    ExportTable table {"Settings", {"Setting", "Value"}, {}};
    auto add = [&table](std::string label, ExportCell value) {
        table.rows.push_back({std::move(label), std::move(value)});
    };
    // The labels are the window's, so that the sheet reads like the settings panel.
    add("Keywords from", std::string(settingLabel(s.tabIndex)));
    add("Target Corpus", corpusFormat(s.useTarCorpusList));
    add("Treat files separately", yesNo(s.useTarFilesSep));
    if (reference) {
        add("Reference Corpus", corpusFormat(s.useRefCorpusList));
        add("Keyness Statistic", std::string(settingLabel(s.keyness_measure)));
        add("Threshold (p-value)", std::string(settingLabel(s.threshold)));
        add("Effect Size Measure", std::string(settingLabel(s.effect_measure)));
        add("Keyness basis", std::string(settingLabel(s.basis)));
        add("Threshold (rank)", s.cutoff);
    }
    add("Norm Freq. (per words)", s.normValue);
    // Zero or a negative size stands for the automatic choice and is shown as text, not as a
    // number.
    if (s.rarefySample > 0)
        add("Sample size (tokens)", s.rarefySample);
    else
        add("Sample size (tokens)", std::string("Automatic"));
    add("Ignore case", yesNo(s.ignoreCase));
    add("Token Def (Regex)", s.tokenDef);
    add("Words", std::string(settingLabel(s.words)));
    add("Unit", std::string(settingLabel(s.unit)));
    add("Target format", std::string(settingLabel(s.targetFormat)));
    if (reference)
        add("Reference format", std::string(settingLabel(s.referenceFormat)));
    // The layer's settings matter only where a corpus is annotated.
    if (hasLayers(s.targetFormat) || (reference && hasLayers(s.referenceFormat))) {
        add("Layer", std::string(settingLabel(s.layers.layer)));
        add("Lemma", layerPlace(s.layers.lemmaColumn, s.layers.lemmaAttribute));
        add("Tag", layerPlace(s.layers.tagColumn, s.layers.tagAttribute));
        add("Token element", s.layers.tokenElement);
        add("Tag separator", s.layers.tagSeparator);
    }
    add("Sort key", std::string(settingLabel(s.sort_section)) + (s.reverse_order ? " (descending)" : " (ascending)"));
    add("Min. range (files)", s.minRange);
    // The optional is tested before it is read; outside the reference mode the row says "None"
    // even when a value is set.
    if (s.minEffect && reference)
        add("Min. effect size", *s.minEffect);
    else
        add("Min. effect size", std::string("None"));
    addFiles(table, "Target", s.tarFilenames);
    if (reference)
        addFiles(table, "Reference", s.refFilenames);
    else
        addFiles(table, "Keyword list", s.keywordFilenames);
    addFiles(table, "Stop-list", s.stopListFilenames);
    return table;
}

std::string partPathFor(const std::string& path)
{
    // The part lies in the same folder as the final file, so the rename stays within one file
    // system and has no data to copy.
    return path + ".part";
}

Error exportWriteError(const std::string& path, const std::string& reason)
{
    return Error {ErrorCode::WriteFailed, "Unable to write export file: " + path, reason};
}

Status replaceWithPart(const std::string& part, const std::string& path)
{
    std::error_code error;
    std::filesystem::rename(fsPath(part), fsPath(path), error);
    if (!error)
        return Ok {};
    // removePart has an error code of its own, so the rename's reason is still in error for the
    // message below.
    removePart(part);
    return exportWriteError(path, error.message());
}

void removePart(const std::string& part)
{
    std::error_code ignored;
    std::filesystem::remove(fsPath(part), ignored);
}

} // namespace zz
