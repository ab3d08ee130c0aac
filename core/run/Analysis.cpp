#include "run/Analysis.h"

#include "counting/CorpusReader.h"
#include "documents/DocumentText.h"
#include "formats/MarkupText.h"
#include "manifest/RunManifest.h"
#include "run/CorpusCounting.h"
#include "run/LogSink.h"
#include "run/Ranking.h"
#include "statistics/Dispersion.h"
#include "statistics/NegativeKeywords.h"
#include "statistics/Scoring.h"
#include "text/TextDecoding.h"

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
    , m_targetFormat {m_settings.targetFormat, m_settings.layers}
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
        m_tokenizer.emplace(makeTokenizer(tokenRules(m_settings)));
    return *m_tokenizer;
}

CorpusCounting& Analysis::counting()
{
    if (!m_counting) {
        m_counting = std::make_unique<CorpusCounting>(tokenizer(), workerThreads(), m_timings);
        m_counting->setKeepBudget(m_keepBudget);
        m_counting->setPieceBytes(m_pieceBytes);
    }
    return *m_counting;
}

LogSink& Analysis::sink()
{
    if (!m_sink)
        m_sink = std::make_unique<LogSink>(m_settings.loggerKeywordsFile, m_settings.loggerFileKeywordsFile,
                                           m_settings.loggerStatsFile, *m_observer, stillRunning,
                                           m_settings.loggerDispersionFile, m_settings.loggerRarefiedFile);
    return *m_sink;
}

void Analysis::run(AnalysisObserver& observer)
{
    const auto started = std::chrono::system_clock::now();
    setObserver(observer);
    if (m_settings.skipUnreadable)
        leaveOutUnreadable(observer);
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
    if (collectFacts()) {
        const std::pair<const std::vector<std::string>*, const std::vector<FileFacts>*> read[]
            = {{&m_settings.refFilenames, &m_referenceFacts},
               {&m_settings.tarFilenames, &m_targetFacts},
               {&m_settings.keywordFilenames, &m_keywordFacts}};
        // A failed run's one message is its account: a file that failed to decode may have shown NULs
        // in the pieces read before, which say nothing of its encoding.
        for (const auto& [paths, facts] : read)
            for (std::size_t i = 0; message.empty() && i < facts->size() && i < paths->size(); ++i)
                if ((*facts)[i].holdsNul)
                    observer.warned("The text of " + (*paths)[i]
                                    + " holds NUL characters: it is most likely UTF-16 without a byte-order mark, "
                                      "which is read as single letters.");
        if (message.empty()) {
            RunRecord inputs;
            inputs.settings = m_settings;
            inputs.inputs = manifestInputs();
            for (const std::string& warning : unicodeWordsWarnings(inputs))
                observer.warned(warning);
        }
        const std::string outcome = !message.empty() ? "failed" : (stillRunning.load() ? "finished" : "stopped");
        try {
            // A run that failed keeps its own message; otherwise a manifest that cannot be written is
            // the run's failure, as a log that cannot be written is.
            if (Status written = writeManifest(started, outcome, message); !written && message.empty())
                message = written.error().message();
        } catch (const std::exception& e) {
            if (message.empty())
                message = std::string("The analysis failed: ") + e.what() + "\n\nwhile writing the run manifest";
        }
    }
    if (!message.empty())
        observer.errored(message);
    m_observer = &g_nullObserver; // the observer need not outlive the run
}

