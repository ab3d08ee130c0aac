/*
 * Checks a map from text to counts that keeps its keys in the order they were first added. Keys go
 * in through slot or set and are read back by lookup, by position and by iteration, which must
 * agree. Two tests then move a filled map and check that the new one still finds everything.
 */
#include "counting/OrderedMap.h"

#include <cstddef>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::vector<std::string> keysOf(const zz::TypeCounts& m)
{
    std::vector<std::string> keys;
    for (const auto& [k, v] : m)
        keys.emplace_back(k);
    return keys;
}

TEST(OrderedMap, KeepsFirstInsertionOrderAndLookupAddsNothing)
{
    zz::TypeCounts counts;
    // slot adds a missing key with a zero count and returns a reference to the count: b goes to 2,
    // then 3, and keeps its place ahead of a.
    counts.slot("b") += 2;
    counts.slot("a") += 1;
    counts.slot("b") += 1;
    EXPECT_EQ(keysOf(counts), (std::vector<std::string> {"b", "a"}));
    EXPECT_EQ(counts.get("b"), 3);
    EXPECT_EQ(counts.get("absent"), 0);
    EXPECT_FALSE(counts.contains("absent"));
    EXPECT_EQ(counts.size(), 2u);
}

TEST(OrderedMap, MoveKeepsLookupsWorking)
{
    zz::TypeCounts counts;
    std::vector<std::string> keys;
    for (int i = 0; i < 100; ++i) {
        keys.push_back("type" + std::to_string(i));
        counts.slot(keys.back()) = i;
    }
    zz::TypeCounts moved = std::move(counts);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(moved.get("type" + std::to_string(i)), i);
    EXPECT_EQ(keysOf(moved), keys);
}

// The keys' texts are copied into blocks of the map's own: every length, also the empty text and
// one longer than a block, comes back whole, and stays where it is while the map grows and moves.
TEST(OrderedMap, KeepsKeysOfEveryLengthWhileGrowingAndMoving)
{
    struct Keys
    {
        std::size_t length;
        int count;
    };
    const Keys table[] = {{0, 1},     {1, 26},     {7, 3000},
                          {15, 3000}, {16, 3000},  {17, 3000},
                          {255, 500}, {4096, 300}, {std::size_t(3) << 20, 2}};
    zz::TypeCounts counts;
    std::vector<std::string> keys;
    for (const Keys& k : table) {
        for (int i = 0; i < k.count; ++i) {
            std::string key = std::to_string(i);
            // resize also cuts: at length 1 the numbers 10 to 25 shrink to "1" or "2", which the
            // contains check filters out, leaving 10 keys of the 26 tried.
            key.resize(k.length, static_cast<char>('a' + i % 26));
            if (key.size() == k.length && !counts.contains(key)) {
                keys.push_back(key);
                // The count is the key's position plus one, as keys has already grown; the last
                // loop relies on this.
                counts.set(key, static_cast<std::int64_t>(keys.size()));
            }
        }
    }
    const std::string_view first = counts.keyAt(0);
    zz::TypeCounts moved = std::move(counts);
    EXPECT_EQ(moved.keyAt(0).data(), first.data());
    ASSERT_EQ(moved.size(), keys.size());
    for (std::uint32_t i = 0; i < keys.size(); ++i) {
        ASSERT_EQ(moved.keyAt(i), keys[i]);
        ASSERT_EQ(moved.get(keys[i]), static_cast<std::int64_t>(i + 1));
    }
}

} // namespace
