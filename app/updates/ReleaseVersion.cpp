// Parsing and ordering of release versions; see ReleaseVersion.h. No C++ library that we can use
// implements this release scheme (the one Python packaging tools use), so the grammar and the order
// are written out here.
#include "updates/ReleaseVersion.h"

#include <QRegularExpression>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// The whole grammar, matched against the trimmed text; letters in any case.
const QRegularExpression& versionPattern()
{
    static const QRegularExpression pattern(uR"(\A(?:
        v?
        (?:(?<epoch>[0-9]+)!)?
        (?<release>[0-9]+(?:\.[0-9]+)*)
        (?<pre>
            [-_.]?
            (?<pre_l>alpha|a|beta|b|preview|pre|c|rc)
            [-_.]?
            (?<pre_n>[0-9]+)?
        )?
        (?<post>
            (?:-(?<post_n1>[0-9]+))
            |
            (?:
                [-_.]?
                (?<post_l>post|rev|r)
                [-_.]?
                (?<post_n2>[0-9]+)?
            )
        )?
        (?<dev>
            [-_.]?
            (?<dev_l>dev)
            [-_.]?
            (?<dev_n>[0-9]+)?
        )?
    )
    (?:\+(?<local>[a-z0-9]+(?:[-_.][a-z0-9]+)*))?
    \z)"_s,
                                            QRegularExpression::CaseInsensitiveOption
                                                | QRegularExpression::ExtendedPatternSyntaxOption);
    return pattern;
}

// A digit text without its leading zeros ("" and "000" become "0").
QString normalNumber(QStringView digits)
{
    qsizetype first = 0;
    while (first + 1 < digits.size() && digits[first] == u'0')
        ++first;
    return digits.isEmpty() ? u"0"_s : digits.mid(first).toString();
}

std::strong_ordering compareNumbers(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return a.size() <=> b.size();
    const int c = a.compare(b);
    return c <=> 0;
}

std::strong_ordering compareTexts(const QString& a, const QString& b)
{
    return a.compare(b) <=> 0;
}

bool isDigits(const QString& text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Local labels compare part by part; a numeric part sorts after any part with letters, and a label
// that is a prefix of another sorts first.
std::strong_ordering compareLocal(const QStringList& a, const QStringList& b)
{
    for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i) {
        const bool aNumeric = isDigits(a[i]);
        const bool bNumeric = isDigits(b[i]);
        if (aNumeric != bNumeric)
            return aNumeric ? std::strong_ordering::greater : std::strong_ordering::less;
        const auto c = aNumeric ? compareNumbers(normalNumber(a[i]), normalNumber(b[i])) : compareTexts(a[i], b[i]);
        if (c != 0)
            return c;
    }
    return a.size() <=> b.size();
}

} // namespace

std::optional<ReleaseVersion> ReleaseVersion::parse(const QString& text, QString* error)
{
    const QRegularExpressionMatch m = versionPattern().match(text.trimmed());
    if (!m.hasMatch()) {
        if (error != nullptr)
            *error = u"Invalid version: '%1'"_s.arg(text);
        return std::nullopt;
    }

    ReleaseVersion v;
    v.m_epoch = normalNumber(m.capturedView(u"epoch"));

    for (const QStringView part : m.capturedView(u"release").split(u'.'))
        v.m_release.append(normalNumber(part));
    while (!v.m_release.isEmpty() && v.m_release.last() == u"0"_s)
        v.m_release.removeLast();

    if (m.hasCaptured(u"pre")) {
        const QString letter = m.captured(u"pre_l").toLower();
        PreTag tag = PreTag::Rc; // "c", "pre", "preview" and "rc"
        if (letter == u"a"_s || letter == u"alpha"_s)
            tag = PreTag::A;
        else if (letter == u"b"_s || letter == u"beta"_s)
            tag = PreTag::B;
        v.m_pre = PreRelease {tag, normalNumber(m.capturedView(u"pre_n"))};
    }
    if (m.hasCaptured(u"post")) {
        const QStringView number = m.hasCaptured(u"post_n1") ? m.capturedView(u"post_n1") : m.capturedView(u"post_n2");
        v.m_post = normalNumber(number);
    }
    if (m.hasCaptured(u"dev"))
        v.m_dev = normalNumber(m.capturedView(u"dev_n"));
    if (m.hasCaptured(u"local"))
        v.m_local = m.captured(u"local").toLower().split(QRegularExpression(u"[-_.]"_s));
    return v;
}

std::strong_ordering operator<=>(const ReleaseVersion& a, const ReleaseVersion& b)
{
    if (const auto c = compareNumbers(a.m_epoch, b.m_epoch); c != 0)
        return c;

    for (qsizetype i = 0; i < std::max(a.m_release.size(), b.m_release.size()); ++i) {
        const QString x = i < a.m_release.size() ? a.m_release[i] : u"0"_s;
        const QString y = i < b.m_release.size() ? b.m_release[i] : u"0"_s;
        if (const auto c = compareNumbers(x, y); c != 0)
            return c;
    }

    // Where the pre-release slot places a version: a development release of the plain release
    // first, then the pre-releases, then everything else.
    const auto preRank = [](const ReleaseVersion& v) {
        if (v.m_pre)
            return 1;
        return (!v.m_post && v.m_dev) ? 0 : 2;
    };
    if (const auto c = preRank(a) <=> preRank(b); c != 0)
        return c;
    if (a.m_pre && b.m_pre) {
        if (const auto c = a.m_pre->tag <=> b.m_pre->tag; c != 0)
            return c;
        if (const auto c = compareNumbers(a.m_pre->number, b.m_pre->number); c != 0)
            return c;
    }

    if (const auto c = a.m_post.has_value() <=> b.m_post.has_value(); c != 0)
        return c;
    if (a.m_post && b.m_post) {
        if (const auto c = compareNumbers(*a.m_post, *b.m_post); c != 0)
            return c;
    }

    // A development tag sorts before the same version without one.
    if (const auto c = b.m_dev.has_value() <=> a.m_dev.has_value(); c != 0)
        return c;
    if (a.m_dev && b.m_dev) {
        if (const auto c = compareNumbers(*a.m_dev, *b.m_dev); c != 0)
            return c;
    }

    if (const auto c = a.m_local.has_value() <=> b.m_local.has_value(); c != 0)
        return c;
    if (a.m_local && b.m_local)
        return compareLocal(*a.m_local, *b.m_local);
    return std::strong_ordering::equal;
}
