#pragma once
// The setting blocks of a motor monitor and their typed records:
//   protection settings      46 registers from 68   MotorProtectionSettingRecord
//   communication settings   18 registers from 114  MotorComSettingRecord
//   diagnostic parameters   168 registers from 264  MotorDiagnosticSettingRecord
//   individual PT/CT ratios  14 registers from 418  IndividualRatioRecord
//
// A record mirrors its block word for word: each two-register field is one 32-bit
// field assembled high word first, every other register is one 16-bit field as
// stored. Floats whose bits form a NaN read as 0. Each converter has two directions
// under one name: block -> record decodes, record -> block encodes (the 32-bit
// fields split back into two registers, high word first; a NaN float is written as
// two zero registers). Raw register pairs stay in register order both ways.
//
// A motor monitor's IPv4 address a.b.c.d occupies two registers: the first holds
// c + 256 d, the second a + 256 b.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

constexpr int REG_MOTOR_PROTECTION = 68;      // 46 registers
constexpr int REG_MOTOR_COM = 114;            // 18 registers
constexpr int REG_MOTOR_DIAGNOSTIC = 264;     // 168 registers
constexpr int REG_MOTOR_INDIVIDUAL_RATIO = 418;  // 14 registers

constexpr int MOTOR_PROTECTION_REGISTERS = 46;
constexpr int MOTOR_COM_REGISTERS = 18;
constexpr int MOTOR_DIAGNOSTIC_REGISTERS = 168;
constexpr int MOTOR_INDIVIDUAL_RATIO_REGISTERS = 14;
constexpr int MOTOR_DIAGNOSTIC_PARAMETERS = 52;

// Bits of ProtectionEnableBits (register 73).
enum : uint16_t {
    PROT_FAIL_SAFE = 1u << 0,
    PROT_CURRENT_REVERSE_PHASE = 1u << 1,
    PROT_VOLTAGE_REVERSE_PHASE = 1u << 2,
    PROT_CURRENT_PHASE_LOSS = 1u << 3,
    PROT_VOLTAGE_PHASE_LOSS = 1u << 4,
    PROT_UNDER_CURRENT = 1u << 5,
    PROT_STALL = 1u << 6,
    PROT_JAM = 1u << 7,
    PROT_GROUND_FAULT = 1u << 8,
    PROT_OVER_CURRENT = 1u << 9,
    PROT_UNBALANCE = 1u << 10,
};

// Registers 68 to 113. Durations in ...10 fields are seconds x 10, the others
// seconds x 1000.
struct MotorProtectionSettingRecord {
    uint16_t Password;                      // 68
    uint16_t frequency;                     // 69, index into the frequency list
    float ctRatio;                          // 70
    uint16_t tcc;                           // 72, index into the TCC curve list
    uint16_t ProtectionEnableBits;          // 73, PROT_*
    float ptRatio;                          // 74
    uint16_t overCurrentDuration10;         // 76
    uint16_t delayTime10;                   // 77
    uint16_t underCurrentDuration10;        // 78
    uint16_t jamDuration10;                 // 79
    uint16_t stallDuration10;               // 80
    uint16_t unbalanceDuration10;           // 81
    uint16_t overCurrentDuration;           // 82
    uint16_t delayTime;                     // 83
    uint16_t underCurrentDuration;          // 84
    uint16_t jamDuration;                   // 85
    uint16_t stallDuration;                 // 86
    uint16_t unbalanceDuration;             // 87
    uint16_t currentPhaseLossDuration;      // 88
    uint16_t voltagePhaseLossDuration;      // 89
    uint16_t groundFaultDuration;           // 90
    uint16_t groundFaultDelayTime;          // 91
    uint16_t timeToRun;                     // 92, hours
    uint16_t resetType;                     // 93, index into the reset type list
    uint16_t AlerModeBits;                  // 94, bits 0-2
    uint16_t restartLimit;                  // 95
    uint16_t unbalanceThreshold;            // 96, percent
    uint16_t stallThreshold;                // 97, x 10
    uint16_t jamThreshold;                  // 98, x 10
    uint16_t classValue;                    // 99, 0..30
    int32_t autoResetTime;                  // 100, seconds x 1000
    float overCurrentThreshold;             // 102, A
    float underCurrentThreshold;            // 104, A
    int32_t groundFaultThreshold;           // 106, mA
    uint16_t currentPhaseLossDuration10;    // 108
    uint16_t voltagePhaseLossDuration10;    // 109
    uint16_t groundFaultAlarmThreshold;     // 110, mA
    uint16_t reserved111;                   // 111
    uint16_t minOprVoltage;                 // 112
    uint16_t minOprCurrent;                 // 113, x 100
};
static_assert(sizeof(MotorProtectionSettingRecord) == MOTOR_PROTECTION_REGISTERS * 2);
static_assert(offsetof(MotorProtectionSettingRecord, autoResetTime) == (100 - 68) * 2);
static_assert(offsetof(MotorProtectionSettingRecord, minOprCurrent) == (113 - 68) * 2);

