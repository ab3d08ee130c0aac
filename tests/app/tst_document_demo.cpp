// A book of the demo corpus saved as a PDF by Qt and as a Word document, as a word processor would
// save it: counted as a document, it gives the keywords of its plain text against the Old
// Testament. The PDF adds page numbers (no words) and wraps lines, neither of which a word count
// sees.
#include "TestConfig.h"
#include "ZipEntries.h"
#include "corpus/CorpusFiles.h"
#include "documents/DocumentText.h"
#include "run/Analysis.h"
#include "tools/TextToPdf.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Keeps what an analysis reports so that two runs can be compared once both are over. Rows are
// appended in the order they arrive, and the keyword comparison in the test depends on that order.
class KeywordObserver : public zz::AnalysisObserver
{
public:
    void processed(const std::string&) override { }
    // Each report replaces the one before, so the last totals of a run are the ones that stand.
    void totalled(const zz::CorpusTotals& t) override { totals = t; }
    void keyed(const zz::KeywordRow& row) override { keywords.push_back(row); }
    void filekeyed(const zz::FileKeywordsRow&) override { }
    void ranked(const zz::FileRankRow& row) override { ranks.push_back(row); }
    void errored(const std::string& message) override { errors.push_back(message); }

    zz::CorpusTotals totals;
    std::vector<zz::KeywordRow> keywords;
    std::vector<zz::FileRankRow> ranks;
    std::vector<std::string> errors;
};

// Runs one analysis of a single target and returns everything it reported. Errors are only
// collected here, so the caller has to check them before trusting the totals.
KeywordObserver keywordsOf(const std::string& target, zz::CorpusFormat format,
                           const std::vector<std::string>& reference, const QTemporaryDir& logs)
{
    zz::AnalysisSettings settings;
    // Puts a log file into the temporary directory, which deletes its contents when it goes out of
    // scope. Both runs of a test row use the same names there.
    const auto log = [&](const char* name) {
        return logs.filePath(QString::fromUtf8(name)).toStdString();
    };
    settings.loggerKeywordsFile = log("logger_keywords.txt");
    settings.loggerFileKeywordsFile = log("logger_file_keywords.txt");
    settings.loggerStatsFile = log("logger_stats.txt");
    settings.loggerDispersionFile = log("logger_dispersion.txt");
    settings.loggerRarefiedFile = log("logger_rarefied.txt");
    settings.loggerNegativeKeywordsFile = log("logger_negative_keywords.txt");
    settings.tarFilenames = {target};
    settings.refFilenames = reference;
    settings.targetFormat = format;
    KeywordObserver observer;
    zz::Analysis analysis(settings);
    analysis.run(observer);
    return observer;
}

// The text as a Word document: a paragraph a line, as a word processor saves typed text.
bool writeDocx(const QString& text, const QString& path)
{
    std::string body;
    // Empty parts are kept by split, so a blank line becomes an empty paragraph, and a text that
    // ends in a newline gets one more at the end.
    for (const QString& line : text.split(u'\n')) {
        QString escaped = line;
        // Splitting a CRLF text at the newline leaves the carriage return on the end of the line.
        escaped.remove(u'\r');
        // The ampersand has to go first: done second, it would turn a fresh &lt; into &amp;lt;. In
        // this order "a<b & c" becomes "a&lt;b &amp; c".
        escaped.replace(u'&', QStringLiteral("&amp;")).replace(u'<', QStringLiteral("&lt;"));
        body += "<w:p><w:r><w:t xml:space=\"preserve\">" + escaped.toStdString() + "</w:t></w:r></w:p>";
    }
    const std::string document = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                                 "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                                 "<w:body>"
        + body + "</w:body></w:document>";
    QFile out(path);
    const std::string bytes = testsupport::zipped({{"word/document.xml", document}});
    // A short write counts as a failure. The file is closed when out is destroyed on return, so
    // its buffered bytes are on disk before the caller reads it.
    return out.open(QIODevice::WriteOnly)
        && out.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
}

} // namespace

class TestDocumentDemo : public QObject
{
    Q_OBJECT

private slots:
    void documentOfABookGivesTheKeywordsOfItsText_data();
    void documentOfABookGivesTheKeywordsOfItsText();
};

void TestDocumentDemo::documentOfABookGivesTheKeywordsOfItsText_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addRow("pdf") << QStringLiteral("pdf");
    QTest::addRow("docx") << QStringLiteral("docx");
}

void TestDocumentDemo::documentOfABookGivesTheKeywordsOfItsText()
{
    QFETCH(QString, extension);
    // The directory macro has to expand to a string literal, since it is joined to "/kjv" by
    // literal concatenation.
    const std::string examples = ZIZEZIR_EXAMPLES_DIR "/kjv";
    const std::string book = examples + "/new-testament/26 Jude.txt";
    QFile in(QString::fromStdString(book));
    QVERIFY(in.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(in.readAll());
    QTemporaryDir dir;
    // Holds the path of the Word document too, in the docx row.
    const QString pdf = dir.filePath(QStringLiteral("26 Jude.") + extension);
    // Every extension other than pdf goes to the Word writer, so a new row for a third format
    // needs its own branch.
    QVERIFY(extension == u"pdf" ? zz::test::writeTextPdf(text, pdf) : writeDocx(text, pdf));

    // Extracting the text directly makes a reading failure show up here with its own message,
    // before any analysis runs. The text itself is used only for its length in the log line.
    const zz::Result<std::string> extracted = zz::readDocumentText(pdf.toStdString());
    // The conditional keeps error() from being called on a result that holds a text.
    QVERIFY2(extracted, extracted ? "" : extracted.error().description.c_str());
    const zz::Result<std::vector<std::string>> reference = zz::corpusFilesBelow(examples + "/old-testament");
    QVERIFY(reference && !reference->empty());

    // Both runs get the same reference files, so only the form of the target differs between them.
    const KeywordObserver plain = keywordsOf(book, zz::CorpusFormat::Plain, *reference, dir);
    const KeywordObserver document = keywordsOf(pdf.toStdString(), zz::CorpusFormat::Documents, *reference, dir);
    QVERIFY(plain.errors.empty());
    QVERIFY2(document.errors.empty(), document.errors.empty() ? "" : document.errors.front().c_str());
    qInfo("Jude: %lld bytes of text, %lld of %s, %zu characters extracted; %lld tokens as text, %lld as document; "
          "%zu keywords as text, %zu as document",
          static_cast<long long>(in.size()), static_cast<long long>(QFileInfo(pdf).size()), qPrintable(extension),
          static_cast<std::size_t>(QString::fromStdString(*extracted).size()),
          static_cast<long long>(plain.totals.targetTokens), static_cast<long long>(document.totals.targetTokens),
          plain.keywords.size(), document.keywords.size());
    // Page numbers are no words and a wrapped line breaks only where a space was: the same tokens.
    QCOMPARE(document.totals.targetTokens, plain.totals.targetTokens);
    QCOMPARE(document.totals.targetTypes, plain.totals.targetTypes);
    // Two empty lists would also compare equal below, which would prove nothing.
    QVERIFY(!plain.keywords.empty());
    QVERIFY(document.keywords == plain.keywords);
    // A mismatch returns from the test here, before the row is indexed.
    QCOMPARE(document.ranks.size(), std::size_t {1});
    QCOMPARE(document.ranks[0].keyTypes, plain.ranks[0].keyTypes);
    QCOMPARE(document.ranks[0].allTokens, plain.ranks[0].allTokens);
}

QTEST_MAIN(TestDocumentDemo)
#include "tst_document_demo.moc"
