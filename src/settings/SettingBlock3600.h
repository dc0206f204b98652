#pragma once
// The main setting block of the 3600 meter: the main part (registers 20014-20141)
// and the configuration part (20142-20179). In the register image every register is
// in host order; 32-bit integers and floats have their low half in the first
// register; a text is 16 registers of 32 characters, the first of each pair in the
// low byte; an IP address is four registers, one octet each.

#include <array>
#include <cstdint>
#include <span>

#include "comm/Defs.h"
#include "records/SettingField.h"

namespace orvi {

constexpr int REG_3600_SETTING_MAIN = 20014;
constexpr int REG_3600_SETTING_CONFIG = 20142;
constexpr int SETTING_3600_MAIN_REGS = 128;        // 256 bytes
constexpr int SETTING_3600_MAIN_READ_REGS = 120;   // 20014-20133, what the page reads and writes
constexpr int SETTING_3600_CONFIG_REGS = 38;       // 76 bytes
constexpr int SETTING_3600_TEXT_REGS = 16;         // 32 characters
constexpr int SETTING_3600_MAX_FEEDERS = 72;

using SettingBlock3600Main = std::array<uint16_t, SETTING_3600_MAIN_REGS>;
using SettingBlock3600Config = std::array<uint16_t, SETTING_3600_CONFIG_REGS>;

namespace s3600 {
// Main part (register - 20014).
enum : int {
    PROTOCOL = 0, MODBUS_ID = 1, TCP_PORT = 2, PORT_485 = 3, BAUD_485 = 4, DHCP = 5, IP_ADDRESS = 6,
    GATEWAY = 10, SUBNET = 14, DNS1 = 18, DNS2 = 22, SNTP_USE = 26, SNTP_TIMEZONE = 27, SNTP_IP = 28,
    SNTP_NAME = 32, SITE_ID = 48, CLOUD_DEVICE_ID = 50, SAMPLING_PERIOD = 52, DEVICE_NAME = 54,
    CLOUD1_USE = 70, CLOUD1_PORT = 71, CLOUD1_IP = 72, CLOUD1_NAME = 76, CLOUD2_USE = 92, CLOUD2_PORT = 93,
    CLOUD2_IP = 94, CLOUD2_NAME = 98, DATA_UPDATE = 114,
};
// Configuration part (register - 20142).
enum : int {
    FREQUENCY = 0, WIRING_MODE = 1, FEEDER_COUNT = 2, PF_SIGN = 3, PT1 = 4, PT2 = 6, VA_TYPE = 8,
    SAG_LEVEL = 9, SAG_DURATION = 10, SWELL_LEVEL = 11, SWELL_DURATION = 12, OC_CYCLE = 13, DEMAND_TIME = 14,
    NOLOAD_TIME = 15, DEADBAND = 16, NOLOAD_FREQ = 18, NOLOAD_VOLT = 20, NOMINAL_VOLT = 22, NOMINAL_TEMP = 24,
    DO_SELECT = 26, DO_RESET = 27, SAG_ENABLE = 28, SWELL_ENABLE = 29,
};
}  // namespace s3600

// Per device the main settings page's copies of the two parts.
extern SettingBlock3600Main SettingCache3600Main[MAX_DEVICE];
extern SettingBlock3600Config SettingCache3600Config[MAX_DEVICE];
SettingBlock3600Main& SettingCache3600MainEntry(int device);
SettingBlock3600Config& SettingCache3600ConfigEntry(int device);

// The page's refresh of both caches from the register image: registers 20014-20133
// into the main cache (its last eight words are left as they are), 20142-20179 into
// the configuration cache.
void Load3600SettingCaches(int device);

// Exchanges the two bytes of each register of one 32-character text field in place.
void SwapTextBytes(std::span<uint16_t, SETTING_3600_TEXT_REGS> text);

// Image order to wire order: every register high byte first; 32-bit values keep
// their low half first. A float whose value is not a number goes out as 0.
SettingBlock3600Main Encode3600MainBlock(SettingBlock3600Main block);
SettingBlock3600Config Encode3600ConfigBlock(SettingBlock3600Config block);

// Wire form of a float at word offset of a block in image order, in place.
void EncodeLowWordFirstFloat(std::span<uint16_t> wire, std::span<const uint16_t> image, int offset);

// Device time (seconds, fraction in 1/16,777,216 s) as a FILETIME: 100 ns units
// since 1601-01-01 00:00.
uint64_t DeviceTimeToFileTime(uint32_t seconds, uint32_t fraction);

// The value cells of the 3600 main settings page.
std::span<const SettingField> Setting3600MainFields();
std::span<const SettingField> Setting3600ConfigFields();

}  // namespace orvi
