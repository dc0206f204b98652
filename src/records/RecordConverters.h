#pragma once
// Register-record converters: typed records built from fixed register blocks of
// the register image.
//
// The 3100, 3500 and 3512 meters and the motor monitors send every 32-bit value as
// two registers, the high-order word in the lower-numbered register. A converter
// takes a copy of one block (each register a host-order 16-bit value, as the image
// holds it) and returns a record that mirrors the block word for word: one field per
// register position, every 32-bit field assembled high word first, every other
// register copied unchanged. Nothing is scaled or checked; the screens apply the
// scaling when they show a field.
//
// A converter takes the copied block; ReadRecord copies the block of a device and
// first register itself (CopyBlock), so the live image is never read register by
// register while decoding. Registers outside the device's slot read as 0. A
// converter changes nothing and cannot fail.
//
// The 3600 meter puts the low-order word first. Its records keep their registers as
// copied and read 32-bit values and floats low word first through their accessors.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "comm/DeviceState.h"

// ---------------------------------------------------------------------------
// First registers of the blocks (i counts feeders from 0)

constexpr int REG_3100_INPUT_BLOCK = 120;       // 110 registers, Decode3100Block
constexpr int REG_3100_INPUT_ENERGY = 8000;     // 22 registers
constexpr int REG_3100_SIMPLE_INPUT = 15140;    // 75 registers
constexpr int REG_3500_MINMAX = 5920;           // 80 registers
constexpr int REG_MOTOR_STATUS = 0;             // 68 registers
constexpr int REG_MOTOR_PHYSICAL = 160;         // 104 registers
constexpr int REG_3600_VOLTAGE = 0;             // 50 registers
constexpr int REG_3600_FUNDAMENTAL_VOLTAGE = 8692;  // 8 registers: total, L1, L2, L3
constexpr int REG_3600_SAG_SWELL = 11580;       // 12 registers

constexpr int Feeder3100FirstRegister(int i) { return 230 + 60 * i; }
constexpr int FeederEnergy3100FirstRegister(int i) { return 8022 + 18 * i; }
constexpr int SimpleFeeder3100FirstRegister(int i) { return 15215 + 44 * i; }
constexpr int Feeder3500FirstRegister(int i) { return 2420 + 64 * i; }
constexpr int FeederEnergy3500FirstRegister(int i) { return 8000 + 18 * i; }
constexpr int FeederDemand3500FirstRegister(int i) { return 6000 + 34 * i; }
constexpr int ExportSum3500FirstRegister(int i) { return 9000 + 4 * i; }
constexpr int ExportEnergyFirstRegister(int i) { return 22978 + 12 * i; }
constexpr int Feeder3600FirstRegister(int i) { return 50 + 90 * i; }
constexpr int FeederEnergy3600FirstRegister(int i) { return 6532 + 30 * i; }
constexpr int FeederFundamental3600FirstRegister(int i) { return 8700 + 40 * i; }

// ---------------------------------------------------------------------------
// Reading a record by register offset (for table-driven screens). The field at the
// offset must be of the size read: a 32-bit read at an offset that starts an
// assembled field gives its value. An offset outside the record reads 0.

template <class Value, class Rec>
Value RecordBits(const Rec& rec, int offset) {
    static_assert(std::is_trivially_copyable_v<Rec>);
    Value v = 0;
    if (offset >= 0 && static_cast<size_t>(offset) * 2 + sizeof v <= sizeof(Rec))
        std::memcpy(&v, reinterpret_cast<const unsigned char*>(&rec) + offset * 2, sizeof v);
    return v;
}

template <class Rec>
uint16_t RecordU16(const Rec& rec, int offset) {
    return RecordBits<uint16_t>(rec, offset);
}

template <class Rec>
int16_t RecordS16(const Rec& rec, int offset) {
    return static_cast<int16_t>(RecordU16(rec, offset));
}

template <class Rec>
uint32_t RecordU32(const Rec& rec, int offset) {
    return RecordBits<uint32_t>(rec, offset);
}

template <class Rec>
int32_t RecordS32(const Rec& rec, int offset) {
    return static_cast<int32_t>(RecordU32(rec, offset));
}

// ---------------------------------------------------------------------------
// 3100 energy counters

