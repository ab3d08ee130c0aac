/*
 * Turns integers and doubles into log text with std::to_chars, so the current locale plays no
 * part. formatShortest rearranges the digits the library finds, and formatFixed1 passes infinities
 * and NaN on to it. ResultLogs.cpp formats parsed fields again with formatInteger and formatFixed1
 * and refuses any difference, so a changed layout there would reject logs already written.
 */
#include "logs/NumberFormat.h"

#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <system_error>

namespace zz {

std::string formatInteger(std::int64_t value)
{
    // The longest value, -9223372036854775808, takes 20 characters, so 24 are enough. to_chars
    // writes no terminating null, which is why the string is built from the end pointer.
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    assert(ec == std::errc {});
    return std::string(buf, end);
}

std::string formatShortest(double value)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";

    // The standard library finds the shortest digits; only their layout is ours. Scientific form
    // gives them as d[.ddd]e±XX, from which the digits and the decimal exponent are taken.
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    assert(ec == std::errc {});
    std::string_view sci(buf, static_cast<std::size_t>(end - buf));

    std::string out;
    if (sci.front() == '-') {
        out.push_back('-');
        sci.remove_prefix(1);
    }
    const std::size_t ePos = sci.find('e');
    assert(ePos != std::string_view::npos);
    std::string digits;
    for (char c : sci.substr(0, ePos))
        if (c != '.')
            digits.push_back(c);
    int exponent = 0;
    std::string_view expText = sci.substr(ePos + 1);
    // from_chars accepts a leading minus but no plus; left in place, the plus would make it fail
    // and leave exponent at 0.
    if (expText.front() == '+')
        expText.remove_prefix(1);
    std::from_chars(expText.data(), expText.data() + expText.size(), exponent);

    // 0.00012 arrives as 1.2e-04: digits "12" and exponent -4 give "0.", three zeros and "12".
    // 1500 has digits "15" and exponent 3, so intLen is 4 and two zeros and ".0" follow. 12.5 has
    // digits "125" and intLen 2.
    if (exponent >= -4 && exponent <= 15) {
        if (exponent < 0) {
            out += "0.";
            out.append(static_cast<std::size_t>(-exponent - 1), '0');
            out += digits;
        } else {
            const auto intLen = static_cast<std::size_t>(exponent) + 1;
            if (digits.size() <= intLen) {
                out += digits;
                out.append(intLen - digits.size(), '0');
                out += ".0";
            } else {
                out += digits.substr(0, intLen);
                out += '.';
                out += digits.substr(intLen);
            }
        }
        return out;
    }

    out += digits.front();
    if (digits.size() > 1) {
        out += '.';
        out += digits.substr(1);
    }
    out += 'e';
    out += exponent < 0 ? '-' : '+';
    const int absExp = std::abs(exponent);
    if (absExp < 10)
        out += '0';
    out += std::to_string(absExp);
    return out;
}

std::string formatFixed1(double value)
{
    if (!std::isfinite(value))
        return formatShortest(value);
    // Fixed notation of the largest double needs over 300 digits.
    char buf[400];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 1);
    assert(ec == std::errc {});
    return std::string(buf, end);
}

} // namespace zz
