// Entry functions of the application-side fuzz targets (the window's natural order, the document
// viewer's page builder, the update check's version order, manifest rules and cache file), shared by
// the libFuzzer programs and the Qt test that replays stored inputs. Each takes raw bytes and returns
// the description of a broken promise, or nothing. Called on one thread at a time.
#pragma once

#include "FuzzEntries.h"
#include "files/FileIO.h"
#include "help/MarkdownViewerDialog.h"
#include "updates/ReleaseVersion.h"
#include "updates/UpdateChecker.h"
#include "updates/UpdateManifestRules.h"
#include "updates/UpdateTimestamps.h"

#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <exception>
#include <string_view>
#include <vector>

namespace zz::fuzz {

namespace detail {

// A text from raw bytes: as UTF-8, or, so that lone surrogates get in too, as UTF-16 code units.
inline QString qtText(std::string_view bytes, bool asUtf16)
{
    if (!asUtf16)
        return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QString text;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        text += QChar(static_cast<char16_t>(static_cast<unsigned char>(bytes[i])
                                            | static_cast<unsigned char>(bytes[i + 1]) << 8));
    return text;
}

} // namespace detail

// The window's natural order: a three-way comparison that is consistent (antisymmetric, a total
// order) over texts taken from the input, and natural_sort leaves them in that order. The first
// byte's lowest bit reads the rest as UTF-16 instead of UTF-8, so lone surrogates get in too.
inline Finding checkWindowNaturalOrder(std::string_view bytes)
{
    if (bytes.empty())
        return std::nullopt;
    const bool asUtf16 = (static_cast<unsigned char>(bytes[0]) & 1) != 0;
    std::vector<QString> texts;
    for (const std::string& part : detail::splitTexts(bytes.substr(1), 6))
        texts.push_back(detail::qtText(part, asUtf16));

    for (const QString& a : texts)
        for (const QString& b : texts) {
            const int ab = FileIO::naturalCompare(a, b), ba = FileIO::naturalCompare(b, a);
            if ((ab < 0) != (ba > 0) || (ab == 0) != (ba == 0))
                return std::string("naturalCompare is not antisymmetric");
        }
    auto less = [](const QString& a, const QString& b) {
        return FileIO::naturalCompare(a, b) < 0;
    };
    if (Finding f = detail::checkStrictWeakOrder(texts, less))
        return f;
    if (Finding f = detail::checkTotalOrder(texts, less))
        return f;

    const QStringList sorted = FileIO::natural_sort(QStringList(texts.begin(), texts.end()));
    if (sorted.size() != static_cast<qsizetype>(texts.size()))
        return std::string("natural_sort lost or added texts");
    for (qsizetype i = 1; i < sorted.size(); ++i)
        if (FileIO::naturalCompare(sorted.at(i), sorted.at(i - 1)) < 0)
            return std::string("natural_sort left texts out of order");
    return std::nullopt;
}

// The document viewer's page from arbitrary Markdown: it always comes back as one whole page
// around the converted body, the same every time.
inline Finding checkMarkdownPage(std::string_view bytes)
{
    const QString markdown = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    const QString page
        = MarkdownViewerDialog::buildPage(markdown, QStringLiteral("file:///docs/help/"), QStringLiteral("Sans"), 10.0);
    if (!page.startsWith(QStringLiteral("<!DOCTYPE html>\n")) || !page.endsWith(QStringLiteral("</body>\n</html>\n")))
        return std::string("the page is not one whole HTML page");
    const QString body = MarkdownViewerDialog::markdownToHtml(markdown);
    if (!page.contains(QStringLiteral("<body>\n") + body + QStringLiteral("</body>\n</html>\n")))
        return std::string("the page does not hold the converted Markdown, or conversion is not repeatable");
    return std::nullopt;
}

// Release versions from the update server: every text either parses or fails with a message that
// names it; parsed versions are totally ordered, and neither the case of ASCII letters nor white
// space around the text changes a version. Texts are the input's lines.
inline Finding checkReleaseVersion(std::string_view bytes)
{
    std::vector<ReleaseVersion> versions;
    for (const std::string& part : detail::splitTexts(bytes, 5)) {
        const QString text = QString::fromUtf8(part.data(), static_cast<qsizetype>(part.size()));
        QString error;
        const std::optional<ReleaseVersion> version = ReleaseVersion::parse(text, &error);
        if (!version) {
            if (!error.startsWith(QStringLiteral("Invalid version: '")))
                return "a failed parse without its message: " + error.toStdString();
            continue;
        }
        // ASCII letters only: the grammar is ASCII, and like the packaging tools it was taken from it
        // also lets the long s and the Kelvin sign through as letters, whose case pairs are ASCII.
        QString upperText = text;
        for (QChar& c : upperText)
            if (c >= u'a' && c <= u'z')
                c = QChar(c.unicode() - u'a' + u'A');
        const std::optional<ReleaseVersion> upper = ReleaseVersion::parse(upperText);
        if (upper && *upper != *version)
            return std::string("letter case changed a version");
        const std::optional<ReleaseVersion> spaced = ReleaseVersion::parse(QStringLiteral(" \t") + text + u'\n');
        if (!spaced || *spaced != *version)
            return std::string("white space around a version changed it");
        versions.push_back(*version);
    }
    for (const ReleaseVersion& a : versions)
        for (const ReleaseVersion& b : versions)
            if ((a <=> b) != (0 <=> (b <=> a)))
                return std::string("version order is not antisymmetric");
    return detail::checkStrictWeakOrder(versions,
                                        [](const ReleaseVersion& a, const ReleaseVersion& b) { return a < b; });
}

// The rules that turn an update manifest into one decision: the first line is the running version,
// the rest a JSON document. Whatever they are, evaluation does not throw, a failure carries its text
// and an update is offered only by an object whose version text parses.
inline Finding checkManifestEvaluation(std::string_view bytes)
{
    const std::size_t nl = bytes.find('\n');
    const std::string_view first = bytes.substr(0, nl);
    const QString current = QString::fromUtf8(first.data(), static_cast<qsizetype>(first.size()));
    const std::string_view json = nl == std::string_view::npos ? std::string_view() : bytes.substr(nl + 1);
    const UpdateManifest manifest = UpdateManifest::parse(json, nullptr, false);
    if (manifest.is_discarded())
        return std::nullopt;
    for (const char* key : {"windows_installer", "windows_portable", "macos_intel", "macos_silicon", "linux", ""}) {
        UpdateDecision decision;
        try {
            decision = UpdateCheck::evaluateManifest(manifest, current, QString::fromLatin1(key));
        } catch (const std::exception& e) {
            return std::string("evaluation threw: ") + e.what();
        }
        if ((decision.kind == UpdateDecision::Kind::Failed) == decision.message.isEmpty())
            return std::string("a decision's message does not match its kind");
        if (decision.kind == UpdateDecision::Kind::UpdateAvailable) {
            const auto version = manifest.is_object() ? manifest.find("version") : manifest.end();
            if (version == manifest.end() || !version->is_string()
                || !ReleaseVersion::parse(QString::fromStdString(version->get<std::string>())))
                return std::string("an update offered without a valid version");
        }
    }
    return std::nullopt;
}

namespace detail {

// The update checker's run, on the calling thread, so that a test can drive it without a thread.
class UpdateCheckerProbe : public UpdateChecker
{
public:
    using UpdateChecker::UpdateChecker;
    void runHere() { run(); }
};

} // namespace detail

// The update cache file as the checker reads it: the first byte's lowest bit asks for a beta
// check, the rest is the file, with "@NOW@" standing for the current time (the cache is used only
// while it is younger than an hour). Whatever the file holds, the check ends with exactly one
// outcome. When the cache is not usable the check asks a local address that cannot answer, so
// nothing leaves the machine.
inline Finding checkUpdateCache(std::string_view bytes)
{
    if (bytes.empty())
        return std::nullopt;
    // The fetch behind an unusable cache runs an event loop, which wants an application object.
    if (QCoreApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "zizezir-fuzz";
        static char* argv[] = {name, nullptr};
        new QCoreApplication(argc, argv); // lives as long as the process
    }
    static QTemporaryDir folder;
    if (!folder.isValid())
        return std::string("no temporary folder for the cache");

    const bool beta = (static_cast<unsigned char>(bytes[0]) & 1) != 0;
    QByteArray file(bytes.data() + 1, static_cast<qsizetype>(bytes.size() - 1));
    file.replace("@NOW@", UpdateCheck::currentLocalTimestamp().toUtf8());
    {
        QFile out(folder.filePath(QStringLiteral("update_cache.json")));
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(file) != file.size())
            return std::string("cannot write the cache file");
    }

    UpdateChecker::Server nowhere {QUrl::fromLocalFile(folder.filePath(QStringLiteral("no-such-manifest.json"))), {}};
    detail::UpdateCheckerProbe checker(QStringLiteral("1.4.0"), beta, folder.path(), std::chrono::seconds(5), true,
                                       nowhere);
    if (checker.cacheFilePath() != folder.filePath(QStringLiteral("update_cache.json")))
        return std::string("the checker does not read the cache file given");
    int outcomes = 0;
    QObject::connect(&checker, &UpdateChecker::updateAvailable, [&] { ++outcomes; });
    QObject::connect(&checker, &UpdateChecker::noUpdateAvailable, [&] { ++outcomes; });
    QObject::connect(&checker, &UpdateChecker::checkFailed, [&](const QString& message) {
        ++outcomes;
        if (message.isEmpty())
            outcomes += 100;
    });
    checker.runHere();
    if (outcomes != 1)
        return "the check ended with " + std::to_string(outcomes) + " outcomes instead of one";
    return std::nullopt;
}

} // namespace zz::fuzz
