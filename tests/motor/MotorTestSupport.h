#pragma once
// Preparing a motor monitor's register image: 32-bit values and floats high word first.

#include <bit>
#include <cstdint>
#include <vector>

#include "comm/DeviceState.h"

namespace motortest {

constexpr int kImageEnd = 700;  // past the event block (460..679)

inline void ClearDevice(int device) {
    const std::vector<uint16_t> zeros(kImageEnd, 0);
    StoreRegisters(device, 0, zeros.data(), kImageEnd);
}

inline void PutU32(int device, int reg, uint32_t value) {
    WriteRegister(device, reg, static_cast<uint16_t>(value >> 16));
    WriteRegister(device, reg + 1, static_cast<uint16_t>(value & 0xFFFF));
}

inline void PutFloat(int device, int reg, float value) { PutU32(device, reg, std::bit_cast<uint32_t>(value)); }

}  // namespace motortest
