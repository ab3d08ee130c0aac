// Reading corpus and keyword-list files into type counts. Used on the worker thread.
#pragma once

#include "common/Error.h"
#include "common/StageTimings.h"
#include "counting/OrderedMap.h"
#include "counting/TypeTally.h"
#include "manifest/FileFacts.h"
#include "manifest/Sha256Lanes.h"
#include "text/Tokenizer.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zz {

// Adds 1 to the count of each token's type, in order; new types are appended.
void countTypes(const std::vector<std::string>& tokens, TypeCounts& counts);

// Parses frequency-list text (rank TAB freq TAB type per line, "#" comments) into counts and
// returns the sum of the frequencies. Fails with InvalidListRow ("Invalid list-format row in " +
// path + " at line " + n + ": " + line) or InvalidFrequency, whose description names path, line
// and field: "Invalid frequency in " + path + " at line " + n + ": '" + field + "' is not a whole
// number" for a field that is not an optionally signed decimal integer with optional white space
// around it; "Frequency out of range in " + path + " at line " + n + ": '" + field + "'" for a
// value, a file total or a type's count beyond 64 bits. A negative frequency subtracts from the
// type's count, which must not end below 0: "Invalid frequency in " + path + " at line " + n +
// ": '" + field + "' takes the count of '" + type + "' below 0 (" + count + " in all)", told at
// the type's last subtraction. A quoted line or field longer than 256 bytes is cut
// there and followed by "... (" + its size + " bytes in all)". On failure counts may hold the rows
// before the failing one.
Result<std::int64_t> parseFrequencyList(std::string_view text, const std::string& path, TypeCounts& counts);

// Reads and decodes the file at path into text, whose memory is reused; facts, when given, learn
// the file's size, hash and decoding on the way (the hash from hashes, when given). Fails as
// readTextFile does. scriptHints false: the facts need not learn whether the text needs Unicode
// words (annotated tokens are never cut).
Status readDecoded(const std::string& path, std::string& text, StageClock& clock, FileFacts* facts, Sha256Batch* hashes,
                   bool scriptHints = true);

// Reads one corpus file into counts: running text is decoded, tokenised and counted (result: its
// number of tokens); a frequency list (listFormat) is parsed (result: the sum of its frequencies).
// Fails with the reading and decoding errors of readTextFile or those of parseFrequencyList.
Result<std::int64_t> updateTypesDict(const std::string& path, bool listFormat, const Tokenizer& tokenizer,
                                     TypeCounts& counts);

// Reads one corpus file as updateTypesDict does, but counts into tally (emptied first), whose types
// then view text: text receives the file's text, and its memory is reused when the same string is
// passed again (spare's too, see toLowerFullInPlace). The result is the file's token total; on
// failure the tally may hold some rows. stillRunning, when given, lets a stop cut the tokenising of
// running text short (where it can take long: see Tokenizer::forEachTokenBatch): the call then
// fails with the code Stopped.
// facts, when given, learn the file's size, hash and decoding (see FileFacts); with hashes, the
// file's bytes go to hashes instead, and facts' hash is left for hashes' result.
Result<std::int64_t> tallyCorpusFile(const std::string& path, bool listFormat, const Tokenizer& tokenizer,
                                     std::string& text, TypeTally& tally, StageTimings* timings = nullptr,
                                     std::string* spare = nullptr, const std::atomic<bool>* stillRunning = nullptr,
                                     FileFacts* facts = nullptr, Sha256Batch* hashes = nullptr);

// Counts running text already in memory (UTF-8, such as the text extracted from a document) into
// tally, emptied first, exactly as tallyCorpusFile counts a file of plain text with that content:
// text is lower-cased in place when the tokenizer folds case, and the tally's types then view it
// (spare as for tallyCorpusFile). The result is the token total; stillRunning as for
// tallyCorpusFile.
Result<std::int64_t> tallyText(std::string& text, const Tokenizer& tokenizer, TypeTally& tally,
                               StageTimings* timings = nullptr, std::string* spare = nullptr,
                               const std::atomic<bool>* stillRunning = nullptr);

// Reads one file of running text as tallyCorpusFile does, but adds its tokens to tally without
// emptying it first: tally must own its keys (see TypeTally), as text is reused. onCounted, when
// given, receives the entry number in tally of each token in turn. Only for a tokenizer that
// cannot fail to match (usesLetterScanner()), since one file's counts could not be taken back from
// the others'; throws std::logic_error otherwise.
Result<std::int64_t> addCorpusFileTokens(const std::string& path, const Tokenizer& tokenizer, std::string& text,
                                         TypeTally& tally, StageTimings* timings = nullptr,
                                         std::string* spare = nullptr,
                                         const std::function<void(std::span<const std::uint32_t>)>* onCounted = nullptr,
                                         FileFacts* facts = nullptr, Sha256Batch* hashes = nullptr);

