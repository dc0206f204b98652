/*
 * Converts the main setting record between the register image, a form with host-order 32-bit
 * fields and the byte order sent to the meter, and holds the field and default-text tables for its
 * page. Reading copies the registers and swaps the halves of the 32-bit fields; encoding undoes
 * that swap and then exchanges the bytes of every register. Reading returns a copy and leaves the
 * cache alone, so storing the result is up to the caller.
 */
#include "settings/MainSetting3100.h"

#include <utility>

#include "comm/ByteOrder.h"
#include "comm/DeviceState.h"
#include "settings/SettingChoices.h"

namespace orvi {

// Starts zero-filled as static storage. Index it through SettingCache3100Entry, which limits the
// device number first.
MainSetting3100Record SettingCache3100[MAX_DEVICE];

namespace {

using K = SettingKind;
using namespace s3100;
constexpr MissingOctet kZero = MissingOctet::Zero;

// Each entry claims its own word and the next, so entries must not repeat or overlap: a repeated
// one would be swapped twice and end up unswapped. Keep the list in step with the Unsigned32 and
// Scaled16In32 rows of kFields.
constexpr int kDwordOffsets[] = {PT1, PT2, CT1, SAG_LEVEL, SWELL_LEVEL};

// Members are positional, so the address rows spell out the values before kZero. Min Value and Max
// Value occur once for each AI input, and the word offset is what tells such rows apart.
const SettingField kFields[] = {
    {"orvi Type", ORVI_TYPE, K::Choice, &choices::kOrviType3100},
    {"Feeder Count", FEEDER_COUNT, K::Integer16},
    {"Frequency", FREQUENCY, K::Choice, &choices::kFrequency},
    {"Voltage Type", VOLTAGE_TYPE, K::Choice, &choices::kVoltageType3100},
    {"EXT.DI Count", EXT_DI, K::Integer16},
    {"EXT.DO Count", EXT_DO, K::Integer16},
    {"EXT.AI Count", EXT_AI, K::Integer16},
    {"DO Alarm", DO_ALARM, K::Choice, &choices::kDoAlarm},
    {"DO Reset", DO_RESET, K::Choice, &choices::kDoReset},
    {"DO Control", DO_CONTROL, K::Choice, &choices::kDoControl3100},
    {"Protocol", PROTOCOL, K::Choice, &choices::kProtocol},
    {"Modbus ID", MODBUS_ID, K::Integer16},
    {"IP Address", IP_ADDRESS, K::IPv4Pair, nullptr, 1, 0, 0, 0, kZero},
    {"Gateway", GATEWAY, K::IPv4Pair, nullptr, 1, 0, 0, 0, kZero},
    {"Subnet", SUBNET, K::IPv4Pair, nullptr, 1, 0, 0, 0, kZero},
    {"TCP port", TCP_PORT, K::Integer16},
    {"Mac Address", MAC_ADDRESS, K::IPv4Pair, nullptr, 1, 0, 0, 0, kZero},
    {"485 port", PORT_485, K::Choice, &choices::kPort485},
    {"485 baudrate", BAUD_485, K::Choice, &choices::kBaudRate485},
    {"EXT.ZCT Count", EXT_ZCT, K::Integer16},
    {"AI #1 Temp Select", AI1_TEMP_SELECT, K::Choice, &choices::kTempAiType},
    {"   Min Value", AI1_MIN, K::Signed16},
    {"   Max Value", AI1_MAX, K::Signed16},
    {"AI #2 Temp Select", AI2_TEMP_SELECT, K::Choice, &choices::kTempAiType},
    {"   Min Value", AI2_MIN, K::Signed16},
    {"   Max Value", AI2_MAX, K::Signed16},
    {"Alarm Level", ALARM_LEVEL, K::Scaled16, nullptr, 10, 1},
    {"1st PT ratio", PT1, K::Unsigned32},
    {"2nd PT ratio", PT2, K::Unsigned32},
    {"1st CT ratio", CT1, K::Unsigned32},
    {"Sag   Level", SAG_LEVEL, K::Scaled16In32, nullptr, 10, 1},
    {"Swell Level", SWELL_LEVEL, K::Scaled16In32, nullptr, 10, 1},
    {"Sag   Period", SAG_PERIOD, K::Integer16},
    {"Swell Period", SWELL_PERIOD, K::Integer16},
    {"Deadband", DEADBAND, K::Scaled16, nullptr, 10, 1},
    {"Starting Current", STARTING_CURRENT, K::Scaled16, nullptr, 100, 2},
    {"PF Sign", PF_SIGN, K::Choice, &choices::kPfSign},
    {"VA Type", VA_TYPE, K::Choice, &choices::kVaType},
    {"Incoming Mode", INCOMING_MODE, K::Choice, &choices::kIncomingMode3100},
    {"Target Power", TARGET_POWER, K::Integer16},
    {"Demand Time", DEMAND_TIME, K::Choice, &choices::kDemandTime},
    {"Alarm Level #1", DEMAND_ALARM_1, K::Integer16},
    {"Alarm Level #2", DEMAND_ALARM_2, K::Integer16},
    {"Alarm Level #3", DEMAND_ALARM_3, K::Integer16},
    {"Overcurrent Delay Time", OC_DELAY, K::Integer16},
};

// Tied to kFields by label text alone and listed in another order, so leading and inner spaces
// must match exactly. Min Value and Max Value have one entry here for two rows there.
const SettingDefaultText kDefaults[] = {
    {"orvi Type", "18Ch"}, {"Feeder Count", "99"}, {"Frequency", "60Hz"}, {"Voltage Type", "3P4w"},
    {"EXT.DI Count", "0"}, {"EXT.DO Count", "0"}, {"EXT.AI Count", "0"}, {"EXT.ZCT Count", "0"},
    {"DO Alarm", "not used"}, {"DO Reset", "Status Change"}, {"DO Control", "Internal(orvi)"},
    {"PF Sign", "IEC"}, {"VA Type", "rms"}, {"AI #1 Temp Select", "NTC"}, {"AI #2 Temp Select", "NTC"},
    {"   Min Value", "0"}, {"   Max Value", "0"}, {"Alarm Level", "45"}, {"Protocol", "standard"},
    {"485 port", "not used"}, {"485 baudrate", "9600"}, {"Modbus ID", "1"}, {"TCP port", "502"},
    {"IP Address", "192.168.  7. 74"}, {"Gateway", "192.168.  7.  1"}, {"Subnet", "255.255.255.  0"},
    {"Mac Address", " 15.  2.  5.  1"}, {"1st PT ratio", "220"}, {"2nd PT ratio", "5"}, {"1st CT ratio", "220"},
    {"Incoming Mode", "Measurement"}, {"Sag   Level", "180.0"}, {"Sag   Period", "120"},
    {"Swell Level", "240.0"}, {"Swell Period", "120"}, {"Starting Current", "0.1"}, {"Deadband", "0.0"},
    {"Overcurrent Delay Time", "5"}, {"Target Power", "0"}, {"Demand Time", "15"}, {"Alarm Level #1", "80"},
    {"Alarm Level #2", "90"}, {"Alarm Level #3", "100"},
};

}  // namespace

std::span<const int> MainSetting3100DwordOffsets() { return kDwordOffsets; }

MainSetting3100Record Decode3100MainSetting(MainSetting3100Record record) {
    // An image pair 0x0001, 0x1170 becomes 0x1170, 0x0001, which a little-endian host reads as the
    // integer 70000. The parameter is a copy, so the caller's record stays unchanged.
    for (int off : kDwordOffsets) std::swap(record[static_cast<size_t>(off)], record[static_cast<size_t>(off) + 1]);
    return record;
}

MainSetting3100Record Encode3100MainSetting(MainSetting3100Record record) {
    // Decoding a second time restores high word first. The input must be in decoded form, or its
    // 32-bit fields would leave low word first. For 70000 the words go from 0x1170, 0x0001 to
    // 0x0001, 0x1170, and the loop below makes them 0x0100, 0x7011.
    record = Decode3100MainSetting(record);
    for (uint16_t& w : record) w = SwapWord(w);
    return record;
}

// Hands out a reference, so a write with an out-of-range device number lands in the entry the
// clamp picks.
MainSetting3100Record& SettingCache3100Entry(int device) { return SettingCache3100[ClampDeviceIndex(device)]; }

MainSetting3100Record Read3100MainSetting(int device) {
    return Decode3100MainSetting(CopyBlock<SETTING_3100_MAIN_REGS>(ClampDeviceIndex(device), REG_3100_SETTING_MAIN));
}

std::span<const SettingField> Setting3100Fields() { return kFields; }
std::span<const SettingDefaultText> Setting3100DefaultTexts() { return kDefaults; }

}  // namespace orvi
