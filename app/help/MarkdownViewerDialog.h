// A dialog that shows one Markdown document (help, licence, version history) as formatted text,
// styled after the application's font. Created, loaded and shown on the GUI thread.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>

class QFont;
class QTextBrowser;
class QUrl;

class MarkdownViewerDialog : public QDialog
{
    Q_OBJECT

public:
    // Builds the dialog (title, 760 x 560, the browser, a "Close" button that accepts) and loads
    // the document at markdown_path, an absolute path. A missing or unreadable document is shown
    // as a short italic notice; the constructor never fails because of the file.
    MarkdownViewerDialog(const QString& title, const QString& markdown_path, QWidget* parent = nullptr);

    // The document view; owned by the dialog.
    QTextBrowser* browser;

    // Reads, converts and shows the document at path (see readDocument for unusable files).
    void _load_markdown(const QString& path);

    // The Markdown text of the document at path. In its place: "*File not found.*" when nothing is
    // there, and a short italic notice when it cannot be read (a folder, no permission, a read
    // error) or is not valid UTF-8. A leading UTF-8 byte-order mark is dropped.
    static QString readDocument(const QString& path);

    // Markdown to an HTML fragment: pipe tables, fenced code, an id on every heading and a table of
    // contents wherever a paragraph consists of "[TOC]" alone. Pure; any text is accepted.
    static QString markdownToHtml(const QString& markdown);

    // The page's style sheet for the given font family and size in points.
    static QString styleSheet(const QString& fontFamily, double pointSize);

    // The whole page: a head with a base element (baseUrl) and the style sheet, and a body with the
    // converted Markdown. Pure: text in, HTML out.
    static QString buildPage(const QString& markdown, const QString& baseUrl, const QString& fontFamily,
                             double pointSize);

    // The document folder's file URL with a final "/" ("/x/help/help.md" gives "file:///x/help/").
    static QString baseUrlFor(const QString& markdownPath);

    // The size in points that the page uses for this font: 10 when it is set in pixels.
    static double basePointSize(const QFont& font);

    // Links that leave the dialog: only http, https and mailto addresses go to the system's
    // handler, so a document cannot make a click start a program or open a local file.
    static bool isSafeExternalLink(const QUrl& url);

    // Who opens safe external links; QDesktopServices::openUrl unless replaced (tests do).
    using UrlOpener = std::function<bool(const QUrl&)>;
    void setUrlOpener(UrlOpener opener);

public slots:
    // A click on a link: "#name" scrolls within the document, a safe external address goes to the
    // opener, anything else is ignored.
    void openLink(const QUrl& url);

private:
    UrlOpener m_urlOpener;
};
