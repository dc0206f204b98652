// The 3600 main setting block: wire order of the encoders, the value cells, and the
// device time.

#include <array>
#include <bit>
#include <cstdint>

#include <gtest/gtest.h>

#include "comm/ByteOrder.h"
#include "comm/DeviceState.h"
#include "settings/SettingBlock3600.h"
#include "support/SettingFieldCases.h"

using namespace orvi;
namespace r = orvi::s3600;

namespace {

template <size_t N>
std::array<uint16_t, N> WireToRegisters(std::array<uint16_t, N> wire) {
    for (uint16_t& w : wire) w = SwapWord(w);
    return wire;
}

// Stores the float's bit pattern, not its value converted to an integer, so 1.0f is put down as
// 0x3F800000. The words must have room at offset and offset + 1.
void PutFloat(std::span<uint16_t> words, int offset, float value) {
    SetRecordDword(words, offset, std::bit_cast<uint32_t>(value));
}

const SettingField& Field(std::span<const SettingField> table, const char* label) {
    return settingstest::FieldNamed({table}, label);
}

TEST(Block3600, EncodersRoundTripEveryRegister) {
    SettingBlock3600Main main{};
    // An odd factor gives each register a different value modulo 2^16, so two registers that trade
    // places show up.
    for (size_t i = 0; i < main.size(); ++i) main[i] = static_cast<uint16_t>(0x1357 * (i + 1));
    EXPECT_EQ(WireToRegisters(Encode3600MainBlock(main)), main);

    SettingBlock3600Config config{};
    for (size_t i = 0; i < config.size(); ++i) config[i] = static_cast<uint16_t>(0x0101 * (i + 3));
    // Ordinary floats in the float fields, a negative one with bits 16-22 set among them.
    PutFloat(config, r::DEADBAND, 1.0f);
    // -3.9999998f is 0xC07FFFFF. With its halves exchanged the same bits, 0xFFFFC07F, are a NaN,
    // so an encoder that took half-turned bits for a float would meet the case that is sent as
    // zero. This value has to come through whole.
    PutFloat(config, r::NOLOAD_FREQ, -3.9999998f);
    PutFloat(config, r::NOMINAL_TEMP, -1.5e-3f);
    EXPECT_EQ(WireToRegisters(Encode3600ConfigBlock(config)), config);
}

// This block sends the low half first, and each half high byte first: 65538 is 0x00010002 and goes
// out as 00 02 00 01, while 1.0f goes out as 00 00 3F 80.
TEST(Block3600, ThirtyTwoBitValuesGoOutLowHalfFirst) {
    SettingBlock3600Config config{};
    SetRecordDword(config, r::PT1, 65538);
    PutFloat(config, r::DEADBAND, 1.0f);  // 0x3F800000
    const auto wire = Encode3600ConfigBlock(config);
    const auto* bytes = reinterpret_cast<const uint8_t*>(wire.data());
    const int pt = r::PT1 * 2, db = r::DEADBAND * 2;
    EXPECT_EQ(bytes[pt], 0x00);
    EXPECT_EQ(bytes[pt + 1], 0x02);
    EXPECT_EQ(bytes[pt + 2], 0x00);
    EXPECT_EQ(bytes[pt + 3], 0x01);
    EXPECT_EQ(bytes[db], 0x00);
    EXPECT_EQ(bytes[db + 1], 0x00);
    EXPECT_EQ(bytes[db + 2], 0x3F);
    EXPECT_EQ(bytes[db + 3], 0x80);
}

TEST(Block3600, FloatThatIsNoNumberGoesOutAsZero) {
    SettingBlock3600Config config{};
    // 0x7FC00000 is a NaN, and both words of the field are sent as 0. The register behind it still
    // goes out as 0x3412, which limits the replacement to the field itself.
    SetRecordDword(config, r::NOLOAD_VOLT, 0x7FC00000);
    config[r::NOLOAD_VOLT + 2] = 0x1234;
    const auto wire = Encode3600ConfigBlock(config);
    EXPECT_EQ(wire[r::NOLOAD_VOLT], 0);
    EXPECT_EQ(wire[r::NOLOAD_VOLT + 1], 0);
    EXPECT_EQ(wire[r::NOLOAD_VOLT + 2], 0x3412);
}

TEST(Block3600, TextFields) {
    SettingBlock3600Main main{};
    const SettingField& name = Field(Setting3600MainFields(), "Device Name");
    ParseSetting(main, name, std::string(32, 'n') + "overflow");
    EXPECT_EQ(FormatSetting(main, name), std::string(32, 'n'));
    EXPECT_EQ(main[r::CLOUD1_USE], 0);  // nothing past the field
    ParseSetting(main, name, "Meter A  ");
    EXPECT_EQ(FormatSetting(main, name), "Meter A");
    // The first character is in the low byte here, so on a little-endian host the registers lie in
    // memory as plain characters. SwapTextBytes exchanges the two bytes of each register, 0x4241
    // to 0x4142.
    EXPECT_EQ(main[r::DEVICE_NAME], ('e' << 8) | 'M');  // the image reads as plain text

    std::array<uint16_t, SETTING_3600_TEXT_REGS> text{};
    text[0] = 0x4241;
    SwapTextBytes(text);
    EXPECT_EQ(text[0], 0x4142);
}

// A field of the configuration part (config) or of the main part.
struct EditCase {
    bool config;
    settingstest::FieldEditCase edit;
};

TEST(Block3600, ValueCellsParseAndShow) {
    // -22900 is held as a 32-bit two's complement number and shown with its sign. 1e60 is too
    // large for a float and is pulled down to the largest finite one, whose 39 digits are then
    // shown in full. Addresses take one register per octet, so the repeated last octet of
    // 192.168.7 is found at IP_ADDRESS + 3.
    const EditCase cases[] = {
        {true, {"Feeder Count", "80", r::FEEDER_COUNT, 72, false, "72"}},
        {true, {"Wiring Mode", "1P3W", r::WIRING_MODE, 4, false, "1P3W"}},
        {true, {"Wiring Mode", "2P2W", r::WIRING_MODE, 0, false, "3P4W"}},
        {true, {"PT 1", "-22900", r::PT1, static_cast<uint32_t>(-22900), true, "-22900"}},
        {true, {"Deadband", "0.25", r::DEADBAND, std::bit_cast<uint32_t>(0.25f), true, "0.25"}},
        {true, {"Nominal Volt", "x", r::NOMINAL_VOLT, 0, true, "0.00"}},
        {true,
         {"Nominal Temp", "1e60", r::NOMINAL_TEMP, std::bit_cast<uint32_t>(3.40282347e38f), true,
          "340282346638528859811704183484516925440.00"}},
        {false, {"  SNTP Timezone", "UTC  00:00", r::SNTP_TIMEZONE, 0, false, "UTC  00:00"}},
        {false, {"  SNTP Timezone", "?", r::SNTP_TIMEZONE, 0xFD30, false, "UTC -12:00"}},
        {false, {"  IP Address", "192.168.7", r::IP_ADDRESS + 3, 7, false, "192.168.  7.  7"}},
        {false, {"  Gateway", "10.0.0.1", r::GATEWAY, 10, false, " 10.  0.  0.  1"}},
        {false, {"Cloud 2 Use", "JSON", r::CLOUD2_USE, 2, false, "JSON"}},
        {false, {"Data Update Preiod", "1", r::DATA_UPDATE, 1, false, "1"}},
        {false, {"SITE ID", "abc", r::SITE_ID, 0, true, "0"}},
    };
    for (const auto& c : cases) {
        // One array of the main size serves both tables, so the offsets of the configuration
        // fields have to stay below SETTING_3600_MAIN_REGS as well.
        std::array<uint16_t, SETTING_3600_MAIN_REGS> words{};
        const auto table = c.config ? Setting3600ConfigFields() : Setting3600MainFields();
        settingstest::ExpectParseAndShow(words, Field(table, c.edit.label), c.edit);
    }
}

TEST(Block3600, NaNFloatIsShownAsZero) {
    SettingBlock3600Config config{};
    SetRecordDword(config, r::DEADBAND, 0x7FC00000);
    EXPECT_EQ(FormatSetting(config, Field(Setting3600ConfigFields(), "Deadband")), "0.00");
}

TEST(Block3600, CachesTakeTheReadRegistersOnly) {
    const int device = 9;
    std::array<uint16_t, 168> image{};
    // Register 20014 + i holds i + 1, so a value in a cache tells which register it was copied
    // from. The 168 registers reach to 20181.
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint16_t>(i + 1);
    StoreRegisters(device, REG_3600_SETTING_MAIN, image.data(), static_cast<int>(image.size()));
    // The cache entry may still hold an earlier load. With it emptied first, a zero at index 120
    // means that this load left the word alone.
    SettingCache3600MainEntry(device) = {};
    Load3600SettingCaches(device);
    const auto& main = SettingCache3600MainEntry(device);
    EXPECT_EQ(main[0], 1);
    EXPECT_EQ(main[119], 120);
    EXPECT_EQ(main[120], 0);  // 20134-20141 are never taken
    EXPECT_EQ(SettingCache3600ConfigEntry(device)[0], 20142 - 20014 + 1);
    EXPECT_EQ(SettingCache3600ConfigEntry(device)[37], 20179 - 20014 + 1);
    const std::array<uint16_t, 168> zeros{};
    StoreRegisters(device, REG_3600_SETTING_MAIN, zeros.data(), static_cast<int>(zeros.size()));
}

TEST(Block3600, DeviceTimeToFileTime) {
    // The seconds from 1601 to 1970, counted in 100-nanosecond ticks: the file time of device time
    // zero.
    constexpr uint64_t kEpoch = 11'644'473'600ull * 10'000'000ull;
    EXPECT_EQ(DeviceTimeToFileTime(0, 0), kEpoch);
    EXPECT_EQ(DeviceTimeToFileTime(1000, 0), kEpoch + 1000ull * 10'000'000ull);
    // The second argument counts 2^24ths of a second: 8,388,608 is 2^23, half a second, or
    // 5,000,000 ticks. The largest value is not cut to one second; it is expected to add 256
    // seconds, 2,560,000,000 ticks.
    EXPECT_EQ(DeviceTimeToFileTime(0, 8'388'608), kEpoch + 5'000'000ull);
    EXPECT_EQ(DeviceTimeToFileTime(0xFFFFFFFFu, 0xFFFFFFFFu),
              (0xFFFFFFFFull + 11'644'473'600ull) * 10'000'000ull + 2'560'000'000ull);
}

}  // namespace
