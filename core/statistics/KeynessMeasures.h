// The log-likelihood keyness statistic G2. Stateless; safe on any thread.
#pragma once

#include "common/Error.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace zz {

class KeynessMeasures
{
public:
    // G2 of a type with o11 target and o21 reference occurrences, r1 and r2 the corpus totals.
    // form "LL4" gives the four-term statistic, any other text the two-term one. No value when the
    // type is relatively less frequent in the target. A term whose logarithm cannot be formed is 0;
    // r1 or r2 of 0 fails with DivisionByZero.
    static Result<std::optional<double>> LL(std::int64_t o11, std::int64_t o21, std::int64_t r1, std::int64_t r2,
                                            std::string_view form = "LL4");

    // G2 in either direction, for tests whose family holds every type (negative keywords, Holm and
    // FDR): positive tells whether the type is relatively at least as frequent in the target. The
    // same arithmetic as LL, so a positive type's value is LL's to the last digit.
    struct Signed
    {
        double g2 = 0;
        bool positive = true;
    };
    static Result<Signed> G2(std::int64_t o11, std::int64_t o21, std::int64_t r1, std::int64_t r2,
                             std::string_view form = "LL4");

    // G2 as above for a type of the negative direction; a positive type returns before its terms
    // are formed, with g2 0 (negative keywords whose threshold needs no other value of the family).
    // The same failures as G2.
    static Result<Signed> negativeG2(std::int64_t o11, std::int64_t o21, std::int64_t r1, std::int64_t r2,
                                     std::string_view form = "LL4");

    // G2 formed through 128-bit integers and correctly rounded quotients whatever the counts. LL,
    // G2 and negativeG2 take a shorter way to the same value, and the same failure, where the
    // counts are small enough: this is what they must agree with.
    static Result<Signed> exactG2(std::int64_t o11, std::int64_t o21, std::int64_t r1, std::int64_t r2,
                                  std::string_view form = "LL4");
};

} // namespace zz
