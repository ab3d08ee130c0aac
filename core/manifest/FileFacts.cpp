/*
 * Hashes bytes with SHA-256, in one call or piece by piece, and fills a FileFacts from a file's
 * raw bytes and its decoded text. The hashing runs on a Sha256Lane where one is available and
 * through OpenSSL's EVP interface otherwise; both ways end in sha256HexOf, so callers see one form
 * of hash. A Sha256Stream takes its pieces through add() and then gives its hash once through
 * hex().
 */
#include "manifest/FileFacts.h"

#include "manifest/Sha256Lanes.h"
#include "text/ScriptHints.h"

#include <cstring>
#include <openssl/evp.h>
#include <stdexcept>

namespace zz {

namespace {

// Fetched once: OpenSSL 3 looks the algorithm up in its providers on every implicit fetch.
const EVP_MD* sha256Algorithm()
{
    // A failed fetch is kept too: the null pointer stays for the life of the process, so callers
    // test for it before hashing.
    static EVP_MD* const sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return sha256;
}

[[noreturn]] void fail()
{
    throw std::runtime_error("SHA-256 failed in libcrypto");
}

} // namespace

std::string sha256Hex(std::string_view bytes)
{
    if (Sha256Lane::available()) {
        Sha256Lane lane;
        lane.add(bytes);
        unsigned char digest[32];
        lane.finish(digest);
        return sha256HexOf(digest, sizeof digest);
    }
    const EVP_MD* sha256 = sha256Algorithm();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (sha256 == nullptr || EVP_Digest(bytes.data(), bytes.size(), digest, &length, sha256, nullptr) != 1)
        fail();
    return sha256HexOf(digest, length);
}

// Either a lane on the SHA extensions or, without them, libcrypto's context.
struct Sha256Stream::Context
{
    // Null means that the lane does the hashing: add() and hex() choose their branch by this
    // pointer alone.
    EVP_MD_CTX* md = nullptr;
    Sha256Lane lane;
};

Sha256Stream::Sha256Stream()
    : m_context(new Context)
{
    if (Sha256Lane::available())
        return;
    m_context->md = EVP_MD_CTX_new();
    if (m_context->md == nullptr || sha256Algorithm() == nullptr
        || EVP_DigestInit_ex(m_context->md, sha256Algorithm(), nullptr) != 1) {
        // The destructor does not run when the constructor throws, so both allocations are
        // released here; EVP_MD_CTX_free accepts null.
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
    if (m_context->md == nullptr)
        return m_context->lane.add(bytes);
    if (EVP_DigestUpdate(m_context->md, bytes.data(), bytes.size()) != 1)
        fail();
}

std::string Sha256Stream::hex()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (m_context->md == nullptr) {
        m_context->lane.finish(digest);
        return sha256HexOf(digest, 32);
    }
    if (EVP_DigestFinal_ex(m_context->md, digest, &length) != 1)
        fail();
    return sha256HexOf(digest, length);
}

void noteFileBytes(FileFacts& facts, std::string_view bytes)
{
    facts.read = true;
    facts.size = static_cast<std::int64_t>(bytes.size());
    facts.sha256 = sha256Hex(bytes);
}

void noteDecodedText(FileFacts& facts, std::string_view text, const char* decoding, bool scriptHints)
{
    // A null decoding is stored as empty text, since a std::string cannot be made from a null
    // pointer.
    facts.decoding = decoding ? decoding : "";
    facts.holdsNul = std::memchr(text.data(), '\0', text.size()) != nullptr;
    facts.needsUnicodeWords = scriptHints && needsUnicodeWords(text);
}

} // namespace zz
