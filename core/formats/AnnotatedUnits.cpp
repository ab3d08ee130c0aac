#include "formats/AnnotatedUnits.h"

#include "counting/TextHash.h"

namespace zz {

// The keys handed over are read past their ends by the counting.
static_assert(SequenceJoiner::kPadding >= kTextPadding);

AnnotatedUnits::AnnotatedUnits(const Tokenizer& tokenizer, bool fromPreparedText)
    : AnnotatedUnits(tokenizer, tokenizer.sequences(), fromPreparedText)
{ }

AnnotatedUnits::AnnotatedUnits(const Tokenizer& tokenizer, SequenceLengths lengths, bool fromPreparedText)
    : m_tokenizer(tokenizer)
    , m_words(lengths.words())
    , m_fromPreparedText(fromPreparedText)
    , m_joiner(lengths)
{
    m_joiner.start({});
}

bool AnnotatedUnits::countsToken(const AnnotatedToken& t)
{
    // An empty form or value is no word, whatever a definition that matches nothing says.
    if (t.form.empty() || t.value.empty())
        return false;
    if (m_fromPreparedText)
        return m_tokenizer.findsTokenIn(t.form, true); // views of decoded text
    m_form.assign(t.form);
    m_tokenizer.prepare(m_form);
    return m_tokenizer.findsTokenIn(m_form);
}

std::string_view AnnotatedUnits::value(const AnnotatedToken& t)
{
    if (m_fromPreparedText)
        return t.value;
    // The word layer's value is the form, prepared already.
    if (t.value.data() == t.form.data() && t.value.size() == t.form.size())
        return m_form;
    m_value.assign(t.value);
    m_tokenizer.prepare(m_value);
    return m_value;
}

void AnnotatedUnits::add(std::span<const AnnotatedToken> tokens, const OnUnits& onUnits)
{
    m_values.clear();
    m_ends.clear();
    for (const AnnotatedToken& t : tokens) {
        if (countsToken(t)) {
            m_values += value(t);
            ++m_counted;
            m_missingLayer += t.missingLayer ? 1 : 0;
        }
        // Empty for a token that does not count: the joiner passes it over.
        m_ends.push_back(m_values.size());
    }
    const std::size_t first = m_next;
    m_next += tokens.size();
    if (m_words) {
        // The values as they stand, padded at the end for the counting's reads past a key.
        m_values.append(SequenceJoiner::kPadding, '\0');
        m_keys.clear();
        m_ranges.clear();
        std::size_t begin = 0;
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            if (m_ends[i] > begin) {
                m_keys.emplace_back(m_values.data() + begin, m_ends[i] - begin);
                m_ranges.push_back({first + i, first + i + 1});
            }
            begin = m_ends[i];
        }
        if (!m_keys.empty())
            onUnits(m_keys, m_ranges);
        return;
    }
    m_tokens.clear();
    std::size_t begin = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        m_tokens.push_back({std::string_view(m_values).substr(begin, m_ends[i] - begin), tokens[i].sentenceStart});
        begin = m_ends[i];
    }
    m_joiner.add(std::span<const SequenceJoiner::SentenceToken>(m_tokens), onUnits);
}

} // namespace zz
