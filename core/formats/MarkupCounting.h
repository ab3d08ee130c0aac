// Counting the running text of XML and HTML files: the character data cut by the tokenizer as plain
// text is, the token elements of annotated XML counted by their layer's value. Used on the reading
// threads.
#pragma once

#include "common/Error.h"
#include "common/StageTimings.h"
#include "counting/TypeTally.h"
#include "formats/AnnotatedCounting.h"
#include "formats/AnnotatedTokens.h"
#include "manifest/FileFacts.h"
#include "manifest/Sha256Lanes.h"
#include "text/Tokenizer.h"

#include <string>

namespace zz {

// Reads one XML or HTML file into tally, emptied first; the tally's keys may be views into text,
// which must then stay unchanged until the tally is reset. Character data is
// prepared and cut as plain text is; a token element's value, prepared, counts once when the
// tokenizer finds a token in it; word sequences break at the running text's line breaks
// (structure). XML streams through in chunks, the running text handed over at structure once it
// holds about a mebibyte (when the tokenizer can cut text). A definition that fails to match gives
// the file no tokens, as for plain text. Fails as readMarkupFile does; facts and hashes as for
// tallyCorpusFile.
Result<AnnotatedCounts> tallyMarkupFile(const std::string& path, const LayerChoice& layers, const Tokenizer& tokenizer,
                                        std::string& text, TypeTally& tally, StageTimings* timings = nullptr,
                                        FileFacts* facts = nullptr, Sha256Batch* hashes = nullptr);

} // namespace zz
