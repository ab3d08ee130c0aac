/*
 * Computes SHA-256 with the x86 SHA instructions, one message at a time or two interleaved, and
 * pairs up messages that arrive one after another. Sha256Lane keeps the running state, the byte
 * count and a tail of less than one block; its add, addBoth and finish all end in the compress
 * template, instantiated for one or two messages. Sha256Batch parks at most one message as waiting
 * and runs it against the next one, writing each hash into the slot reserved when its message
 * arrived, so the order of the results doesn't depend on which message finishes first. Where the
 * instructions are absent, the batch hashes through sha256Hex instead.
 */
#include "manifest/Sha256Lanes.h"

#include "manifest/FileFacts.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ZZ_SHA_EXTENSIONS 1
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace zz {

namespace {

constexpr std::uint32_t kInitial[8]
    = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

#ifdef ZZ_SHA_EXTENSIONS

// Aligned to 16 bytes because compress reads it with _mm_load_si128, which faults on an unaligned
// address.
alignas(16) constexpr std::uint32_t kRound[64]
    = {0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
       0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
       0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
       0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
       0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
       0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
       0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
       0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// Enables these instructions for the marked functions alone, so the rest of the file can still run
// on a processor without them. Each helper that uses the intrinsics has to carry it as well.
#define ZZ_SHA_TARGET __attribute__((target("sha,sse4.1,ssse3")))

// The state as the SHA instructions hold it: ABEF and CDGH.
struct Lanes
{
    __m128i abef, cdgh;
};

// Regroups the eight state words from a..h order into the two registers the round instruction
// expects. From the lowest element up, abef holds f, e, b, a and cdgh holds h, g, d, c.
ZZ_SHA_TARGET inline Lanes load(const std::uint32_t* state)
{
    const __m128i dcba = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0xB1);
    const __m128i efgh = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4)), 0x1B);
    return {_mm_alignr_epi8(dcba, efgh, 8), _mm_blend_epi16(efgh, dcba, 0xF0)};
}

// The exact inverse of load: the shuffles and their constants in the two functions must change
// together.
ZZ_SHA_TARGET inline void store(const Lanes& lanes, std::uint32_t* state)
{
    const __m128i feba = _mm_shuffle_epi32(lanes.abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(lanes.cdgh, 0xB1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_blend_epi16(feba, dchg, 0xF0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), _mm_alignr_epi8(dchg, feba, 8));
}

// Compresses `blocks` 64-byte blocks of each of N messages into their states, the N messages'
// rounds interleaved so that one's instructions fill the others' latency.
template <int N>
ZZ_SHA_TARGET inline void compress(std::uint32_t* const* states, const unsigned char* const* data, std::size_t blocks)
{
    // Reverses the bytes within each 32-bit word, since SHA-256 reads its message words big-endian
    // and the processor loads them little-endian.
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    Lanes lanes[N];
    for (int n = 0; n < N; ++n)
        lanes[n] = load(states[n]);
    for (std::size_t b = 0; b < blocks; ++b) {
        // The state before the block, which is added back after the 64 rounds.
        Lanes saved[N];
        __m128i words[N][4]; // the schedule's last 16 words, 4 to a register
        for (int n = 0; n < N; ++n)
            saved[n] = lanes[n];
#pragma GCC unroll 16
        // Each g covers four rounds: 16 groups make the 64 rounds of one block.
        for (int g = 0; g < 16; ++g) {
            const __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(&kRound[4 * g]));
#pragma GCC unroll 2
            for (int n = 0; n < N; ++n) {
                __m128i* w = words[n];
                if (g < 4) {
                    w[g] = _mm_shuffle_epi8(
                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(data[n] + 64 * b + 16 * g)), byteSwap);
                } else {
                    // W[t] = s1(W[t-2]) + W[t-7] + s0(W[t-15]) + W[t-16], four at a time.
                    const __m128i withS0 = _mm_sha256msg1_epu32(w[g & 3], w[(g + 1) & 3]);
                    // The registers form a ring in which w[g & 3] is the oldest. At g = 4, w[2]
                    // holds W8..W11 and w[3] holds W12..W15, so shifting the pair by one word
                    // gives W9..W12, the W[t-7] terms of W16..W19.
                    const __m128i minus7 = _mm_alignr_epi8(w[(g + 3) & 3], w[(g + 2) & 3], 4);
                    w[g & 3] = _mm_sha256msg2_epu32(_mm_add_epi32(withS0, minus7), w[(g + 3) & 3]);
                }
                const __m128i plusK = _mm_add_epi32(w[g & 3], k);
                // Each instruction does two rounds and returns the new ABEF, while the old ABEF
                // becomes the new CDGH. Writing the first result to cdgh and the second to abef
                // therefore leaves both registers true to their names after four rounds, with no
                // swap. The second takes the upper two words of plusK, moved down by the 0x0E
                // shuffle.
                lanes[n].cdgh = _mm_sha256rnds2_epu32(lanes[n].cdgh, lanes[n].abef, plusK);
                lanes[n].abef = _mm_sha256rnds2_epu32(lanes[n].abef, lanes[n].cdgh, _mm_shuffle_epi32(plusK, 0x0E));
            }
        }
        for (int n = 0; n < N; ++n) {
            lanes[n].abef = _mm_add_epi32(lanes[n].abef, saved[n].abef);
            lanes[n].cdgh = _mm_add_epi32(lanes[n].cdgh, saved[n].cdgh);
        }
    }
    for (int n = 0; n < N; ++n)
        store(lanes[n], states[n]);
}

