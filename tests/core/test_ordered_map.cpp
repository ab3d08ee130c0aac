#include "counting/OrderedMap.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::vector<std::string> keysOf(const zz::TypeCounts& m)
{
    std::vector<std::string> keys;
    for (const auto& [k, v] : m)
        keys.push_back(k);
    return keys;
}

TEST(OrderedMap, KeepsFirstInsertionOrderAndLookupAddsNothing)
{
    zz::TypeCounts counts;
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

} // namespace
