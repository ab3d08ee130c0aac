// The text of an e-book (.epub): the XHTML documents of its spine in reading order, each read as
// the project reads HTML corpus files.
#include "documents/ContainerText.h"
#include "documents/DocumentText.h"
#include "formats/MarkupText.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace zz {

namespace {

const std::string kContainer = "META-INF/container.xml";

// The package document the container names first.
class ContainerReader : public XmlPartHandler
{
public:
    std::optional<std::string> package;

    void start(XmlName name, const char** attributes) override
    {
        if (package || name.local != "rootfile")
            return;
        if (const char* fullPath = xmlAttribute(attributes, {}, "full-path"))
            package = fullPath;
    }
    void end(XmlName) override { }
    void text(std::string_view) override { }
};

// The entries that META-INF/encryption.xml names as encrypted with a cipher (books under a
// publisher's protection); fonts only obfuscated against copying are not text and are left out.
class EncryptionReader : public XmlPartHandler
{
public:
    std::vector<std::string> encrypted;

    void start(XmlName name, const char** attributes) override
    {
        if (name.local == "EncryptedData") {
            m_algorithm.clear();
            m_uri.clear();
        } else if (name.local == "EncryptionMethod") {
            if (const char* algorithm = xmlAttribute(attributes, {}, "Algorithm"))
                m_algorithm = algorithm;
        } else if (name.local == "CipherReference") {
            if (const char* uri = xmlAttribute(attributes, {}, "URI"))
                m_uri = uri;
        }
    }

    void end(XmlName name) override
    {
        if (name.local == "EncryptedData" && !m_uri.empty() && m_algorithm != "http://www.idpf.org/2008/embedding"
            && m_algorithm != "http://ns.adobe.com/pdf/enc#RC")
            encrypted.push_back(m_uri);
    }

    void text(std::string_view) override { }

private:
    std::string m_algorithm;
    std::string m_uri;
};

struct ManifestItem
{
    std::string href;
    std::string mediaType;
};

// The package's manifest (its items by id) and spine (ids in reading order).
class PackageReader : public XmlPartHandler
{
public:
    std::unordered_map<std::string, ManifestItem> manifest;
    std::vector<std::string> spine;

    void start(XmlName name, const char** attributes) override
    {
        ++m_depth;
        if (name.local == "manifest" && !m_manifest)
            m_manifest = m_depth;
        else if (name.local == "spine" && !m_spine)
            m_spine = m_depth;
        else if (name.local == "item" && m_manifest && m_depth == *m_manifest + 1) {
            const char* id = xmlAttribute(attributes, {}, "id");
            const char* href = xmlAttribute(attributes, {}, "href");
            const char* type = xmlAttribute(attributes, {}, "media-type");
            if (id && href)
                manifest.try_emplace(id, ManifestItem {href, type ? type : ""});
        } else if (name.local == "itemref" && m_spine && m_depth == *m_spine + 1) {
            // Items outside the linear reading order (linear="no") are still text of the book.
            if (const char* idref = xmlAttribute(attributes, {}, "idref"))
                spine.emplace_back(idref);
        }
    }

    void end(XmlName) override
    {
        if (m_manifest && *m_manifest == m_depth)
            m_manifest.reset();
        if (m_spine && *m_spine == m_depth)
            m_spine.reset();
        --m_depth;
    }

