#include "formats/MarkupText.h"

#include "formats/XmlGuard.h"
#include "text/ScriptHints.h"
#include "text/TextDecoding.h"
#include "text/WordSequences.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <gumbo.h>
#include <memory>
#include <optional>
#include <set>
#include <utility>

namespace zz {

namespace {

// XML is fed to expat this many bytes at a time, so a file of any size is read in bounded memory.
constexpr std::size_t kChunk = std::size_t(1) << 20;

bool isSpace(char c)
{
    // Tab, line feed, vertical tab, form feed and carriage return are 9 to 13.
    return (c == ' ') | (static_cast<unsigned char>(c - '\t') < 5);
}

// The name without its namespace prefix ("tei:w" is "w").
std::string_view localName(std::string_view name)
{
    const std::size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// A layer that needs an attribute nobody named cannot be read from any token element.
Status checkLayers(const LayerChoice& layers, const std::string& path)
{
    const bool lemma = layers.layer == TokenLayer::Lemma || layers.layer == TokenLayer::LemmaTag;
    const bool tag = layers.layer == TokenLayer::Tag || layers.layer == TokenLayer::LemmaTag;
    if ((lemma && layers.lemmaAttribute.empty()) || (tag && layers.tagAttribute.empty()))
        return Error {ErrorCode::InvalidSetting,
                      std::string("No attribute for the layer ") + layerName(layers.layer) + " of " + path,
                      "The lemma and the tag of an XML token element are read from the attributes named for them."};
    return Ok {};
}

// Builds running text from character data and element boundaries: white space collapsed to one
// space (line breaks in character data are layout, not structure), a line break at structure.
// Hands the text over at a line break once it holds flushBytes, with the token elements in it.
class RunningText
{
public:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    RunningText(const MarkupOptions& options, const OnMarkupText& onText)
        : m_options(options)
        , m_onText(onText)
    { }

    bool hasTokens() const { return m_hasTokens; }

    void text(std::string_view data)
    {
        // Without a branch a byte: character data arrives in many small pieces, and which bytes
        // are spaces is as unpredictable as word lengths.
        const std::size_t old = m_text.size();
        m_text.resize(old + data.size());
        char* out = m_text.data() + old;
        bool white = m_white;
        for (const char c : data) {
            const bool space = isSpace(c);
            *out = space ? ' ' : c;
            out += !(space && white);
            white = space;
        }
        m_text.resize(static_cast<std::size_t>(out - m_text.data()));
        m_white = white;
    }

    void space()
    {
        if (!m_white)
            m_text.push_back(' ');
        m_white = true;
    }

    // Where the space that ends the text lies (counted from the file's start), or kNone when the
    // text ends in a line break or is empty.
    std::size_t endingSpace() const
    {
        return !m_text.empty() && m_text.back() == ' ' ? m_base + m_text.size() - 1 : kNone;
    }

    void lineBreak()
    {
        if (!m_text.empty() && m_text.back() == ' ')
            m_text.back() = '\n';
        else if (!m_white)
            m_text.push_back('\n');
        m_white = true;
        if (m_text.size() >= m_options.flushBytes)
            flush();
    }

    // Turns a space that endingSpace() gave into a line break, unless it was handed over already.
    void breakAt(std::size_t at)
    {
        if (at != kNone && at >= m_base && m_text[at - m_base] == ' ')
            m_text[at - m_base] = '\n';
    }

    void beginToken()
    {
        space();
        m_tokenBegin = m_text.size();
        m_hasTokens = true;
    }

    // Ends the token element begun last; value is empty when the layer is missing.
    void endToken(std::string_view value)
    {
        std::size_t begin = m_tokenBegin;
        std::size_t end = m_text.size();
        while (begin < end && isSpace(m_text[begin]))
            ++begin;
        while (end > begin && isSpace(m_text[end - 1]))
            --end;
        if (begin < end) {
            MarkupToken& t = m_tokens.emplace_back();
            t.begin = begin;
            t.end = end;
            t.missingLayer = value.empty() && m_options.layers.layer != TokenLayer::Word;
            t.value.assign(t.missingLayer || m_options.layers.layer == TokenLayer::Word
                               ? std::string_view(m_text).substr(begin, end - begin)
                               : value);
            t.sentenceStart = m_lastTokenEnd == kNone
                || holdsLineBreak(std::string_view(m_text).substr(m_lastTokenEnd, begin - m_lastTokenEnd));
            m_lastTokenEnd = end;
        }
        space();
    }

    void flush()
    {
        if (!m_text.empty() || !m_tokens.empty())
            m_onText(m_text, m_tokens);
        m_base += m_text.size();
        m_text.clear();
        m_tokens.clear();
        m_white = true;
        // A stretch ends at a structure boundary: the next token starts a sentence.
        m_lastTokenEnd = kNone;
    }

private:
    const MarkupOptions& m_options;
    const OnMarkupText& m_onText;
    std::string m_text;
    std::vector<MarkupToken> m_tokens;
    std::size_t m_base = 0; // of m_text in the whole running text
    bool m_white = true; // the text is empty or ends in white space
    std::size_t m_tokenBegin = 0;
    std::size_t m_lastTokenEnd = kNone;
    bool m_hasTokens = false;
};

// ---- XML ----

enum class FrameKind { Structure, Inline };

// An open element of the running text. A leaf element (one without child elements) ends with a
// space, so that a word split by markup inside a sentence stays one sequence; but a leaf that
// turns out to sit among siblings with no text of their parent between them (<p>s in a <div>,
// <item>s in a <list>) is structure, and its end becomes a line break.
struct Frame
{
    FrameKind kind = FrameKind::Structure;
    std::size_t container = 0; // the nearest structure frame, itself for one
    bool children = false; // held a structure element or a token element
    bool text = false; // held character data other than white space (also through inline elements)
    bool tokens = false;
    bool elementOnly = false; // decided: its children are structure
    std::size_t pendingLeaf = RunningText::kNone; // the space after its one leaf child so far
};

class XmlReader
{
public:
    XmlReader(const std::string& path, const MarkupOptions& options, const OnMarkupText& onText)
        : m_path(path)
        , m_options(options)
        , m_out(options, onText)
        , m_parser(XML_ParserCreate(nullptr))
    {
        if (!m_parser)
            throw std::bad_alloc();
        XML_SetUserData(m_parser, this);
        XML_SetElementHandler(m_parser, &XmlReader::onStart, &XmlReader::onEnd);
        XML_SetCharacterDataHandler(m_parser, &XmlReader::onCharacters);
        XML_SetXmlDeclHandler(m_parser, &XmlReader::onDeclaration);
        // Nothing outside the file is ever read: a general entity that names another file fails it.
        guardXmlParser(m_parser, &XmlReader::onExternalEntity);
        XML_SetUnknownEncodingHandler(m_parser, &XmlReader::onUnknownEncoding, this);
    }
    ~XmlReader() { XML_ParserFree(m_parser); }
    XmlReader(const XmlReader&) = delete;
    XmlReader& operator=(const XmlReader&) = delete;

    // Parses the next bytes of the file (final: the last of them). Rethrows what a handler threw.
    Status feed(std::string_view bytes, bool final)
    {
        const XML_Status status = XML_Parse(m_parser, bytes.data(), static_cast<int>(bytes.size()), final);
        if (m_thrown)
            std::rethrow_exception(m_thrown);
        if (status != XML_STATUS_OK)
            return failure();
        if (final)
            m_out.flush();
        return Ok {};
    }

    // The encoding the file was read in, as declared or as its first bytes show.
    std::string encoding(std::string_view firstBytes) const
    {
        if (!m_encoding.empty())
            return m_encoding;
        const bool utf16 = firstBytes.size() >= 2
            && ((firstBytes[0] == '\xFF' && firstBytes[1] == '\xFE')
                || (firstBytes[0] == '\xFE' && firstBytes[1] == '\xFF'));
        return utf16 ? "UTF-16" : "UTF-8";
    }

private:
    static XmlReader& self(void* data) { return *static_cast<XmlReader*>(data); }

    template <class F>
    void guarded(F f)
    {
        runGuarded(m_parser, m_thrown, f);
    }

    bool skipped(std::string_view local) const { return local == "script" || local == "style" || local == "teiHeader"; }

    bool isInline(std::string_view local) const
    {
        return std::find(m_options.inlineElements.begin(), m_options.inlineElements.end(), local)
            != m_options.inlineElements.end();
    }

    Frame* container() { return m_frames.empty() ? nullptr : &m_frames[m_frames.back().container]; }

    static void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** attributes)
    {
        XmlReader& r = self(data);
        r.guarded([&] { r.start(name, attributes); });
    }

    static void XMLCALL onEnd(void* data, const XML_Char*)
    {
        XmlReader& r = self(data);
        r.guarded([&] { r.end(); });
    }

    static void XMLCALL onCharacters(void* data, const XML_Char* s, int length)
    {
        XmlReader& r = self(data);
        r.guarded([&] { r.characters(std::string_view(s, static_cast<std::size_t>(length))); });
    }

    static void XMLCALL onDeclaration(void* data, const XML_Char*, const XML_Char* encoding, int)
    {
        XmlReader& r = self(data);
        r.guarded([&] {
            if (encoding)
                r.m_encoding = encoding;
        });
    }

    static int XMLCALL onExternalEntity(XML_Parser parser, const XML_Char*, const XML_Char*, const XML_Char* systemId,
                                        const XML_Char* publicId)
    {
        // The user data is the parser's own for this handler's first argument.
        XmlReader& r = self(XML_GetUserData(parser));
        r.guarded([&] {
            r.m_external = systemId ? std::string("SYSTEM \"") + systemId + "\"" : std::string("an external entity");
            if (publicId)
                r.m_external = std::string("PUBLIC \"") + publicId + "\" " + r.m_external;
            r.m_externalLine = XML_GetCurrentLineNumber(parser);
        });
        return XML_STATUS_ERROR;
    }

    // Windows-1252 is how the project reads text that is not UTF-8, so XML declared so is read too.
    static int XMLCALL onUnknownEncoding(void* data, const XML_Char* name, XML_Encoding* info)
    {
        XmlReader& r = self(data);
        std::string lower(name ? name : "");
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
        if (lower == "windows-1252" || lower == "cp1252" || lower == "x-cp1252") {
            // 0x80 to 0x9F; 0 where the code page defines nothing (expat's -1: an invalid byte).
            static constexpr std::array<int, 32> kHigh {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                                        0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
            for (int b = 0; b < 256; ++b)
                info->map[b] = b >= 0x80 && b < 0xA0 ? (kHigh[b - 0x80] ? kHigh[b - 0x80] : -1) : b;
            info->data = nullptr;
            info->convert = nullptr;
            info->release = nullptr;
            return XML_STATUS_OK;
        }
        r.m_unknownEncoding = name ? name : "";
        return XML_STATUS_ERROR;
    }

    void start(const XML_Char* name, const XML_Char** attributes)
    {
        if (m_skipDepth > 0) {
            ++m_skipDepth;
            return;
        }
        if (m_tokenDepth > 0) {
            ++m_tokenDepth; // markup inside a token is part of its word
            return;
        }
        const std::string_view local = localName(name);
        if (skipped(local)) {
            m_skipDepth = 1;
            m_out.space();
            return;
        }
        if (local == m_options.layers.tokenElement) {
            if (Frame* c = container()) {
                c->children = true;
                c->tokens = true;
                c->pendingLeaf = RunningText::kNone;
            }
            m_tokenDepth = 1;
            m_value.clear();
            m_lemma = attribute(attributes, m_options.layers.lemmaAttribute);
            m_tag = attribute(attributes, m_options.layers.tagAttribute);
            m_out.beginToken();
            return;
        }
        if (isInline(local)) {
            m_frames.push_back(Frame {FrameKind::Inline, m_frames.empty() ? 0 : m_frames.back().container});
            return;
        }
        if (Frame* c = container())
            c->children = true;
        m_out.space();
        m_frames.push_back(Frame {FrameKind::Structure, m_frames.size()});
    }

    void end()
    {
        if (m_skipDepth > 0) {
            if (--m_skipDepth == 0)
                m_out.space();
            return;
        }
        if (m_tokenDepth > 0) {
            if (--m_tokenDepth == 0)
                m_out.endToken(tokenValue());
            return;
        }
        const Frame ended = m_frames.back();
        m_frames.pop_back();
        if (ended.kind == FrameKind::Inline)
            return;
        Frame* parent = container();
        if (ended.children || !parent || parent->elementOnly) {
            m_out.lineBreak();
            return;
        }
        m_out.space();
        if (parent->text || parent->tokens)
            return;
        if (parent->pendingLeaf == RunningText::kNone) {
            parent->pendingLeaf = m_out.endingSpace();
            return;
        }
        // A second leaf with no text between: the parent holds structure.
        parent->elementOnly = true;
        m_out.breakAt(parent->pendingLeaf);
        parent->pendingLeaf = RunningText::kNone;
        m_out.lineBreak();
    }

    void characters(std::string_view data)
    {
        if (m_skipDepth > 0)
            return;
        if (m_tokenDepth > 0) {
            m_out.text(data);
            return;
        }
        Frame* c = container();
        if (!c)
            return;
        m_out.text(data);
        if (!c->text && std::any_of(data.begin(), data.end(), [](char ch) { return !isSpace(ch); })) {
            c->text = true;
            c->pendingLeaf = RunningText::kNone;
        }
    }

    static std::string attribute(const XML_Char** attributes, const std::string& wanted)
    {
        if (wanted.empty())
            return {};
        for (const XML_Char** a = attributes; a[0]; a += 2)
            if (localName(a[0]) == wanted)
                return a[1];
        return {};
    }

    // The chosen layer's value, empty when it is missing.
    std::string_view tokenValue()
    {
        switch (m_options.layers.layer) {
            case TokenLayer::Word:
                return {};
            case TokenLayer::Lemma:
                return m_lemma;
            case TokenLayer::Tag:
                return m_tag;
            case TokenLayer::LemmaTag:
                if (m_lemma.empty() || m_tag.empty())
                    return {};
                m_value = m_lemma + '_';
                m_value += m_tag;
                return m_value;
        }
        return {};
    }

    Status failure() const
    {
        const XML_Error code = XML_GetErrorCode(m_parser);
        const std::string where = "while reading the XML file " + m_path;
        if (code == XML_ERROR_EXTERNAL_ENTITY_HANDLING && !m_external.empty())
            return Error {ErrorCode::DecodeFailed,
                          "External entity in " + m_path + " at line " + std::to_string(m_externalLine)
                              + ": the file refers to another file (" + m_external
                              + ") and such references are not followed",
                          where};
        if (code == XML_ERROR_UNKNOWN_ENCODING && m_unknownEncoding)
            return Error {ErrorCode::DecodeFailed,
                          "Unknown encoding in " + m_path + ": the file declares the encoding \"" + *m_unknownEncoding
                              + "\", which cannot be read",
                          where + "\nXML files are read in UTF-8, UTF-16, ISO-8859-1, US-ASCII or Windows-1252."};
        std::string description = "Malformed XML in " + m_path + " at line "
            + std::to_string(XML_GetCurrentLineNumber(m_parser)) + ", column ";
        description += std::to_string(XML_GetCurrentColumnNumber(m_parser) + 1);
        description += ": ";
        const XML_LChar* reason = XML_ErrorString(code);
        description += reason ? reason : "unknown error";
        return Error {ErrorCode::DecodeFailed, std::move(description), where};
    }

    const std::string& m_path;
    const MarkupOptions& m_options;
    RunningText m_out;
    XML_Parser m_parser;
    std::vector<Frame> m_frames;
    std::size_t m_skipDepth = 0;
    std::size_t m_tokenDepth = 0;
    std::string m_lemma;
    std::string m_tag;
    std::string m_value;
    std::string m_encoding;
    std::string m_external;
    XML_Size m_externalLine = 0;
    std::optional<std::string> m_unknownEncoding;
    std::exception_ptr m_thrown;
};

// ---- HTML ----

bool skippedHtml(GumboTag tag)
{
    // The head is the page's title and metadata, not its text.
    return tag == GUMBO_TAG_HEAD || tag == GUMBO_TAG_SCRIPT || tag == GUMBO_TAG_STYLE || tag == GUMBO_TAG_TEMPLATE
        || tag == GUMBO_TAG_NOSCRIPT;
}

bool inlineHtml(GumboTag tag)
{
    static const std::set<std::string_view> kInline {
        "a",     "abbr", "acronym", "b",     "bdi",      "bdo",      "big",    "button", "cite", "code",
        "data",  "del",  "dfn",     "em",    "font",     "i",        "img",    "input",  "ins",  "kbd",
        "label", "mark", "meter",   "nobr",  "output",   "progress", "q",      "rp",     "rt",   "ruby",
        "s",     "samp", "select",  "small", "span",     "strike",   "strong", "sub",    "sup",  "time",
        "tt",    "u",    "var",     "wbr",   "textarea", "math",     "svg"};
    // Elements HTML does not know are inline until a style sheet says otherwise.
    return tag == GUMBO_TAG_UNKNOWN || kInline.contains(gumbo_normalized_tagname(tag));
}

// Walks the parsed page without recursion (a page may nest deeply).
void htmlText(const GumboNode* root, RunningText& out)
{
    struct Open
    {
        const GumboNode* node;
        unsigned int next;
    };
    std::vector<Open> open {{root, 0}};
    while (!open.empty()) {
        Open& top = open.back();
        const GumboNode* node = top.node;
        if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE
            && node->type != GUMBO_NODE_DOCUMENT) {
            if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE || node->type == GUMBO_NODE_CDATA)
                out.text(node->v.text.text);
            open.pop_back();
            continue;
        }
        const GumboVector& children
            = node->type == GUMBO_NODE_DOCUMENT ? node->v.document.children : node->v.element.children;
        const GumboTag tag = node->type == GUMBO_NODE_DOCUMENT ? GUMBO_TAG_UNKNOWN : node->v.element.tag;
        const bool block = node->type != GUMBO_NODE_DOCUMENT && !inlineHtml(tag);
        if (top.next == 0) {
            if (node->type != GUMBO_NODE_DOCUMENT && skippedHtml(tag)) {
                open.pop_back();
                continue;
            }
            if (block)
                out.lineBreak(); // br too
        }
        if (top.next < children.length) {
            const auto* child = static_cast<const GumboNode*>(children.data[top.next++]);
            open.push_back({child, 0});
            continue;
        }
        if (block)
            out.lineBreak();
        open.pop_back();
    }
}

// gumbo frees its tree recursively, a stack frame per level, so a hostile page nested a few hundred
// thousand deep would exhaust the stack. Hanging every node from the document first leaves one
// level to free. gumbo's default allocator is malloc, which the new list of children takes too.
void flattenForFreeing(GumboOutput* output)
{
    GumboNode* document = output->document;
    std::vector<GumboNode*> nodes;
    std::vector<GumboNode*> open {document};
    while (!open.empty()) {
        GumboNode* node = open.back();
        open.pop_back();
        GumboVector* children = node->type == GUMBO_NODE_DOCUMENT                   ? &node->v.document.children
            : node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE ? &node->v.element.children
                                                                                    : nullptr;
        if (!children)
            continue;
        for (unsigned int i = 0; i < children->length; ++i) {
            auto* child = static_cast<GumboNode*>(children->data[i]);
            nodes.push_back(child);
            open.push_back(child);
        }
        if (node != document)
            children->length = 0; // its array is still freed with it
    }
    auto* all = static_cast<void**>(std::malloc(std::max<std::size_t>(nodes.size(), 1) * sizeof(void*)));
    if (!all)
        throw std::bad_alloc();
    std::copy(nodes.begin(), nodes.end(), all);
    GumboVector& top = document->v.document.children;
    std::free(top.data);
    top.data = all;
    top.length = top.capacity = static_cast<unsigned int>(nodes.size());
}

Status readHtml(std::string bytes, const std::string& path, const MarkupOptions& options, const OnMarkupText& onText,
                const char** decoding)
{
    // HTML pages are small: the page is decoded and parsed whole, decoded as plain text is (a
    // <meta charset> is not looked at).
    Result<std::string> text = decodeOwnedText(std::move(bytes), path, decoding);
    if (!text)
        return std::move(text).error();
    GumboOptions gumboOptions = kGumboDefaultOptions;
    std::unique_ptr<GumboOutput, void (*)(GumboOutput*)> parsed(
        gumbo_parse_with_options(&gumboOptions, text->data(), text->size()),
        [](GumboOutput* o) { gumbo_destroy_output(&kGumboDefaultOptions, o); });
    if (!parsed)
        throw std::bad_alloc();
    MarkupOptions whole = options;
    whole.flushBytes = std::numeric_limits<std::size_t>::max();
    RunningText out(whole, onText);
    htmlText(parsed->document, out);
    flattenForFreeing(parsed.get());
    out.flush();
    return Ok {};
}

} // namespace

