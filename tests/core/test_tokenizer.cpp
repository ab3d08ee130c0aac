// Tokenising with the user's definition and the full lower-casing before it.
#include "text/CaseFolding.h"
#include "text/Tokenizer.h"

#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Tokens = std::vector<std::string>;

// Letters only, so a digit or a mark separates tokens: "x2y" gives "x" and "y".
const char* const kDefault = "[\\p{L}]+";

// ---- Lower-casing ---------------------------------------------------------------------------

struct LowerCase
{
    const char* name;
    const char* input;
    const char* expected;
};

class LowerFull : public testing::TestWithParam<LowerCase>
{
};

TEST_P(LowerFull, MapsWholeText)
{
    EXPECT_EQ(zz::toLowerFull(GetParam().input), GetParam().expected);
}

// The cases cover lowering that depends on neighbours or changes the length. A capital sigma
// becomes ς only at the end of a word, a full stop after it included, while a lone Σ has no letter
// before it and gives σ. İ grows from two bytes to three, and the Kelvin sign shrinks from three
// bytes to one, so an offset in the input need not hold in the output.
INSTANTIATE_TEST_SUITE_P(CaseFolding, LowerFull,
                         testing::Values(LowerCase {"Empty", "", ""},
                                         LowerCase {"Ascii", "The THE the 42!", "the the the 42!"},
                                         LowerCase {"GreekFinalSigma", "ΟΔΟΣ", "οδος"},
                                         LowerCase {"GreekSigmaInsideAndAtEnd", "ΣΑΣ ΟΔΟΣ.", "σας οδος."},
                                         LowerCase {"LoneSigmaIsNotFinal", "Σ", "σ"},
                                         LowerCase {"CapitalIWithDot", "İstanbul", "i\u0307stanbul"},
                                         LowerCase {"DotlessIStays", "ıI", "ıi"},
                                         LowerCase {"Latin", "ÀÉÎÕÜ Straße", "àéîõü straße"},
                                         LowerCase {"KelvinSign", "\u212A", "k"}, LowerCase {"OutsideBmp", "𐐀", "𐐨"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Tokens -----------------------------------------------------------------------------------

struct TokenCase
{
    const char* name;
    const char* definition;
    // Lowers the text but not the definition, so "[A-Z]+" finds nothing in "ABC def".
    bool ignoreCase;
    std::string text;
    Tokens expected;
};

class Tokenize : public testing::TestWithParam<TokenCase>
{
};

// Each case runs through three ways of searching, which have to agree on the tokens and their
// order, empty tokens included.
TEST_P(Tokenize, GivesTokensInTextOrder)
{
    const auto& c = GetParam();
    // Construction has to succeed even for a definition that does not compile, such as "["; the
    // tokenizer then gives no tokens.
    const zz::Tokenizer tokenizer(c.definition, c.ignoreCase);
    EXPECT_EQ(tokenizer.tokenizeText(c.text), c.expected);

    // The streaming form hands over the same tokens.
    Tokens streamed;
    // Each view is copied into a string, so the comparison does not depend on how long the view
    // stays valid.
    tokenizer.forEachToken(c.text, [&](std::string_view t) { streamed.emplace_back(t); });
    EXPECT_EQ(streamed, c.expected);

    // So does the search that a stop can cut short, while nobody stops it.
    std::string subject = c.text;
    // The batch search is given the prepared subject, while the two calls above take the text as
    // it stands. The copy is needed because the case is const.
    tokenizer.prepare(subject);
    const std::atomic<bool> running {true};
    Tokens stoppable;
    tokenizer.forEachTokenBatch(
        subject, false,
        [&](zz::Tokenizer::TokenBatch batch) {
            for (std::string_view t : batch)
                stoppable.emplace_back(t);
        },
        &running);
    EXPECT_EQ(stoppable, c.expected);
}

// With exactly one group the token is that group's text, empty if the group took no part; with
// none or several it is the whole match. Empty matches count too: "x*" on "axb" gives an empty one
// before a, then "x", then empty ones before b and at the end. After an empty match the search
// moves on by a whole character, so the empty definition gives three tokens on "é😀", not one for
// each of its six bytes.
INSTANTIATE_TEST_SUITE_P(
    Definitions, Tokenize,
    testing::Values(TokenCase {"DefaultKeepsCase", kDefault, false, "The THE the", {"The", "THE", "the"}},
                    TokenCase {"DefaultIgnoreCase", kDefault, true, "The THE the", {"the", "the", "the"}},
                    TokenCase {"DefaultSkipsMarkAndDigits", kDefault, false, "\uFEFFword 42 x2y", {"word", "x", "y"}},
                    TokenCase {"GreekFolded", kDefault, true, "ΟΔΟΣ οδος", {"οδος", "οδος"}},
                    // The combining dot is a mark, not a letter, so it ends the token.
                    TokenCase {"TurkishCapitalI", kDefault, true, "İz", {"i", "z"}},
                    TokenCase {"DefinitionNotLowered", "[A-Z]+", true, "ABC def", {}},
                    TokenCase {"OneGroupGivesGroup", "(\\p{L})\\p{L}*", false, "Hello big world", {"H", "b", "w"}},
                    TokenCase {"UnsetGroupGivesEmpty", "(a)|b", false, "ab", {"a", ""}},
                    TokenCase {"TwoGroupsGiveWholeMatch", "(a)(b)", false, "abxab", {"ab", "ab"}},
                    TokenCase {"NonCapturingGroup", "(?:ab)+", false, "ababx ab", {"abab", "ab"}},
                    TokenCase {"EmptyMatchesLikePerl", "x*", false, "axb", {"", "x", "", ""}},
                    TokenCase {"EmptyMatchStepsWholeCharacter", "", false, "é😀", {"", "", ""}},
                    TokenCase {"UnicodeWordClass", "\\w+", false, "naïve 𝒳yz", {"naïve", "𝒳yz"}},
                    TokenCase {"DotIsOneCodePoint", ".", false, "😀a", {"😀", "a"}},
                    TokenCase {"DotSkipsLineFeed", "a.b", false, "a\nb a-b", {"a-b"}},
                    TokenCase {"CaretAtTextStartOnly", "^\\p{L}+", false, "ab\ncd", {"ab"}},
                    TokenCase {"DollarBeforeFinalNewline", "\\p{L}+$", false, "ab\ncd\n", {"cd"}},
                    TokenCase {"CaseSensitive", "the", false, "The the THE", {"the"}},
                    TokenCase {"NotCompiling", "[", false, "abc", {}},
                    // Settings that must open a definition, and a brace that stays a literal behind
                    // the callout that lets a stop end a search.
                    TokenCase {"OpeningSettings", "(*LIMIT_MATCH=1000)(*UCP)\\w+", false, "ab c", {"ab", "c"}},
                    TokenCase {"LeadingLiteralBrace", "{x}", false, "a{x}b", {"{x}"}},
                    TokenCase {"TopLevelAlternatives", "b|a", false, "abc", {"a", "b"}},
                    TokenCase {"InvalidUtf8GivesNothing",
                               kDefault,
                               false,
                               "ab\xFF"
                               "cd",
                               {}},
                    TokenCase {"InvalidUtf8IgnoreCase", kDefault, true, "AB\xC0\xAF", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The text ends in b, so $ cannot hold after the run of a's, yet the run can be split in
// exponentially many ways before that is known. No tokens is also the true answer here, so the
// point is that the call comes back; the next test covers how a failure is told.
TEST(Tokenize, CatastrophicBacktrackingReturnsNoTokens)
{
    // Long enough that an unbounded engine would not come back in this lifetime.
    const std::string text = std::string(100000, 'a') + "b";
    for (const char* definition : {"(a+)+$", "(?:a|aa)+$"}) {
        const zz::Tokenizer tokenizer(definition, false);
        EXPECT_TRUE(tokenizer.tokenizeText(text).empty()) << definition;
    }
}

TEST(Tokenize, FailureAfterSomeMatchesDropsThemAll)
{
    // The two x's match at offsets 0 and 2, before the search reaches the run it has to give up on
    // at offset 4.
    const zz::Tokenizer tokenizer("x|(?:a|aa)+$", false);
    const std::string text = "x x " + std::string(100000, 'a') + "b";
    EXPECT_TRUE(tokenizer.tokenizeText(text).empty());
    // The return value is what tells a failed search from one that found nothing.
    EXPECT_FALSE(tokenizer.forEachToken(text, [](std::string_view) {}));
}

TEST(Tokenize, SearchInWindowsFindsTheSameTokens)
{
    // Matches far apart, multi-byte characters across the windows' edges, and definitions that
    // look behind or ahead of where a window begins.
    std::string text;
    // The gaps grow from 97 to 604 spaces, so the matches fall at changing distances from one
    // another. The definition of 300 spaces first matches in the gap of 305, at i = 16, and twice
    // in the last one.
    for (int i = 0; i < 40; ++i)
        text += std::string(97 + i * 13, ' ') + (i % 3 == 0 ? "é€😀x" : "ab\nc") + "y";
    const std::atomic<bool> running {true};
    for (const char* definition : {"[xy]", "(?<=😀)x", "x(?=y)", "(?m)\\S+$", "(?m)^c", "\\S+", "y|€😀", " {300}"}) {
        const zz::Tokenizer tokenizer(definition, false);
        Tokens whole, windowed;
        tokenizer.forEachToken(text, [&](std::string_view t) { whole.emplace_back(t); });
        tokenizer.forEachTokenBatch(
            text, true,
            [&](zz::Tokenizer::TokenBatch batch) {
                for (std::string_view t : batch)
                    windowed.emplace_back(t);
            },
            &running);
        EXPECT_EQ(windowed, whole) << definition;
        // Two searches that both failed would also agree, so an empty result must not pass.
        EXPECT_FALSE(whole.empty()) << definition;
    }
}

// The text holds no c, so no place can match. A line's 27 a's alone can be divided into ones and
// twos in 317811 ways.
TEST(Tokenize, LoweredStopFlagEndsASearchThatWouldNotEnd)
{
    // Every place where a match could begin takes up to a million steps: without the stop flag this
    // search would run for hours.
    const zz::Tokenizer tokenizer("(a|aa)*c", false);
    std::string text;
    for (int line = 0; line < 100000; ++line)
        text += std::string(27, 'a') + "\n";
    // The flag is true while the search may go on, so false from the start is a stop already asked
    // for.
    const std::atomic<bool> stopped {false};
    // A stopped search returns false, as a failed one does, so its caller can tell that the tokens
    // are incomplete.
    EXPECT_FALSE(tokenizer.forEachTokenBatch(
        text, true, [](zz::Tokenizer::TokenBatch) {}, &stopped));
}

TEST(Tokenize, MovedTokenizerKeepsWorking)
{
    zz::Tokenizer a(kDefault, true);
    zz::Tokenizer b = std::move(a);
    // Both the compiled definition and the case setting must have moved along: without the latter
    // the tokens would keep their capitals. Only b is used after the move.
    EXPECT_EQ(b.tokenizeText("Ab Cd"), (Tokens {"ab", "cd"}));
}

TEST(TokenDefinition, ValidateGivesEngineMessage)
{
    // No value means that the definition is valid. The empty one is accepted too, in line with the
    // table above, where it gives empty matches.
    EXPECT_FALSE(zz::Tokenizer::validate(kDefault).has_value());
    EXPECT_FALSE(zz::Tokenizer::validate("").has_value());
    EXPECT_FALSE(zz::Tokenizer::validate("(\\p{L})\\p{L}*").has_value());

    const auto unclosed = zz::Tokenizer::validate("[");
    // Stops the test here if there is no message, since the next line dereferences it.
    ASSERT_TRUE(unclosed.has_value());
    EXPECT_NE(unclosed->find("missing terminating ]"), std::string::npos) << *unclosed;

    // A single code unit could end a match inside a character.
    EXPECT_TRUE(zz::Tokenizer::validate("\\C").has_value());
    EXPECT_TRUE(zz::Tokenizer::validate("\\p{NoSuchProperty}").has_value());
}

} // namespace
