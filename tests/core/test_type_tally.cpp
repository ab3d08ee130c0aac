// The counting structures: the text hash and its branch-free form, the reusable tally of one
// file, its packed copy, and the insertion-ordered map as it grows.
#include "counting/OrderedMap.h"
#include "counting/TextHash.h"
#include "counting/TypeTally.h"
#include "run/Analysis.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Every length around the word boundaries of the hash, with bytes of every value, read once from
// a padded buffer and once from an exact copy.
TEST(TextHash, PaddedFormsAgreeWithThePlainOnes)
{
    std::mt19937 random(5);
    for (std::size_t length = 0; length <= 48; ++length) {
        for (int round = 0; round < 200; ++round) {
            std::string text(length, '\0');
            for (char& c : text)
                c = static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random));
            // Garbage after the end must not matter to the padded forms.
            std::string padded = text + std::string(zz::kTextPadding, static_cast<char>(round));
            const std::string_view inPadded(padded.data(), length);
            ASSERT_EQ(zz::hashWithHead(inPadded, zz::headOfPadded(inPadded)), zz::hashText(text))
                << "length " << length;

            EXPECT_TRUE(zz::headOfPadded(inPadded) == zz::headOf(text)) << "length " << length;

            std::string other = text;
            EXPECT_TRUE(zz::sameText(text, other));
            if (length > 0) {
                const std::size_t at = std::uniform_int_distribution<std::size_t>(0, length - 1)(random);
                other[at] = static_cast<char>(other[at] ^ 0x40);
                EXPECT_FALSE(zz::sameText(text, other)) << "length " << length << " at " << at;
                if (length <= 16) {
                    EXPECT_FALSE(zz::headOf(text) == zz::headOf(other)) << "length " << length << " at " << at;
                }
            }
        }
    }
    EXPECT_FALSE(zz::sameText("ab", "abc"));
    EXPECT_TRUE(zz::sameText("", std::string_view()));
}

std::vector<std::pair<std::string, std::int64_t>> entriesOf(const zz::TypeTally& tally)
{
    std::vector<std::pair<std::string, std::int64_t>> out;
    for (const zz::TypeTally::Entry& e : tally.entries())
        out.emplace_back(e.type(), e.count);
    return out;
}

TEST(TypeTally, CountsInFirstAppearanceOrderAndStartsAfreshAfterReset)
{
    std::string text = "the cat and the hat and the bat";
    text.reserve(text.size() + zz::kTextPadding);
    std::vector<std::string_view> tokens;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find(' ', at), text.size());
        tokens.push_back(std::string_view(text).substr(at, end - at));
        at = end + 1;
    }
    zz::TypeTally tally;
    tally.countTokens(tokens);
    using Entries = std::vector<std::pair<std::string, std::int64_t>>;
    EXPECT_EQ(entriesOf(tally), (Entries {{"the", 3}, {"cat", 1}, {"and", 2}, {"hat", 1}, {"bat", 1}}));
    ASSERT_NE(tally.find("and"), nullptr);
    EXPECT_EQ(*tally.find("and"), 2);
    EXPECT_EQ(tally.find("dog"), nullptr);
    EXPECT_EQ(tally.size(), 5u);

    zz::TypeTally other;
    ++other.slot("hat");
    EXPECT_EQ(tally.indexOfEntry(other.entries()[0]), 3u);
    EXPECT_EQ(tally.entryAt(2).count, 2);
    EXPECT_EQ(tally.entryAt(2).hash, zz::hashText("and"));

    tally.reset();
    EXPECT_TRUE(tally.empty());
    EXPECT_EQ(tally.find("the"), nullptr);
    ++tally.slot("dog");
    ++tally.slot("the");
    EXPECT_EQ(entriesOf(tally), (Entries {{"dog", 1}, {"the", 1}}));
}

