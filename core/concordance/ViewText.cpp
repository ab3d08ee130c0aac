/*
 * Loads a file for display as its decoded text and, where it has annotations, a running text with
 * token offsets. readViewText picks the reader by format; for XML, runningTextOf builds the token
 * list from the markup's token elements and the words between them.
 */
#include "concordance/ViewText.h"

#include "concordance/TextLocator.h"
#include "documents/DocumentText.h"
#include "text/TextDecoding.h"
#include "text/WordSequences.h"

#include <utility>

namespace zz {

std::optional<RunningText> runningTextOf(const MarkupText& markup, TokenLayer layer, const Tokenizer& tokenizer)
{
    if (!markup.hasTokenElements)
        return std::nullopt;
    RunningText running;
    running.layer = layer;
    running.text = markup.text;
    // Stays valid while tokens are added, since only values and tokens grow, not running.text.
    const std::string_view text = running.text;
    // End of the token added last. Tokens must be added in text order without overlap, or begin -
    // lastEnd below would wrap around.
    std::size_t lastEnd = 0;
    const auto add = [&](std::size_t begin, std::size_t end, std::string_view value, bool missingLayer) {
        RunningToken r;
        r.begin = begin;
        r.end = end;
        r.source = begin;
        // Values lie end to end in one string, each token holding its range: "rock" then "be"
        // gives 0 to 4 and 4 to 6.
        r.valueBegin = running.values.size();
        running.values += value;
        r.valueEnd = running.values.size();
        r.missingLayer = missingLayer;
        // Only the gap before a token is examined: in "a b\nc", a starts a sentence as the first
        // token and c because of the line break before it.
        r.sentenceStart = running.tokens.empty() || holdsLineBreak(text.substr(lastEnd, begin - lastEnd));
        lastEnd = end;
        running.tokens.push_back(r);
    };
    // Character data outside token elements counts as the run counts it: cut by the tokenizer, one
    // stretch between two token elements at a time, under the word form.
    const auto addWordsOf = [&](std::size_t from, std::size_t to) {
        // Elements that touch leave no stretch. Otherwise the offsets found are relative to the
        // stretch, so from is added: 2 to 5 in a stretch starting at 10 becomes 12 to 15.
        if (from >= to)
            return;
        (void)locateTokensIn(
            text.substr(from, to - from), tokenizer,
            [&](const LocatedToken& t) { add(from + t.begin, from + t.end, t.token, false); }, nullptr,
            LocatedUnit::Words);
    };
    // With elements at 4 to 8 and 9 to 12 in a text of 20 bytes, the stretches cut into words are
    // 0 to 4, 8 to 9 and 12 to 20.
    std::size_t at = 0;
    for (const MarkupToken& t : markup.tokens) {
        addWordsOf(at, t.begin);
        add(t.begin, t.end, t.value, t.missingLayer);
        at = t.end;
    }
    addWordsOf(at, text.size());
    return running;
}

Result<ViewText> readViewText(const std::string& path, const FormatChoice& format, const Tokenizer& tokenizer)
{
    ViewText view;
    if (format.format == CorpusFormat::Xml) {
        Result<MarkupText> markup = readMarkupText(path, format.layers);
        if (!markup)
            return std::move(markup).error();
        // Must come before the move below, as it copies markup->text. Both texts then hold the
        // same bytes, so token offsets fit either.
        view.running = runningTextOf(*markup, format.layers.layer, tokenizer);
        view.decoded = std::move(markup->text);
        return view;
    }
    if (format.format == CorpusFormat::Documents) {
        // The text extracted from the document, shown and located as plain text is.
        Result<std::string> extracted = readDocumentText(path);
        if (!extracted)
            return std::move(extracted).error();
        view.decoded = std::move(*extracted);
        return view;
    }
    Result<std::string> decoded = readTextFile(path);
    if (!decoded)
        return std::move(decoded).error();
    // For plain text running stays empty. The decoded text is moved into the view only after
    // readRunningText has used it.
    if (format.format != CorpusFormat::Plain) {
        Result<RunningText> running = readRunningText(*decoded, path, format);
        if (!running)
            return std::move(running).error();
        view.running = std::move(*running);
    }
    view.decoded = std::move(*decoded);
    return view;
}

} // namespace zz
