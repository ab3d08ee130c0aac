#include "formats/MarkupCounting.h"

#include "counting/TextHash.h"
#include "formats/MarkupText.h"
#include "text/WordSequences.h"

#include <string_view>
#include <utility>
#include <vector>

namespace zz {

namespace {

// Running text is handed over at structure once it holds this much: memory stays bounded by the
// chunk being parsed plus one stretch.
constexpr std::size_t kStretch = std::size_t(1) << 20;

// Counts stretches of running text. Each stretch is prepared into one subject: the character data
// between token elements as it stands, each token element's value on its own, a space between
// them, so that the counted units are views into it and a sequence breaks exactly where the running
// text has a line break.
class StretchCounter
{
public:
    StretchCounter(const Tokenizer& tokenizer, TypeTally& tally, StageClock& clock, std::string& firstSubject)
        : m_tokenizer(tokenizer)
        , m_tally(tally)
        , m_clock(clock)
        , m_joiner(tokenizer.sequences())
        , m_blankHoldsTokens(tokenizer.findsTokenIn(" ") || tokenizer.findsTokenIn("\n"))
        , m_subject(&firstSubject)
    { }

    const AnnotatedCounts& counts() const { return m_counts; }
    bool matched() const { return m_matched; }

    void add(std::string_view text, std::span<const MarkupToken> tokens)
    {
        if (!m_matched)
            return;
        if (m_continued && m_subject != &m_later) {
            m_subject = &m_later;
            m_tally.setOwnsKeys(true);
        }
        m_subject->clear();
        m_parts.clear();
        std::size_t at = 0;
        if (m_continued) {
            // A stretch after the first is cut before a line feed, as the pieces of a plain file are.
            const std::size_t end = tokens.empty() ? text.size() : tokens.front().begin;
            m_gap.resize(end + 1);
            m_gap[0] = '\n';
            text.copy(m_gap.data() + 1, end);
            addPart(m_gap, nullptr);
            at = end;
            if (!tokens.empty()) {
                addToken(text, tokens.front());
                at = tokens.front().end;
                tokens = tokens.subspan(1);
            }
        }
        m_continued = true;
        for (const MarkupToken& t : tokens) {
            addPart(text.substr(at, t.begin - at), nullptr);
            addToken(text, t);
            at = t.end;
        }
        addPart(text.substr(at), nullptr);
        m_subject->append(kTextPadding, '\0');
        m_clock.lap(Stage::LowerCase);
        m_units.clear();
        // Single words are counted as they are cut; sequences are joined from all of them after.
        const bool words = m_tokenizer.sequences().words();
        for (const Part& part : m_parts) {
            const std::string_view piece(m_subject->data() + part.begin, part.end - part.begin);
            if (part.token) {
                if (part.counts && !piece.empty()) {
                    m_units.push_back(piece);
                    m_counts.missingLayer += part.token->missingLayer ? 1 : 0;
                }
                continue;
            }
            if (piece.empty() || ((piece == " " || piece == "\n") && !m_blankHoldsTokens))
                continue;
            if (words && !m_units.empty()) {
                countWords(m_units);
                m_units.clear();
            }
            const bool ok = m_tokenizer.forEachTokenBatch(piece, false, [&](Tokenizer::TokenBatch batch) {
                if (words)
                    countWords(batch);
                else
                    m_units.insert(m_units.end(), batch.begin(), batch.end());
            });
            if (!ok) {
                // As for plain text: a failed match leaves the whole file without tokens.
                m_matched = false;
                m_tally.reset();
                m_counts = {};
                return;
            }
        }
        m_clock.lap(Stage::Tokenise);
        if (words) {
            countWords(m_units);
        } else {
            // The units are views into the subject, which ends the sequences at its line breaks.
            m_joiner.start(*m_subject);
            m_joiner.add(m_units, [&](std::span<const std::string_view> sequences, auto) {
                m_tally.countTokens(sequences);
                m_counts.tokens += static_cast<std::int64_t>(sequences.size());
            });
        }
        m_clock.lap(Stage::Count);
    }

private:
    void countWords(std::span<const std::string_view> units)
    {
        m_tally.countTokens(units);
        m_counts.tokens += static_cast<std::int64_t>(units.size());
    }

