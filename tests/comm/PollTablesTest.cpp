/*
 * Checks which register blocks are polled for each device type, and in what order. Fixed tables
 * and lists computed from a feeder count are compared with blocks written out here, first as the
 * list functions return them and then as Drain takes them from an active list, which is the order
 * they are sent in. The loading functions read global state, namely the setting-loaded flags and
 * the register image, so the fixture clears what the tests use before and after each one. Stored
 * order and send order can be opposite, which is why many expected lists are passed through
 * Reverse.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comm/DeviceState.h"
#include "comm/PollTables.h"

namespace {

// Short names for the three read commands, to keep the tables below readable as command, first
// register, register count.
constexpr uint16_t R = CMD_READ_INPUT;
constexpr uint16_t S = CMD_READ_HOLDING_20K;
constexpr uint16_t D = CMD_READ_HOLDING;

using Blocks = std::vector<PollBlock>;

// Copies only the first nBlocks entries, so whatever stands in the record's arrays behind them
// does not affect a comparison.
Blocks ToBlocks(const PollTableRecord& l) {
    Blocks b;
    for (int i = 0; i < l.nBlocks; ++i)
        b.push_back(PollBlockAt(l, i));
    return b;
}

// n blocks of count registers, from first on in steps of count; the last one's
// start is checked against the value written down for the run.
Blocks BlockRun(uint16_t command, int first, int last, int count, int n) {
    // For example BlockRun(R, 20196, 22236, 120, 18) ends at 20196 + 17 * 120 = 22236. A mistyped
    // count or length is reported here rather than as a long list difference. n must be at least
    // 1, since back() is called on the result.
    Blocks b;
    for (int i = 0; i < n; ++i)
        b.push_back({command, uint16_t(first + i * count), uint16_t(count)});
    EXPECT_EQ(b.back().wStart, last) << "run from " << first;
    return b;
}

// Joins the parts in the order given, which matters because the lists are compared block by block.
Blocks Cat(std::initializer_list<Blocks> parts) {
    Blocks all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

Blocks Reverse(Blocks b) {
    return Blocks(b.rbegin(), b.rend());
}

// Prints a block as start x count and its command as a character, since the command values are
// character codes; it is used for failure messages.
std::string Show(const Blocks& b) {
    std::string s;
    for (const auto& x : b)
        s += std::to_string(x.wStart) + "x" + std::to_string(x.wCount) + "'" + char(x.wCommand) + "' ";
    return s;
}

// Each argument is evaluated once and copied, so a call such as Drain(active) can be passed
// although its result is used twice. Commas inside braces would split a macro argument, so lists
// written in place need parentheses around them.
#define EXPECT_BLOCKS(actual, expected)                                                                      \
    do {                                                                                                     \
        const Blocks a_ = (actual), e_ = (expected);                                                         \
        EXPECT_EQ(a_, e_) << "actual:   " << Show(a_) << "\nexpected: " << Show(e_);                         \
    } while (0)

// Serves both motor types as start table (tables 0 and 1). It is in stored order; sending begins
// with its last entry, 142 x 10.
const Blocks kMotorStart = {{D, 1548, 70}, {D, 1700, 12}, {D, 1500, 48}, {D, 558, 122}, {D, 460, 98},
                            {D, 390, 28},  {D, 264, 126}, {D, 160, 104}, {D, 114, 18},  {D, 69, 45},
                            {D, 0, 68},    {D, 140, 1},   {D, 142, 10}};

// With a setting file loaded the 3500 and 3512 start without the main settings block at
// 20120; the names block at 20010, which no setting file carries, is still read.
const Blocks kTable2 = {{R, 2300, 120}, {R, 0, 64}, {R, 5920, 80}, {S, 20010, 64}};
// The blocks a 3100 starts with when a setting file is loaded, sent from the last to the first: 0
// x 120, 120 x 110, 8000 x 22.
const Blocks kTable3 = {{R, 8000, 22}, {R, 120, 110}, {R, 0, 120}};
// Differs from kTable2 only in the command of the block at 5920, so the two must not be merged.
const Blocks kTable4 = {{R, 2300, 120}, {R, 0, 64}, {S, 5920, 80}, {S, 20010, 64}};

// Built on each call, so the check inside BlockRun runs within the test that uses the table. 18 +
// 5 = 23 blocks.
Blocks Table5() {
    return Cat({BlockRun(R, 20196, 22236, 120, 18),
                {{R, 8690, 8}, {R, 20142, 40}, {R, 20014, 120}, {R, 20000, 14}, {R, 0, 50}}});
}
// The settings from 20120 to 20239 are read in four blocks of 25, 2, 33 and 60 registers, together
// 120; the run after them goes on at 20240 without a gap.
Blocks Table7() {
    return Cat({{{S, 20010, 64}, {S, 20120, 25}, {S, 20145, 2}, {S, 20147, 33}, {S, 20180, 60}},
                BlockRun(S, 20240, 21200, 120, 9),
                {{R, 5920, 80}, {R, 2300, 120}, {R, 0, 64}}});
}
const Blocks kTable8 = {{S, 20010, 64},  {S, 20120, 25},  {S, 20145, 2}, {S, 20147, 33}, {S, 20180, 60},
                        {S, 20240, 120}, {S, 20360, 120}, {R, 5920, 80}, {R, 2300, 120}, {R, 0, 64}};
Blocks Table9() {
    return Cat({{{R, 10000, 19}, {R, 10019, 2}, {R, 10021, 69}, {R, 10090, 30}},
                BlockRun(R, 10120, 13960, 120, 33),
                {{R, 0, 120}, {R, 120, 110}, {R, 8000, 22}}});
}
// The block 0 x 68 stands in this list twice and must stay so: the comparison covers repeats as
// well as order.
const Blocks kMotorScan5000 = {{D, 1700, 12}, {D, 558, 122}, {D, 460, 98}, {D, 0, 68},  {D, 160, 104},
                               {D, 0, 68},    {D, 140, 1},   {D, 142, 10}, {D, 390, 28}};
const Blocks kMotorScan5200 = {{D, 1548, 70}, {D, 1700, 12}, {D, 558, 122}, {D, 460, 98}, {D, 264, 126},
                               {D, 160, 104}, {D, 0, 68},    {D, 140, 1},   {D, 142, 10}, {D, 390, 28}};

// Takes every block of an active list the way the communication thread does.
Blocks Drain(PollTableRecord active) {
    // Works on a copy of the record, so the caller's list is not used up. The loop ends when
    // TakeLastPollBlock returns false, which it does for an empty list.
    Blocks b;
    PollBlock x;
    while (TakeLastPollBlock(active, x))
        b.push_back(x);
    return b;
}

class PollTables : public ::testing::Test {
protected:
    // The flags and registers are global, so they are cleared on both sides of a test. TearDown
    // also runs after a failed ASSERT has left the test body early.
    void SetUp() override { ClearUsedState(); }
    void TearDown() override { ClearUsedState(); }
    static void ClearUsedState() {
        for (auto& f : g_bSettingLoaded)
            f = 0;
        // The feeder count registers of the meter types, on the two devices the image test writes:
        // 199 and its neighbour 198.
        for (int d : {kDevice - 1, kDevice})
            for (int reg : {20122, 20144, 10001})
                WriteRegister(d, reg, 0);
    }
    // The highest device number that works; the test for unknown devices expects an empty list for
    // 200.
    static constexpr int kDevice = 199;
};

} // namespace

// Compares the global tables filled by BuildPollTables and the records from FixedPollTable with
// the same lists, so the two sources cannot drift apart. Table 6 is meant to be empty.
TEST_F(PollTables, FixedTablesHoldTheirBlocksInStoredOrder) {
    BuildPollTables();
    EXPECT_EQ(Table9().size(), 40u);
    const struct {
        int n;
        Blocks expected;
    } cases[] = {
        {0, kMotorStart}, {1, kMotorStart}, {2, kTable2},  {3, kTable3}, {4, kTable4},
        {5, Table5()},    {6, {}},          {7, Table7()}, {8, kTable8}, {9, Table9()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("table " + std::to_string(c.n));
        EXPECT_BLOCKS(ToBlocks(g_PollTable[c.n]), c.expected);
        EXPECT_BLOCKS(ToBlocks(FixedPollTable(c.n)), c.expected);
    }
    EXPECT_BLOCKS(ToBlocks(g_MotorPollTable[0]), kMotorScan5000);
    EXPECT_BLOCKS(ToBlocks(g_MotorPollTable[1]), kMotorScan5200);
}

// For the 3500, 3512 and 3100 the flag selects a shorter list without the long settings runs. For
// the 3600 it changes only the order, and for the motor types nothing.
TEST_F(PollTables, StartListFollowsSettingLoadedFlag) {
    const struct {
        int type;
        int loaded;
        Blocks sendOrder;
    } cases[] = {
        {DEV_3500, 0, Table7()},
        {DEV_3512, 0, kTable8},
        {DEV_3100, 0, Table9()},
        {DEV_3600, 0, Table5()},
        {DEV_3500, 1, {{S, 20010, 64}, {R, 5920, 80}, {R, 0, 64}, {R, 2300, 120}}},
        {DEV_3512, 1, {{S, 20010, 64}, {S, 5920, 80}, {R, 0, 64}, {R, 2300, 120}}},
        {DEV_3100, 1, {{R, 0, 120}, {R, 120, 110}, {R, 8000, 22}}},
        {DEV_3600, 1, Reverse(Table5())},
        // A 5200 starts with its 13 blocks from 142 x 10 back to 1548 x 70, whatever the flag.
        {DEV_5000, 0, Reverse(kMotorStart)},
        {DEV_5200, 0, Reverse(kMotorStart)},
        {DEV_5200, 1, Reverse(kMotorStart)},
    };
    const int device = 17;
    for (const auto& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + " loaded " + std::to_string(c.loaded));
        EXPECT_BLOCKS(ToBlocks(StartPollList(c.type, c.loaded)), c.sendOrder);

        // LoadStartPollList gets no flag as argument and takes it from this array, so it has to be
        // set before the call.
        g_bSettingLoaded[device] = c.loaded;
        PollTableRecord active;
        LoadStartPollList(device, c.type, active);
        EXPECT_BLOCKS(Drain(active), c.sendOrder);
    }
    // The expected motor lists are made with Reverse; these two lines fix their ends as plain
    // numbers, so that an error in Reverse itself would show.
    EXPECT_EQ(Reverse(kMotorStart).front(), (PollBlock{D, 142, 10}));
    EXPECT_EQ(Reverse(kMotorStart).back(), (PollBlock{D, 1548, 70}));
}

TEST_F(PollTables, UnknownTypeOrDeviceGivesEmptyList) {
    // Starts from a list of 40 blocks, so an empty result proves that the call cleared the record
    // and did not just leave it alone. The same is done before each refused load below.
    PollTableRecord active = FixedPollTable(9);
    LoadStartPollList(3, 6, active);
    EXPECT_EQ(active.nBlocks, 0);
    active = FixedPollTable(9);
    LoadStartPollList(200, DEV_3500, active);
    EXPECT_EQ(active.nBlocks, 0);
    active = FixedPollTable(9);
    LoadScanPollList(-1, DEV_3100, 0, active);
    EXPECT_EQ(active.nBlocks, 0);
    // Here -1 is the device type, while in the call above it is the device number.
    EXPECT_EQ(ScanPollList(-1, 0, 5).nBlocks, 0);
    PollBlock x;
    EXPECT_FALSE(TakeLastPollBlock(active, x));
}

// For the 3500 the per-feeder registers are packed into blocks. Seven feeders at 34 registers give
// 102 + 102 + 34 from 6000, at 18 they give 108 + 18 from 8000, at 4 they give 28 from 9000, and
// each feeder has its own block of 64 from 2420. With the 3 leading blocks that is 3 + 3 + 2 + 1 +
// 7 = 16.
TEST_F(PollTables, MeterScanListsOfTheDocumentedCases) {
    const Blocks k3600Five = {{R, 0, 50},     {R, 20000, 14}, {R, 11580, 12}, {R, 8692, 8}, {R, 8692, 8},
                              {R, 50, 90},    {R, 140, 90},   {R, 230, 90},   {R, 320, 90}, {R, 410, 90},
                              {R, 6532, 120}, {R, 6652, 30},  {R, 8700, 120}, {R, 8820, 80}};
    const Blocks k3100FiveFull = {{R, 0, 120},   {R, 120, 110}, {R, 8000, 22}, {R, 8022, 90},
                                  {R, 230, 120}, {R, 350, 120}, {R, 470, 60},  {R, 8000, 90}};
    // The simple view keeps all blocks of the full one and adds five from 15000 on, placed between
    // them, so the order is part of what is checked.
    const Blocks k3100FiveSimple = {{R, 0, 120},   {R, 120, 110},  {R, 15000, 117}, {R, 15117, 98},
                                    {R, 8000, 22}, {R, 8022, 90},  {R, 230, 120},   {R, 350, 120},
                                    {R, 470, 60},  {R, 15215, 88}, {R, 15303, 88},  {R, 15391, 44},
                                    {R, 8000, 90}};
    const struct {
        const char* name;
        int type;
        int viewMode;
        int feeders;
        Blocks expected;
    } cases[] = {
        {"3500 with 7 feeders", DEV_3500, 0, 7,
         Cat({{{R, 0, 64},
               {R, 2300, 120},
               {R, 5920, 80},
               {R, 6000, 102},
               {R, 6102, 102},
               {R, 6204, 34},
               {R, 8000, 108},
               {R, 8108, 18},
               {R, 9000, 28}},
              BlockRun(R, 2420, 2804, 64, 7)})},
        {"3600 with 5 feeders", DEV_3600, 0, 5, k3600Five},
        {"3100 full with 5 feeders", DEV_3100, 0, 5, k3100FiveFull},
        {"3100 simple with 5 feeders", DEV_3100, 1, 5, k3100FiveSimple},
        {"3100 any nonzero view mode is simple", DEV_3100, 2, 5, k3100FiveSimple},
        {"5000 scans last to first", DEV_5000, 0, 5, Reverse(kMotorScan5000)},
        // Every scan of a 5200: the 10 scan blocks from 390 x 28 back to 1548 x 70.
        {"5200 scans last to first", DEV_5200, 1, 0, Reverse(kMotorScan5200)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_BLOCKS(ToBlocks(ScanPollList(c.type, c.viewMode, c.feeders)), c.expected);
    }
    EXPECT_EQ(cases[0].expected.size(), 16u);
    EXPECT_EQ(k3600Five.size(), 14u);
    EXPECT_EQ(Reverse(kMotorScan5200).front(), (PollBlock{D, 390, 28}));
}

// The block counts are written as sums, one term per group. For a 3600 with 8 feeders: 5 leading
// blocks, 8 of one feeder each, 8 * 30 = 240 registers from 6532 in 2 blocks, and 8 * 40 = 320
// from 8700 in 3 blocks.
TEST_F(PollTables, ListTailsOfFeederCountEdges) {
    const struct {
        const char* name;
        int type;
        int feeders;
        size_t blocks;
        Blocks tail;
    } cases[] = {
        {"3512 with 7 feeders", DEV_3512, 7, 3 + 3 + 2 + 7 + 1, {{R, 2804, 64}, {S, 22978, 32}}},
        {"3512 with 12 feeders",
         DEV_3512,
         12,
         3 + 4 + 2 + 12 + 2,
         {{R, 3124, 64}, {S, 22978, 120}, {S, 23098, 32}}},
        {"3512 register 13 counts 12", DEV_3512, 13, 23, {{S, 22978, 120}, {S, 23098, 32}}},
        {"3512 register 0 counts 12", DEV_3512, 0, 23, {{S, 22978, 120}, {S, 23098, 32}}},
        {"3600 with 8 feeders",
         DEV_3600,
         8,
         5 + 8 + 2 + 3,
         {{R, 6532, 120}, {R, 6652, 120}, {R, 8700, 120}, {R, 8820, 120}, {R, 8940, 80}}},
        {"3600 with 12 feeders",
         DEV_3600,
         12,
         5 + 12 + 3 + 4,
         {{R, 6532, 120},
          {R, 6652, 120},
          {R, 6772, 120},
          {R, 8700, 120},
          {R, 8820, 120},
          {R, 8940, 120},
          {R, 9060, 120}}},
        {"3500 with 1 feeder",
         DEV_3500,
         1,
         3 + 1 + 1 + 1 + 1,
         {{R, 6000, 34}, {R, 8000, 18}, {R, 9000, 4}, {R, 2420, 64}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Blocks all = ToBlocks(ScanPollList(c.type, 0, c.feeders));
        // Has to end the test on a mismatch: the next line steps back from the end by the tail's
        // length, which is only valid if the list is at least that long.
        ASSERT_EQ(all.size(), c.blocks) << Show(all);
        EXPECT_BLOCKS(Blocks(all.end() - c.tail.size(), all.end()), c.tail);
    }
}

// A count of 0 or above the model's maximum is replaced by that maximum, so too much is polled
// rather than nothing while the count is not known.
TEST_F(PollTables, OutOfRangeFeederCountPollsTheModelMaximum) {
    // A 3500 whose feeder register is 0 (not read yet), 55 or garbage is polled as
    // having 54 feeders: 86 blocks.
    const Blocks full3500 = ToBlocks(ScanPollList(DEV_3500, 0, 54));
    ASSERT_EQ(full3500.size(), 86u);
    EXPECT_EQ(full3500[3], (PollBlock{R, 6000, 102}));
    EXPECT_EQ(full3500[20], (PollBlock{R, 7734, 102})); // 18th and last 6000 block, full
    EXPECT_EQ(full3500[29], (PollBlock{R, 8864, 108})); // 9th and last 8000 block, full
    EXPECT_EQ(full3500[30], (PollBlock{R, 9000, 112}));
    EXPECT_EQ(full3500[31], (PollBlock{R, 9112, 104})); // 54 mod 28 = 26 feeders
    EXPECT_EQ(full3500[32], (PollBlock{R, 2420, 64}));
    EXPECT_EQ(full3500.back(), (PollBlock{R, 5812, 64}));

    const struct {
        int type;
        int max;
        size_t blocks;
    } models[] = {{DEV_3500, 54, 86}, {DEV_3512, 12, 23}, {DEV_3600, 72, 119}, {DEV_3100, 99, 87}};
    for (const auto& m : models) {
        SCOPED_TRACE("type " + std::to_string(m.type));
        const Blocks atMax = ToBlocks(ScanPollList(m.type, 0, m.max));
        EXPECT_EQ(atMax.size(), m.blocks);
        // Covers zero, the first value past the maximum, both ends of the 16-bit range as signed
        // and unsigned numbers, and a negative value.
        for (int reg : {0, m.max + 1, 32767, 65535, -1}) {
            EXPECT_EQ(ToBlocks(ScanPollList(m.type, 0, reg)), atMax) << "register value " << reg;
        }
    }
    // The longest list of all: 3100, simple view, 99 feeders.
    EXPECT_EQ(ScanPollList(DEV_3100, 1, 99).nBlocks, 139);
}

TEST_F(PollTables, NoRegisterValueBuildsAListBeyondItsLimits) {
    for (int type : {DEV_3500, DEV_3512, DEV_3600, DEV_3100}) {
        for (int view : {0, 1}) {
            // Steps by 1 up to 300, which covers every valid feeder count (99 is the highest) and
            // the values just above, and by 257 from there to keep the test short.
            for (int value = 0; value <= 65535; value += (value < 300 ? 1 : 257)) {
                const PollTableRecord l = ScanPollList(type, view, value);
                ASSERT_GT(l.nBlocks, 0);
                ASSERT_LE(l.nBlocks, MAX_POLL_BLOCKS);
                for (int i = 0; i < l.nBlocks; ++i) {
                    ASSERT_GT(l.wCount[i], 0) << type << "/" << value << " block " << i;
                    // 125 registers are the most that one Modbus read may ask for.
                    ASSERT_LE(l.wCount[i], 125);
                    // The last register of a block must still lie inside the device's image, where
                    // the answer is stored.
                    ASSERT_LE(l.wStart[i] + l.wCount[i], REGS_PER_DEVICE);
                }
            }
        }
    }
}

// The count is read from 20122 for the 3500 and 3512, 20144 for the 3600 and 10001 for the 3100.
// Values past the maximum are limited on this path too: 73 on a 3600 gives the list for 72.
TEST_F(PollTables, DeviceBuildersReadTheFeederCountFromTheImage) {
    const struct {
        int type;
        int reg;
        int viewMode;
        uint16_t value;
        int feeders;
    } cases[] = {
        {DEV_3500, 20122, 0, 7, 7}, {DEV_3500, 20122, 0, 65535, 54}, {DEV_3512, 20122, 0, 7, 7},
        {DEV_3600, 20144, 0, 5, 5}, {DEV_3600, 20144, 0, 73, 72},    {DEV_3100, 10001, 0, 5, 5},
        {DEV_3100, 10001, 1, 5, 5}, {DEV_3100, 10001, 1, 100, 99},
    };
    const int device = kDevice;
    for (const auto& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + " value " + std::to_string(c.value));
        ClearUsedState();
        WriteRegister(device, c.reg, c.value);
        WriteRegister(device - 1, c.reg, 1); // a neighbour's count must not leak in
        // Emptied so that a list left by the case before cannot pass for the one this call has to
        // build.
        g_PollTable[POLL_TABLE_BUILT + device] = {};
        // The thread's rebuild: the model's list is built and goes out in the order built.
        PollTableRecord active;
        LoadScanPollList(device, c.type, c.viewMode, active);
        // Uses the expected feeder count, not the raw register value, so a 65535 in the image is
        // compared with the list for 54.
        const Blocks expected = ToBlocks(ScanPollList(c.type, c.viewMode, c.feeders));
        EXPECT_BLOCKS(ToBlocks(g_PollTable[POLL_TABLE_BUILT + device]), expected);
        EXPECT_BLOCKS(Drain(active), expected);
    }
}

// The starts 0 to 199 fill the list. The next block is refused without changing the count, and
// reading one place past the end gives a default block instead of stale data.
TEST_F(PollTables, ListRefusesBlocksBeyondTwoHundred) {
    PollTableRecord l;
    for (int i = 0; i < MAX_POLL_BLOCKS; ++i)
        ASSERT_TRUE(AddPollBlock(l, R, uint16_t(i), 1));
    EXPECT_FALSE(AddPollBlock(l, R, 9999, 1));
    EXPECT_EQ(l.nBlocks, MAX_POLL_BLOCKS);
    EXPECT_EQ(PollBlockAt(l, MAX_POLL_BLOCKS - 1), (PollBlock{R, 199, 1}));
    EXPECT_EQ(PollBlockAt(l, MAX_POLL_BLOCKS), PollBlock{});
}
