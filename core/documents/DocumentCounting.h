// Counting documents: the text read from a document, counted as a plain text file with that content
// is. Used on the reading threads.
#pragma once

#include "common/Error.h"
#include "common/StageTimings.h"
#include "counting/TypeTally.h"
#include "manifest/FileFacts.h"
#include "manifest/Sha256Lanes.h"
#include "text/Tokenizer.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace zz {

// Reads the document at path (see readDocumentText) into text, whose types tally (emptied first)
// then counts exactly as tallyCorpusFile counts a plain text file of that text; returns its token
// total. facts and hashes as for readDocumentText, spare and stillRunning as for tallyCorpusFile.
// Fails with the errors of readDocumentText (DecodeFailed for a document that cannot be read) or
// Stopped.
Result<std::int64_t> tallyDocumentFile(const std::string& path, const Tokenizer& tokenizer, std::string& text,
                                       TypeTally& tally, StageTimings* timings = nullptr, std::string* spare = nullptr,
                                       const std::atomic<bool>* stillRunning = nullptr, FileFacts* facts = nullptr,
                                       Sha256Batch* hashes = nullptr);

} // namespace zz
