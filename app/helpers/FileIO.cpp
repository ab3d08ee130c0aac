#include "helpers/FileIO.h"

#include <QDir>
#include <QDirIterator>
#include <algorithm>
#include <numeric>
#include <variant>
#include <vector>

namespace {

// One piece of a natural sort key. Text pieces are kept as code points so that they compare by
// code point (UTF-16 order differs above the surrogate range); digit runs as their digits without
// leading zeros, so numbers of any length compare without overflow.
struct Digits
{
    QString digits;
};
using Piece = std::variant<std::u32string, Digits>;
using Key = std::vector<Piece>;

bool isAsciiDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

std::u32string lowerCodePoints(const QString& text)
{
    const QList<uint> ucs4 = text.toLower().toUcs4();
    return std::u32string(ucs4.begin(), ucs4.end());
}

// Alternating text pieces and digit runs, beginning and ending with a (possibly empty) text piece.
Key naturalKey(const QString& text)
{
    Key key;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (true) {
        qsizetype start = i;
        while (i < n && !isAsciiDigit(text.at(i)))
            ++i;
        key.emplace_back(lowerCodePoints(text.mid(start, i - start)));
        if (i == n)
            break;
        start = i;
        while (i < n && isAsciiDigit(text.at(i)))
            ++i;
        qsizetype firstSignificant = start;
        while (firstSignificant < i - 1 && text.at(firstSignificant) == u'0')
            ++firstSignificant;
        key.emplace_back(Digits {text.mid(firstSignificant, i - firstSignificant)});
    }
    return key;
}

int compareDigits(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b); // equal length, ASCII digits only: lexicographic is numeric
}

int comparePieces(const Piece& a, const Piece& b)
{
    // Pieces alternate in the same pattern in every key, so both are of the same kind.
    if (const auto* ta = std::get_if<std::u32string>(&a)) {
        const auto& tb = std::get<std::u32string>(b);
        return ta->compare(tb) < 0 ? -1 : (ta->compare(tb) > 0 ? 1 : 0);
    }
    return compareDigits(std::get<Digits>(a).digits, std::get<Digits>(b).digits);
}

int compareKeys(const Key& a, const Key& b)
{
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (const int c = comparePieces(a[i], b[i]); c != 0)
            return c;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool isSeparator(QChar c)
{
#ifdef Q_OS_WIN
    return c == u'/' || c == u'\\';
#else
    return c == u'/';
#endif
}

} // namespace

int FileIO::naturalCompare(const QString& a, const QString& b)
{
    return compareKeys(naturalKey(a), naturalKey(b));
}

QStringList FileIO::natural_sort(const QStringList& texts)
{
    // Keys are built once per text rather than once per comparison.
    std::vector<Key> keys;
    keys.reserve(texts.size());
    for (const QString& text : texts)
        keys.push_back(naturalKey(text));
    std::vector<qsizetype> order(texts.size());
    std::iota(order.begin(), order.end(), qsizetype {0});
    std::stable_sort(order.begin(), order.end(),
                     [&keys](qsizetype x, qsizetype y) { return compareKeys(keys[x], keys[y]) < 0; });
    QStringList sorted;
    sorted.reserve(texts.size());
    for (const qsizetype index : order)
        sorted.append(texts.at(index));
    return sorted;
}

QString FileIO::baseName(const QString& path)
{
    qsizetype i = path.size();
    while (i > 0 && !isSeparator(path.at(i - 1)))
        --i;
    return path.mid(i);
}

QString FileIO::extensionOf(const QString& path)
{
    const QString name = baseName(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0 || dot == name.size() - 1)
        return {};
    return name.mid(dot);
}

QStringList FileIO::walkFilePaths(const QString& folder)
{
    // Without FollowSymlinks the iterator does not descend into links to folders, and QDir::Files
    // leaves them out of the result; unreadable folders yield no entries. Sockets, pipes and broken
    // links (QDir::System) are left out: reading a pipe would block the analysis.
    QStringList paths;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        paths.append(it.next());
    return paths;
}
