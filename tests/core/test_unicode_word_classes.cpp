/*
 * Checks how word escapes in a pattern are written out as explicit Unicode classes, and which
 * characters the tokenizer takes as parts of words. The table compares rewritten patterns as exact
 * strings, so an equivalent class in another order would fail. The last test looks only at the
 * tokens that come out.
 */
#include "text/Tokenizer.h"
#include "text/UnicodeWordClasses.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Has no brackets of its own, so it can join a class that is already open or be wrapped in one.
const std::string W = "\\p{Alphabetic}\\p{M}\\p{Nd}\\p{Pc}\\p{Join_Control}";

struct RewriteCase
{
    const char* name;
    std::string pattern;
    std::string expected;
};

class WordClassRewrite : public ::testing::TestWithParam<RewriteCase>
{
};

TEST_P(WordClassRewrite, WritesOutOnlyTheWordEscapes)
{
    EXPECT_EQ(zz::withUnicodeWordClasses(GetParam().pattern), GetParam().expected);
}

// A \W inside a class stays, as its negation cannot be listed among other members. In the control
// escape, \c takes the backslash after it, and only the \w that follows is rewritten.
INSTANTIATE_TEST_SUITE_P(
    Table, WordClassRewrite,
    ::testing::Values(
        RewriteCase {"Word", "\\w+", "[" + W + "]+"}, RewriteCase {"NonWord", "\\W", "[^" + W + "]"},
        RewriteCase {"InClass", "[\\w-]", "[" + W + "-]"}, RewriteCase {"InNegatedClass", "[^\\w]", "[^" + W + "]"},
        RewriteCase {"NonWordInClassStays", "[\\W\\d]", "[\\W\\d]"},
        RewriteCase {"BackspaceInClassStays", "[\\b]", "[\\b]"}, RewriteCase {"EscapedBackslash", "\\\\w", "\\\\w"},
        RewriteCase {"Quoted", "\\Q\\w[\\E\\w", "\\Q\\w[\\E[" + W + "]"},
        RewriteCase {"LeadingBracketIsMember", "[]\\w]\\w", "[]" + W + "][" + W + "]"},
        RewriteCase {"EscapedBracketInClass", "[\\]\\w]", "[\\]" + W + "]"},
        RewriteCase {"PosixClass", "[[:alpha:]\\w]\\w", "[[:alpha:]" + W + "][" + W + "]"},
        RewriteCase {"ControlEscape", "\\c\\\\w", "\\c\\[" + W + "]"},
        RewriteCase {"Comment", "(?#[)\\w", "(?#[)[" + W + "]"},
        RewriteCase {"ExtendedModeUnchanged", "(?x) \\w+ # [", "(?x) \\w+ # ["},
        RewriteCase {"Boundary", "\\bx", "(?:(?<=[" + W + "])(?![" + W + "])|(?<![" + W + "])(?=[" + W + "]))x"},
        RewriteCase {"Letters", "[\\p{L}]+", "[\\p{L}]+"}),
    [](const ::testing::TestParamInfo<RewriteCase>& info) { return std::string(info.param.name); });

TEST(UnicodeWordTokens, CombiningMarksBelongToWords)
{
    // Lower-cased, capital I with dot above becomes i and a combining dot (U+0307).
    zz::Tokenizer words("\\w+", true);
    EXPECT_EQ(words.tokenizeText("\xc4\xb0stanbul foo_bar x\xe2\x80\x8dy 42"),
              (std::vector<std::string> {"i\xcc\x87stanbul", "foo_bar", "x\xe2\x80\x8dy", "42"}));

    // e + combining acute is one word for \b as well.
    zz::Tokenizer bounded("\\b\\p{L}+\\b", false);
    // After "cafe" the accent is still a word character, so \b fails there, and giving back
    // letters only puts it between two letters.
    EXPECT_EQ(bounded.tokenizeText("cafe\xcc\x81 ok"), (std::vector<std::string> {"ok"}));
    zz::Tokenizer groups("(\\w)\\w*", false);
    // The definition's own group must remain the only one, or the tokens would be whole matches.
    EXPECT_EQ(groups.tokenizeText("ab cd"), (std::vector<std::string> {"a", "c"}));
}

} // namespace
