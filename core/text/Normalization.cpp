/*
 * Tests UTF-8 text for Unicode normalisation form C and converts it to that form, one stretch at a
 * time. The walk stops at the first stretch that is not normalised or that ICU rejects. ICU
 * failures are not reported: the test then answers true and the conversion returns the input
 * unchanged.
 */
#include "text/Normalization.h"

#include "text/IcuStretches.h"

#include <algorithm>
#include <cstdint>
#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/stringoptions.h>

namespace zz {

namespace {

icu::StringPiece piece(std::string_view text)
{
    // Stretches are at most 2^30 + 1 bytes long, so the cast keeps the length.
    return icu::StringPiece(text.data(), static_cast<int32_t>(text.size()));
}

const icu::Normalizer2* nfc()
{
    UErrorCode error = U_ZERO_ERROR;
    const icu::Normalizer2* instance = icu::Normalizer2::getNFCInstance(error);
    return U_SUCCESS(error) ? instance : nullptr;
}

} // namespace

bool isNfc(std::string_view utf8)
{
    const icu::Normalizer2* normalizer = nfc();
    if (!normalizer)
        return true; // nothing to normalise with: the text is taken as it is
    return forEachIcuStretch(utf8, [&](std::size_t, std::string_view stretch) {
        UErrorCode error = U_ZERO_ERROR;
        const bool normalized = normalizer->isNormalizedUTF8(piece(stretch), error);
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
    const bool normalized = forEachIcuStretch(utf8, [&](std::size_t, std::string_view stretch) {
        UErrorCode error = U_ZERO_ERROR;
        // Without U_EDITS_NO_RESET each call would clear the edits of the stretches before it.
        normalizer->normalizeUTF8(U_EDITS_NO_RESET, piece(stretch), sink, edits, error);
        return U_SUCCESS(error);
    });
    if (!normalized) {
        // Edits gathered before the failure would not match the unchanged copy.
        if (edits)
            edits->reset();
        return std::string(utf8);
    }
    return out;
}

} // namespace zz
