#pragma once
// SHA-256 of a byte string (OpenSSL's libcrypto does the hashing), and the hex
// text of a digest.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvi {

using Sha256Digest = std::array<uint8_t, 32>;

// Incremental hashing: Update any number of times, then Final once.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void Update(const void* data, std::size_t length);
    void Update(std::string_view text) { Update(text.data(), text.size()); }
    Sha256Digest Final();

private:
    void* m_ctx;  // the library's digest context
};

Sha256Digest Sha256Of(std::string_view bytes);

// Lower-case hex of bytes ("ba7816bf...").
std::string ToHex(const uint8_t* bytes, std::size_t length);
// Bytes of a hex text (either case, even length); nothing when it is not hex.
std::optional<std::vector<uint8_t>> FromHex(std::string_view hex);

}  // namespace orvi
