#include "documents/DocumentText.h"

namespace zz {

namespace {

Error notYet(const std::string& path)
{
    return Error {ErrorCode::DecodeFailed, "This kind of document cannot be read yet: " + path, {}};
}

} // namespace

Result<std::string> docxText(std::string_view, const std::string& path, const DocumentLimits&)
{
    return notYet(path);
}

Result<std::string> odtText(std::string_view, const std::string& path, const DocumentLimits&)
{
    return notYet(path);
}

Result<std::string> epubText(std::string_view, const std::string& path, const DocumentLimits&)
{
    return notYet(path);
}

} // namespace zz
