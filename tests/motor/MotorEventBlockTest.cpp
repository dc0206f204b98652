// The motor monitor's event block: decoding of the two rings, the name tables,
// the time texts and the order in which a list shows a ring.

#include <gtest/gtest.h>

#include <limits>

#include "motor/MotorEventBlock.h"
#include "support/MotorTestSupport.h"

namespace {

using motortest::PutFloat;
using motortest::PutU32;

// Checks the functions beneath the event list without any window: decoding registers 460 to 679
// into two rings, turning codes and times into text, and ordering slots for display. Only the
// decoding test touches the shared register image, and it clears it before and after; the others
// work on plain values.
constexpr int kDevice = 6;

TEST(MotorEventBlock, DecodesBothRingsFromTheImage) {
    motortest::ClearDevice(kDevice);
    WriteRegister(kDevice, 460, 3);
    WriteRegister(kDevice, 461, 0xBEEF);
    // Eight protection records of 12 registers fill 462 to 557, so slot 7 starts at 546 and ends
    // right before the diagnostic index at 558.
    const int slot7 = 462 + 12 * 7;
    PutU32(kDevice, slot7, 0x12345678);
    PutU32(kDevice, slot7 + 2, 14);
    PutFloat(kDevice, slot7 + 4, 10.0f);
    WriteRegister(kDevice, slot7 + 6, 0x7FC0);  // NaN reads as 0
    PutFloat(kDevice, slot7 + 8, -2.5f);
    PutFloat(kDevice, slot7 + 10, 0.0125f);
    WriteRegister(kDevice, 558, 30);
    WriteRegister(kDevice, 559, 7);
    // Slot 29 is the last of 30 records of 4 registers: 560 + 116 = 676, so the block ends at 679.
    PutU32(kDevice, 560 + 4 * 29, 86400);
    PutU32(kDevice, 560 + 4 * 29 + 2, 63);
    WriteRegister(kDevice, 680, 0xFFFF);  // past the block: not read

    const MotorEventBlock b = CopyMotorEventBlock(kDevice);
    EXPECT_EQ(b.wProtectionIndex, 3);
    EXPECT_EQ(b.wProtectionMark, 0xBEEF);
    const ProtectionEventRecord& p = b.ProtectionEvents[7];
    EXPECT_EQ(p.dwTime, 0x12345678u);
    EXPECT_EQ(p.dwCode, 14u);
    EXPECT_FLOAT_EQ(p.fCurrentR, 10.0f);
    EXPECT_EQ(p.fCurrentS, 0.0f);
    EXPECT_FLOAT_EQ(p.fCurrentT, -2.5f);
    EXPECT_FLOAT_EQ(p.fCurrentG, 0.0125f);
    EXPECT_EQ(b.ProtectionEvents[6].dwTime, 0u);
    EXPECT_EQ(b.wDiagnosticIndex, 30);
    EXPECT_EQ(b.wDiagnosticMark, 7);
    EXPECT_EQ(b.DiagnosticEvents[29].dwTime, 86400u);
    EXPECT_EQ(b.DiagnosticEvents[29].dwCode, 63u);
    motortest::ClearDevice(kDevice);
    // Register 680 lies outside the block and is put back separately.
    WriteRegister(kDevice, 680, 0);
}

TEST(MotorEventBlock, NamesAndTypeError) {
    const struct {
        uint32_t code;
        const char* protection;
        const char* diagnostic;
    } cases[] = {
        {0, "Over Current", "STS_Busy"},
        {7, "Ground Fault", "MOT_Mechanical Fault"},
        {14, "TCC Inverse", "NEED_Cali"},
        {15, "Type Error", "Need_Commi"},
        {16, "Type Error", "ERR_NONE"},
        {35, "Type Error", "WARN_Phase Ordering"},
        {63, "Type Error", "ALM_Noisy_data"},
        {64, "Type Error", "Type Error"},
        {0xFFFFFFFFu, "Type Error", "Type Error"},
    };
    // The cases sit on the table ends: protection names stop at code 14, diagnostic names at 63.
    // 0xFFFFFFFF would pass an upper limit as a signed -1, so it must be compared unsigned.
    for (const auto& c : cases) {
        EXPECT_STREQ(ProtectionEventName(c.code), c.protection) << c.code;
        EXPECT_STREQ(DiagnosticCodeName(c.code), c.diagnostic) << c.code;
    }
}

TEST(MotorEventBlock, TimesAreUtcCalendarTexts) {
    EXPECT_EQ(FormatEventTime(86400), "1970-01-02 00:00:00");
    EXPECT_EQ(FormatEventTime(1), "1970-01-01 00:00:01");
    // 2000 is a leap year although divisible by 100; the next value is past the signed 32-bit
    // limit of 2038.
    EXPECT_EQ(FormatEventTime(951782400), "2000-02-29 00:00:00");
    EXPECT_EQ(FormatEventTime(0xFFFFFFFFu), "2106-02-07 06:28:15");
}

TEST(MotorEventBlock, ListOrderStartsAtTheRingIndexAndSkipsEmptySlots) {
    std::array<DiagnosticEventRecord, 8> ring{};
    for (auto& r : ring) r.dwTime = 1;
    // The index is the first slot shown, then the order wraps. An index of 8 or more starts at
    // slot 0 and is not reduced modulo 8, which would make 9 start at slot 1.
    const struct {
        int index;
        std::vector<int> expected;
    } full[] = {
        {3, {3, 4, 5, 6, 7, 0, 1, 2}},
        {0, {0, 1, 2, 3, 4, 5, 6, 7}},
        {8, {0, 1, 2, 3, 4, 5, 6, 7}},
        {9, {0, 1, 2, 3, 4, 5, 6, 7}},
        {1, {1, 2, 3, 4, 5, 6, 7, 0}},
    };
    for (const auto& c : full) EXPECT_EQ(EventSlotsTopDown(ring, c.index), c.expected) << c.index;
    // A time of 0 marks a slot as empty; the remaining slots keep their order.
    ring[4].dwTime = 0;
    ring[0].dwTime = 0;
    EXPECT_EQ(EventSlotsTopDown(ring, 3), (std::vector<int>{3, 5, 6, 7, 1, 2}));
    std::array<DiagnosticEventRecord, 8> empty{};
    EXPECT_TRUE(EventSlotsTopDown(empty, 5).empty());
}

}  // namespace
