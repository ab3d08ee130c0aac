// Corpora of documents: a folder that mixes plain text and PDFs is counted exactly as the same texts
// in plain text files are; a document that cannot be read ends the run as an unreadable file does,
// or is left out; the run manifest records the characters extracted from each document.
#include "AnalysisTestSupport.h"
#include "PdfFixtures.h"
#include "corpus/CorpusFiles.h"
#include "documents/DocumentText.h"
#include "manifest/RunManifest.h"
#include "run/Analysis.h"

#include <filesystem>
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

using zz::test::PdfPages;
using zz::test::writePdf;

// The texts of the target's files, as lines; the reference is one plain file.
const std::vector<std::vector<std::string>> TARGET_TEXTS = {
    {"The lamb of God, which taketh away", "the sin of the world."},
    {"And the Word was made flesh, and dwelt", "among us, full of grace and truth."},
    {"Grace be unto you, and peace,", "from God our Father."},
};
const std::string REFERENCE_TEXT = "In the beginning God created the heaven and the earth.\n"
                                   "And the earth was without form, and void.\n";

std::string joinedLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += '\n';
    }
    return text;
}

struct CorpusRun
{
    RecordingObserver observer;
    std::vector<zz::KeywordRow> keywords;
    std::vector<zz::FileRankRow> ranks;
};

// Runs the analysis with the target's files of the folder, in its order.
CorpusRun runOn(const TempDir& dir, const std::string& folder, zz::CorpusFormat format, unsigned threads,
                bool skipUnreadable = false)
{
    zz::AnalysisSettings settings = settingsIn(dir);
    const zz::Result<std::vector<std::string>> files = zz::corpusFilesBelow(folder, format);
    EXPECT_TRUE(files);
    settings.tarFilenames = *files;
    settings.refFilenames = {dir.file("reference.txt")};
    settings.targetFormat = format;
    settings.threshold = zz::KeynessThreshold::None;
    settings.skipUnreadable = skipUnreadable;
    settings.loggerRunFile = dir.file("logger_run.json");
    CorpusRun run;
    zz::Analysis analysis(settings);
    analysis.setThreads(threads);
    analysis.run(run.observer);
    run.keywords = run.observer.keywordRows;
    for (zz::FileRankRow row : run.observer.rankRows) {
        row.file = {};
        run.ranks.push_back(row);
    }
    return run;
}

class DocumentCorpus : public ::testing::TestWithParam<unsigned>
{
};

TEST_P(DocumentCorpus, CountsAsThePlainTextsOfItsDocuments)
{
    TempDir dir;
    writeAll(dir.file("reference.txt"), REFERENCE_TEXT);
    std::filesystem::create_directories(dir.file("plain"));
    std::filesystem::create_directories(dir.file("documents/sub"));
    // The same texts: 1 as plain text in both, 2 and 3 as PDFs (one of them spelt .Pdf, deeper down).
    const std::vector<std::string> plainNames = {"plain/1.txt", "plain/2.txt", "plain/3.txt"};
    for (std::size_t i = 0; i < TARGET_TEXTS.size(); ++i)
        writeAll(dir.file(plainNames[i]), joinedLines(TARGET_TEXTS[i]));
    writeAll(dir.file("documents/1.txt"), joinedLines(TARGET_TEXTS[0]));
    writeAll(dir.file("documents/2.pdf"), writePdf(PdfPages {{TARGET_TEXTS[1]}}));
    writeAll(dir.file("documents/sub/3.Pdf"), writePdf(PdfPages {{TARGET_TEXTS[2]}}));
    writeAll(dir.file("documents/notes.md"), "not a document");

    const CorpusRun plain = runOn(dir, dir.file("plain"), zz::CorpusFormat::Plain, GetParam());
    const CorpusRun documents = runOn(dir, dir.file("documents"), zz::CorpusFormat::Documents, GetParam());
    ASSERT_TRUE(plain.observer.errors.empty()) << plain.observer.errors[0];
    ASSERT_TRUE(documents.observer.errors.empty()) << documents.observer.errors[0];
    ASSERT_FALSE(plain.keywords.empty());
    EXPECT_EQ(documents.keywords, plain.keywords);
    ASSERT_EQ(documents.ranks.size(), 3u);
    EXPECT_EQ(documents.ranks, plain.ranks);
}

// One thread reads file by file; two read chunks of files ahead, where plain text goes another way.
INSTANTIATE_TEST_SUITE_P(Threads, DocumentCorpus, ::testing::Values(1u, 2u));