// Energy counters of the 3100 input, 22 registers from 8000; resolution 0.1.
struct InputEnergyRecord {
    enum : int {
        KWH_SUM, KWH_YESTERDAY, KWH_TODAY, KWH_THIS_MONTH, KWH_LAST_MONTH,
        KVARH_SUM, KVARH_THIS_MONTH, KVARH_LAST_MONTH,
        KVAH_SUM, KVAH_THIS_MONTH, KVAH_LAST_MONTH,
        COUNT
    };
    uint32_t counters[COUNT];
};
static_assert(sizeof(InputEnergyRecord) == 22 * 2);

// Energy counters of one feeder (3100: 8022 + 18 i, 3500/3512: 8000 + 18 i);
// resolution 0.1.
struct FeederEnergyRecord {
    enum : int {
        KWH_SUM, KWH_THIS_MONTH, KWH_LAST_MONTH,
        KVARH_SUM, KVARH_THIS_MONTH, KVARH_LAST_MONTH,
        KVAH_SUM, KVAH_THIS_MONTH, KVAH_LAST_MONTH,
        COUNT
    };
    uint32_t counters[COUNT];
};
static_assert(sizeof(FeederEnergyRecord) == 18 * 2);

// ---------------------------------------------------------------------------
// 3500 and 3512 feeder measurements, 64 registers from 2420 + 64 i

struct Feeder3500Phase {           // 16 registers
    uint32_t voltage;              // +0, 0.01 V
    uint32_t current;              // +2, 0.01 A
    int32_t w;                     // +4
    int32_t var;                   // +6
    int32_t va;                    // +8
    uint16_t voltageUnbalance;     // +10, 0.01 %
    uint16_t currentUnbalance;     // +11, 0.01 %
    uint16_t phaseAngle;           // +12, 0.01
    int16_t powerFactor;           // +13, 0.01
    uint16_t thd;                  // +14, 0.01 %
    uint16_t reserved15;           // +15
};
static_assert(sizeof(Feeder3500Phase) == 16 * 2);

struct Feeder3500Record {
    uint16_t wiringCode;           // 0, 1..11
    uint16_t leakage;              // 1, bits 0-14 IG in 0.1 mA, bit 15 the leakage flag
    uint32_t totalCurrent;         // 2, 0.01 A
    int32_t totalW;                // 4
    int32_t totalVar;              // 6
    int32_t totalVa;               // 8
    int16_t powerFactor;           // 10, 0.01
    uint16_t reserved11;           // 11
    uint16_t currentUnbalance;     // 12, 0.01 %
    uint16_t thd;                  // 13, 0.01 %
    uint16_t igr;                  // 14, 0.1 mA
    uint16_t igc;                  // 15, 0.1 mA
    Feeder3500Phase phases[3];     // 16, 32, 48: L1 / L12, L2 / L31, L3 / L23

    uint16_t LeakageValue() const { return static_cast<uint16_t>(leakage & 0x7FFF); }
    bool LeakageFlag() const { return (leakage & 0x8000) != 0; }
};
static_assert(sizeof(Feeder3500Record) == 64 * 2);
static_assert(offsetof(Feeder3500Record, phases) == 16 * 2);

// ---------------------------------------------------------------------------
// 3100 feeder measurements (full view mode), 60 registers from 230 + 60 i

struct Feeder3100Phase {           // 14 registers
    uint32_t voltage;              // +0, 0.01 V
    uint32_t current;              // +2, 0.01 A
    int32_t w;                     // +4
    int32_t var;                   // +6
    int32_t va;                    // +8
    uint16_t currentUnbalance;     // +10
    uint16_t phaseAngle;           // +11
    int16_t powerFactor;           // +12
    uint16_t thd;                  // +13
};
static_assert(sizeof(Feeder3100Phase) == 14 * 2);

struct Feeder3100Record {
    Feeder3100Phase phases[3];     // 0, 14, 28: phases A, B, C
    uint32_t totalCurrent;         // 42, 0.01 A
    int32_t totalW;                // 44
    int32_t totalVar;              // 46
    int32_t totalVa;               // 48
    uint16_t currentUnbalance;     // 50, 0.01 %
    int16_t powerFactor;           // 51, 0.01
    uint16_t thd;                  // 52, 0.01 %
    uint16_t leakage;              // 53, "In"
    uint16_t reserved54[6];        // 54-59
};
static_assert(sizeof(Feeder3100Record) == 60 * 2);
static_assert(offsetof(Feeder3100Record, totalCurrent) == 42 * 2);

