/*
 * Bridges Qt strings and the engine's UTF-8 functions: each call converts its arguments, lets the
 * zz function decide and converts the answer back. Sorting is the exception, since it asks the
 * engine only for an order of indices and then picks from the caller's own strings. No state is
 * kept between calls.
 */
#include "files/FileIO.h"

#include "corpus/CorpusFiles.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::string toUtf8(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    // The size is passed along so that a null character inside the text does not cut it short.
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QStringList fromUtf8(const std::vector<std::string>& texts)
{
    QStringList list;
    list.reserve(static_cast<qsizetype>(texts.size()));
    for (const std::string& text : texts)
        list.append(fromUtf8(text));
    return list;
}

} // namespace

int FileIO::naturalCompare(const QString& a, const QString& b)
{
    if (const int c = zz::naturalCompare(toUtf8(a), toUtf8(b)); c != 0)
        return c;
    // Texts with lone surrogates can share one UTF-8 form; their UTF-16 units still tell them apart.
    const int c = QString::compare(a, b);
    // QString::compare promises only the sign of its result, so it is reduced to -1, 0 or 1.
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

QStringList FileIO::natural_sort(const QStringList& texts)
{
    std::vector<std::string> keys;
    keys.reserve(static_cast<std::size_t>(texts.size()));
    for (const QString& text : texts)
        keys.push_back(toUtf8(text));
    // Holds positions in texts, not texts. Returning the originals by index avoids a round trip
    // through UTF-8, which would damage lone surrogates.
    std::vector<std::size_t> order = zz::naturalOrder(keys);
    // Texts that share one UTF-8 form lie next to each other; put them in naturalCompare's order.
    for (auto run = order.begin(); run != order.end();) {
        // Each run covers the indices with one key: if order is {2, 0, 1} and keys 0 and 1 are
        // equal, the runs are {2} and {0, 1}. The element at run matches its own key, so end lies
        // at least one past it and the loop advances.
        const auto end = std::find_if(run, order.end(), [&](std::size_t i) { return keys[i] != keys[*run]; });
        std::sort(run, end, [&](std::size_t x, std::size_t y) {
            return QString::compare(texts.at(static_cast<qsizetype>(x)), texts.at(static_cast<qsizetype>(y))) < 0;
        });
        run = end;
    }
    QStringList sorted;
    sorted.reserve(texts.size());
    for (const std::size_t index : order)
        sorted.append(texts.at(static_cast<qsizetype>(index)));
    return sorted;
}

QString FileIO::baseName(const QString& path)
{
    return fromUtf8(zz::baseName(toUtf8(path)));
}

bool FileIO::isCorpusFileName(const QString& path, zz::CorpusFormat format)
{
    return zz::isCorpusFileName(toUtf8(path), format);
}

QStringList FileIO::corpusFileExtensions(zz::CorpusFormat format)
{
    QStringList extensions;
    for (const std::string_view extension : zz::corpusFileExtensions(format))
        extensions.append(fromUtf8(extension));
    return extensions;
}

QStringList FileIO::walkFilePaths(const QString& folder)
{
    const zz::Result<std::vector<std::string>> files = zz::filesBelow(toUtf8(folder));
    // A failed walk becomes an empty list, so callers cannot tell it from a folder without files.
    return files ? fromUtf8(*files) : QStringList();
}

QStringList FileIO::corpusFilesBelow(const QString& folder, zz::CorpusFormat format)
{
    const zz::Result<std::vector<std::string>> files = zz::corpusFilesBelow(toUtf8(folder), format);
    return files ? fromUtf8(*files) : QStringList();
}
