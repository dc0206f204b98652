#include "motor/ProtectionRows.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "comm/ByteOrder.h"
#include "motor/MotorSetupRows.h"
#include "motor/MotorValueRange.h"
#include "settings/SettingText.h"
#include "platform/Formatting.h"

namespace {

using K = ProtRowKind;

constexpr std::span<const char* const> kFreq{kMotorFrequencyTexts};
constexpr std::span<const char* const> kTcc{kMotorTccCurveTexts};
constexpr std::span<const char* const> kReset{kMotorResetTypeTexts};
constexpr std::span<const char* const> kEnable{kMotorEnableTexts};

const ProtectionRow kBasicRows[PROTECTION_GRID_ROWS - 1] = {
    {"Frequency", "", K::Choice, 69, 0, 0, kFreq},
    {"TCC", "", K::Choice, 72, 0, 0, kTcc},
    {"CT ratio", "", K::Float, 70, 0, 2},
    {"PT ratio", "", K::Float, 74, 0, 1},
    {"Class", "", K::Class, 99},
    {"Time to Run", "Hour   ", K::U16, 92},
    {"Reset Type", "", K::Choice, 93, 0, 0, kReset},
    {"Restart Limit", "", K::U16, 95},
    {"AutoResetTime", "sec", K::AutoReset, 100},
    {"Fail Safe", "", K::Bit, 73, 0, 0, kEnable},
    {"Current Reverse Phase", "", K::Bit, 73, 0, 1, kEnable},
    {"Voltage Reverse Phase", "", K::Bit, 73, 0, 2, kEnable},
    {"AlerMode #1", "", K::Bit, 94, 0, 0, kEnable},
    {"AlerMode #2", "", K::Bit, 94, 0, 1, kEnable},
    {"AlerMode #3", "", K::Bit, 94, 0, 2, kEnable},
    {"Min Opr Voltage", "", K::U16, 112},
    {"Min Opr Current", "", K::Hundredths, 113},
    {"Use Individual PT", "", K::RatioSwitch, 418, 0, 0, kEnable},
    {"PT Ratio(R)", "", K::RatioFloat, 420},
    {"PT Ratio(S)", "", K::RatioFloat, 422},
    {"PT Ratio(T)", "", K::RatioFloat, 424},
    {"Use Individual CT", "", K::RatioSwitch, 419, 0, 0, kEnable},
    {"CT Ratio(R)", "", K::RatioFloat, 426},
    {"CT Ratio(S)", "", K::RatioFloat, 428},
    {"CT Ratio(T)", "", K::RatioFloat, 430},
};

const ProtectionRow kProtectRows[PROTECTION_GRID_ROWS - 1] = {
    {"OverCurrent", "", K::Bit, 73, 0, 9, kEnable},
    {"OverCurrent Threshold", "A", K::Float, 102, 0, 1},
    {"OverCurrent Duration", "sec         ", K::Duration, 76, 82},
    {"UnderCurrent", "", K::Bit, 73, 0, 5, kEnable},
    {"UnderCurrent Threshold", "A", K::Float, 104, 0, 1},
    {"UnderCurrent Duration", "sec", K::Duration, 78, 84},
    {"Stall", "", K::Bit, 73, 0, 6, kEnable},
    {"Stall Threshold", "xOC", K::Tenths, 97},
    {"Stall Duration", "sec", K::Duration, 80, 86},
    {"Jam", "", K::Bit, 73, 0, 7, kEnable},
    {"Jam Threshold", "xOC", K::Tenths, 98},
    {"Jam Duration", "sec", K::Duration, 79, 85},
    {"GroundFault", "", K::Bit, 73, 0, 8, kEnable},
    {"GroundFault Threshold", "mA", K::I32, 106},
    {"GroundFault Duration", "sec", K::Thousandths, 90},
    {"GroundFault Delay Time", "sec", K::Thousandths, 91},
    {"GroundFault Alarm Threshold", "mA", K::U16, 110},
    {"Unbalance", "", K::Bit, 73, 0, 10, kEnable},
    {"Unbalance Threshold", "%", K::U16, 96},
    {"Unbalance Duration", "sec", K::Duration, 81, 87},
    {"Current Phase Loss", "", K::Bit, 73, 0, 3, kEnable},
    {"Current Phase Loss Duration", "sec", K::Duration, 108, 88},
    {"Voltage PhaseLoss", "", K::Bit, 73, 0, 4, kEnable},
    {"Voltage PhaseLoss Duration", "sec", K::Duration, 109, 89},
    {"Delay Time", "sec", K::Duration, 77, 83},
};

// Fields of a record by register offset. The record mirrors its block, so a
// 32-bit field starts at its first register.
template <class Rec>
unsigned char* At(Rec& rec, int offset, size_t size) {
    static_assert(std::is_trivially_copyable_v<Rec>);
    if (offset < 0 || static_cast<size_t>(offset) * 2 + size > sizeof(Rec)) return nullptr;
    return reinterpret_cast<unsigned char*>(&rec) + offset * 2;
}

template <class T, class Rec>
T Get(const Rec& rec, int offset) {
    T v{};
    if (auto* p = At(const_cast<Rec&>(rec), offset, sizeof v)) std::memcpy(&v, p, sizeof v);
    return v;
}

template <class T, class Rec>
void Set(Rec& rec, int offset, T v) {
    if (auto* p = At(rec, offset, sizeof v)) std::memcpy(p, &v, sizeof v);
}

constexpr int P(int reg) { return reg - REG_MOTOR_PROTECTION; }
constexpr int R(int reg) { return reg - REG_MOTOR_INDIVIDUAL_RATIO; }

uint16_t Low16(int32_t v) { return static_cast<uint16_t>(static_cast<uint32_t>(v) & 0xFFFF); }

std::string Fixed(double v, int decimals) { return orvi::FormatFixed(v, decimals); }

std::string ChoiceText(std::span<const char* const> list, uint16_t index) {
    if (list.empty()) return {};
    return index < list.size() ? list[index] : list[0];
}

uint16_t ChoiceIndex(std::span<const char* const> list, std::string_view text) {
    for (size_t i = 0; i < list.size(); ++i)
        if (text == list[i]) return static_cast<uint16_t>(i);
    return 0;
}

const int kDependOver[] = {2, 3};
const int kDependUnder[] = {5, 6};
const int kDependStall[] = {8, 9};
const int kDependJam[] = {11, 12};
const int kDependGround[] = {14, 15, 16};
const int kDependUnbalance[] = {19, 20};
const int kDependCurrentLoss[] = {22};
const int kDependVoltageLoss[] = {24};

}  // namespace

