// The text of an OpenDocument text (.odt): the paragraphs and headings of its body, then the
// bodies of its notes, without the deleted text that tracked changes keep or the comments.
#include "documents/ContainerText.h"
#include "documents/DocumentText.h"

#include <charconv>
#include <string>
#include <vector>

namespace zz {

namespace {

constexpr std::string_view kText = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
constexpr std::string_view kOffice = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
constexpr std::string_view kSvg = "urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0";

enum class Tag {
    Other,
    Body, // office:body
    Paragraph, // text:p, text:h
    Spaces, // text:s
    Tab, // text:tab
    LineBreak, // text:line-break
    NoteBody, // text:note-body
    Ignored, // text:tracked-changes (the deleted text), office:annotation, text:note-citation, svg:title
};

Tag tagOf(XmlName name)
{
    const std::string_view l = name.local;
    if (name.uri == kText) {
        if (l == "p" || l == "h")
            return Tag::Paragraph;
        if (l == "s")
            return Tag::Spaces;
        if (l == "tab")
            return Tag::Tab;
        if (l == "line-break")
            return Tag::LineBreak;
        if (l == "note-body")
            return Tag::NoteBody;
        if (l == "tracked-changes" || l == "note-citation")
            return Tag::Ignored;
    } else if (name.uri == kOffice) {
        if (l == "body")
            return Tag::Body;
        if (l == "annotation")
            return Tag::Ignored;
    } else if (name.uri == kSvg) {
        // A drawing's name and description are not the document's text.
        if (l == "title" || l == "desc")
            return Tag::Ignored;
    }
    return Tag::Other;
}

class OdtReader : public XmlPartHandler
{
public:
    explicit OdtReader(ZipArchive& archive)
        : m_archive(archive)
    {
        m_outs.emplace_back();
    }

    // The body's text, then the notes'.
    std::string text() && { return std::move(m_outs.front().text) + m_notes; }

    // Spaces asked for by a count are not in the archive's bytes: they count against its budget.
    Status status() const { return m_status; }

    void start(XmlName name, const char** attributes) override
    {
        const Tag tag = tagOf(name);
        m_open.push_back(tag);
        if (m_ignored > 0 || tag == Tag::Ignored) {
            ++m_ignored;
            return;
        }
        Out& out = m_outs.back();
        switch (tag) {
            case Tag::Body:
                ++m_body;
                return;
            case Tag::Paragraph:
                ++m_paragraphs;
                // White space at a paragraph's start is layout.
                out.white = true;
                return;
            case Tag::NoteBody:
                m_outs.emplace_back();
                return;
            case Tag::Spaces:
                if (inText())
                    spaces(out, attributes);
                return;
            case Tag::Tab:
            case Tag::LineBreak:
                if (inText()) {
                    out.text += tag == Tag::Tab ? '\t' : '\n';
                    out.white = false;
                }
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
        switch (tag) {
            case Tag::Body:
                --m_body;
                return;
            case Tag::Paragraph:
                if (inText())
                    m_outs.back().text += '\n';
                --m_paragraphs;
                return;
            case Tag::NoteBody:
                m_notes += m_outs.back().text;
                m_outs.pop_back();
                return;
            default:
                return;
        }
    }

    // Character data: white space (tabs and line breaks too) collapses to one space, as the
    // format asks; a run of spaces that matters is written as text:s.
    void text(std::string_view text) override
    {
        if (!inText() || m_ignored > 0)
            return;
        Out& out = m_outs.back();
        for (const char c : text) {
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                if (!out.white)
                    out.text += ' ';
                out.white = true;
            } else {
                out.text += c;
                out.white = false;
            }
        }
    }

private:
    struct Out
    {
        std::string text;
        bool white = true; // ends in white space of character data, or a paragraph begins
    };

    bool inText() const { return m_body > 0 && m_paragraphs > 0 && m_ignored == 0; }

    void spaces(Out& out, const char** attributes)
    {
        std::uint64_t count = 1;
        if (const char* c = xmlAttribute(attributes, kText, "c")) {
            const std::string_view digits(c);
            std::uint64_t parsed = 0;
            const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
            if (error == std::errc() && end == digits.data() + digits.size() && parsed > 0)
                count = parsed;
        }
        if (!m_status)
            return;
        if (Status s = m_archive.spend(count); !s) {
            m_status = std::move(s);
            return;
        }
        out.text.append(static_cast<std::size_t>(count), ' ');
        out.white = false;
    }

    ZipArchive& m_archive;
    std::vector<Tag> m_open;
    std::vector<Out> m_outs; // the body's, then those of the notes open
    std::string m_notes;
    std::size_t m_ignored = 0;
    std::size_t m_body = 0;
    std::size_t m_paragraphs = 0;
    Status m_status = Ok {};
};

} // namespace

Result<std::string> odtText(std::string_view bytes, const std::string& path, const DocumentLimits& limits)
{
    Result<ZipArchive> archive = ZipArchive::open(bytes, path, limits);
    if (!archive)
        return std::move(archive).error();
    static const std::string kContent = "content.xml";
    if (!archive->contains(kContent))
        return missingPart("Not an OpenDocument text", kContent, path);
    OdtReader reader(*archive);
    Status parsed = parseXmlPart(*archive, kContent, path, reader);
    if (parsed && !reader.status())
        parsed = reader.status();
    if (!parsed)
        return std::move(parsed).error();
    return std::move(reader).text();
}

} // namespace zz
