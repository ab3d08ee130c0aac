#include "run/Analysis.h"

#include "counting/CorpusReader.h"
#include "logs/LogFile.h"
#include "logs/NumberFormat.h"
#include "run/OrderedPipeline.h"
#include "statistics/ExactArithmetic.h"
#include "statistics/Scoring.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <new>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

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

// How many files each reading thread may be ahead of the file being merged: enough to keep the
// threads busy while the run merges and reports, few enough that memory stays bounded.
constexpr unsigned kFilesAheadPerThread = 8;

// About how many bytes of text a chunk of files holds (see Analysis::planChunks).
constexpr std::uintmax_t kChunkBytes = std::uintmax_t(8) << 20;

// Puts where in the analysis a failure arose in front of the lower layers' detail.
Error inContext(Error e, const std::string& where)
{
    e.detail = e.detail.empty() ? where : where + "\n" + e.detail;
    return e;
}

std::string fileContext(std::string_view action, std::string_view what, std::size_t index, std::size_t count,
                        const std::string& path)
{
    std::string s = "while ";
    s += action;
    s += ' ';
    s += what;
    s += " file " + std::to_string(index + 1) + " of " + std::to_string(count) + ": " + path;
    return s;
}

Error tooLarge(std::string_view what)
{
    return Error {ErrorCode::CountOverflow, "The counts are too large to add up",
                  std::string(what) + " exceeds the range of 64-bit integers"};
}

// (part / whole) × normValue, the ratio formed first; 0 when whole is 0.
double normalised(std::int64_t part, std::int64_t whole, std::int64_t normValue)
{
    if (whole == 0)
        return 0.0;
    Result<double> ratio = exactQuotient(part, whole);
    return ratio ? *ratio * static_cast<double>(normValue) : 0.0;
}

// A stable sort by key in either direction: equal keys keep the sequence's order both ways,
// so a descending list is not the ascending one reversed.
template <class Key>
std::vector<std::string_view> sortedKeywords(std::vector<std::pair<std::string_view, Key>> sequence, bool descending)
{
    if (descending)
        std::stable_sort(sequence.begin(), sequence.end(),
                         [](const auto& a, const auto& b) { return b.second < a.second; });
    else
        std::stable_sort(sequence.begin(), sequence.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
    std::vector<std::string_view> out;
    out.reserve(sequence.size());
    for (const auto& entry : sequence)
        out.push_back(entry.first);
    return out;
}

} // namespace

namespace {

// Adds each (type, hash, count) of a sequence to into, in order, and tells onMerged the entry
// number and count of each. The corpus map is far larger than the caches: the slot of a type is
// asked for some types before it is needed, and the entry that the slot names a few types later.
template <class Items, class View, class OnMerged>
Status mergeInOrder(TypeCounts& into, const Items& items, View view, OnMerged onMerged)
{
    constexpr std::size_t kSlotAhead = 16, kEntryAhead = 8;
    auto settle = [&](const auto& item) -> Status {
        const auto [type, hash, count] = view(item);
        const std::uint32_t index = into.indexWithHash(type, hash);
        std::int64_t& slot = into.valueAt(index);
        if (__builtin_add_overflow(slot, count, &slot))
            return tooLarge("The count of the type \"" + std::string(type) + "\"");
        onMerged(index, count);
        return Ok {};
    };
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i + kSlotAhead < items.size())
            into.prefetch(std::get<1>(view(items[i + kSlotAhead])));
        if (i + kEntryAhead < items.size())
            into.prefetchEntry(std::get<1>(view(items[i + kEntryAhead])));
        if (Status s = settle(items[i]); !s)
            return s;
    }
    return Ok {};
}

auto tallyView(const TypeTally::Entry& e)
{
    return std::tuple<std::string_view, std::uint32_t, std::int64_t>(e.type(), e.hash, e.count);
}

} // namespace

Status mergeCounts(TypeCounts& into, const TypeCounts& counts)
{
    using Item = std::tuple<std::string_view, std::uint32_t, std::int64_t>;
    std::vector<Item> items;
    items.reserve(counts.size());
    for (const auto& [type, count] : counts)
        items.emplace_back(type, hashText(type), count);
    return mergeInOrder(
        into, items, [](const Item& item) { return item; }, [](std::uint32_t, std::int64_t) {});
}

Analysis::Analysis(AnalysisSettings settings)
    : m_settings(std::move(settings))
    , m_threshold(m_settings.threshold)
{ }

void Analysis::setObserver(AnalysisObserver* observer)
{
    m_observer = observer;
}

AnalysisObserver& Analysis::observer()
{
    return m_observer ? *m_observer : g_nullObserver;
}

std::vector<Analysis::ReadingScratch>& Analysis::scratchFor(unsigned threads)
{
    if (m_scratch.size() < threads)
        m_scratch.resize(threads);
    return m_scratch;
}

