#pragma once
// What the 3600 calibration page sends: its reference block of chip numbers and
// IEEE single references. The 3600 keeps a float in two registers, the low 16 bits
// of the single in the first register. Qt-free.

#include <array>
#include <cstdint>
#include <string_view>

constexpr int CAL3600_REFERENCE_START = 22380;   // 10 registers
constexpr int CAL3600_REFERENCE_WORDS = 10;

// The two wire words (high byte first each) that carry f to a 3600: the low half of
// its bit pattern first. Every value, negative ones included, goes out as it is.
std::array<uint16_t, 2> Float3600Words(float f);

// The texts of the 3600 reference edits, read as typed.
struct CalibrationReference3600Texts {
    std::string_view start, end, volt, current, temp, in;
};

// The 10 words of the reference block at 22380, in wire order: the start and end
// chip numbers (low 16 bits of the integer typed), then volt, current, temperature
// and In as 3600 floats.
std::array<uint16_t, CAL3600_REFERENCE_WORDS> BuildCalibrationReferenceBlock3600(
    const CalibrationReference3600Texts& texts);
