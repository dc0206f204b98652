#pragma once
// SHA-256 (FIPS 180-4) of a byte string, and the hex text of a digest.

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
    void Update(const void* data, std::size_t length);
    void Update(std::string_view text) { Update(text.data(), text.size()); }
    Sha256Digest Final();

private:
    void Block(const uint8_t* block);

    uint32_t m_state[8];
    uint8_t m_buffer[64];
    std::size_t m_buffered = 0;
    uint64_t m_totalBytes = 0;
};

Sha256Digest Sha256Of(std::string_view bytes);

// Lower-case hex of bytes ("ba7816bf...").
std::string ToHex(const uint8_t* bytes, std::size_t length);
// Bytes of a hex text (either case, even length); nothing when it is not hex.
std::optional<std::vector<uint8_t>> FromHex(std::string_view hex);

}  // namespace orvi