unsigned Analysis::workerThreads() const
{
    if (m_threads > 0)
        return m_threads;
    return std::max(1u, std::thread::hardware_concurrency());
}

template <class Step>
Status Analysis::timed(Stage stage, Step&& step)
{
    StageClock clock(m_timings);
    Status status = step();
    clock.lap(stage);
    return status;
}

const Tokenizer& Analysis::tokenizer()
{
    if (!m_tokenizer)
        m_tokenizer.emplace(m_settings.tokenDef, m_settings.ignoreCase);
    return *m_tokenizer;
}

void Analysis::run(AnalysisObserver& observer)
{
    stillRunning.store(true);
    m_observer = &observer;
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
    m_scratch.clear(); // the reading buffers of the largest files read
    m_kept = {};
    m_tallies.clear();
    if (!message.empty())
        observer.errored(message);
    m_observer = nullptr; // the observer need not outlive the run
}

Status Analysis::runSteps()
{
    if (Status s = checkSettings(m_settings); !s)
        return s;
    m_where = "while compiling the token definition";
    tokenizer();

    if (m_settings.tabIndex == AnalysisMode::KeywordList) {
        TypeCounts keywordMap;
        const auto& files = m_settings.keywordFilenames;
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (!stillRunning.load())
                break;
            m_where = fileContext("reading", "keyword-list", i, files.size(), files[i]);
            observer().reading(files[i]);
            Result<std::size_t> read = readKeywordFile(files[i], tokenizer(), keywordMap);
            if (!read)
                return inContext(std::move(read).error(), m_where);
        }
        if (Status s = readCorpus(m_settings.tarFilenames, m_settings.useTarCorpusList, "target", tarTypes, nullptr,
                                  false, true);
            !s)
            return s;
        if (Status s = timed(Stage::Output, [&] { return outputKeywordsFromKeywordFile(keywordMap); }); !s)
            return s;
        return rankTexts();
    }

    if (Status s = readCorpus(m_settings.refFilenames, m_settings.useRefCorpusList, "reference", refTypes,
                              &refTokenCount, false);
        !s)
        return s;
    if (Status s = readCorpus(m_settings.tarFilenames, m_settings.useTarCorpusList, "target", tarTypes, &tarTokenCount,
                              m_settings.useTarFilesSep, true);
        !s)
        return s;
    if (!m_settings.useTarFilesSep) {
        if (Status s = scorePass("while scoring the target corpus"); !s)
            return s;
    }
    if (Status s = timed(Stage::Output, [&] { return outputKeywords(); }); !s)
        return s;
    return rankTexts();
}

// The files of a corpus are read in chunks of consecutive files, each chunk counted by one reading
// thread into one tally: the run then merges a chunk's types into the corpus counts at once,
// which takes far fewer lookups in the large corpus map than merging file by file, since
// neighbouring files share most of their types. Merging chunks in order keeps the corpus's types
// in order of first appearance. With one thread, with frequency lists (whose counts can overflow
// at a particular row) and when every file is followed by scoring, a chunk is one file.
// The result: where each chunk begins, and the number of files at the end; and about how many
// types each chunk's tally comes to hold, judged by the size of its first file (one type per 64
// bytes of text, up to 65,536; 0 for a chunk of one file): the first tallies of a run then start
// at about the size they reach rather than growing to it step by step, each step on fresh memory.
Analysis::ChunkPlan Analysis::planChunks(const std::vector<std::string>& paths, unsigned threads, bool multiFile)
{
    const std::size_t files = paths.size();
    ChunkPlan plan;
    for (std::size_t at = 0; at < files;) {
        plan.bounds.push_back(at);
        if (!multiFile) {
            plan.expectedTypes.push_back(0);
            ++at;
            continue;
        }
        // Up to 32 files, fewer as the end comes near, so that no thread is left with a large chunk
        // while the others have nothing to do. A stop inside a chunk has its files read again, so
        // a chunk holds about kChunkBytes, judged by its first file (one look per chunk; a file
        // that cannot be looked at fails when it is read).
        std::size_t take = std::clamp<std::size_t>((files - at) / (std::size_t(threads) * 4), 1, 32);
        std::error_code error;
        const std::filesystem::path path(std::u8string(paths[at].begin(), paths[at].end()));
        const std::uintmax_t size = std::filesystem::file_size(path, error);
        if (!error && size > 0)
            take = std::min<std::size_t>(take, std::max<std::uintmax_t>(1, kChunkBytes / size));
        constexpr std::uintmax_t kBytesPerType = 64, kMostTypes = std::uintmax_t(1) << 16;
        plan.expectedTypes.push_back(
            error ? 0 : static_cast<std::size_t>(std::min(kMostTypes, size / kBytesPerType * take)));
        at += take;
    }
    plan.bounds.push_back(files);
    return plan;
}

