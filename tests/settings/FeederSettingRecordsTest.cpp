// Feeder setting records of the 3500/3512 and the 3600.

#include <array>
#include <bit>
#include <cstdint>

#include <gtest/gtest.h>

#include "comm/ByteOrder.h"
#include "comm/DeviceState.h"
#include "settings/FeederSettingRecords.h"

using namespace orvi;

namespace {

// Each word gets its own value, the products past 16 bits being cut: word 15 is 0x11110 stored as
// 0x1110. Two fields decoded from swapped places therefore cannot compare equal by chance.
TEST(FeederSetting3500, DecodeEncodeRoundTripAndTargetDemand) {
    FeederSetting3500Block image{};
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint16_t>(0x1111 * (i + 1));
    const auto record = DecodeFeederSetting3500(image);
    // Words 10 and 11 hold 0xBBBB and 0xCCCC, so the demand is read high word first.
    EXPECT_EQ(record.targetDemand, 0xBBBBCCCCu);
    EXPECT_EQ(record.ctType, image[15]);
    EXPECT_EQ(record.direction[2], image[19]);
    // The encoder's result matches the image without a byte swap, unlike the 3600 encoder below,
    // whose words come out swapped.
    EXPECT_EQ(EncodeFeederSetting3500(record), image);

    FeederSetting3500Record edited{};
    edited.targetDemand = 70000;
    const auto regs = EncodeFeederSetting3500(edited);
    // 70000 is 1 * 65536 + 4464, high word first.
    EXPECT_EQ(regs[10], 1);
    EXPECT_EQ(regs[11], 4464);
}

TEST(FeederSetting3500, ImageAccessStaysInsideTheTable) {
    FeederSetting3500Record record{};
    record.wiring = 5;
    record.channel[0] = 54;
    WriteFeederSetting3500(4, 53, record);
    // Records lie 20 registers apart from 20240, so index 53, the last one, starts at 21300.
    EXPECT_EQ(ReadRegister(4, 20240 + 20 * 53), 5);
    EXPECT_EQ(ReadFeederSetting3500(4, 53).channel[0], 54);
    WriteFeederSetting3500(4, 54, record);  // past the table: nothing written
    EXPECT_EQ(ReadRegister(4, 20240 + 20 * 54), 0);
    EXPECT_EQ(ReadFeederSetting3500(4, -1).wiring, 0);
    // The register image is shared state that outlives this test; zeros go back so that no later
    // test reads these values.
    WriteFeederSetting3500(4, 53, FeederSetting3500Record{});
}

TEST(FeederSetting3500, ChoiceListsAndChannelTexts) {
    EXPECT_EQ(choices::kFeederWiring3500.size(), 12);
    EXPECT_EQ(choices::kFeederWiring3500.ValueOf("3P3w(2CT)"), 4);
    // A text that is not in the list gives 0, the same number as the first entry.
    EXPECT_EQ(choices::kFeederWiring3500.ValueOf("4P"), 0);
    EXPECT_EQ(choices::kFeederCtType3500.TextOf(2), "Rogowski Coil");
    // The same stored number 2 has another text on the 3600, so the two lists cannot stand in for
    // each other.
    EXPECT_EQ(choices::kFeederCtType3600.TextOf(2), "Clamp CT(mV)");
    EXPECT_EQ(choices::kFeederTurns.TextOf(12), "1");
    EXPECT_EQ(FeederChannelText(0, 54), "None");
    EXPECT_EQ(FeederChannelText(1, 54), "01-1");
    EXPECT_EQ(FeederChannelText(4, 54), "02-1");
    // Channels count from 1, three to a group: 54 gives (54 - 1) / 3 + 1 = 18 and (54 - 1) % 3 + 1
    // = 3. Zero and numbers above the second argument show as "None".
    EXPECT_EQ(FeederChannelText(54, 54), "18-3");
    EXPECT_EQ(FeederChannelText(60, 54), "None");
    EXPECT_EQ(FeederChannelText(72, 72), "24-3");
}

TEST(FeederSetting3600, EncodeKeepsEveryRegisterAndFloats) {
    FeederSetting3600Record record;
    // The pattern stays below 0x7F80 for this record size, so no pair of filled registers forms a
    // NaN, which the encoder would replace by zeros.
    for (size_t i = 0; i < record.regs.size(); ++i) record.regs[i] = static_cast<uint16_t>(0x0203 * (i + 1));
    record.SetFloat(FeederSetting3600Record::CT_PRIMARY, 1.0f);
    // This is the float next to -4, with all its mantissa bits set, so a rounding or a lost bit on
    // the way changes the registers.
    record.SetFloat(FeederSetting3600Record::TRIP_LEVEL, -3.9999998f);
    auto wire = Encode3600FeederRecord(record);
    // The encoder delivers each word with its bytes swapped; swapping again makes it comparable
    // with the record.
    for (uint16_t& w : wire) w = SwapWord(w);
    EXPECT_EQ(wire, record.regs);
    EXPECT_FLOAT_EQ(record.Float(FeederSetting3600Record::CT_PRIMARY), 1.0f);

    // A NaN goes out as 0.0: both of its registers are zero, which reads the same with or without
    // the byte swap.
    record.SetFloat(FeederSetting3600Record::TRIP_IG_LEVEL, std::bit_cast<float>(0x7FC00000u));
    const auto nanWire = Encode3600FeederRecord(record);
    EXPECT_EQ(nanWire[FeederSetting3600Record::TRIP_IG_LEVEL], 0);
    EXPECT_EQ(nanWire[FeederSetting3600Record::TRIP_IG_LEVEL + 1], 0);
}

TEST(FeederSetting3600, ImageAccessStaysInsideTheTable) {
    FeederSetting3600Record record;
    record.SetWord(FeederSetting3600Record::WIRING, 5);
    WriteFeederSetting3600(2, 71, record);
    // Records lie 30 registers apart here; index 71 is the last, at 20196 + 2130 = 22326.
    EXPECT_EQ(ReadRegister(2, 20196 + 30 * 71), 5);
    EXPECT_EQ(ReadFeederSetting3600(2, 71).Word(FeederSetting3600Record::WIRING), 5);
    EXPECT_EQ(ReadFeederSetting3600(2, 72).Word(FeederSetting3600Record::WIRING), 0);
    EXPECT_EQ(record.Word(40), 0);  // offsets past the record read 0
    WriteFeederSetting3600(2, 71, FeederSetting3600Record{});
}

}  // namespace