bool isHtmlPath(const std::string& path)
{
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return false;
    std::string extension = path.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return extension == "html" || extension == "htm";
}

Status readMarkupBytes(std::string_view bytes, bool html, const std::string& path, const MarkupOptions& options,
                       const OnMarkupText& onText)
{
    if (Status s = checkLayers(options.layers, path); !s)
        return s;
    if (html)
        return readHtml(std::string(bytes), path, options, onText, nullptr);
    XmlReader reader(path, options, onText);
    do {
        const std::string_view chunk = bytes.substr(0, kChunk);
        bytes.remove_prefix(chunk.size());
        if (Status s = reader.feed(chunk, bytes.empty()); !s)
            return s;
    } while (!bytes.empty());
    return Ok {};
}

Status readMarkupFile(const std::string& path, const MarkupOptions& options, const OnMarkupText& onText,
                      FileFacts* facts, Sha256Batch* hashes)
{
    if (Status s = checkLayers(options.layers, path); !s)
        return s;
    // The scripts of the running text, for the warning that the default definition cuts them wrongly.
    const auto noting = [&](const OnMarkupText& on) -> OnMarkupText {
        if (!facts)
            return on;
        return [&facts, &on](std::string_view text, std::span<const MarkupToken> tokens) {
            facts->needsUnicodeWords = facts->needsUnicodeWords || zz::needsUnicodeWords(text);
            on(text, tokens);
        };
    };
    const OnMarkupText noted = noting(onText);
    if (isHtmlPath(path)) {
        std::optional<std::int64_t> modified;
        Result<std::string> bytes = readFileBytes(path, {}, &modified);
        if (!bytes)
            return std::move(bytes).error();
        if (facts) {
            noteReadBytes(*facts, hashes, *bytes);
            facts->modified = modified;
        }
        const char* decoding = nullptr;
        Status read = readHtml(std::move(*bytes), path, options, noted, &decoding);
        if (facts && decoding)
            facts->decoding = decoding;
        return read;
    }
    Result<std::unique_ptr<FileAtOffsets>> opened = FileAtOffsets::open(path);
    if (!opened)
        return std::move(opened).error();
    FileAtOffsets& file = **opened;
    std::optional<Sha256Stream> hash;
    if (facts)
        hash.emplace();
    XmlReader reader(path, options, noted);
    // Left uninitialised: most files are far smaller than a chunk, which zeroing would cost.
    const std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(kChunk);
    std::string first;
    std::uint64_t size = 0;
    std::optional<Status> failed;
    for (;;) {
        Result<std::size_t> got = file.readAt(size, buffer.get(), kChunk);
        if (!got)
            return std::move(got).error();
        const std::string_view chunk(buffer.get(), *got);
        size += *got;
        if (hash)
            hash->add(chunk);
        if (first.empty())
            first = chunk.substr(0, 4);
        const bool final = *got < kChunk;
        // After a failure the rest is only hashed, so that the file's facts stay true; unhashed,
        // it is not read.
        if (!failed)
            if (Status s = reader.feed(chunk, final); !s)
                failed = std::move(s);
        if (final || (failed && !hash))
            break;
    }
    if (facts) {
        facts->read = true;
        facts->size = static_cast<std::int64_t>(size);
        facts->modified = file.modified();
        facts->decoding = reader.encoding(first);
        if (hashes)
            hashes->addDone(hash->hex());
        else
            facts->sha256 = hash->hex();
    }
    if (failed)
        return std::move(*failed);
    return Ok {};
}

Result<MarkupText> readMarkupText(const std::string& path, const LayerChoice& layers)
{
    MarkupOptions options;
    options.layers = layers;
    MarkupText whole;
    Status read = readMarkupFile(path, options, [&](std::string_view text, std::span<const MarkupToken> tokens) {
        const std::size_t base = whole.text.size();
        whole.text += text;
        for (const MarkupToken& t : tokens) {
            MarkupToken& added = whole.tokens.emplace_back(t);
            added.begin += base;
            added.end += base;
        }
    });
    if (!read)
        return std::move(read).error();
    whole.hasTokenElements = !whole.tokens.empty();
    return whole;
}

} // namespace zz