    struct Part
    {
        std::size_t begin;
        std::size_t end;
        const MarkupToken* token; // null: character data, cut by the tokenizer
        bool counts = false; // of a token: the definition finds a token in its form
    };

    // A token element counts when the definition finds a token in its word form, whatever the
    // layer, as the tokens of the line formats do.
    void addToken(std::string_view text, const MarkupToken& t)
    {
        const std::string_view form = text.substr(t.begin, t.end - t.begin);
        m_form.assign(form);
        m_tokenizer.prepare(m_form, &m_spare);
        const bool counts = !m_form.empty() && m_tokenizer.findsTokenIn(m_form);
        // Counted under its form (the word layer, or a missing one): prepared once.
        if (t.value == form)
            addPrepared(m_form, &t);
        else
            addPart(t.value, &t);
        m_parts.back().counts = counts;
    }

    void addPart(std::string_view text, const MarkupToken* token)
    {
        if (m_subject->empty()) {
            // The first part, often the whole stretch, is prepared where it is counted.
            m_subject->assign(text);
            m_tokenizer.prepare(*m_subject, &m_spare);
            m_parts.push_back({0, m_subject->size(), token, false});
            *m_subject += ' ';
            return;
        }
        if (blank(text)) {
            // The gap between two token elements: nothing to prepare.
            addPrepared(text, token);
            return;
        }
        m_prepared.assign(text);
        m_tokenizer.prepare(m_prepared, &m_spare);
        addPrepared(m_prepared, token);
    }

    // Spaces and line feeds only, as the running text has them between token elements.
    static bool blank(std::string_view text) { return text.find_first_not_of(" \n") == std::string_view::npos; }

    void addPrepared(std::string_view prepared, const MarkupToken* token)
    {
        const std::size_t begin = m_subject->size();
        *m_subject += prepared;
        m_parts.push_back({begin, m_subject->size(), token, false});
        *m_subject += ' ';
    }

    const Tokenizer& m_tokenizer;
    TypeTally& m_tally;
    StageClock& m_clock;
    SequenceJoiner m_joiner;
    AnnotatedCounts m_counts;
    // Whether the definition finds a token in a space or a line feed (the usual gap between two
    // token elements), which most never do.
    const bool m_blankHoldsTokens;
    bool m_matched = true;
    bool m_continued = false;
    std::string m_gap;
    // The first stretch's subject lives until the tally is merged, so its words are counted as
    // views into it; those of later stretches are copied, their subject reused.
    std::string* m_subject;
    std::string m_later;
    std::string m_prepared;
    std::string m_form;
    std::string m_spare;
    std::vector<Part> m_parts;
    std::vector<std::string_view> m_units;
};

} // namespace

Result<AnnotatedCounts> tallyMarkupFile(const std::string& path, const LayerChoice& layers, const Tokenizer& tokenizer,
                                        std::string& text, TypeTally& tally, StageTimings* timings, FileFacts* facts,
                                        Sha256Batch* hashes)
{
    tally.reset();
    // The words of the first stretch are views into text; joined sequences, and the words of later
    // stretches, whose subject is reused, are copied.
    const bool owned = tally.ownsKeys();
    tally.setOwnsKeys(!tokenizer.sequences().words());
    StageClock clock(timings);
    MarkupOptions options;
    options.layers = layers;
    // A definition that cannot be cut sees the running text whole, as it sees a plain file.
    if (!tokenizer.cutBytes().empty())
        options.flushBytes = kStretch;
    StretchCounter counter(tokenizer, tally, clock, text);
    Status read = readMarkupFile(
        path, options,
        [&](std::string_view text, std::span<const MarkupToken> tokens) {
            clock.lap(Stage::Decode);
            counter.add(text, tokens);
        },
        facts, hashes);
    tally.setOwnsKeys(owned);
    if (!read) {
        tally.reset();
        return std::move(read).error();
    }
    return counter.counts();
}

} // namespace zz
