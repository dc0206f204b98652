/*
 * Feeds known register words through the record converters and checks where each word lands and
 * how pairs join into 32-bit and float fields. Many tests build a block in memory and call a
 * converter directly; Pattern supplies distinct words and ExpectMirrors compares the result
 * register by register. Tests on the ConverterImageTest fixture write to the shared register image
 * first and read records back from it, so they depend on the reset before each test. The 3600
 * records take the low word first, the other converters the high word. The last test checks the
 * wiring texts by code.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "comm/ByteOrder.h"
#include "comm/DeviceState.h"
#include "records/RecordConverters.h"

namespace {

// A block whose every register is different, so a word landing in the wrong place
// shows.
template <size_t N>
std::array<uint16_t, N> Pattern(uint16_t seed) {
    std::array<uint16_t, N> b{};
    // Adding 0x0101 per step changes both bytes of the word, so exchanged bytes show as well as
    // exchanged words. Seed 0x100 gives 0x0107, 0x0208, 0x0309 and so on.
    for (size_t i = 0; i < N; ++i) b[i] = static_cast<uint16_t>(seed + 0x0101 * i + 7);
    return b;
}

// The register offsets that begin an assembled 32-bit field, as ranges [first, last].
using Ranges = std::vector<std::pair<int, int>>;

// Turns inclusive ranges into the offsets of the high words: {2, 9} gives 2, 4, 6 and 8. A range
// must cover an even number of registers, or its last register is left out of the pairs.
std::set<int> Starts(const Ranges& ranges) {
    std::set<int> s;
    for (auto [first, last] : ranges)
        for (int n = first; n < last; n += 2) s.insert(n);
    return s;
}

// Checks every register position of a converted record against the block: assembled
// fields high word first, all other registers unchanged.
template <class Rec, size_t N>
void ExpectMirrors(const Rec& rec, const std::array<uint16_t, N>& block, const Ranges& assembled) {
    const auto starts = Starts(assembled);
    for (int n = 0; n < static_cast<int>(N); ++n) {
        if (starts.count(n)) {
            // The cast comes before the shift because a uint16_t would otherwise be promoted to a
            // signed int, and a word of 0x8000 or more would be shifted into its sign bit.
            const uint32_t expected = (static_cast<uint32_t>(block[n]) << 16) | block[n + 1];
            EXPECT_EQ(RecordU32(rec, n), expected) << "32-bit field at offset " << n;
            // Skips the low word, which the 32-bit comparison has already covered.
            ++n;
        } else {
            // Registers outside the ranges must match word for word, so the list has to name every
            // pair that the converter assembles.
            EXPECT_EQ(RecordU16(rec, n), block[n]) << "register at offset " << n;
        }
    }
}

class ConverterImageTest : public ::testing::Test {
protected:
    // The image is shared state. Without the reset, words written by an earlier test would break
    // the checks that expect untouched registers to read 0.
    void SetUp() override { ResetDeviceState(); }
};

}  // namespace

// Every meter converter against the table of fields that it assembles.
TEST(RecordConverters, EveryRegisterLandsAtItsPositionInTheRightWordOrder) {
    {
        auto b = Pattern<22>(0x100);
        // The whole block is assembled: 22 registers make 11 counters, with no single words left
        // over.
        ExpectMirrors(SwapInputEnergyRecord(b), b, {{0, 21}});
    }
    {
        auto b = Pattern<18>(0x200);
        ExpectMirrors(SwapFeederEnergyRecord(b), b, {{0, 17}});
    }
    {
        auto b = Pattern<64>(0x300);
        // After two single words and the totals at 2-9 come three phase groups of 16 registers, at
        // 16, 32 and 48. In each, the first ten registers form five 32-bit fields and the other
        // six stay single.
        ExpectMirrors(SwapFeeder3500Record(b), b, {{2, 9}, {16, 25}, {32, 41}, {48, 57}});
    }
    {
        auto b = Pattern<60>(0x400);
        // Here the phase groups come first, 14 registers apart at 0, 14 and 28, and the totals
        // follow at 42.
        ExpectMirrors(SwapFeeder3100Record(b), b, {{0, 9}, {14, 23}, {28, 37}, {42, 49}});
    }
    {
        auto b = Pattern<75>(0x500);
        // The phase groups are 18 registers long and start at the odd offsets 21, 39 and 57, so
        // pairs in this record do not all begin on even offsets.
        ExpectMirrors(SwapSimple3100Record(b), b, {{0, 7}, {21, 32}, {39, 50}, {57, 68}});
    }
    {
        auto b = Pattern<48>(0x600);
        // Phase groups start at 18, 28 and 38, and only the first four registers of each are
        // assembled.
        ExpectMirrors(SwapSimpleFeeder3100Record(b), b, {{2, 9}, {18, 21}, {28, 31}, {38, 41}});
    }
    {
        auto b = Pattern<80>(0x700);
        // Two intervals of 40 registers, each with 36 registers of 32-bit values followed by four
        // single words.
        ExpectMirrors(SwapMinMaxRecord(b), b, {{0, 35}, {40, 75}});
    }
    {
        auto b = Pattern<34>(0x800);
        ExpectMirrors(SwapFeederDemandRecord(b), b, {{0, 33}});
    }
    {
        auto b = Pattern<4>(0x900);
        ExpectMirrors(SwapExportSum(b), b, {{0, 3}});
    }
    {
        auto b = Pattern<12>(0xA00);
        // Only the two totals are joined. The month values at 2-5 and 8-11 are 32-bit quantities
        // too, but stay as pairs of words.
        ExpectMirrors(SwapExportEnergyRecord(b), b, {{0, 1}, {6, 7}});
    }
    {
        // Dwords 15-20, 24-29, 33-38, 42-45 and 49-52 of registers 120-229.
        auto b = Pattern<110>(0xB00);
        // Dword k begins at offset 2k, so dwords 15-20 cover offsets 30 to 41.
        ExpectMirrors(Decode3100Block(b), b, {{30, 41}, {48, 59}, {66, 77}, {84, 91}, {98, 105}});
    }
}

// The named members sit on the registers the screens read.
TEST(RecordConverters, NamedFieldsSitOnTheirRegisters) {
    auto f35 = Pattern<64>(0x1000);
    const Feeder3500Record r35 = SwapFeeder3500Record(f35);
    EXPECT_EQ(r35.wiringCode, f35[0]);
    EXPECT_EQ(r35.igc, f35[15]);
    EXPECT_EQ(r35.phases[1].voltage, (uint32_t(f35[32]) << 16) | f35[33]);
    EXPECT_EQ(r35.phases[2].thd, f35[48 + 14]);
    // The cast compares the register's bits, whatever sign the member gives them.
    EXPECT_EQ(static_cast<uint16_t>(r35.phases[2].powerFactor), f35[48 + 13]);

    auto f31 = Pattern<60>(0x2000);
    const Feeder3100Record r31 = SwapFeeder3100Record(f31);
    EXPECT_EQ(r31.phases[2].phaseAngle, f31[28 + 11]);
    EXPECT_EQ(r31.leakage, f31[53]);
    EXPECT_EQ(r31.totalCurrent, (uint32_t(f31[42]) << 16) | f31[43]);

    auto s31 = Pattern<75>(0x3000);
    const Simple3100Record rs = SwapSimple3100Record(s31);
    // The unary plus passes a copy. EXPECT_EQ takes its arguments by reference, and this group
    // starts at register offset 57, byte 114, where a 32-bit member is not aligned to four bytes.
    EXPECT_EQ(+rs.phases[2].va, static_cast<int32_t>((uint32_t(s31[67]) << 16) | s31[68]));
    EXPECT_EQ(+rs.phases[0].powerThd, s31[21 + 16]);
    EXPECT_EQ(+rs.leakage, s31[12]);

    auto sf = Pattern<48>(0x4000);
    const SimpleFeeder3100Record rsf = SwapSimpleFeeder3100Record(sf);
    EXPECT_EQ(rsf.phases[2].powerThd, sf[44]);
    EXPECT_EQ(rsf.phases[1].w, static_cast<int32_t>((uint32_t(sf[30]) << 16) | sf[31]));

    auto mm = Pattern<80>(0x5000);
    const MinMaxRecord rmm = SwapMinMaxRecord(mm);
    // The second interval starts at 40, and this is its last assembled pair, so a field missing or
    // added before it would shift the result.
    EXPECT_EQ(rmm.intervals[1].lineVoltage[8], (uint32_t(mm[40 + 34]) << 16) | mm[40 + 35]);
    EXPECT_EQ(static_cast<uint16_t>(rmm.intervals[1].temperatureMaximum), mm[79]);

    auto dm = Pattern<34>(0x6000);
    const FeederDemandRecord rdm = SwapFeederDemandRecord(dm);
    EXPECT_EQ(rdm.phases[2].maxDemandW, static_cast<int32_t>((uint32_t(dm[22]) << 16) | dm[23]));
    EXPECT_EQ(rdm.predictedW, static_cast<int32_t>((uint32_t(dm[32]) << 16) | dm[33]));

    auto in = Pattern<110>(0x7000);
    const Input3100Record rin = Decode3100Block(in);
    // Offsets in this block are register numbers minus 120: 168 - 120 = 48.
    EXPECT_EQ(rin.phases[1].vp, (uint32_t(in[48]) << 16) | in[49]);  // registers 168-169
    EXPECT_EQ(rin.neutralCurrent, in[96]);                           // register 216
    EXPECT_EQ(rin.maxW, static_cast<int32_t>((uint32_t(in[104]) << 16) | in[105]));
}

// Edge cases of the word order, through the fields the screens show.
TEST(RecordConverters, ThirtyTwoBitFieldsAreHighWordFirst) {
    // Each row gives one pair of words and its two readings. 0xFFFF with 0xFFFE is 4294967294
    // unsigned and -2 signed.
    struct Case {
        uint16_t high, low;
        uint32_t asUnsigned;
        int32_t asSigned;
    };
    const Case cases[] = {
        {0x0001, 0x86A0, 100000u, 100000},
        {0xFFFF, 0xFFFE, 4294967294u, -2},
        {0xFFFF, 0xFF38, 4294967096u, -200},
        {0x0000, 0x5BCC, 23500u, 23500},
        {0x8000, 0x0000, 0x80000000u, INT32_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.high << ' ' << c.low);
        Feeder3500Block b{};
        // The same words go into an unsigned and a signed field, so the row checks both the word
        // order and the type of the member.
        b[2] = c.high, b[3] = c.low;  // total current, u32
        b[4] = c.high, b[5] = c.low;  // total W, s32
        const Feeder3500Record r = SwapFeeder3500Record(b);
        EXPECT_EQ(r.totalCurrent, c.asUnsigned);
        EXPECT_EQ(r.totalW, c.asSigned);

        InputEnergyBlock e{};
        e[0] = c.high, e[1] = c.low;
        EXPECT_EQ(SwapInputEnergyRecord(e).counters[InputEnergyRecord::KWH_SUM], c.asUnsigned);
    }
}

// Bit 15 is the flag and the lower 15 bits are the value: 0x8123 gives 0x0123 = 291 with the flag
// set. The largest value is therefore 0x7FFF.
TEST(RecordConverters, LeakageWordCarriesValueAndFlag) {
    struct Case {
        uint16_t word, value;
        bool flag;
    };
    for (const Case& c : {Case{0x8123, 291, true}, Case{0x0123, 291, false}, Case{0xFFFF, 0x7FFF, true},
                          Case{0x0000, 0, false}}) {
        Feeder3500Block b{};
        b[1] = c.word;
        const Feeder3500Record r = SwapFeeder3500Record(b);
        EXPECT_EQ(r.LeakageValue(), c.value) << std::hex << c.word;
        EXPECT_EQ(r.LeakageFlag(), c.flag) << std::hex << c.word;
        EXPECT_EQ(r.leakage, c.word);  // the whole register stays for the 3512 pages
    }
}

TEST(RecordConverters, ExportCountersAreTwoCountersAndMonthPairsStayAsRead) {
    // The four words are two separate counters, not one 64-bit number. 0x03E8 is 1000 as a low
    // word, and 0x0001 as a high word is 65536.
    const ExportSumRecord sum = SwapExportSum(ExportSumBlock{0x0000, 0x03E8, 0x0001, 0x0000});
    EXPECT_EQ(sum.exportKWhSum, 1000u);
    EXPECT_EQ(sum.exportKVarhSum, 65536u);

    ExportEnergyBlock b{};
    // The total and the month get the same two words, so the difference between an assembled field
    // and a pair kept as read is visible.
    b[0] = 0x0001, b[1] = 0x0002;  // total: assembled
    b[2] = 0x0001, b[3] = 0x0002;  // this month: a pair
    b[6] = 0x0000, b[7] = 0x07D0;
    const ExportEnergyRecord e = SwapExportEnergyRecord(b);
    EXPECT_EQ(e.exportKWhTotal, 0x00010002u);
    EXPECT_EQ(e.exportKWhThisMonth[0], 0x0001);
    EXPECT_EQ(e.exportKWhThisMonth[1], 0x0002);
    EXPECT_EQ(e.exportKVarhTotal, 2000u);
}

TEST(RecordConverters, Input3100BlockAssemblesOnlyItsThirtyTwoBitWords) {
    Input3100Block b{};
    b[154 - 120] = 0x0001, b[155 - 120] = 0x0002;  // "I" of group A
    // These are neighbouring single registers. If they were joined by mistake, the first would no
    // longer read 0x10.
    b[162 - 120] = 0x0010, b[163 - 120] = 0x0020;  // "V Unbalance", "A Unbalance"
    // 0xFFFFFF38 is -200 as a signed value.
    b[206 - 120] = 0xFFFF, b[207 - 120] = 0xFF38;  // total W
    // All bits set must read as 4294967295, since the total current is unsigned, while the total W
    // beside it is signed.
    b[204 - 120] = 0xFFFF, b[205 - 120] = 0xFFFF;  // total current
    const Input3100Record r = Decode3100Block(b);
    EXPECT_EQ(r.phases[0].current, 65538u);
    EXPECT_EQ(r.phases[0].voltageUnbalance, 0x10);
    EXPECT_EQ(r.phases[0].currentUnbalance, 0x20);
    EXPECT_EQ(r.totalW, -200);
    EXPECT_EQ(r.totalCurrent, 0xFFFFFFFFu);
}

TEST_F(ConverterImageTest, DeviceAndRegisterFormsReadTheirOwnBlock) {
    // Phase-A voltage of the Simple input from registers 15161 (high) and 15162 (low).
    WriteRegister(4, 15161, 0x0000);
    // 0x5BCC is 23500. With a zero high word, any word taken from a neighbour would change the
    // result.
    WriteRegister(4, 15162, 0x5BCC);
    WriteRegister(4, 15160, 0xAAAA);  // neighbours must not leak in
    WriteRegister(4, 15163, 0xBBBB);
    const Simple3100Record s = ReadRecord(SwapSimple3100Record, 4, REG_3100_SIMPLE_INPUT);
    EXPECT_EQ(+s.phases[0].phaseVoltage, 23500u);
    // The line voltage follows directly, so register 15163 is its high word.
    EXPECT_EQ(+s.phases[0].lineVoltage >> 16, 0xBBBBu);

    // Feeder i of the Simple mode carries at offsets 44-47 offsets 0-3 of feeder i + 1.
    for (int r = SimpleFeeder3100FirstRegister(0); r < SimpleFeeder3100FirstRegister(3); ++r)
        WriteRegister(4, r, static_cast<uint16_t>(r));
    const SimpleFeeder3100Record f1 = ReadRecord(SwapSimpleFeeder3100Record, 4, SimpleFeeder3100FirstRegister(1));
    const SimpleFeeder3100Record f2 = ReadRecord(SwapSimpleFeeder3100Record, 4, SimpleFeeder3100FirstRegister(2));
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(RecordU16(f1, 44 + k), ReadRegister(4, SimpleFeeder3100FirstRegister(2) + k)) << k;
    EXPECT_EQ(RecordU16(f1, 44), f2.wiringCode);
    // The last phase's powerThd sits at offset 44, past the feeder's own 44 registers, so it reads
    // the first register of the next feeder. The test fixes this overlap as the expected result.
    EXPECT_EQ(f1.phases[2].powerThd, SimpleFeeder3100FirstRegister(2));

    // Feeder 3 of a 3500 reads 2548-2611.
    WriteRegister(4, 2548, 7);
    WriteRegister(4, 2611, 0x1234);
    // Feeders are 64 registers apart from 2420, so index 2 starts at 2420 + 2 * 64 = 2548 and its
    // last register is 2611.
    const Feeder3500Record f3 = ReadRecord(SwapFeeder3500Record, 4, Feeder3500FirstRegister(2));
    EXPECT_EQ(f3.wiringCode, 7);
    EXPECT_EQ(f3.phases[2].reserved15, 0x1234);
}

TEST_F(ConverterImageTest, ConvertingTwiceGivesTheSameRecordAndLeavesTheImageAlone) {
    const int device = 9;
    // The unsigned product wraps at 32 bits, and the shift and cast keep 16 bits from the middle.
    // This fills the image with varied but repeatable words.
    for (int r = 0; r < 23000; ++r) WriteRegister(device, r, static_cast<uint16_t>(r * 2654435761u >> 7));
    // A snapshot taken before the conversions; it is compared at the end to show that reading
    // writes nothing back.
    std::vector<uint16_t> before(23000);
    CopyRegisters(device, 0, 23000, before.data());

    // Compares the bytes of the whole record, so reserved words count as well as the named
    // members.
    auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    EXPECT_TRUE(same(ReadRecord(SwapInputEnergyRecord, device, 8000), ReadRecord(SwapInputEnergyRecord, device, 8000)));
    EXPECT_TRUE(same(ReadRecord(SwapFeederEnergyRecord, device, 8022), ReadRecord(SwapFeederEnergyRecord, device, 8022)));
    EXPECT_TRUE(same(ReadRecord(SwapFeeder3500Record, device, 2420), ReadRecord(SwapFeeder3500Record, device, 2420)));
    EXPECT_TRUE(same(ReadRecord(SwapFeeder3100Record, device, 230), ReadRecord(SwapFeeder3100Record, device, 230)));
    EXPECT_TRUE(same(ReadRecord(SwapSimple3100Record, device, 15140), ReadRecord(SwapSimple3100Record, device, 15140)));
    EXPECT_TRUE(same(ReadRecord(SwapSimpleFeeder3100Record, device, 15215), ReadRecord(SwapSimpleFeeder3100Record, device, 15215)));
    EXPECT_TRUE(same(ReadRecord(SwapMinMaxRecord, device, 5920), ReadRecord(SwapMinMaxRecord, device, 5920)));
    EXPECT_TRUE(same(ReadRecord(SwapFeederDemandRecord, device, 6000), ReadRecord(SwapFeederDemandRecord, device, 6000)));
    EXPECT_TRUE(same(ReadRecord(SwapExportSum, device, 9000), ReadRecord(SwapExportSum, device, 9000)));
    EXPECT_TRUE(same(ReadRecord(SwapExportEnergyRecord, device, 22978), ReadRecord(SwapExportEnergyRecord, device, 22978)));
    EXPECT_TRUE(same(ReadRecord(Decode3100Block, device, REG_3100_INPUT_BLOCK), ReadRecord(Decode3100Block, device, REG_3100_INPUT_BLOCK)));
    EXPECT_TRUE(same(ReadRecord(SwapMotorStatusRecord, device, REG_MOTOR_STATUS), ReadRecord(SwapMotorStatusRecord, device, REG_MOTOR_STATUS)));
    EXPECT_TRUE(same(ReadRecord(SwapMotorPhysicalFloatRecord, device, REG_MOTOR_PHYSICAL), ReadRecord(SwapMotorPhysicalFloatRecord, device, REG_MOTOR_PHYSICAL)));

    std::vector<uint16_t> after(23000);
    CopyRegisters(device, 0, 23000, after.data());
    EXPECT_EQ(before, after);
    // The devices on either side still hold 0, so neither the fill nor the reads reached into
    // their slots.
    EXPECT_EQ(ReadRegister(device - 1, 2420), 0);
    EXPECT_EQ(ReadRegister(device + 1, 2420), 0);
}

TEST_F(ConverterImageTest, BlocksAtTheEndOfTheImageNeverReadPastTheSlot) {
    WriteRegister(MAX_DEVICE - 1, REGS_PER_DEVICE - 1, 0x1234);
    // The record starts on the last register of the last device, so only its first word lies
    // inside the slot.
    const Feeder3500Record r = ReadRecord(SwapFeeder3500Record, MAX_DEVICE - 1, REGS_PER_DEVICE - 1);
    EXPECT_EQ(r.wiringCode, 0x1234);
    EXPECT_EQ(r.leakage, 0);  // past the slot reads as 0
    const Feeder3600Record f = Copy3600Record<Feeder3600Record>(MAX_DEVICE - 1, REGS_PER_DEVICE - 1);
    EXPECT_EQ(f.U16(0), 0x1234);
    // The record has 90 registers, so the pair at 89 would need offset 90. The result is 0, not
    // the one word that exists.
    EXPECT_EQ(f.U32(89), 0u);  // an offset whose second word lies outside the record
    // A device index just above the range, or -1 below it, gives zeros instead of reading outside
    // the image.
    EXPECT_EQ(ReadRecord(SwapFeederEnergyRecord, MAX_DEVICE, 8000).counters[0], 0u);
    EXPECT_EQ(ReadRecord(SwapFeederEnergyRecord, -1, 8000).counters[0], 0u);
}

// --- Motor monitors ------------------------------------------------------------

TEST(MotorRecords, StatusRecordDecodesCountersFloatsAndWords) {
    struct Case {
        uint16_t high, low;
        float expected;
    };
    // 0x41200000 is 10.0f. The other two patterns are NaN, one of each sign, and both must become
    // 0.
    for (const Case& c : {Case{0x4120, 0x0000, 10.0f}, Case{0x7FC0, 0x0000, 0.0f}, Case{0xFFC0, 0x0001, 0.0f}}) {
        MotorStatusBlock b{};
        b[2] = c.high, b[3] = c.low;
        EXPECT_EQ(SwapMotorStatusRecord(b).currentR, c.expected) << std::hex << c.high;
    }
    MotorStatusBlock b{};
    b[0] = 0x0001, b[1] = 0x0000;   // fault code
    // Infinity is not treated like NaN: it reaches the record unchanged.
    b[8] = 0x7F80, b[9] = 0x0000;   // G: +infinity passes
    b[36] = 0x0001, b[37] = 0x86A0;  // "Total Whr"
    b[38] = 0xFFFF, b[39] = 0xFFFF;  // "Total VARhr"
    b[54] = 0x42C8, b[55] = 0x0000;  // power factor 100.0
    b[56] = 0x1234, b[57] = 0x5678;
    b[59] = 0x0137;
    b[67] = 0xBEEF;
    const MotorStatusRecord r = SwapMotorStatusRecord(b);
    // With the words taken in the other order this would be 1.
    EXPECT_EQ(r.faultCode, 0x00010000u);
    EXPECT_EQ(r.phaseLoss, 0u);
    EXPECT_TRUE(std::isinf(r.currentG) && r.currentG > 0);
    EXPECT_EQ(r.totalWhr, 100000u);
    EXPECT_EQ(r.totalVarhr, 4294967295u);
    EXPECT_EQ(r.powerFactor, 100.0f);
    // Registers 56 and 57 are two single words, although the fields before them are pairs.
    EXPECT_EQ(r.thermalCapacity, 0x1234);
    EXPECT_EQ(r.loadRatio, 0x5678);
    EXPECT_EQ(r.firmwareVersion, 0x0137);
    // The reserved words start at register 65, so index 2 is register 67, the last one in the
    // block.
    EXPECT_EQ(r.reserved65[2], 0xBEEF);
    // The first 32-bit field, register 0 as the high word, is what the main frame tests.
    EXPECT_EQ(RecordU32(r, 0), 0x00010000u);
}

TEST(MotorRecords, StatusRecordFieldsFollowTheRegisterMap) {
    const MotorStatusBlock b = Pattern<68>(0x0D00);
    const MotorStatusRecord r = SwapMotorStatusRecord(b);
    EXPECT_EQ(r.phaseLoss, (uint32_t(b[12]) << 16) | b[13]);
    // The words of this pattern stay below 0x7F80, so no pair forms a NaN, and exact comparison of
    // the floats is valid.
    EXPECT_EQ(r.voltageCA, SwapWordsToFloat(b[18], b[19]));
    EXPECT_EQ(r.currentImbalance, SwapWordsToFloat(b[30], b[31]));
    EXPECT_EQ(r.totalRunningTime, (uint32_t(b[32]) << 16) | b[33]);
    EXPECT_EQ(r.prevDayVarh, (uint32_t(b[46]) << 16) | b[47]);
    EXPECT_EQ(r.activePower, SwapWordsToFloat(b[48], b[49]));
    EXPECT_EQ(r.leakageAlarm, b[64]);
}

TEST(MotorRecords, PhysicalFloatRecordIsFullyTyped) {
    // Offsets here are register numbers minus 160. The pattern fills the registers that are not
    // set by hand, and later checks use those too.
    MotorPhysicalBlock b = Pattern<104>(0x0C00);
    b[0] = 0x8935;                                  // register 160
    b[1] = 0x2001;                                  // 161
    b[2] = 0x0200, b[3] = 0x0001;                   // 162-163 alarm bits
    b[6] = 0x0000, b[7] = 0x8100;                   // 166-167 diagnosis line
    b[8] = 0x0302, b[9] = 0x0005;                   // 168-169 version 3.2.5
    b[10] = 0x7FC0, b[11] = 0x0000;                 // 170-171 NaN
    b[22] = 0x4120, b[23] = 0x0000;                 // 182-183 "Gain"
    b[84] = 0x0003;                                 // 244 "tzrCommStatus"
    b[86] = 0x0001, b[87] = 0x0000;                 // 246-247
    b[96] = 0xABCD;                                 // 256 "errExtended"
    const MotorPhysicalFloatRecord r = SwapMotorPhysicalFloatRecord(b);

    EXPECT_EQ(r.deviceState, 0x8935);
    // The state word holds separate four-bit fields: in 0x8935 the lowest is 5 and the next is 3.
    EXPECT_EQ(r.deviceState & 0x0F, 5);
    EXPECT_EQ((r.deviceState >> 4) & 0x0F, 3);
    EXPECT_EQ(r.errorCondition, 0x2001);
    EXPECT_EQ(r.alarmCondition, 0x02000001u);
    // The line is in bits 8 to 15 of the assembled value, so 0x00008100 gives 0x81.
    EXPECT_EQ((r.diagnosisLine >> 8) & 0xFF, 0x81u);
    // Version 3.2.5 is packed as 0x03020005: the top byte is 3, the next is 2, and the lower 16
    // bits are 5.
    EXPECT_EQ(r.diagnosisVersion >> 24, 3u);
    EXPECT_EQ((r.diagnosisVersion >> 16) & 0xFF, 2u);
    EXPECT_EQ(r.diagnosisVersion & 0xFFFF, 5u);
    // Reserved floats go through the same NaN replacement as the named ones.
    EXPECT_EQ(r.reserved170[0], 0.0f);
    EXPECT_EQ(r.gain, 10.0f);
    EXPECT_EQ(r.tzrCommStatus, 3);
    EXPECT_EQ(r.totalWatchLine, 65536u);
    EXPECT_EQ(r.errExtended, 0xABCD);
    // Index 6 from register 257 is register 263, offset 103, the end of the block.
    EXPECT_EQ(r.reserved257[6], b[103]);
    EXPECT_EQ(r.testIteration, SwapWordsToFloat(b[82], b[83]));     // 242-243
    EXPECT_EQ(r.totalMechanicalFlt, (uint32_t(b[92]) << 16) | b[93]);  // 252-253
    EXPECT_EQ(r.existingFault, b[94]);                                // 254

    // The byte positions the main frame reads: byte 0 the low byte of register 160,
    // byte 2 register 161, bytes 4 and 8 the alarm and warning words, byte 168
    // register 244.
    unsigned char bytes[sizeof r];
    // Copying the bytes out avoids reading a word through a pointer of another type or with wrong
    // alignment. A byte position is twice the register offset, so offset 84 is at byte 168.
    std::memcpy(bytes, &r, sizeof r);
    uint16_t w;
    std::memcpy(&w, bytes + 2, 2);
    EXPECT_EQ(w, 0x2001);
    uint32_t d;
    std::memcpy(&d, bytes + 4, 4);
    EXPECT_EQ(d, 0x02000001u);
    std::memcpy(&d, bytes + 8, 4);
    EXPECT_EQ(d, (uint32_t(b[4]) << 16) | b[5]);
    std::memcpy(&w, bytes + 168, 2);
    EXPECT_EQ(w, 3);
}

// --- 3600 ----------------------------------------------------------------------

TEST_F(ConverterImageTest, Meter3600ValuesAreLowWordFirst) {
    // The low word is the first argument: 0x43C80000 is 400.0f.
    EXPECT_EQ(LowWordFirstFloat(0x0000, 0x43C8), 400.0f);
    EXPECT_EQ(LowWordFirstU32(0x86A0, 0x0001), 100000u);

    const int first = Feeder3600FirstRegister(1);  // feeder 2: registers 140-229
    EXPECT_EQ(first, 140);
    WriteRegister(2, first + Feeder3600Record::WIRING, 5);
    WriteRegister(2, first + Feeder3600Record::STATE, 0x000A);
    WriteRegister(2, first + Feeder3600Record::VOLTAGE_TOTAL, 0x0000);
    // The high word goes to the second register, opposite to the order used for the other meters.
    WriteRegister(2, first + Feeder3600Record::VOLTAGE_TOTAL + 1, 0x43C8);
    WriteRegister(2, first + 89, 0x7777);
    // A record covers 90 registers, 140 to 229. This word lies just past its end, so U16(90) must
    // give 0 and not 0x9999.
    WriteRegister(2, first + 90, 0x9999);  // the next feeder
    const auto f = Copy3600Record<Feeder3600Record>(2, first);
    EXPECT_EQ(f.WiringCode(), 5);
    EXPECT_EQ(f.State(), 0x000A);
    EXPECT_EQ(f.Float(Feeder3600Record::VOLTAGE_TOTAL), 400.0f);
    EXPECT_EQ(f.U16(89), 0x7777);
    EXPECT_EQ(f.U16(90), 0);

    const int e = FeederEnergy3600FirstRegister(1);  // 6562-6591
    EXPECT_EQ(e, 6562);
    WriteRegister(2, e + 28, 0x04D2);  // last counter, low word 1234
    WriteRegister(2, e + 29, 0x0001);
    const auto energy = Copy3600Record<FeederEnergy3600Record>(2, e);
    // Counter n starts at offset 2n, so counter 14 uses offsets 28 and 29, the last two of the 30
    // registers.
    EXPECT_EQ(energy.Counter(14), 0x000104D2u);
    EXPECT_EQ(FeederFundamental3600FirstRegister(1), 8740);

    WriteRegister(2, 12, 0x0000);
    WriteRegister(2, 13, 0x4366);
    EXPECT_EQ(Copy3600Record<Voltage3600Record>(2, REG_3600_VOLTAGE).Float(Voltage3600Record::LN_VOLTAGE), 230.0f);

    // Each time is six plain numbers, one per register, from year down to second. The sag time
    // comes first and the swell time follows.
    const uint16_t stamp[12] = {2024, 3, 7, 14, 5, 9, 2025, 12, 31, 23, 59, 58};
    StoreRegisters(2, REG_3600_SAG_SWELL, stamp, 12);
    const SagSwellTimes3600 t = CopySagSwellTimes3600(2);
    EXPECT_EQ(t.sag[0], 2024);
    EXPECT_EQ(t.sag[5], 9);
    EXPECT_EQ(t.swell[0], 2025);
    EXPECT_EQ(t.swell[5], 58);
}

// --- Wiring texts ----------------------------------------------------------------

TEST(WiringTexts, EveryTableAndItsFallback) {
    // Each row names its own table because the same code means different things: 7 is a 3CT wiring
    // for the 3500 but "1P3w(2CT)" in the 3600 live table.
    struct Case {
        const char* (*table)(int);
        int code;
        const char* text;
    };
    const Case cases[] = {
        {Wiring3100InputText, 0, "3P4W"},
        {Wiring3100InputText, 1, "3P3W"},
        {Wiring3100InputText, 2, "1P3W"},
        {Wiring3100InputText, 3, "not used"},
        {Wiring3100InputText, -1, "not used"},
        {Wiring3100FeederText, 0, "not used"},
        {Wiring3100FeederText, 1, "1P R"},
        {Wiring3100FeederText, 4, "3P3W(2CT)"},
        {Wiring3100FeederText, 6, "ZCT"},
        {Wiring3100FeederText, 8, "1P3W(2CT)"},
        {Wiring3100FeederText, 11, "ZCT C"},
        {Wiring3100FeederText, 12, "not used"},
        {Wiring3500StatusAllText, 0, "not used"},
        {Wiring3500StatusAllText, 1, "1P_R"},
        {Wiring3500StatusAllText, 4, "3P3W_2CT"},
        {Wiring3500StatusAllText, 7, "3P3W_3CT"},
        {Wiring3500StatusAllText, 8, "1P3W_2CT"},
        {Wiring3500StatusAllText, 10, "ZCT B"},
        {Wiring3500StatusAllText, 12, "not used"},
        {Wiring3500LiveText, 0, "not used"},
        {Wiring3500LiveText, 1, "1P2w R(1P3w RN)"},
        {Wiring3500LiveText, 2, "1P2w S(1P3w RS)"},
        {Wiring3500LiveText, 3, "1P2w T(1P3w SN)"},
        {Wiring3500LiveText, 5, "3P4W"},
        {Wiring3500LiveText, 7, "3P3w(3CT)"},
        {Wiring3500LiveText, 11, "ZCT C"},
        {Wiring3500LiveText, 0xFFFF, "not used"},
        {Wiring3600StatusAllText, 4, "3P3w(2CT)"},
        {Wiring3600StatusAllText, 5, "3P4w"},
        {Wiring3600StatusAllText, 7, "1P3w"},
        {Wiring3600StatusAllText, 9, "not used"},
        {Wiring3600LiveText, 6, "3P3w(3CT)"},
        {Wiring3600LiveText, 7, "1P3w(2CT)"},
        {Wiring3600LiveText, 8, "not used"},
        {Wiring3600LiveText, 0, "not used"},
    };
    // Compares the characters, not the pointers, and is case-sensitive, so "3P4W" and "3P4w" stay
    // distinct between tables.
    for (const Case& c : cases) EXPECT_STREQ(c.table(c.code), c.text) << "code " << c.code;
}
