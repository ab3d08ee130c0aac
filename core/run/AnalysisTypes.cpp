#include "run/AnalysisTypes.h"

#include "corpus/CorpusFiles.h"

namespace zz {

FileRef makeFileRef(const std::string& path)
{
    return FileRef {std::string(baseName(path)), path};
}

} // namespace zz