// ---------------------------------------------------------------------------
// 3100 input in the "Simple" view mode, 75 registers from 15140. The phase groups
// begin at odd register offsets, so this record is laid out with 16-bit alignment:
// read its 32-bit fields by value (they cannot be bound to references).

#pragma pack(push, 2)
struct Simple3100Phase {           // 18 registers
    uint32_t phaseVoltage;         // +0, 0.01 V
    uint32_t lineVoltage;          // +2, 0.01 V
    uint32_t current;              // +4, 0.01 A
    int32_t w;                     // +6
    int32_t var;                   // +8
    int32_t va;                    // +10
    uint16_t voltageUnbalance;     // +12
    uint16_t currentUnbalance;     // +13
    uint16_t phaseAngle;           // +14
    int16_t powerFactor;           // +15
    uint16_t powerThd;             // +16
    uint16_t reserved17;           // +17
};

struct Simple3100Record {
    uint32_t totalCurrent;         // 0, 0.01 A
    int32_t totalW;                // 2
    int32_t totalVar;              // 4
    int32_t totalVa;               // 6
    int16_t powerFactor;           // 8
    uint16_t voltageUnbalance;     // 9
    uint16_t currentUnbalance;     // 10
    uint16_t thd;                  // 11
    uint16_t leakage;              // 12
    uint16_t reserved13[8];        // 13-20
    Simple3100Phase phases[3];     // 21, 39, 57: phases A, B, C
};
#pragma pack(pop)
static_assert(sizeof(Simple3100Phase) == 18 * 2);
static_assert(sizeof(Simple3100Record) == 75 * 2);
static_assert(offsetof(Simple3100Record, phases) == 21 * 2);

// ---------------------------------------------------------------------------
// One 3100 feeder in the "Simple" view mode: 48 registers from 15215 + 44 i. The
// feeders stand 44 registers apart, so offsets 44-47 are the first four registers of
// the next feeder.

struct SimpleFeeder3100Phase {     // 10 registers
    uint32_t current;              // +0
    int32_t w;                     // +2
    uint16_t phaseAngle;           // +4
    int16_t powerFactor;           // +5
    uint16_t powerThd;             // +6
    uint16_t reserved7[3];         // +7 to +9
};
static_assert(sizeof(SimpleFeeder3100Phase) == 10 * 2);

struct SimpleFeeder3100Record {
    uint16_t wiringCode;           // 0
    uint16_t reserved1;            // 1
    uint32_t totalCurrent;         // 2
    int32_t totalW;                // 4
    int32_t totalVar;              // 6
    int32_t totalVa;               // 8
    uint16_t currentUnbalance;     // 10
    int16_t powerFactor;           // 11
    uint16_t thd;                  // 12
    uint16_t leakage;              // 13
    uint16_t reserved14[4];        // 14-17
    SimpleFeeder3100Phase phases[3];  // 18, 28, 38: phases A, B, C
};
static_assert(sizeof(SimpleFeeder3100Record) == 48 * 2);
static_assert(offsetof(SimpleFeeder3100Record, phases) == 18 * 2);

// ---------------------------------------------------------------------------
// 3500/3512 interval minimum and maximum values, 80 registers from 5920

struct MinMaxInterval {            // 40 registers
    uint32_t phaseVoltage[9];      // +0: V1 avg, min, max, V2 ..., V3 ...; 0.01 V
    uint32_t lineVoltage[9];       // +18: V1-2, V2-3, V3-1, each avg, min, max; 0.01 V
    uint16_t reserved36;           // +36
    int16_t temperatureAverage;    // +37, 0.1
    int16_t temperatureMinimum;    // +38, 0.1
    int16_t temperatureMaximum;    // +39, 0.1
};
static_assert(sizeof(MinMaxInterval) == 40 * 2);

struct MinMaxRecord {
    MinMaxInterval intervals[2];   // 0: present interval, 40: last interval
};
static_assert(sizeof(MinMaxRecord) == 80 * 2);

// ---------------------------------------------------------------------------
// 3500/3512 demand values of one feeder, 34 registers from 6000 + 34 i