// Reads and counts files [begin, end) into one chunk, stopping at the first that fails. direct:
// the tokens go straight into the chunk's tally, and with keep each file's types are listed as they
// first occur in it (running text whose tokenizer cannot fail). Otherwise each file is tallied on
// its own first, then added to the chunk's tally.
Analysis::ChunkCounts Analysis::readChunk(const std::vector<std::string>& paths, std::size_t begin, std::size_t end,
                                          std::size_t expectedTypes, bool listFormat, bool direct, bool keep,
                                          ReadingScratch& mine)
{
    const Tokenizer& words = *m_tokenizer;
    StageTimings* timings = m_timings;
    ChunkCounts out;
    out.types = m_tallies.take(expectedTypes);
    TypeTally& chunk = *out.types;
    chunk.reset();
    if (direct) {
        // mine.seenIn: the stamp of the file that last met each of the chunk's types; mine.placeIn:
        // the type's place in that file's list.
        std::vector<KeptType>& listed = mine.listed;
        for (std::size_t f = begin; f < end; ++f) {
            ChunkCounts::File file;
            // Stamps only grow, so that no mark of an earlier file or chunk needs clearing.
            if (++mine.stamp == 0) {
                std::fill(mine.seenIn.begin(), mine.seenIn.end(), 0);
                mine.stamp = 1;
            }
            const std::uint32_t stamp = mine.stamp;
            listed.clear();
            const std::function<void(std::span<const std::uint32_t>)> listTypes
                = [&](std::span<const std::uint32_t> indices) {
                      if (mine.seenIn.size() < chunk.size()) {
                          mine.seenIn.resize(chunk.size() * 2, 0);
                          mine.placeIn.resize(chunk.size() * 2);
                      }
                      for (const std::uint32_t index : indices) {
                          if (mine.seenIn[index] != stamp) {
                              mine.seenIn[index] = stamp;
                              mine.placeIn[index] = static_cast<std::uint32_t>(listed.size());
                              listed.push_back(KeptType {index, 0});
                          }
                          // Wraps to 0 past 2^32 - 1 tokens of one type in one file.
                          if (++listed[mine.placeIn[index]].count == 0)
                              file.fits = false;
                      }
                  };
            Result<std::int64_t> tokens = addCorpusFileTokens(paths[f], words, mine.text, chunk, timings, &mine.spare,
                                                              keep ? &listTypes : nullptr);
            if (!tokens) {
                out.failure = std::move(tokens).error();
                break;
            }
            file.tokens = *tokens;
            // One block of the exact size, where growing the list would copy it again and again.
            if (keep && file.fits)
                file.types.assign(listed.begin(), listed.end());
            out.files.push_back(std::move(file));
        }
        m_tallies.noteSize(chunk.size());
        return out;
    }
    for (std::size_t f = begin; f < end; ++f) {
        Result<std::int64_t> tokens
            = tallyCorpusFile(paths[f], listFormat, words, mine.text, mine.tally, timings, &mine.spare);
        if (!tokens) {
            out.failure = std::move(tokens).error();
            break;
        }
        StageClock clock(timings);
        ChunkCounts::File file {*tokens, {}, true};
        if (keep)
            file.types.reserve(mine.tally.size());
        const auto& types = mine.tally.entries();
        for (std::size_t t = 0; t < types.size(); ++t) {
            // The chunk's tally outgrows the caches: see mergeInOrder.
            if (t + 16 < types.size())
                chunk.prefetch(types[t + 16].hash);
            if (t + 8 < types.size())
                chunk.prefetchEntry(types[t + 8].hash);
            const TypeTally::Entry& e = types[t];
            const std::uint32_t index = chunk.indexOfEntry(e);
            std::int64_t& count = chunk.entryAt(index).count;
            // A chunk of several files is running text, whose counts stay far below this.
            if (__builtin_add_overflow(count, e.count, &count))
                throw std::overflow_error("a type's count exceeds 64 bits");
            if (keep && file.fits) {
                if (e.count >= 0 && e.count <= std::int64_t(UINT32_MAX))
                    file.types.push_back(KeptType {index, static_cast<std::uint32_t>(e.count)});
                else
                    file.fits = false;
            }
        }
        mine.tally.reset();
        out.files.push_back(std::move(file));
        clock.lap(Stage::Count);
    }
    return out;
}

