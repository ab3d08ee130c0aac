// text_to_pdf IN.txt OUT.pdf: writes a UTF-8 text file as a PDF of real text, to try the documents
// format on the demo corpus ("26 Jude.txt" as "26 Jude.pdf").
#include "TextToPdf.h"

#include <QFile>
#include <QGuiApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = QGuiApplication::arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: text_to_pdf IN.txt OUT.pdf\n");
        return 2;
    }
    QFile in(args[1]);
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "text_to_pdf: cannot read %s\n", qPrintable(args[1]));
        return 1;
    }
    if (!zz::test::writeTextPdf(QString::fromUtf8(in.readAll()), args[2])) {
        std::fprintf(stderr, "text_to_pdf: cannot write %s\n", qPrintable(args[2]));
        return 1;
    }
    return 0;
}
