// The text of a Word document (.docx): its body, then its footnotes, then its endnotes, as the
// reader sees them: tracked deletions left out and insertions kept, fields by their results.
#include "documents/ContainerText.h"
#include "documents/DocumentText.h"

#include <string>
#include <vector>

namespace zz {

namespace {

// Transitional and strict documents name the same elements in these namespaces.
constexpr std::string_view kWordML = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr std::string_view kStrictWordML = "http://purl.oclc.org/ooxml/wordprocessingml/main";
constexpr std::string_view kCompatibility = "http://schemas.openxmlformats.org/markup-compatibility/2006";

enum class Tag {
    Other,
    Paragraph, // w:p
    Run, // w:r
    Text, // w:t
    Tab, // w:tab, w:ptab
    Break, // w:br, w:cr
    NoBreakHyphen,
    FieldChar, // w:fldChar
    Hidden, // deleted or moved away: w:del, w:moveFrom
    Ignored, // no text of its own, or a copy of other text: properties, mc:Fallback
    Note, // w:footnote, w:endnote
};

Tag tagOf(XmlName name)
{
    if (name.uri == kCompatibility)
        // A consumer takes the first alternative it knows; the fallback repeats its text.
        return name.local == "Fallback" ? Tag::Ignored : Tag::Other;
    if (name.uri != kWordML && name.uri != kStrictWordML)
        return Tag::Other;
    const std::string_view l = name.local;
    if (l == "p")
        return Tag::Paragraph;
    if (l == "r")
        return Tag::Run;
    if (l == "t")
        return Tag::Text;
    if (l == "tab" || l == "ptab")
        return Tag::Tab;
    if (l == "br" || l == "cr")
        return Tag::Break;
    if (l == "noBreakHyphen")
        return Tag::NoBreakHyphen;
    if (l == "fldChar")
        return Tag::FieldChar;
    if (l == "del" || l == "moveFrom")
        return Tag::Hidden;
    // Property elements hold no text, but tab stops (w:tabs/w:tab) and revision marks look like it.
    if (l == "pPr" || l == "rPr" || l == "sectPr" || l == "tblPr" || l == "trPr" || l == "tcPr" || l == "tblGrid"
        || l == "tblPrEx" || l == "sdtPr" || l == "sdtEndPr" || l == "sym")
        return Tag::Ignored;
    if (l == "footnote" || l == "endnote")
        return Tag::Note;
    return Tag::Other;
}

const char* wordAttribute(const char** attributes, std::string_view local)
{
    const char* value = xmlAttribute(attributes, kWordML, local);
    return value ? value : xmlAttribute(attributes, kStrictWordML, local);
}

class DocxReader : public XmlPartHandler
{
public:
    explicit DocxReader(std::string& out)
        : m_out(out)
    { }

    void start(XmlName name, const char** attributes) override
    {
        const Tag tag = tagOf(name);
        const Tag parent = m_open.empty() ? Tag::Other : m_open.back();
        m_open.push_back(tag);
        if (m_ignored > 0 || tag == Tag::Ignored) {
            ++m_ignored;
            return;
        }
        switch (tag) {
            case Tag::Note:
                // The lines that set notes apart from the page are not text.
                if (const char* type = wordAttribute(attributes, "type"); type && std::string_view(type) != "normal") {
                    m_open.back() = Tag::Ignored;
                    ++m_ignored;
                }
                return;
            case Tag::Hidden:
                ++m_hidden;
                return;
            case Tag::FieldChar:
                field(wordAttribute(attributes, "fldCharType"));
                return;
            case Tag::Tab:
            case Tag::Break:
            case Tag::NoBreakHyphen:
                if (parent == Tag::Run && shown())
                    m_out += tag == Tag::Tab ? '\t' : tag == Tag::Break ? '\n' : '-';
                return;
            default:
                return;
        }
    }

    void end(XmlName) override
    {
        const Tag tag = m_open.back();
        m_open.pop_back();
        if (m_ignored > 0) {
            --m_ignored;
            return;
        }
        if (tag == Tag::Hidden)
            --m_hidden;
        else if (tag == Tag::Paragraph)
            m_out += '\n';
    }

    void text(std::string_view text) override
    {
        if (!m_open.empty() && m_open.back() == Tag::Text && m_ignored == 0 && shown())
            m_out += text;
    }

private:
    bool shown() const { return m_hidden == 0 && m_fieldCodes == 0; }

    // A complex field runs from begin to end; its code comes before separate, its result after.
    // Fields nest: text is shown only where every open field is in its result.
    void field(const char* type)
    {
        const std::string_view t = type ? type : "";
        if (t == "begin") {
            m_fields.push_back(false);
            ++m_fieldCodes;
        } else if (t == "separate") {
            if (!m_fields.empty() && !m_fields.back()) {
                m_fields.back() = true;
                --m_fieldCodes;
            }
        } else if (t == "end") {
            if (!m_fields.empty()) {
                if (!m_fields.back())
                    --m_fieldCodes;
                m_fields.pop_back();
            }
        }
    }

    std::string& m_out;
    std::vector<Tag> m_open;
    std::size_t m_ignored = 0; // depth inside an ignored element
    std::size_t m_hidden = 0; // deleted regions open
    std::vector<bool> m_fields; // open complex fields: in their result
    std::size_t m_fieldCodes = 0; // open fields still in their code
};

} // namespace

Result<std::string> docxText(std::string_view bytes, const std::string& path, const DocumentLimits& limits)
{
    Result<ZipArchive> archive = ZipArchive::open(bytes, path, limits);
    if (!archive)
        return std::move(archive).error();
    static const std::string kBody = "word/document.xml";
    if (!archive->contains(kBody))
        return missingPart("Not a Word document", kBody, path);
    std::string text;
    for (const std::string& part : {kBody, std::string("word/footnotes.xml"), std::string("word/endnotes.xml")}) {
        if (part != kBody && !archive->contains(part))
            continue;
        DocxReader reader(text);
        if (Status s = parseXmlPart(*archive, part, path, reader); !s)
            return std::move(s).error();
    }
    return text;
}

} // namespace zz