// Adds a chunk's types to into; with keep, the types of its files (the first of them being file
// number first) are kept for the ranking as far as the budget goes.
Status Analysis::mergeChunk(ChunkCounts& chunk, std::size_t first, TypeCounts& into, bool keep, std::size_t& keptBytes)
{
    std::vector<std::uint32_t> corpusIndex; // of each of the chunk's types
    if (keep)
        corpusIndex.reserve(chunk.types->size());
    Status merged = mergeInOrder(into, chunk.types->entries(), tallyView,
                                 [&corpusIndex, keep](std::uint32_t index, std::int64_t) {
                                     if (keep)
                                         corpusIndex.push_back(index);
                                 });
    m_tallies.give(std::move(chunk.types));
    if (!merged || !keep)
        return merged;
    for (std::size_t k = 0; k < chunk.files.size(); ++k) {
        ChunkCounts::File& file = chunk.files[k];
        const std::size_t bytes = file.types.size() * sizeof(KeptType);
        // A file whose counts do not fit is read again.
        if (!file.fits || keptBytes + bytes > m_keepBudget)
            continue;
        KeptFile& kept = m_kept[first + k];
        kept.kept = true;
        kept.tokens = file.tokens;
        for (KeptType& t : file.types)
            t.type = corpusIndex[t.type];
        kept.types = std::move(file.types);
        keptBytes += bytes;
    }
    return Ok {};
}

// The loop over one corpus's files with the stop test before each file. With scoreEachFile
// ("Treat files separately") every file is followed by a scoring pass over all files read so far,
// the threshold going back to its label at the top of each turn. Files are read and counted ahead
// by the pipeline's threads; everything that shows (reports, scoring, the stop test, the failure
// reported) happens here, file by file, in order, and the counts are those of the files before
// the stop or the failure, exactly as when the files are read one by one.
Status Analysis::readCorpus(const std::vector<std::string>& paths, bool listFormat, const char* what, TypeCounts& into,
                            std::int64_t* tokenTotal, bool scoreEachFile, bool keepForRanking)
{
    m_kept.clear();
    if (keepForRanking)
        m_kept.resize(paths.size());
    std::size_t keptBytes = 0;
    const unsigned threads = workerThreads();
    const bool multiFile = threads > 1 && !listFormat && !scoreEachFile;
    const ChunkPlan plan = planChunks(paths, threads, multiFile);
    const std::vector<std::size_t>& bounds = plan.bounds;
    const bool direct = multiFile && tokenizer().usesLetterScanner();
    const std::size_t chunks = bounds.size() - 1;
    // One more scratch than threads: the run's own, for reading again the files of a chunk cut
    // short by a stop.
    std::vector<ReadingScratch>& scratch = scratchFor(threads + 1);
    auto count = [&](std::size_t c, std::size_t worker) {
        return readChunk(paths, bounds[c], bounds[c + 1], plan.expectedTypes[c], listFormat, direct, keepForRanking,
                         scratch[worker]);
    };
    const std::size_t ahead = (multiFile ? 2 : kFilesAheadPerThread) * threads;
    OrderedPipeline<ChunkCounts> pipeline(chunks, threads, ahead, count);

    // Merges files [begin, end) of a chunk that a stop cut short, each read again on its own.
    auto mergeFilesAgain = [&](std::size_t begin, std::size_t end) -> Status {
        for (std::size_t f = begin; f < end; ++f) {
            m_where = fileContext("reading", what, f, paths.size(), paths[f]);
            ChunkCounts one = readChunk(paths, f, f + 1, 0, listFormat, false, keepForRanking, scratch[threads]);
            if (one.failure)
                return inContext(*one.failure, m_where);
            StageClock clock(m_timings);
            Status merged = mergeChunk(one, f, into, keepForRanking, keptBytes);
            clock.lap(Stage::Count);
            if (!merged)
                return inContext(std::move(merged).error(), m_where);
        }
        return Ok {};
    };

    for (std::size_t c = 0; c < chunks; ++c) {
        const std::size_t begin = bounds[c], end = bounds[c + 1];
        std::optional<ChunkCounts> chunk;
        for (std::size_t i = begin; i < end; ++i) {
            if (scoreEachFile)
                m_threshold = m_settings.threshold;
            if (!stillRunning.load()) {
                if (Status s = mergeFilesAgain(begin, i); !s)
                    return s;
                return Ok {};
            }
            m_where = fileContext("reading", what, i, paths.size(), paths[i]);
            observer().reading(paths[i]);
            if (!chunk)
                chunk.emplace(pipeline.take(c));
            const std::size_t k = i - begin;
            if (k == chunk->files.size())
                return inContext(*chunk->failure, m_where);
            // A chunk is merged with its last file, before that file's report: a chunk of one file
            // exactly as the file would be on its own.
            if (i + 1 == end) {
                StageClock clock(m_timings);
                Status merged = mergeChunk(*chunk, begin, into, keepForRanking, keptBytes);
                clock.lap(Stage::Count);
                if (!merged)
                    return inContext(std::move(merged).error(), m_where);
            }
            if (tokenTotal && __builtin_add_overflow(*tokenTotal, chunk->files[k].tokens, tokenTotal))
                return inContext(tooLarge(std::string("The token total of the ") + what + " corpus"), m_where);
            observer().processed(paths[i]);
            if (scoreEachFile) {
                if (Status s = scorePass("while scoring the target corpus after target file " + std::to_string(i + 1)
                                         + " of " + std::to_string(paths.size()));
                    !s)
                    return s;
            }
        }
    }
    return Ok {};
}

