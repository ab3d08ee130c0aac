#include "run/Analysis.h"

#include "counting/CorpusReader.h"
#include "run/CorpusCounting.h"
#include "run/LogSink.h"
#include "run/Ranking.h"
#include "statistics/KeywordSelection.h"
#include "statistics/Scoring.h"

#include <algorithm>
#include <exception>
#include <new>
#include <thread>
#include <utility>

namespace zz {

namespace {

class NullObserver final : public AnalysisObserver
{
public:
    void processed(const std::string&) override { }
    void keyed(const KeywordRow&) override { }
    void filekeyed(const FileKeywordsRow&) override { }
    void ranked(const FileRankRow&) override { }
    void errored(const std::string&) override { }
};

NullObserver g_nullObserver;

} // namespace

Analysis::Analysis(AnalysisSettings settings)
    : m_settings(std::move(settings))
    , m_observer(&g_nullObserver)
{ }

Analysis::~Analysis() = default;

std::int64_t Analysis::progressTotal(const AnalysisSettings& settings)
{
    const auto targets = static_cast<std::int64_t>(settings.tarFilenames.size());
    if (settings.tabIndex == AnalysisMode::KeywordList)
        return 2 * targets;
    return static_cast<std::int64_t>(settings.refFilenames.size()) + 2 * targets;
}

void Analysis::setObserver(AnalysisObserver& observer)
{
    m_observer = &observer;
    m_sink.reset(); // it reports to the observer it was made with
}

unsigned Analysis::workerThreads() const
{
    if (m_threads > 0)
        return m_threads;
    return std::max(1u, std::thread::hardware_concurrency());
}

const Tokenizer& Analysis::tokenizer()
{
    if (!m_tokenizer)
        m_tokenizer.emplace(m_settings.tokenDef, m_settings.ignoreCase);
    return *m_tokenizer;
}

CorpusCounting& Analysis::counting()
{
    if (!m_counting) {
        m_counting = std::make_unique<CorpusCounting>(tokenizer(), workerThreads(), m_timings);
        m_counting->setKeepBudget(m_keepBudget);
    }
    return *m_counting;
}

LogSink& Analysis::sink()
{
    if (!m_sink)
        m_sink = std::make_unique<LogSink>(m_settings.loggerKeywordsFile, m_settings.loggerFileKeywordsFile,
                                           m_settings.loggerStatsFile, *m_observer, stillRunning);
    return *m_sink;
}

void Analysis::run(AnalysisObserver& observer)
{
    setObserver(observer);
    observer.progressTotal(progressTotal(m_settings));
    std::string message;
    // Failures come back as values; an exception here is a resource failure (memory above all)
    // that must end the run through the same path rather than take the process down.
    try {
        Status status = runSteps();
        if (!status)
            message = status.error().message();
    } catch (const std::bad_alloc&) {
        message = "Not enough memory to complete the analysis\n\n" + m_where;
    } catch (const std::exception& e) {
        message = std::string("The analysis failed: ") + e.what() + "\n\n" + m_where;
    }
    if (m_counting)
        m_counting->release(); // the reading buffers of the largest files read
    m_sink.reset();
    if (!message.empty())
        observer.errored(message);
    m_observer = &g_nullObserver; // the observer need not outlive the run
}

Status Analysis::runSteps()
{
    if (Status s = checkSettings(m_settings); !s)
        return s;
    m_where = "while compiling the token definition";
    tokenizer();
    if (m_settings.tabIndex == AnalysisMode::KeywordList) {
        if (Status s = readKeywordFiles(); !s)
            return s;
        if (Status s = readTargetCorpus(); !s)
            return s;
        if (Status s = outputKeywordsFromKeywordFile(); !s)
            return s;
        return rankTexts();
    }
    if (Status s = readReferenceCorpus(); !s)
        return s;
    if (Status s = readTargetCorpus(); !s)
        return s;
    if (!m_settings.useTarFilesSep) {
        if (Status s = scorePass("while scoring the target corpus"); !s)
            return s;
    }
    if (Status s = outputKeywords(); !s)
        return s;
    return rankTexts();
}

Status Analysis::readReferenceCorpus()
{
    return counting().read({m_settings.refFilenames, "reference", m_settings.useRefCorpusList}, refTypes,
                           &refTokenCount, stillRunning, *m_observer, m_where);
}

Status Analysis::readTargetCorpus()
{
    const CorpusCounting::Corpus target {m_settings.tarFilenames, "target", m_settings.useTarCorpusList, true};
    if (m_settings.tabIndex == AnalysisMode::KeywordList)
        return counting().read(target, tarTypes, nullptr, stillRunning, *m_observer, m_where);
    if (!m_settings.useTarFilesSep)
        return counting().read(target, tarTypes, &tarTokenCount, stillRunning, *m_observer, m_where);
    // "Treat files separately": the files read so far scored after each file, the threshold
    // converted anew for each pass.
    return counting().read(target, tarTypes, &tarTokenCount, stillRunning, *m_observer, m_where, [this](std::size_t i) {
        m_threshold.reset();
        return scorePass("while scoring the target corpus after target file " + std::to_string(i + 1) + " of "
                         + std::to_string(m_settings.tarFilenames.size()));
    });
}

Status Analysis::readKeywordFiles()
{
    const auto& files = m_settings.keywordFilenames;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!stillRunning.load())
            break;
        m_where = fileContext("reading", "keyword-list", i, files.size(), files[i]);
        m_observer->reading(files[i]);
        TypeCounts keywordsOfFile;
        Result<std::size_t> read = readKeywordFile(files[i], tokenizer(), keywordsOfFile, &stillRunning);
        // As with corpus files, a stop that came while the file was read gives it up.
        if (!stillRunning.load())
            break;
        if (!read)
            return inContext(std::move(read).error(), m_where);
        if (Status s = mergeCounts(m_keywordMap, keywordsOfFile); !s)
            return inContext(std::move(s).error(), m_where);
    }
    return Ok {};
}

