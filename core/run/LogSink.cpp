/*
 * Turns the results of a run into tab-separated logs and passes them on to the observer, with the
 * write coming before the report wherever a log is kept. openKeywords() opens the log that
 * writeKeywords() fills and closes, so the two go in that order. For the files of the target
 * corpus, beginRanking() creates and opens the logs, addRankedFile() collects lines in memory
 * blocks, and endRanking() flushes what is left and closes. flushRanking() carries the hard part:
 * it keeps the parallel logs in step when a write fails or the run is stopped, so that they end as
 * if written line by line.
 */
#include "run/LogSink.h"

#include "common/Tuning.h"
#include "logs/NumberFormat.h"
#include "logs/ResultLogs.h"

#include <algorithm>
#include <utility>

namespace zz {

namespace {

const std::string kKeywordsContext = "while writing the keywords log";
const std::string kFileKeywordsContext = "while writing the file-keywords log";
const std::string kStatsContext = "while writing the statistics log";
const std::string kDispersionContext = "while writing the dispersion log";
const std::string kRarefiedContext = "while writing the rarefied log";

// A value that may be missing: empty when it is.
std::string formatOptional(const std::optional<double>& value)
{
    return value ? formatShortest(*value) : std::string();
}

} // namespace

// An empty dispersionLog or rarefiedLog turns that log off. stillRunning is held by reference, so
// the flag must outlive the sink.
LogSink::LogSink(std::string keywordsLog, std::string fileKeywordsLog, std::string statsLog, AnalysisObserver& observer,
                 const std::atomic<bool>& stillRunning, std::string dispersionLog, std::string rarefiedLog)
    : m_keywordsLog(std::move(keywordsLog))
    , m_fileKeywordsLog(std::move(fileKeywordsLog))
    , m_statsLog(std::move(statsLog))
    , m_dispersionLog(std::move(dispersionLog))
    , m_rarefiedLog(std::move(rarefiedLog))
    , m_observer(observer)
    , m_stillRunning(stillRunning)
{ }

Status LogSink::openKeywords()
{
    if (Status s = m_keywords.open(m_keywordsLog); !s)
        return inContext(std::move(s).error(), kKeywordsContext);
    // Just the header goes in here; writeDispersion() appends the rows later, so this call must
    // come before it.
    if (!m_dispersionLog.empty()) {
        if (Status s = LogFile::create(m_dispersionLog, "Keyword\tRange\tDP"); !s)
            return inContext(std::move(s).error(), kDispersionContext);
    }
    return Ok {};
}

// The rows are gathered into one text and written at once. The observer receives them after the
// log is closed, so a failed write reports nothing; with no log path it receives them all the
// same.
Status LogSink::writeDispersion(const std::vector<KeywordDispersion>& rows)
{
    if (!m_dispersionLog.empty()) {
        std::string text;
        for (const KeywordDispersion& row : rows) {
            text += row.keyword;
            text += '\t';
            text += formatInteger(row.range);
            text += '\t';
            text += formatOptional(row.dp);
            text += '\n';
        }
        LogFile log;
        Status written = log.openForAppending(m_dispersionLog);
        // Each step runs only if the one before succeeded, so written ends up holding the first
        // failure.
        if (written)
            written = log.writeLines(text);
        if (written)
            written = log.close();
        if (!written)
            return inContext(std::move(written).error(), kDispersionContext);
    }
    m_observer.dispersed(rows);
    return Ok {};
}

Status LogSink::writeNegativeKeywords(const std::string& path, const std::vector<KeywordRow>& rows)
{
    if (!path.empty()) {
        std::string text;
        for (const KeywordRow& row : rows) {
            text += row.keyword;
            text += '\t';
            text += formatInteger(row.freq);
            text += '\t';
            // A row without a reference frequency is written as 0, which keeps the number of
            // columns constant.
            text += formatInteger(row.refFreq.value_or(0));
            // Keyness and effect each hold either a double or a 64-bit integer, and the type held
            // picks the formatting.
            for (const KeywordValue& value : {row.keyness, row.effect}) {
                text += '\t';
                text += std::holds_alternative<double>(value) ? formatShortest(std::get<double>(value))
                                                              : formatInteger(std::get<std::int64_t>(value));
            }
            text += '\n';
        }
        Status written = LogFile::create(path, kNegativeKeywordsHeader);
        LogFile log;
        if (written)
            written = log.openForAppending(path);
        if (written)
            written = log.writeLines(text);
        if (written)
            written = log.close();
        if (!written)
            return inContext(std::move(written).error(), "while writing the negative keywords log");
    }
    m_observer.negativeKeyed(rows);
    return Ok {};
}

// Writes the rows in blocks of kLinesPerWrite lines, to save a write per row, yet reports them one
// by one. Closes the log at the end, so it serves one call per openKeywords().
Status LogSink::writeKeywords(const std::vector<KeywordRow>& rows)
{
    std::string text;
    // Writes the block of rows [from, to), reporting each row whose line is in the file.
    auto flush = [&](std::size_t from, std::size_t to) -> Status {
        std::size_t written = 0;
        Status status = m_keywords.writeLines(text, &written);
        // Runs even when the write failed: with from 4 and written 3, rows 4, 5 and 6 are reported
        // before the failure is returned.
        for (std::size_t k = from; k < from + written && k < to; ++k)
            m_observer.keyed(rows[k]);
        text.clear();
        return status;
    };
    std::size_t blockStart = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const KeywordRow& row = rows[i];
        text += row.keyword;
        // The frequency is wrapped as a KeywordValue so that one loop can format all three
        // columns.
        for (const KeywordValue& value : {KeywordValue(row.freq), row.keyness, row.effect}) {
            text += '\t';
            text += std::holds_alternative<double>(value) ? formatShortest(std::get<double>(value))
                                                          : formatInteger(std::get<std::int64_t>(value));
        }
        text += '\n';
        // i + 1 - blockStart is the number of lines waiting in text. Were the limit 3, the first
        // flush would come at i = 2 and the next block would start at row 3.
        if (i + 1 - blockStart == tuning::kLinesPerWrite) {
            if (Status s = flush(blockStart, i + 1); !s)
                return inContext(std::move(s).error(), kKeywordsContext);
            blockStart = i + 1;
        }
    }
    // The last, shorter block. It is empty when there are no rows or their number is a multiple of
    // the block size, and then no row is reported.
    if (Status s = flush(blockStart, rows.size()); !s)
        return inContext(std::move(s).error(), kKeywordsContext);
    if (Status s = m_keywords.close(); !s)
        return inContext(std::move(s).error(), kKeywordsContext);
    return Ok {};
}

