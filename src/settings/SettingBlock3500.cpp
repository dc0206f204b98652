/*
 * Converts the settings and names parts of the block between register image, decoded form and wire
 * form, and supplies the cell tables that address the decoded words. The read functions copy
 * registers and decode them; the encode functions run the same self-inverse decoding again to get
 * back to register order, then exchange the bytes of every register. The cache is not filled here,
 * so callers store what they read. The MAC address has no table row and goes through its own pair
 * of text functions.
 */
#include "settings/SettingBlock3500.h"

#include <cstdio>
#include <vector>

#include "comm/ByteOrder.h"
#include "comm/DeviceState.h"
#include "settings/SettingChoices.h"

namespace orvi {

SettingBlock3500Main SettingCache3500[MAX_DEVICE];

namespace {

using K = SettingKind;
using namespace s3500;

// Every entry covers two words and must match a 32-bit row of kFields. IPv4Pair fields also take
// two registers but are left out, so their words stay in register order.
constexpr int kDwordOffsets[] = {TEMP_ALARM, DEADBAND, PT1, PT2, SAG_LEVEL, SWELL_LEVEL,
                                 SITE_ID, DEVICE_ID, SERIAL_NUMBER, SAMPLING_PERIOD};

// Character-order text runs of the decoded settings part: first word, words.
struct TextRun { int first; int words; };
// Words 74-81, 84-93 and 94-103. None of them meets a pair in kDwordOffsets, so the half swap and
// the byte swap can be undone in either order.
constexpr TextRun kPageTexts[] = {{DEVICE_NAME, DEVICE_NAME_CHARS / 2},
                                  {WIFI_SSID, WIFI_TEXT_CHARS / 2},
                                  {WIFI_PASSWORD, WIFI_TEXT_CHARS / 2}};
// Words 0-59 of the names part; the Cloud 2 address and use setting behind them are numbers and
// stay out of the byte swap.
constexpr TextRun kNameTexts[] = {{CLOUD1_NAME, NAME_CHARS / 2}, {CLOUD2_NAME, NAME_CHARS / 2},
                                  {SNTP_NAME, NAME_CHARS / 2}};

// One function for both blocks: a template per block size compiled to the same code,
// the optimiser folded the two, and the compiler then judged the smaller block's
// calls by the larger block's size.
void SwapTextRuns(std::span<uint16_t> block, std::span<const TextRun> runs) {
    // subspan requires a range inside the block, so each run must fit the block it is used on.
    // kPageTexts reaches word 103 and would overrun the 64-word names part.
    for (const TextRun& run : runs)
        for (uint16_t& word : block.subspan(static_cast<size_t>(run.first), static_cast<size_t>(run.words)))
            word = SwapWord(word);
}

template <size_t N>
std::array<uint16_t, N> SwapEveryRegister(std::array<uint16_t, N> block) {
    // On a little-endian host 0x1234 becomes 0x3412 and so lies in memory as the bytes 12 34.
    for (uint16_t& w : block) w = SwapWord(w);
    return block;
}

// Offsets count from register 20120, and the rows go with a block from Decode3500PageSetting.
// Members are positional, so a row that ends in a rule must spell out the values before it. A new
// 32-bit row also needs its offset in kDwordOffsets, and a new Text row needs a run in kPageTexts.
const SettingField kFields[] = {
    // CONFIG
    {"Feeder Count", FEEDER_COUNT, K::Integer16, nullptr, 1, 0, 0, SETTING_3500_MAX_FEEDERS,
     MissingOctet::RepeatRest, SettingRule::Count},
    {"Channel Type", CHANNEL_TYPE, K::Choice, &choices::kChannelType3500},
    {"Frequency", FREQUENCY, K::Choice, &choices::kFrequency},
    {"Voltage Type", VOLTAGE_TYPE, K::Choice, &choices::kVoltageType3500},
    {"DO Alarm", DO_ALARM, K::Choice, &choices::kDoAlarm},
    {"DO Reset", DO_RESET, K::Choice, &choices::kDoReset},
    {"PF Sign", PF_SIGN, K::Choice, &choices::kPfSign},
    {"VA Type", VA_TYPE, K::Choice, &choices::kVaType},
    {"Data Update(sec)", DATA_UPDATE, K::Integer16},
    {"Temp Ai Type", TEMP_AI_TYPE, K::Choice, &choices::kTempAiType},
    {"MinTemp", MIN_TEMP, K::Scaled16, nullptr, 10, 1},
    {"MaxTemp", MAX_TEMP, K::Scaled16, nullptr, 10, 1},
    // ETC
    {"Temp Alarm", TEMP_ALARM, K::Scaled16In32, nullptr, 10, 1},
    {"Deadband", DEADBAND, K::Scaled16In32, nullptr, 10, 1},
    {"1st PT ratio", PT1, K::Signed32, nullptr, 1, 0, 0, 0, MissingOctet::RepeatRest, SettingRule::Ratio},
    {"2nd PT ratio", PT2, K::Signed32, nullptr, 1, 0, 0, 0, MissingOctet::RepeatRest, SettingRule::Ratio},
    {"Sag Level(%)", SAG_LEVEL, K::Scaled32, nullptr, 10, 1},
    {"Swell Level(%)", SWELL_LEVEL, K::Scaled32, nullptr, 10, 1},
    {"Sag Period", SAG_PERIOD, K::Integer16},
    {"Swell Period", SWELL_PERIOD, K::Integer16},
    {"OC Time", OC_TIME, K::Integer16},
    {"Demand Time", DEMAND_TIME, K::Choice, &choices::kDemandTime},
    {"Alarm Level 1", ALARM_LEVEL_1, K::Integer16},
    {"Alarm Level 2", ALARM_LEVEL_2, K::Integer16},
    {"Alarm Level 3", ALARM_LEVEL_3, K::Integer16},
    // COMMUNICATION
    {"Protocol", PROTOCOL, K::Choice, &choices::kProtocol},
    {"Modbus ID", MODBUS_ID, K::Integer16},
    {"485 port", PORT_485, K::Choice, &choices::kPort485},
    {"485 baudrate", BAUD_485, K::Choice, &choices::kBaudRate485},
    {"TCP port", TCP_PORT, K::Integer16},
    {"IP Address", IP_ADDRESS, K::IPv4Pair},
    {"Gateway", GATEWAY, K::IPv4Pair},
    {"Subnet", SUBNET, K::IPv4Pair},
    {"Dev DNS 1", DNS1, K::IPv4Pair},
    {"Dev DNS 2", DNS2, K::IPv4Pair},
    {"DHCP Use", DHCP_USE, K::Choice, &choices::kNotUsedUsed},
    {"SNTP Use", SNTP_USE, K::Choice, &choices::kNotUsedUsed},
    {"SNTP Server IP", SNTP_SERVER_IP, K::IPv4Pair},
    {"SNTP TimeZone", SNTP_TIMEZONE, K::SignedChoice, &choices::kTimeZone},
    {"Nominal Freq", NOMINAL_FREQ, K::Integer16, nullptr, 1, 0, 0, 1000},
    {"Nominal Volt", NOMINAL_VOLT, K::Integer16, nullptr, 1, 0, 0, 1000},
    {"Nominal Curr", NOMINAL_CURR, K::Integer16},
    // CLOUD
    {"Main Input Measure", MAIN_INPUT_MEASURE, K::Choice, &choices::kUsedNotUsed},
    {"Cloud Data Format", CLOUD_DATA_FORMAT, K::Choice, &choices::kCloudDataFormat},
    {"Site ID", SITE_ID, K::Unsigned32},
    {"Device ID", DEVICE_ID, K::Unsigned32},
    {"Serial Number", SERIAL_NUMBER, K::Hex32},
    {"Sampling Period(ms)", SAMPLING_PERIOD, K::Unsigned32},
    {"Device Name", DEVICE_NAME, K::Text, nullptr, 1, 0, DEVICE_NAME_CHARS},
    {"Cloud 1 Use", CLOUD1_USE, K::Choice, &choices::kCloudUse},
    {"Cloud 1 IP", CLOUD1_IP, K::IPv4Pair},
    {"Cloud 1 Port", CLOUD1_PORT, K::Integer16},
    {"Cloud 2 Port", CLOUD2_PORT, K::Integer16},
    // Wi-Fi of the 3512
    {"USE", WIFI_MODE, K::Choice, &choices::kWifiMode3512},
    {"DHCP", WIFI_DHCP, K::Choice, &choices::kNotUsedUsed},
    {"SSID", WIFI_SSID, K::Text, nullptr, 1, 0, WIFI_TEXT_CHARS},
    {"Password", WIFI_PASSWORD, K::Text, nullptr, 1, 0, WIFI_TEXT_CHARS},
    {"IP Address (Wi-Fi)", WIFI_IP, K::IPv4Pair},
    {"Gateway (Wi-Fi)", WIFI_GATEWAY, K::IPv4Pair},
    {"Subnet (Wi-Fi)", WIFI_SUBNET, K::IPv4Pair},
    {"DNS (Wi-Fi)", WIFI_DNS, K::IPv4Pair},
};

// These offsets count from register 20010 and mean something else in the settings part: 20 is the
// Cloud 2 name here but GATEWAY there, so the two tables must not trade blocks.
const SettingField kNameFields[] = {
    {"Cloud 1 Name", CLOUD1_NAME, K::Text, nullptr, 1, 0, NAME_CHARS},
    {"Cloud 2 Name", CLOUD2_NAME, K::Text, nullptr, 1, 0, NAME_CHARS},
    {"SNTP Name", SNTP_NAME, K::Text, nullptr, 1, 0, NAME_CHARS},
    {"Cloud 2 IP", CLOUD2_IP, K::IPv4Pair},
    {"Cloud 2 Use", CLOUD2_USE, K::Choice, &choices::kCloudUse},
};

}  // namespace

std::span<const int> Setting3500DwordOffsets() { return kDwordOffsets; }

// Leaves the texts in register order, so its result does not suit Encode3500MainSetting, which
// expects the page form.
SettingBlock3500Main Decode3500MainSetting(SettingBlock3500Main block) {
    for (int off : kDwordOffsets) std::swap(block[static_cast<size_t>(off)], block[static_cast<size_t>(off) + 1]);
    return block;
}

SettingBlock3500Main Decode3500PageSetting(SettingBlock3500Main block) {
    block = Decode3500MainSetting(block);
    SwapTextRuns(block, kPageTexts);
    return block;
}

SettingBlock3500Names Decode3500SettingNames(SettingBlock3500Names block) {
    SwapTextRuns(block, kNameTexts);
    return block;
}

// Back to register order, then every register high byte first: the texts, held in
// character order, end up as they are.
SettingBlock3500Main Encode3500MainSetting(SettingBlock3500Main decoded) {
    // Text bytes are exchanged twice: AB is 0x4241 decoded, 0x4142 in register order and 0x4241
    // again on the wire. A 32-bit 0x12345678 goes from 0x5678, 0x1234 to 0x1234, 0x5678 and then
    // to 0x3412, 0x7856.
    return SwapEveryRegister(Decode3500PageSetting(decoded));
}

SettingBlock3500Names Encode3500SettingNames(SettingBlock3500Names decoded) {
    // The names are exchanged twice and keep their decoded words; the Cloud 2 address and use
    // setting are exchanged once.
    return SwapEveryRegister(Decode3500SettingNames(decoded));
}

SettingBlock3500Main Read3500PageSetting(int device) {
    return Decode3500PageSetting(CopyBlock<SETTING_3500_MAIN_REGS>(ClampDeviceIndex(device), REG_3500_SETTING_MAIN));
}

SettingBlock3500Names Read3500SettingNames(int device) {
    return Decode3500SettingNames(
        CopyBlock<SETTING_3500_NAMES_REGS>(ClampDeviceIndex(device), REG_3500_SETTING_NAMES));
}

SettingBlock3500Main& SettingCache3500Entry(int device) { return SettingCache3500[ClampDeviceIndex(device)]; }

// Words 0x0A1B and 0x2C3D give 00-1F-0A-1B-2C-3D. Decoding does not touch the two tail words, so
// image and decoded settings give the same text, while the wire form would swap the octets of each
// word.
std::string MacAddress3500Text(std::span<const uint16_t> settings) {
    const uint16_t a = RecordWord(settings, MAC_TAIL);
    const uint16_t b = RecordWord(settings, MAC_TAIL + 1);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "00-1F-%02X-%02X-%02X-%02X", a >> 8, a & 0xFF, b >> 8, b & 0xFF);
    return buffer;
}

// Works by position: the first two parts are split off but neither compared nor stored, missing
// parts count as 0 and those after the sixth are ignored. The views in parts point into the
// caller's text and are used only during the call.
void ParseMacAddress3500(std::span<uint16_t> settings, std::string_view text) {
    std::vector<std::string_view> parts;
    while (true) {
        const size_t dash = text.find('-');
        parts.push_back(text.substr(0, dash));
        // Tested after the push so that the last part is kept. Text without a hyphen gives a
        // single part, and both tail words become 0.
        if (dash == std::string_view::npos) break;
        text = text.substr(dash + 1);
    }
    auto octet = [&](size_t i) { return static_cast<uint16_t>(i < parts.size() ? ParseHexText(parts[i]) & 0xFF : 0); };
    SetRecordWord(settings, MAC_TAIL, static_cast<uint16_t>(octet(2) << 8 | octet(3)));
    SetRecordWord(settings, MAC_TAIL + 1, static_cast<uint16_t>(octet(4) << 8 | octet(5)));
}

std::span<const SettingField> Setting3500Fields() { return kFields; }
std::span<const SettingField> Setting3500NameFields() { return kNameFields; }

}  // namespace orvi
