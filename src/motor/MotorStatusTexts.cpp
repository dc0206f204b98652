/*
 * Turns register values and decoded record fields into the lines of the status page. The
 * code-to-text functions return constant strings and fall back to a default for unknown codes, and
 * the model and version lines are put together from them. Most of the other functions unpack bytes
 * or bits of a register before formatting. Nothing here keeps state.
 */
#include "motor/MotorStatusTexts.h"

#include <cstdio>
#include <iterator>

#include "records/SettingText.h"
#include "platform/Formatting.h"

namespace {

// Indexed directly by the rating code, so the order is fixed.
const char* const kRatings[] = {"6A LV",          "6A HV",           "30A LV",
                                "60A LV",         "6A LV Inverter",  "30A LV Inverter",
                                "60A LV Inverter", "100A LV Inverter", "200A LV Inverter"};

}  // namespace

// The trailing space is the separator that MotorModelRatingText relies on when it appends the
// rating.
const char* MotorModelText(int modelCode) {
    switch (modelCode) {
    case 1: return "orvi5200 ";
    case 2: return "orvi5500 ";
    default: return "orvi5000 ";
    }
}

const char* MotorRatingText(int ratingCode) {
    // The code is signed, so both ends are checked before indexing.
    return (ratingCode >= 0 && ratingCode < static_cast<int>(std::size(kRatings))) ? kRatings[ratingCode] : "";
}

const char* MotorDiagnosisLineText(int lineCode) {
    switch (lineCode) {
    case 1: return "Diagnosis version : Intermediate Line";
    case 2: return "Diagnosis version : Full Line";
    case 0x80: return "Diagnosis version : Basic Inverter";
    case 0x81: return "Diagnosis version : Intermediate Inverter";
    case 0x82: return "Diagnosis version : Full Inver";
    // Code 0 and all unlisted codes end here.
    default: return "Diagnosis version : Basic-Line";
    }
}

std::string MotorRunningTimeText(uint32_t seconds) {
    // Hours do not roll over into days and leftover seconds are dropped: 90059 gives "25H 0M".
    return orvi::IntText(seconds / 3600) + "H " + orvi::IntText((seconds / 60) % 60) + "M";
}

std::string MotorKiloText(uint32_t value) { return orvi::FormatScaled(value, 1000, 3); }

std::string MotorModelRatingText(const MotorStatusRecord& status, const MotorPhysicalRecord& physical) {
    // The rating code is in the high byte: model 2 with rating 0x0300 gives "orvi5500 60A LV".
    return std::string(MotorModelText(physical.model)) + MotorRatingText(status.rating >> 8);
}

std::string MotorFirmwareText(uint16_t reg59) {
    char text[48];
    // The high byte is the major number and the low byte the minor one, padded to two digits:
    // 0x0105 gives 1.05.
    std::snprintf(text, sizeof text, "Firmware version : %d.%02d", reg59 >> 8, reg59 & 0xFF);
    return text;
}

std::string MotorDiagnosisVersionText(const MotorPhysicalRecord& physical) {
    const uint32_t v = physical.diagnosisVersion;
    char text[96];
    // The version packs two 8-bit numbers and a 16-bit one: 0x01020003 prints as 1.2.3. The line
    // code is taken from bits 8 to 15 of its field.
    std::snprintf(text, sizeof text, "%s %d.%d.%d", MotorDiagnosisLineText((physical.diagnosisLine >> 8) & 0xFF),
                  static_cast<int>(v >> 24), static_cast<int>((v >> 16) & 0xFF), static_cast<int>(v & 0xFFFF));
    return text;
}

std::string MotorModbusRoleText(uint16_t reg121) { return reg121 != 0 ? "Modbus Master Mode" : "Modbus Slave Mode"; }

// Only bit 0 decides; the value 2 still reads as STOP.
std::string MotorRunText(uint16_t reg60) { return (reg60 & 1) ? "Motor Status : RUN" : "Motor Status : STOP"; }

std::string MotorMacText(uint16_t reg1548, uint16_t reg1549, uint16_t reg1550) {
    char text[40];
    // The low byte of each register comes first: 0x3412 prints as 12-34.
    std::snprintf(text, sizeof text, "MAC : %02X-%02X-%02X-%02X-%02X-%02X", reg1548 & 0xFF, reg1548 >> 8,
                  reg1549 & 0xFF, reg1549 >> 8, reg1550 & 0xFF, reg1550 >> 8);
    return text;
}
