// Helpers shared by the analysis tests: a scratch folder, a recording observer and fixture paths.
#pragma once

#include "TestConfig.h"
#include "run/AnalysisObserver.h"
#include "settings/AnalysisSettings.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

inline std::string dataPath(const std::string& relative)
{
    return std::string(ZIZEZIR_TEST_DATA_DIR) + "/analysis/" + relative;
}

inline std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeAll(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

// The text with {0} replaced by path. Out of line: GCC 12 under the sanitizers miscompiled the
// inline find-and-replace (it replaced at npos).
[[gnu::noinline]] inline std::string withPath(std::string text, const std::string& path)
{
    const std::size_t at = text.find("{0}");
    return at == std::string::npos ? text : text.replace(at, 3, path);
}

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempDir
{
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zizezir-test-XXXXXX").string();
        m_path = mkdtemp(pattern.data());
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Settings with the six logs in dir and everything else at the window's defaults.
inline zz::AnalysisSettings settingsIn(const TempDir& dir)
{
    zz::AnalysisSettings s;
    s.loggerKeywordsFile = dir.file("logger_keywords.txt");
    s.loggerFileKeywordsFile = dir.file("logger_file_keywords.txt");
    s.loggerStatsFile = dir.file("logger_stats.txt");
    s.loggerDispersionFile = dir.file("logger_dispersion.txt");
    s.loggerRarefiedFile = dir.file("logger_rarefied.txt");
    s.loggerNegativeKeywordsFile = dir.file("logger_negative_keywords.txt");
    return s;
}

// Records every report as "kind:subject" (subject: path, keyword or base name) plus the rows, and
// lets a test act at a chosen report (to stop the run at a precise moment).
class RecordingObserver : public zz::AnalysisObserver
{
public:
    void reading(const std::string& path) override { note("reading:" + path); }
    void processed(const std::string& path) override { note("processed:" + path); }
    void totalled(const zz::CorpusTotals& t) override
    {
        totals.push_back(t);
        note("totalled");
    }
    void selected(const zz::KeywordSelectionCounts& counts) override
    {
        selections.push_back(counts);
        note("selected");
    }
    void dispersed(const std::vector<zz::KeywordDispersion>& rows) override
    {
        dispersionRows.push_back(rows);
        note("dispersed");
    }
    void keyed(const zz::KeywordRow& row) override
    {
        keywordRows.push_back(row);
        note("keyed:" + row.keyword);
    }
    void filekeyed(const zz::FileKeywordsRow& row) override
    {
        fileKeywordRows.push_back(row);
        note("filekeyed:" + row.file.baseName);
    }
    void ranked(const zz::FileRankRow& row) override
    {
        rankRows.push_back(row);
        note("ranked:" + row.file.baseName);
    }
    // Not events: the order of the other reports stays as it was.
    void warned(const std::string& text) override { warnings.push_back(text); }
    void negativeKeyed(const std::vector<zz::KeywordRow>& rows) override { negativeRows.push_back(rows); }
    void negativeDispersed(const std::vector<zz::KeywordDispersion>& rows) override
    {
        negativeDispersionRows.push_back(rows);
    }
    void leftOut(const std::string& path, const std::string& reason) override
    {
        note("leftOut:" + path + ": " + reason);
    }
    void errored(const std::string& message) override
    {
        errors.push_back(message);
        note("errored");
    }

    // Events of one kind, without the kind.
    std::vector<std::string> subjects(const std::string& kind) const
    {
        std::vector<std::string> out;
        for (const std::string& e : events)
            if (e.rfind(kind + ":", 0) == 0)
                out.push_back(e.substr(kind.size() + 1));
        return out;
    }

    std::vector<std::string> events;
    std::vector<zz::KeywordRow> keywordRows;
    std::vector<zz::FileKeywordsRow> fileKeywordRows;
    std::vector<zz::FileRankRow> rankRows;
    std::vector<zz::CorpusTotals> totals;
    std::vector<zz::KeywordSelectionCounts> selections;
    std::vector<std::vector<zz::KeywordDispersion>> dispersionRows; // one entry per report
    std::vector<std::string> warnings;
    std::vector<std::vector<zz::KeywordRow>> negativeRows; // one entry per report
    std::vector<std::vector<zz::KeywordDispersion>> negativeDispersionRows; // one entry per report
    std::vector<std::string> errors;
    std::function<void(const std::string& event)> onEvent;

private:
    void note(const std::string& event)
    {
        events.push_back(event);
        if (onEvent)
            onEvent(event);
    }
};

} // namespace testsupport
