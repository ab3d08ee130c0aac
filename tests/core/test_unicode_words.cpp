// Words in every script: Unicode's word boundaries as the token mode, on NFC text, and the warning
// when the default definition meets a script it cuts wrongly.
#include "AnalysisTestSupport.h"
#include "concordance/TextLocator.h"
#include "manifest/RunManifest.h"
#include "run/Analysis.h"
#include "text/Normalization.h"
#include "text/ScriptHints.h"
#include "text/Tokenizer.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

using testsupport::readAll;
using testsupport::RecordingObserver;
using testsupport::settingsIn;
using testsupport::TempDir;
using testsupport::writeAll;

namespace {

using Tokens = std::vector<std::string>;

zz::Tokenizer unicodeWords(bool ignoreCase = true)
{
    zz::Tokenizer tokenizer("[\\p{L}]+", ignoreCase);
    tokenizer.setUnicodeWords(true);
    return tokenizer;
}

bool holds(const Tokens& tokens, const std::string& word)
{
    return std::find(tokens.begin(), tokens.end(), word) != tokens.end();
}

} // namespace

TEST(UnicodeWords, ScriptsWithoutSpacesAreCutIntoWords)
{
    const zz::Tokenizer tokenizer = unicodeWords();
    struct Case
    {
        const char* name;
        const char* text;
        std::vector<std::string> someWords;
        std::size_t fewestTokens;
    };
    const Case cases[] = {
        {"Chinese", "我们今天去北京大学参观了图书馆和博物馆然后回家吃饭", {"我们", "今天", "北京", "大学", "回家"}, 10},
        {"Japanese", "私は東京大学で日本語を勉強しています。", {"東京", "大学", "日本語", "勉強"}, 8},
        {"Thai", "ภาษาไทยเป็นภาษาที่สวยงามมาก", {"ภาษา", "ไทย", "สวยงาม", "มาก"}, 6},
        {"Hindi: vowel signs stay in their words", "नमस्ते दुनिया, यह हिंदी है।", {"नमस्ते", "दुनिया", "हिंदी"}, 5},
    };
    for (const Case& c : cases) {
        const Tokens tokens = tokenizer.tokenizeText(c.text);
        EXPECT_GE(tokens.size(), c.fewestTokens) << c.name << ": not one token per clause";
        for (const std::string& word : c.someWords)
            EXPECT_TRUE(holds(tokens, word)) << c.name << ": " << word;
    }
    // The default definition gives one "word" for the whole Chinese clause, and cuts Hindi at every
    // vowel sign: what the warning is about.
    const zz::Tokenizer byDefinition("[\\p{L}]+", true);
    EXPECT_EQ(byDefinition.tokenizeText(cases[0].text).size(), 1u);
    EXPECT_FALSE(holds(byDefinition.tokenizeText(cases[3].text), "नमस्ते"));
}

TEST(UnicodeWords, OnlyWordLikeSegmentsCountOnNfcText)
{
    const zz::Tokenizer tokenizer = unicodeWords();
    // No spaces, punctuation or numbers; contractions and words with marks whole.
    EXPECT_EQ(tokenizer.tokenizeText("Don't stop: 42 cats, 3.5 dogs & e-mail!"),
              (Tokens {"don't", "stop", "cats", "dogs", "e", "mail"}));
    // "café" typed with a combining accent is the same word as with the precomposed letter.
    const std::string decomposed = "cafe\xCC\x81", precomposed = "caf\xC3\xA9";
    EXPECT_EQ(tokenizer.tokenizeText(decomposed + " " + precomposed), (Tokens {precomposed, precomposed}));
    EXPECT_FALSE(zz::isNfc(decomposed));
    EXPECT_EQ(zz::toNfc(decomposed), precomposed);
    // The definition plays no part, also one that does not compile.
    zz::Tokenizer broken("(", true);
    broken.setUnicodeWords(true);
    EXPECT_EQ(broken.tokenizeText("two words"), (Tokens {"two", "words"}));
    EXPECT_EQ(tokenizer.cutBytes(), "\n");
}

TEST(UnicodeWords, LocatedTokensPointAtTheTextAsWritten)
{
    // Normalisation shortens "e" + U+0301 by a byte and lower-casing changes nothing here: the
    // places must still be those of the file's bytes.
    const std::string text = "CAFE\xCC\x81 and Cafe\xCC\x81!";
    std::vector<std::pair<std::string, std::string>> located;
    ASSERT_TRUE(zz::locateTokensIn(text, unicodeWords(), [&](const zz::LocatedToken& t) {
        located.emplace_back(std::string(t.token), text.substr(t.begin, t.end - t.begin));
    }));
    const std::vector<std::pair<std::string, std::string>> expected {
        {"caf\xC3\xA9", "CAFE\xCC\x81"}, {"and", "and"}, {"caf\xC3\xA9", "Cafe\xCC\x81"}};
    EXPECT_EQ(located, expected);
}