Status Analysis::scorePass(const std::string& where)
{
    m_where = where;
    StageClock clock(m_timings);
    Status status = [&]() -> Status {
        if (Status s = setkeywordThreshold(); !s)
            return inContext(std::move(s).error(),
                             where + ", converting the threshold \"" + std::string(settingLabel(m_settings.threshold))
                                 + "\"");
        if (Status s = calcKeyness(); !s)
            return inContext(std::move(s).error(), where);
        if (Status s = calcEffect(); !s)
            return inContext(std::move(s).error(), where);
        return Ok {};
    }();
    clock.lap(Stage::Score);
    if (!status)
        return explainEmptyCorpus(std::move(status).error());
    return status;
}

Error Analysis::explainEmptyCorpus(Error error) const
{
    const bool noTarget = tarTokenCount == 0, noReference = refTokenCount == 0;
    if (error.code != ErrorCode::DivisionByZero || !(noTarget || noReference))
        return error;
    std::string why;
    if (!stillRunning.load())
        why = noTarget ? "the run was stopped before a target file was read"
                       : "the run was stopped before a reference file was read";
    else
        why = std::string("no text of its files matches the token definition")
            + (m_settings.ignoreCase ? " once \"Ignore case\" has lower-cased it" : "") + ", or its files are empty";
    error.detail = error.description + "\n" + error.detail;
    error.description = std::string(noTarget ? "The target corpus" : "The reference corpus")
        + " has no tokens, so keyness cannot be computed: " + why + ".";
    return error;
}

Status Analysis::setkeywordThreshold()
{
    Result<std::optional<double>> critical = keywordThreshold(m_settings.threshold, tarTypes.size());
    if (!critical)
        return std::move(critical).error();
    m_threshold = *critical;
    return Ok {};
}

Status Analysis::calcKeyness()
{
    if (!m_threshold) {
        if (Status s = setkeywordThreshold(); !s)
            return s;
    }
    return zz::calcKeyness(tarTypes, refTypes, tarTokenCount, refTokenCount, m_settings.keyness_measure, *m_threshold,
                           keywords, workerThreads());
}

Status Analysis::calcEffect()
{
    return zz::calcEffect(tarTypes, refTypes, tarTokenCount, refTokenCount, m_settings.effect_measure, keywords,
                          effectSizes);
}

Status Analysis::outputKeywords()
{
    m_where = "while writing the keywords log";
    StageClock clock(m_timings);
    // Emptied before anything is sorted, so the log is empty also when no keyword follows.
    if (Status s = sink().openKeywords(); !s)
        return s;
    const std::vector<KeywordRow> rows = selectKeywords(tarTypes, keywords, effectSizes, m_settings.sort_section,
                                                        m_settings.reverse_order, m_settings.cutoff);
    Status written = sink().writeKeywords(rows);
    if (written) {
        OrderedMap<double> output;
        for (const KeywordRow& row : rows)
            output.set(row.keyword, std::get<double>(row.keyness));
        keywords = std::move(output);
    }
    clock.lap(Stage::Output);
    return written;
}

Status Analysis::outputKeywordsFromKeywordFile()
{
    m_where = "while writing the keywords log";
    StageClock clock(m_timings);
    if (Status s = sink().openKeywords(); !s)
        return s;
    Status written = sink().writeKeywords(listedKeywords(m_keywordMap, tarTypes));
    if (written) {
        // Only the keys and their order matter from here on.
        keywords.clear();
        for (const auto& [keyword, occurrences] : m_keywordMap)
            keywords.set(keyword, static_cast<double>(occurrences));
    }
    clock.lap(Stage::Output);
    return written;
}

Status Analysis::rankTexts()
{
    m_where = "while writing the file-keywords log";
    const auto& files = m_settings.tarFilenames;
    if (Status s = sink().beginRanking(files); !s)
        return s;
    static const std::vector<KeptFile> kNothingKept;
    const unsigned threads = workerThreads();
    const Ranking::Target target {files, m_settings.useTarCorpusList, m_settings.normValue, tarTypes,
                                  m_counting ? m_counting->kept() : kNothingKept};
    Ranking ranking(tokenizer(), threads, counting().scratch(threads), m_timings);
    return ranking.rank(target, keywords, sink(), stillRunning, m_where);
}

} // namespace zz
