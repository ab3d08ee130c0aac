#include "documents/DocumentText.h"

namespace zz {

Result<std::string> pdfText(std::string_view, const std::string& path)
{
    return Error {ErrorCode::DecodeFailed, "This kind of document cannot be read yet: " + path, {}};
}

} // namespace zz
