// The engine's tuning constants in one place, each with the reason for its value. None of them
// changes a result, only how fast a run gets there and how much memory it takes on the way.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zz::tuning {

// How many files each reading thread may be ahead of the file being merged: enough to keep the
// threads busy while the run merges and reports, few enough that memory stays bounded.
inline constexpr unsigned kFilesAheadPerThread = 8;
// The same for chunks of files, which are far larger than single files: a chunk's tally of a corpus
// of many types holds tens of megabytes until it is merged, and a second chunk ahead per thread
// made no run faster.
inline constexpr unsigned kChunksAheadPerThread = 1;

// About how many bytes of text a chunk of files holds. A stop inside a chunk has its files read
// again, which must stay quick with large files.
inline constexpr std::uintmax_t kChunkBytes = std::uintmax_t(8) << 20;
// At most this many files a chunk: merging a chunk's types into the corpus counts at once takes
// far fewer lookups in the large corpus map than merging file by file, since neighbouring files
// share most of their types; beyond 32 the gain is gone.
inline constexpr std::size_t kMostFilesPerChunk = 32;
// Chunks shrink towards the end of a corpus so that each thread still gets this many, and no
// thread is left with a large chunk while the others wait.
inline constexpr std::size_t kLastChunksPerThread = 4;
// A chunk's tally starts at about the size it reaches, judged as one type per this many bytes of
// its first file, up to kMostExpectedTypes: growing step by step touches fresh memory each step.
inline constexpr std::uintmax_t kBytesPerExpectedType = 64;
inline constexpr std::uintmax_t kMostExpectedTypes = std::uintmax_t(1) << 16;

// Large tables outgrow the caches: the slot of a type is fetched this many types before it is
// looked up, and the entry that the slot names this many types before.
inline constexpr std::size_t kSlotAhead = 16;
inline constexpr std::size_t kEntryAhead = 8;

// How many lines the logs take in one write: a system call per line cost more than formatting them.
inline constexpr std::size_t kLinesPerWrite = 256;

// How much memory a run may spend on keeping what it learnt of each target file while reading the
// target corpus (8 bytes per type of each file), so that the ranking need not read it again.
inline constexpr std::size_t kRankingMemoryBudget = std::size_t(256) << 20;

// The fewest types worth a scoring thread of their own: below this, starting one costs more.
inline constexpr std::size_t kLeastTypesPerScoringThread = 8192;

} // namespace zz::tuning
