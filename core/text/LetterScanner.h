// The dedicated scanner of the default token definition, [\p{L}]+: maximal runs of letters, with
// the letters read from PCRE2 itself so that its tokens are PCRE2's; and the batches in which the
// tokeniser hands tokens on. Internal to text/; the letter table is shared by every thread.
#pragma once

#include "text/Tokenizer.h"

#include <array>
#include <cstddef>
#include <functional>
#include <string_view>

namespace zz {

// The default definition. Its matches are the maximal runs of the characters that [\p{L}]
// matches, since one character class under + can neither match empty nor end a run early.
inline constexpr std::string_view kLetterRunsDefinition = "[\\p{L}]+";

// Tokens are handed on in batches of this many, so that the caller pays one call per batch.
constexpr std::size_t kBatch = 1024;

class BatchBuffer
{
public:
    explicit BatchBuffer(const std::function<void(Tokenizer::TokenBatch)>& onBatch)
        : m_onBatch(onBatch)
    { }
    void add(std::string_view token)
    {
        m_storage.tokens[m_count++] = token;
        if (m_count == kBatch)
            flush();
    }
    void flush()
    {
        if (m_count > 0)
            m_onBatch(Tokenizer::TokenBatch(m_storage.tokens, m_count));
        m_count = 0;
    }
    // Room for up to n more tokens (n at most kBatch), to be written from the returned place on and
    // then handed back to commit(): a writer that keeps its place in a register.
    std::string_view* reserve(std::size_t n)
    {
        if (m_count + n > kBatch)
            flush();
        return m_storage.tokens + m_count;
    }
    void commit(const std::string_view* end) { m_count = static_cast<std::size_t>(end - m_storage.tokens); }

private:
    const std::function<void(Tokenizer::TokenBatch)>& m_onBatch;
    // Left uninitialised: a buffer is made for every text, and most texts of the views and of
    // annotated tokens are a word long, where clearing 16 KB would cost more than the scanning.
    union Storage {
        Storage() { }
        std::string_view tokens[kBatch];
    } m_storage;
    std::size_t m_count = 0;
};

// Which code points are letters (see LetterScanner.cpp).
class LetterTable;

// Made once per process, on first use; nullptr when PCRE2 could not be asked. Any thread.
const LetterTable* sharedLetterTable();

// Hands the maximal letter runs of valid UTF-8 text to out, in order (out is not flushed).
void scanLetterRuns(std::string_view text, const LetterTable& letters, BatchBuffer& out);

} // namespace zz
