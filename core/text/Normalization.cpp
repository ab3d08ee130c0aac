#include "text/Normalization.h"

#include <algorithm>
#include <cstdint>
#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/stringoptions.h>

namespace zz {

namespace {

const icu::Normalizer2* nfc()
{
    UErrorCode error = U_ZERO_ERROR;
    const icu::Normalizer2* instance = icu::Normalizer2::getNFCInstance(error);
    return U_SUCCESS(error) ? instance : nullptr;
}

// ICU takes lengths of 32 bits: a longer text goes in stretches that end after a line feed, which
// normalises on its own (it neither composes nor reorders with what is around it).
constexpr std::size_t kStretch = std::size_t(1) << 30;

template <class Each>
bool forEachStretch(std::string_view utf8, Each each)
{
    while (!utf8.empty()) {
        std::size_t end = utf8.size();
        if (end > kStretch) {
            const std::size_t lineFeed = utf8.rfind('\n', kStretch);
            end = lineFeed == std::string_view::npos ? kStretch : lineFeed + 1;
        }
        if (!each(icu::StringPiece(utf8.data(), static_cast<int32_t>(end))))
            return false;
        utf8.remove_prefix(end);
    }
    return true;
}

} // namespace

bool isNfc(std::string_view utf8)
{
    const icu::Normalizer2* normalizer = nfc();
    if (!normalizer)
        return true; // nothing to normalise with: the text is taken as it is
    return forEachStretch(utf8, [&](icu::StringPiece stretch) {
        UErrorCode error = U_ZERO_ERROR;
        const bool normalized = normalizer->isNormalizedUTF8(stretch, error);
        return U_FAILURE(error) || normalized;
    });
}

std::string toNfc(std::string_view utf8, icu::Edits* edits)
{
    const icu::Normalizer2* normalizer = nfc();
    if (!normalizer)
        return std::string(utf8);
    std::string out;
    out.reserve(utf8.size());
    icu::StringByteSink<std::string> sink(&out);
    if (edits)
        edits->reset();
    const bool normalized = forEachStretch(utf8, [&](icu::StringPiece stretch) {
        UErrorCode error = U_ZERO_ERROR;
        normalizer->normalizeUTF8(U_EDITS_NO_RESET, stretch, sink, edits, error);
        return U_SUCCESS(error);
    });
    if (!normalized) {
        if (edits)
            edits->reset();
        return std::string(utf8);
    }
    return out;
}

} // namespace zz
