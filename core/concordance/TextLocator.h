// Where a file's tokens lie in its text as written: the file read and decoded as the run reads it,
// lower-cased and tokenised as the run does, and each token traced back to its bytes in the
// decoded text, also where lower-casing changed the text's length (İ becomes two characters, ẞ
// one). The concordance and the text view stand on it, so that they find exactly the tokens the
// run counted. Pure functions; safe on any thread.
#pragma once

#include "common/Error.h"
#include "formats/RunningText.h"
#include "text/Tokenizer.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace zz {

// A token of the text: as the run counts it (lower-cased when the run ignores case), the bytes
// [begin, end) of the decoded text that it came from, and its place among all the tokens the run
// counts in the text, from 0 (empty tokens, which are not handed over, take a place too). When the
// run counts word sequences (see Tokenizer::sequences), each of them is a token here: its text the
// tokens joined by a space, its bytes from its first token's start to its last token's end.
struct LocatedToken
{
    std::string_view token;
    std::size_t begin;
    std::size_t end;
    std::int64_t index = 0;
    // In an annotated file's running text: the tokens the unit spans, [firstToken, lastToken), as
    // indices into RunningText::tokens (0 for plain text).
    std::size_t firstToken = 0, lastToken = 0;
};

// What the locating hands over: the units the run counts (words or word sequences), or always
// single words (the words around a sequence, for instance).
enum class LocatedUnit { AsCounted, Words };

// Reads and decodes path into text (UTF-8, without a byte-order mark), then hands every non-empty
// token, in text order, to onToken. Returns the number of tokens, as the run counts them (empty
// ones too). Fails as the run's reading does (ReadFailed, DecodeFailed) and with Stopped when
// stillRunning turns false while the text is tokenised. A token definition that fails to match
// gives no tokens, as in the run: the result is then 0, and the tokens already handed over do not
// count, so a caller keeps what it was handed only until the call returns.
Result<std::int64_t> locateTokens(const std::string& path, const Tokenizer& tokenizer, std::string& text,
                                  const std::function<void(const LocatedToken&)>& onToken,
                                  const std::atomic<bool>* stillRunning = nullptr,
                                  LocatedUnit unit = LocatedUnit::AsCounted);

// The same over a text already decoded.
Result<std::int64_t> locateTokensIn(std::string_view text, const Tokenizer& tokenizer,
                                    const std::function<void(const LocatedToken&)>& onToken,
                                    const std::atomic<bool>* stillRunning = nullptr,
                                    LocatedUnit unit = LocatedUnit::AsCounted);

// The same over an annotated file's running text: the units the run counts in it (see
// AnnotatedUnits), each handed over as its sequence or value ends, its token the unit's key as the
// run counts it, its bytes those of running.text from its first token's form to its last token's,
// its index its place among the units counted. Returns the number of units. Fails only with
// Stopped.
Result<std::int64_t> locateTokensIn(const RunningText& running, const Tokenizer& tokenizer,
                                    const std::function<void(const LocatedToken&)>& onToken,
                                    const std::atomic<bool>* stillRunning = nullptr,
                                    LocatedUnit unit = LocatedUnit::AsCounted);

// A target file as the views show it (see readViewText): an annotated file's running text, which
// text then receives and whose places the tokens carry, or text shown as written as locateTokens
// above. Fails as readViewText does.
Result<std::int64_t> locateTokens(const std::string& path, const Tokenizer& tokenizer, const FormatChoice& format,
                                  std::string& text, const std::function<void(const LocatedToken&)>& onToken,
                                  const std::atomic<bool>* stillRunning = nullptr,
                                  LocatedUnit unit = LocatedUnit::AsCounted);

} // namespace zz