struct FeederDemandPhase {         // 8 registers
    uint32_t demandCurrent;        // +0, 0.01 A
    uint32_t maxDemandCurrent;     // +2, 0.01 A
    int32_t demandW;               // +4
    int32_t maxDemandW;            // +6
};

struct FeederDemandRecord {
    FeederDemandPhase phases[3];   // 0, 8, 16: L1, L2, L3
    uint32_t totalDemandCurrent;   // 24, 0.01 A
    uint32_t totalMaxDemandCurrent;  // 26, 0.01 A
    int32_t totalDemandW;          // 28
    int32_t totalMaxDemandW;       // 30
    int32_t predictedW;            // 32, "W Prediction"
};
static_assert(sizeof(FeederDemandRecord) == 34 * 2);

// ---------------------------------------------------------------------------
// Export energies

// Two independent counters of a 3500 feeder, 4 registers from 9000 + 4 i; 0.1 units.
struct ExportSumRecord {
    uint32_t exportKWhSum;         // 0
    uint32_t exportKVarhSum;       // 2
};
static_assert(sizeof(ExportSumRecord) == 4 * 2);

// Six export counters of a feeder, 12 registers from 22978 + 12 i; 0.1 units. Only
// the two totals are assembled; the month counters stay register pairs in register
// order.
struct ExportEnergyRecord {
    uint32_t exportKWhTotal;           // 0  (value 0)
    uint16_t exportKWhThisMonth[2];    // 2  (value 1, as read)
    uint16_t exportKWhLastMonth[2];    // 4  (value 2, as read)
    uint32_t exportKVarhTotal;         // 6  (value 3)
    uint16_t exportKVarhThisMonth[2];  // 8  (value 4, as read)
    uint16_t exportKVarhLastMonth[2];  // 10 (value 5, as read)
};
static_assert(sizeof(ExportEnergyRecord) == 12 * 2);

// ---------------------------------------------------------------------------
// 3100 input measurement block, registers 120 to 229 (55 dwords in register order;
// dwords 15-20, 24-29, 33-38, 42-45 and 49-52 are assembled, the others keep their
// two registers as read).

struct Input3100Phase {            // 18 registers (150, 168, 186)
    uint32_t vp;                   // +0, 0.01 V
    uint32_t vLine;                // +2, 0.01 V
    uint32_t current;              // +4, "I", 0.01 A
    int32_t w;                     // +6
    int32_t var;                   // +8
    int32_t va;                    // +10
    uint16_t voltageUnbalance;     // +12
    uint16_t currentUnbalance;     // +13
    uint16_t phaseAngle;           // +14
    int16_t powerFactor;           // +15
    uint16_t powerThd;             // +16
    uint16_t reserved17;           // +17
};
static_assert(sizeof(Input3100Phase) == 18 * 2);

struct Input3100Record {
    uint16_t reserved120[30];      // 120-149
    Input3100Phase phases[3];      // 150, 168, 186: groups "A / AB", "B / CA", "C / BC"
    uint32_t totalCurrent;         // 204, "A", 0.01 A
    int32_t totalW;                // 206
    int32_t totalVar;              // 208
    int32_t totalVa;               // 210
    uint16_t powerFactor;          // 212, 0.01
    uint16_t voltageUnbalance;     // 213, 0.01
    uint16_t currentUnbalance;     // 214, 0.01
    uint16_t thd;                  // 215, 0.01
    uint16_t neutralCurrent;       // 216, "In"
    uint16_t reserved217;          // 217
    int32_t forecastW;             // 218
    int32_t standardW;             // 220
    int32_t nowW;                  // 222
    int32_t maxW;                  // 224
    uint16_t reserved226[4];       // 226-229
};
static_assert(sizeof(Input3100Record) == 110 * 2);
static_assert(offsetof(Input3100Record, phases) == 30 * 2);
static_assert(offsetof(Input3100Record, totalCurrent) == 84 * 2);
static_assert(offsetof(Input3100Record, forecastW) == 98 * 2);

// ---------------------------------------------------------------------------
// Motor monitors

