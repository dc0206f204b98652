/*
 * Hashes bytes through an OpenSSL digest context and converts between bytes and hex text. The
 * constructor starts the digest, Update feeds it, and Final ends it; nothing restarts the context,
 * so each message needs its own object, as in Sha256Of.
 */
#include "platform/Sha256.h"

#include <openssl/evp.h>

#include <new>

namespace orvi {

namespace {
EVP_MD_CTX* Ctx(void* p) { return static_cast<EVP_MD_CTX*>(p); }
}  // namespace

Sha256::Sha256() : m_ctx(EVP_MD_CTX_new()) {
    if (m_ctx == nullptr || EVP_DigestInit_ex(Ctx(m_ctx), EVP_sha256(), nullptr) != 1) throw std::bad_alloc();
}

Sha256::~Sha256() { EVP_MD_CTX_free(Ctx(m_ctx)); }

void Sha256::Update(const void* data, std::size_t length) {
    // Empty input leaves the digest as it is, and skipping it keeps a null data pointer of an
    // empty view from reaching the library.
    if (length != 0) EVP_DigestUpdate(Ctx(m_ctx), data, length);
}

Sha256Digest Sha256::Final() {
    Sha256Digest digest{};
    unsigned int size = 0;
    EVP_DigestFinal_ex(Ctx(m_ctx), digest.data(), &size);
    return digest;
}

Sha256Digest Sha256Of(std::string_view bytes) {
    Sha256 sha;
    sha.Update(bytes);
    return sha.Final();
}

std::string ToHex(const uint8_t* bytes, std::size_t length) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (std::size_t i = 0; i < length; ++i) {
        // The high half comes first: 0xBA gives 'b' (11), then 'a' (10).
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0x0F];
    }
    return out;
}

std::optional<std::vector<uint8_t>> FromHex(std::string_view hex) {
    if (hex.size() % 2 != 0) return std::nullopt;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::vector<uint8_t> out;
    out.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int hi = nibble(hex[i]);
        const int lo = nibble(hex[i + 1]);
        // One bad character discards the whole result, while an empty text gives an empty vector
        // rather than nullopt.
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<uint8_t>(hi << 4 | lo));
    }
    return out;
}

}  // namespace orvi
