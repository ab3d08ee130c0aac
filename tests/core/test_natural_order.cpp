#include "NaturalOrder.h"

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

INSTANTIATE_TEST_SUITE_P(Table, NaturalOrder,
                         ::testing::Values(OrderCase {"file2.txt", "File3.txt"}, OrderCase {"file2.txt", "file10.txt"},
                                           OrderCase {"File3.txt", "file10.txt"}, OrderCase {"10.txt", "a.txt"},
                                           OrderCase {"a1.txt", "a.txt"}, OrderCase {"/a/z.txt", "/b/a.txt"},
                                           OrderCase {"x99999999999999999999999.txt", "x100000000000000000000000.txt"},
                                           OrderCase {"x007.txt", "x8.txt"}, OrderCase {"Zebra", "ähnlich"},
                                           OrderCase {"a", "a0"}, OrderCase {"Äb", "äc"}));

TEST(NaturalOrderEquivalence, CaseAndLeadingZerosDoNotOrder)
{
    for (auto [a, b] : {std::pair {"FILE1.TXT", "file1.txt"}, std::pair {"x01", "x1"}, std::pair {"Ä", "ä"}}) {
        EXPECT_FALSE(zz::naturalLess(a, b)) << a << " " << b;
        EXPECT_FALSE(zz::naturalLess(b, a)) << a << " " << b;
    }
    std::vector<std::string> texts = {"b10", "B2", "a", "b2", "\xff\xfe"};
    zz::naturalSort(texts);
    EXPECT_EQ(texts, (std::vector<std::string> {"a", "B2", "b2", "b10", "\xff\xfe"}));
}

} // namespace