TEST(DocumentCorpusFailure, EndsTheRunOrIsLeftOut)
{
    TempDir dir;
    writeAll(dir.file("reference.txt"), REFERENCE_TEXT);
    std::filesystem::create_directories(dir.file("documents"));
    writeAll(dir.file("documents/1.txt"), joinedLines(TARGET_TEXTS[0]));
    writeAll(dir.file("documents/2.pdf"), "%PDF-1.4\n1 0 obj\n<< /Type");
    writeAll(dir.file("documents/3.pdf"), writePdf(PdfPages {{TARGET_TEXTS[2]}}));
    const std::string damaged = "Damaged document (not a readable PDF): " + dir.file("documents/2.pdf");

    const CorpusRun failed = runOn(dir, dir.file("documents"), zz::CorpusFormat::Documents, 1);
    ASSERT_EQ(failed.observer.errors.size(), 1u);
    EXPECT_NE(failed.observer.errors[0].find(damaged), std::string::npos) << failed.observer.errors[0];

    const CorpusRun skipped = runOn(dir, dir.file("documents"), zz::CorpusFormat::Documents, 1, true);
    ASSERT_TRUE(skipped.observer.errors.empty()) << skipped.observer.errors[0];
    EXPECT_EQ(skipped.observer.subjects("leftOut"),
              std::vector<std::string> {dir.file("documents/2.pdf") + ": " + damaged});
    EXPECT_EQ(skipped.ranks.size(), 2u);
}

TEST(DocumentCorpusManifest, RecordsTheCharactersExtractedFromEachDocument)
{
    TempDir dir;
    writeAll(dir.file("reference.txt"), REFERENCE_TEXT);
    std::filesystem::create_directories(dir.file("documents"));
    writeAll(dir.file("documents/1.txt"), joinedLines(TARGET_TEXTS[0]));
    // "ﬁrst" comes out as "first": five characters, not four.
    writeAll(dir.file("documents/2.pdf"), writePdf(PdfPages {{{"The \\256rst \\267 page"}}}));
    const std::string extracted = "The first \xE2\x80\xA2 page\n";
    const CorpusRun run = runOn(dir, dir.file("documents"), zz::CorpusFormat::Documents, 1);
    ASSERT_TRUE(run.observer.errors.empty()) << run.observer.errors[0];

    const nlohmann::json m = nlohmann::json::parse(readAll(dir.file("logger_run.json")));
    EXPECT_EQ(m["settings"]["Target format"], "Documents");
    const nlohmann::json& inputs = m["inputs"];
    ASSERT_EQ(inputs.size(), 3u);
    // The reference and the .txt document are plain text files: their entries have no new key.
    EXPECT_FALSE(inputs[0].contains("extractedChars"));
    EXPECT_EQ(inputs[1]["decoding"], "UTF-8");
    EXPECT_FALSE(inputs[1].contains("extractedChars"));
    // The PDF's size and hash are of the file itself, its characters of the text counted.
    EXPECT_EQ(inputs[2]["decoding"], "PDF");
    EXPECT_EQ(inputs[2]["size"], std::filesystem::file_size(dir.file("documents/2.pdf")));
    EXPECT_EQ(inputs[2]["sha256"], zz::sha256Hex(readAll(dir.file("documents/2.pdf"))));
    EXPECT_EQ(inputs[2]["extractedChars"], 17);
    ASSERT_EQ(*zz::readDocumentText(dir.file("documents/2.pdf")), extracted);

    const zz::Result<zz::RunRecord> back = zz::readRunManifest(dir.file("logger_run.json"));
    ASSERT_TRUE(back) << back.error().message();
    EXPECT_EQ(back->settings.targetFormat, zz::CorpusFormat::Documents);
    ASSERT_EQ(back->inputs.size(), 3u);
    EXPECT_EQ(back->inputs[1].facts.extractedChars, std::nullopt);
    EXPECT_EQ(back->inputs[2].facts.extractedChars, 17);
}

TEST(DocumentCorpusFiles, TakesEveryDocumentExtensionInAnyCase)
{
    for (const char* name : {"a.txt", "a.TXT", "a.Txt", "b.docx", "b.DOCX", "c.odt", "d.epub", "e.pdf", "e.Pdf"})
        EXPECT_TRUE(zz::isCorpusFileName(name, zz::CorpusFormat::Documents)) << name;
    for (const char* name : {"a.doc", "a.md", "pdf", ".pdf", "a.pdf.bak", "a.xml"})
        EXPECT_FALSE(zz::isCorpusFileName(name, zz::CorpusFormat::Documents)) << name;
}

} // namespace