const ProtectionRow* ProtectionRowAt(ProtectionGrid grid, int row) {
    if (row < 1 || row >= PROTECTION_GRID_ROWS) return nullptr;
    return grid == ProtectionGrid::Basic ? &kBasicRows[row - 1] : &kProtectRows[row - 1];
}

bool IsEnableRow(const ProtectionRow& row) { return row.kind == K::Bit || row.kind == K::RatioSwitch; }

int MotorFirmwareNumber(uint16_t reg59) { return (reg59 >> 8) * 100 + (reg59 & 0xFF); }

bool DurationsInTenths(uint16_t reg59) { return (reg59 >> 8) >= 1 && (reg59 & 0xFF) >= 22; }

std::string ProtectionValueText(const ProtectionRow& row, const MotorProtectionSettingRecord& prot,
                                const IndividualRatioRecord& ratio, bool tenths) {
    switch (row.kind) {
    case K::Choice:
        return ChoiceText(row.choices, Get<uint16_t>(prot, P(row.reg)));
    case K::Float:
        return Fixed(Get<float>(prot, P(row.reg)), row.param);
    case K::Class: {
        const uint16_t v = Get<uint16_t>(prot, P(row.reg));
        return orvi::IntText(v <= 30 ? v : 0);
    }
    case K::U16:
        return orvi::IntText(Get<uint16_t>(prot, P(row.reg)));
    case K::AutoReset:
        return Fixed((Get<int32_t>(prot, P(row.reg)) / 100) / 10.0, 1);
    case K::Bit:
        return (Get<uint16_t>(prot, P(row.reg)) >> row.param) & 1 ? "Enable" : "Disable";
    case K::Hundredths:
        return Fixed(Get<uint16_t>(prot, P(row.reg)) / 100.0, 2);
    case K::Tenths:
        return Fixed(Get<uint16_t>(prot, P(row.reg)) / 10.0, 1);
    case K::Duration:
        return tenths ? Fixed(Get<uint16_t>(prot, P(row.reg)) / 10.0, 1)
                      : Fixed(Get<uint16_t>(prot, P(row.reg2)) / 1000.0, 1);
    case K::I32:
        return orvi::IntText(Get<int32_t>(prot, P(row.reg)));
    case K::Thousandths:
        return Fixed(Get<uint16_t>(prot, P(row.reg)) / 1000.0, 3);
    case K::RatioSwitch:
        return ChoiceText(row.choices, Get<uint16_t>(ratio, R(row.reg)));
    case K::RatioFloat:
        return Fixed(Get<float>(ratio, R(row.reg)), 2);
    }
    return {};
}

