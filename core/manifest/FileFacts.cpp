#include "manifest/FileFacts.h"

#include <cstring>
#include <openssl/evp.h>
#include <stdexcept>

namespace zz {

namespace {

// Fetched once: OpenSSL 3 looks the algorithm up in its providers on every implicit fetch.
const EVP_MD* sha256Algorithm()
{
    static EVP_MD* const sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return sha256;
}

std::string hexOf(const unsigned char* digest, unsigned int length)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * length);
    for (unsigned int i = 0; i < length; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 0xF];
    }
    return hex;
}

[[noreturn]] void fail()
{
    throw std::runtime_error("SHA-256 failed in libcrypto");
}

} // namespace

std::string sha256Hex(std::string_view bytes)
{
    const EVP_MD* sha256 = sha256Algorithm();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (sha256 == nullptr || EVP_Digest(bytes.data(), bytes.size(), digest, &length, sha256, nullptr) != 1)
        fail();
    return hexOf(digest, length);
}

struct Sha256Stream::Context
{
    EVP_MD_CTX* md;
};

Sha256Stream::Sha256Stream()
    : m_context(new Context {EVP_MD_CTX_new()})
{
    if (m_context->md == nullptr || sha256Algorithm() == nullptr
        || EVP_DigestInit_ex(m_context->md, sha256Algorithm(), nullptr) != 1) {
        EVP_MD_CTX_free(m_context->md);
        delete m_context;
        fail();
    }
}

Sha256Stream::~Sha256Stream()
{
    EVP_MD_CTX_free(m_context->md);
    delete m_context;
}

void Sha256Stream::add(std::string_view bytes)
{
    if (EVP_DigestUpdate(m_context->md, bytes.data(), bytes.size()) != 1)
        fail();
}

std::string Sha256Stream::hex()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(m_context->md, digest, &length) != 1)
        fail();
    return hexOf(digest, length);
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