Status Analysis::scorePass(const std::string& where)
{
    m_where = where;
    return timed(Stage::Score, [&]() -> Status {
        if (Status s = setkeywordThreshold(); !s)
            return inContext(std::move(s).error(),
                             where + ", converting the threshold \"" + std::string(settingLabel(m_settings.threshold))
                                 + "\"");
        if (Status s = calcKeyness(); !s)
            return inContext(std::move(s).error(), where);
        if (Status s = calcEffect(); !s)
            return inContext(std::move(s).error(), where);
        return Ok {};
    });
}

Status Analysis::setkeywordThreshold()
{
    const KeynessThreshold threshold = std::holds_alternative<KeynessThreshold>(m_threshold)
        ? std::get<KeynessThreshold>(m_threshold)
        : m_settings.threshold;
    Result<std::optional<double>> critical = keywordThreshold(threshold, tarTypes.size());
    if (!critical)
        return std::move(critical).error();
    m_threshold = *critical;
    return Ok {};
}

Status Analysis::calcKeyness()
{
    if (std::holds_alternative<KeynessThreshold>(m_threshold)) {
        if (Status s = setkeywordThreshold(); !s)
            return s;
    }
    return zz::calcKeyness(tarTypes, refTypes, tarTokenCount, refTokenCount, m_settings.keyness_measure,
                           std::get<std::optional<double>>(m_threshold), keywords, workerThreads());
}

Status Analysis::calcEffect()
{
    return zz::calcEffect(tarTypes, refTypes, tarTokenCount, refTokenCount, m_settings.effect_measure, keywords,
                          effectSizes);
}

namespace {

// How many lines the logs take in one write: a system call per line cost more than formatting them.
constexpr std::size_t kLinesPerWrite = 256;

// The keywords log's lines, written in blocks; each keyword is reported once its line is in the
// file, and only then.
class KeywordLines
{
public:
    KeywordLines(LogFile& log, AnalysisObserver& observer)
        : m_log(log)
        , m_observer(observer)
    { }

    Status add(std::string_view line, KeywordRow row)
    {
        m_text += line;
        m_text += '\n';
        m_rows.push_back(std::move(row));
        return m_rows.size() < kLinesPerWrite ? Status(Ok {}) : flush();
    }

    Status flush()
    {
        std::size_t written = 0;
        Status status = m_log.writeLines(m_text, &written);
        for (std::size_t k = 0; k < written; ++k)
            m_observer.keyed(m_rows[k]);
        m_text.clear();
        m_rows.clear();
        return status;
    }

private:
    LogFile& m_log;
    AnalysisObserver& m_observer;
    std::string m_text;
    std::vector<KeywordRow> m_rows;
};

} // namespace

Status Analysis::outputKeywords()
{
    AnalysisObserver& observer = this->observer();
    const std::string where = "while writing the keywords log";
    m_where = where;
    // Emptied before anything is sorted, so the log is empty also when no keyword follows.
    LogFile log;
    if (Status s = log.open(m_settings.loggerKeywordsFile); !s)
        return inContext(std::move(s).error(), where);

    const SortSection section = m_settings.sort_section;
    const bool descending = m_settings.reverse_order;
    // Views of the maps' keys, which stay put until the keyword list is replaced at the end.
    std::vector<std::string_view> ordered;
    if (section == SortSection::Keyness || section == SortSection::EffectSize) {
        const OrderedMap<double>& source = section == SortSection::Keyness ? keywords : effectSizes;
        std::vector<std::pair<std::string_view, double>> sequence;
        sequence.reserve(source.size());
        for (const auto& [keyword, value] : source)
            sequence.emplace_back(keyword, value);
        ordered = sortedKeywords(std::move(sequence), descending);
    } else if (section == SortSection::Freq) {
        std::vector<std::pair<std::string_view, std::int64_t>> sequence;
        for (const auto& [type, count] : tarTypes)
            if (keywords.contains(type))
                sequence.emplace_back(type, count);
        ordered = sortedKeywords(std::move(sequence), descending);
    } else {
        // string_view compares bytes as unsigned values, and UTF-8 byte order is code point order.
        std::vector<std::pair<std::string_view, std::string_view>> sequence;
        sequence.reserve(keywords.size());
        for (const auto& [keyword, value] : keywords)
            sequence.emplace_back(keyword, keyword);
        ordered = sortedKeywords(std::move(sequence), descending);
    }

    const std::int64_t cutoff = m_settings.cutoff;
    OrderedMap<double> output;
    std::int64_t position = 0;
    KeywordLines lines(log, observer);
    for (const std::string_view keyword : ordered) {
        ++position;
        if (cutoff != -1 && position > cutoff)
            break;
        KeywordRow row {std::string(keyword), tarTypes.get(keyword), keywords.get(keyword), effectSizes.get(keyword)};
        const double keyness = std::get<double>(row.keyness);
        const double effect = std::get<double>(row.effect);
        std::string line(keyword);
        line += '\t';
        line += formatInteger(row.freq);
        line += '\t';
        line += formatShortest(keyness);
        line += '\t';
        line += formatShortest(effect);
        if (Status s = lines.add(line, std::move(row)); !s)
            return inContext(std::move(s).error(), where);
        output.set(keyword, keyness);
    }
    if (Status s = lines.flush(); !s)
        return inContext(std::move(s).error(), where);
    if (Status s = log.close(); !s)
        return inContext(std::move(s).error(), where);
    keywords = std::move(output);
    return Ok {};
}

