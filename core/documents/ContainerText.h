// What the readers of .docx, .odt and .epub share: the XML parts of a zip archive parsed as they
// are inflated (expat, namespace-aware, guarded as every XML the project reads), and the messages
// of a document that lacks a part. Pure; safe on any thread.
#pragma once

#include "common/Error.h"
#include "documents/ZipArchive.h"

#include <string>
#include <string_view>

namespace zz {

// An XML name split into its namespace URI (empty for none) and its local name.
struct XmlName
{
    std::string_view uri;
    std::string_view local;
};

// The elements and character data of one XML part, in document order. Attributes come as expat
// gives them (name, value, ..., null); look them up with xmlAttribute. Handlers may throw; the
// exception leaves parseXmlPart.
class XmlPartHandler
{
public:
    virtual ~XmlPartHandler() = default;
    virtual void start(XmlName name, const char** attributes) = 0;
    virtual void end(XmlName name) = 0;
    virtual void text(std::string_view text) = 0;
};

// The value of the attribute uri/local, or nullptr. An empty uri matches an unprefixed attribute
// only.
const char* xmlAttribute(const char** attributes, std::string_view uri, std::string_view local);

// Parses the archive's entry part as it is inflated. Fails as ZipArchive::read does, and with
// DecodeFailed "Malformed XML in PATH (PART) at line L, column C: " + expat's reason (also for a
// reference to an external entity, which is never followed).
Status parseXmlPart(ZipArchive& archive, const std::string& part, const std::string& path, XmlPartHandler& handler);

// "what (part is missing): PATH", the failure of a document without a part it cannot do without.
Error missingPart(std::string_view what, const std::string& part, const std::string& path);

} // namespace zz
