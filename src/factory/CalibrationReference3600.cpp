/*
 * Turns the six reference texts into ten register words: one for each chip number, two for each
 * real. Halves are picked in host order and SwapWord is applied last.
 */
#include "factory/CalibrationReference3600.h"

#include <bit>

#include "comm/ByteOrder.h"
#include "factory/CalibrationCommands.h"
#include "records/SettingText.h"

std::array<uint16_t, 2> Float3600Words(float f) {
    const uint32_t bits = std::bit_cast<uint32_t>(f);
    // 220 has the bits 0x435C0000, so the halves are 0x0000, then 0x435C, each swapped.
    return {SwapWord(static_cast<uint16_t>(bits & 0xFFFF)), SwapWord(static_cast<uint16_t>(bits >> 16))};
}

std::array<uint16_t, CAL3600_REFERENCE_WORDS> BuildCalibrationReferenceBlock3600(
    const CalibrationReference3600Texts& t) {
    const auto low16 = [](std::string_view text) {
        // Larger integers wrap: 65537 is sent as 1.
        return SwapWord(static_cast<uint16_t>(static_cast<uint32_t>(orvi::ParseIntText(text)) & 0xFFFF));
    };
    std::array<uint16_t, CAL3600_REFERENCE_WORDS> wire{};
    wire[0] = low16(t.start);
    wire[1] = low16(t.end);
    size_t at = 2;
    for (std::string_view text : {t.volt, t.current, t.temp, t.in}) {
        const auto words = Float3600Words(ToSingle(orvi::ParseRealText(text)));
        wire[at++] = words[0];
        wire[at++] = words[1];
    }
    return wire;
}