ZZ_SHA_TARGET void compressOne(std::uint32_t* state, const unsigned char* data, std::size_t blocks)
{
    compress<1>(&state, &data, blocks);
}

ZZ_SHA_TARGET void compressTwo(std::uint32_t* a, const unsigned char* dataA, std::uint32_t* b,
                               const unsigned char* dataB, std::size_t blocks)
{
    std::uint32_t* states[2] = {a, b};
    const unsigned char* data[2] = {dataA, dataB};
    compress<2>(states, data, blocks);
}

bool detect()
{
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return false;
    // Read before the next query, which overwrites ecx.
    const bool ssse3 = ecx & bit_SSSE3, sse41 = ecx & bit_SSE4_1;
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx))
        return false;
    return ssse3 && sse41 && (ebx & bit_SHA);
}

#else

// In builds without the instructions, detect() returns false and Sha256Batch::add never gets as
// far as a lane.
void compressOne(std::uint32_t*, const unsigned char*, std::size_t)
{
    throw std::logic_error("SHA-256 lanes need the SHA extensions");
}

void compressTwo(std::uint32_t*, const unsigned char*, std::uint32_t*, const unsigned char*, std::size_t)
{
    throw std::logic_error("SHA-256 lanes need the SHA extensions");
}

bool detect()
{
    return false;
}

#endif

// Messages shorter than this are hashed at once rather than copied to wait for a partner.
constexpr std::size_t kWorthWaiting = 1024;
// The most of a message that waits for a partner.
constexpr std::size_t kMostWaiting = std::size_t(1) << 18;

} // namespace

bool Sha256Lane::available()
{
    // Detection runs once, on the first call; the language makes that initialization safe between
    // threads.
    static const bool has = detect();
    return has;
}

Sha256Lane::Sha256Lane()
{
    std::memcpy(m_state, kInitial, sizeof m_state);
}

void Sha256Lane::add(std::string_view bytes)
{
    if (bytes.empty())
        return; // its data() may be null, which memcpy may not be given even for no bytes
    m_length += bytes.size();
    // A partial block must be completed first. With 60 bytes in the tail and 100 arriving, 4 fill
    // it and are compressed, one whole block goes directly from the caller's bytes, and 32 become
    // the new tail.
    if (m_tailSize > 0) {
        const std::size_t take = std::min(bytes.size(), 64 - m_tailSize);
        std::memcpy(m_tail + m_tailSize, bytes.data(), take);
        m_tailSize += take;
        bytes.remove_prefix(take);
        if (m_tailSize < 64)
            return;
        compressOne(m_state, m_tail, 1);
        m_tailSize = 0;
    }
    const std::size_t blocks = bytes.size() / 64;
    if (blocks > 0)
        compressOne(m_state, reinterpret_cast<const unsigned char*>(bytes.data()), blocks);
    bytes.remove_prefix(64 * blocks);
    std::memcpy(m_tail, bytes.data(), bytes.size());
    m_tailSize = bytes.size();
}

void Sha256Lane::finish(unsigned char digest[32])
{
    // The padding: a 1 bit, zeros, and the length in bits, big-endian, to a whole block.
    unsigned char last[128] = {};
    std::memcpy(last, m_tail, m_tailSize);
    last[m_tailSize] = 0x80;
    // The 0x80 byte and the 8 length bytes need 9 bytes, so a tail of up to 55 fits in one block
    // and 56 to 63 spill into a second. For a 3-byte message the length is 24 bits, and last[63]
    // becomes 0x18.
    const std::size_t padded = m_tailSize < 56 ? 64 : 128;
    const std::uint64_t bits = m_length * 8;
    for (int i = 0; i < 8; ++i)
        last[padded - 1 - i] = static_cast<unsigned char>(bits >> (8 * i));
    compressOne(m_state, last, padded / 64);
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 4; ++j)
            digest[4 * i + j] = static_cast<unsigned char>(m_state[i] >> (24 - 8 * j));
}

