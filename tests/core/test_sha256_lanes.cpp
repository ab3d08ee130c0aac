// SHA-256 on the processor's SHA extensions, one message or two interleaved, checked against
// libcrypto's: every length around the block and padding boundaries, any split of the bytes, and a
// batch of messages of mixed lengths whose buffer the caller reuses at once.
#include "manifest/FileFacts.h"
#include "manifest/Sha256Lanes.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <random>
#include <string>
#include <vector>

namespace {

std::string libcryptoHex(std::string_view bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EXPECT_EQ(EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr), 1);
    return zz::sha256HexOf(digest, length);
}

std::string randomBytes(std::mt19937& random, std::size_t size)
{
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

TEST(Sha256Lanes, EveryLengthAroundTheBlocksHashesAsLibcryptoDoes)
{
    std::mt19937 random(7);
    const std::string bytes = randomBytes(random, 300);
    EXPECT_EQ(zz::sha256Hex(std::string_view()), libcryptoHex("")); // no bytes at all, not even a pointer
    zz::Sha256Stream empty;
    empty.add(std::string_view());
    EXPECT_EQ(empty.hex(), libcryptoHex(""));
    for (std::size_t size = 0; size <= bytes.size(); ++size) {
        const std::string_view message = std::string_view(bytes).substr(0, size);
        ASSERT_EQ(zz::sha256Hex(message), libcryptoHex(message)) << size << " bytes";
    }
}

TEST(Sha256Lanes, AStreamSplitAnywhereHashesAsAWhole)
{
    std::mt19937 random(11);
    const std::string bytes = randomBytes(random, 70000);
    const std::string whole = libcryptoHex(bytes);
    for (int trial = 0; trial < 50; ++trial) {
        zz::Sha256Stream stream;
        for (std::size_t at = 0; at < bytes.size();) {
            const std::size_t size = std::min<std::size_t>(bytes.size() - at, random() % (trial < 25 ? 130 : 9000));
            stream.add(std::string_view(bytes).substr(at, size));
            at += size;
        }
        ASSERT_EQ(stream.hex(), whole) << "trial " << trial;
    }
}

TEST(Sha256Lanes, TwoLanesAtOnceMatchOneAtATime)
{
    if (!zz::Sha256Lane::available())
        GTEST_SKIP() << "this processor has no SHA extensions";
    std::mt19937 random(13);
    const std::string a = randomBytes(random, 64 * 40 + 17), b = randomBytes(random, 64 * 25 + 63);
    zz::Sha256Lane laneA, laneB;
    const std::size_t took = zz::Sha256Lane::addBoth(laneA, a, laneB, b);
    EXPECT_EQ(took, 64u * 25);
    laneA.add(std::string_view(a).substr(took));
    laneB.add(std::string_view(b).substr(took));
    unsigned char digestA[32], digestB[32];
    laneA.finish(digestA);
    laneB.finish(digestB);
    EXPECT_EQ(zz::sha256HexOf(digestA, 32), libcryptoHex(a));
    EXPECT_EQ(zz::sha256HexOf(digestB, 32), libcryptoHex(b));
}

TEST(Sha256Lanes, ABatchOfMixedLengthsGivesEachMessagesHashInOrder)
{
    std::mt19937 random(17);
    const std::vector<std::size_t> sizes {0,    1,      63,   64,   65, 1023,   1024,   1025,
                                          5000, 100000, 4096, 4096, 3,  700000, 600001, 70000};
    std::vector<std::string> messages;
    for (std::size_t size : sizes)
        messages.push_back(randomBytes(random, size));
    for (int i = 0; i < 200; ++i) // lengths on both sides of one another, each partner in turn the longer
        messages.push_back(randomBytes(random, random() % 3 == 0 ? random() % 200 : random() % 40000));
    zz::Sha256Batch batch;
    for (int round = 0; round < 2; ++round) { // a batch is used again after finish()
        std::string buffer;
        for (const std::string& message : messages) {
            buffer = message;
            batch.add(buffer);
            // The reader reuses its buffer at once: the batch must not keep looking at it.
            std::fill(buffer.begin(), buffer.end(), 'x');
        }
        const std::vector<std::string> hashes = batch.finish();
        ASSERT_EQ(hashes.size(), messages.size());
        for (std::size_t m = 0; m < messages.size(); ++m)
            ASSERT_EQ(hashes[m], libcryptoHex(messages[m])) << "message " << m << " of round " << round;
    }
}

} // namespace