// Reads the list that beginRanking() stored, so it must not be called before it.
std::string LogSink::rankingContext(std::size_t index) const
{
    return fileContext("ranking", "target", index, m_files->size(), (*m_files)[index]);
}

Status LogSink::beginRanking(const std::vector<std::string>& files)
{
    // Only the address is kept: the caller's list must stay alive and unchanged until the ranking
    // ends.
    m_files = &files;
    m_rankedFiles = 0;
    if (Status s = LogFile::create(m_fileKeywordsLog, "Word\tKeywords"); !s)
        return inContext(std::move(s).error(), kFileKeywordsContext);
    if (Status s
        = LogFile::create(m_statsLog, "File\tKeyTypes\tKeyTokens\tNormKeyTypes\tNormKeyTokens\tAllTypes\tAllTokens");
        !s)
        return inContext(std::move(s).error(), kStatsContext);
    if (!m_rarefiedLog.empty()) {
        if (Status s = LogFile::create(m_rarefiedLog, "File\tRarefiedKeyTypes\tRarefiedTypes"); !s)
            return inContext(std::move(s).error(), kRarefiedContext);
    }
    if (Status s = m_fileKeywordsOut.openForAppending(m_fileKeywordsLog); !s)
        return inContext(std::move(s).error(), kFileKeywordsContext);
    if (Status s = m_statsOut.openForAppending(m_statsLog); !s)
        return inContext(std::move(s).error(), kStatsContext);
    if (!m_rarefiedLog.empty()) {
        if (Status s = m_rarefiedOut.openForAppending(m_rarefiedLog); !s)
            return inContext(std::move(s).error(), kRarefiedContext);
    }
    return Ok {};
}

