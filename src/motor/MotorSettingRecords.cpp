/*
 * Converts blocks of 16-bit device registers to typed setting records and back, and motor IPv4
 * addresses between value, register and text form. Each block has a table of runs naming the
 * offsets where two registers form one 32-bit field; decoding and encoding share that table, so
 * both directions agree on the layout. The Read functions copy a block out of the register image
 * and pass it to the decoder. Nothing here keeps state between calls.
 */
#include "motor/MotorSettingRecords.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <type_traits>

#include "comm/ByteOrder.h"
#include "comm/DeviceState.h"

namespace {

enum class Pair { Int, Float };

// Offsets count from the block's first register, not from register 0: autoResetTime at register
// 100 in the block from 68 is offset 32.
struct Run {
    int first;  // register offset in the block
    int count;  // registers, an even number
    Pair kind;
};

constexpr Run Ints(int first, int count) { return {first, count, Pair::Int}; }
constexpr Run Floats(int first, int count) { return {first, count, Pair::Float}; }

// Block -> record: each pair of a run becomes a 32-bit field, high word first.
template <class Rec, size_t N>
Rec Decode(const std::array<uint16_t, N>& block, std::initializer_list<Run> runs) {
    // Equal sizes let register n sit at byte n * 2 of the record; padding inside a record would
    // break that mapping.
    static_assert(std::is_trivially_copyable_v<Rec> && sizeof(Rec) == N * 2);
    unsigned char bytes[sizeof(Rec)];
    // Copies every register first, so those outside the runs stay as stored; the loop then
    // overwrites just the paired ones.
    std::memcpy(bytes, block.data(), sizeof bytes);
    for (const Run& run : runs) {
        // Stepping stops before a lone last register, so an odd count would leave that one as
        // stored.
        for (int n = run.first; n + 1 < run.first + run.count; n += 2) {
            if (run.kind == Pair::Int) {
                // Registers 0x0001, 0x86A0 give 0x000186A0, which is 100000.
                const uint32_t v = (static_cast<uint32_t>(block[n]) << 16) | block[n + 1];
                std::memcpy(bytes + n * 2, &v, sizeof v);
            } else {
                const float f = SwapWordsToFloat(block[n], block[n + 1]);
                std::memcpy(bytes + n * 2, &f, sizeof f);
            }
        }
    }
    Rec rec;
    std::memcpy(&rec, bytes, sizeof rec);
    return rec;
}

// Record -> block: each 32-bit field of a run back into two registers, high word
// first; a NaN float becomes two zero registers.
template <size_t N, class Rec>
std::array<uint16_t, N> Encode(const Rec& rec, std::initializer_list<Run> runs) {
    static_assert(std::is_trivially_copyable_v<Rec> && sizeof(Rec) == N * 2);
    std::array<uint16_t, N> block{};
    std::memcpy(block.data(), &rec, sizeof rec);
    // Fields are read from the record, not from block, whose pairs the loop is overwriting.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&rec);
    for (const Run& run : runs) {
        for (int n = run.first; n + 1 < run.first + run.count; n += 2) {
            uint32_t v = 0;
            std::memcpy(&v, bytes + n * 2, sizeof v);
            // Tested for float runs only: an integer -1 has the bits 0xFFFFFFFF, which would also
            // pass as a NaN, and must go out unchanged.
            if (run.kind == Pair::Float && std::isnan(std::bit_cast<float>(v))) v = 0;
            block[n] = static_cast<uint16_t>(v >> 16);
            block[n + 1] = static_cast<uint16_t>(v & 0xFFFF);
        }
    }
    return block;
}

// Offsets from register 68.
constexpr std::initializer_list<Run> kProtectionRuns = {Floats(2, 2), Floats(6, 2), Ints(32, 2), Floats(34, 4),
                                                        Ints(38, 2)};
// Offsets from register 114.
constexpr std::initializer_list<Run> kComRuns = {Ints(12, 6)};
// Offsets from register 264.
constexpr std::initializer_list<Run> kDiagnosticRuns = {Floats(0, 18), Floats(20, 104)};
// Offsets from register 418.
constexpr std::initializer_list<Run> kRatioRuns = {Floats(2, 12)};

// The order is that of parameters[] in the diagnostic record: name i belongs to registers 284 + 2i
// and 285 + 2i, so motor_rpm, index 45, is at 374. A missing entry would leave a null pointer at
// the end.
const char* const kParameterNames[MOTOR_DIAGNOSTIC_PARAMETERS] = {
    "input_threshold", "freq_threshold", "mag_threshold", "nom_voltage", "nom_current", "normtol_pwf",
    "normtol_gain", "connection", "vbalance_threshold", "ibalance_threshold", "volt_mult", "curr_mult",
    "volt_min_mult", "curr_min_mult", "defvar", "levelsz", "dfclsize", "windowsize", "harmonsel_index",
    "harmonicFlag", "inthreshpsd", "levelszpsd", "residual_threshold", "update_iterations", "LockoutFlag",
    "nom_frequency", "nomfreq_threshold", "AutoLearnIterations", "AutoTestIterations", "Auto_Update_iterations",
    "subsampling_index", "minsstime", "vbthresh", "vrangethresh", "loadthresh", "linethrhigh", "linethrlow",
    "windowbackmultiplier", "windowreleasemultiplier", "winfreqlongmultiplier", "Newthresh[0]", "Newthresh[1]",
    "Newthresh[2]", "Newthresh[3]", "load_threshold", "motor_rpm", "sensor_calibration[0]",
    "sensor_calibration[1]", "sensor_calibration[2]", "sensor_calibration[3]", "sensor_calibration[4]",
    "sensor_calibration[5]",
};

}  // namespace

