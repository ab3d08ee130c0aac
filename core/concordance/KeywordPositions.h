// Where a keyword occurs in each target file, as token positions: the files read, decoded,
// lower-cased and tokenised as the run does them (see TextLocator), so a dispersion plot shows
// exactly the tokens the run counted. Pure functions; safe on any thread, only the stop flag is
// shared.
#pragma once

#include "common/Error.h"
#include "formats/RunningText.h"
#include "text/Tokenizer.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zz {

// One file's share: its token count as the run counts it and the places (from 0, ascending) of
// the keyword's tokens among them, or why the file could not be read (a one-line message; no
// tokens then). A token at index i lies at i / tokens of the way through the file.
struct KeywordPositions
{
    std::int64_t tokens = 0;
    std::vector<std::int64_t> indices;
    std::optional<std::string> problem;

    friend bool operator==(const KeywordPositions&, const KeywordPositions&) = default;
};

// The positions of foldedKeyword (the keyword as the run counts it, see foldKeyword) in a decoded
// text. A token definition that fails to match gives no tokens, as in the run. Fails only with
// Stopped, when stillRunning turns false.
Result<KeywordPositions> keywordPositionsIn(std::string_view text, const std::string& foldedKeyword,
                                            const Tokenizer& tokenizer,
                                            const std::atomic<bool>* stillRunning = nullptr);

// The positions of foldedKeyword in an annotated file's running text: its places among the units
// the run counts there (see AnnotatedUnits), so that they are as many as its count in the file.
// Fails only with Stopped.
Result<KeywordPositions> keywordPositionsIn(const RunningText& running, const std::string& foldedKeyword,
                                            const Tokenizer& tokenizer,
                                            const std::atomic<bool>* stillRunning = nullptr);

// The positions of keyword (lower-cased here when the tokenizer ignores case) in each file, one
// entry per file in the files' order; annotated files (format not Plain) by their units as above,
// a file that does not read as its format getting its problem. A file that cannot be read or decoded gets its problem
// and the others go on. Fails with Stopped, within moments also inside a large file, once stillRunning is false.
Result<std::vector<KeywordPositions>> keywordPositions(const std::vector<std::string>& files,
                                                       const std::string& keyword, const Tokenizer& tokenizer,
                                                       const std::atomic<bool>& stillRunning,
                                                       const FormatChoice& format = {});

} // namespace zz
