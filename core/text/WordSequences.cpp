/*
 * Joins neighbouring tokens with single spaces into sequences of the configured lengths and hands
 * them over in batches. After start, tokens go to one add overload in text order: one slides a
 * window over views into the subject and restarts it at line breaks, the other keeps words and
 * restarts at sentence starts. The windows outlive an add call, so a sequence may span two calls.
 * Both fill one buffer, which flush cuts into views.
 */
#include "text/WordSequences.h"

#include <algorithm>

namespace zz {

namespace {

// Flushing after about this many sequences keeps the joined texts in the cache.
constexpr std::size_t kBatch = 1024;

} // namespace

bool holdsLineBreak(std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x0A && c <= 0x0D)
            return true;
        // U+0085 is C2 85; U+2028 and U+2029 are E2 80 A8 and E2 80 A9.
        if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85)
            return true;
        if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80
            && (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9))
            return true;
    }
    return false;
}

SequenceJoiner::SequenceJoiner(SequenceLengths lengths)
    : m_lengths(lengths)
{
    // Lengths 0 and 0 become 1 and 1, and 3 and 2 become 3 and 3, so a full window always has an
    // oldest token to drop.
    m_lengths.shortest = std::max(1u, m_lengths.shortest);
    m_lengths.longest = std::max(m_lengths.shortest, m_lengths.longest);
    m_window.reserve(m_lengths.longest);
}

void SequenceJoiner::start(std::string_view subject)
{
    m_subject = subject;
    m_window.clear();
    m_words.clear();
    m_numbers.clear();
    m_next = 0;
    m_startPending = false;
    m_joined.clear();
    m_ends.clear();
    m_spans.clear();
}

void SequenceJoiner::add(std::span<const std::string_view> tokens, const OnSequences& onSequences)
{
    for (const std::string_view token : tokens) {
        if (token.empty())
            continue;
        if (!m_window.empty()) {
            const char* after = m_window.back().data() + m_window.back().size();
            // Only the gap is tested, so a line break inside a token ends nothing. Tokens must be
            // views into the subject, in order and without overlap, or the gap's length would be
            // negative.
            if (holdsLineBreak(std::string_view(after, static_cast<std::size_t>(token.data() - after))))
                m_window.clear();
        }
        if (m_window.size() == m_lengths.longest)
            m_window.erase(m_window.begin());
        m_window.push_back(token);
        const std::size_t have = m_window.size();
        // Each length gives one sequence ending at the newest token. With lengths 1 to 2, tokens a
        // and b give "a", then "b" and "a b", so m_ends holds 1, 2, 5.
        for (std::size_t n = m_lengths.shortest; n <= have; ++n) {
            const std::string_view first = m_window[have - n];
            for (std::size_t t = have - n; t < have; ++t) {
                if (t > have - n)
                    m_joined.push_back(' ');
                m_joined.append(m_window[t]);
            }
            m_ends.push_back(m_joined.size());
            m_spans.push_back(Span {static_cast<std::size_t>(first.data() - m_subject.data()),
                                    static_cast<std::size_t>(token.data() + token.size() - m_subject.data())});
        }
        if (m_ends.size() >= kBatch)
            flush(onSequences);
    }
    flush(onSequences);
}

void SequenceJoiner::add(std::span<const SentenceToken> tokens, const OnSequences& onSequences)
{
    for (const SentenceToken& token : tokens) {
        const std::size_t number = m_next++;
        // A start flagged on an empty token carries over to the next token with text. Empty tokens
        // also use up a number.
        m_startPending = m_startPending || token.sentenceStart;
        if (token.text.empty())
            continue;
        if (m_startPending) {
            m_words.clear();
            m_numbers.clear();
            m_startPending = false;
        }
        if (m_words.size() == m_lengths.longest) {
            // Reuse the oldest word's memory for the newest.
            std::rotate(m_words.begin(), m_words.begin() + 1, m_words.end());
            m_words.back().assign(token.text);
            m_numbers.erase(m_numbers.begin());
        } else {
            m_words.emplace_back(token.text);
        }
        m_numbers.push_back(number);
        const std::size_t have = m_words.size();
        for (std::size_t n = m_lengths.shortest; n <= have; ++n) {
            for (std::size_t t = have - n; t < have; ++t) {
                if (t > have - n)
                    m_joined.push_back(' ');
                m_joined.append(m_words[t]);
            }
            m_ends.push_back(m_joined.size());
            m_spans.push_back(Span {m_numbers[have - n], number + 1});
        }
        if (m_ends.size() >= kBatch)
            flush(onSequences);
    }
    flush(onSequences);
}

void SequenceJoiner::flush(const OnSequences& onSequences)
{
    if (m_ends.empty())
        return;
    // Padding comes before the views are made, as appending may move the buffer; it lies past the
    // last end, so no view includes it.
    m_joined.append(kPadding, '\0');
    m_views.clear();
    std::size_t begin = 0;
    for (const std::size_t end : m_ends) {
        m_views.emplace_back(m_joined.data() + begin, end - begin);
        begin = end;
    }
    // The views last only for this call, since the buffer is cleared and refilled afterwards.
    onSequences(m_views, m_spans);
    m_joined.clear();
    m_ends.clear();
    m_spans.clear();
}

} // namespace zz