// Adds the file's line to each block and queues its rows for the observer. Nothing is reported
// until flushRanking() has written the lines.
Status LogSink::addRankedFile(std::size_t index, bool announced, FileKeywordsRow keywordsRow, FileRankRow rankRow)
{
    m_keywordsBlock += keywordsRow.file.baseName;
    m_keywordsBlock += '\t';
    for (std::size_t k = 0; k < keywordsRow.keywords.size(); ++k) {
        if (k > 0)
            m_keywordsBlock += '\t';
        m_keywordsBlock += keywordsRow.keywords[k];
    }
    m_keywordsBlock += '\n';
    m_statsBlock += rankRow.file.baseName;
    for (const std::string& field :
         {formatInteger(rankRow.keyTypes), formatInteger(rankRow.keyTokens), formatFixed1(rankRow.normKeyTypes),
          formatFixed1(rankRow.normKeyTokens), formatInteger(rankRow.allTypes), formatInteger(rankRow.allTokens)}) {
        m_statsBlock += '\t';
        m_statsBlock += field;
    }
    m_statsBlock += '\n';
    if (!m_rarefiedLog.empty()) {
        m_rarefiedBlock += rankRow.file.baseName;
        m_rarefiedBlock += '\t';
        m_rarefiedBlock += formatOptional(rankRow.rarefiedKeyTypes);
        m_rarefiedBlock += '\t';
        m_rarefiedBlock += formatOptional(rankRow.rarefiedTypes);
        m_rarefiedBlock += '\n';
    }
    // The block sizes are taken after the file's lines were added, so they mark where its lines
    // end, counted from the start of the block. Keywords lines of 10 and 15 bytes give keywordsEnd
    // 10 and 25.
    m_pending.push_back(Pending {index, announced, std::move(keywordsRow), std::move(rankRow), m_keywordsBlock.size(),
                                 m_statsBlock.size(), m_rarefiedBlock.size()});
    // A file already announced is flushed at once, along with those waiting; otherwise files wait
    // until a block is full.
    if (announced || m_pending.size() >= tuning::kLinesPerWrite)
        return flushRanking();
    return Ok {};
}

