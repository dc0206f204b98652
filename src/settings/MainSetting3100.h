#pragma once
// The main setting record of the 3100 meter (registers 10000-10089) and its input
// record (10090-10119). In the register image every register is in host order and a
// 32-bit value is two registers, high word first.

#include <array>
#include <cstdint>
#include <span>

#include "comm/Defs.h"
#include "records/SettingField.h"

namespace orvi {

constexpr int REG_3100_SETTING_MAIN = 10000;
constexpr int REG_3100_SETTING_INPUT = 10090;
constexpr int REG_3100_SETTING_FEEDERS = 10120;
constexpr int SETTING_3100_MAIN_REGS = 90;
constexpr int SETTING_3100_INPUT_REGS = 30;

using MainSetting3100Record = std::array<uint16_t, SETTING_3100_MAIN_REGS>;
using InputSetting3100Record = std::array<uint16_t, SETTING_3100_INPUT_REGS>;

namespace s3100 {
// Main record (register - 10000).
enum : int {
    ORVI_TYPE = 0, FEEDER_COUNT = 1, FREQUENCY = 2, VOLTAGE_TYPE = 3, EXT_DI = 4, EXT_DO = 5, EXT_AI = 6,
    DO_ALARM = 7, DO_RESET = 8, DO_CONTROL = 9, PROTOCOL = 10, MODBUS_ID = 11, IP_ADDRESS = 12, GATEWAY = 14,
    SUBNET = 16, TCP_PORT = 18, MAC_ADDRESS = 19, PORT_485 = 21, BAUD_485 = 22, EXT_ZCT = 23,
    AI1_TEMP_SELECT = 30, AI1_MIN = 31, AI1_MAX = 32, AI2_TEMP_SELECT = 33, AI2_MIN = 34, AI2_MAX = 35,
    ALARM_LEVEL = 36, PT1 = 40, PT2 = 42, CT1 = 44, SAG_LEVEL = 46, SWELL_LEVEL = 48, SAG_PERIOD = 50,
    SWELL_PERIOD = 51, DEADBAND = 52, STARTING_CURRENT = 53, PF_SIGN = 56, VA_TYPE = 57, INCOMING_MODE = 58,
    TARGET_POWER = 70, DEMAND_TIME = 71, DEMAND_ALARM_1 = 72, DEMAND_ALARM_2 = 73, DEMAND_ALARM_3 = 74,
    OC_DELAY = 75,
};
// Input record (register - 10090).
enum : int { INPUT_OC_LEVEL = 0, INPUT_ALARM_USE = 2, INPUT_DO_ID = 20, INPUT_DO_POINT = 21 };
}  // namespace s3100

// The first words of the five 32-bit fields of the main record.
std::span<const int> MainSetting3100DwordOffsets();

// Exchanges the 16-bit halves of the five 32-bit fields; its own inverse.
MainSetting3100Record Decode3100MainSetting(MainSetting3100Record record);
// The record in host order (32-bit fields as host integers) in wire order: every
// register high byte first, 32-bit fields high word first.
MainSetting3100Record Encode3100MainSetting(MainSetting3100Record record);

// Per device the decoded main record, kept by the 3100 main settings page.
extern MainSetting3100Record SettingCache3100[MAX_DEVICE];
MainSetting3100Record& SettingCache3100Entry(int device);
// The page's refresh: the device's main record from the register image, decoded.
MainSetting3100Record Read3100MainSetting(int device);

// The value cells of the 3100 main settings page over the decoded record.
std::span<const SettingField> Setting3100Fields();

// The texts the page shows before its first refresh.
struct SettingDefaultText {
    const char* label;
    const char* text;
};
std::span<const SettingDefaultText> Setting3100DefaultTexts();

}  // namespace orvi
