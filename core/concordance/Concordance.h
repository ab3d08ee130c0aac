// Keywords in context: every occurrence of a keyword in the target files, found as the run finds
// its tokens (see TextLocator), with the text to its left and right. The files are searched by a
// few threads and reported strictly in file order, so lines stream in as they would from one
// thread. Used on one thread (the caller's); only the stop flag is shared.
#pragma once

#include "common/Error.h"
#include "formats/RunningText.h"
#include "text/Tokenizer.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zz {

struct ConcordanceLine
{
    std::size_t file = 0; // index into the files searched
    std::int64_t line = 0; // of the hit in the file, from 1; a line ends at LF, CR LF or a lone CR
    // The hit's bytes in the file's decoded text, or in an annotated file's running text (see
    // RunningText), which the context and the hit are then taken from.
    std::size_t begin = 0, end = 0;
    // Up to the context width in characters on each side (a CR LF pair counts as one), cut at
    // character boundaries; tabs and line breaks each written as a single space.
    std::string left;
    std::string hit; // as written in the file
    std::string right;
    // The nearest token on each side, as the run counts it (empty at the text's ends): the keys
    // of sorting by the first word left or right of the hit.
    std::string leftWord, rightWord;
    // An annotated file's layer values of the hit's tokens as the file gives them, joined by a
    // space, when the layer counted is not the word form (the lemma "rock" of "rocks"); empty
    // otherwise.
    std::string value;

    friend bool operator==(const ConcordanceLine&, const ConcordanceLine&) = default;
};

// What the search of one file gave: its lines, or why it could not be searched (a file that has
// vanished, no longer decodes, ...), as a one-line message.
struct ConcordanceFile
{
    std::size_t file = 0;
    std::vector<ConcordanceLine> lines;
    std::optional<std::string> problem;
};

struct ConcordanceRequest
{
    const std::vector<std::string>& files;
    // The keyword as the run counts it; it is lower-cased here when the tokenizer ignores case,
    // so a word typed in capitals finds what the run counted.
    std::string keyword;
    int contextChars = 60;
    // How the files are read: plain text as written, annotated files as their running text.
    FormatChoice format {};
};

// The default context width in characters, shared by the window and the batch tool.
inline constexpr int kDefaultContextChars = 60;

// Searches the files in order with up to threads threads, handing each file's result to onFile
// on the calling thread, in file order, as soon as it and those before it are done. Returns the
// number of hits; a file that could not be searched is reported and the search goes on. Once
// stillRunning is false no further file is reported, the search ends within moments (also inside
// a large file) and fails with Stopped.
Result<std::int64_t> searchConcordance(const ConcordanceRequest& request, const Tokenizer& tokenizer, unsigned threads,
                                       const std::atomic<bool>& stillRunning,
                                       const std::function<void(ConcordanceFile&&)>& onFile);

// The lines of keyword in one decoded text (file number file), for callers that hold the text.
// Fails only with Stopped.
Result<std::vector<ConcordanceLine>> concordanceIn(std::string_view text, std::size_t file,
                                                   const std::string& foldedKeyword, int contextChars,
                                                   const Tokenizer& tokenizer,
                                                   const std::atomic<bool>* stillRunning = nullptr);

// The same for an annotated file: its running text and its decoded text as read (for the hits'
// line numbers). The hits are the units the run counts whose key is foldedKeyword (see
// AnnotatedUnits), never cut from the running text; the context is the running text's, a sentence
// break written as a space. Fails only with Stopped.
Result<std::vector<ConcordanceLine>> concordanceIn(const RunningText& running, std::string_view decoded,
                                                   std::size_t file, const std::string& foldedKeyword, int contextChars,
                                                   const Tokenizer& tokenizer,
                                                   const std::atomic<bool>* stillRunning = nullptr);

// A typed keyword as the run would count it: lower-cased when the tokenizer ignores case.
std::string foldKeyword(const std::string& keyword, const Tokenizer& tokenizer);

} // namespace zz
