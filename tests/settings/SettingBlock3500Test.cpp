// The 3500/3512 main setting block: decoders, the wire form, the round trip through
// the cache form, and the value cells of the main pages.

#include <array>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "comm/ByteOrder.h"
#include "comm/DeviceState.h"
#include "settings/SettingBlock3500.h"
#include "support/SettingFieldCases.h"

using namespace orvi;
namespace r = orvi::s3500;

namespace {

// Fills N registers with a repeatable pattern. Neighbouring words differ by 0x0101 + 0x0800 =
// 0x0901 modulo 2^16, so exchanging two adjacent words changes both of them: seed 0x1234 gives
// 0x1234, 0x1B35, 0x2436.
template <size_t N>
std::array<uint16_t, N> Pattern(uint16_t seed) {
    std::array<uint16_t, N> a{};
    for (size_t i = 0; i < N; ++i) a[i] = static_cast<uint16_t>(seed + i * 0x0101 + (i << 11));
    return a;
}

// Undoes the encoder's byte swap on its own copy of the array, so an encoded block can be compared
// register by register with the image it came from.
template <size_t N>
std::array<uint16_t, N> WireToRegisters(std::array<uint16_t, N> wire) {
    for (uint16_t& w : wire) w = SwapWord(w);
    return wire;
}

// Wire bytes as they leave the program.
template <size_t N>
uint8_t WireByte(const std::array<uint16_t, N>& wire, int index) {
    // Reads the array as raw memory, in the order the bytes lie there. The index counts bytes, so
    // callers double a register offset first.
    return reinterpret_cast<const uint8_t*>(wire.data())[index];
}

using settingstest::FieldEditCase;

const SettingField& Field(const char* label) {
    return settingstest::FieldNamed({Setting3500Fields(), Setting3500NameFields()}, label);
}

// Clears the registers the tests write (a whole image reset takes seconds).
class Block3500 : public ::testing::Test {
protected:
    void SetUp() override { Clear(); }
    void TearDown() override { Clear(); }
    static void Clear() {
        static const std::array<uint16_t, 300> zeros{};
        // Devices 0 and 7 are the ones these tests store registers for. A test that uses another
        // device has to add it here, or its values stay in the shared image for later tests.
        for (int device : {0, 7}) StoreRegisters(device, REG_3500_SETTING_NAMES, zeros.data(), 300);
    }
};

TEST_F(Block3500, MainDecoderIsItsOwnInverseAndTouchesOnlyTheDwords) {
    const auto block = Pattern<SETTING_3500_MAIN_REGS>(0x1234);
    const auto once = Decode3500MainSetting(block);
    EXPECT_EQ(Decode3500MainSetting(once), block);
    EXPECT_EQ(Decode3500PageSetting(Decode3500PageSetting(block)), block);
    // Ten 32-bit fields trade their halves, which makes 20 changed registers. The count is exact
    // because the pattern gives the two halves of a pair different values.
    int changed = 0;
    for (size_t i = 0; i < block.size(); ++i) changed += once[i] != block[i];
    EXPECT_EQ(changed, 20);
    EXPECT_EQ(once[r::PT1], block[r::PT1 + 1]);
}

TEST_F(Block3500, ImageToCacheToWireLeavesTheRegistersUnchanged) {
    const int device = 7;
    const auto image = Pattern<SETTING_3500_MAIN_REGS>(0xA55A);
    StoreRegisters(device, REG_3500_SETTING_MAIN, image.data(), SETTING_3500_MAIN_REGS);
    // Two orders are undone on this path: reading turns each 32-bit field low half first for the
    // cache, and encoding turns it back and swaps the bytes. After WireToRegisters, a half or byte
    // that one step missed would differ from the image.
    EXPECT_EQ(WireToRegisters(Encode3500MainSetting(Read3500PageSetting(device))), image);

    const auto names = Pattern<SETTING_3500_NAMES_REGS>(0x0F0F);
    StoreRegisters(device, REG_3500_SETTING_NAMES, names.data(), SETTING_3500_NAMES_REGS);
    EXPECT_EQ(WireToRegisters(Encode3500SettingNames(Read3500SettingNames(device))), names);
}

TEST_F(Block3500, EditedCacheGoesOutHighByteAndHighWordFirst) {
    // The image holds the high half first: 0x0001 and 0x86A0 make 0x186A0, which is 100000.
    const uint16_t pt[2] = {0x0001, 0x86A0};
    StoreRegisters(0, REG_3500_SETTING_MAIN + r::PT1, pt, 2);
    // Image text has its first character in the high byte. The zero low byte after 'E' ends the
    // name at five characters.
    const uint16_t name[3] = {('A' << 8) | 'B', ('C' << 8) | 'D', ('E' << 8)};
    StoreRegisters(0, REG_3500_SETTING_MAIN + r::DEVICE_NAME, name, 3);
    const uint16_t ssid[1] = {('w' << 8) | 'i'};
    StoreRegisters(0, REG_3500_SETTING_MAIN + r::WIFI_SSID, ssid, 1);

    auto cache = Read3500PageSetting(0);
    EXPECT_EQ(RecordDword(cache, r::PT1), 100000u);
    EXPECT_EQ(FormatSetting(cache, Field("1st PT ratio")), "100000");
    EXPECT_EQ(FormatSetting(cache, Field("Device Name")), "ABCDE");
    EXPECT_EQ(FormatSetting(cache, Field("SSID")), "wi");

    ParseSetting(cache, Field("Temp Alarm"), "12.3");
    const auto wire = Encode3500MainSetting(cache);
    const int pt1 = r::PT1 * 2, dn = r::DEVICE_NAME * 2, ta = r::TEMP_ALARM * 2;
    EXPECT_EQ(WireByte(wire, pt1), 0x00);
    EXPECT_EQ(WireByte(wire, pt1 + 1), 0x01);
    EXPECT_EQ(WireByte(wire, pt1 + 2), 0x86);
    EXPECT_EQ(WireByte(wire, pt1 + 3), 0xA0);
    EXPECT_EQ(WireByte(wire, dn), 'A');
    EXPECT_EQ(WireByte(wire, dn + 4), 'E');
    EXPECT_EQ(WireByte(wire, ta + 2), 0x00);  // 123 tenths: high word 0 first
    EXPECT_EQ(WireByte(wire, ta + 3), 123);
}

TEST_F(Block3500, ValueCellsParseAndShow) {
    // Each row gives the label, the typed text, the register offset, the stored value, whether it
    // spans two registers, and the text shown afterwards. Feeder Count is pulled down to its limit
    // (80 to 54), a text outside a choice list stores the list's fallback, and 70000 in the 16-bit
    // Modbus ID leaves 70000 - 65536 = 4464.
    const FieldEditCase cases[] = {
        {"Channel Type", "Hask TZR 18", r::CHANNEL_TYPE, 4, false, "Hask TZR 18"},
        {"Channel Type", "junk", r::CHANNEL_TYPE, 0, false, "Hask TZR 9"},
        {"Frequency", "70Hz", r::FREQUENCY, 0, false, "60Hz"},
        {"Voltage Type", "ZCT", r::VOLTAGE_TYPE, 5, false, "ZCT"},
        {"SNTP TimeZone", "UTC +05:45", r::SNTP_TIMEZONE, 345, false, "UTC +05:45"},
        {"SNTP TimeZone", "bogus", r::SNTP_TIMEZONE, 0xFD30, false, "UTC -12:00"},
        {"Demand Time", "20", r::DEMAND_TIME, 15, false, "15"},
        {"Demand Time", "60", r::DEMAND_TIME, 60, false, "60"},
        {"Feeder Count", "80", r::FEEDER_COUNT, 54, false, "54"},
        {"Feeder Count", "abc", r::FEEDER_COUNT, 0, false, "0"},
        {"Modbus ID", "70000", r::MODBUS_ID, 70000 & 0xFFFF, false, "4464"},
        {"Nominal Volt", "1200", r::NOMINAL_VOLT, 1000, false, "1000"},
        {"MinTemp", "-0.19", r::MIN_TEMP, 0xFFFF, false, "6553.5"},
        {"MaxTemp", "45.67", r::MAX_TEMP, 456, false, "45.6"},
        {"Temp Alarm", "6553.9", r::TEMP_ALARM, 3, true, "0.3"},
        {"Sag Level(%)", "7000.0", r::SAG_LEVEL, 70000, true, "7000.0"},
        {"Sag Level(%)", "-0.5", r::SAG_LEVEL, 0xFFFFFFFB, true, "429496729.1"},
        {"Sag Level(%)", "300000000.5", r::SAG_LEVEL, 3000000005u, true, "300000000.5"},  // past 2^31 tenths
        {"1st PT ratio", "x", r::PT1, 0, true, "0"},
        {"Site ID", "4294967295", r::SITE_ID, 0xFFFFFFFF, true, "4294967295"},
        {"Serial Number", "deadbeef", r::SERIAL_NUMBER, 0xDEADBEEF, true, "DEADBEEF"},
        {"IP Address", "192.168.7", r::IP_ADDRESS, 0x0707C0A8, true, "192.168.  7.  7"},
        {"Gateway", "10.1.2.3", r::GATEWAY, 0x02030A01, true, " 10.  1.  2.  3"},
        {"Device Name", "Panel 7 main   ", r::DEVICE_NAME, ('a' << 8) | 'P', false, "Panel 7 main"},
        {"Device Name", "ABCDEFGHIJKLMNOPQRST", r::DEVICE_NAME + 7, ('P' << 8) | 'O', false, "ABCDEFGHIJKLMNOP"},
    };
    // Stored and shown values can differ in sign and width. MinTemp -0.19 truncates to -1 tenth,
    // is held as 0xFFFF and shown unsigned as 6553.5. Temp Alarm 6553.9 is 65539 tenths, whose low
    // 16 bits are 3. Sag Level keeps 32 bits, so 7000.0 stays 70000 tenths.
    for (const auto& c : cases) {
        SettingBlock3500Main block{};
        settingstest::ExpectParseAndShow(block, Field(c.label), c);
    }
}

TEST_F(Block3500, ParseReportsTheLimitedText) {
    SettingBlock3500Main block{};
    EXPECT_EQ(ParseSetting(block, Field("Feeder Count"), "80"), "54");
    EXPECT_EQ(ParseSetting(block, Field("Feeder Count"), "12"), "12");
}

TEST_F(Block3500, TextFieldsStayInsideTheirField) {
    SettingBlock3500Names names{};
    // A marker in another field: 45 characters go into a 40-character name, and the five too many
    // must not land on it.
    names[r::CLOUD2_NAME] = 0x5A5A;
    ParseSetting(names, Field("Cloud 1 Name"), std::string(45, 'x'));
    EXPECT_EQ(names[r::CLOUD2_NAME], 0x5A5A);
    EXPECT_EQ(FormatSetting(names, Field("Cloud 1 Name")), std::string(40, 'x'));
    // A 20-character SSID fills its field without a terminator; the password stays.
    SettingBlock3500Main block{};
    ParseSetting(block, Field("Password"), "secret");
    ParseSetting(block, Field("SSID"), "ABCDEFGHIJKLMNOPQRSTUVWX");
    EXPECT_EQ(FormatSetting(block, Field("SSID")), "ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(FormatSetting(block, Field("Password")), "secret");
    // A shorter text after a longer one shows only itself.
    ParseSetting(block, Field("SSID"), "ab");
    EXPECT_EQ(FormatSetting(block, Field("SSID")), "ab");
}

TEST_F(Block3500, MacAddressTail) {
    SettingBlock3500Main block{};
    block[r::MAC_TAIL] = 0x1234;
    block[r::MAC_TAIL + 1] = 0xABCD;
    // The block holds just the last four octets, high byte first; 00-1F is put in front by the
    // formatter.
    EXPECT_EQ(MacAddress3500Text(block), "00-1F-12-34-AB-CD");
    // The first two parts are passed over and the rest read as hexadecimal: 0a, 1FF cut to FF, c
    // as 0C, and the empty last part as 00.
    ParseMacAddress3500(block, "00-1F-0a-1FF-c-");
    EXPECT_EQ(block[r::MAC_TAIL], 0x0AFF);   // an oversized part keeps its low octet
    EXPECT_EQ(block[r::MAC_TAIL + 1], 0x0C00);
    ParseMacAddress3500(block, "junk");
    EXPECT_EQ(block[r::MAC_TAIL], 0);
}

TEST_F(Block3500, CacheEntryOfAnUnknownDeviceIsDeviceZero) {
    // Both -1 and MAX_DEVICE, the first index past the end, have to lead to entry 0; the planted
    // value shows which entry came back.
    SettingCache3500Entry(0)[r::FEEDER_COUNT] = 33;
    EXPECT_EQ(SettingCache3500Entry(-1)[r::FEEDER_COUNT], 33);
    EXPECT_EQ(SettingCache3500Entry(MAX_DEVICE)[r::FEEDER_COUNT], 33);
    // The fixture resets registers, not cache entries, so the planted 33 is taken out by hand.
    SettingCache3500Entry(0) = {};
}

}  // namespace
