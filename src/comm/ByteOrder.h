#pragma once
// Moving values between the wire order of Modbus (high byte first) and host order.

#include <cstddef>
#include <cstdint>

// 0xA51C gives 0x1CA5.
constexpr uint16_t SwapWord(uint16_t v) { return static_cast<uint16_t>((v >> 8) | (v << 8)); }

// Bytes 11 22 33 44 become 44 33 22 11.
constexpr uint32_t SwapDword(uint32_t v) {
    return ((v & 0x000000FFu) << 24) | ((v & 0x0000FF00u) << 8) | ((v & 0x00FF0000u) >> 8) |
           ((v & 0xFF000000u) >> 24);
}

// Exchanges the two bytes of every 16-bit register of the buffer in place. An odd
// trailing byte is left alone; the callers pass even lengths of at most 9,000 bytes.
void SwapRegisterBytes(void* buffer, size_t lengthBytes);

// An IEEE single from a 32-bit device value sent as two registers, high word first.
// A NaN gives 0.
float SwapWordsToFloat(uint16_t highWord, uint16_t lowWord);

// The same for a value whose two bytes are exchanged inside each register.
float SwapBytesToFloat(uint16_t highWord, uint16_t lowWord);
