#include "documents/ContainerText.h"

#include "formats/XmlGuard.h"

#include <exception>
#include <memory>
#include <new>
#include <type_traits>

namespace zz {

namespace {

// Separates a name's namespace URI from its local name in what expat hands over; a space can be
// in neither.
constexpr char kNamespaceSeparator = ' ';

XmlName splitName(const char* name)
{
    const std::string_view whole(name);
    const std::size_t separator = whole.rfind(kNamespaceSeparator);
    if (separator == std::string_view::npos)
        return {{}, whole};
    return {whole.substr(0, separator), whole.substr(separator + 1)};
}

class PartParser
{
public:
    explicit PartParser(XmlPartHandler& handler)
        : m_handler(handler)
        , m_parser(XML_ParserCreateNS(nullptr, kNamespaceSeparator))
    {
        if (!m_parser)
            throw std::bad_alloc();
        guardXmlParser(m_parser.get());
        XML_SetUserData(m_parser.get(), this);
        XML_SetElementHandler(m_parser.get(), &PartParser::onStart, &PartParser::onEnd);
        XML_SetCharacterDataHandler(m_parser.get(), &PartParser::onText);
    }

    // Parses the next bytes of the part (final: the last of them). Rethrows what a handler threw.
    Status feed(std::string_view bytes, bool final, const std::string& part, const std::string& path)
    {
        const XML_Status status = XML_Parse(m_parser.get(), bytes.data(), static_cast<int>(bytes.size()), final);
        if (m_thrown)
            std::rethrow_exception(m_thrown);
        if (status == XML_STATUS_OK)
            return Ok {};
        const XML_Error code = XML_GetErrorCode(m_parser.get());
        std::string description = "Malformed XML in " + path + " (" + part + ") at line ";
        description += std::to_string(XML_GetCurrentLineNumber(m_parser.get()));
        description += ", column " + std::to_string(XML_GetCurrentColumnNumber(m_parser.get()) + 1) + ": ";
        const XML_LChar* reason = XML_ErrorString(code);
        description += reason ? reason : "unknown error";
        return Error {ErrorCode::DecodeFailed, std::move(description), "while reading the document " + path};
    }

private:
    struct Freer
    {
        void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
    };

    static PartParser& self(void* data) { return *static_cast<PartParser*>(data); }

    template <class F>
    void guarded(F f)
    {
        runGuarded(m_parser.get(), m_thrown, f);
    }

    static void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** attributes)
    {
        PartParser& p = self(data);
        p.guarded([&] { p.m_handler.start(splitName(name), attributes); });
    }

    static void XMLCALL onEnd(void* data, const XML_Char* name)
    {
        PartParser& p = self(data);
        p.guarded([&] { p.m_handler.end(splitName(name)); });
    }

    static void XMLCALL onText(void* data, const XML_Char* s, int length)
    {
        PartParser& p = self(data);
        p.guarded([&] { p.m_handler.text(std::string_view(s, static_cast<std::size_t>(length))); });
    }

    XmlPartHandler& m_handler;
    std::unique_ptr<std::remove_pointer_t<XML_Parser>, Freer> m_parser;
    std::exception_ptr m_thrown;
};

} // namespace

const char* xmlAttribute(const char** attributes, std::string_view uri, std::string_view local)
{
    for (const char** a = attributes; a[0]; a += 2) {
        const XmlName name = splitName(a[0]);
        if (name.local == local && name.uri == uri)
            return a[1];
    }
    return nullptr;
}

Status parseXmlPart(ZipArchive& archive, const std::string& part, const std::string& path, XmlPartHandler& handler)
{
    PartParser parser(handler);
    Status read = archive.read(part, [&](std::string_view bytes) { return parser.feed(bytes, false, part, path); });
    if (!read)
        return read;
    return parser.feed({}, true, part, path);
}

Error missingPart(std::string_view what, const std::string& part, const std::string& path)
{
    std::string description(what);
    description += " (" + part + " is missing): " + path;
    return Error {ErrorCode::DecodeFailed, std::move(description), {}};
}

} // namespace zz
