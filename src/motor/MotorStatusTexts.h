#pragma once
// Texts and codes of the motor monitor's CURRENT STATUS page, made from the
// decoded live-data records (C locale).

#include <cstdint>
#include <string>

#include "records/RecordConverters.h"

// Register 160: bits 0-3 operating mode, bits 4-7 motor state, high byte flags.
constexpr int MotorOperatingMode(uint16_t deviceState) { return deviceState & 0x0F; }
constexpr int MotorStateCode(uint16_t deviceState) { return (deviceState >> 4) & 0x0F; }
constexpr int MotorStatusFlags(uint16_t deviceState) { return deviceState >> 8; }

enum : int {  // bits of MotorStatusFlags
    MOTOR_FLAG_ERROR = 0,
    MOTOR_FLAG_BUSY = 1,
    MOTOR_FLAG_IN_CHECK = 2,
    MOTOR_FLAG_WARNING = 3,
    MOTOR_FLAG_DATA_AVAILABLE = 6,
    MOTOR_FLAG_ALARM = 7,
};

// "orvi5200 " (1), "orvi5500 " (2), "orvi5000 " (others).
const char* MotorModelText(int modelCode);
// "6A LV" ... "200A LV Inverter" for 0..8; "" for codes without a text.
const char* MotorRatingText(int ratingCode);
// "Diagnosis version : ..." by the diagnosis line code.
const char* MotorDiagnosisLineText(int lineCode);

// "%dH %dM" of a seconds count: 45240 gives "12H 34M".
std::string MotorRunningTimeText(uint32_t seconds);
// "%.3f" of value / 1000 (energies, unsigned).
std::string MotorKiloText(uint32_t value);

// Rows 1 to 6 of the information grid.
std::string MotorModelRatingText(const MotorStatusRecord& status, const MotorPhysicalRecord& physical);
std::string MotorFirmwareText(uint16_t reg59);                    // "Firmware version : 1.05"
std::string MotorDiagnosisVersionText(const MotorPhysicalRecord& physical);
std::string MotorModbusRoleText(uint16_t reg121);                 // "Modbus Slave Mode" / "Modbus Master Mode"
std::string MotorRunText(uint16_t reg60);                         // "Motor Status : RUN" / "... STOP"
std::string MotorMacText(uint16_t reg1548, uint16_t reg1549, uint16_t reg1550);  // "MAC : 12-34-..."
