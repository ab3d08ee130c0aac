// The output of a run: writes the three logs and passes each row on to the observer only once its
// lines are in the file, so that what the window shows is never ahead of what the logs hold.
// Used on the run's thread.
#pragma once

#include "common/Error.h"
#include "logs/LogFile.h"
#include "run/AnalysisObserver.h"
#include "run/AnalysisTypes.h"

#include <atomic>
#include <string>
#include <vector>

namespace zz {

class LogSink
{
public:
    // The paths are those of the keywords, file-keywords and statistics logs, and of the
    // dispersion and rarefied logs beside them (an empty path: no such log); observer and
    // stillRunning must outlive the sink.
    LogSink(std::string keywordsLog, std::string fileKeywordsLog, std::string statsLog, AnalysisObserver& observer,
            const std::atomic<bool>& stillRunning, std::string dispersionLog = {}, std::string rarefiedLog = {});

    // The keywords log. openKeywords() creates or empties it, and the dispersion log with its
    // header line; writeKeywords() writes a line per row and reports each row (keyed) once its
    // line is in the file, then closes the log. On a write failure the rows before it are reported
    // and the log holds exactly their lines.
    Status openKeywords();
    Status writeKeywords(const std::vector<KeywordRow>& rows);
    // The negative keywords log (when it has a path): a header line and a line per row, then the
    // report (negativeKeyed).
    Status writeNegativeKeywords(const std::string& path, const std::vector<KeywordRow>& rows);
    // The dispersion log: a line per row, in the keywords log's order, then the report (dispersed).
    Status writeDispersion(const std::vector<KeywordDispersion>& rows);

    // The file-keywords and statistics logs, for the target files files. beginRanking() creates
    // both with their header lines and keeps them open. addRankedFile() takes a file's rows (file
    // number index): their lines go to the logs in blocks, and the file is reported (filekeyed,
    // ranked, processed) once both its lines are in, and only then; its rarefied measures follow
    // in the rarefied log. announced says whether the
    // file's reading was reported already; if not, it is reported just before its rows. A file
    // that was read for the ranking is written and reported at once, so that the next one is
    // announced after it. endRanking() writes what is left and closes both logs.
    //
    // A stop between files leaves the logs ending with the last file reported, as when they are
    // written line by line. A write failure reports the files whose lines are both in, leaves no
    // line of a later file (a file-keywords line whose statistics line failed gets its filekeyed),
    // and fails in the context of the file that failed.
    Status beginRanking(const std::vector<std::string>& files);
    Status addRankedFile(std::size_t index, bool announced, FileKeywordsRow keywordsRow, FileRankRow rankRow);
    Status flushRanking();
    Status endRanking();

    // How many files of the ranking have been written and reported.
    std::size_t rankedFiles() const { return m_rankedFiles; }

    // Reports that a file of the ranking is about to be read.
    void announce(const std::string& path) { m_observer.reading(path); }

private:
    struct Pending
    {
        std::size_t index;
        bool announced;
        FileKeywordsRow keywordsRow;
        FileRankRow rankRow;
        std::size_t keywordsEnd; // where its line ends in m_keywordsBlock
        std::size_t statsEnd; // and in m_statsBlock
        std::size_t rarefiedEnd; // and in m_rarefiedBlock
    };
    std::string rankingContext(std::size_t index) const;

    std::string m_keywordsLog, m_fileKeywordsLog, m_statsLog, m_dispersionLog, m_rarefiedLog;
    AnalysisObserver& m_observer;
    const std::atomic<bool>& m_stillRunning;

    LogFile m_keywords;
    const std::vector<std::string>* m_files = nullptr;
    LogFile m_fileKeywordsOut, m_statsOut, m_rarefiedOut;
    std::vector<Pending> m_pending;
    std::size_t m_rankedFiles = 0;
    std::string m_keywordsBlock, m_statsBlock, m_rarefiedBlock;
};

} // namespace zz