// A piece of a large file of running text, read on its own where the tokenizer can cut the text
// (see Tokenizer::cutBytes). Pieces are given by nominal offsets: a piece runs from the first cut
// at or after from (the file's start for the first piece) to the first cut at or after to (the
// file's end for the last piece, or when there is no cut after to). Pieces with consecutive
// nominal offsets thus hold every byte of the file once, and no token spans two of them.
struct FilePiece
{
    std::uint64_t from = 0;
    std::uint64_t to = 0;
    bool first = false;
    bool last = false;
    // Decoded as Windows-1252 rather than UTF-8 (a file found not to be UTF-8, read again).
    bool windows1252 = false;
};

// What one piece gave (its tokens are counted in the tally passed to tallyFilePiece), or all the
// pieces of a file together (tallyFileInPieces).
struct PieceCounts
{
    // False: the piece shows that the file is not in the piece's decoding (nothing of it was
    // counted; the pieces before it were).
    bool decoded = true;
    // False: the tokenizer failed on the piece, so the file gives no tokens at all.
    bool matched = true;
    std::int64_t tokens = 0;
    std::int64_t size = 0; // of the piece's bytes in the file
    bool withMark = false; // a UTF-8 byte-order mark was removed
    bool holdsNul = false;
    bool needsUnicodeWords = false; // of a first piece: see FileFacts
    std::optional<std::int64_t> modified; // as FileAtOffsets::modified()
};

// Reads, decodes, lower-cases (when the tokenizer folds case), tokenises and counts one piece of a
// file into tally, which must own its keys (text, whose memory is reused, is overwritten by the
// next piece). Fails with the reading errors of readFileBytes, or Stopped as tallyCorpusFile does.
// onBytes, when given, receives the piece's bytes as they are in the file (to hash the file) once
// they are read, and before anything else is done with them; it is called for every piece that
// is read, empty or not, and not for a piece that fails to be read.
Result<PieceCounts> tallyFilePiece(const std::string& path, const FilePiece& piece, const Tokenizer& tokenizer,
                                   std::string& text, TypeTally& tally, StageTimings* timings = nullptr,
                                   std::string* spare = nullptr, const std::atomic<bool>* stillRunning = nullptr,
                                   const std::function<void(std::string_view)>* onBytes = nullptr);

// Whether a file that its pieces showed not to be UTF-8 can be read again in pieces as
// Windows-1252: its first bytes can be read and are no UTF-16 byte-order mark. Otherwise it is read
// whole, which decodes it as UTF-16 or names the failure.
bool windows1252InPieces(const std::string& path);

// Reads a file of running text of size bytes piece by piece on this thread, pieces cut at every
// pieceSize bytes as FilePiece says, and adds each piece's counts to tally, so that only one piece
// is held at a time: the counts are those of reading the file whole in the same decoding. Decodes
// as UTF-8, or as Windows-1252 with windows1252. pieceTally is the pieces' scratch. Both tallies
// must own their keys. onBytes as for tallyFilePiece.
Result<PieceCounts> tallyFileInPieces(const std::string& path, std::uint64_t size, std::uint64_t pieceSize,
                                      bool windows1252, const Tokenizer& tokenizer, std::string& text,
                                      TypeTally& pieceTally, TypeTally& tally, StageTimings* timings = nullptr,
                                      std::string* spare = nullptr, const std::atomic<bool>* stillRunning = nullptr,
                                      const std::function<void(std::string_view)>* onBytes = nullptr);

// Reads one frequency list as tallyCorpusFile does; a file larger than pieceBytes (when not 0) is
// read piece by piece into owned (which must own its keys), a stretch of whole lines at a time, so
// that only a piece is held at once: the counts, line numbers and failures are those of reading it
// whole. types then points at the tally that holds the file's counts (tally or owned). facts and
// hashes as for tallyCorpusFile.
Result<std::int64_t> tallyListFile(const std::string& path, std::uint64_t pieceBytes, const Tokenizer& tokenizer,
                                   std::string& text, TypeTally& tally, TypeTally& owned, const TypeTally*& types,
                                   StageTimings* timings = nullptr, FileFacts* facts = nullptr,
                                   Sha256Batch* hashes = nullptr);

// Reads one keyword-list file (always running text): 1 per token into keywords. Returns the number
// of distinct keywords in the map. stillRunning as for tallyCorpusFile.
Result<std::size_t> readKeywordFile(const std::string& path, const Tokenizer& tokenizer, TypeCounts& keywords,
                                    const std::atomic<bool>* stillRunning = nullptr, FileFacts* facts = nullptr);

} // namespace zz
