/*
 * Filters the tokens TextLocator hands over down to those equal to the keyword and keeps their
 * indices next to the total count. keywordPositions folds the keyword once, then takes the files
 * one at a time, choosing the overload for decoded text or the one for running text. A file that
 * fails to read or parse becomes an entry with a problem, while a stop discards the whole result.
 */
#include "concordance/KeywordPositions.h"

#include "concordance/Concordance.h"
#include "concordance/TextLocator.h"
#include "documents/DocumentText.h"
#include "text/TextDecoding.h"

#include <utility>

namespace zz {

// The comparison is exact, so the keyword must already be folded. Indices come out ascending
// because tokens arrive in text order.
Result<KeywordPositions> keywordPositionsIn(std::string_view text, const std::string& foldedKeyword,
                                            const Tokenizer& tokenizer, const std::atomic<bool>* stillRunning)
{
    KeywordPositions positions;
    Result<std::int64_t> tokens = locateTokensIn(
        text, tokenizer,
        [&](const LocatedToken& t) {
            if (t.token == foldedKeyword)
                positions.indices.push_back(t.index);
        },
        stillRunning);
    if (!tokens)
        return std::move(tokens).error();
    positions.tokens = *tokens;
    if (positions.tokens == 0)
        positions.indices.clear(); // a failed match: as in the run, the text has no tokens
    return positions;
}

// Needs no clearing at zero: here the count grows by one with each unit handed over, so a count of
// 0 means no index was stored.
Result<KeywordPositions> keywordPositionsIn(const RunningText& running, const std::string& foldedKeyword,
                                            const Tokenizer& tokenizer, const std::atomic<bool>* stillRunning)
{
    KeywordPositions positions;
    Result<std::int64_t> units = locateTokensIn(
        running, tokenizer,
        [&](const LocatedToken& t) {
            if (t.token == foldedKeyword)
                positions.indices.push_back(t.index);
        },
        stillRunning);
    if (!units)
        return std::move(units).error();
    positions.tokens = *units;
    return positions;
}

Result<std::vector<KeywordPositions>> keywordPositions(const std::vector<std::string>& files,
                                                       const std::string& keyword, const Tokenizer& tokenizer,
                                                       const std::atomic<bool>& stillRunning,
                                                       const FormatChoice& format)
{
    // Keeps the first line of the detail, so that a longer one adds no line breaks: "bad tag\nnear
    // x" adds " (bad tag)". An empty first line adds no brackets.
    const auto problem = [](const Error& error) {
        KeywordPositions failed;
        failed.problem = error.description;
        if (const std::string detail = error.detail.substr(0, error.detail.find('\n')); !detail.empty())
            *failed.problem += " (" + detail + ")";
        return failed;
    };
    const std::string folded = foldKeyword(keyword, tokenizer);
    std::vector<KeywordPositions> out;
    out.reserve(files.size());
    for (const std::string& file : files) {
        // The entries gathered so far are not returned: the check after the loop turns them into
        // Stopped.
        if (!stillRunning.load())
            break;
        // A document's positions are those in the text extracted from it.
        Result<std::string> text
            = format.format == CorpusFormat::Documents ? readDocumentText(file) : readTextFile(file);
        if (!text) {
            out.push_back(problem(text.error()));
            continue;
        }
        // A placeholder, replaced in both branches below.
        Result<KeywordPositions> positions = KeywordPositions {};
        if (!hasLayers(format.format)) {
            positions = keywordPositionsIn(*text, folded, tokenizer, &stillRunning);
        } else {
            Result<RunningText> running = readRunningText(*text, file, format);
            if (!running) {
                out.push_back(problem(running.error()));
                continue;
            }
            positions = keywordPositionsIn(*running, folded, tokenizer, &stillRunning);
        }
        // Both overloads fail only with Stopped, so an error here ends the call instead of
        // becoming this file's problem.
        if (!positions)
            return std::move(positions).error();
        out.push_back(std::move(*positions));
    }
    // Also catches a stop that came after the last file was finished.
    if (!stillRunning.load())
        return Error {ErrorCode::Stopped, "Stopped", "The search was cancelled."};
    return out;
}

} // namespace zz