MotorProtectionSettingRecord SwapMotorProtectionSettingRecord(MotorProtectionSettingBlock block) {
    return Decode<MotorProtectionSettingRecord>(block, kProtectionRuns);
}
MotorProtectionSettingBlock SwapMotorProtectionSettingRecord(const MotorProtectionSettingRecord& record) {
    return Encode<MOTOR_PROTECTION_REGISTERS>(record, kProtectionRuns);
}

MotorComSettingRecord SwapMotorComSettingRecord(MotorComSettingBlock block) {
    return Decode<MotorComSettingRecord>(block, kComRuns);
}
MotorComSettingBlock SwapMotorComSettingRecord(const MotorComSettingRecord& record) {
    return Encode<MOTOR_COM_REGISTERS>(record, kComRuns);
}

// Offsets 18 and 19 lie between the two float runs, so motorConnection stays a raw pair, as do all
// registers from 388 on.
MotorDiagnosticSettingRecord SwapMotorDiagnosticSettingRecord(MotorDiagnosticSettingBlock block) {
    return Decode<MotorDiagnosticSettingRecord>(block, kDiagnosticRuns);
}
MotorDiagnosticSettingBlock SwapMotorDiagnosticSettingRecord(const MotorDiagnosticSettingRecord& record) {
    return Encode<MOTOR_DIAGNOSTIC_REGISTERS>(record, kDiagnosticRuns);
}

IndividualRatioRecord SwapIndividualRatioRecord(IndividualRatioBlock block) {
    return Decode<IndividualRatioRecord>(block, kRatioRuns);
}
IndividualRatioBlock SwapIndividualRatioRecord(const IndividualRatioRecord& record) {
    return Encode<MOTOR_INDIVIDUAL_RATIO_REGISTERS>(record, kRatioRuns);
}

MotorProtectionSettingRecord ReadMotorProtectionSetting(int device) {
    return SwapMotorProtectionSettingRecord(CopyBlock<MOTOR_PROTECTION_REGISTERS>(device, REG_MOTOR_PROTECTION));
}
MotorComSettingRecord ReadMotorComSetting(int device) {
    return SwapMotorComSettingRecord(CopyBlock<MOTOR_COM_REGISTERS>(device, REG_MOTOR_COM));
}
MotorDiagnosticSettingRecord ReadMotorDiagnosticSetting(int device) {
    return SwapMotorDiagnosticSettingRecord(CopyBlock<MOTOR_DIAGNOSTIC_REGISTERS>(device, REG_MOTOR_DIAGNOSTIC));
}
// These 14 registers are also the tail of the diagnostic block, where individualRatios holds them
// undecoded; here the ratios come out as floats.
IndividualRatioRecord ReadIndividualRatio(int device) {
    return SwapIndividualRatioRecord(
        CopyBlock<MOTOR_INDIVIDUAL_RATIO_REGISTERS>(device, REG_MOTOR_INDIVIDUAL_RATIO));
}

const char* MotorDiagnosticParameterName(int index) {
    return (index >= 0 && index < MOTOR_DIAGNOSTIC_PARAMETERS) ? kParameterNames[index] : "";
}

// Each cast keeps the low 8 bits: 0x0A01A8C0 gives 192, 168, 1, 10.
MotorIpv4 MotorIpFromValue(uint32_t value) {
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
            static_cast<uint8_t>(value >> 24)};
}

// Widening before the shift matters for d: from 128 up, shifted by 24, it would not fit a signed
// int.
uint32_t MotorIpToValue(const MotorIpv4& ip) {
    return static_cast<uint32_t>(ip.a) | static_cast<uint32_t>(ip.b) << 8 | static_cast<uint32_t>(ip.c) << 16 |
           static_cast<uint32_t>(ip.d) << 24;
}

std::array<uint16_t, 2> MotorIpRegisters(const MotorIpv4& ip) {
    return {static_cast<uint16_t>(ip.c + 256 * ip.d), static_cast<uint16_t>(ip.a + 256 * ip.b)};
}

std::string MotorIpText(uint32_t value) {
    const MotorIpv4 ip = MotorIpFromValue(value);
    return std::to_string(ip.a) + "." + std::to_string(ip.b) + "." + std::to_string(ip.c) + "." +
           std::to_string(ip.d);
}
