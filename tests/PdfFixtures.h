// Small PDF files written byte by byte for the tests of the engine and the batch tool: pages of
// Helvetica text, a page that only shows a picture, a locked file. Each has a correct cross-reference
// table, so that a reader takes it as it is and does not rebuild it. Test thread.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace zz::test {

struct PdfPages
{
    // The lines of text of each page, top to bottom; strings as in a PDF content stream, so "\\256"
    // is the Standard encoding's "fi" ligature.
    std::vector<std::vector<std::string>> pages;
    // Each page shows a one-pixel picture and no text, as a scan does.
    bool imageOnly = false;
    // Locked by the standard security handler with a user password that is not empty.
    bool encrypted = false;
};

// The bytes of a PDF file that holds the pages of layout.
inline std::string writePdf(const PdfPages& layout)
{
    std::vector<std::string> objects; // object n is objects[n - 1]
    auto add = [&objects](std::string body) {
        objects.push_back(std::move(body));
        return objects.size();
    };
    auto stream = [](const std::string& dictionary, const std::string& data) {
        return "<< " + dictionary + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
    };
    add("<< /Type /Catalog /Pages 2 0 R >>");
    add(""); // the page tree, once the pages are known
    add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    const std::size_t image = add(stream("/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
                                         "/BitsPerComponent 8",
                                         std::string(1, '\x80')));
    std::string kids;
    for (const std::vector<std::string>& lines : layout.pages) {
        std::string content;
        if (layout.imageOnly) {
            content = "q 400 0 0 600 100 100 cm /Im1 Do Q";
        } else {
            content = "BT /F1 12 Tf 72 720 Td 14 TL";
            for (const std::string& line : lines)
                content += " (" + line + ") Tj T*";
            content += " ET";
        }
        const std::size_t contents = add(stream("", content));
        const std::size_t page = add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents "
                                     + std::to_string(contents) + " 0 R /Resources << /Font << /F1 3 0 R >> "
                                     + "/XObject << /Im1 " + std::to_string(image) + " 0 R >> >> >>");
        kids += std::to_string(page) + " 0 R ";
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(layout.pages.size()) + " >>";
    std::size_t encrypt = 0;
    if (layout.encrypted) {
        // O and U that no empty password gives: neither the user's nor the owner's opens the file.
        const std::string o(64, 'A'), u(64, '5');
        encrypt = add("<< /Filter /Standard /V 1 /R 2 /O <" + o + "> /U <" + u + "> /P -44 >>");
    }
    std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<std::size_t> offsets;
    for (std::size_t n = 0; n < objects.size(); ++n) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(n + 1) + " 0 obj\n" + objects[n] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const std::size_t offset : offsets) {
        char entry[21];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R";
    if (encrypt != 0)
        pdf += " /Encrypt " + std::to_string(encrypt)
            + " 0 R /ID [<0123456789ABCDEF0123456789ABCDEF> <0123456789ABCDEF0123456789ABCDEF>]";
    pdf += " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

} // namespace zz::test