// Main block, registers 0 to 67 (136 bytes). Floats that are NaN read as 0.
struct MotorStatusRecord {
    uint32_t faultCode;            // 0, "Fault Code" bits
    float currentR;                // 2
    float currentS;                // 4
    float currentT;                // 6
    float currentG;                // 8
    float reserved10;              // 10
    uint32_t phaseLoss;            // 12, phase-loss bits
    float voltageAB;               // 14
    float voltageBC;               // 16
    float voltageCA;               // 18
    float currentA;                // 20
    float currentB;                // 22
    float currentC;                // 24
    float leakageCurrent;          // 26, amperes
    float voltageImbalance;        // 28
    float currentImbalance;        // 30
    uint32_t totalRunningTime;     // 32, seconds
    uint32_t runningTime;          // 34, seconds
    uint32_t totalWhr;             // 36
    uint32_t totalVarhr;           // 38
    uint32_t todayWhr;             // 40
    uint32_t todayVarh;            // 42
    uint32_t prevDayWhr;           // 44
    uint32_t prevDayVarh;          // 46
    float activePower;             // 48
    float reactivePower;           // 50
    float frequency;               // 52
    float powerFactor;             // 54
    uint16_t thermalCapacity;      // 56
    uint16_t loadRatio;            // 57
    uint16_t rating;               // 58, high byte: rating code
    uint16_t firmwareVersion;      // 59, high byte major, low byte minor
    uint16_t motorStatus;          // 60, bit 0: running
    uint16_t leakageAvg;           // 61, mA
    uint16_t leakageMax;           // 62, mA
    uint16_t leakageMin;           // 63, mA
    uint16_t leakageAlarm;         // 64
    uint16_t reserved65[3];        // 65-67
};
static_assert(sizeof(MotorStatusRecord) == 136);
static_assert(offsetof(MotorStatusRecord, thermalCapacity) == 56 * 2);

// Diagnosis block, registers 160 to 263 (208 bytes), fully typed: the 32-bit
// counters high word first, the floats through SwapWordsToFloat (NaN reads as 0),
// the 16-bit fields as read.
struct MotorPhysicalFloatRecord {
    uint16_t deviceState;          // 160: bits 0-3 mode, 4-7 motor state, high byte flags
    uint16_t errorCondition;       // 161
    uint32_t alarmCondition;       // 162
    uint32_t warningCondition;     // 164
    uint32_t diagnosisLine;        // 166, bits 8-15 the line code
    uint32_t diagnosisVersion;     // 168, major.minor.build = bits 24-31.16-23.0-15
    float reserved170[6];          // 170-181
    float gain;                    // 182
    float pfactor;                 // 184
    float phaseAngle;              // 186
    float rmsVal[6];               // 188-199
    float balanceVal[2];           // 200-203
    float activePower;             // 204
    float signalFrequency;         // 206
    float residuals[2];            // 208-211
    float phOrder[6];              // 212-223
    float nRunsTotal;              // 224, "Nruns"
    float thdBuf[7];               // 226-239
    float nRuns;                   // 240, "nruns"
    float testIteration;           // 242
    uint16_t tzrCommStatus;        // 244
    uint16_t model;                // 245
    uint32_t totalWatchLine;       // 246
    uint32_t totalWatchLoad;       // 248
    uint32_t totalElectricalFlt;   // 250
    uint32_t totalMechanicalFlt;   // 252
    uint16_t existingFault;        // 254
    uint16_t reserved255;          // 255
    uint16_t errExtended;          // 256
    uint16_t reserved257[7];       // 257-263
};
static_assert(sizeof(MotorPhysicalFloatRecord) == 208);
static_assert(offsetof(MotorPhysicalFloatRecord, reserved170) == 10 * 2);
static_assert(offsetof(MotorPhysicalFloatRecord, tzrCommStatus) == 168);

// Diagnosis block, registers 160 to 263 (208 bytes), as the CURRENT STATUS page
// reads it: only the four 32-bit fields at 162-169 are assembled (high word
// first); every later register, floats and counters included, stays as copied.
struct MotorPhysicalRecord {
    uint16_t deviceState;          // 160: bits 0-3 mode, 4-7 motor state, high byte flags
    uint16_t errorCondition;       // 161
    uint32_t alarmCondition;       // 162
    uint32_t warningCondition;     // 164
    uint32_t diagnosisLine;        // 166, bits 8-15 the line code
    uint32_t diagnosisVersion;     // 168, major.minor.build = bits 24-31.16-23.0-15
    uint16_t raw170[74];           // 170-243, float pairs in image order
    uint16_t tzrCommStatus;        // 244
    uint16_t model;                // 245
    uint16_t raw246[8];            // 246-253, counter pairs in image order
    uint16_t existingFault;        // 254
    uint16_t reserved255;          // 255
    uint16_t errExtended;          // 256
    uint16_t reserved257[7];       // 257-263
};
static_assert(sizeof(MotorPhysicalRecord) == 208);
static_assert(offsetof(MotorPhysicalRecord, tzrCommStatus) == 168);
static_assert(offsetof(MotorPhysicalRecord, existingFault) == 188);

