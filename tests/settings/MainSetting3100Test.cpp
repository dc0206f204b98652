// The 3100 main setting record: decoder, wire order, the value cells and the default
// texts.

#include <array>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "comm/ByteOrder.h"
#include "comm/DeviceState.h"
#include "settings/MainSetting3100.h"
#include "support/SettingFieldCases.h"

using namespace orvi;
namespace r = orvi::s3100;

namespace {

using settingstest::FieldEditCase;

const SettingField& Field(const char* label) { return settingstest::FieldNamed({Setting3100Fields()}, label); }

TEST(MainSetting3100, ImageToRecordToWireLeavesTheRegistersUnchanged) {
    MainSetting3100Record image{};
    // The step 0x0F0F is odd, so no two registers of the image share a value and a swapped pair
    // cannot go unnoticed.
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint16_t>(0x2468 + 0x0F0F * i);
    StoreRegisters(3, REG_3100_SETTING_MAIN, image.data(), SETTING_3100_MAIN_REGS);
    const auto record = Read3100MainSetting(3);
    // Reading already decoded the record once. Decoding it a second time gives the image back, so
    // the decoder is its own inverse.
    EXPECT_EQ(Decode3100MainSetting(record), image);
    auto wire = Encode3100MainSetting(record);
    // The wire words have their bytes swapped; undoing that gives the registers as they were read.
    for (uint16_t& w : wire) w = SwapWord(w);
    EXPECT_EQ(wire, image);
    const MainSetting3100Record zeros{};
    // Clears the shared register image of this device for the tests that follow.
    StoreRegisters(3, REG_3100_SETTING_MAIN, zeros.data(), SETTING_3100_MAIN_REGS);
}

TEST(MainSetting3100, PtRatioDecodesAndGoesOutHighWordFirst) {
    MainSetting3100Record image{};
    image[r::PT1] = 0x0001;
    // 0x0001 and 0x86A0 together make 0x000186A0, which is 100000.
    image[r::PT1 + 1] = 0x86A0;
    const auto record = Decode3100MainSetting(image);
    EXPECT_EQ(FormatSetting(record, Field("1st PT ratio")), "100000");
    const auto wire = Encode3100MainSetting(record);
    // Looks at the bytes in memory, two for each register, because their order there is the order
    // in which they are sent.
    const auto* bytes = reinterpret_cast<const uint8_t*>(wire.data()) + r::PT1 * 2;
    EXPECT_EQ(bytes[0], 0x00);
    EXPECT_EQ(bytes[1], 0x01);
    EXPECT_EQ(bytes[2], 0x86);
    EXPECT_EQ(bytes[3], 0xA0);
}

TEST(MainSetting3100, ValueCellsParseAndShow) {
    const FieldEditCase cases[] = {
        {"   Min Value", "-20", r::AI1_MIN, 0xFFEC, false, "-20"},
        {"IP Address", "10.1.2.3", r::IP_ADDRESS, 0x02030A01, true, " 10.  1.  2.  3"},
        {"IP Address", "10.1", r::IP_ADDRESS, 0x00000A01, true, " 10.  1.  0.  0"},
        {"Mac Address", " 15.  2.  5.  1", r::MAC_ADDRESS, 0x05010F02, true, " 15.  2.  5.  1"},
        {"Demand Time", "20", r::DEMAND_TIME, 15, false, "15"},
        {"Starting Current", "0.29", r::STARTING_CURRENT, 29, false, "0.29"},
        {"Sag   Level", "7000.0", r::SAG_LEVEL, 4464, true, "446.4"},
        {"Alarm Level", "4.56", r::ALARM_LEVEL, 45, false, "4.5"},
        {"orvi Type", "99Ch", r::ORVI_TYPE, 3, false, "99Ch"},
        {"orvi Type", "100Ch", r::ORVI_TYPE, 0, false, "None"},
        {"1st CT ratio", "abc", r::CT1, 0, true, "0"},
    };
    for (const auto& c : cases) {
        // Starts from zeros for each case, so an earlier edit cannot supply the expected value.
        MainSetting3100Record record{};
        settingstest::ExpectParseAndShow(record, Field(c.label), c);
    }
}

TEST(MainSetting3100, RecordBuiltFromDefaultTextsOverZerosWritesUncarriedRegistersAsZero) {
    MainSetting3100Record record{};
    for (const auto& d : Setting3100DefaultTexts()) {
        const SettingField* f = FindSettingField(Setting3100Fields(), d.label);
        ASSERT_NE(f, nullptr) << d.label;
        // The defaults add up in one record, which is checked as a whole after the loop.
        ParseSetting(record, *f, d.text);
        // The shown text reads back to the same value ("45" shows as "45.0").
        auto again = record;
        ParseSetting(again, *f, FormatSetting(record, *f));
        // Compares the whole record, so a write outside the field fails here too.
        EXPECT_EQ(again, record) << d.label;
    }
    // The level is kept in tenths: 1800 stands for 180.0.
    EXPECT_EQ(RecordDword(record, r::SAG_LEVEL), 1800u);
    EXPECT_EQ(record[r::ORVI_TYPE], 1);
    const auto wire = Encode3100MainSetting(record);
    // No default text fills these registers, so they keep the zeros the record started with.
    for (int i : {24, 29, 37, 39, 54, 55, 59, 69, 76, 89}) EXPECT_EQ(wire[static_cast<size_t>(i)], 0) << i;
}

}  // namespace
