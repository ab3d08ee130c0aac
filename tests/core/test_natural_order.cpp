/*
 * Checks an ordering of names in which digit runs compare as numbers and letter case does not
 * count. The table drives naturalLess in both directions, so each pair must be strictly ordered;
 * the equivalence tests then cover pairs where neither side comes first. naturalSort is checked
 * against a stable sort by naturalLess, which ties the two functions together: a change to the
 * comparison must reach the sort as well.
 */
#include "corpus/NaturalOrder.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct OrderCase
{
    const char* before;
    const char* after;
};

class NaturalOrder : public ::testing::TestWithParam<OrderCase>
{
};

TEST_P(NaturalOrder, SortsBefore)
{
    EXPECT_TRUE(zz::naturalLess(GetParam().before, GetParam().after));
    EXPECT_FALSE(zz::naturalLess(GetParam().after, GetParam().before));
}

// Numbers may exceed 64 bits, so they cannot simply be converted to an integer. Leading zeros do
// not add weight: x007 is 7 and precedes x8. A digit precedes a dot, so "a1.txt" comes before
// "a.txt", against byte order.
INSTANTIATE_TEST_SUITE_P(Table, NaturalOrder,
                         ::testing::Values(OrderCase {"file2.txt", "File3.txt"}, OrderCase {"file2.txt", "file10.txt"},
                                           OrderCase {"File3.txt", "file10.txt"}, OrderCase {"10.txt", "a.txt"},
                                           OrderCase {"a1.txt", "a.txt"}, OrderCase {"/a/z.txt", "/b/a.txt"},
                                           OrderCase {"x99999999999999999999999.txt", "x100000000000000000000000.txt"},
                                           OrderCase {"x007.txt", "x8.txt"}, OrderCase {"Zebra", "ähnlich"},
                                           OrderCase {"a", "a0"}, OrderCase {"Äb", "äc"}));

TEST(NaturalOrderEquivalence, CaseAndLeadingZerosDoNotOrder)
{
    // Neither may be less than the other: such pairs are ties, and sorting leaves them as given.
    for (auto [a, b] : {std::pair {"FILE1.TXT", "file1.txt"}, std::pair {"x01", "x1"}, std::pair {"Ä", "ä"}}) {
        EXPECT_FALSE(zz::naturalLess(a, b)) << a << " " << b;
        EXPECT_FALSE(zz::naturalLess(b, a)) << a << " " << b;
    }
    // "B2" and "b2" tie and keep this order. The last text is not valid UTF-8 and must still sort,
    // to the end.
    std::vector<std::string> texts = {"b10", "B2", "a", "b2", "\xff\xfe"};
    zz::naturalSort(texts);
    EXPECT_EQ(texts, (std::vector<std::string> {"a", "B2", "b2", "b10", "\xff\xfe"}));
}

// Sorting lower-cases each text once instead of at each comparison: the order must still be that
// of naturalLess, ties kept in their given order.
TEST(NaturalOrderEquivalence, SortAgreesWithTheComparison)
{
    // The literals after \xff are split so that the digit is not read as part of the hex escape.
    std::vector<std::string> texts = {"İx2",
                                      "ix10",
                                      "IX2",
                                      "Straße9",
                                      "STRASSE9",
                                      "strasse10",
                                      "a\xff"
                                      "1",
                                      "A\xff"
                                      "01",
                                      "Σ3",
                                      "σ3",
                                      "ς3",
                                      "file",
                                      "File01",
                                      "file1",
                                      "ǅ1",
                                      "ǆ1",
                                      "Ǆ1",
                                      ""};
    for (int round = 0; round < 3; ++round) {
        std::vector<std::string> expected = texts;
        // The reference must be stable too, or ties could differ from naturalSort by chance.
        std::stable_sort(expected.begin(), expected.end(),
                         [](const std::string& a, const std::string& b) { return zz::naturalLess(a, b); });
        std::vector<std::string> sorted = texts;
        zz::naturalSort(sorted);
        EXPECT_EQ(sorted, expected);
        // The rounds start from the original elements 0, 5 and 10, so tied texts can meet in
        // another given order.
        std::rotate(texts.begin(), texts.begin() + 5, texts.end());
    }
}

} // namespace
