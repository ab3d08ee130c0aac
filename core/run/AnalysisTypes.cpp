#include "run/AnalysisTypes.h"

namespace zz {

FileRef makeFileRef(const std::string& path)
{
#ifdef _WIN32
    const std::size_t cut = path.find_last_of("/\\");
#else
    const std::size_t cut = path.find_last_of('/');
#endif
    return FileRef {cut == std::string::npos ? path : path.substr(cut + 1), path};
}

} // namespace zz
