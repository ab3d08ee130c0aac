// The receiver of a run's results, called on the thread that executes the run, in the order the
// results arise. The window's worker turns the calls into queued signals; the batch tool prints.
#pragma once

#include "run/AnalysisTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zz {

class AnalysisObserver
{
public:
    virtual ~AnalysisObserver() = default;

    // How many files the run will report as processed when it completes: the progress total.
    // Called first, once. Optional.
    virtual void progressTotal(std::int64_t files) { (void)files; }
    // A file of any kind is about to be read (after the stop test has let it through). Optional.
    virtual void reading(const std::string& path) { (void)path; }
    // A corpus file has been read and counted, or a target file has been ranked.
    virtual void processed(const std::string& path) = 0;
    // The keyword list has been chosen, before its rows are written: the sizes of the corpora it
    // was chosen from, then how it came about. Optional.
    virtual void totalled(const CorpusTotals& totals) { (void)totals; }
    virtual void selected(const KeywordSelectionCounts& counts) { (void)counts; }
    // A keyword has been written to the keywords log.
    virtual void keyed(const KeywordRow& row) = 0;
    // A target file's keywords, then its measures, have been written to the two ranking logs.
    virtual void filekeyed(const FileKeywordsRow& row) = 0;
    virtual void ranked(const FileRankRow& row) = 0;
    // Every target file has been ranked: the dispersion of each keyword of the keywords log, in its
    // order (written to the dispersion log first, when there is one). Not called when the ranking
    // was stopped or failed. Optional.
    virtual void dispersed(const std::vector<KeywordDispersion>& rows) { (void)rows; }
    // The negative keywords (reference-corpus mode, after the ranking), once their log is written.
    // Optional.
    virtual void negativeKeyed(const std::vector<KeywordRow>& rows) { (void)rows; }
    // Then, when every target file was ranked, the Range and DP of each of them, in their order (a
    // negative keyword absent from the target has a Range of 0 and no DP). Optional.
    virtual void negativeDispersed(const std::vector<KeywordDispersion>& rows) { (void)rows; }
    // Something the user should know that does not stop the run (an input file whose decoded text
    // holds NUL characters), one sentence. Optional.
    virtual void warned(const std::string& text) { (void)text; }
    // With skipUnreadable: a file left out of the run, and why (the description of its failure).
    // Called before progressTotal, once per file. Optional.
    virtual void leftOut(const std::string& path, const std::string& reason)
    {
        (void)path;
        (void)reason;
    }
    // The run failed: description, an empty line, diagnostic detail. At most once, last.
    virtual void errored(const std::string& message) = 0;
};

} // namespace zz
