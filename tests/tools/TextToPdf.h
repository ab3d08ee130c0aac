// Plain text laid out by Qt on A4 pages and saved as a PDF of real text (not pictures), as a word
// processor's "Save as PDF" makes it: for the tests of documents and the demo corpus. Needs a
// QGuiApplication; GUI thread.
#pragma once

#include <QFont>
#include <QPageSize>
#include <QPdfWriter>
#include <QString>
#include <QTextDocument>

namespace zz::test {

// Writes text to a PDF at path, 11-point serif, lines wrapped at the page's width, the page number
// at the foot of each page (QTextDocument::print adds it). False when the file cannot be written.
inline bool writeTextPdf(const QString& text, const QString& path)
{
    QPdfWriter writer(path);
    if (!writer.setPageSize(QPageSize(QPageSize::A4)))
        return false;
    writer.setTitle(QStringLiteral("Text"));
    QTextDocument document;
    document.setDefaultFont(QFont(QStringLiteral("DejaVu Serif"), 11));
    document.setPlainText(text);
    document.print(&writer);
    return true;
}

} // namespace zz::test