std::string ProtectionTextError(const ProtectionRow& row, std::string_view text) {
    using motor::ValueRange;
    switch (row.kind) {
    case K::Choice:
    case K::Bit:
    case K::RatioSwitch:
        return {};
    case K::Float:
    case K::RatioFloat:
        return motor::RangeError(row.name, row.unit, ValueRange::Single(), text);
    case K::Class:
        return motor::RangeError(row.name, row.unit, ValueRange::Whole(0, 30), text);
    case K::U16:
        return motor::RangeError(row.name, row.unit, ValueRange::Whole(0, 65535), text);
    case K::I32:
        return motor::RangeError(row.name, row.unit, ValueRange::Whole(INT32_MIN, INT32_MAX), text);
    case K::AutoReset:
        return motor::RangeError(row.name, row.unit, ValueRange::Scaled(1000, INT32_MIN, INT32_MAX), text);
    case K::Hundredths:
        return motor::RangeError(row.name, row.unit, ValueRange::Scaled(100, 0, 65535), text);
    case K::Tenths:
        return motor::RangeError(row.name, row.unit, ValueRange::Scaled(10, 0, 65535), text);
    case K::Thousandths:
    case K::Duration:  // tenths and thousandths of the same time: the thousandths bound both
        return motor::RangeError(row.name, row.unit, ValueRange::Scaled(1000, 0, 65535), text);
    }
    return {};
}

bool ApplyProtectionText(const ProtectionRow& row, std::string_view text, MotorProtectionSettingRecord& prot,
                         IndividualRatioRecord& ratio, std::string* error) {
    const std::string refused = ProtectionTextError(row, text);
    if (!refused.empty()) {
        if (error != nullptr) *error = refused;
        return false;
    }
    switch (row.kind) {
    case K::Choice:
        Set<uint16_t>(prot, P(row.reg), ChoiceIndex(row.choices, text));
        break;
    case K::Float:
        Set<float>(prot, P(row.reg), static_cast<float>(orvi::ParseRealText(text)));
        break;
    case K::Class:
    case K::U16:
        Set<uint16_t>(prot, P(row.reg), Low16(orvi::ParseIntText(text)));
        break;
    case K::AutoReset:
        Set<int32_t>(prot, P(row.reg), orvi::ParseScaledText(text, 1000));
        break;
    case K::Bit: {
        uint16_t v = Get<uint16_t>(prot, P(row.reg));
        if (row.reg == 94) v &= 0x0007;
        const auto bit = static_cast<uint16_t>(1u << row.param);
        v = text == "Enable" ? static_cast<uint16_t>(v | bit) : static_cast<uint16_t>(v & ~bit);
        Set<uint16_t>(prot, P(row.reg), v);
        break;
    }
    case K::Hundredths:
        Set<uint16_t>(prot, P(row.reg), Low16(orvi::ParseScaledText(text, 100)));
        break;
    case K::Tenths:
        Set<uint16_t>(prot, P(row.reg), Low16(orvi::ParseScaledText(text, 10)));
        break;
    case K::Duration:
        Set<uint16_t>(prot, P(row.reg), Low16(orvi::ParseScaledText(text, 10)));
        Set<uint16_t>(prot, P(row.reg2), Low16(orvi::ParseScaledText(text, 1000)));
        break;
    case K::I32:
        Set<int32_t>(prot, P(row.reg), orvi::ParseIntText(text));
        break;
    case K::Thousandths:
        Set<uint16_t>(prot, P(row.reg), Low16(orvi::ParseScaledText(text, 1000)));
        break;
    case K::RatioSwitch:
        Set<uint16_t>(ratio, R(row.reg), ChoiceIndex(row.choices, text));
        break;
    case K::RatioFloat:
        Set<float>(ratio, R(row.reg), static_cast<float>(orvi::ParseRealText(text)));
        break;
    }
    return true;
}

