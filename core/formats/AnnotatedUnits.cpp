#include "formats/AnnotatedUnits.h"

namespace zz {

AnnotatedUnits::AnnotatedUnits(const Tokenizer& tokenizer)
    : AnnotatedUnits(tokenizer, tokenizer.sequences())
{ }

AnnotatedUnits::AnnotatedUnits(const Tokenizer& tokenizer, SequenceLengths lengths)
    : m_tokenizer(tokenizer)
    , m_joiner(lengths)
{
    m_joiner.start({});
}

void AnnotatedUnits::add(std::span<const AnnotatedToken> tokens, const OnUnits& onUnits)
{
    m_values.clear();
    m_ends.clear();
    for (const AnnotatedToken& t : tokens) {
        m_value.assign(t.value);
        m_tokenizer.prepare(m_value);
        // An empty value is no word, whatever a definition that matches nothing says.
        if (!m_value.empty() && m_tokenizer.findsTokenIn(m_value)) {
            m_values += m_value;
            ++m_counted;
            m_missingLayer += t.missingLayer ? 1 : 0;
        }
        // Empty for a token that does not count: the joiner passes it over.
        m_ends.push_back(m_values.size());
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
