/*
 * Moves feeder settings between the register image and the records that callers edit. A 3500/3512
 * record is copied as one block and its 32-bit target demand is then rebuilt from two registers,
 * while a 3600 record keeps the image layout and is read through word and float accessors. The
 * Read and Write functions check the feeder number, clamp the device index and then touch the
 * image. Preparing a 3600 record for sending is a separate step that leaves the record unchanged.
 */
#include "settings/FeederSettingRecords.h"

#include <bit>
#include <cstdio>
#include <cstring>

#include "comm/ByteOrder.h"
#include "comm/DeviceState.h"
#include "settings/SettingBlock3600.h"

namespace orvi {

namespace {
constexpr int kTargetDemand = 10;
// First register of each two-register float. The wire encoder walks this list, so a float left out
// of it would get the plain byte swap without the handling of values that are not numbers.
constexpr int k3600Floats[] = {FeederSetting3600Record::CT_PRIMARY, FeederSetting3600Record::STARTING_CURRENT,
                               FeederSetting3600Record::TRIP_LEVEL, FeederSetting3600Record::TARGET_DEMAND,
                               FeederSetting3600Record::RATED_CURRENT, FeederSetting3600Record::TRIP_IG_LEVEL};

constexpr const char* kWiring3500[] = {"not used", "1P2w R/1P3w RN/3P3w RS", "1P2w S/1P3w RS/3P3w TR",
                                       "1P2w T/1P3w SN/3P3w ST", "3P3w(2CT)", "3P4w", "ZCT", "3P3w(3CT)",
                                       "1P3w(2CT)", "ZCT A", "ZCT B", "ZCT C"};
constexpr const char* kCtSecondary3500[] = {"100mA/333mV", "5A(50/100mA)", "10mA", "5A(JC10F)"};
constexpr const char* kTurns[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
// Paired by position with kTurns, so that picking "3" stores 3 and not its list position 2.
constexpr int kTurnNumbers[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
constexpr const char* kDemandAlarm[] = {"0:not used", "1:Internal DO use", "2:External DO use"};
constexpr const char* kCtType3500[] = {"Ring CT", "Clamp CT(mA)", "Rogowski Coil", "Clamp CT(mV)"};
constexpr const char* kWireLength[] = {"10m", "50m", "100m"};
constexpr const char* kDirection[] = {"+", "-"};
// The order must match kFeederChannels3600: entry 7, "1P3w(2CT)", has mask 5, binary 101, which
// means channels #1 and #3. The 3500 list has "ZCT" at 6, so the two lists are not interchangeable
// from there on.
constexpr const char* kWiring3600[] = {"not used", "1P2w R/1P3w RN/3P3w RS", "1P2w S/1P3w RS/3P3w TR",
                                       "1P2w T/1P3w SN/3P3w ST", "3P3w(2CT)", "3P4w", "3P3w(3CT)", "1P3w(2CT)"};
// Differs in order from the 3500 list: "Rogowski Coil" is entry 3 here and entry 2 there.
constexpr const char* kCtType3600[] = {"Ring CT", "Clamp CT(mA)", "Clamp CT(mV)", "Rogowski Coil"};
constexpr const char* kCtSecondary3600[] = {"100mA", "5A"};

bool ValidFeeder(int feeder, int count) { return feeder >= 0 && feeder < count; }
}  // namespace

// 1P2w, ZCT and 1P3w use #1; 3P3w(2CT) #1 and #3; 3P4w and 3P3w(3CT) all three.
const std::array<uint8_t, 12> kFeederChannels3100{0, 1, 1, 1, 5, 7, 1, 7, 1, 1, 1, 1};
// 1P2w uses #1; 3P3w(2CT) and 1P3w(2CT) #1 and #3; 3P4w and 3P3w(3CT) all three.
const std::array<uint8_t, 8> kFeederChannels3600{0, 1, 1, 1, 5, 7, 7, 5};

namespace choices {
const ChoiceList kFeederWiring3500{kWiring3500};
const ChoiceList kFeederCtSecondary3500{kCtSecondary3500};
const ChoiceList kFeederTurns{kTurns};
const ChoiceList kFeederTurnNumbers{kTurns, kTurnNumbers};
const ChoiceList kFeederDemandAlarm3500{kDemandAlarm};
const ChoiceList kFeederCtType3500{kCtType3500};
const ChoiceList kFeederWireLength{kWireLength};
const ChoiceList kFeederDirection{kDirection};
const ChoiceList kFeederWiring3600{kWiring3600};
const ChoiceList kFeederCtType3600{kCtType3600};
const ChoiceList kFeederCtSecondary3600{kCtSecondary3600};
}  // namespace choices

FeederSetting3500Record DecodeFeederSetting3500(const FeederSetting3500Block& registers) {
    FeederSetting3500Block words = registers;
    std::swap(words[kTargetDemand], words[kTargetDemand + 1]);
    FeederSetting3500Record record;
    // A plain copy works because the record's fields follow the register order and its size is
    // asserted to be exactly 20 registers.
    std::memcpy(&record, words.data(), sizeof record);
    // Built by shifting from the untouched input, high word first: registers 1 and 34464 give 1 *
    // 65536 + 34464 = 100000.
    record.targetDemand = static_cast<uint32_t>(registers[kTargetDemand]) << 16 | registers[kTargetDemand + 1];
    return record;
}

FeederSetting3500Block EncodeFeederSetting3500(const FeederSetting3500Record& record) {
    FeederSetting3500Block words;
    std::memcpy(words.data(), &record, sizeof record);
    // The block copy leaves the demand in host order, so both its words are overwritten
    // afterwards: 100000 becomes 1 and 34464.
    words[kTargetDemand] = static_cast<uint16_t>(record.targetDemand >> 16);
    words[kTargetDemand + 1] = static_cast<uint16_t>(record.targetDemand & 0xFFFF);
    return words;
}

FeederSetting3500Record ReadFeederSetting3500(int device, int feeder) {
    // Feeder 53 starts at 20240 + 20 * 53 = 21300; feeder 54 would start at 21320, just past the
    // table, so it gets a zeroed record and the image is not read.
    if (!ValidFeeder(feeder, FEEDER_3500_SETTING_COUNT)) return DecodeFeederSetting3500({});
    return DecodeFeederSetting3500(
        CopyBlock<FEEDER_3500_SETTING_REGS>(ClampDeviceIndex(device), FeederSetting3500FirstRegister(feeder)));
}

void WriteFeederSetting3500(int device, int feeder, const FeederSetting3500Record& record) {
    // A feeder out of range is dropped silently; the caller gets no sign of it.
    if (!ValidFeeder(feeder, FEEDER_3500_SETTING_COUNT)) return;
    const auto words = EncodeFeederSetting3500(record);
    StoreRegisters(ClampDeviceIndex(device), FeederSetting3500FirstRegister(feeder), words.data(),
                   FEEDER_3500_SETTING_REGS);
}

std::string FeederChannelText(int channel, int maxChannel) {
    if (channel < 1 || channel > maxChannel) return "None";
    char buffer[16];
    // Channels count from 1 and come in groups of three: channel 5 gives 4 / 3 + 1 = 2 and 4 % 3 +
    // 1 = 2, so "02-2"; channel 54 gives "18-3".
    std::snprintf(buffer, sizeof buffer, "%02d-%d", (channel - 1) / 3 + 1, (channel - 1) % 3 + 1);
    return buffer;
}

uint16_t FeederSetting3600Record::Word(int offset) const { return RecordWord(regs, offset); }
void FeederSetting3600Record::SetWord(int offset, uint16_t value) { SetRecordWord(regs, offset, value); }
// Reinterprets the 32 bits without converting the number, so every bit pattern survives a read.
float FeederSetting3600Record::Float(int offset) const { return std::bit_cast<float>(RecordDword(regs, offset)); }
void FeederSetting3600Record::SetFloat(int offset, float value) {
    SetRecordDword(regs, offset, std::bit_cast<uint32_t>(value));
}

FeederSetting3600Record ReadFeederSetting3600(int device, int feeder) {
    FeederSetting3600Record record;
    // For a feeder out of range the record keeps its zero-initialised registers.
    if (ValidFeeder(feeder, FEEDER_3600_SETTING_COUNT))
        record.regs = CopyBlock<FEEDER_3600_SETTING_REGS>(ClampDeviceIndex(device), FeederSetting3600FirstRegister(feeder));
    return record;
}

void WriteFeederSetting3600(int device, int feeder, const FeederSetting3600Record& record) {
    if (!ValidFeeder(feeder, FEEDER_3600_SETTING_COUNT)) return;
    StoreRegisters(ClampDeviceIndex(device), FeederSetting3600FirstRegister(feeder), record.regs.data(),
                   FEEDER_3600_SETTING_REGS);
}

FeederSetting3600Block Encode3600FeederRecord(const FeederSetting3600Record& record) {
    FeederSetting3600Block wire;
    // Swaps every register first, floats included; the next loop then overwrites the float pairs
    // from the original registers, so the two loops must stay in this order.
    for (size_t i = 0; i < wire.size(); ++i) wire[i] = SwapWord(record.regs[i]);
    for (int off : k3600Floats) EncodeLowWordFirstFloat(wire, record.regs, off);
    return wire;
}

}  // namespace orvi
