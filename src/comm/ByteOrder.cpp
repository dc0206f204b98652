/*
 * Swaps register bytes in place and joins two registers into a float; SwapBytesToFloat swaps each
 * word, then relies on SwapWordsToFloat, NaN rule included.
 */
#include "comm/ByteOrder.h"

#include <bit>
#include <cmath>

void SwapRegisterBytes(void* buffer, size_t lengthBytes) {
    auto* p = static_cast<uint8_t*>(buffer);
    // Comparing i + 1 avoids the wraparound that lengthBytes - 1 would have at length 0.
    for (size_t i = 0; i + 1 < lengthBytes; i += 2) {
        uint8_t t = p[i];
        p[i] = p[i + 1];
        p[i + 1] = t;
    }
}

float SwapWordsToFloat(uint16_t highWord, uint16_t lowWord) {
    const uint32_t bits = (static_cast<uint32_t>(highWord) << 16) | lowWord;
    const float f = std::bit_cast<float>(bits);
    return std::isnan(f) ? 0.0f : f;
}

float SwapBytesToFloat(uint16_t highWord, uint16_t lowWord) {
    return SwapWordsToFloat(SwapWord(highWord), SwapWord(lowWord));
}