std::size_t Sha256Lane::addBoth(Sha256Lane& a, std::string_view bytesA, Sha256Lane& b, std::string_view bytesB)
{
    // Whole blocks can be taken straight from the inputs only when neither lane holds a partial
    // one. A return of 0 means nothing was taken, and the caller still has to add the bytes
    // itself.
    if (a.m_tailSize > 0 || b.m_tailSize > 0)
        return 0;
    // For 200 and 1000 bytes this is 3 blocks, so 192 bytes are taken from each.
    const std::size_t blocks = std::min(bytesA.size(), bytesB.size()) / 64;
    if (blocks == 0)
        return 0;
    compressTwo(a.m_state, reinterpret_cast<const unsigned char*>(bytesA.data()), b.m_state,
                reinterpret_cast<const unsigned char*>(bytesB.data()), blocks);
    a.m_length += 64 * blocks;
    b.m_length += 64 * blocks;
    return 64 * blocks;
}

std::string sha256HexOf(const unsigned char* digest, std::size_t length)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * length);
    for (std::size_t i = 0; i < length; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 0xF];
    }
    return hex;
}

namespace {

std::string hexOfLane(Sha256Lane& lane)
{
    unsigned char digest[32];
    lane.finish(digest);
    return sha256HexOf(digest, sizeof digest);
}

} // namespace

void Sha256Batch::add(std::string_view bytes)
{
    if (!Sha256Lane::available()) {
        m_hashes.push_back(sha256Hex(bytes));
        return;
    }
    // The slot is reserved now, because a waiting message gets its hash only after later ones have
    // been appended.
    const std::size_t index = m_hashes.size();
    m_hashes.emplace_back();
    Sha256Lane lane;
    auto wait = [&] {
        // Only the last kMostWaiting bytes are copied to wait for a partner (the bytes before are
        // hashed alone), so that the copy stays in one small block, in the cache.
        if (bytes.size() > kMostWaiting) {
            // Rounded up to whole blocks, so the rest fits in kMostWaiting and the lane keeps an
            // empty tail, without which addBoth would take nothing. For 100 bytes over the limit,
            // 128 are hashed alone.
            const std::size_t alone = (bytes.size() - kMostWaiting + 63) / 64 * 64;
            lane.add(bytes.substr(0, alone));
            bytes.remove_prefix(alone);
        }
        m_waiting = true;
        m_lane = lane;
        m_index = index;
        m_rest.reserve(kMostWaiting);
        m_rest.assign(bytes);
        m_from = 0;
    };
    if (!m_waiting) {
        if (bytes.size() >= kWorthWaiting)
            return wait();
        lane.add(bytes);
        m_hashes[index] = hexOfLane(lane);
        return;
    }
    // Afterwards at least one of the two has less than a block left. With 5000 bytes waiting and
    // 3000 arriving, both give 2944: the new message ends with its last 56, and the other goes on
    // waiting with 2056.
    const std::size_t took = Sha256Lane::addBoth(m_lane, std::string_view(m_rest).substr(m_from), lane, bytes);
    m_from += took;
    bytes.remove_prefix(took);
    if (m_rest.size() - m_from < 64) {
        // Must come before wait(), which overwrites m_lane, m_index and m_rest.
        finishWaiting();
        if (bytes.size() >= kWorthWaiting)
            return wait();
    }
    lane.add(bytes);
    m_hashes[index] = hexOfLane(lane);
}

void Sha256Batch::finishWaiting()
{
    m_lane.add(std::string_view(m_rest).substr(m_from));
    m_hashes[m_index] = hexOfLane(m_lane);
    m_waiting = false;
}

std::vector<std::string> Sha256Batch::finish()
{
    // Has to precede the move, since finishWaiting writes into m_hashes.
    if (m_waiting)
        finishWaiting();
    std::vector<std::string> hashes = std::move(m_hashes);
    m_hashes.clear();
    return hashes;
}

void noteReadBytes(FileFacts& facts, Sha256Batch* hashes, std::string_view bytes)
{
    if (!hashes) {
        noteFileBytes(facts, bytes);
        return;
    }
    // On this path the hash isn't stored in facts; the caller matches it up by the order of its
    // calls.
    facts.read = true;
    facts.size = static_cast<std::int64_t>(bytes.size());
    hashes->add(bytes);
}

} // namespace zz