// Writes the keywords lines, then the statistics lines, then reports the files, then writes the
// rarefied lines. Whatever the outcome, the queue and the blocks are emptied.
Status LogSink::flushRanking()
{
    if (m_pending.empty())
        return Ok {};
    std::size_t keywordLines = 0, statsLines = 0;
    // The sizes before the write turn an offset in a block into a position in the file for
    // truncate(). A negative size rules truncation out.
    const long long keywordsBefore = m_fileKeywordsOut.size(), statsBefore = m_statsOut.size();
    Status wroteKeywords = m_fileKeywordsOut.writeLines(m_keywordsBlock, &keywordLines);
    // The statistics lines of the files whose keywords line is in.
    const std::size_t statsBytes = keywordLines == 0 ? 0 : m_pending[keywordLines - 1].statsEnd;
    Status wroteStats = m_statsOut.writeLines(std::string_view(m_statsBlock).substr(0, statsBytes), &statsLines);
    // As line by line, no keywords line stays after that of the file whose statistics failed.
    if (!wroteStats && keywordsBefore >= 0 && statsLines + 1 < keywordLines)
        (void)m_fileKeywordsOut.truncate(keywordsBefore + static_cast<long long>(m_pending[statsLines].keywordsEnd));
    // Files with a line in both logs. If 5 keywords lines went in but statistics failed after 2,
    // the keywords log is cut back to 3 lines and whole is 2: the third file has its keywords line
    // but no statistics.
    const std::size_t whole = std::min(keywordLines, statsLines);
    std::size_t reported = whole;
    auto announceIfNot = [&](const Pending& p) {
        if (!p.announced)
            announce((*m_files)[p.index]);
    };
    for (std::size_t k = 0; k < whole; ++k) {
        announceIfNot(m_pending[k]);
        m_observer.filekeyed(m_pending[k].keywordsRow);
        m_observer.ranked(m_pending[k].rankRow);
        m_observer.processed((*m_files)[m_pending[k].index]);
        ++m_rankedFiles;
        // Nothing needs undoing after the last queued file, hence the second condition. A stop
        // seen at k = 1 of 4 leaves two lines in each log and reported at 2.
        if (!m_stillRunning.load() && k + 1 < m_pending.size()) {
            // Stopped between files: the logs end with this one, as when written line by line.
            if (keywordsBefore >= 0 && k + 1 < keywordLines)
                (void)m_fileKeywordsOut.truncate(keywordsBefore + static_cast<long long>(m_pending[k].keywordsEnd));
            if (statsBefore >= 0 && k + 1 < statsLines)
                (void)m_statsOut.truncate(statsBefore + static_cast<long long>(m_pending[k].statsEnd));
            // A failure can only concern a file after the stop, which counts as never reached, so
            // it is dropped.
            wroteKeywords = Ok {};
            wroteStats = Ok {};
            reported = k + 1;
            break;
        }
    }
    // The rarefied lines of the files reported, after theirs in the other two logs.
    Status wroteRarefied = Ok {};
    std::size_t rarefiedLines = 0;
    if (!m_rarefiedLog.empty() && reported > 0)
        wroteRarefied = m_rarefiedOut.writeLines(
            std::string_view(m_rarefiedBlock).substr(0, m_pending[reported - 1].rarefiedEnd), &rarefiedLines);
    Status status = Ok {};
    // Statistics are checked first because they are written just for files whose keywords line is
    // in, so their failure belongs to the earlier file. That file is still reported as filekeyed,
    // but not as ranked or processed.
    if (!wroteStats) {
        announceIfNot(m_pending[whole]);
        m_observer.filekeyed(m_pending[whole].keywordsRow);
        status = inContext(std::move(wroteStats).error(), rankingContext(m_pending[whole].index));
    } else if (!wroteKeywords) {
        announceIfNot(m_pending[whole]);
        status = inContext(std::move(wroteKeywords).error(), rankingContext(m_pending[whole].index));
    } else if (!wroteRarefied) {
        // rarefiedLines counts the lines that went in, so it is also the index of the first file
        // without one. By now that file has been reported as processed.
        status = inContext(std::move(wroteRarefied).error(), rankingContext(m_pending[rarefiedLines].index));
    }
    // Blocks and queue are cleared together, since the stored offsets are valid only for the
    // blocks they were measured in.
    m_pending.clear();
    m_keywordsBlock.clear();
    m_statsBlock.clear();
    m_rarefiedBlock.clear();
    return status;
}

Status LogSink::endRanking()
{
    if (Status s = flushRanking(); !s)
        return s;
    if (Status s = m_fileKeywordsOut.close(); !s)
        return inContext(std::move(s).error(), kFileKeywordsContext);
    if (Status s = m_statsOut.close(); !s)
        return inContext(std::move(s).error(), kStatsContext);
    if (!m_rarefiedLog.empty()) {
        if (Status s = m_rarefiedOut.close(); !s)
            return inContext(std::move(s).error(), kRarefiedContext);
    }
    return Ok {};
}

} // namespace zz
