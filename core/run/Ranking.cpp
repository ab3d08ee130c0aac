/*
 * Measures the target files against the keyword list and hands their rows to the log sink in file
 * order. rank() first builds a lookup from type number to keyword place for files whose counts
 * were kept, then has an OrderedPipeline measure the files, either from those counts or through
 * readAgain() into the worker's own scratch. Both ways end in fillMeasures(). The loop at the end
 * runs on the calling thread and is the one place here that touches the sink and the dispersion
 * tallies, so the measuring threads share neither. The sink's logs must be begun before rank() is
 * called.
 */
#include "run/Ranking.h"

#include "common/LargeBlock.h"
#include "common/Tuning.h"
#include "counting/CorpusReader.h"
#include "documents/DocumentCounting.h"
#include "formats/AnnotatedCounting.h"
#include "run/OrderedPipeline.h"
#include "statistics/ExactArithmetic.h"
#include "statistics/Rarefaction.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <utility>

namespace zz {

namespace {

struct RankedFile
{
    // keywordsRow.keywords and found run in parallel: entry k of both is the same keyword, so a
    // change to how one is filled must be made to the other.
    FileKeywordsRow keywordsRow;
    FileRankRow rankRow;
    // (place in the keyword list, count) of each keyword of the file, in list order.
    std::vector<std::pair<std::int32_t, std::int64_t>> found;
    // The same for the types measured for their dispersion only.
    std::vector<std::pair<std::int32_t, std::int64_t>> alsoFound;
};

// The measures of a file whose keywords are in ranked.keywordsRow and ranked.found; allCounts: how
// many of all its types have each count.
void fillMeasures(RankedFile& ranked, std::int64_t keyTokens, std::int64_t allTypes, std::int64_t allTokens,
                  std::int64_t normValue, const CountHistogram& allCounts, std::int64_t rarefySample)
{
    // A file shorter than the sample keeps the rarefied fields as they were created. With keyword
    // counts 5, 5 and 1, keyCounts holds two types of count 5 and one of count 1. Both
    // expectations are taken over allTokens, because the sample is drawn from the whole file and
    // not from its keyword tokens alone.
    if (rarefySample >= 1 && allTokens >= rarefySample) {
        CountHistogram keyCounts;
        for (const auto& [place, count] : ranked.found)
            keyCounts.add(count);
        ranked.rankRow.rarefiedKeyTypes = keyCounts.expectedTypes(allTokens, rarefySample);
        ranked.rankRow.rarefiedTypes = allCounts.expectedTypes(allTokens, rarefySample);
    }
    FileRankRow& rankRow = ranked.rankRow;
    rankRow.file = ranked.keywordsRow.file;
    rankRow.keyTypes = static_cast<std::int64_t>(ranked.keywordsRow.keywords.size());
    rankRow.keyTokens = keyTokens;
    rankRow.allTypes = allTypes;
    rankRow.allTokens = allTokens;
    rankRow.normKeyTypes = normalisedCount(rankRow.keyTypes, rankRow.allTypes, normValue);
    rankRow.normKeyTokens = normalisedCount(rankRow.keyTokens, rankRow.allTokens, normValue);
}

} // namespace

// A thread count of 0 becomes 1. The pipeline then has no workers and take() measures inline as
// worker 0, so scratch needs at least one buffer even then.
Ranking::Ranking(const Tokenizer& tokenizer, unsigned threads, std::vector<ReadingScratch>& scratch,
                 StageTimings* timings)
    : m_tokenizer(tokenizer)
    , m_threads(std::max(1u, threads))
    , m_scratch(scratch)
    , m_timings(timings)
{ }

// Chooses the reader by format: document files first, then layered annotated files, then frequency
// lists, and last running text, whole or in pieces. types starts at mine.tally and is moved only
// when the counts end up elsewhere, so the caller must read through it and not through mine.
Result<std::int64_t> Ranking::readAgain(const std::string& path, const Target& target, ReadingScratch& mine,
                                        const TypeTally*& types, const std::atomic<bool>& stillRunning) const
{
    const bool listFormat = target.listFormat;
    types = &mine.tally;
    if (!listFormat && target.annotated && target.annotated->format == CorpusFormat::Documents)
        return tallyDocumentFile(path, m_tokenizer, mine.text, mine.tally, m_timings, &mine.spare, &stillRunning);
    if (!listFormat && target.annotated && hasLayers(target.annotated->format)) {
        Result<AnnotatedCounts> counts = tallyAnnotatedFile(path, *target.annotated, m_tokenizer, mine.text, mine.tally,
                                                            m_timings, nullptr, nullptr, m_pieceBytes);
        if (!counts)
            return std::move(counts).error();
        return counts->tokens;
    }
    if (listFormat)
        return tallyListFile(path, m_pieceBytes, m_tokenizer, mine.text, mine.tally, mine.owned, types, m_timings);
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    // A file whose size cannot be found is not failed here but goes to the whole-file reader,
    // which meets the problem itself. A tokenizer without cut bytes offers no place to split the
    // text, so it too needs the whole file.
    if (m_pieceBytes == 0 || m_tokenizer.cutBytes().empty() || error || size <= m_pieceBytes)
        return tallyCorpusFile(path, listFormat, m_tokenizer, mine.text, mine.tally, m_timings, &mine.spare,
                               &stillRunning);
    // As the first reading decoded it: UTF-8, else Windows-1252 unless a UTF-16 mark comes first;
    // UTF-16 and a file that fits no decoding are read whole.
    for (const bool windows1252 : {false, true}) {
        if (windows1252 && !windows1252InPieces(path))
            break;
        // The second pass starts from an empty tally, so that nothing counted in the attempt as
        // UTF-8, nor for this worker's previous file, is added to the new counts.
        mine.owned.reset();
        Result<PieceCounts> counts = tallyFileInPieces(path, size, m_pieceBytes, windows1252, m_tokenizer, mine.text,
                                                       mine.piece, mine.owned, m_timings, &mine.spare, &stillRunning);
        if (!counts)
            return std::move(counts).error();
        // The text did not fit this encoding: go on to Windows-1252, or after that leave the loop
        // for the whole-file reading below.
        if (!counts->decoded)
            continue;
        types = &mine.owned;
        // Nothing matched: the caller gets zero tokens together with an emptied tally, so that
        // total and types agree.
        if (!counts->matched) {
            mine.owned.reset();
            return std::int64_t {0};
        }
        return counts->tokens;
    }
    return tallyCorpusFile(path, listFormat, m_tokenizer, mine.text, mine.tally, m_timings, &mine.spare, &stillRunning);
}

Status Ranking::rank(const Target& target, const OrderedMap<double>& keywordList, LogSink& sink,
                     const std::atomic<bool>& stillRunning, std::string& where, DispersionTally* dispersion,
                     const AlsoDispersed* also)
{
    const std::int64_t rarefySample = target.rarefySample;
    const std::vector<std::string>& files = target.files;
    const std::vector<KeptFile>& kept = target.kept;
    const std::int64_t normValue = target.normValue;
    StageTimings* timings = m_timings;

    // For the files kept while reading the target corpus: each keyword's place in the list, by its
    // entry number in tarTypes (-1 for the other types; a type measured for its dispersion only
    // holds -2 - its place in also's types).
    const bool useKept = kept.size() == files.size()
        && std::any_of(kept.begin(), kept.end(), [](const KeptFile& f) { return f.kept; });
    std::vector<std::int32_t, LargeBlockAllocator<std::int32_t>> keywordPlace; // as long as the corpus's types
    std::vector<std::string_view> keywordAt;
    // The equal sizes checked above are what allow kept[i] to stand for files[i].
    if (useKept) {
        StageClock clock(timings);
        keywordPlace.assign(target.tarTypes.size(), -1);
        keywordAt.reserve(keywordList.size());
        for (const auto& [keyword, value] : keywordList) {
            if (const std::optional<std::uint32_t> type = target.tarTypes.indexOf(keyword))
                keywordPlace[*type] = static_cast<std::int32_t>(keywordAt.size());
            // A keyword that is absent from tarTypes still takes its place here, so that places
            // agree with those counted in measure, which also advances for each keyword.
            keywordAt.push_back(keyword);
        }
        // Place i is stored as -2 - i, so i = 3 becomes -5 and fromKept gets 3 back from -2 -
        // (-5). This runs after the keywords are entered: a type in both lists would lose its
        // keyword place, hence the rule that also's types must not be keywords.
        if (also)
            for (std::size_t i = 0; i < also->types.size(); ++i)
                if (const std::optional<std::uint32_t> type = target.tarTypes.indexOf(also->types[i]))
                    keywordPlace[*type] = -2 - static_cast<std::int32_t>(i);
        clock.lap(Stage::Rank);
    }
    auto fromKept = [&](std::size_t i) -> Result<RankedFile> {
        const KeptFile& file = kept[i];
        RankedFile ranked {FileKeywordsRow {makeFileRef(files[i]), {}}, {}, {}, {}};
        std::vector<std::pair<std::int32_t, std::int64_t>>& found = ranked.found;
        CountHistogram allCounts;
        for (const KeptType& t : file.types) {
            allCounts.add(t.count);
            if (const std::int32_t place = keywordPlace[t.type]; place >= 0)
                found.emplace_back(place, t.count);
            else if (place <= -2)
                ranked.alsoFound.emplace_back(-2 - place, t.count);
        }
        // The kept types come in the file's own order. Sorting by place puts them in list order,
        // so that a kept file gives the same row as one read again.
        std::sort(found.begin(), found.end());
        std::int64_t keyTokens = 0;
        ranked.keywordsRow.keywords.reserve(found.size());
        for (const auto& [place, count] : found) {
            ranked.keywordsRow.keywords.emplace_back(keywordAt[static_cast<std::size_t>(place)]);
            // The builtin returns true when the sum does not fit in 64 bits; the file then fails
            // instead of being ranked by a wrapped total.
            if (__builtin_add_overflow(keyTokens, count, &keyTokens))
                return countOverflow("The keyword tokens of the file");
        }
        fillMeasures(ranked, keyTokens, static_cast<std::int64_t>(file.types.size()), file.tokens, normValue, allCounts,
                     rarefySample);
        return ranked;
    };
    // Runs on the pipeline's threads; the keyword list does not change while they work.
    auto measure = [&](std::size_t i, std::size_t worker) -> Result<RankedFile> {
        if (useKept && kept[i].kept) {
            StageClock clock(timings);
            Result<RankedFile> ranked = fromKept(i);
            clock.lap(Stage::Rank);
            return ranked;
        }
        // Each worker number has its own buffers, so files can be read concurrently without a
        // lock. The next file this worker reads reuses them, so what is needed from the tally must
        // be taken before measure returns.
        ReadingScratch& mine = m_scratch[worker];
        const TypeTally* read = nullptr;
        Result<std::int64_t> tokens = readAgain(files[i], target, mine, read, stillRunning);
        if (!tokens)
            return std::move(tokens).error();
        const TypeTally& types = *read;
        StageClock clock(timings);
        RankedFile ranked {FileKeywordsRow {makeFileRef(files[i]), {}}, {}, {}, {}};
        std::int64_t keyTokens = 0;
        std::int32_t place = 0;
        // Walks the list and not the file's types, which gives list order without a sort. place
        // advances for missing keywords too: a file holding the first and third keyword gets
        // places 0 and 2.
        for (const auto& [keyword, value] : keywordList) {
            if (const std::int64_t* count = types.find(keyword)) {
                ranked.keywordsRow.keywords.emplace_back(keyword);
                ranked.found.emplace_back(place, *count);
                if (__builtin_add_overflow(keyTokens, *count, &keyTokens))
                    return countOverflow("The keyword tokens of the file");
            }
            ++place;
        }
        if (also)
            for (std::size_t i = 0; i < also->types.size(); ++i)
                if (const std::int64_t* count = types.find(also->types[i]))
                    ranked.alsoFound.emplace_back(static_cast<std::int32_t>(i), *count);
        CountHistogram allCounts;
        // The same condition as in fillMeasures(), which looks at allCounts only then; the two
        // must change together, or the rarefied types would come from an empty histogram.
        if (rarefySample >= 1 && *tokens >= rarefySample)
            for (const TypeTally::Entry& e : types.entries())
                allCounts.add(e.count);
        fillMeasures(ranked, keyTokens, static_cast<std::int64_t>(types.size()), *tokens, normValue, allCounts,
                     rarefySample);
        clock.lap(Stage::Rank);
        return ranked;
    };
    // Measuring a kept file takes next to nothing: handing it to another thread would cost more.
    const bool allKept = useKept && std::all_of(kept.begin(), kept.end(), [](const KeptFile& f) { return f.kept; });
    const unsigned threads = allKept ? 1 : m_threads;
    // Declared after everything measure refers to, so that on an early return its destructor joins
    // the workers before the lookup tables go away.
    OrderedPipeline<Result<RankedFile>> measured(files.size(), threads, tuning::kFilesAheadPerThread * threads,
                                                 measure);

    // Lines, reports and the stop test follow here in file order. A file that is read again is
    // announced before it is read.
    for (std::size_t i = 0; i < files.size(); ++i) {
        // A stop leaves the loop without returning, so endRanking() below still writes the waiting
        // lines and closes the logs.
        if (!stillRunning.load())
            break;
        const bool keptFile = useKept && kept[i].kept;
        if (!keptFile) {
            StageClock clock(timings);
            // Kept files may still be waiting in the sink's blocks; they are written and reported
            // first, so that this file is not announced ahead of them.
            Status flushed = sink.flushRanking();
            clock.lap(Stage::Rank);
            if (!flushed)
                return flushed;
            sink.announce(files[i]);
        }
        where = fileContext("ranking", "target", i, files.size(), files[i]);
        Result<RankedFile> ranked = measured.take(i);
        // A stop that came while the file was measured gives it up, as in the reading of the corpus.
        if (!stillRunning.load())
            break;
        StageClock clock(timings);
        if (!ranked) {
            // The files before the failed one are written out first; if that fails, the write
            // failure is returned in place of this file's error.
            if (Status s = sink.flushRanking(); !s)
                return s;
            // A kept file has not been announced yet, as addRankedFile() would have done it; one
            // read again was announced above.
            if (keptFile)
                sink.announce(files[i]);
            return inContext(std::move(ranked).error(), where);
        }
        // Files without any keyword are added as well, with an empty list, since their tokens
        // belong to the corpus being measured.
        if (dispersion)
            dispersion->addFile(ranked->rankRow.allTokens, ranked->found);
        if (also)
            also->dispersion.addFile(ranked->rankRow.allTokens, ranked->alsoFound);
        Status added = sink.addRankedFile(i, !keptFile, std::move(ranked->keywordsRow), std::move(ranked->rankRow));
        clock.lap(Stage::Rank);
        if (!added)
            return added;
    }
    StageClock clock(timings);
    Status ended = sink.endRanking();
    clock.lap(Stage::Rank);
    return ended;
}

} // namespace zz
