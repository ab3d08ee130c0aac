/*
 * Finds the places where a keyword occurs in a list of files and cuts out the text around each
 * hit. The keyword is folded once, then each file is read, decoded and searched on worker threads,
 * and the results are handed to the caller in file order. Plain text is searched directly; formats
 * with layers are first turned into running text, whose hits are mapped back to lines of the
 * decoded file. Both searches collect hits as byte offsets first and derive line numbers and
 * contexts in a second loop, which relies on hits coming in text order. A stop request ends the
 * search with an error, even after files have been delivered.
 */
#include "concordance/Concordance.h"

#include "common/Tuning.h"
#include "concordance/TextLocator.h"
#include "documents/DocumentText.h"
#include "run/OrderedPipeline.h"
#include "text/TextDecoding.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace zz {

namespace {

bool isContinuation(char c)
{
    // The top two bits of a UTF-8 continuation byte are 10: 0xA9 gives 0x80 and passes, while the
    // lead byte 0xC3 gives 0xC0 and does not.
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Where the context of width characters before at begins: whole characters, a CR LF pair as one.
std::size_t leftContextStart(std::string_view text, std::size_t at, int width)
{
    std::size_t p = at;
    for (int n = 0; n < width && p > 0; ++n) {
        --p;
        // Backs up to the lead byte, so that a context never begins inside a character.
        while (p > 0 && isContinuation(text[p]))
            --p;
        // With "a\r\nb", at 3 and width 1, p goes to the LF at 2 and then to the CR at 1: the pair
        // used up one character of the width.
        if (text[p] == '\n' && p > 0 && text[p - 1] == '\r')
            --p;
    }
    return p;
}

// Where the context of width characters after at ends.
std::size_t rightContextEnd(std::string_view text, std::size_t at, int width)
{
    std::size_t p = at;
    for (int n = 0; n < width && p < text.size(); ++n) {
        // The continue still advances n, so the pair costs one character, just as in
        // leftContextStart().
        if (text[p] == '\r' && p + 1 < text.size() && text[p + 1] == '\n') {
            p += 2;
            continue;
        }
        ++p;
        while (p < text.size() && isContinuation(text[p]))
            ++p;
    }
    return p;
}

// The text with each tab and line break (LF, CR LF, a lone CR, VT, FF, NEL, LS, PS) as one space,
// so that a context stays on one line of a table or of tab-separated output.
std::string onOneLine(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Must be tested before the single characters below, or the pair would become two spaces.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            out += ' ';
            ++i;
        } else if (c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
            // The multi-byte breaks are matched on their whole byte sequence, since their lead
            // bytes also begin ordinary characters, which have to pass unchanged.
            out += ' ';
        } else if (c == '\xC2' && i + 1 < text.size() && text[i + 1] == '\x85') {
            out += ' ';
            ++i;
        } else if (c == '\xE2' && i + 2 < text.size() && text[i + 1] == '\x80'
                   && (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
            out += ' ';
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

// Line breaks (LF, CR LF, a lone CR) that end in [from, to); a CR at to - 1 whose LF is at to
// counts with the LF, in the next range.
std::int64_t lineBreaks(std::string_view text, std::size_t from, std::size_t to)
{
    // from must not be greater than to. The look past a CR goes by the whole text, not by to: for
    // "a\r\nb", the range [0, 2) gives 0 and [2, 4) gives 1, so adjoining ranges add up without
    // counting the pair twice.
    std::int64_t n = 0;
    const char* p = text.data() + from;
    const char* end = text.data() + to;
    n += std::count(p, end, '\n');
    // Text without any CR, the common case, skips the slower loop byte by byte.
    if (std::memchr(p, '\r', static_cast<std::size_t>(end - p)) != nullptr)
        for (std::size_t i = from; i < to; ++i)
            if (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))
                ++n;
    return n;
}

// One line of text for a file that could not be searched.
std::string problemLine(const Error& error)
{
    std::string line = error.description;
    // Without a line break find() gives npos, and substr() then keeps the whole detail.
    const std::string firstDetail = error.detail.substr(0, error.detail.find('\n'));
    if (!firstDetail.empty())
        line += " (" + firstDetail + ")";
    return onOneLine(line);
}

} // namespace

// Puts the keyword through the same preparation as the tokenizer's text, so that hits can be found
// by plain comparison. A keyword that is not valid UTF-8 stays as it is.
std::string foldKeyword(const std::string& keyword, const Tokenizer& tokenizer)
{
    std::string folded = keyword;
    if (isValidUtf8(folded))
        tokenizer.prepare(folded);
    return folded;
}

Result<std::vector<ConcordanceLine>> concordanceIn(std::string_view text, std::size_t file,
                                                   const std::string& foldedKeyword, int contextChars,
                                                   const Tokenizer& tokenizer, const std::atomic<bool>* stillRunning)
{
    std::vector<ConcordanceLine> lines;
    std::string previous; // the token before the current one
    std::size_t waitingForRight = 0; // lines from here on still lack their rightWord
    Result<std::int64_t> tokens = std::int64_t {0};
    const SequenceLengths lengths = tokenizer.sequences();
    if (lengths.words()) {
        tokens = locateTokensIn(
            text, tokenizer,
            [&](const LocatedToken& t) {
                // Runs before the comparison below, so that a hit gets the token after it and not
                // itself. Searching "a" in "a a", the second token first becomes the right word of
                // line one, then opens line two with "a" as its left word. A hit on the last token
                // keeps an empty right word.
                for (; waitingForRight < lines.size(); ++waitingForRight)
                    lines[waitingForRight].rightWord = std::string(t.token);
                if (t.token == foldedKeyword) {
                    ConcordanceLine line;
                    line.file = file;
                    line.begin = t.begin;
                    line.end = t.end;
                    line.leftWord = previous;
                    lines.push_back(std::move(line));
                }
                previous.assign(t.token);
            },
            stillRunning);
    } else {
        // A sequence is found word by word, so that the words sorted by are those around it.
        std::vector<std::string> wanted;
        tokenizer.forEachToken(foldedKeyword, [&](std::string_view w) {
            if (!w.empty())
                wanted.emplace_back(w);
        });
        // With wanted empty, k is 0 and no word can match, so the result has no lines.
        if (wanted.size() < lengths.shortest || wanted.size() > lengths.longest)
            wanted.clear(); // not a sequence the run counts
        struct Word
        {
            std::string text;
            std::size_t begin, end;
        };
        const std::size_t k = wanted.size();
        std::vector<Word> recent; // the last k + 1 words: a hit's words and the one before it
        std::size_t sinceBreak = 0; // words since the last line break
        tokens = locateTokensIn(
            text, tokenizer,
            [&](const LocatedToken& t) {
                for (; waitingForRight < lines.size(); ++waitingForRight)
                    lines[waitingForRight].rightWord = std::string(t.token);
                if (k == 0)
                    return;
                // Only the text between two neighbouring words is examined. A break restarts the
                // count, so a hit never spans lines, but recent is kept: the left word may come
                // from the line before.
                if (!recent.empty() && holdsLineBreak(text.substr(recent.back().end, t.begin - recent.back().end)))
                    sinceBreak = 0;
                if (recent.size() == k + 1)
                    recent.erase(recent.begin());
                recent.push_back(Word {std::string(t.token), t.begin, t.end});
                ++sinceBreak;
                // With k = 2 and three words held, first is 1 and recent[0] is the word before the
                // hit; with two held, first is 0 and there is no left word.
                const std::size_t first = recent.size() - std::min(recent.size(), k);
                // sinceBreak >= k also ensures that recent holds at least k words, so the
                // comparison covers exactly the words of wanted.
                if (sinceBreak >= k
                    && std::equal(recent.begin() + static_cast<std::ptrdiff_t>(first), recent.end(), wanted.begin(),
                                  [](const Word& w, const std::string& want) { return w.text == want; })) {
                    ConcordanceLine line;
                    line.file = file;
                    line.begin = recent[first].begin;
                    line.end = t.end;
                    line.leftWord = first > 0 ? recent[first - 1].text : std::string();
                    lines.push_back(std::move(line));
                }
            },
            stillRunning, LocatedUnit::Words);
    }
    if (!tokens)
        return std::move(tokens).error();
    if (*tokens == 0)
        lines.clear(); // a failed match: as in the run, the text has no tokens
    const int width = std::max(0, contextChars);
    std::size_t counted = 0;
    std::int64_t line = 1;
    for (ConcordanceLine& l : lines) {
        // Counts on from the previous hit instead of from the top, so the whole loop passes over
        // the text once however many hits there are.
        line += lineBreaks(text, counted, l.begin);
        counted = l.begin;
        l.line = line;
        const std::size_t from = leftContextStart(text, l.begin, width);
        const std::size_t to = rightContextEnd(text, l.end, width);
        // Cut by offsets in the original text before flattening, because onOneLine() can shorten
        // what it is given.
        l.left = onOneLine(text.substr(from, l.begin - from));
        l.hit = onOneLine(text.substr(l.begin, l.end - l.begin));
        l.right = onOneLine(text.substr(l.end, to - l.end));
    }
    return lines;
}

Result<std::vector<ConcordanceLine>> concordanceIn(const RunningText& running, std::string_view decoded,
                                                   std::size_t file, const std::string& foldedKeyword, int contextChars,
                                                   const Tokenizer& tokenizer, const std::atomic<bool>* stillRunning)
{
    // The counted words, for the words next to a hit that sorting goes by.
    struct Word
    {
        std::size_t token;
        std::string key;
    };
    // Filled in a pass of its own, by single words, because the hits of the second pass may be
    // sequences. The words must be in ascending token order for the binary searches below.
    std::vector<Word> words;
    if (Result<std::int64_t> located = locateTokensIn(
            running, tokenizer,
            [&](const LocatedToken& t) {
                words.push_back(Word {t.firstToken, std::string(t.token)});
            },
            stillRunning, LocatedUnit::Words);
        !located)
        return std::move(located).error();
    std::vector<ConcordanceLine> lines;
    std::vector<std::pair<std::size_t, std::size_t>> tokens; // each line's [first, last) token
    if (Result<std::int64_t> located = locateTokensIn(
            running, tokenizer,
            [&](const LocatedToken& t) {
                if (t.token != foldedKeyword)
                    return;
                ConcordanceLine line;
                line.file = file;
                line.begin = t.begin;
                line.end = t.end;
                lines.push_back(std::move(line));
                tokens.emplace_back(t.firstToken, t.lastToken);
            },
            stillRunning);
        !located)
        return std::move(located).error();
    const std::string_view text = running.text;
    const int width = std::max(0, contextChars);
    std::size_t counted = 0;
    std::int64_t lineNumber = 1;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        ConcordanceLine& l = lines[i];
        const auto [first, last] = tokens[i];
        const auto byToken = [](const Word& w, std::size_t token) {
            return w.token < token;
        };
        // The neighbours are the nearest counted words, past any tokens that are not counted. With
        // words starting at tokens 0, 2 and 3 and a hit on [2, 3), the left word is the one at 0
        // and the right word the one at 3.
        const auto before = std::lower_bound(words.begin(), words.end(), first, byToken);
        if (before != words.begin())
            l.leftWord = std::prev(before)->key;
        const auto after = std::lower_bound(words.begin(), words.end(), last, byToken);
        if (after != words.end())
            l.rightWord = after->key;
        // On a layer other than the words themselves, the line also carries the values that
        // matched, one per token of the hit, joined by spaces.
        if (running.layer != TokenLayer::Word) {
            for (std::size_t t = first; t < last; ++t) {
                if (t > first)
                    l.value += ' ';
                l.value += onOneLine(running.value(t));
            }
        }
        // Line numbers refer to the decoded file, while the contexts come from the running text,
        // so the hit's first token is traced back to its source offset. The clamp keeps
        // lineBreaks() within decoded.
        const std::size_t source = std::min(running.tokens[first].source, decoded.size());
        lineNumber += lineBreaks(decoded, counted, source);
        counted = source;
        l.line = lineNumber;
        const std::size_t from = leftContextStart(text, l.begin, width);
        const std::size_t to = rightContextEnd(text, l.end, width);
        l.left = onOneLine(text.substr(from, l.begin - from));
        l.hit = onOneLine(text.substr(l.begin, l.end - l.begin));
        l.right = onOneLine(text.substr(l.end, to - l.end));
    }
    return lines;
}

Result<std::int64_t> searchConcordance(const ConcordanceRequest& request, const Tokenizer& tokenizer, unsigned threads,
                                       const std::atomic<bool>& stillRunning,
                                       const std::function<void(ConcordanceFile&&)>& onFile)
{
    const std::vector<std::string>& files = request.files;
    const std::string keyword = foldKeyword(request.keyword, tokenizer);
    const unsigned workers = std::max(1u, threads);
    // Called from the worker threads for different files at once, so it changes nothing but its
    // own result. A file that cannot be read or parsed reports its problem in that result and does
    // not end the search.
    auto search = [&](std::size_t i, std::size_t) -> ConcordanceFile {
        ConcordanceFile result;
        result.file = i;
        if (!stillRunning.load())
            return result;
        // A document shows the text extracted from it, which is then plain text.
        Result<std::string> text
            = request.format.format == CorpusFormat::Documents ? readDocumentText(files[i]) : readTextFile(files[i]);
        if (!text) {
            result.problem = problemLine(text.error());
            return result;
        }
        Result<std::vector<ConcordanceLine>> lines = std::vector<ConcordanceLine> {};
        if (!hasLayers(request.format.format)) {
            lines = concordanceIn(*text, i, keyword, request.contextChars, tokenizer, &stillRunning);
        } else {
            Result<RunningText> running = readRunningText(*text, files[i], request.format);
            if (!running) {
                result.problem = problemLine(running.error());
                return result;
            }
            lines = concordanceIn(*running, *text, i, keyword, request.contextChars, tokenizer, &stillRunning);
        }
        if (lines)
            result.lines = std::move(*lines);
        return result;
    };
    // Bounds the results waiting for their turn: four workers may be up to 32 files ahead.
    // Declared after search and keyword, the pipeline is destroyed before what the workers use.
    OrderedPipeline<ConcordanceFile> pipeline(files.size(), workers, tuning::kFilesAheadPerThread * workers, search);
    std::int64_t hits = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!stillRunning.load())
            break;
        ConcordanceFile result = pipeline.take(i);
        // Checked again because a stop may have come while take() waited; the file may then be
        // only partly searched and must not reach onFile.
        if (!stillRunning.load())
            break;
        // Has to come before the move below, which may leave the lines empty.
        hits += static_cast<std::int64_t>(result.lines.size());
        onFile(std::move(result));
    }
    if (!stillRunning.load())
        return Error {ErrorCode::Stopped, "Stopped", "The search was cancelled."};
    return hits;
}

} // namespace zz