TEST(UnicodeWords, DefaultDefinitionWarnsOncePerCorpusForScriptsItCuts)
{
    EXPECT_TRUE(zz::needsUnicodeWords("नमस्ते"));
    EXPECT_TRUE(zz::needsUnicodeWords("cafe\xCC\x81"));
    EXPECT_TRUE(zz::needsUnicodeWords("我们今天去北京大学参观了图书馆")); // 14 ideographs
    EXPECT_FALSE(zz::needsUnicodeWords("我们今天去北京。大学参观了图书馆"));
    EXPECT_FALSE(zz::needsUnicodeWords("The café's naïve façade, Αθήνα, Москва"));

    TempDir dir;
    writeAll(dir.file("hi.txt"), "नमस्ते दुनिया\n");
    writeAll(dir.file("zh.txt"), "我们今天去北京大学参观了图书馆和博物馆\n");
    writeAll(dir.file("en.txt"), "the cat sat on the mat\n");
    zz::AnalysisSettings s = settingsIn(dir);
    s.loggerRunFile = dir.file("logger_run.json");
    s.threshold = zz::KeynessThreshold::None;
    auto warningsOf = [&](const zz::AnalysisSettings& settings) {
        RecordingObserver observer;
        zz::Analysis(settings).run(observer);
        EXPECT_TRUE(observer.errors.empty());
        std::vector<std::string> found;
        for (const std::string& w : observer.warnings)
            if (w.find("Unicode words") != std::string::npos)
                found.push_back(w);
        // The manifest holds the same.
        const nlohmann::json manifest = nlohmann::json::parse(readAll(settings.loggerRunFile));
        std::vector<std::string> recorded;
        for (const auto& w : manifest["warnings"])
            if (w.get<std::string>().find("Unicode words") != std::string::npos)
                recorded.push_back(w.get<std::string>());
        EXPECT_EQ(recorded, found);
        return found;
    };
    // Hindi and Chinese in the target: one warning, naming the first such file; English: none.
    s.tarFilenames = {dir.file("en.txt"), dir.file("hi.txt"), dir.file("zh.txt")};
    s.refFilenames = {dir.file("en.txt")};
    EXPECT_EQ(warningsOf(s), (std::vector<std::string> {zz::unicodeWordsWarning(dir.file("hi.txt"))}));
    s.refFilenames = {dir.file("zh.txt")};
    EXPECT_EQ(warningsOf(s).size(), 2u);
    s.tarFilenames = {dir.file("en.txt")};
    s.refFilenames = {dir.file("en.txt")};
    EXPECT_TRUE(warningsOf(s).empty());
    // Not with Unicode words, nor with a definition of the user's own.
    s.tarFilenames = {dir.file("hi.txt")};
    s.words = zz::WordMode::UnicodeWords;
    EXPECT_TRUE(warningsOf(s).empty());
    s.words = zz::WordMode::RegularExpression;
    s.tokenDef = "\\S+";
    EXPECT_TRUE(warningsOf(s).empty());
}

TEST(UnicodeWords, RunCountsTheWordsAndRecordsTheMode)
{
    TempDir dir;
    writeAll(dir.file("t.txt"), "我们今天去北京大学。我们回家。\n");
    writeAll(dir.file("r.txt"), "今天去上海。\n");
    zz::AnalysisSettings s = settingsIn(dir);
    s.loggerRunFile = dir.file("logger_run.json");
    s.tarFilenames = {dir.file("t.txt")};
    s.refFilenames = {dir.file("r.txt")};
    s.threshold = zz::KeynessThreshold::None;
    s.words = zz::WordMode::UnicodeWords;
    s.tokenDef = "(";
    RecordingObserver observer;
    zz::Analysis(s).run(observer);
    ASSERT_TRUE(observer.errors.empty()) << observer.errors[0];
    ASSERT_FALSE(observer.keywordRows.empty());
    EXPECT_EQ(observer.keywordRows[0].keyword, "我们");
    EXPECT_EQ(observer.keywordRows[0].freq, 2);
    const zz::Result<zz::RunRecord> back = zz::readRunManifest(s.loggerRunFile);
    ASSERT_TRUE(back) << back.error().message();
    EXPECT_EQ(back->settings.words, zz::WordMode::UnicodeWords);
    nlohmann::json j = nlohmann::json::parse(readAll(s.loggerRunFile));
    EXPECT_EQ(j["settings"]["Words"], "Unicode words");
    j["settings"].erase("Words");
    writeAll(s.loggerRunFile, j.dump(2));
    EXPECT_EQ(zz::readRunManifest(s.loggerRunFile)->settings.words, zz::WordMode::RegularExpression);
}
