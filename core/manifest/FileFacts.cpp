#include "manifest/FileFacts.h"

#include <cstring>
#include <openssl/evp.h>
#include <stdexcept>

namespace zz {

std::string sha256Hex(std::string_view bytes)
{
    // Fetched once: OpenSSL 3 looks the algorithm up in its providers on every implicit fetch.
    static EVP_MD* const sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (sha256 == nullptr || EVP_Digest(bytes.data(), bytes.size(), digest, &length, sha256, nullptr) != 1)
        throw std::runtime_error("SHA-256 failed in libcrypto");
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * length);
    for (unsigned int i = 0; i < length; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 0xF];
    }
    return hex;
}

void noteFileBytes(FileFacts& facts, std::string_view bytes)
{
    facts.read = true;
    facts.size = static_cast<std::int64_t>(bytes.size());
    facts.sha256 = sha256Hex(bytes);
}

void noteDecodedText(FileFacts& facts, std::string_view text, const char* decoding)
{
    facts.decoding = decoding ? decoding : "";
    facts.holdsNul = std::memchr(text.data(), '\0', text.size()) != nullptr;
}

} // namespace zz
