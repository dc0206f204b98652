#pragma once
// The main setting block of the 3500 and 3512 meters and its three forms: the
// register image (registers in host order, 32-bit values high word first, texts with
// the first character in the high byte), the decoded form of `SettingCache3500`
// (32-bit values as host integers, texts in character order) and the wire form a
// Write sends (every register high byte first).
//
// Names part: registers 20010-20073. Settings part: registers 20120-20239. The
// feeder table (FeederSetting3500Record) follows at 20240.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "comm/Defs.h"
#include "records/SettingField.h"

namespace orvi {

constexpr int REG_3500_SETTING_NAMES = 20010;
constexpr int REG_3500_SETTING_MAIN = 20120;
constexpr int SETTING_3500_NAMES_REGS = 64;
constexpr int SETTING_3500_MAIN_REGS = 120;
constexpr int SETTING_3500_MAX_FEEDERS = 54;

using SettingBlock3500Main = std::array<uint16_t, SETTING_3500_MAIN_REGS>;
using SettingBlock3500Names = std::array<uint16_t, SETTING_3500_NAMES_REGS>;

// Word offsets in the settings part (register - 20120).
namespace s3500 {
enum : int {
    GUARD = 1, FEEDER_COUNT = 2, FREQUENCY = 3, VOLTAGE_TYPE = 4, DO_ALARM = 5, DO_RESET = 6,
    PF_SIGN = 9, VA_TYPE = 10, DATA_UPDATE = 11, CHANNEL_TYPE = 12, NOMINAL_FREQ = 13, NOMINAL_VOLT = 14,
    NOMINAL_CURR = 15, PROTOCOL = 16, MODBUS_ID = 17, IP_ADDRESS = 18, GATEWAY = 20, SUBNET = 22, TCP_PORT = 24,
    MAC_TAIL = 25, PORT_485 = 27, BAUD_485 = 28, TEMP_AI_TYPE = 31, MIN_TEMP = 32, MAX_TEMP = 33,
    TEMP_ALARM = 34, DEADBAND = 36, PT1 = 38, PT2 = 40, SAG_LEVEL = 42, SWELL_LEVEL = 44, SAG_PERIOD = 46,
    SWELL_PERIOD = 47, OC_TIME = 48, DEMAND_TIME = 54, ALARM_LEVEL_1 = 55, ALARM_LEVEL_2 = 56, ALARM_LEVEL_3 = 57,
    MAIN_INPUT_MEASURE = 58, CLOUD_DATA_FORMAT = 59, SITE_ID = 60, DEVICE_ID = 62, SERIAL_NUMBER = 64,
    SAMPLING_PERIOD = 66, SNTP_USE = 68, SNTP_SERVER_IP = 69, SNTP_TIMEZONE = 71, CLOUD1_IP = 72,
    DEVICE_NAME = 74, WIFI_MODE = 82, WIFI_DHCP = 83, WIFI_SSID = 84, WIFI_PASSWORD = 94, WIFI_IP = 104,
    WIFI_GATEWAY = 106, WIFI_SUBNET = 108, WIFI_DNS = 110, CLOUD1_PORT = 112, CLOUD2_PORT = 113, DNS1 = 114,
    DNS2 = 116, CLOUD1_USE = 118, DHCP_USE = 119,
};
// Word offsets in the names part (register - 20010).
enum : int { CLOUD1_NAME = 0, CLOUD2_NAME = 20, SNTP_NAME = 40, CLOUD2_IP = 60, CLOUD2_USE = 62 };
constexpr int DEVICE_NAME_CHARS = 16;
constexpr int WIFI_TEXT_CHARS = 20;
constexpr int NAME_CHARS = 40;
}  // namespace s3500

// The first words of the ten 32-bit fields of the settings part.
std::span<const int> Setting3500DwordOffsets();

// Exchanges the 16-bit halves of the ten 32-bit fields; its own inverse.
SettingBlock3500Main Decode3500MainSetting(SettingBlock3500Main block);
// Decode3500MainSetting, plus the two bytes of every register of the Device Name,
// the SSID and the Wi-Fi password exchanged, so the texts read in character order.
// Its own inverse.
SettingBlock3500Main Decode3500PageSetting(SettingBlock3500Main block);
// Exchanges the two bytes of every register of the three 40-character names.
SettingBlock3500Names Decode3500SettingNames(SettingBlock3500Names block);
// The decoded settings part in wire form: every register high byte first, 32-bit
// fields high word first, texts in character order.
SettingBlock3500Main Encode3500MainSetting(SettingBlock3500Main decoded);
SettingBlock3500Names Encode3500SettingNames(SettingBlock3500Names decoded);

// Decoded copies of the register image of a device (an index outside the list
// counts as device 0).
SettingBlock3500Main Read3500PageSetting(int device);
SettingBlock3500Names Read3500SettingNames(int device);

// Per device the decoded settings part, written by the 3500 and 3512 main pages.
extern SettingBlock3500Main SettingCache3500[MAX_DEVICE];
SettingBlock3500Main& SettingCache3500Entry(int device);

// The Mac Address: "00-1F-%02X-%02X-%02X-%02X" of the two tail registers, and back:
// split at the hyphens, parts 3 to 6 read as hexadecimal octets.
std::string MacAddress3500Text(std::span<const uint16_t> settings);
void ParseMacAddress3500(std::span<uint16_t> settings, std::string_view text);

// The value cells of the 3500 and 3512 main pages over the decoded settings part,
// and the cells of the names part over the decoded names part.
std::span<const SettingField> Setting3500Fields();
std::span<const SettingField> Setting3500NameFields();

}  // namespace orvi
