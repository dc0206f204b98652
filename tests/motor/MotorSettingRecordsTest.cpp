// Setting records of the motor monitors, the rows of the protection page and the
// texts of the current-status page, all without a screen.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "comm/ByteOrder.h"
#include "motor/MotorSettingRecords.h"
#include "motor/MotorStatusTexts.h"
#include "motor/ProtectionRows.h"
#include "records/RecordConverters.h"

namespace {

// Checks the conversions between raw register blocks and typed records, and between record fields
// and the texts a user sees or types. The protection, communication, diagnostic and ratio
// conversions use one overloaded function per record: given a block it decodes, given a record it
// encodes, so calling it twice is a round trip. Blocks are indexed by register number minus the
// block's first register, 68 for protection, 114 for communication, 264 for diagnostics and 160
// for live data. Row tests fetch a row by grid and index, show its text, apply a typed text to the
// record, and often encode again to see which register changed.
template <size_t N>
std::array<uint16_t, N> Pattern(uint16_t seed) {
    // Neighbouring elements differ in both bytes, so a shifted, exchanged or byte-swapped register
    // cannot compare equal by chance. The cast keeps the sum within 16 bits.
    std::array<uint16_t, N> b{};
    for (size_t i = 0; i < N; ++i) b[i] = static_cast<uint16_t>(seed + 0x0101 * i);
    return b;
}

// --- records ---------------------------------------------------------------------

TEST(MotorSettingRecords, ProtectionFieldsDecodeFromTheirRegisters) {
    // A case fills one register pair and states both fields, so a pair decoded into the wrong
    // field fails as well.
    struct Case {
        int reg;
        uint16_t high, low;
        float ctRatio;
        int32_t autoReset;
    };
    // CT ratio at 70-71 (float), AutoResetTime at 100-101 (signed 32-bit).
    const Case cases[] = {
        {70, 0x4120, 0x0000, 10.0f, 0},
        {70, 0x7FC0, 0x0000, 0.0f, 0},  // a NaN reads as 0
        {100, 0x0000, 0x1388, 0.0f, 5000},
        {100, 0xFFFF, 0xFC18, 0.0f, -1000},
    };
    for (const Case& c : cases) {
        MotorProtectionSettingBlock b{};
        // The high word comes first. 0x4120 0x0000 is the float 10.0, 0x0000 0x1388 is 5000, and
        // 0xFFFF 0xFC18 is -1000 in two's complement.
        b[c.reg - 68] = c.high;
        b[c.reg - 67] = c.low;
        const MotorProtectionSettingRecord r = SwapMotorProtectionSettingRecord(b);
        EXPECT_EQ(r.ctRatio, c.ctRatio) << c.reg << std::hex << " " << c.high;
        EXPECT_EQ(r.autoResetTime, c.autoReset) << c.reg << std::hex << " " << c.high;
    }
    MotorProtectionSettingBlock b{};
    // Register R holds 1000 + R - 68, so an expected value names the register its field must come
    // from. The 46 entries cover registers 68 to 113.
    for (int i = 0; i < 46; ++i) b[i] = static_cast<uint16_t>(1000 + i);
    const MotorProtectionSettingRecord r = SwapMotorProtectionSettingRecord(b);
    EXPECT_EQ(r.Password, 1000);
    EXPECT_EQ(r.ProtectionEnableBits, 1000 + 73 - 68);
    EXPECT_EQ(r.classValue, 1000 + 99 - 68);
    // Register 106 holds 1038 and 107 holds 1039, so the field is 1038 * 65536 + 1039 = 68027407.
    // Addition binds tighter than the shift, and the shift tighter than the OR.
    EXPECT_EQ(r.groundFaultThreshold, (1000 + 106 - 68) << 16 | (1000 + 107 - 68));
    EXPECT_EQ(r.reserved111, 1000 + 111 - 68);
    EXPECT_EQ(r.minOprCurrent, 1000 + 113 - 68);
}

TEST(MotorSettingRecords, AddressesReadLowByteOfTheSecondRegisterFirst) {
    MotorComSettingBlock b{};
    // Register 126 carries the last two parts of the address: low byte 0x01 is 1, high byte 0x0A
    // is 10. Register 127 carries the first two: 0xC0 is 192, 0xA8 is 168.
    b[126 - 114] = 0x0A01;
    b[127 - 114] = 0xA8C0;
    b[128 - 114] = 0xFFFF;
    b[129 - 114] = 0xFFFF;
    const MotorComSettingRecord r = SwapMotorComSettingRecord(b);
    EXPECT_EQ(MotorIpText(r.ethernetIp), "192.168.1.10");
    EXPECT_EQ(MotorIpText(r.ethernetSubnet), "255.255.255.255");
    EXPECT_EQ(MotorIpText(r.ethernetGateway), "0.0.0.0");

    // a.b.c.d is stored as c + 256 d, a + 256 b; the field and the text agree.
    const MotorIpv4 ip{192, 168, 1, 10};
    EXPECT_EQ(MotorIpRegisters(ip), (std::array<uint16_t, 2>{1 + 256 * 10, 192 + 256 * 168}));
    // The record field holds the address as one 32-bit value, so both directions of that packing
    // must agree before the encoder is checked below.
    EXPECT_EQ(MotorIpFromValue(MotorIpToValue(ip)), ip);
    MotorComSettingRecord back{};
    back.ethernetIp = MotorIpToValue(ip);
    const MotorComSettingBlock encoded = SwapMotorComSettingRecord(back);
    // Indexes 12 and 13 are registers 126 and 127, the same words the decoding half of this test
    // started from.
    EXPECT_EQ(encoded[12], 0x0A01);
    EXPECT_EQ(encoded[13], 0xA8C0);
}

// Decoding then encoding gives every block back, also the registers no screen
// reads; only float pairs that read as NaN come back as zeros.
TEST(MotorSettingRecords, RoundTripsKeepTheBlockExceptNaNFloats) {
    const auto prot = Pattern<46>(0x1234);
    EXPECT_EQ(SwapMotorProtectionSettingRecord(SwapMotorProtectionSettingRecord(prot)), prot);
    const auto com = Pattern<18>(0x0102);
    EXPECT_EQ(SwapMotorComSettingRecord(SwapMotorComSettingRecord(com)), com);
    // The walk passes 0x7F80 at offset 125, which is register 389. That lies outside the float
    // parameters at 284 to 387, so the pattern puts no NaN into them.
    auto diag = Pattern<168>(0x0203);
    // An infinity has all exponent bits set and a zero mantissa. The low word must therefore be
    // cleared too: with the pattern's 0x0304 left there, the pair would be a NaN and come back as
    // zeros.
    diag[0] = 0x7F80;  // infinity stays
    diag[1] = 0x0000;
    EXPECT_EQ(SwapMotorDiagnosticSettingRecord(SwapMotorDiagnosticSettingRecord(diag)), diag);
    const auto ratio = Pattern<14>(0x3344);
    EXPECT_EQ(SwapIndividualRatioRecord(SwapIndividualRatioRecord(ratio)), ratio);

    struct NanCase {
        int offset;  // register offset of a float pair in the protection block
    };
    // These offsets are registers 70, 74, 102 and 104, the high words of their pairs.
    for (const NanCase c : {NanCase{2}, NanCase{6}, NanCase{34}, NanCase{36}}) {
        auto b = Pattern<46>(0x1111);
        b[c.offset] = 0x7FC0;
        // A nonzero low word shows that both halves are cleared, not just the one with the
        // exponent bits.
        b[c.offset + 1] = 0x0001;
        auto expected = b;
        expected[c.offset] = expected[c.offset + 1] = 0;
        EXPECT_EQ(SwapMotorProtectionSettingRecord(SwapMotorProtectionSettingRecord(b)), expected) << c.offset;
    }
    // Raw pairs of the diagnostic block are no floats: a NaN pattern stays.
    MotorDiagnosticSettingBlock d{};
    d[282 - 264] = 0x7FC0;
    d[388 - 264] = 0xFFFF;
    d[389 - 264] = 0xFFFF;
    d[430 - 264] = 0x7FC0;
    EXPECT_EQ(SwapMotorDiagnosticSettingRecord(SwapMotorDiagnosticSettingRecord(d)), d);
    // A NaN put into a float field is written as zeros.
    MotorDiagnosticSettingRecord rec{};
    // Parameter 51 starts at register 284 + 2 * 51 = 386, so the zeros are expected at 386 and
    // 387.
    rec.parameters[51] = std::numeric_limits<float>::quiet_NaN();
    rec.voltage = 230.0f;
    const auto enc = SwapMotorDiagnosticSettingRecord(rec);
    EXPECT_EQ(enc[386 - 264], 0);
    EXPECT_EQ(enc[387 - 264], 0);
    // 230.0f has the bits 0x43660000, so its high word 0x4366 belongs in register 270. A
    // neighbouring valid float must survive while the NaN is cleared.
    EXPECT_EQ(enc[270 - 264], std::bit_cast<uint32_t>(230.0f) >> 16);
}

TEST(MotorSettingRecords, DiagnosticParametersSitTwoRegistersApartFrom284) {
    MotorDiagnosticSettingBlock b{};
    b[284 - 264] = 0x4120;  // input_threshold = 10
    b[386 - 264] = 0x3F80;  // sensor_calibration[5] = 1
    b[282 - 264] = 0x0001;  // Motor Connection, as stored
    const MotorDiagnosticSettingRecord r = SwapMotorDiagnosticSettingRecord(b);
    // Parameter i is read from registers 284 + 2i and 285 + 2i; index 51 therefore comes from 386,
    // where 0x3F80 is the high word of 1.0.
    EXPECT_EQ(r.parameters[0], 10.0f);
    EXPECT_EQ(r.parameters[51], 1.0f);
    EXPECT_EQ(r.motorConnection[0], 1);
    EXPECT_STREQ(MotorDiagnosticParameterName(0), "input_threshold");
    EXPECT_STREQ(MotorDiagnosticParameterName(45), "motor_rpm");
    EXPECT_STREQ(MotorDiagnosticParameterName(51), "sensor_calibration[5]");
    // Valid indexes run from 0 to 51. One past the end gives an empty string, not a null pointer.
    EXPECT_STREQ(MotorDiagnosticParameterName(52), "");
}

// --- live-data records -------------------------------------------------------------

TEST(MotorPhysicalRecord, OnlyTheCountersAt162To169AreAssembled) {
    MotorPhysicalBlock b{};
    // The lowest hex digit gives mode 3, the next one state 2, and the high byte 0x81 has two bits
    // set, one for each flag expected below.
    b[0] = 0x8123;
    b[166 - 160] = 0x0000;
    // With 166 as the high word, the pair assembles to 0x00008100, and the line code 0x81 is its
    // second lowest byte.
    b[167 - 160] = 0x8100;
    // The version 3.2.5 is spread over two registers: high byte 3 and low byte 2 here, then 5 in
    // register 169.
    b[168 - 160] = 0x0302;
    b[169 - 160] = 0x0005;
    b[182 - 160] = 0x4120;
    b[183 - 160] = 0x0000;
    b[246 - 160] = 0x0001;
    b[247 - 160] = 0x0002;
    b[245 - 160] = 2;
    b[254 - 160] = 7;
    const MotorPhysicalRecord r = SwapMotorPhysicalRecord(b);
    EXPECT_EQ(MotorOperatingMode(r.deviceState), 3);
    EXPECT_EQ(MotorStateCode(r.deviceState), 2);
    EXPECT_EQ(MotorStatusFlags(r.deviceState), (1 << MOTOR_FLAG_ERROR) | (1 << MOTOR_FLAG_ALARM));
    EXPECT_EQ((r.diagnosisLine >> 8) & 0xFF, 0x81u);
    EXPECT_EQ(MotorDiagnosisVersionText(r), "Diagnosis version : Intermediate Inverter 3.2.5");
    // Registers 182-183 stay in image order: 0x4120 in the low half.
    uint32_t gain = 0;
    // Copying the bytes reads two 16-bit elements as one 32-bit value without breaking the
    // aliasing rules. The expected 0x00004120 relies on a little-endian host, where the first
    // register lands in the low half.
    std::memcpy(&gain, &r.raw170[182 - 170], sizeof gain);
    EXPECT_EQ(gain, 0x00004120u);
    // A reader that wants the float must join the words itself, first register as the high word;
    // the record does not do it for this range.
    EXPECT_EQ(SwapWordsToFloat(r.raw170[182 - 170], r.raw170[183 - 170]), 10.0f);
    EXPECT_EQ(r.raw246[0], 1);
    EXPECT_EQ(r.raw246[1], 2);
    EXPECT_EQ(r.model, 2);
    EXPECT_EQ(r.existingFault, 7);
}

// --- protection rows ------------------------------------------------------------

struct RowCase {
    ProtectionGrid grid;
    int row;
    int reg;           // register written into the protection block (0: ratio block)
    uint16_t value;    // stored value
    // Matters for duration rows, which have a tenths and a milliseconds register; it decides which
    // of the two is shown.
    uint16_t reg59;    // firmware register
    const char* shown;
    const char* typed;  // typed text
    uint16_t written;   // register value the typed text gives
};

TEST(ProtectionRows, ShowAndWriteBackAsTabled) {
    // The overcurrent duration lives in 76 as tenths and in 82 as milliseconds. Firmware 0x0115
    // shows 82, so 2500 reads "2.5"; 0x0116 shows 76, so 25 reads the same. Typing "1.5" puts 1500
    // in one and 15 in the other. An index beyond a list shows its first entry, and a text found
    // in no entry stores 0, whereas a non-number in a numeric row leaves the old value.
    const RowCase cases[] = {
        {ProtectionGrid::Basic, 5, 99, 31, 0, "0", "30", 30},                 // Class above 30 shows 0
        {ProtectionGrid::Basic, 5, 99, 30, 0, "30", "abc", 30},               // no number: refused, kept
        {ProtectionGrid::Basic, 17, 113, 150, 0, "1.50", "1.5", 150},         // Min Opr Current
        {ProtectionGrid::Basic, 1, 69, 5, 0, "60 Hz", "50 Hz", 1},            // index beyond the list
        {ProtectionGrid::Basic, 7, 93, 2, 0, "Auto", "nonsense", 0},          // text in no entry
        {ProtectionGrid::Basic, 6, 92, 4464, 0, "4464", "65535", 65535},     // the top of 16 bits
        {ProtectionGrid::Protect, 8, 97, 25, 0, "2.5", "3.15", 31},           // truncates toward zero
        {ProtectionGrid::Protect, 15, 90, 1234, 0, "1.234", "0.5", 500},
        {ProtectionGrid::Protect, 19, 96, 12, 0, "12", "15", 15},
        {ProtectionGrid::Protect, 3, 82, 2500, 0x0115, "2.5", "1.5", 1500},   // milliseconds shown
        {ProtectionGrid::Protect, 3, 76, 25, 0x0116, "2.5", "1.5", 15},       // tenths shown
        {ProtectionGrid::Protect, 3, 82, 3000, 0x0205, "3.0", "1.5", 1500},   // 2.05 is old
    };
    for (const RowCase& c : cases) {
        const ProtectionRow* row = ProtectionRowAt(c.grid, c.row);
        ASSERT_NE(row, nullptr);
        MotorProtectionSettingBlock b{};
        b[c.reg - 68] = c.value;
        MotorProtectionSettingRecord prot = SwapMotorProtectionSettingRecord(b);
        IndividualRatioRecord ratio{};
        EXPECT_EQ(ProtectionValueText(*row, prot, ratio, DurationsInTenths(c.reg59)), c.shown) << row->name;
        // The result is not checked because the "abc" case is a refusal; the register comparison
        // covers accepted and refused texts alike.
        ApplyProtectionText(*row, c.typed, prot, ratio);
        EXPECT_EQ(SwapMotorProtectionSettingRecord(prot)[c.reg - 68], c.written) << row->name;
    }
}

// A typed number that does not fit its row is refused with a message naming the
// range and changes nothing; it is never wrapped into its register.
TEST(ProtectionRows, ANumberBeyondItsRowIsRefusedNotWrapped) {
    struct Refused {
        ProtectionGrid grid;
        int row;
        const char* typed;
        const char* message;
    };
    // Most limits are the register's range divided by the row's scale: 65535 / 100 = 655.35, 65535
    // / 1000 = 65.535, 65535 / 10 = 6553.5, and the signed 32-bit milliseconds give 2147483.647.
    // Class stops at 30, well below its register's range. Float rows refuse what a float cannot
    // hold: 1e39 and -3.5e38 lie beyond about 3.4e38.
    const Refused cases[] = {
        {ProtectionGrid::Basic, 6, "70000", "Out of range: Time to Run (0 ~ 65535 Hour)"},
        {ProtectionGrid::Basic, 8, "-1", "Out of range: Restart Limit (0 ~ 65535)"},
        {ProtectionGrid::Basic, 5, "31", "Out of range: Class (0 ~ 30)"},
        {ProtectionGrid::Basic, 3, "1e39", "Out of range: CT ratio (a finite number)"},
        {ProtectionGrid::Basic, 19, "inf", "Out of range: PT Ratio(R) (a finite number)"},
        {ProtectionGrid::Basic, 9, "3000000", "Out of range: AutoResetTime (-2147483.648 ~ 2147483.647 sec)"},
        {ProtectionGrid::Basic, 17, "655.36", "Out of range: Min Opr Current (0.00 ~ 655.35)"},
        {ProtectionGrid::Protect, 3, "70", "Out of range: OverCurrent Duration (0.000 ~ 65.535 sec)"},
        {ProtectionGrid::Protect, 8, "7000", "Out of range: Stall Threshold (0.0 ~ 6553.5 xOC)"},
        {ProtectionGrid::Protect, 2, "-3.5e38", "Out of range: OverCurrent Threshold (a finite number)"},
        {ProtectionGrid::Protect, 14, "3000000000", "Out of range: GroundFault Threshold (-2147483648 ~ 2147483647 mA)"},
        {ProtectionGrid::Protect, 15, "nan", "Out of range: GroundFault Duration (0.000 ~ 65.535 sec)"},
    };
    for (const Refused& c : cases) {
        const ProtectionRow* row = ProtectionRowAt(c.grid, c.row);
        ASSERT_NE(row, nullptr);
        MotorProtectionSettingBlock b{};
        // A nonzero fill makes any stray write visible when the whole block is compared
        // afterwards. As a float pair 0x12341234 is no NaN, so an untouched record encodes back to
        // exactly this block.
        for (auto& reg : b) reg = 0x1234;
        MotorProtectionSettingRecord prot = SwapMotorProtectionSettingRecord(b);
        IndividualRatioRecord ratio{};
        // Stands in the field behind the "PT Ratio(R)" row, so the refused "inf" has a value it
        // could have overwritten.
        ratio.fPtRatio[0] = 2.5f;
        std::string error;
        EXPECT_FALSE(ApplyProtectionText(*row, c.typed, prot, ratio, &error)) << c.typed;
        EXPECT_EQ(error, c.message);
        EXPECT_EQ(SwapMotorProtectionSettingRecord(prot), b) << row->name << " changed";
        EXPECT_EQ(ratio.fPtRatio[0], 2.5f);
    }
    // The ends of the ranges go through.
    MotorProtectionSettingRecord prot{};
    IndividualRatioRecord ratio{};
    EXPECT_TRUE(ApplyProtectionText(*ProtectionRowAt(ProtectionGrid::Protect, 3), "65.535", prot, ratio));
    EXPECT_EQ(prot.overCurrentDuration, 65535);
    // 65.535 s is 655.35 tenths; the fraction is dropped, while the milliseconds register takes
    // the time exactly.
    EXPECT_EQ(prot.overCurrentDuration10, 655);
    EXPECT_TRUE(ApplyProtectionText(*ProtectionRowAt(ProtectionGrid::Protect, 8), "6553.5", prot, ratio));
    EXPECT_EQ(SwapMotorProtectionSettingRecord(prot)[97 - 68], 65535);
}

TEST(ProtectionRows, ThirtyTwoBitDurationAndSwitchRows) {
    MotorProtectionSettingRecord prot{};
    IndividualRatioRecord ratio{};
    const ProtectionRow& autoReset = *ProtectionRowAt(ProtectionGrid::Basic, 9);
    prot.autoResetTime = 12345;
    // The text has one decimal, so it hides 45 ms. Applying the shown text again stores 12300
    // instead of 12345, which is why a row nobody edited must not be written back from its text.
    EXPECT_EQ(ProtectionValueText(autoReset, prot, ratio, false), "12.3");
    ApplyProtectionText(autoReset, "12.3", prot, ratio);
    EXPECT_EQ(prot.autoResetTime, 12300);
    prot.autoResetTime = -1000;
    EXPECT_EQ(ProtectionValueText(autoReset, prot, ratio, false), "-1.0");

    // A duration writes both registers.
    const ProtectionRow& stallDuration = *ProtectionRowAt(ProtectionGrid::Protect, 9);
    ApplyProtectionText(stallDuration, "2.5", prot, ratio);
    EXPECT_EQ(prot.stallDuration10, 25);
    EXPECT_EQ(prot.stallDuration, 2500);

    // A switch changes only its bit; register 94 keeps only bits 0-2.
    prot.ProtectionEnableBits = 0xFFFF;
    ApplyProtectionText(*ProtectionRowAt(ProtectionGrid::Protect, 7), "Disable", prot, ratio);
    EXPECT_EQ(prot.ProtectionEnableBits, 0xFFFF & ~PROT_STALL);
    ApplyProtectionText(*ProtectionRowAt(ProtectionGrid::Protect, 7), "Enable", prot, ratio);
    EXPECT_EQ(prot.ProtectionEnableBits, 0xFFFF);
    // Bits 0 to 2 are clear here and higher ones are set. Enabling row 14 sets bit 1, and the
    // higher bits are dropped, leaving 0x0002.
    prot.AlerModeBits = 0xFF08;
    ApplyProtectionText(*ProtectionRowAt(ProtectionGrid::Basic, 14), "Enable", prot, ratio);
    EXPECT_EQ(prot.AlerModeBits, 0x0002);

    // Ratio rows go to the ratio record.
    ApplyProtectionText(*ProtectionRowAt(ProtectionGrid::Basic, 18), "Enable", prot, ratio);
    ApplyProtectionText(*ProtectionRowAt(ProtectionGrid::Basic, 25), "2.25", prot, ratio);
    EXPECT_EQ(ratio.wUseIndividualPt, 1);
    EXPECT_EQ(ratio.fCtRatio[2], 2.25f);
    // 9 is no entry of the Disable/Enable list, so the row falls back to "Disable".
    ratio.wUseIndividualCt = 9;
    EXPECT_EQ(ProtectionValueText(*ProtectionRowAt(ProtectionGrid::Basic, 22), prot, ratio, false), "Disable");
}

TEST(ProtectionRows, FirmwareChoosesBlocksAndDurations) {
    // The high byte counts hundreds and the low byte is added as a plain number: 1 * 100 + 0x37 =
    // 155.
    EXPECT_EQ(MotorFirmwareNumber(0x0137), 155);
    EXPECT_EQ(MotorFirmwareNumber(0x0136), 154);
    EXPECT_FALSE(DurationsInTenths(0x0115));
    EXPECT_TRUE(DurationsInTenths(0x0116));
    // The low byte decides, not the whole number: 0x15 is 21, 0x16 is 22, and 2.05 has just 5,
    // although 205 is above 122.
    EXPECT_FALSE(DurationsInTenths(0x0205));
    // 155 is the first firmware number that also gets the ratio block.
    EXPECT_EQ(ProtectionReadRequests(154).size(), 1u);
    const auto reads = ProtectionReadRequests(155);
    ASSERT_EQ(reads.size(), 2u);
    // Reading starts one register after the block's base, so register 68, the Password field, is
    // not requested; 45 registers reach 113.
    EXPECT_EQ(reads[0].start, 69);
    EXPECT_EQ(reads[0].count, 45);
    EXPECT_EQ(reads[0].tag, 3);
    EXPECT_EQ(reads[1].start, 418);
    EXPECT_EQ(reads[1].count, 14);
    EXPECT_EQ(reads[1].command, CMD_READ_HOLDING);
}

TEST(ProtectionRows, WriteSendsRegisters69To113InWireOrder) {
    MotorProtectionSettingRecord prot{};
    prot.Password = 1234;
    prot.frequency = 1;
    prot.ctRatio = 10.0f;
    prot.autoResetTime = 12300;
    prot.reserved111 = 77;  // Write callers build the record from zero; the encoder keeps what it is given
    prot.minOprCurrent = 150;
    IndividualRatioRecord ratio{};
    ratio.wUseIndividualCt = 1;
    ratio.fPtRatio[0] = 10.0f;
    // The requests built from this hold pointers into its arrays, not copies, so it must outlive
    // them.
    const ProtectionWire wire = ProtectionWireWords(prot, ratio);
    const auto old = ProtectionWriteRequests(wire, 154);
    ASSERT_EQ(old.size(), 1u);
    const auto writes = ProtectionWriteRequests(wire, 155);
    ASSERT_EQ(writes.size(), 2u);
    const orvi::SettingRequest& w = writes[0];
    EXPECT_EQ(w.command, CMD_WRITE_MULTI);
    EXPECT_EQ(w.start, 69);
    EXPECT_EQ(w.count, 45);
    EXPECT_EQ(w.event, EVT_CONTROL);
    EXPECT_EQ(w.tag, 0);
    ASSERT_NE(w.data, nullptr);
    // Words are stored in wire byte order, so SwapWord brings them back to host order. Index i is
    // register 69 + i.
    EXPECT_EQ(SwapWord(w.data[0]), 1);                                            // 69
    EXPECT_EQ(SwapWord(w.data[1]), 0x4120);                                       // 70
    EXPECT_EQ(SwapWord(w.data[2]), 0x0000);                                       // 71
    // 12300 fits in 16 bits, so the high word of the 32-bit time is zero and the low word carries
    // it all.
    EXPECT_EQ(SwapWord(w.data[31]), 0x0000);                                      // 100
    EXPECT_EQ(SwapWord(w.data[32]), 12300);                                       // 101
    EXPECT_EQ(SwapWord(w.data[44]), 150);                                         // 113
    EXPECT_EQ(w.data + w.count, wire.protection.data() + wire.protection.size()); // nothing past the block
    const orvi::SettingRequest& q = writes[1];
    EXPECT_EQ(q.start, 418);
    EXPECT_EQ(q.count, 14);
    EXPECT_EQ(q.event, EVT_NONE);
    ASSERT_NE(q.data, nullptr);
    // Index 1 is register 419, the individual CT switch; the first PT ratio follows at 420 with
    // its high word.
    EXPECT_EQ(SwapWord(q.data[1]), 1);
    EXPECT_EQ(SwapWord(q.data[2]), 0x4120);
}

// --- status texts -------------------------------------------------------------------

TEST(MotorStatusTexts, InformationRows) {
    MotorStatusBlock s{};
    s[58] = 0x0500;
    MotorPhysicalBlock p{};
    p[245 - 160] = 2;
    EXPECT_EQ(MotorModelRatingText(SwapMotorStatusRecord(s), SwapMotorPhysicalRecord(p)), "orvi5500 30A LV Inverter");
    s[58] = 0x0000;
    p[245 - 160] = 1;
    EXPECT_EQ(MotorModelRatingText(SwapMotorStatusRecord(s), SwapMotorPhysicalRecord(p)), "orvi5200 6A LV");
    s[58] = 0x0900;
    // Neither value has an entry: the name falls back to "orvi5000" and the rating stays empty,
    // leaving the trailing space.
    p[245 - 160] = 7;
    EXPECT_EQ(MotorModelRatingText(SwapMotorStatusRecord(s), SwapMotorPhysicalRecord(p)), "orvi5000 ");
    EXPECT_EQ(MotorFirmwareText(0x0105), "Firmware version : 1.05");
    EXPECT_EQ(MotorModbusRoleText(0), "Modbus Slave Mode");
    EXPECT_EQ(MotorModbusRoleText(7), "Modbus Master Mode");
    EXPECT_EQ(MotorRunText(0x0003), "Motor Status : RUN");
    // Bit 0 alone separates the two texts; bit 1 is set in both calls.
    EXPECT_EQ(MotorRunText(0x0002), "Motor Status : STOP");
    // Each register gives its low byte first, so 0x3412 prints as 12-34.
    EXPECT_EQ(MotorMacText(0x3412, 0x7856, 0xBC9A), "MAC : 12-34-56-78-9A-BC");
    EXPECT_EQ(MotorRunningTimeText(3725), "1H 2M");
    EXPECT_EQ(MotorRunningTimeText(45240), "12H 34M");
    // 4294967295 s is 1193046 h and 1695 s, and 1695 s is 28 full minutes; leftover seconds are
    // dropped. The largest value guards against signed arithmetic.
    EXPECT_EQ(MotorRunningTimeText(0xFFFFFFFFu), "1193046H 28M");
    EXPECT_EQ(MotorKiloText(1500), "1.500");
    // All ten digits must survive, which a single-precision float could not hold.
    EXPECT_EQ(MotorKiloText(0xFFFFFFFFu), "4294967.295");
    EXPECT_STREQ(MotorDiagnosisLineText(0x82), "Diagnosis version : Full Inver");
    EXPECT_STREQ(MotorDiagnosisLineText(0x83), "Diagnosis version : Basic-Line");
}

}  // namespace
