// The units the run counts in an annotated file (its tokens' values, or sequences of them), made
// in one place so that the counting and the views (concordance, text view, dispersion) find the
// same ones. One object per file and thread.
#pragma once

#include "formats/AnnotatedTokens.h"
#include "text/Tokenizer.h"
#include "text/WordSequences.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zz {

// Takes a file's tokens in order, batch by batch. A token counts when the tokenizer finds a token
// in its word form, prepared as the tokenizer prepares text (NFC for Unicode words, lower-cased
// when it ignores case), and counts under its value, prepared alike; it is never cut. The form
// decides, whatever the layer, so that punctuation and numbers stay out of a tag or lemma list as
// they stay out of the words, and every layer of a file counts the same tokens. With word sequences, consecutive
// counted values are joined by a space, never across a sentence start; tokens that do not count are passed over (their
// sentence start passes on to the next counted one).
class AnnotatedUnits
{
public:
    // Counts the units the tokenizer's sequences ask for. fromPreparedText: the tokens are views of
    // text the tokenizer has prepared as a whole, so their forms and values are taken as they are.
    explicit AnnotatedUnits(const Tokenizer& tokenizer, bool fromPreparedText = false);
    // Counts units of the lengths given (single counted values with {1, 1}).
    AnnotatedUnits(const Tokenizer& tokenizer, SequenceLengths lengths, bool fromPreparedText = false);

    // Units: their keys (views that live only during the call, each followed by at least
    // kTextPadding readable bytes, as the counting needs) and, side by side, the tokens each one
    // spans, as numbers of the tokens handed to add, from 0: [begin, end).
    using TokenRange = SequenceJoiner::Span;
    using OnUnits = std::function<void(std::span<const std::string_view>, std::span<const TokenRange>)>;

    void add(std::span<const AnnotatedToken> tokens, const OnUnits& onUnits);

    // The tokens counted so far, and of them those counted under their form for want of the layer.
    std::int64_t countedTokens() const { return m_counted; }
    std::int64_t missingLayer() const { return m_missingLayer; }

private:
    // Whether t counts (after countsToken, value gives its prepared value).
    bool countsToken(const AnnotatedToken& t);
    std::string_view value(const AnnotatedToken& t);

    const Tokenizer& m_tokenizer;
    const bool m_words; // single values: no joining needed
    const bool m_fromPreparedText;
    std::size_t m_next = 0; // the number of the next token
    SequenceJoiner m_joiner;
    std::vector<std::string_view> m_keys;
    std::vector<TokenRange> m_ranges;
    std::string m_values; // the prepared values of a batch, back to back
    std::vector<std::size_t> m_ends;
    std::vector<SequenceJoiner::SentenceToken> m_tokens;
    std::string m_value;
    std::string m_form;
    std::int64_t m_counted = 0;
    std::int64_t m_missingLayer = 0;
};

} // namespace zz
