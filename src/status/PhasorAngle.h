#pragma once
// The whole-degree voltage angle that a phasor diagram keeps in its unsigned
// 16-bit member.

#include <cmath>
#include <cstdint>

namespace orvi {

// The angle truncated toward zero and brought into 0..359: -120.7 gives 240,
// 725 gives 5. A NaN or an infinity gives 0.
inline uint16_t VoltAngleToWord(double degrees) {
    if (!std::isfinite(degrees)) return 0;
    double a = std::fmod(std::trunc(degrees), 360.0);
    if (a < 0) a += 360.0;
    return static_cast<uint16_t>(a);
}

}  // namespace orvi
