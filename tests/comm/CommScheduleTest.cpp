// The worker's decisions that need no peer: how a queued request lands on the
// one-off stack, when the clock is written and the link-watchdog limit.

#include <gtest/gtest.h>

#include <vector>

#include "comm/CommThread.h"
#include "support/EngineTestSupport.h"

namespace {

using enginetest::Request;

// Memberwise equality lets a whole list of parts be compared in one EXPECT_EQ.
struct Part {
    uint16_t start, count, event, tag;
    bool last;
    friend bool operator==(const Part&, const Part&) = default;
};

// The stack from the top down, i.e. in the order the parts go out.
std::vector<Part> Unstack(const CommScheduleRecord& s) {
    std::vector<Part> parts;
    // The top entry is at nStack - 1; for a split read it is the part with the lowest start
    // register.
    for (int i = s.nStack - 1; i >= 0; --i) {
        const OneOffEntry& e = s.entries[i];
        parts.push_back({e.nStart, e.nCount, e.nEvent, e.nTag, e.bLastPart});
    }
    return parts;
}

TEST(OneOffStack, ReadsAbove120RegistersGoOutInPartsAndOnlyTheLastReports) {
    struct Case {
        uint16_t command, start, count;
        std::vector<Part> expected;
    };
    // 330 registers give 120 + 120 + 90, the third part starting at 21500 + 240 = 21740. Parts
    // before the last carry event 0 and tag 0. The final case ends exactly at register 65535
    // (65416 + 119).
    const Case cases[] = {
        {CMD_READ_INPUT, 21500, 330, {{21500, 120, 0, 0, false}, {21620, 120, 0, 0, false}, {21740, 90, 20, 7, true}}},
        {CMD_READ_HOLDING_20K, 20000, 240, {{20000, 120, 0, 0, false}, {20120, 120, 20, 7, true}}},
        {CMD_READ_HOLDING, 100, 121, {{100, 120, 0, 0, false}, {220, 1, 20, 7, true}}},
        {CMD_READ_HOLDING, 100, 120, {{100, 120, 20, 7, true}}},
        {CMD_READ_INPUT, 65416, 120, {{65416, 120, 20, 7, true}}},
    };
    for (const Case& c : cases) {
        CommScheduleRecord s;
        ASSERT_TRUE(PushOneOffRequest(s, Request(c.command, c.start, c.count, 20, 7)));
        EXPECT_EQ(Unstack(s), c.expected) << "read of " << c.count << " at " << c.start;
    }
}

TEST(OneOffStack, WritesKeepTheirDataAndAreNeverSplit) {
    RequestRecord r = Request(CMD_WRITE_MULTI, 2000, 125, 2, 0);
    // 125 words exceed the 120-register part size of reads, yet must stay in one entry.
    for (int i = 0; i < 125; ++i) r.wData[i] = static_cast<uint16_t>(i + 1);
    CommScheduleRecord s;
    ASSERT_TRUE(PushOneOffRequest(s, r));
    ASSERT_EQ(s.nStack, 1);
    EXPECT_EQ(s.entries[0].nCount, 125);
    EXPECT_EQ(s.entries[0].wData[0], 1);
    EXPECT_EQ(s.entries[0].wData[124], 125);
    EXPECT_EQ(s.entries[0].wData[125], 0);
}

TEST(OneOffStack, ReadsThatCannotBeSentAreRefused) {
    CommScheduleRecord s;
    EXPECT_FALSE(PushOneOffRequest(s, Request(CMD_READ_INPUT, 65500, 200, 20, 1)));  // past register 65535
    EXPECT_EQ(s.nStack, 0);
    // The addresses end at 65534, so it is the number of parts that gets this read refused. nStack
    // staying 0 shows that no part was left behind.
    EXPECT_FALSE(PushOneOffRequest(s, Request(CMD_READ_INPUT, 0, 65535, 20, 1)));  // 547 parts
    EXPECT_EQ(s.nStack, 0);
    EXPECT_TRUE(PushOneOffRequest(s, Request(CMD_READ_INPUT, 0, 24000, 20, 1)));  // 200 parts fit
    EXPECT_EQ(s.nStack, 200);
}

TEST(ClockWrite, FirstBlockOfARunThenOncePerHourFromMinute40) {
    struct Case {
        int lastHour, hour, minute;
        bool due;
    };
    // A last hour of -1 makes the write due even at minute 0. Otherwise the hour must differ and
    // the minute be 40 or later; 23 to 0 counts, so hours are compared for difference, not for
    // being larger.
    const Case cases[] = {
        {-1, 10, 0, true},  {-1, 23, 59, true}, {10, 10, 45, false}, {10, 11, 39, false},
        {10, 11, 40, true}, {23, 0, 40, true},  {10, 11, 59, true},
    };
    for (const Case& c : cases) {
        std::tm tm{};
        tm.tm_hour = c.hour;
        tm.tm_min = c.minute;
        EXPECT_EQ(ClockWriteDue(c.lastHour, tm), c.due) << c.lastHour << " -> " << c.hour << ":" << c.minute;
    }
}

TEST(LinkWatchdog, TenSecondsOrTheScanPeriodPlusFive) {
    EXPECT_EQ(LinkWatchdogLimitMs(0), 10000);
    EXPECT_EQ(LinkWatchdogLimitMs(5), 10000);
    // The limit is a step, not the larger of two values: 9 s still gives 10000 ms although 9 + 5
    // is 14, while 10 s gives 15000 ms.
    EXPECT_EQ(LinkWatchdogLimitMs(9), 10000);
    EXPECT_EQ(LinkWatchdogLimitMs(10), 15000);
    EXPECT_EQ(LinkWatchdogLimitMs(30), 35000);
}

}  // namespace
