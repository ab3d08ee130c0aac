// Counting the tokens of annotated files: each token's layer value, as the format gives it, counted
// once when the tokenizer finds a token in it. Used on the reading threads.
#pragma once

#include "common/Error.h"
#include "common/StageTimings.h"
#include "counting/TypeTally.h"
#include "formats/AnnotatedTokens.h"
#include "manifest/FileFacts.h"
#include "manifest/Sha256Lanes.h"
#include "text/Tokenizer.h"

#include <cstdint>
#include <string>

namespace zz {

// What reading an annotated file found besides its tokens' types.
struct AnnotatedCounts
{
    // counted: those in which the definition finds a token, or with word sequences the sequences
    // of them (see AnnotatedUnits)
    std::int64_t tokens = 0;
    std::int64_t missingLayer = 0; // of them, counted under their form for want of the layer
};

// Reads one annotated file (format not Plain) into tally, emptied first, whose keys are its own
// copies or views into text (which must then stay unchanged until the tally is reset): each token that counts (see
// AnnotatedUnits: its word form decides) counts once under its value, prepared as the tokenizer prepares text
// (lower-cased when it ignores case), and is never cut; with word sequences, the sequences of consecutive counted
// values within a sentence count instead. text receives the decoded file. Fails with the reading and decoding errors of
// readTextFile and the format's own. facts and hashes as for tallyCorpusFile. A file larger than
// pieceBytes (when not 0) is read a stretch of whole lines at a time (text then holds the last
// stretch), so that only a stretch is held at once; the counts are those of reading it whole. XML
// and HTML are streamed (text then holds the first stretch of their running text, prepared).
Result<AnnotatedCounts> tallyAnnotatedFile(const std::string& path, const FormatChoice& format,
                                           const Tokenizer& tokenizer, std::string& text, TypeTally& tally,
                                           StageTimings* timings = nullptr, FileFacts* facts = nullptr,
                                           Sha256Batch* hashes = nullptr, std::uint64_t pieceBytes = 0);

} // namespace zz