// Registers 114 to 131.
struct MotorComSettingRecord {
    uint16_t reserved114[4];                // 114-117
    uint16_t modbus485Id;                   // 118
    uint16_t reserved119;                   // 119
    uint16_t modbus485Baudrate;             // 120, index into the baud rate list
    uint16_t mode;                          // 121, 0 Modbus Slave, other Modbus Master
    uint16_t modbusTcpId;                   // 122
    uint16_t reserved123;                   // 123
    uint16_t dmsPort;                       // 124
    uint16_t port;                          // 125
    uint32_t ethernetIp;                    // 126, see MotorIpText
    uint32_t ethernetSubnet;                // 128
    uint32_t ethernetGateway;               // 130
};
static_assert(sizeof(MotorComSettingRecord) == MOTOR_COM_REGISTERS * 2);
static_assert(offsetof(MotorComSettingRecord, ethernetIp) == (126 - 114) * 2);

// Registers 264 to 431.
struct MotorDiagnosticSettingRecord {
    float reserved264[3];                   // 264-269
    float voltage;                          // 270, commissioning values
    float current;                          // 272
    float frequency;                        // 274
    float speed;                            // 276
    float vtRatio;                          // 278
    float ctRatio;                          // 280
    uint16_t motorConnection[2];            // 282-283, as stored
    float parameters[MOTOR_DIAGNOSTIC_PARAMETERS];  // 284-387, names in MotorDiagnosticParameterName
    uint16_t network[30];                   // 388-417, as stored
    uint16_t individualRatios[14];          // 418-431, as stored
};
static_assert(sizeof(MotorDiagnosticSettingRecord) == MOTOR_DIAGNOSTIC_REGISTERS * 2);
static_assert(offsetof(MotorDiagnosticSettingRecord, parameters) == (284 - 264) * 2);
static_assert(offsetof(MotorDiagnosticSettingRecord, network) == (388 - 264) * 2);

// Registers 418 to 431 (devices from firmware 155).
struct IndividualRatioRecord {
    uint16_t wUseIndividualPt;              // 418, 0 Disable, 1 Enable
    uint16_t wUseIndividualCt;              // 419
    float fPtRatio[3];                      // 420, 422, 424: phases R, S, T
    float fCtRatio[3];                      // 426, 428, 430
};
static_assert(sizeof(IndividualRatioRecord) == MOTOR_INDIVIDUAL_RATIO_REGISTERS * 2);

using MotorProtectionSettingBlock = std::array<uint16_t, MOTOR_PROTECTION_REGISTERS>;
using MotorComSettingBlock = std::array<uint16_t, MOTOR_COM_REGISTERS>;
using MotorDiagnosticSettingBlock = std::array<uint16_t, MOTOR_DIAGNOSTIC_REGISTERS>;
using IndividualRatioBlock = std::array<uint16_t, MOTOR_INDIVIDUAL_RATIO_REGISTERS>;

MotorProtectionSettingRecord SwapMotorProtectionSettingRecord(MotorProtectionSettingBlock block);
MotorProtectionSettingBlock SwapMotorProtectionSettingRecord(const MotorProtectionSettingRecord& record);

MotorComSettingRecord SwapMotorComSettingRecord(MotorComSettingBlock block);
MotorComSettingBlock SwapMotorComSettingRecord(const MotorComSettingRecord& record);

MotorDiagnosticSettingRecord SwapMotorDiagnosticSettingRecord(MotorDiagnosticSettingBlock block);
MotorDiagnosticSettingBlock SwapMotorDiagnosticSettingRecord(const MotorDiagnosticSettingRecord& record);

IndividualRatioRecord SwapIndividualRatioRecord(IndividualRatioBlock block);
IndividualRatioBlock SwapIndividualRatioRecord(const IndividualRatioRecord& record);

// The same, copying the block out of a device's slot of the register image once.
MotorProtectionSettingRecord ReadMotorProtectionSetting(int device);
MotorComSettingRecord ReadMotorComSetting(int device);
MotorDiagnosticSettingRecord ReadMotorDiagnosticSetting(int device);
IndividualRatioRecord ReadIndividualRatio(int device);

// The name of diagnostic parameter i (0..51, "input_threshold" ... "sensor_calibration[5]");
// "" outside.
const char* MotorDiagnosticParameterName(int index);

// IPv4 addresses as a 32-bit field of the records: a.b.c.d is the value with a in
// the least significant byte (registers c + 256 d, a + 256 b).
struct MotorIpv4 {
    uint8_t a = 0, b = 0, c = 0, d = 0;
    friend bool operator==(const MotorIpv4&, const MotorIpv4&) = default;
};
MotorIpv4 MotorIpFromValue(uint32_t value);
uint32_t MotorIpToValue(const MotorIpv4& ip);
// The two registers of an address, first register first.
std::array<uint16_t, 2> MotorIpRegisters(const MotorIpv4& ip);
// "192.168.1.10"
std::string MotorIpText(uint32_t value);

// Choice lists of the motor-monitor pages, in index order.
inline constexpr const char* kMotorFrequencyTexts[] = {"60 Hz", "50 Hz"};
inline constexpr const char* kMotorTccCurveTexts[] = {"Definite", "Inverse", "Thermal"};
inline constexpr const char* kMotorResetTypeTexts[] = {"electrical", "Manual", "Auto"};
inline constexpr const char* kMotorEnableTexts[] = {"Disable", "Enable"};
inline constexpr const char* kMotorBaudrateTexts[] = {"1200", "2400", "4800", "9600", "14400",
                                                     "19200", "38400", "57600", "115200"};