// ---------------------------------------------------------------------------
// Converters

using InputEnergyBlock = std::array<uint16_t, 22>;
using FeederEnergyBlock = std::array<uint16_t, 18>;
using Feeder3500Block = std::array<uint16_t, 64>;
using Feeder3100Block = std::array<uint16_t, 60>;
using Simple3100Block = std::array<uint16_t, 75>;
using SimpleFeeder3100Block = std::array<uint16_t, 48>;
using MinMaxBlock = std::array<uint16_t, 80>;
using FeederDemandBlock = std::array<uint16_t, 34>;
using ExportSumBlock = std::array<uint16_t, 4>;
using ExportEnergyBlock = std::array<uint16_t, 12>;
using Input3100Block = std::array<uint16_t, 110>;
using MotorStatusBlock = std::array<uint16_t, 68>;
using MotorPhysicalBlock = std::array<uint16_t, 104>;

InputEnergyRecord SwapInputEnergyRecord(InputEnergyBlock block);

FeederEnergyRecord SwapFeederEnergyRecord(FeederEnergyBlock block);

Feeder3500Record SwapFeeder3500Record(Feeder3500Block block);

Feeder3100Record SwapFeeder3100Record(Feeder3100Block block);

Simple3100Record SwapSimple3100Record(Simple3100Block block);

SimpleFeeder3100Record SwapSimpleFeeder3100Record(SimpleFeeder3100Block block);

MinMaxRecord SwapMinMaxRecord(MinMaxBlock block);

FeederDemandRecord SwapFeederDemandRecord(FeederDemandBlock block);

ExportSumRecord SwapExportSum(ExportSumBlock block);

ExportEnergyRecord SwapExportEnergyRecord(ExportEnergyBlock block);

Input3100Record Decode3100Block(Input3100Block block);

MotorStatusRecord SwapMotorStatusRecord(MotorStatusBlock block);

MotorPhysicalRecord SwapMotorPhysicalRecord(MotorPhysicalBlock block);

MotorPhysicalFloatRecord SwapMotorPhysicalFloatRecord(MotorPhysicalBlock block);

// The record a converter above makes of a device's registers from firstRegister
// on, copied in one step (CopyBlock): ReadRecord(SwapFeeder3500Record, device, r).
template <class Record, std::size_t N>
Record ReadRecord(Record (*convert)(std::array<uint16_t, N>), int device, int firstRegister) {
    return convert(CopyBlock<N>(device, firstRegister));
}

// ---------------------------------------------------------------------------
// 3600 records: low word first

// A 32-bit value of the 3600 at registers r, r+1: register r + 65536 x register r+1.
constexpr uint32_t LowWordFirstU32(uint16_t first, uint16_t second) {
    return static_cast<uint32_t>(first) | (static_cast<uint32_t>(second) << 16);
}

// The IEEE single whose bit pattern is that value. A NaN or an infinity is passed
// on as it is; the formatting helpers show it as 0.
constexpr float LowWordFirstFloat(uint16_t first, uint16_t second) {
    return std::bit_cast<float>(LowWordFirstU32(first, second));
}

// A block of 3600 registers kept as copied, read by register offset.
template <size_t N>
struct LowWordFirstBlock {
    static constexpr size_t kRegisters = N;
    std::array<uint16_t, N> regs{};

    uint16_t U16(int offset) const {
        return (offset >= 0 && static_cast<size_t>(offset) < N) ? regs[offset] : 0;
    }
    uint32_t U32(int offset) const {
        return (offset >= 0 && static_cast<size_t>(offset) + 1 < N) ? LowWordFirstU32(regs[offset], regs[offset + 1])
                                                                     : 0;
    }
    float Float(int offset) const { return std::bit_cast<float>(U32(offset)); }
};

