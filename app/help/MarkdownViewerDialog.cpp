// The document viewer; see MarkdownViewerDialog.h.
#include "help/MarkdownViewerDialog.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <md4c-html.h>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kFileNotFound = u"*File not found.*"_s;
const QString kUnreadable = u"*This document could not be read.*"_s;
const QString kNotUtf8 = u"*This document is not UTF-8 text and cannot be shown.*"_s;
const QString kNotConverted = u"<p><em>This document could not be converted.</em></p>\n"_s;

struct Heading
{
    int level;
    QString id;
    QString text; // plain text, unescaped
};

void appendOutput(const MD_CHAR* text, MD_SIZE size, void* userdata)
{
    static_cast<QByteArray*>(userdata)->append(text, static_cast<qsizetype>(size));
}

// The heading's text without markup: tags dropped, and the entities that the converter writes
// when it escapes text turned back into characters (&amp; last, so "&amp;lt;" stays "&lt;").
QString plainText(QString html)
{
    static const QRegularExpression tag(u"<[^>]*>"_s);
    html.remove(tag);
    html.replace(u"&lt;"_s, u"<"_s);
    html.replace(u"&gt;"_s, u">"_s);
    html.replace(u"&quot;"_s, u"\""_s);
    html.replace(u"&#39;"_s, u"'"_s);
    html.replace(u"&amp;"_s, u"&"_s);
    return html.simplified();
}

// An identifier from a heading's text: lower case, letters, digits, "_" and "-" kept, blanks as
// "-", everything else dropped; "section" when nothing is left; "_1", "_2", ... against repeats.
QString uniqueSlug(const QString& text, QSet<QString>& taken)
{
    QString slug;
    for (const QChar c : text.toLower()) {
        if (c.isLetterOrNumber() || c == u'_') {
            slug += c;
        } else if ((c.isSpace() || c == u'-') && !slug.isEmpty() && !slug.endsWith(u'-')) {
            slug += u'-';
        }
    }
    while (slug.endsWith(u'-'))
        slug.chop(1);
    if (slug.isEmpty())
        slug = u"section"_s;

    QString id = slug;
    for (int n = 1; taken.contains(id); ++n)
        id = slug + u'_' + QString::number(n);
    taken.insert(id);
    return id;
}

// md4c has no table-of-contents extension, so this small pass over its output gives every
// heading an id and puts a nested list of links where the document wrote "[TOC]". The converter
// writes headings as bare <h1>..</h6> tags, which is what the pattern relies on.
QString addHeadingIdsAndToc(const QString& html)
{
    static const QRegularExpression headingTag(u"<h([1-6])>(.*?)</h\\1>"_s,
                                               QRegularExpression::DotMatchesEverythingOption);
    std::vector<Heading> headings;
    QSet<QString> taken;
    QString withIds;
    qsizetype last = 0;
    auto it = headingTag.globalMatch(html);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const int level = m.capturedView(1).toInt();
        const QString text = plainText(m.captured(2));
        const QString id = uniqueSlug(text, taken);
        headings.push_back({level, id, text});
        withIds += QStringView(html).mid(last, m.capturedStart(0) - last);
        withIds += u"<h%1 id=\"%2\">"_s.arg(QString::number(level), id);
        withIds += m.capturedView(2);
        withIds += u"</h%1>"_s.arg(level);
        last = m.capturedEnd(0);
    }
    withIds += QStringView(html).mid(last);

    static const QString marker = u"<p>[TOC]</p>"_s;
    if (!withIds.contains(marker))
        return withIds;

    // Nested lists by heading level; a deeper heading opens a list inside the current entry.
    QString toc = u"<div class=\"toc\">\n"_s;
    std::vector<int> open; // levels of the lists that are open, outermost first
    for (const Heading& h : headings) {
        if (open.empty()) {
            toc += u"<ul>\n"_s;
            open.push_back(h.level);
        } else {
            while (open.size() > 1 && h.level < open.back()) {
                toc += u"</li>\n</ul>\n"_s;
                open.pop_back();
            }
            if (h.level > open.back()) {
                toc += u"\n<ul>\n"_s;
                open.push_back(h.level);
            } else {
                toc += u"</li>\n"_s;
            }
        }
        toc += u"<li><a href=\"#%1\">%2</a>"_s.arg(h.id, h.text.toHtmlEscaped());
    }
    for (std::size_t i = 0; i < open.size(); ++i)
        toc += u"</li>\n</ul>\n"_s;
    toc += u"</div>"_s;

    withIds.replace(marker, toc);
    return withIds;
}

// A font family goes between single quotes inside a <style> element: characters that could end
// the quotes, the declaration or the element are dropped.
QString cssFamily(QString family)
{
    static const QRegularExpression unsafe(u"['\"\\\\<>;{}\\n\\r]"_s);
    return family.remove(unsafe);
}

} // namespace