void Analysis::leaveOutUnreadable(AnalysisObserver& observer)
{
    const bool keywordList = m_settings.tabIndex == AnalysisMode::KeywordList;
    // The lists this run reads, in the order it reads them.
    std::vector<std::string>* lists[]
        = {keywordList ? &m_settings.keywordFilenames : &m_settings.refFilenames, &m_settings.tarFilenames};
    // Markup that does not parse is as unreadable as text that does not decode.
    const bool markup[]
        = {!keywordList && !m_settings.useRefCorpusList && m_settings.referenceFormat == CorpusFormat::Xml,
           !m_settings.useTarCorpusList && m_settings.targetFormat == CorpusFormat::Xml};
    // A document that cannot be opened or holds no text is as unreadable as text that does not decode.
    const bool document[]
        = {!keywordList && !m_settings.useRefCorpusList && m_settings.referenceFormat == CorpusFormat::Documents,
           !m_settings.useTarCorpusList && m_settings.targetFormat == CorpusFormat::Documents};
    for (std::size_t l = 0; l < std::size(lists); ++l) {
        std::vector<std::string>* paths = lists[l];
        std::vector<std::string> kept;
        kept.reserve(paths->size());
        for (std::string& path : *paths) {
            // Once stopped, the rest is left to the run, which reads nothing more.
            if (!stillRunning.load()) {
                kept.push_back(std::move(path));
                continue;
            }
            // The reading and decoding the run does, one file at a time.
            const auto readable = [&]() -> Status {
                if (markup[l])
                    return readMarkupFile(path, {}, [](std::string_view, std::span<const MarkupToken>) {});
                Result<std::string> text = document[l] ? readDocumentText(path) : readTextFile(path);
                if (!text)
                    return std::move(text).error();
                return Ok {};
            };
            Status read = readable();
            if (read) {
                kept.push_back(std::move(path));
                continue;
            }
            observer.leftOut(path, read.error().description);
            m_leftOut.push_back({std::move(path), std::move(read).error().description});
        }
        *paths = std::move(kept);
    }
}

Status Analysis::runSteps()
{
    if (Status s = checkSettings(m_settings); !s)
        return s;
    m_where = "while compiling the token definition";
    tokenizer();
    if (Status s = readStopLists(); !s)
        return s;
    if (m_settings.tabIndex == AnalysisMode::KeywordList) {
        if (Status s = readKeywordFiles(); !s)
            return s;
        if (Status s = readTargetCorpus(); !s)
            return s;
        startManifestInputs();
        if (Status s = outputKeywordsFromKeywordFile(); !s)
            return s;
        if (Status s = rankTexts(); !s)
            return s;
        return outputNegativeKeywords();
    }
    if (Status s = readReferenceCorpus(); !s)
        return s;
    if (Status s = readTargetCorpus(); !s)
        return s;
    startManifestInputs();
    if (!m_settings.useTarFilesSep) {
        if (Status s = scorePass("while scoring the target corpus", true); !s)
            return s;
    }
    // Nothing was compared: a threshold that divides by nothing has failed above already; any other
    // would end in a keyword list of none and tables of zeros that look like a result.
    if (tarTokenCount == 0 && refTokenCount == 0 && stillRunning.load())
        return explainEmptyCorpus(
            Error {ErrorCode::DivisionByZero, "Neither corpus holds a token", "while scoring the target corpus"});
    if (Status s = outputKeywords(); !s)
        return s;
    chooseNegativeKeywords();
    if (Status s = rankTexts(); !s)
        return s;
    return outputNegativeKeywords();
}

Status Analysis::readReferenceCorpus()
{
    CorpusCounting::Corpus reference {m_settings.refFilenames, "reference", m_settings.useRefCorpusList};
    reference.collectFacts = collectFacts();
    const FormatChoice format {m_settings.referenceFormat, m_settings.layers};
    reference.annotated = &format;
    if (byTexts()) {
        // The ranges are counted from the files' own type lists, which only kept files have.
        reference.keepForRanking = true;
        reference.ranges = &m_refRanges;
    }
    Status read = counting().read(reference, refTypes, &refTokenCount, stillRunning, *m_observer, m_where);
    m_referenceFacts = counting().facts();
    warnOfMissingLayer("reference");
    return read;
}

void Analysis::warnOfMissingLayer(const char* corpus)
{
    const std::int64_t missing = counting().missingLayer();
    if (missing <= 0)
        return;
    std::string warning = std::to_string(missing);
    warning += missing == 1 ? " token of the " : " tokens of the ";
    warning += corpus;
    warning += missing == 1 ? " corpus has no " : " corpus have no ";
    warning += settingLabel(m_settings.layers.layer);
    warning += missing == 1 ? " and counts under its word form." : " and count under their word form.";
    m_observer->warned(warning);
}