// One feeder's measurements, 90 registers from 50 + 90 i. Phases L1, L2, L3 sit at
// three offsets two apart from the L1 offset below.
struct Feeder3600Record : LowWordFirstBlock<90> {
    enum : int {
        WIRING = 0,               // u16
        STATE = 1,                // u16: bit 0 operate, 1 T, 2 S, 3 R occurrence
        VOLTAGE = 2,              // L1..L3
        VOLTAGE_TOTAL = 8,
        VV_ANGLE = 10,            // L1..L3, degrees
        CURRENT = 16,             // L1..L3
        CURRENT_TOTAL = 22,
        I_TOTAL = 24,             // "I Total"
        IG = 26,                  // "Ig"
        I_UNBALANCE = 28,         // "I Unbalance"
        CURRENT_THD = 30,         // L1..L3
        CURRENT_TDD = 36,         // L1..L3
        VI_ANGLE = 42,            // L1..L3, degrees
        ACTIVE_POWER = 48,        // L1..L3, W
        ACTIVE_POWER_TOTAL = 54,
        REACTIVE_POWER = 56,      // L1..L3
        REACTIVE_POWER_TOTAL = 62,
        APPARENT_POWER = 64,      // L1..L3
        APPARENT_POWER_TOTAL = 70,
        POWER_FACTOR = 72,        // L1..L3
        POWER_FACTOR_TOTAL = 78,
        IN = 80,                  // "In"
        ISUM = 82,                // "Isum"
    };
    uint16_t WiringCode() const { return U16(WIRING); }
    uint16_t State() const { return U16(STATE); }
};

// Fifteen energy counters of one feeder, 30 registers from 6532 + 30 i; 0.1 units.
// Total, this month, last month, each: import kWh, export kWh, import kVarh,
// export kVarh, kVAh.
struct FeederEnergy3600Record : LowWordFirstBlock<30> {
    static constexpr int COUNT = 15;
    uint32_t Counter(int k) const { return U32(2 * k); }
};

// Fundamental values of one feeder, 40 registers from 8700 + 40 i, all floats:
// L1, L2, L3 at +0, +2, +4 and the total at +6 of each group.
struct FeederFundamental3600Record : LowWordFirstBlock<40> {
    enum : int { CURRENT = 0, ACTIVE_POWER = 8, REACTIVE_POWER = 16, APPARENT_POWER = 24, POWER_FACTOR = 32 };
};

// Supply voltages, registers 0 to 49; offsets are register numbers. L1, L2, L3 at
// three offsets two apart.
struct Voltage3600Record : LowWordFirstBlock<50> {
    enum : int {
        LN_VOLTAGE = 12, LN_TOTAL = 18, LN_UNBALANCE = 20,
        LL_VOLTAGE = 22, LL_TOTAL = 28, LL_UNBALANCE = 30,
        LN_THD = 32, LL_THD = 38,
    };
};

// Sag and swell time stamps, registers 11580 to 11591: year, month, day, hour,
// minute, second of the sag, then of the swell.
struct SagSwellTimes3600 {
    uint16_t sag[6];
    uint16_t swell[6];
};
static_assert(sizeof(SagSwellTimes3600) == 12 * 2);

// Copies a 3600 block out of the image once.
template <class Rec>
Rec Copy3600Record(int device, int firstRegister) {
    Rec rec{};
    rec.regs = CopyBlock<Rec::kRegisters>(device, firstRegister);
    return rec;
}

SagSwellTimes3600 CopySagSwellTimes3600(int device);

// ---------------------------------------------------------------------------
// Wiring texts; every code outside a table gives "not used".

const char* Wiring3100InputText(int code);       // register 10000: "3P4W", "3P3W", "1P3W"
const char* Wiring3100FeederText(int code);      // "1P R" ... "ZCT C"
const char* Wiring3500StatusAllText(int code);   // "Status All" pages: "1P_R" ... "ZCT C"
const char* Wiring3500LiveText(int code);        // live status view: "1P2w R(1P3w RN)" ...
const char* Wiring3600StatusAllText(int code);   // "Status All" page: ... 7 "1P3w"
const char* Wiring3600LiveText(int code);        // live status view: ... 7 "1P3w(2CT)"
