// Entry functions of the application-side fuzz targets (the window's natural order, the document
// viewer's page builder), shared by the libFuzzer programs and the Qt test that replays stored
// inputs. Each takes raw bytes and returns the description of a broken promise, or nothing.
// Pure functions of Qt Core; any thread.
#pragma once

#include "FuzzEntries.h"
#include "helpers/FileIO.h"
#include "helpers/MarkdownViewerDialog.h"

#include <QString>
#include <QStringList>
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

// The window's natural order: a three-way comparison that is consistent (antisymmetric, a strict
// weak order) over texts taken from the input, and natural_sort leaves them in that order. The
// first byte's lowest bit reads the rest as UTF-16 instead of UTF-8.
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

} // namespace zz::fuzz