    void text(std::string_view) override { }

private:
    std::size_t m_depth = 0;
    std::optional<std::size_t> m_manifest; // depth of the manifest element while it is open
    std::optional<std::size_t> m_spine;
};

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string percentDecoded(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        int high = -1;
        int low = -1;
        if (s[i] == '%' && i + 2 < s.size() && (high = hexValue(s[i + 1])) >= 0 && (low = hexValue(s[i + 2])) >= 0) {
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// The archive entry that href names relative to the folder base ("" or ending in "/"), or
// nullopt when it leaves the archive (a URL of another scheme, or more "../" than folders).
// decode: href is percent-encoded, as it should be.
std::optional<std::string> resolveHref(std::string_view base, std::string_view href, bool decode = true)
{
    href = href.substr(0, href.find_first_of("#?"));
    const std::size_t colon = href.find(':');
    if (colon != std::string_view::npos && href.substr(0, colon).find('/') == std::string_view::npos)
        return std::nullopt; // a scheme: http:, file:, ...
    std::string joined;
    if (href.empty() || href.front() != '/')
        joined = base;
    joined += decode ? percentDecoded(href) : std::string(href);
    std::vector<std::string_view> segments;
    std::string_view rest(joined);
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view segment = rest.substr(0, slash);
        rest.remove_prefix(slash == std::string_view::npos ? rest.size() : slash + 1);
        if (segment.empty() || segment == ".")
            continue;
        if (segment == "..") {
            if (segments.empty())
                return std::nullopt;
            segments.pop_back();
            continue;
        }
        segments.push_back(segment);
    }
    if (segments.empty())
        return std::nullopt;
    std::string entry;
    for (const std::string_view segment : segments) {
        if (!entry.empty())
            entry += '/';
        entry += segment;
    }
    return entry;
}

Error damagedBook(const std::string& why, const std::string& path)
{
    return Error {ErrorCode::DecodeFailed, "Damaged e-book (" + why + "): " + path, {}};
}

bool isXhtml(std::string_view mediaType)
{
    return mediaType == "application/xhtml+xml" || mediaType == "text/html";
}

// HTML's void elements, which an HTML parser closes by itself.
bool isVoidElement(std::string_view name)
{
    static constexpr std::string_view kVoid[] = {"area",  "base", "br",   "col",   "embed",  "hr",    "img",
                                                 "input", "link", "meta", "param", "source", "track", "wbr"};
    return std::find(std::begin(kVoid), std::end(kVoid), name) != std::end(kVoid);
}

// XHTML is XML: <script src="a.js"/> or <title/> is a whole element. An HTML parser takes it for a
// start tag and reads the rest of the chapter as its script or title, which is left out; written
// as a start tag and an end tag, each such element keeps its XML meaning. Comments and CDATA
// sections are passed over, and quoted attribute values may hold "/>".
std::string closeSelfClosedElements(std::string_view xhtml)
{
    std::string out;
    std::size_t copied = 0;
    const auto skipPast = [&](std::size_t from, std::string_view end) {
        const std::size_t found = xhtml.find(end, from);
        return found == std::string_view::npos ? xhtml.size() : found + end.size();
    };
    for (std::size_t at = xhtml.find('<'); at != std::string_view::npos; at = xhtml.find('<', at)) {
        if (xhtml.substr(at, 4) == "<!--") {
            at = skipPast(at + 4, "-->");
            continue;
        }
        if (xhtml.substr(at, 9) == "<![CDATA[") {
            at = skipPast(at + 9, "]]>");
            continue;
        }
        std::size_t nameEnd = at + 1;
        while (nameEnd < xhtml.size()
               && (std::isalnum(static_cast<unsigned char>(xhtml[nameEnd])) || xhtml[nameEnd] == ':'
                   || xhtml[nameEnd] == '-' || xhtml[nameEnd] == '_' || xhtml[nameEnd] == '.'))
            ++nameEnd;
        if (nameEnd == at + 1) { // an end tag, a declaration or a processing instruction
            ++at;
            continue;
        }
        std::size_t close = nameEnd;
        char quote = 0;
        for (; close < xhtml.size(); ++close) {
            const char c = xhtml[close];
            if (quote != 0) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                break;
            }
        }
        if (close == xhtml.size())
            break;
        const std::string_view name = xhtml.substr(at + 1, nameEnd - at - 1);
        std::string local(name.substr(name.rfind(':') + 1));
        std::transform(local.begin(), local.end(), local.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (xhtml[close - 1] == '/' && !isVoidElement(local)) {
            out.append(xhtml, copied, close - 1 - copied);
            out += "></";
            out += name;
            out += '>';
            copied = close + 1;
        }
        at = close + 1;
    }
    out.append(xhtml, copied);
    return out;
}

} // namespace

Result<std::string> epubText(std::string_view bytes, const std::string& path, const DocumentLimits& limits)
{
    Result<ZipArchive> archive = ZipArchive::open(bytes, path, limits);
    if (!archive)
        return std::move(archive).error();
    if (!archive->contains(kContainer))
        return missingPart("Not an e-book", kContainer, path);
    ContainerReader container;
    if (Status s = parseXmlPart(*archive, kContainer, path, container); !s)
        return std::move(s).error();
    if (!container.package)
        return damagedBook(kContainer + " names no package", path);
    const std::optional<std::string> package = resolveHref({}, *container.package);
    if (!package || !archive->contains(*package))
        return damagedBook("its package " + *container.package + " is missing", path);

    std::unordered_set<std::string> encrypted;
    static const std::string kEncryption = "META-INF/encryption.xml";
    if (archive->contains(kEncryption)) {
        EncryptionReader encryption;
        if (Status s = parseXmlPart(*archive, kEncryption, path, encryption); !s)
            return std::move(s).error();
        for (const std::string& uri : encryption.encrypted)
            if (std::optional<std::string> entry = resolveHref({}, uri))
                encrypted.insert(std::move(*entry));
    }

    PackageReader reader;
    if (Status s = parseXmlPart(*archive, *package, path, reader); !s)
        return std::move(s).error();
    const std::string folder = package->substr(0, package->rfind('/') + 1);

    std::string text;
    for (const std::string& id : reader.spine) {
        const auto item = reader.manifest.find(id);
        if (item == reader.manifest.end())
            return damagedBook("the spine names " + id + ", which the manifest lacks", path);
        if (!isXhtml(item->second.mediaType))
            continue;
        const std::string& href = item->second.href;
        std::optional<std::string> entry = resolveHref(folder, href);
        if (!entry)
            return damagedBook(*package + " refers to " + href + ", outside the archive", path);
        // A name with a "%" of its own that its producer did not encode is found as it is written.
        if (!archive->contains(*entry))
            entry = resolveHref(folder, href, false);
        if (!entry || !archive->contains(*entry))
            return damagedBook(*package + " refers to " + href + ", which is missing", path);
        if (encrypted.contains(*entry))
            return Error {ErrorCode::DecodeFailed, "Encrypted document: " + path,
                          "The book's text is protected (" + *entry + " is encrypted) and cannot be read."};
        Result<std::string> document = archive->readWhole(*entry);
        if (!document)
            return std::move(document).error();
        // XHTML as it is found in books (named entities, HTML's own idioms) reads best as HTML,
        // once its self-closed elements are written out.
        if (item->second.mediaType == "application/xhtml+xml")
            *document = closeSelfClosedElements(*document);
        const std::size_t before = text.size();
        Status read = readMarkupBytes(*document, true, path + " (" + *entry + ")", MarkupOptions {},
                                      [&](std::string_view stretch, std::span<const MarkupToken>) { text += stretch; });
        if (!read)
            return std::move(read).error();
        if (text.size() > before && text.back() != '\n')
            text += '\n';
    }
    return text;
}

} // namespace zz