// Thousands of types, far beyond the first table, then again after a reset, as a reading thread
// does from one file to the next: nothing of the earlier file may show.
TEST(TypeTally, GrowsAndIsReusedAcrossFiles)
{
    auto typeName = [](int file, int i) {
        std::string name = "f";
        name += std::to_string(file);
        name += "-type-";
        name += std::to_string(i);
        return name;
    };
    for (int file = 0; file < 3; ++file) {
        std::vector<std::string> types;
        for (int i = 0; i < 20000; ++i)
            types.push_back(typeName(file, i * 7919 % 20000));
        static zz::TypeTally tally;
        tally.reset();
        for (int pass = 0; pass < 2; ++pass)
            for (const std::string& t : types)
                ++tally.slot(t);
        ASSERT_EQ(tally.size(), types.size());
        for (std::size_t i = 0; i < types.size(); ++i) {
            EXPECT_EQ(tally.entries()[i].type(), types[i]);
            EXPECT_EQ(tally.entries()[i].count, 2);
        }
        EXPECT_EQ(tally.find(typeName(file - 1, 1)), nullptr);
    }
}

// Types beyond the 16 bytes kept with each entry differ only in their tails; a byte 0 is a byte.
TEST(TypeTally, TellsTypesApartBeyondTheirFirstSixteenBytes)
{
    const std::vector<std::string> types = {"abcdefghijklmnopX",    "abcdefghijklmnopY",
                                            "abcdefghijklmnop",     "abcdefghijklmnopXY",
                                            std::string("ab\0", 3), "ab",
                                            std::string(1, '\0'),   ""};
    std::string text;
    for (const std::string& t : types)
        text += t;
    text.reserve(text.size() + zz::kTextPadding);
    zz::TypeTally tally;
    for (int pass = 0; pass < 3; ++pass) {
        std::vector<std::string_view> tokens;
        std::size_t at = 0;
        for (const std::string& t : types) {
            tokens.push_back(std::string_view(text).substr(at, t.size()));
            at += t.size();
        }
        tally.countTokens(tokens);
    }
    ASSERT_EQ(tally.size(), types.size());
    for (std::size_t i = 0; i < types.size(); ++i) {
        EXPECT_EQ(tally.entries()[i].type(), types[i]);
        EXPECT_EQ(tally.entries()[i].count, 3);
        ASSERT_NE(tally.find(types[i]), nullptr) << i;
        EXPECT_EQ(*tally.find(types[i]), 3);
    }
}

TEST(OrderedMap, KeepsOrderAndLookupsThroughGrowthAndMove)
{
    zz::TypeCounts counts;
    constexpr int kTypes = 100000;
    auto key = [](int i) {
        return std::string(static_cast<std::size_t>(i % 40), 'k') + std::to_string(i);
    };
    for (int i = 0; i < kTypes; ++i)
        counts.slot(key(i)) += i;
    ASSERT_EQ(counts.size(), static_cast<std::size_t>(kTypes));
    int i = 0;
    for (const auto& [type, count] : counts) {
        ASSERT_EQ(type, key(i));
        ASSERT_EQ(count, i);
        ++i;
    }
    zz::TypeCounts moved = std::move(counts);
    EXPECT_EQ(moved.get(key(kTypes - 1)), kTypes - 1);
    EXPECT_EQ(moved.get(key(12345)), 12345);
    EXPECT_FALSE(moved.contains("absent"));
    EXPECT_EQ(moved.size(), static_cast<std::size_t>(kTypes));
    moved.clear();
    EXPECT_TRUE(moved.empty());
    moved.slot("again") = 1;
    EXPECT_EQ(moved.get("again"), 1);
    EXPECT_EQ(moved.get(key(5)), 0);
}

// A tally that owns its keys counts text after text in one reused buffer, as a reading thread
// does for a chunk of files: keys of every length (empty, longer than a block of its memory)
// outlive the buffer's reuse, and a reset keeps none of them.
TEST(TypeTally, OwningItsKeysCountsTextAfterTextInOneBuffer)
{
    zz::TypeTally tally(true);
    const std::string longType(100000, 'x');
    std::string text;
    auto count = [&](const std::vector<std::string>& tokens) {
        for (const std::string& token : tokens) {
            text = token;
            text.reserve(text.size() + zz::kTextPadding);
            tally.countTokens(std::vector<std::string_view> {text});
            text.assign(text.size(), '#');
        }
    };
    count({"cat", "", longType, "cat"});
    count({"dog", longType, ""});
    using Entries = std::vector<std::pair<std::string, std::int64_t>>;
    EXPECT_EQ(entriesOf(tally), (Entries {{"cat", 2}, {"", 2}, {longType, 2}, {"dog", 1}}));
    tally.reset();
    count({"emu", longType});
    EXPECT_EQ(entriesOf(tally), (Entries {{"emu", 1}, {longType, 1}}));
}

} // namespace