Status Analysis::outputKeywordsFromKeywordFile(const TypeCounts& keywordMap)
{
    AnalysisObserver& observer = this->observer();
    const std::string where = "while writing the keywords log";
    m_where = where;
    LogFile log;
    if (Status s = log.open(m_settings.loggerKeywordsFile); !s)
        return inContext(std::move(s).error(), where);
    KeywordLines lines(log, observer);
    for (const auto& [keyword, occurrences] : keywordMap) {
        const std::int64_t* freq = tarTypes.find(keyword);
        if (!freq)
            continue;
        const std::string f = formatInteger(*freq);
        if (Status s = lines.add(keyword + '\t' + f + '\t' + f + '\t' + f, KeywordRow {keyword, *freq, *freq, *freq});
            !s)
            return inContext(std::move(s).error(), where);
    }
    if (Status s = lines.flush(); !s)
        return inContext(std::move(s).error(), where);
    if (Status s = log.close(); !s)
        return inContext(std::move(s).error(), where);
    // Only the keys and their order matter from here on.
    keywords.clear();
    for (const auto& [keyword, occurrences] : keywordMap)
        keywords.set(keyword, static_cast<double>(occurrences));
    return Ok {};
}

Status Analysis::rankTexts()
{
    AnalysisObserver& observer = this->observer();
    const std::string& fileKeywordsLog = m_settings.loggerFileKeywordsFile;
    const std::string& statsLog = m_settings.loggerStatsFile;
    m_where = "while writing the file-keywords log";
    if (Status s = LogFile::create(fileKeywordsLog, "Word\tKeywords"); !s)
        return inContext(std::move(s).error(), m_where);
    m_where = "while writing the statistics log";
    if (Status s
        = LogFile::create(statsLog, "File\tKeyTypes\tKeyTokens\tNormKeyTypes\tNormKeyTokens\tAllTypes\tAllTokens");
        !s)
        return inContext(std::move(s).error(), m_where);

    // Each file is measured from what reading the target corpus kept of it, or else read, counted and
    // measured on the pipeline's threads; the keyword list does not change while they work. Lines,
    // reports and the stop test follow here in file order.
    struct RankedFile
    {
        FileKeywordsRow keywordsRow;
        FileRankRow rankRow;
    };
    const auto& files = m_settings.tarFilenames;
    const Tokenizer& words = tokenizer();
    StageTimings* timings = m_timings;
    const bool listFormat = m_settings.useTarCorpusList;
    const std::int64_t normValue = m_settings.normValue;
    const OrderedMap<double>& keywordList = keywords;
    const unsigned threads = workerThreads();
    std::vector<ReadingScratch>& scratch = scratchFor(threads);
    // The measures of a file whose keywords are in ranked.keywordsRow.
    auto fillMeasures
        = [normValue](RankedFile& ranked, std::int64_t keyTokens, std::int64_t allTypes, std::int64_t allTokens) {
              FileRankRow& rankRow = ranked.rankRow;
              rankRow.file = ranked.keywordsRow.file;
              rankRow.keyTypes = static_cast<std::int64_t>(ranked.keywordsRow.keywords.size());
              rankRow.keyTokens = keyTokens;
              rankRow.allTypes = allTypes;
              rankRow.allTokens = allTokens;
              rankRow.normKeyTypes = normalised(rankRow.keyTypes, rankRow.allTypes, normValue);
              rankRow.normKeyTokens = normalised(rankRow.keyTokens, rankRow.allTokens, normValue);
          };

    // For the files kept while reading the target corpus: each keyword's place in the list, by its
    // entry number in tarTypes (-1 for the other types).
    const bool useKept = m_kept.size() == files.size()
        && std::any_of(m_kept.begin(), m_kept.end(), [](const KeptFile& f) { return f.kept; });
    const std::vector<KeptFile>& kept = m_kept;
    std::vector<std::int32_t> keywordPlace;
    std::vector<std::string_view> keywordAt;
    if (useKept) {
        StageClock clock(m_timings);
        keywordPlace.assign(tarTypes.size(), -1);
        keywordAt.reserve(keywordList.size());
        for (const auto& [keyword, value] : keywordList) {
            if (const std::optional<std::uint32_t> type = tarTypes.indexOf(keyword))
                keywordPlace[*type] = static_cast<std::int32_t>(keywordAt.size());
            keywordAt.push_back(keyword);
        }
        clock.lap(Stage::Rank);
    }
    auto fromKept = [&kept, &keywordPlace, &keywordAt, &files, &fillMeasures](std::size_t i) -> Result<RankedFile> {
        const KeptFile& file = kept[i];
        RankedFile ranked {FileKeywordsRow {makeFileRef(files[i]), {}}, {}};
        std::vector<std::pair<std::int32_t, std::uint32_t>> found; // (place in the keyword list, count)
        for (const KeptType& t : file.types)
            if (const std::int32_t place = keywordPlace[t.type]; place >= 0)
                found.emplace_back(place, t.count);
        std::sort(found.begin(), found.end());
        std::int64_t keyTokens = 0;
        ranked.keywordsRow.keywords.reserve(found.size());
        for (const auto& [place, count] : found) {
            ranked.keywordsRow.keywords.emplace_back(keywordAt[static_cast<std::size_t>(place)]);
            if (__builtin_add_overflow(keyTokens, std::int64_t(count), &keyTokens))
                return tooLarge("The keyword tokens of the file");
        }
        fillMeasures(ranked, keyTokens, static_cast<std::int64_t>(file.types.size()), file.tokens);
        return ranked;
    };

    auto measure = [&files, &words, &keywordList, timings, listFormat, &scratch, useKept, &kept, &fromKept,
                    &fillMeasures](std::size_t i, std::size_t worker) -> Result<RankedFile> {
        if (useKept && kept[i].kept) {
            StageClock clock(timings);
            Result<RankedFile> ranked = fromKept(i);
            clock.lap(Stage::Rank);
            return ranked;
        }
        ReadingScratch& mine = scratch[worker];
        const TypeTally& types = mine.tally;
        Result<std::int64_t> tokens
            = tallyCorpusFile(files[i], listFormat, words, mine.text, mine.tally, timings, &mine.spare);
        if (!tokens)
            return std::move(tokens).error();
        StageClock clock(timings);
        RankedFile ranked {FileKeywordsRow {makeFileRef(files[i]), {}}, {}};
        std::int64_t keyTokens = 0;
        for (const auto& [keyword, value] : keywordList) {
            if (const std::int64_t* count = types.find(keyword)) {
                ranked.keywordsRow.keywords.push_back(keyword);
                if (__builtin_add_overflow(keyTokens, *count, &keyTokens))
                    return tooLarge("The keyword tokens of the file");
            }
        }
        fillMeasures(ranked, keyTokens, static_cast<std::int64_t>(types.size()), *tokens);
        clock.lap(Stage::Rank);
        return ranked;
    };
    // Measuring a kept file takes next to nothing: handing it to another thread would cost more.
    const bool allKept = useKept && std::all_of(m_kept.begin(), m_kept.end(), [](const KeptFile& f) { return f.kept; });
    const unsigned rankThreads = allKept ? 1 : threads;
    OrderedPipeline<Result<RankedFile>> measured(files.size(), rankThreads, kFilesAheadPerThread * rankThreads,
                                                 measure);
    // Both logs stay open for the whole ranking.
    LogFile keywordsOut, statsOut;
    m_where = "while writing the file-keywords log";
    if (Status s = keywordsOut.openForAppending(fileKeywordsLog); !s)
        return inContext(std::move(s).error(), m_where);
    m_where = "while writing the statistics log";
    if (Status s = statsOut.openForAppending(statsLog); !s)
        return inContext(std::move(s).error(), m_where);

    // The lines of kept files go to the logs in blocks; a file is reported once both its lines are
    // in the logs, and only then. A file that is read again is reported before the next one is
    // measured, and announced before it is read.
    struct Pending
    {
        std::size_t index;
        bool announced;
        RankedFile ranked;
        std::size_t keywordsEnd; // where its line ends in keywordsBlock
        std::size_t statsEnd; // and in statsBlock
    };
    std::vector<Pending> pending;
    std::string keywordsBlock, statsBlock;
    auto fileWhere = [&](std::size_t index) {
        return fileContext("ranking", "target", index, files.size(), files[index]);
    };
    auto flush = [&]() -> Status {
        if (pending.empty())
            return Ok {};
        StageClock clock(m_timings);
        std::size_t keywordLines = 0, statsLines = 0;
        const long long keywordsBefore = keywordsOut.size(), statsBefore = statsOut.size();
        Status wroteKeywords = keywordsOut.writeLines(keywordsBlock, &keywordLines);
        // The statistics lines of the files whose keywords line is in.
        const std::size_t statsBytes = keywordLines == 0 ? 0 : pending[keywordLines - 1].statsEnd;
        Status wroteStats = statsOut.writeLines(std::string_view(statsBlock).substr(0, statsBytes), &statsLines);
        // As line by line, no keywords line stays after that of the file whose statistics failed.
        if (!wroteStats && keywordsBefore >= 0 && statsLines + 1 < keywordLines)
            (void)keywordsOut.truncate(keywordsBefore + static_cast<long long>(pending[statsLines].keywordsEnd));
        const std::size_t whole = std::min(keywordLines, statsLines);
        auto announce = [&](const Pending& p) {
            if (!p.announced)
                observer.reading(files[p.index]);
        };
        for (std::size_t k = 0; k < whole; ++k) {
            announce(pending[k]);
            observer.filekeyed(pending[k].ranked.keywordsRow);
            observer.ranked(pending[k].ranked.rankRow);
            observer.processed(files[pending[k].index]);
            if (!stillRunning.load() && k + 1 < pending.size()) {
                // Stopped between files: the logs end with this one, as when written line by line.
                if (keywordsBefore >= 0 && k + 1 < keywordLines)
                    (void)keywordsOut.truncate(keywordsBefore + static_cast<long long>(pending[k].keywordsEnd));
                if (statsBefore >= 0 && k + 1 < statsLines)
                    (void)statsOut.truncate(statsBefore + static_cast<long long>(pending[k].statsEnd));
                wroteKeywords = Ok {};
                wroteStats = Ok {};
                break;
            }
        }
        Status status = Ok {};
        if (!wroteStats) {
            announce(pending[whole]);
            observer.filekeyed(pending[whole].ranked.keywordsRow);
            status = inContext(std::move(wroteStats).error(), fileWhere(pending[whole].index));
        } else if (!wroteKeywords) {
            announce(pending[whole]);
            status = inContext(std::move(wroteKeywords).error(), fileWhere(pending[whole].index));
        }
        pending.clear();
        keywordsBlock.clear();
        statsBlock.clear();
        clock.lap(Stage::Rank);
        return status;
    };

    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!stillRunning.load())
            break;
        const std::string& path = files[i];
        const bool keptFile = useKept && kept[i].kept;
        if (!keptFile) {
            if (Status s = flush(); !s)
                return s;
            observer.reading(path);
        }
        m_where = fileWhere(i);
        Result<RankedFile> ranked = measured.take(i);
        if (!ranked) {
            if (Status s = flush(); !s)
                return s;
            if (keptFile)
                observer.reading(path);
            return inContext(std::move(ranked).error(), fileWhere(i));
        }
        StageClock clock(m_timings);
        const FileKeywordsRow& keywordsRow = ranked->keywordsRow;
        const FileRankRow& rankRow = ranked->rankRow;
        keywordsBlock += keywordsRow.file.baseName;
        keywordsBlock += '\t';
        for (std::size_t k = 0; k < keywordsRow.keywords.size(); ++k) {
            if (k > 0)
                keywordsBlock += '\t';
            keywordsBlock += keywordsRow.keywords[k];
        }
        keywordsBlock += '\n';
        statsBlock += rankRow.file.baseName;
        for (const std::string& field :
             {formatInteger(rankRow.keyTypes), formatInteger(rankRow.keyTokens), formatFixed1(rankRow.normKeyTypes),
              formatFixed1(rankRow.normKeyTokens), formatInteger(rankRow.allTypes), formatInteger(rankRow.allTokens)}) {
            statsBlock += '\t';
            statsBlock += field;
        }
        statsBlock += '\n';
        pending.push_back(Pending {i, !keptFile, std::move(*ranked), keywordsBlock.size(), statsBlock.size()});
        clock.lap(Stage::Rank);
        if (!keptFile || pending.size() >= kLinesPerWrite) {
            if (Status s = flush(); !s)
                return s;
        }
    }
    if (Status s = flush(); !s)
        return s;
    m_where = "while writing the file-keywords log";
    if (Status s = keywordsOut.close(); !s)
        return inContext(std::move(s).error(), m_where);
    m_where = "while writing the statistics log";
    if (Status s = statsOut.close(); !s)
        return inContext(std::move(s).error(), m_where);
    return Ok {};
}

} // namespace zz