Status Analysis::readTargetCorpus()
{
    CorpusCounting::Corpus target {m_settings.tarFilenames,
                                   "target",
                                   m_settings.useTarCorpusList,
                                   true,
                                   m_settings.minRange > 1 || byTexts() ? &m_ranges : nullptr,
                                   collectFacts()};
    target.annotated = &m_targetFormat;
    // The facts of the files read, whichever way the reading ends; the target is the last corpus read.
    struct AfterReading
    {
        Analysis& run;
        ~AfterReading()
        {
            run.m_targetFacts = run.counting().facts();
            run.warnOfMissingLayer("target");
            run.counting().releaseReading();
        }
    } afterReading {*this};
    if (m_settings.tabIndex == AnalysisMode::KeywordList)
        return counting().read(target, tarTypes, nullptr, stillRunning, *m_observer, m_where);
    if (!m_settings.useTarFilesSep)
        return counting().read(target, tarTypes, &tarTokenCount, stillRunning, *m_observer, m_where);
    // "Treat files separately": the files read so far scored after each file, the threshold
    // converted anew for each pass.
    return counting().read(target, tarTypes, &tarTokenCount, stillRunning, *m_observer, m_where, [this](std::size_t i) {
        m_threshold.reset();
        m_targetFilesRead = static_cast<std::int64_t>(i + 1);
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
        if (m_keywordFacts.size() != files.size())
            m_keywordFacts.assign(files.size(), FileFacts {});
        FileFacts facts;
        Result<std::size_t> read
            = readKeywordFile(files[i], tokenizer(), keywordsOfFile, &stillRunning, collectFacts() ? &facts : nullptr);
        // As with corpus files, a stop that came while the file was read gives it up.
        if (!stillRunning.load())
            break;
        if (!read)
            return inContext(std::move(read).error(), m_where);
        m_keywordFacts[i] = std::move(facts);
        if (Status s = mergeCounts(m_keywordMap, keywordsOfFile); !s)
            return inContext(std::move(s).error(), m_where);
    }
    return Ok {};
}

Status Analysis::readStopLists()
{
    const auto& files = m_settings.stopListFilenames;
    if (files.empty())
        return Ok {};
    m_stopWords.emplace();
    for (std::size_t i = 0; i < files.size(); ++i) {
        m_where = fileContext("reading", "stop-list", i, files.size(), files[i]);
        if (m_stopListFacts.size() != files.size())
            m_stopListFacts.assign(files.size(), FileFacts {});
        Result<std::string> bytes = readFileBytes(files[i]);
        if (!bytes)
            return inContext(std::move(bytes).error(), m_where);
        if (collectFacts())
            noteFileBytes(m_stopListFacts[i], *bytes);
        const char* decoding = nullptr;
        Result<std::string> text = decodeOwnedText(std::move(*bytes), files[i], &decoding);
        if (!text)
            return inContext(std::move(text).error(), m_where);
        if (collectFacts())
            noteDecodedText(m_stopListFacts[i], *text, decoding);
        std::string_view rest = *text;
        while (!rest.empty()) {
            const std::size_t end = std::min(rest.find('\n'), rest.size());
            std::string_view line = rest.substr(0, end);
            rest.remove_prefix(std::min(end + 1, rest.size()));
            // A word a line; the spaces and tabs around it, and a CR of a CRLF line end, are not part of it.
            const std::size_t first = line.find_first_not_of(" \t\r");
            if (first == std::string_view::npos)
                continue;
            line = line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
            std::string word(line);
            tokenizer().prepare(word);
            m_stopWords->set(word, 1);
        }
    }
    return Ok {};
}

KeywordFilters Analysis::filters() const
{
    KeywordFilters f;
    f.stopWords = m_stopWords ? &*m_stopWords : nullptr;
    f.minRange = m_settings.minRange;
    f.ranges = &m_ranges;
    if (m_settings.tabIndex == AnalysisMode::ReferenceCorpus)
        f.minEffect = m_settings.minEffect;
    return f;
}

std::int64_t Analysis::targetTokenSum() const
{
    Int128 sum = 0;
    for (const auto& [type, count] : tarTypes)
        sum += count;
    return sum > INT64_MAX || sum < 0 ? 0 : static_cast<std::int64_t>(sum);
}

Status Analysis::writeManifest(std::chrono::system_clock::time_point started, const std::string& outcome,
                               const std::string& message)
{
    RunRecord record;
    record.program = m_program;
    record.version = m_version;
    record.started = started;
    record.ended = std::chrono::system_clock::now();
    record.outcome = outcome;
    record.message = message;
    record.settings = m_settings;
    record.inputs = manifestInputs();
    record.targetTokens = targetTokenSum();
    record.targetTypes = static_cast<std::int64_t>(tarTypes.size());
    record.referenceTokens = refTokenCount;
    record.referenceTypes = static_cast<std::int64_t>(refTypes.size());
    record.keywords = m_keywordsKept;
    record.leftOut = m_leftOut;
    if (m_manifestInputs.valid()) {
        const std::string inputsText = m_manifestInputs.get();
        return writeRunManifest(m_settings.loggerRunFile, record, &inputsText);
    }
    return writeRunManifest(m_settings.loggerRunFile, record);
}

std::vector<ManifestInput> Analysis::manifestInputs() const
{
    std::vector<ManifestInput> inputs;
    auto add = [&inputs](const char* role, const std::vector<std::string>& paths, const std::vector<FileFacts>& facts) {
        for (std::size_t i = 0; i < paths.size(); ++i)
            inputs.push_back(ManifestInput {role, paths[i], {}, i < facts.size() ? facts[i] : FileFacts {}, {}});
    };
    if (m_settings.tabIndex == AnalysisMode::KeywordList)
        add("keyword list", m_settings.keywordFilenames, m_keywordFacts);
    else
        add("reference", m_settings.refFilenames, m_referenceFacts);
    add("target", m_settings.tarFilenames, m_targetFacts);
    add("stop list", m_settings.stopListFilenames, m_stopListFacts);
    return inputs;
}

void Analysis::startManifestInputs()
{
    if (!collectFacts())
        return;
    // Nothing the inputs tell changes after the reading, and the other cores are idle while this
    // thread scores and ranks.
    m_manifestInputs
        = std::async(std::launch::async, [inputs = manifestInputs()] { return manifestInputsText(inputs); });
}

void Analysis::reportSelection(const KeywordSelectionCounts& counts)
{
    m_keywordsKept = counts.kept;
    const bool keywordList = m_settings.tabIndex == AnalysisMode::KeywordList;
    m_observer->totalled(CorpusTotals {targetTokenSum(), refTokenCount, static_cast<std::int64_t>(tarTypes.size()),
                                       static_cast<std::int64_t>(refTypes.size()),
                                       static_cast<std::int64_t>(m_settings.tarFilenames.size()),
                                       keywordList ? 0 : static_cast<std::int64_t>(m_settings.refFilenames.size())});
    KeywordSelectionCounts told = counts;
    if (!keywordList && isKnownSetting(m_settings.threshold)) {
        const Correction correction = settingEntry(m_settings.threshold).correction;
        if ((correction == Correction::Holm || correction == Correction::FDR) && m_family.critical)
            told.stepwise = KeywordSelectionCounts::Stepwise {m_family.tested, *m_family.critical};
    }
    m_observer->selected(told);
}

Status Analysis::scorePass(const std::string& where, bool once)
{
    m_where = where;
    StageClock clock(m_timings);
    Status status = [&]() -> Status {
        if (Status s = setkeywordThreshold(); !s)
            return inContext(std::move(s).error(),
                             where + ", converting the threshold \"" + std::string(settingLabel(m_settings.threshold))
                                 + "\"");
        if (once) {
            const Basis b = basis();
            m_scored.emplace();
            if (Status s = scoreKeywords(b.target, b.reference, b.targetSize, b.referenceSize,
                                         m_settings.keyness_measure, *m_threshold, m_settings.effect_measure,
                                         lrcAlpha(m_settings.threshold, m_family), *m_scored, workerThreads());
                !s)
                return inContext(std::move(s).error(), where);
            return Ok {};
        }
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

Analysis::Basis Analysis::basis()
{
    if (!byTexts())
        return Basis {tarTypes, refTypes, tarTokenCount, refTokenCount};
    // The files holding each type, as counts of the same types in the same order. The types only
    // grow, by appending, so the texts keep their entries: each pass ("Treat files separately"
    // scores after each file) refreshes the values and copies the text of new types only.
    const auto textsOf = [](const TypeCounts& types, const std::vector<std::uint32_t>& ranges, TypeCounts& into) {
        for (std::uint32_t i = 0; i < types.size(); ++i) {
            const std::int64_t range = i < ranges.size() ? ranges[i] : 0;
            if (i < into.size())
                into.valueAt(i) = range;
            else
                into.set(types.keyAt(i), range);
        }
    };
    textsOf(tarTypes, m_ranges, m_tarTexts);
    textsOf(refTypes, m_refRanges, m_refTexts);
    const std::int64_t targetFiles = m_settings.useTarFilesSep && m_targetFilesRead > 0
        ? m_targetFilesRead
        : static_cast<std::int64_t>(m_settings.tarFilenames.size());
    return Basis {m_tarTexts, m_refTexts, targetFiles, static_cast<std::int64_t>(m_settings.refFilenames.size())};
}

Status Analysis::setkeywordThreshold()
{
    m_family = ThresholdFamily {};
    m_family.tested = static_cast<std::int64_t>(tarTypes.size());
    const bool stepwise = isKnownSetting(m_settings.threshold)
        && (settingEntry(m_settings.threshold).correction == Correction::Holm
            || settingEntry(m_settings.threshold).correction == Correction::FDR);
    if (stepwise) {
        // The procedure steps through the p-values of every target type, in either direction.
        const Basis b = basis();
        auto scores = scoreBothDirections(b.target, b.reference, b.targetSize, b.referenceSize,
                                          m_settings.keyness_measure, false, workerThreads());
        if (!scores)
            return std::move(scores).error();
        auto family = familyThreshold(m_settings.threshold, scores->g2);
        if (!family)
            return std::move(family).error();
        m_family = *family;
        m_threshold = m_family.critical;
        return Ok {};
    }
    Result<std::optional<double>> critical = keywordThreshold(m_settings.threshold, tarTypes.size());
    if (!critical)
        return std::move(critical).error();
    m_threshold = *critical;
    m_family.critical = *critical;
    return Ok {};
}

Status Analysis::calcKeyness()
{
    if (!m_threshold) {
        if (Status s = setkeywordThreshold(); !s)
            return s;
    }
    const Basis b = basis();
    return zz::calcKeyness(b.target, b.reference, b.targetSize, b.referenceSize, m_settings.keyness_measure,
                           *m_threshold, keywords, workerThreads());
}

Status Analysis::calcEffect()
{
    const Basis b = basis();
    return zz::calcEffect(b.target, b.reference, b.targetSize, b.referenceSize, m_settings.effect_measure, keywords,
                          effectSizes, lrcAlpha(m_settings.threshold, m_family));
}

Status Analysis::outputKeywords()
{
    m_where = "while writing the keywords log";
    StageClock clock(m_timings);
    // Emptied before anything is sorted, so the log is empty also when no keyword follows.
    if (Status s = sink().openKeywords(); !s)
        return s;
    KeywordSelectionCounts counts;
    std::vector<KeywordRow> rows = m_scored
        ? selectScoredKeywords(tarTypes, *m_scored, m_settings.sort_section, m_settings.reverse_order,
                               m_settings.cutoff, filters(), &counts)
        : selectKeywords(tarTypes, keywords, effectSizes, m_settings.sort_section, m_settings.reverse_order,
                         m_settings.cutoff, filters(), &counts);
    m_scored.reset(); // the ranking needs only the rows kept
    for (KeywordRow& row : rows)
        row.refFreq = refTypes.get(row.keyword);
    reportSelection(counts);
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

void Analysis::chooseNegativeKeywords()
{
    m_negativeRows.clear();
    m_negativeDispersion.clear();
    if (!stillRunning.load() || m_settings.tabIndex != AnalysisMode::ReferenceCorpus)
        return;
    m_where = "while choosing the negative keywords";
    StageClock clock(m_timings);
    NegativeKeywordChoice choice;
    choice.measure = m_settings.keyness_measure;
    choice.threshold = m_settings.threshold;
    choice.effect = m_settings.effect_measure;
    choice.sortSection = m_settings.sort_section;
    choice.descending = m_settings.reverse_order;
    choice.cutoff = m_settings.cutoff;
    choice.stopWords = m_stopWords ? &*m_stopWords : nullptr;
    choice.threads = workerThreads();
    const Basis b = basis();
    auto chosen = negativeKeywords(b.target, b.reference, b.targetSize, b.referenceSize, choice);
    if (chosen)
        m_negativeRows = std::move(chosen->rows);
    else
        m_observer->warned("No negative keywords: " + chosen.error().description);
    // The log's counts are tokens whatever was scored, as in the keywords log.
    if (byTexts()) {
        for (KeywordRow& row : m_negativeRows) {
            row.freq = tarTypes.get(row.keyword);
            row.refFreq = refTypes.get(row.keyword);
        }
    }
    clock.lap(Stage::Output);
}

Status Analysis::outputNegativeKeywords()
{
    if (!stillRunning.load())
        return Ok {};
    // Without a reference corpus there are none; the log is still emptied, so that one of an
    // earlier run never stands beside this run's logs.
    if (m_settings.tabIndex != AnalysisMode::ReferenceCorpus)
        return sink().writeNegativeKeywords(m_settings.loggerNegativeKeywordsFile, {});
    m_where = "while writing the negative keywords";
    StageClock clock(m_timings);
    Status written = sink().writeNegativeKeywords(m_settings.loggerNegativeKeywordsFile, m_negativeRows);
    if (written && m_negativeDispersion.size() == m_negativeRows.size())
        m_observer->negativeDispersed(m_negativeDispersion);
    clock.lap(Stage::Output);
    return written;
}

Status Analysis::outputKeywordsFromKeywordFile()
{
    m_where = "while writing the keywords log";
    StageClock clock(m_timings);
    if (Status s = sink().openKeywords(); !s)
        return s;
    const KeywordFilters keywordFilters = filters();
    KeywordSelectionCounts counts;
    const std::vector<KeywordRow> rows = listedKeywords(m_keywordMap, tarTypes, keywordFilters, &counts);
    reportSelection(counts);
    Status written = sink().writeKeywords(rows);
    if (written) {
        // Only the keys and their order matter from here on; a keyword the filters removed ranks
        // no file.
        keywords.clear();
        for (const auto& [keyword, occurrences] : m_keywordMap)
            if (!keywordFilters.active()
                || filteredBy(keyword, tarTypes, std::nullopt, keywordFilters) == FilteredBy::None)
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
    // Automatic: the shortest file with tokens, so that every such file gets a value, but never
    // a sample too small to tell files apart.
    const std::int64_t sample = m_settings.rarefySample > 0
        ? m_settings.rarefySample
        : std::max<std::int64_t>(100, m_counting ? m_counting->fewestTokens() : 0);
    const Ranking::Target target {files,
                                  m_settings.useTarCorpusList,
                                  m_settings.normValue,
                                  tarTypes,
                                  m_counting ? m_counting->kept() : kNothingKept,
                                  sample,
                                  &m_targetFormat};

    // Each keyword's total and the corpus's, which the files' counts add up to; totals beyond 64
    // bits (only absurd frequency lists) leave DP without a value.
    std::vector<std::int64_t> totals;
    totals.reserve(keywords.size());
    for (const auto& [keyword, value] : keywords)
        totals.push_back(tarTypes.get(keyword));
    DispersionTally dispersion(std::move(totals), targetTokenSum());
    // The negative keywords' dispersion, measured on the same pass.
    std::vector<std::string> negatives;
    std::vector<std::int64_t> negativeTotals;
    negatives.reserve(m_negativeRows.size());
    negativeTotals.reserve(m_negativeRows.size());
    for (const KeywordRow& row : m_negativeRows) {
        negatives.push_back(row.keyword);
        negativeTotals.push_back(tarTypes.get(row.keyword));
    }
    DispersionTally negativeDispersion(std::move(negativeTotals), targetTokenSum());
    const Ranking::AlsoDispersed also {negatives, negativeDispersion};

    Ranking ranking(tokenizer(), threads, counting().scratch(threads), m_timings);
    ranking.setPieceBytes(m_pieceBytes);
    if (Status s = ranking.rank(target, keywords, sink(), stillRunning, m_where, &dispersion,
                                negatives.empty() ? nullptr : &also);
        !s)
        return s;
    // Dispersion is a property of the whole corpus: a ranking cut short by a stop gives none, also
    // when the files after the stop were measured but not reported.
    if (dispersion.files() != files.size() || sink().rankedFiles() != files.size())
        return Ok {};
    for (std::size_t i = 0; i < negatives.size(); ++i)
        m_negativeDispersion.push_back(
            KeywordDispersion {negatives[i], negativeDispersion.range(i), negativeDispersion.dp(i)});
    m_where = "while writing the dispersion log";
    std::vector<KeywordDispersion> rows;
    std::size_t place = 0;
    for (const auto& [keyword, value] : keywords) {
        // In keyword-list mode the keywords log holds only the keywords found in the target.
        if (tarTypes.contains(keyword))
            rows.push_back(KeywordDispersion {std::string(keyword), dispersion.range(place), dispersion.dp(place)});
        ++place;
    }
    return sink().writeDispersion(rows);
}

} // namespace zz