MarkdownViewerDialog::MarkdownViewerDialog(const QString& title, const QString& markdown_path, QWidget* parent)
    : QDialog(parent)
    , browser(new QTextBrowser(this))
    , m_urlOpener([](const QUrl& url) { return QDesktopServices::openUrl(url); })
{
    setWindowTitle(title);
    resize(760, 560);

    // Links are handled here rather than by the browser's own open-external-links option, so that
    // only web and mail addresses reach the system (see isSafeExternalLink).
    browser->setOpenExternalLinks(false);
    browser->setOpenLinks(false);
    connect(browser, &QTextBrowser::anchorClicked, this, &MarkdownViewerDialog::openLink);

    auto* closeButton = new QPushButton(tr("Close"), this);
    closeButton->setDefault(true);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(closeButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(browser, 1);
    layout->addLayout(buttons);

    _load_markdown(markdown_path);
}

void MarkdownViewerDialog::_load_markdown(const QString& path)
{
    const QFont font = QApplication::font();
    const QString page = buildPage(readDocument(path), baseUrlFor(path), font.family(), basePointSize(font));

    // Relative image sources and links resolve against the document's own folder.
    browser->setSearchPaths({QFileInfo(path).absolutePath()});
    browser->setHtml(page);
}

QString MarkdownViewerDialog::readDocument(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return kFileNotFound;
    if (info.isDir())
        return kUnreadable;

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return kUnreadable;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return kUnreadable;

    // Stateless, so that a sequence cut off at the end counts as an error too.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return kNotUtf8;
    return text;
}

QString MarkdownViewerDialog::markdownToHtml(const QString& markdown)
{
    const QByteArray input = markdown.toUtf8();
    QByteArray output;
    const unsigned parserFlags
        = MD_FLAG_TABLES | MD_FLAG_STRIKETHROUGH | MD_FLAG_PERMISSIVEURLAUTOLINKS | MD_FLAG_PERMISSIVEEMAILAUTOLINKS;
    const int rc = md_html(input.constData(), static_cast<MD_SIZE>(input.size()), appendOutput, &output, parserFlags,
                           MD_HTML_FLAG_SKIP_UTF8_BOM);
    if (rc != 0)
        return kNotConverted;
    return addHeadingIdsAndToc(QString::fromUtf8(output));
}

QString MarkdownViewerDialog::styleSheet(const QString& fontFamily, double pointSize)
{
    const auto pt = [pointSize](double delta) {
        return QString::number(pointSize + delta) + u"pt"_s;
    };
    return u"body { font-family: '%1', sans-serif; font-size: %2; margin: 12px; }\n"_s.arg(cssFamily(fontFamily), pt(0))
        + u"h1 { font-size: %1; }\n"_s.arg(pt(6)) + u"h2 { font-size: %1; }\n"_s.arg(pt(3))
        + u"h3 { font-size: %1; }\n"_s.arg(pt(1))
        + u"table { border-collapse: collapse; margin: 8px 0; }\n"
          u"th, td { border: 1px solid #ccc; padding: 4px 8px; }\n"
          u"th { background-color: #f0f0f0; }\n"
          u"code { background-color: #f5f5f5; padding: 1px 4px; }\n"
          u"pre { background-color: #f5f5f5; padding: 8px; overflow-x: auto; }\n"
          u"a { color: #1a73e8; }\n"
          u"img { max-width: 100%; }\n"_s;
}

QString MarkdownViewerDialog::buildPage(const QString& markdown, const QString& baseUrl, const QString& fontFamily,
                                        double pointSize)
{
    return u"<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"_s + u"<base href=\""_s
        + baseUrl.toHtmlEscaped() + u"\">\n<style>\n"_s + styleSheet(fontFamily, pointSize)
        + u"</style>\n</head>\n<body>\n"_s + markdownToHtml(markdown) + u"</body>\n</html>\n"_s;
}

QString MarkdownViewerDialog::baseUrlFor(const QString& markdownPath)
{
    QString url = QUrl::fromLocalFile(QFileInfo(markdownPath).absolutePath()).toString(QUrl::FullyEncoded);
    if (!url.endsWith(u'/'))
        url += u'/';
    return url;
}

double MarkdownViewerDialog::basePointSize(const QFont& font)
{
    const double size = font.pointSizeF();
    return size < 1 ? 10.0 : size;
}

bool MarkdownViewerDialog::isSafeExternalLink(const QUrl& url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"http"_s || scheme == u"https"_s)
        return !url.host().isEmpty();
    return scheme == u"mailto"_s && !url.path().isEmpty();
}

void MarkdownViewerDialog::setUrlOpener(UrlOpener opener)
{
    m_urlOpener = std::move(opener);
}

void MarkdownViewerDialog::openLink(const QUrl& url)
{
    if (url.isRelative() && url.path().isEmpty() && url.hasFragment()) {
        browser->scrollToAnchor(url.fragment(QUrl::FullyDecoded));
        return;
    }
    if (isSafeExternalLink(url) && m_urlOpener)
        m_urlOpener(url);
}
