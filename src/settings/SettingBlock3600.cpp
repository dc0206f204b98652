/*
 * Keeps both parts of the block in register image order in the caches, with no decode step, since
 * 32-bit values already have their low half first. Loading fills both caches of a device; encoding
 * works on copies, exchanging the bytes of every register and, in the configuration part, sending
 * floats that are not a number as 0. A separate conversion turns the device's clock into a
 * FILETIME.
 */
#include "settings/SettingBlock3600.h"

#include <bit>
#include <cmath>

#include "comm/ByteOrder.h"
#include "comm/DeviceState.h"
#include "settings/SettingChoices.h"

namespace orvi {

SettingBlock3600Main SettingCache3600Main[MAX_DEVICE];
SettingBlock3600Config SettingCache3600Config[MAX_DEVICE];

namespace {

using K = SettingKind;
using namespace s3600;
constexpr int kText = SETTING_3600_TEXT_REGS * 2;

// Two words each, matching the Float rows of kConfigFields. A float left out here would still get
// its bytes exchanged, but a NaN in it would go out as a NaN.
constexpr int kConfigFloats[] = {DEADBAND, NOLOAD_FREQ, NOLOAD_VOLT, NOMINAL_VOLT, NOMINAL_TEMP};

// Offsets count from register 20014. The label Device ID stands for two fields, the Modbus one at
// word 1 and the cloud one at word 50, so a label alone does not identify a row.
const SettingField kMainFields[] = {
    {"Modbus Protocol", PROTOCOL, K::Choice, &choices::kProtocol},
    {"Device ID", MODBUS_ID, K::Integer16},
    {"Modbus TCP Port", TCP_PORT, K::Integer16},
    {"485 Port", PORT_485, K::Choice, &choices::kPort485},
    {"485 Buaudrate", BAUD_485, K::Choice, &choices::kBaudRate485},
    {"DHCP Enabled", DHCP, K::Choice, &choices::kNotUsedUsed},
    {"  IP Address", IP_ADDRESS, K::IPv4Quad},
    {"  Gateway", GATEWAY, K::IPv4Quad},
    {"  SubnetMask", SUBNET, K::IPv4Quad},
    {"  DNS 1", DNS1, K::IPv4Quad},
    {"  DNS 2", DNS2, K::IPv4Quad},
    {"SNTP USE", SNTP_USE, K::Choice, &choices::kNotUsedUsed},
    {"  SNTP Timezone", SNTP_TIMEZONE, K::SignedChoice, &choices::kTimeZone},
    {"  SNTP IP", SNTP_IP, K::IPv4Quad},
    {"  Server Domain Name", SNTP_NAME, K::Text, nullptr, 1, 0, kText},
    {"SITE ID", SITE_ID, K::Signed32},
    {"Device ID", CLOUD_DEVICE_ID, K::Signed32},
    {"Sampling Period(ms)", SAMPLING_PERIOD, K::Integer16},
    {"Device Name", DEVICE_NAME, K::Text, nullptr, 1, 0, kText},
    {"Cloud 1 Use", CLOUD1_USE, K::Choice, &choices::kCloudUse},
    {"Cloud 1 Port", CLOUD1_PORT, K::Integer16},
    {"Cloud 1 IP", CLOUD1_IP, K::IPv4Quad},
    {"Cloud 1 HostName", CLOUD1_NAME, K::Text, nullptr, 1, 0, kText},
    {"Cloud 2 Use", CLOUD2_USE, K::Choice, &choices::kCloudUse},
    {"Cloud 2 Port", CLOUD2_PORT, K::Integer16},
    {"Cloud 2 IP", CLOUD2_IP, K::IPv4Quad},
    {"Cloud 2 HostName", CLOUD2_NAME, K::Text, nullptr, 1, 0, kText},
    {"Data Update Preiod", DATA_UPDATE, K::Choice, &choices::kDataUpdate3600},
};

// Offsets count from register 20142 and belong to the configuration cache: word 0 is FREQUENCY
// here but PROTOCOL in the main part.
const SettingField kConfigFields[] = {
    {"Frequency", FREQUENCY, K::Choice, &choices::kFrequency},
    {"Wiring Mode", WIRING_MODE, K::Choice, &choices::kWiringMode3600},
    {"Feeder Count", FEEDER_COUNT, K::Integer16, nullptr, 1, 0, 0, SETTING_3600_MAX_FEEDERS,
     MissingOctet::RepeatRest, SettingRule::Count},
    {"PF Sign", PF_SIGN, K::Choice, &choices::kPfSign},
    {"PT 1", PT1, K::Signed32, nullptr, 1, 0, 0, 0, MissingOctet::RepeatRest, SettingRule::Ratio},
    {"PT 2", PT2, K::Signed32, nullptr, 1, 0, 0, 0, MissingOctet::RepeatRest, SettingRule::Ratio},
    {"VA Type", VA_TYPE, K::Choice, &choices::kVaType},
    {"Sag Enable", SAG_ENABLE, K::Choice, &choices::kEnable3600},
    {"Sag Level(%)", SAG_LEVEL, K::Integer16},
    {"Sag Cycle(1/2 cycle)", SAG_DURATION, K::Integer16},
    {"Swell Enable", SWELL_ENABLE, K::Choice, &choices::kEnable3600},
    {"Swell Level(%)", SWELL_LEVEL, K::Integer16},
    {"Swell Cycle(1/2 cycle)", SWELL_DURATION, K::Integer16},
    {"Deadband", DEADBAND, K::Float, nullptr, 1, 2},
    {"OC Cycle", OC_CYCLE, K::Integer16},
    {"Demand Time", DEMAND_TIME, K::Integer16},
    {"Noload Time", NOLOAD_TIME, K::Integer16},
    {"Noload Freq", NOLOAD_FREQ, K::Float, nullptr, 1, 2},
    {"Noload Volt", NOLOAD_VOLT, K::Float, nullptr, 1, 2},
    {"Nominal Volt", NOMINAL_VOLT, K::Float, nullptr, 1, 2},
    {"Nominal Temp", NOMINAL_TEMP, K::Float, nullptr, 1, 2},
    {"Do Select", DO_SELECT, K::Choice, &choices::kDoSelect3600},
    {"Do Reset", DO_RESET, K::Choice, &choices::kDoReset},
};

template <size_t N>
std::array<uint16_t, N> SwapEveryRegister(std::array<uint16_t, N> block) {
    for (uint16_t& w : block) w = SwapWord(w);
    return block;
}

}  // namespace

SettingBlock3600Main& SettingCache3600MainEntry(int device) { return SettingCache3600Main[ClampDeviceIndex(device)]; }
SettingBlock3600Config& SettingCache3600ConfigEntry(int device) {
    return SettingCache3600Config[ClampDeviceIndex(device)];
}

void Load3600SettingCaches(int device) {
    // Both caches are indexed directly below, so the number has to be limited first.
    device = ClampDeviceIndex(device);
    CopyRegisters(device, REG_3600_SETTING_MAIN, SETTING_3600_MAIN_READ_REGS, SettingCache3600Main[device].data());
    CopyRegisters(device, REG_3600_SETTING_CONFIG, SETTING_3600_CONFIG_REGS, SettingCache3600Config[device].data());
}

// A second call on the same field restores it.
void SwapTextBytes(std::span<uint16_t, SETTING_3600_TEXT_REGS> text) {
    for (uint16_t& w : text) w = SwapWord(w);
}

void EncodeLowWordFirstFloat(std::span<uint16_t> wire, std::span<const uint16_t> image, int offset) {
    // Arguments that do not fit leave wire as it was. The sign is tested before the cast, which
    // would turn a negative offset into a huge one. With an image of 38 words the last accepted
    // offset is 36.
    if (offset < 0 || static_cast<size_t>(offset) + 2 > image.size() || image.size() > wire.size()) return;
    const float value = std::bit_cast<float>(RecordDword(image, offset));
    const size_t i = static_cast<size_t>(offset);
    // 1.0 is 0x0000, 0x3F80 in the image and goes out as 0x0000, 0x803F. For a NaN both words are
    // cleared, giving 0.0; infinities pass through.
    wire[i] = std::isnan(value) ? 0 : SwapWord(image[i]);
    wire[i + 1] = std::isnan(value) ? 0 : SwapWord(image[i + 1]);
}

// The text fields go out like every other register: the device sends and takes the
// second character of each pair first.
SettingBlock3600Main Encode3600MainBlock(SettingBlock3600Main block) { return SwapEveryRegister(block); }

SettingBlock3600Config Encode3600ConfigBlock(SettingBlock3600Config block) {
    SettingBlock3600Config wire = SwapEveryRegister(block);
    // Takes the value from block, not wire, because it can only be judged in image order. For
    // other floats this writes the same words again; the pass matters for a NaN.
    for (int off : kConfigFloats) EncodeLowWordFirstFloat(wire, block, off);
    return wire;
}

uint64_t DeviceTimeToFileTime(uint32_t seconds, uint32_t fraction) {
    // Widened before the product, which would wrap in 32 bits from fraction 430 on. Half a second,
    // 8,388,608, gives 83,886,080,000,000 and after the division 5,000,000 units.
    const uint64_t p = uint64_t{fraction} * 10'000'000u;
    uint64_t q = p / 16'777'216u;
    if (p % 16'777'216u >= 5'000'000u) ++q;
    // 11,644,473,600 is the number of seconds from 1601 to 1970, so the device counts from 1970.
    // Second 0 with fraction 0 gives 116,444,736,000,000,000, and the largest 32-bit second stays
    // far below the 64-bit limit.
    return (uint64_t{seconds} + 11'644'473'600u) * 10'000'000u + q;
}

std::span<const SettingField> Setting3600MainFields() { return kMainFields; }
std::span<const SettingField> Setting3600ConfigFields() { return kConfigFields; }

}  // namespace orvi
