// Word sequences ("holy ghost", "in order to"): consecutive tokens counted as one unit, joined by a
// space. The counting and the locating of tokens in a text both join them here, so that the
// concordance finds exactly the sequences the run counted.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zz {

// How many tokens a counted unit holds: 1 to 1 counts words, 2 to 4 counts every sequence of 2, 3
// and 4 consecutive tokens.
struct SequenceLengths
{
    unsigned shortest = 1;
    unsigned longest = 1;

    bool words() const { return longest <= 1; }
    friend bool operator==(const SequenceLengths&, const SequenceLengths&) = default;
};

// Whether text holds a line break: a line feed, vertical tab, form feed, carriage return, or
// U+0085, U+2028, U+2029. A sequence never crosses one.
bool holdsLineBreak(std::string_view text);

// Joins the tokens of one text into sequences. Tokens come in text order, in batches, as views into
// the subject passed to start(); each token ends the sequences of shortest to longest tokens that
// end with it, in that order, as far as the tokens since the last line break reach. Empty tokens
// (a definition's empty group) are passed over: they neither join nor break a sequence.
class SequenceJoiner
{
public:
    explicit SequenceJoiner(SequenceLengths lengths);

    // A sequence: its text, and the bytes of the subject from its first token's start to its last
    // token's end.
    struct Span
    {
        std::size_t begin;
        std::size_t end;
    };
    // Readable bytes after each sequence's text, for readers that load a word at a time past a
    // text's end, as counting does.
    static constexpr std::size_t kPadding = 16;
    // The sequences completed, at most a thousand or so at a time: their texts (views that live only
    // during the call, each followed by kPadding readable bytes) and their spans, side by side.
    using OnSequences = std::function<void(std::span<const std::string_view>, std::span<const Span>)>;

    void start(std::string_view subject);
    void add(std::span<const std::string_view> tokens, const OnSequences& onSequences);

    // A token that is a text of its own (an annotated file's prepared value), with whether a
    // sentence starts at it.
    struct SentenceToken
    {
        std::string_view text;
        bool sentenceStart = false;
    };
    // The same for tokens that are no views into a subject: a sequence never crosses a sentence
    // start (line breaks play no part), and a sequence's Span holds token numbers, not bytes: its
    // first token's and one past its last, counting every token handed over since start(), empty
    // ones too. An empty token is passed over as above; its sentence start passes to the next one.
    // The tokens need to live only during the call.
    void add(std::span<const SentenceToken> tokens, const OnSequences& onSequences);

private:
    void flush(const OnSequences& onSequences);

    SequenceLengths m_lengths;
    std::string_view m_subject;
    std::vector<std::string_view> m_window; // the last tokens of the line, at most longest
    std::string m_joined; // the texts of the sequences not yet handed over, back to back
    std::vector<std::size_t> m_ends; // where each of them ends in m_joined
    std::vector<Span> m_spans;
    std::vector<std::string_view> m_views;
    // The sentence-driven entry's own: copies of the sentence's last tokens with their numbers,
    // the number of the next token, and a sentence start carried past empty tokens.
    std::vector<std::string> m_words;
    std::vector<std::size_t> m_numbers;
    std::size_t m_next = 0;
    bool m_startPending = false;
};

} // namespace zz