std::span<const int> ProtectDependants(int switchRow) {
    switch (switchRow) {
    case 1: return kDependOver;
    case 4: return kDependUnder;
    case 7: return kDependStall;
    case 10: return kDependJam;
    case 13: return kDependGround;
    case 18: return kDependUnbalance;
    case 21: return kDependCurrentLoss;
    case 23: return kDependVoltageLoss;
    default: return {};
    }
}

std::vector<orvi::SettingRequest> ProtectionReadRequests(int firmwareNumber) {
    std::vector<orvi::SettingRequest> out{{CMD_READ_HOLDING, REG_MOTOR_PROTECTION + 1,
                                           MOTOR_PROTECTION_REGISTERS - 1, EVT_NONE, PROTECTION_TAG}};
    if (firmwareNumber >= FIRMWARE_INDIVIDUAL_RATIO) out.push_back(ProtectionRatioReadRequest());
    return out;
}

orvi::SettingRequest ProtectionRatioReadRequest() {
    return {CMD_READ_HOLDING, REG_MOTOR_INDIVIDUAL_RATIO, MOTOR_INDIVIDUAL_RATIO_REGISTERS, EVT_NONE,
            PROTECTION_RATIO_TAG};
}

ProtectionWire ProtectionWireWords(const MotorProtectionSettingRecord& prot,
                                   const IndividualRatioRecord& ratio) {
    ProtectionWire wire;
    const MotorProtectionSettingBlock block = SwapMotorProtectionSettingRecord(prot);
    for (int i = 1; i < MOTOR_PROTECTION_REGISTERS; ++i)
        wire.protection[static_cast<size_t>(i - 1)] = SwapWord(block[i]);
    const IndividualRatioBlock rb = SwapIndividualRatioRecord(ratio);
    for (int i = 0; i < MOTOR_INDIVIDUAL_RATIO_REGISTERS; ++i)
        wire.ratio[static_cast<size_t>(i)] = SwapWord(rb[i]);
    return wire;
}

std::vector<orvi::SettingRequest> ProtectionWriteRequests(const ProtectionWire& wire, int firmwareNumber,
                                                          bool withRatio) {
    std::vector<orvi::SettingRequest> out{{CMD_WRITE_MULTI, REG_MOTOR_PROTECTION + 1,
                                           MOTOR_PROTECTION_REGISTERS - 1, EVT_CONTROL, 0,
                                           wire.protection.data()}};
    if (withRatio && firmwareNumber >= FIRMWARE_INDIVIDUAL_RATIO)
        out.push_back({CMD_WRITE_MULTI, REG_MOTOR_INDIVIDUAL_RATIO, MOTOR_INDIVIDUAL_RATIO_REGISTERS,
                       EVT_NONE, 0, wire.ratio.data()});
    return out;
}
