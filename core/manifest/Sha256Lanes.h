// SHA-256 on the processor's SHA extensions, one message or two at once, and Sha256Batch, which
// hashes the files one reading thread reads two at a time. Used on the reading threads; each object
// by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zz {

struct FileFacts;

// A SHA-256 computation of its own, on the SHA extensions: libcrypto hashes one message at a
// time, and one message leaves the processor waiting on each round's latency; two messages
// interleaved run about 1.45 times as fast. No packaged library hashes several messages at once.
class Sha256Lane
{
public:
    // True when this processor has the SHA extensions (x86-64 with SHA, SSSE3 and SSE4.1); without
    // them nothing below may be used.
    static bool available();

    Sha256Lane();
    void add(std::string_view bytes);
    // The 32 bytes of the digest of everything added; ends the computation.
    void finish(unsigned char digest[32]);

    // Adds bytes to a and b at once: both take the largest whole number of 64-byte blocks that
    // both hold, and return how many bytes they took.
    static std::size_t addBoth(Sha256Lane& a, std::string_view bytesA, Sha256Lane& b, std::string_view bytesB);

private:
    std::uint32_t m_state[8];
    std::uint64_t m_length = 0; // bytes added
    unsigned char m_tail[64]; // bytes added but not yet compressed
    std::size_t m_tailSize = 0;
};

// The SHA-256 of whole messages handed over one after another, computed two at a time where the
// processor allows (otherwise one at a time through libcrypto). A message's bytes are copied only
// when they outlive add(): the part of the longer of two that the shorter did not cover.
class Sha256Batch
{
public:
    // Hashes bytes as one whole message, whose hash will be the next entry of finish()'s result.
    void add(std::string_view bytes);
    // Takes the hash of a message hashed elsewhere (a file read in pieces) as the next entry.
    void addDone(std::string hex) { m_hashes.push_back(std::move(hex)); }
    // The hashes of the messages added since the last finish(), in order, in lower-case
    // hexadecimal.
    std::vector<std::string> finish();

private:
    void finishWaiting();

    std::vector<std::string> m_hashes;
    // The message whose bytes outran those of the one after it: its lane, the index of its hash,
    // and its bytes not hashed yet (from m_from on).
    bool m_waiting = false;
    Sha256Lane m_lane;
    std::size_t m_index = 0;
    std::string m_rest;
    std::size_t m_from = 0;
};

// The digest in lower-case hexadecimal.
std::string sha256HexOf(const unsigned char* digest, std::size_t length);

// Notes a whole file's bytes in facts: its size, and its SHA-256 there or, when hashes is given, as
// hashes' next entry (the batch hashes it beside the next file).
void noteReadBytes(FileFacts& facts, Sha256Batch* hashes, std::string_view bytes);

} // namespace zz
