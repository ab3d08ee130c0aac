#include "run/CorpusCounting.h"

#include "counting/CorpusReader.h"
#include "documents/DocumentCounting.h"
#include "formats/AnnotatedCounting.h"
#include "run/OrderedPipeline.h"
#include "text/TextDecoding.h"

#include <algorithm>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <tuple>
#include <utility>

namespace zz {

namespace {

// Adds each (type, hash, count) of a sequence to into, in order, and tells onMerged the entry
// number and count of each. The corpus map is far larger than the caches: slots and entries are
// fetched ahead.
template <class Items, class View, class OnMerged>
Status mergeInOrder(TypeCounts& into, const Items& items, View view, OnMerged onMerged)
{
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i + tuning::kSlotAhead < items.size())
            into.prefetch(std::get<1>(view(items[i + tuning::kSlotAhead])));
        if (i + tuning::kEntryAhead < items.size())
            into.prefetchEntry(std::get<1>(view(items[i + tuning::kEntryAhead])));
        const auto [type, hash, count] = view(items[i]);
        const std::uint32_t index = into.indexWithHash(type, hash);
        std::int64_t& slot = into.valueAt(index);
        if (__builtin_add_overflow(slot, count, &slot))
            return countOverflow("The count of the type \"" + std::string(type) + "\"");
        onMerged(index, count);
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

// What a reading thread hands to the run for a chunk of consecutive files.
struct CorpusCounting::ChunkCounts
{
    // The types of the files read, in order of first appearance, with their counts summed; from
    // m_tallies, and back there once merged.
    std::unique_ptr<TypeTally> types;
    struct File
    {
        std::int64_t tokens = 0;
        // When the run keeps what it reads for the ranking: the file's types in order of first
        // appearance, as entry numbers in types, with their counts; renumbered as in the corpus
        // counts when the chunk is merged. Empty, with fits false, when a count does not fit 32 bits.
        KeptTypes types;
        bool fits = true;
        FileFacts facts;
        std::int64_t missingLayer = 0; // of an annotated file
    };
    std::vector<File> files; // from the chunk's first file on, up to a failure
    std::optional<Error> failure; // of the file after them
    // For a piece of a file: what it gave besides the types (files stays empty).
    std::optional<PieceCounts> piece;
};

namespace {

// Whether the corpus's running text is annotated files, read by their format.
bool annotated(const CorpusCounting::Corpus& corpus)
{
    return !corpus.listFormat && corpus.annotated && hasLayers(corpus.annotated->format);
}

// Whether the corpus's files are documents, whose text is extracted whole before it is counted.
bool documents(const CorpusCounting::Corpus& corpus)
{
    return !corpus.listFormat && corpus.annotated && corpus.annotated->format == CorpusFormat::Documents;
}

} // namespace

CorpusCounting::CorpusCounting(const Tokenizer& tokenizer, unsigned threads, StageTimings* timings)
    : m_tokenizer(tokenizer)
    , m_threads(std::max(1u, threads))
    , m_timings(timings)
{ }

CorpusCounting::~CorpusCounting() = default;

std::vector<ReadingScratch>& CorpusCounting::scratch(unsigned threads)
{
    if (m_scratch.size() < threads)
        m_scratch.resize(threads);
    return m_scratch;
}

void CorpusCounting::releaseReading()
{
    m_tallies.clear();
    for (ReadingScratch& mine : m_scratch) {
        mine.seenIn = {};
        mine.placeIn = {};
        mine.listed = {};
    }
}

void CorpusCounting::release()
{
    m_scratch.clear();
    m_kept = {};
    m_tallies.clear();
}

// The files of a corpus are read in chunks of consecutive files, each chunk counted by one reading
// thread into one tally, then merged into the corpus counts at once; merging chunks in order keeps
// the corpus's types in order of first appearance. With one thread, with frequency lists (whose
// counts can overflow at a particular row) and when every file is followed by scoring, a chunk is
// one file. A file larger than pieceBytes (when not 0) is a chunk of its own, read in pieces. The
// result: where each chunk begins, the number of files at the end, and about how many types each
// chunk's tally (or each piece's) comes to hold (0 for a chunk of one file).
CorpusCounting::ChunkPlan CorpusCounting::planChunks(const std::vector<std::string>& paths, unsigned threads,
                                                     bool multiFile, std::uint64_t pieceBytes)
{
    const std::size_t files = paths.size();
    ChunkPlan plan;
    // A file that cannot be looked at fails when it is read.
    auto sizeOf = [&](std::size_t at) -> std::uintmax_t {
        std::error_code error;
        const std::filesystem::path path(std::u8string(paths[at].begin(), paths[at].end()));
        const std::uintmax_t size = std::filesystem::file_size(path, error);
        return error ? 0 : size;
    };
    auto expected = [](std::uintmax_t bytes) {
        return static_cast<std::size_t>(std::min(tuning::kMostExpectedTypes, bytes / tuning::kBytesPerExpectedType));
    };
    plan.firstItem.push_back(0);
    std::size_t pieces = 0;
    for (std::size_t at = 0; at < files;) {
        plan.bounds.push_back(at);
        plan.piecesBefore.push_back(pieces);
        const std::uintmax_t size = multiFile || pieceBytes > 0 ? sizeOf(at) : 0;
        if (pieceBytes > 0 && size > pieceBytes) {
            // As many pieces for each thread, so that none waits while another reads its last one.
            std::uintmax_t count = (size + pieceBytes - 1) / pieceBytes;
            count = (count + threads - 1) / threads * threads;
            const std::uintmax_t pieceSize = (size + count - 1) / count;
            count = (size + pieceSize - 1) / pieceSize;
            plan.pieced.push_back(size);
            plan.pieceSize.push_back(pieceSize);
            plan.expectedTypes.push_back(expected(pieceSize));
            plan.firstItem.push_back(plan.firstItem.back() + count);
            pieces += count;
            ++at;
            continue;
        }
        plan.pieced.push_back(0);
        plan.pieceSize.push_back(0);
        plan.firstItem.push_back(plan.firstItem.back() + 1);
        if (!multiFile) {
            plan.expectedTypes.push_back(0);
            ++at;
            continue;
        }
        // Fewer files as the end comes near; about kChunkBytes, judged by the first file (one look
        // per chunk, but for the files read in pieces, which end a chunk).
        std::size_t take = std::clamp<std::size_t>((files - at) / (std::size_t(threads) * tuning::kLastChunksPerThread),
                                                   1, tuning::kMostFilesPerChunk);
        if (size > 0)
            take = std::min<std::size_t>(take, std::max<std::uintmax_t>(1, tuning::kChunkBytes / size));
        if (pieceBytes > 0) {
            for (std::size_t k = 1; k < take; ++k) {
                if (sizeOf(at + k) > pieceBytes) {
                    take = k;
                    break;
                }
            }
        }
        plan.expectedTypes.push_back(expected(size * take));
        at += take;
    }
    plan.bounds.push_back(files);
    return plan;
}

// Reads and counts files [begin, end) into one chunk, stopping at the first that fails. direct:
// the tokens go straight into the chunk's tally, and with keep each file's types are listed as they
// first occur in it (running text whose tokenizer cannot fail). Otherwise each file is tallied on
// its own first, then added to the chunk's tally. stillRunning, when given, lets a stop cut a
// file short (a failure with the code Stopped).
CorpusCounting::ChunkCounts CorpusCounting::readChunk(const Corpus& corpus, std::size_t begin, std::size_t end,
                                                      std::size_t expectedTypes, bool direct, ReadingScratch& mine,
                                                      const std::atomic<bool>* stillRunning)
{
    const std::vector<std::string>& paths = corpus.paths;
    const bool keep = corpus.keepForRanking;
    ChunkCounts out;
    out.types = m_tallies.take(expectedTypes);
    TypeTally& chunk = *out.types;
    chunk.reset();
    if (direct) {
        KeptTypes& listed = mine.listed;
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
            Result<std::int64_t> tokens = addCorpusFileTokens(
                paths[f], m_tokenizer, mine.text, chunk, m_timings, &mine.spare, keep ? &listTypes : nullptr,
                corpus.collectFacts ? &file.facts : nullptr, &mine.hashes);
            if (!tokens) {
                out.failure = std::move(tokens).error();
                break;
            }
            file.tokens = *tokens;
            // One block of the exact size, where growing the list would copy it again and again.
            // A file whose counts do not fit is listed all the same, for the ranges.
            if (keep)
                file.types.assign(listed.begin(), listed.end());
            out.files.push_back(std::move(file));
        }
        m_tallies.noteSize(chunk.size());
        takeHashes(out, mine);
        return out;
    }
    for (std::size_t f = begin; f < end; ++f) {
        FileFacts facts;
        const TypeTally* tally = &mine.tally;
        std::int64_t missingLayer = 0;
        Result<std::int64_t> tokens = std::int64_t {0};
        if (corpus.listFormat) {
            tokens = tallyListFile(paths[f], m_pieceBytes, m_tokenizer, mine.text, mine.tally, mine.owned, tally,
                                   m_timings, corpus.collectFacts ? &facts : nullptr, &mine.hashes);
        } else if (annotated(corpus)) {
            Result<AnnotatedCounts> counts
                = tallyAnnotatedFile(paths[f], *corpus.annotated, m_tokenizer, mine.text, mine.tally, m_timings,
                                     corpus.collectFacts ? &facts : nullptr, &mine.hashes, m_pieceBytes);
            if (counts) {
                tokens = counts->tokens;
                missingLayer = counts->missingLayer;
            } else {
                tokens = std::move(counts).error();
            }
        } else if (documents(corpus)) {
            tokens = tallyDocumentFile(paths[f], m_tokenizer, mine.text, mine.tally, m_timings, &mine.spare,
                                       stillRunning, corpus.collectFacts ? &facts : nullptr, &mine.hashes);
        } else {
            tokens = tallyCorpusFile(paths[f], false, m_tokenizer, mine.text, mine.tally, m_timings, &mine.spare,
                                     stillRunning, corpus.collectFacts ? &facts : nullptr, &mine.hashes);
        }
        if (!tokens) {
            out.failure = std::move(tokens).error();
            break;
        }
        StageClock clock(m_timings);
        ChunkCounts::File file {*tokens, {}, true, std::move(facts), missingLayer};
        if (keep)
            file.types.reserve(tally->size());
        const auto& types = tally->entries();
        for (std::size_t t = 0; t < types.size(); ++t) {
            if (t + tuning::kSlotAhead < types.size())
                chunk.prefetch(types[t + tuning::kSlotAhead].hash);
            if (t + tuning::kEntryAhead < types.size())
                chunk.prefetchEntry(types[t + tuning::kEntryAhead].hash);
            const TypeTally::Entry& e = types[t];
            const std::uint32_t index = chunk.indexOfEntry(e);
            std::int64_t& count = chunk.entryAt(index).count;
            // A chunk of several files is running text, whose counts stay far below this.
            if (__builtin_add_overflow(count, e.count, &count))
                throw std::overflow_error("a type's count exceeds 64 bits");
            if (keep) {
                if (e.count > std::int64_t(UINT32_MAX))
                    file.fits = false;
                file.types.push_back(
                    KeptType {index, static_cast<std::uint32_t>(std::min<std::int64_t>(e.count, UINT32_MAX))});
            }
        }
        if (tally == &mine.owned)
            mine.owned.reset();
        else
            mine.tally.reset();
        out.files.push_back(std::move(file));
        clock.lap(Stage::Count);
    }
    takeHashes(out, mine);
    return out;
}

void CorpusCounting::takeHashes(ChunkCounts& chunk, ReadingScratch& mine)
{
    // One hash for each file read, in order; a failing file's, if its bytes were read, comes last.
    std::vector<std::string> hashes = mine.hashes.finish();
    for (std::size_t f = 0; f < chunk.files.size() && f < hashes.size(); ++f)
        if (chunk.files[f].facts.read)
            chunk.files[f].facts.sha256 = std::move(hashes[f]);
}

// Reads one piece of a file that is read in pieces into a chunk of its own: the piece's types in
// chunk.types, the rest in chunk.piece. With the file's facts, adds the piece's bytes to the file's
// hash when the pieces before have added theirs.
CorpusCounting::ChunkCounts CorpusCounting::readPiece(const Corpus& corpus, const ChunkPlan& plan, std::size_t chunk,
                                                      std::size_t piece, ReadingScratch& mine,
                                                      const std::atomic<bool>* stillRunning)
{
    const std::size_t file = plan.bounds[chunk];
    const std::uint64_t size = plan.pieced[chunk];
    ChunkCounts out;
    out.types = m_tallies.take(plan.expectedTypes[chunk]);
    out.types->reset();
    // Every piece takes its turn, also one that is not read, so that the next can take theirs.
    const std::size_t turn = plan.piecesBefore[chunk] + piece;
    bool turnTaken = !corpus.collectFacts;
    const std::function<void(std::string_view)> hashBytes = [&](std::string_view bytes) {
        std::unique_lock lock(m_hashes.mutex);
        m_hashes.turnTaken.wait(lock, [&] { return m_hashes.turn == turn; });
        if (!bytes.empty())
            m_hashes.of[chunk]->add(bytes);
        ++m_hashes.turn;
        turnTaken = true;
        lock.unlock();
        m_hashes.turnTaken.notify_all();
    };
    struct TakeTurn
    {
        const std::function<void(std::string_view)>& hash;
        const bool& taken;
        ~TakeTurn()
        {
            if (!taken)
                hash({});
        }
    } takeTurn {hashBytes, turnTaken};
    if (m_notUtf8.load(std::memory_order_relaxed) == file) {
        out.piece.emplace().decoded = false;
        return out;
    }
    const std::uint64_t pieceSize = plan.pieceSize[chunk];
    const std::uint64_t from = piece * pieceSize;
    const FilePiece where {from, std::min(size, from + pieceSize), piece == 0, from + pieceSize >= size};
    Result<PieceCounts> counts
        = tallyFilePiece(corpus.paths[file], where, m_tokenizer, mine.text, *out.types, m_timings, &mine.spare,
                         stillRunning, corpus.collectFacts ? &hashBytes : nullptr);
    if (!counts) {
        out.failure = std::move(counts).error();
        return out;
    }
    if (!counts->decoded)
        m_notUtf8.store(file, std::memory_order_relaxed);
    m_tallies.noteSize(out.types->size());
    out.piece.emplace(std::move(*counts));
    return out;
}

// Adds a chunk's types to into; with keep, the types of its files (the first of them being file
// number first) are kept for the ranking as far as the budget goes, and counted in the ranges.
Status CorpusCounting::mergeChunk(ChunkCounts& chunk, std::size_t first, TypeCounts& into, const Corpus& corpus,
                                  std::size_t& keptBytes)
{
    const bool keep = corpus.keepForRanking;
    std::vector<std::uint32_t>* ranges = keep ? corpus.ranges : nullptr;
    std::vector<std::uint32_t, LargeBlockAllocator<std::uint32_t>> corpusIndex; // of each of the chunk's types
    if (keep)
        corpusIndex.reserve(chunk.types->size());
    Status merged = mergeInOrder(into, chunk.types->entries(), tallyView,
                                 [&corpusIndex, keep](std::uint32_t index, std::int64_t) {
                                     if (keep)
                                         corpusIndex.push_back(index);
                                 });
    m_tallies.give(std::move(chunk.types));
    for (const ChunkCounts::File& file : chunk.files)
        m_missingLayer += file.missingLayer;
    if (!merged || !keep)
        return merged;
    if (ranges && ranges->size() < into.size())
        ranges->resize(into.size(), 0);
    for (std::size_t k = 0; k < chunk.files.size(); ++k) {
        ChunkCounts::File& file = chunk.files[k];
        if (ranges) {
            for (const KeptType& t : file.types)
                ++(*ranges)[corpusIndex[t.type]];
        }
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

// Files are read and counted ahead by the pipeline's threads; everything that shows (reports,
// scoring, the stop test, the failure reported) happens here, file by file, in order.
Status CorpusCounting::read(const Corpus& corpus, TypeCounts& into, std::int64_t* tokenTotal,
                            const std::atomic<bool>& stillRunning, AnalysisObserver& observer, std::string& where,
                            const std::function<Status(std::size_t)>& afterEachFile)
{
    const std::vector<std::string>& paths = corpus.paths;
    m_kept.clear();
    m_facts.assign(corpus.collectFacts ? paths.size() : 0, FileFacts {});
    m_fewestTokens = 0;
    m_missingLayer = 0;
    if (corpus.ranges)
        corpus.ranges->clear();
    if (corpus.keepForRanking)
        m_kept.resize(paths.size());
    std::size_t keptBytes = 0;
    const unsigned threads = m_threads;
    const bool multiFile = threads > 1 && !corpus.listFormat && !afterEachFile;
    const std::uint64_t pieceBytes
        = corpus.listFormat || annotated(corpus) || documents(corpus) || m_tokenizer.cutBytes().empty() ? 0
                                                                                                        : m_pieceBytes;
    const ChunkPlan plan = planChunks(paths, threads, multiFile, pieceBytes);
    const std::vector<std::size_t>& bounds = plan.bounds;
    const bool direct = multiFile && m_tokenizer.usesLetterScanner() && !annotated(corpus) && !documents(corpus);
    const std::size_t chunks = bounds.size() - 1;
    const bool anyPieced = std::any_of(plan.pieced.begin(), plan.pieced.end(), [](std::uint64_t p) { return p > 0; });
    m_notUtf8.store(static_cast<std::size_t>(-1));
    m_hashes.turn = 0;
    m_hashes.of.clear();
    if (corpus.collectFacts) {
        m_hashes.of.resize(chunks);
        for (std::size_t c = 0; c < chunks; ++c)
            if (plan.pieced[c] > 0)
                m_hashes.of[c] = std::make_unique<Sha256Stream>();
    }
    // One more scratch than threads: the run's own, for reading again the files of a chunk cut
    // short by a stop, or a file that its pieces showed not to be UTF-8.
    std::vector<ReadingScratch>& scratch = this->scratch(threads + 1);
    auto count = [&](std::size_t item, std::size_t worker) {
        const std::size_t c = static_cast<std::size_t>(
            std::upper_bound(plan.firstItem.begin(), plan.firstItem.end(), item) - plan.firstItem.begin() - 1);
        if (plan.pieced[c] > 0)
            return readPiece(corpus, plan, c, item - plan.firstItem[c], scratch[worker], &stillRunning);
        return readChunk(corpus, bounds[c], bounds[c + 1], plan.expectedTypes[c], direct, scratch[worker],
                         &stillRunning);
    };
    // Pieces are large, and each holds a tally and its text until it is gathered: one ahead per
    // thread keeps the threads busy while the run gathers.
    const std::size_t ahead = anyPieced
        ? threads
        : std::size_t(multiFile ? tuning::kChunksAheadPerThread : tuning::kFilesAheadPerThread) * threads;
    OrderedPipeline<ChunkCounts> pipeline(plan.firstItem.back(), threads, ahead, count);

    // The pieces of chunk c's one file, gathered into one chunk as if the file had been read whole.
    // A file that is not UTF-8 is read again here, by this thread. Returns nothing counted when a
    // stop came meanwhile.
    auto gatherPieces = [&](std::size_t c) -> ChunkCounts {
        const std::size_t f = bounds[c];
        ChunkCounts out;
        out.types = m_tallies.take(plan.expectedTypes[c]);
        TypeTally& types = *out.types;
        types.reset();
        ChunkCounts::File file;
        FileFacts& facts = file.facts;
        bool decoded = true, matched = true;
        auto add = [&](const TypeTally& tally, const PieceCounts& counts) {
            types.addAll(tally);
            file.tokens += counts.tokens;
            matched = matched && counts.matched;
            facts.size += counts.size;
            facts.holdsNul = facts.holdsNul || counts.holdsNul;
            facts.needsUnicodeWords = facts.needsUnicodeWords || counts.needsUnicodeWords;
        };
        for (std::size_t item = plan.firstItem[c]; item < plan.firstItem[c + 1]; ++item) {
            ChunkCounts piece = pipeline.take(item);
            if (!stillRunning.load())
                return out;
            StageClock clock(m_timings);
            if (!out.failure && decoded && piece.failure) {
                out.failure = std::move(piece.failure);
            } else if (!out.failure && decoded && !piece.piece->decoded) {
                decoded = false;
            } else if (!out.failure && decoded) {
                add(*piece.types, *piece.piece);
                if (item == plan.firstItem[c]) {
                    facts.decoding = piece.piece->withMark ? "UTF-8 with byte-order mark" : "UTF-8";
                    facts.modified = piece.piece->modified;
                }
            }
            m_tallies.give(std::move(piece.types));
            clock.lap(Stage::Count);
        }
        if (out.failure)
            return out;
        std::optional<Sha256Stream> hash;
        if (!decoded) {
            // Not UTF-8: read again from the start, piece by piece on this thread, as Windows-1252
            // unless a UTF-16 mark comes first. UTF-16 and a file that fits no decoding (whose
            // failure names the first offending byte) are read whole.
            types.reset();
            file = ChunkCounts::File {};
            matched = true;
            if (windows1252InPieces(paths[f])) {
                ReadingScratch& mine = scratch[threads];
                std::unique_ptr<TypeTally> pieceTypes = m_tallies.take(plan.expectedTypes[c]);
                if (corpus.collectFacts)
                    hash.emplace();
                const std::function<void(std::string_view)> addBytes = [&](std::string_view bytes) {
                    hash->add(bytes);
                };
                Result<PieceCounts> counts = tallyFileInPieces(paths[f], plan.pieced[c], plan.pieceSize[c], true,
                                                               m_tokenizer, mine.text, *pieceTypes, types, m_timings,
                                                               &mine.spare, &stillRunning, hash ? &addBytes : nullptr);
                if (!counts) {
                    out.failure = std::move(counts).error();
                } else {
                    decoded = counts->decoded;
                    file.tokens = counts->tokens;
                    matched = counts->matched;
                    facts.size = counts->size;
                    facts.holdsNul = counts->holdsNul;
                    facts.needsUnicodeWords = counts->needsUnicodeWords;
                    facts.modified = counts->modified;
                }
                m_tallies.give(std::move(pieceTypes));
                facts.decoding = "Windows-1252";
            } else {
                decoded = false;
            }
            if (out.failure || !stillRunning.load())
                return out;
            if (!decoded) {
                m_tallies.give(std::move(out.types));
                return readChunk(corpus, f, f + 1, 0, false, scratch[threads], &stillRunning);
            }
        }
        StageClock clock(m_timings);
        if (!matched) {
            types.reset();
            file.tokens = 0;
        }
        if (corpus.collectFacts) {
            facts.read = true;
            facts.sha256 = hash ? hash->hex() : m_hashes.of[c]->hex();
        } else {
            facts = FileFacts {};
        }
        if (corpus.keepForRanking) {
            file.types.reserve(types.size());
            for (std::size_t t = 0; t < types.size(); ++t) {
                const std::int64_t count = types.entries()[t].count;
                if (count > std::int64_t(UINT32_MAX))
                    file.fits = false;
                file.types.push_back(KeptType {static_cast<std::uint32_t>(t),
                                               static_cast<std::uint32_t>(std::min<std::int64_t>(count, UINT32_MAX))});
            }
        }
        out.files.push_back(std::move(file));
        clock.lap(Stage::Count);
        return out;
    };

    // Merges files [begin, end) of a chunk that a stop cut short, each read again on its own; they
    // were read whole once, so the stop does not cut them now.
    auto mergeFilesAgain = [&](std::size_t begin, std::size_t end) -> Status {
        for (std::size_t f = begin; f < end; ++f) {
            where = fileContext("reading", corpus.what, f, paths.size(), paths[f]);
            ChunkCounts one = readChunk(corpus, f, f + 1, 0, false, scratch[threads], nullptr);
            if (one.failure)
                return inContext(*one.failure, where);
            StageClock clock(m_timings);
            Status merged = mergeChunk(one, f, into, corpus, keptBytes);
            clock.lap(Stage::Count);
            if (!merged)
                return inContext(std::move(merged).error(), where);
        }
        return Ok {};
    };

    for (std::size_t c = 0; c < chunks; ++c) {
        const std::size_t begin = bounds[c], end = bounds[c + 1];
        std::optional<ChunkCounts> chunk;
        for (std::size_t i = begin; i < end; ++i) {
            if (!stillRunning.load())
                return mergeFilesAgain(begin, i);
            where = fileContext("reading", corpus.what, i, paths.size(), paths[i]);
            observer.reading(paths[i]);
            if (!chunk)
                chunk.emplace(plan.pieced[c] > 0 ? gatherPieces(c) : pipeline.take(plan.firstItem[c]));
            // A stop that came while the file was read gives it up, whether or not the tokeniser
            // noticed: so the counts are the same whichever thread read the file, and when.
            if (!stillRunning.load())
                return mergeFilesAgain(begin, i);
            const std::size_t k = i - begin;
            if (k == chunk->files.size())
                return inContext(*chunk->failure, where);
            // A chunk is merged with its last file, before that file's report: a chunk of one file
            // exactly as the file would be on its own.
            if (i + 1 == end) {
                StageClock clock(m_timings);
                Status merged = mergeChunk(*chunk, begin, into, corpus, keptBytes);
                clock.lap(Stage::Count);
                if (!merged)
                    return inContext(std::move(merged).error(), where);
            }
            if (tokenTotal && __builtin_add_overflow(*tokenTotal, chunk->files[k].tokens, tokenTotal))
                return inContext(countOverflow(std::string("The token total of the ") + corpus.what + " corpus"),
                                 where);
            if (corpus.collectFacts)
                m_facts[i] = std::move(chunk->files[k].facts);
            if (const std::int64_t tokens = chunk->files[k].tokens;
                tokens > 0 && (m_fewestTokens == 0 || tokens < m_fewestTokens))
                m_fewestTokens = tokens;
            observer.processed(paths[i]);
            if (afterEachFile) {
                if (Status s = afterEachFile(i); !s)
                    return s;
            }
        }
    }
    return Ok {};
}

} // namespace zz
