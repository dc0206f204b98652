/*
 * Checks the frame code against requests and answers written out byte by byte: the CRC, the
 * request builder, the MBAP header and the answer check. That code keeps state per device in
 * global arrays, so the builder and header tests use device slots 3 to 6 and set the slot's state
 * first, while the answer tests use device 0. In the answer tests BuildRequestFrame has to run
 * before ValidateAnswer for the same device, because the check is not handed the number of
 * registers asked. The expected time frames and log lines hold only while the clock reads
 * 2024-01-15 14:03:07.
 */
#include "comm/ModbusFrame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "FrameTestSupport.h"
#include "comm/DeviceState.h"
#include "comm/GuardWord.h"
#include "comm/KnownRegisters.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A data word as a request carries it: its bytes in memory are the wire bytes.
uint16_t Wire(uint8_t hi, uint8_t lo) {
    // memcpy keeps this byte order in memory on any host, so the numeric value depends on the
    // host: Wire(0x12, 0x34) is 0x3412 on a little-endian machine. Compare such words by their
    // bytes, not by their value.
    const uint8_t b[2] = {hi, lo};
    uint16_t w;
    std::memcpy(&w, b, 2);
    return w;
}

// ModbusCrc16 returns the byte that goes first on the wire in its high half, so the high half is
// pushed first: 0x840A ends the frame with 84 0A. The vector is taken by value, so the caller's
// bytes stay without a CRC.
Bytes WithCrc(Bytes b) {
    const uint16_t crc = ModbusCrc16(b.data(), static_cast<int>(b.size()));
    b.push_back(static_cast<uint8_t>(crc >> 8));
    b.push_back(static_cast<uint8_t>(crc & 0xFF));
    return b;
}

// The fixtures add nothing to ScratchDirTest. Their names must differ from the plain
// BuildRequestFrame suite below, because gtest does not allow TEST and TEST_F in one suite.
class BuildRequestFrameTest : public ScratchDirTest {};
class ValidateAnswerTest : public ScratchDirTest {};

// One request and the bytes it must give. The expected bytes stop before any CRC and have no MBAP
// header, and expected[1] also serves as the function code the builder must remember.
struct BuildCase {
    const char* name;
    uint16_t command;
    uint16_t start;
    uint16_t count;
    std::vector<uint16_t> data;
    Bytes expected;  // the request, unit 1
};

}  // namespace

// As a number the CRC of this request is 0x0A84; a Modbus serial frame sends its low byte 84 first
// and then 0A.
TEST(ModbusCrc16, FrameCarriesLowOrderByteFirst) {
    const Bytes req = {0x01, 0x03, 0x00, 0x00, 0x00, 0x01};
    EXPECT_EQ(WithCrc(req), (Bytes{0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0A}));
    const Bytes answer = {0x01, 0x03, 0x02, 0x00, 0x2A};
    EXPECT_EQ(WithCrc(answer), (Bytes{0x01, 0x03, 0x02, 0x00, 0x2A, 0x39, 0x9B}));
}

// The 10K and 20K commands take an offset off high register numbers only: 20120 - 20000 = 120 (00
// 78), 22364 - 20000 = 2364 (09 3C) and 24530 - 10000 = 14530 (38 C2), while 5920, 1000 and 9000
// go out unchanged.
TEST_F(BuildRequestFrameTest, CoversEveryCommand) {
    // Six different bytes, so that a swap inside a word or between words shows up in the frame.
    // Both commands that send them expect the order given here, after a byte count of 3 * 2 = 6.
    const uint16_t d3[] = {Wire(0x00, 0x01), Wire(0x02, 0x03), Wire(0xAB, 0xCD)};
    const std::vector<uint16_t> three(d3, d3 + 3);
    // The time commands get no data from the caller and put one clock value in each register.
    // CMD_TIME_SET6 sends year, month, day, hour, minute and second; CMD_TIME_SET7 adds the
    // weekday (Monday is 1) after the day; CMD_TIME_SET8 puts the guard word before those seven.
    // CMD_TIME_UNIX splits its 32-bit value over two registers, high word first.
    const std::vector<BuildCase> cases = {
        {"d", CMD_READ_HOLDING, 0, 1, {}, {0x01, 0x03, 0x00, 0x00, 0x00, 0x01}},
        {"r", CMD_READ_INPUT, 100, 10, {}, {0x01, 0x04, 0x00, 0x64, 0x00, 0x0A}},
        {"s at 20120", CMD_READ_HOLDING_20K, 20120, 120, {}, {0x01, 0x03, 0x00, 0x78, 0x00, 0x78}},
        {"s at 5920", CMD_READ_HOLDING_20K, 5920, 2, {}, {0x01, 0x03, 0x17, 0x20, 0x00, 0x02}},
        {"o", CMD_COIL_ON, 7, 1, {}, {0x01, 0x05, 0x00, 0x07, 0xFF, 0x00}},
        {"x", CMD_COIL_OFF, 7, 1, {}, {0x01, 0x05, 0x00, 0x07, 0x00, 0x00}},
        {"q", CMD_WRITE_SINGLE, 40, 1, {Wire(0x12, 0x34)}, {0x01, 0x06, 0x00, 0x28, 0x12, 0x34}},
        {"n", CMD_WRITE_MULTI, 100, 3, three,
         {0x01, 0x10, 0x00, 0x64, 0x00, 0x03, 0x06, 0x00, 0x01, 0x02, 0x03, 0xAB, 0xCD}},
        {"{", CMD_WRITE_MULTI_SWAP, 100, 3, three,
         {0x01, 0x10, 0x00, 0x64, 0x00, 0x03, 0x06, 0x00, 0x01, 0x02, 0x03, 0xAB, 0xCD}},
        {"u at 22364", CMD_WRITE_MULTI_20K, 22364, 1, {Wire(0x00, 0x05)},
         {0x01, 0x10, 0x09, 0x3C, 0x00, 0x01, 0x02, 0x00, 0x05}},
        {"u at 1000", CMD_WRITE_MULTI_20K, 1000, 1, {Wire(0x00, 0x05)},
         {0x01, 0x10, 0x03, 0xE8, 0x00, 0x01, 0x02, 0x00, 0x05}},
        {"w at 24530", CMD_WRITE_MULTI_10K, 24530, 1, {Wire(0x00, 0x07)},
         {0x01, 0x10, 0x38, 0xC2, 0x00, 0x01, 0x02, 0x00, 0x07}},
        {"w at 9000", CMD_WRITE_MULTI_10K, 9000, 1, {Wire(0x00, 0x07)},
         {0x01, 0x10, 0x23, 0x28, 0x00, 0x01, 0x02, 0x00, 0x07}},
        // 2024-01-15 (a Monday) 14:03:07
        {"p", CMD_TIME_SET6, 0x1000, 6, {},
         {0x01, 0x10, 0x10, 0x00, 0x00, 0x06, 0x0C, 0x07, 0xE8, 0x00, 0x01, 0x00, 0x0F, 0x00, 0x0E, 0x00, 0x03, 0x00,
          0x07}},
        {"t", CMD_TIME_SET8, 0x2000, 8, {},
         {0x01, 0x10, 0x20, 0x00, 0x00, 0x08, 0x10, 0x5A, 0xA5, 0x07, 0xE8, 0x00, 0x01, 0x00, 0x0F, 0x00, 0x01,
          0x00, 0x0E, 0x00, 0x03, 0x00, 0x07}},
        {"v", CMD_TIME_SET7, 0x3000, 7, {},
         {0x01, 0x10, 0x30, 0x00, 0x00, 0x07, 0x0E, 0x07, 0xE8, 0x00, 0x01, 0x00, 0x0F, 0x00, 0x01, 0x00, 0x0E,
          0x00, 0x03, 0x00, 0x07}},
        // 1705327387 + 32400 = 0x65A5B9AB
        {"y", CMD_TIME_UNIX, 0x4000, 2, {}, {0x01, 0x10, 0x40, 0x00, 0x00, 0x02, 0x04, 0x65, 0xA5, 0xB9, 0xAB}},
    };
    // The data of the "t" frame starts with 5A A5. With another guard word the test stops here
    // instead of failing later on an unexplained byte difference.
    ASSERT_EQ(GuardWord(), 0x5AA5);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        uint8_t frame[MAX_FRAME_BYTES] = {};
        // Cleared for each case, since many cases share a function code and a value left by the
        // case before would hide a builder that records nothing.
        g_byLastUnit[3] = 0;
        g_byLastFunction[3] = 0;
        const int len = BuildRequestFrame(c.data.empty() ? nullptr : c.data.data(), frame, 3, 1, c.start, c.count,
                                          c.command);
        // An assertion that ends the test, because the next line reads len bytes from the frame.
        ASSERT_EQ(len, static_cast<int>(c.expected.size()));
        EXPECT_EQ(Bytes(frame, frame + len), c.expected);
        EXPECT_EQ(g_byLastUnit[3].load(), 1);
        EXPECT_EQ(g_byLastFunction[3].load(), c.expected[1]);
    }
}

// A refused request returns 0. For the unknown command the unit is still recorded and the function
// becomes 3, so a return of 0 does not mean that the per-device state is unchanged.
TEST(BuildRequestFrame, UnknownCommandAndOversizedWriteBuildNothing) {
    uint8_t frame[MAX_FRAME_BYTES];
    std::memset(frame, 0xEE, sizeof frame);
    // Starts at 16 so that the 3 expected below must have been written by the call.
    g_byLastFunction[4] = 16;
    EXPECT_EQ(BuildRequestFrame(nullptr, frame, 4, 9, 0, 1, 'z'), 0);
    EXPECT_EQ(g_byLastFunction[4].load(), 3);
    EXPECT_EQ(g_byLastUnit[4].load(), 9);
    EXPECT_EQ(frame[0], 0xEE);

    // 128 registers no longer fit the one-byte byte count: refused, not sent corrupted.
    std::vector<uint16_t> data(200, Wire(0x11, 0x22));
    // 128 registers need 256 bytes, one more than the byte count can hold. 127 need 254 and follow
    // 7 leading bytes: unit, function, two of start, two of count and the byte count.
    EXPECT_EQ(BuildRequestFrame(data.data(), frame, 4, 9, 0, 128, CMD_WRITE_MULTI), 0);
    EXPECT_EQ(BuildRequestFrame(data.data(), frame, 4, 9, 0, 127, CMD_WRITE_MULTI), 127 * 2 + 7);
    EXPECT_EQ(frame[6], 254);
}

// The id is raised before it is written, so a counter of 0 gives 1 in the first header. After
// 0xFFFE comes 0 and then 1; 0xFFFF is not used.
TEST(MbapHeader, TransactionIdsWrapPastFFFEAndRestartAfterReset) {
    const int dev = 5;
    g_wTransactionId[dev] = 0;  // as a thread start leaves it
    uint8_t header[6];
    BuildMbapHeader(dev, 6, header);
    EXPECT_EQ(Bytes(header, header + 6), (Bytes{0x00, 0x01, 0x00, 0x00, 0x00, 0x06}));
    for (uint32_t expected = 2; expected <= 0xFFFE; ++expected) {
        BuildMbapHeader(dev, 6, header);
        ASSERT_EQ(header[0] << 8 | header[1], static_cast<int>(expected));
    }
    // The length argument changes from 6 to 13 here, so the wrap to id 0 and the length field (00
    // 0D) are checked in one header.
    BuildMbapHeader(dev, 13, header);
    EXPECT_EQ(Bytes(header, header + 6), (Bytes{0x00, 0x00, 0x00, 0x00, 0x00, 0x0D}));
    BuildMbapHeader(dev, 6, header);
    EXPECT_EQ(header[0] << 8 | header[1], 1);

    g_wTransactionId[dev] = 0;
    BuildMbapHeader(dev, 6, header);
    EXPECT_EQ(header[0] << 8 | header[1], 1);
}

// Each rejected answer differs from the good one in a single respect, so each condition is tested
// by itself.
TEST(MbapHeader, AnswerMustCarryCurrentIdProtocolZeroAndItsLength) {
    const int dev = 6;
    g_wTransactionId[dev] = 0x0100;
    uint8_t header[6];
    BuildMbapHeader(dev, 6, header);  // id 0x0101
    // The length field counts what follows the 6 header bytes: 5 bytes here, which makes 11 in
    // all.
    const Bytes good = {0x01, 0x01, 0x00, 0x00, 0x00, 0x05, 0x01, 0x03, 0x02, 0x00, 0x2A};
    EXPECT_TRUE(CheckMbapHeader(dev, good.data(), 11));

    Bytes previous = good;
    previous[1] = 0x00;  // the id of the frame before
    EXPECT_FALSE(CheckMbapHeader(dev, previous.data(), 11));
    Bytes protocol = good;
    protocol[3] = 0x01;
    EXPECT_FALSE(CheckMbapHeader(dev, protocol.data(), 11));
    Bytes extra = good;
    extra.insert(extra.end(), {0, 0, 0, 0, 0, 0, 0});  // length field 5, more bytes arrived
    EXPECT_FALSE(CheckMbapHeader(dev, extra.data(), static_cast<int>(extra.size())));
    // Five bytes are fewer than the header itself, so the answer must be refused although its
    // content is good.
    EXPECT_FALSE(CheckMbapHeader(dev, good.data(), 5));
}

namespace {

// Fills the registers before each answer, so that one the check should have left alone can be told
// from one it stored.
constexpr uint16_t kSentinel = 0xBEEF;

// One answer and all its effects. The results are 1 for an accepted answer, 2 for one that fails
// the check and 3 for an exception answer (function code with the top bit set, as 0x86 for 0x06).
struct AnswerCase {
    const char* name;
    int modbusMode;
    int comType;
    uint16_t command;
    uint16_t start;
    Bytes answer;  // serial answers get their CRC appended
    bool breakCrc;
    int expectedResult;
    std::vector<uint16_t> stored;  // registers expected at start; empty: image unchanged
    const char* logLine;           // expected log line (nullptr: none)
    // The multi-write cases use this as their register count too: the default 2 is what the
    // accepted echo 00 28 00 02 repeats.
    uint16_t asked = 2;            // registers the request asked (reads)
};

}  // namespace

// With m_nModbusMode 1 a read answer carries a two-byte byte count: 01 03 00 04 is followed by 4
// data bytes. The short case sends 02 00 in that place, which is 512 bytes against the 2 that
// arrived, and must give 2.
TEST_F(ValidateAnswerTest, ChecksAndStores) {
    const std::vector<AnswerCase> cases = {
        {"good serial read", 0, COM_SERIAL, CMD_READ_HOLDING_20K, 20012, {0x01, 0x03, 0x04, 0x5F, 0x12, 0xA3, 0x04},
         false, 1, {0x5F12, 0xA304}, "14:03:07 - 0 m_ORVI_Memory 에 쓰기\r\n"},
        {"good tcp input read", 0, COM_TCP, CMD_READ_INPUT, 300, {0x01, 0x04, 0x04, 0x5F, 0x12, 0xA3, 0x04}, false, 1,
         {0x5F12, 0xA304}, "0 m_ORVI_Memory 에 쓰기"},
        {"wrong unit", 0, COM_SERIAL, CMD_READ_HOLDING, 100, {0x02, 0x03, 0x02, 0x00, 0x2A}, false, 2, {},
         "0 isValidateOK_WORD 실패"},
        {"wrong function", 0, COM_SERIAL, CMD_READ_HOLDING, 100, {0x01, 0x04, 0x02, 0x00, 0x2A}, false, 2, {},
         "0 isValidateOK_WORD 실패"},
        {"changed crc byte", 0, COM_SERIAL, CMD_READ_HOLDING, 100, {0x01, 0x03, 0x02, 0x00, 0x2A}, true, 2, {},
         "0 isValidateOK_WORD 실패"},
        {"serial exception", 0, COM_SERIAL, CMD_WRITE_SINGLE, 100, {0x01, 0x86, 0x02}, false, 3, {}, nullptr},
        {"serial exception bad crc", 0, COM_SERIAL, CMD_WRITE_SINGLE, 100, {0x01, 0x86, 0x02}, true, 2, {},
         "0 isValidateOK_WORD 실패"},
        {"tcp exception", 0, COM_TCP, CMD_READ_HOLDING, 100, {0x01, 0x83, 0x02}, false, 3, {}, nullptr},
        {"serial byte count past data", 0, COM_SERIAL, CMD_READ_HOLDING, 100,
         {0x01, 0x03, 0x06, 0x5F, 0x12, 0xA3, 0x04}, false, 2, {}, "0 isValidateOK_WORD 실패"},
        {"tcp byte count past data", 0, COM_TCP, CMD_READ_HOLDING, 100, {0x01, 0x03, 0xFE, 0x5F, 0x12, 0xA3, 0x04},
         false, 2, {}, "0 isValidateOK_WORD 실패"},
        {"byte count 0 read", 0, COM_SERIAL, CMD_READ_HOLDING, 100, {0x01, 0x03, 0x00}, false, 1, {},
         "0 m_ORVI_Memory 에 쓰기", 0},
        // A read answer holds exactly the registers asked, on either link.
        {"serial read of more than asked", 0, COM_SERIAL, CMD_READ_HOLDING, 100,
         {0x01, 0x03, 0x04, 0x5F, 0x12, 0xA3, 0x04}, false, 2, {}, "0 isValidateOK_WORD 실패", 1},
        {"tcp read of more than asked", 0, COM_TCP, CMD_READ_INPUT, 100, {0x01, 0x04, 0x06, 1, 2, 3, 4, 5, 6}, false,
         2, {}, "0 isValidateOK_WORD 실패"},
        {"tcp read of fewer than asked", 0, COM_TCP, CMD_READ_INPUT, 100, {0x01, 0x04, 0x02, 1, 2}, false, 2, {},
         "0 isValidateOK_WORD 실패"},
        {"nonstandard tcp read of more than asked", 1, COM_TCP, CMD_READ_HOLDING, 600,
         {0x01, 0x03, 0x00, 0x04, 0x5F, 0x12, 0xA3, 0x04}, false, 2, {}, "0 isValidateOK_WORD 실패", 1},
        {"standard write echo", 0, COM_SERIAL, CMD_WRITE_SINGLE, 40, {0x01, 0x06, 0x00, 0x28, 0x00, 0x01}, false, 1,
         {}, nullptr},
        // On a serial line the echo must be this write's own.
        {"serial echo of another value", 0, COM_SERIAL, CMD_WRITE_SINGLE, 40, {0x01, 0x06, 0x00, 0x28, 0x12, 0x34},
         false, 2, {}, "0 isValidateOK_WORD 실패"},
        {"serial echo of another address", 0, COM_SERIAL, CMD_WRITE_SINGLE, 40, {0x01, 0x06, 0x00, 0x29, 0x00, 0x01},
         false, 2, {}, "0 isValidateOK_WORD 실패"},
        {"serial multi echo of another count", 0, COM_SERIAL, CMD_WRITE_MULTI, 40,
         {0x01, 0x10, 0x00, 0x28, 0x00, 0x03}, false, 2, {}, "0 isValidateOK_WORD 실패"},
        {"serial multi echo", 0, COM_SERIAL, CMD_WRITE_MULTI, 40, {0x01, 0x10, 0x00, 0x28, 0x00, 0x02}, false, 1, {},
         nullptr},
        {"serial coil echo of the other state", 0, COM_SERIAL, CMD_COIL_ON, 7, {0x01, 0x05, 0x00, 0x07, 0x00, 0x00},
         false, 2, {}, "0 isValidateOK_WORD 실패"},
        {"nonstandard write echo at 22364", 1, COM_SERIAL, CMD_WRITE_SINGLE, 22364,
         {0x01, 0x06, 0x57, 0x5C, 0x00, 0x01}, false, 1, {}, nullptr},
        {"nonstandard tcp multi echo at 22364", 1, COM_TCP, CMD_WRITE_MULTI, 22364,
         {0x01, 0x10, 0x57, 0x5C, 0x00, 0x01}, false, 1, {}, nullptr},
        {"nonstandard read", 1, COM_SERIAL, CMD_READ_HOLDING, 600, {0x01, 0x03, 0x00, 0x04, 0x5F, 0x12, 0xA3, 0x04},
         false, 1, {0x5F12, 0xA304}, "0 m_ORVI_Memory 에 쓰기"},
        {"nonstandard read short", 1, COM_TCP, CMD_READ_HOLDING, 600, {0x01, 0x03, 0x02, 0x00, 0x5F, 0x12},
         false, 2, {}, "0 isValidateOK_WORD 실패"},
    };

    const std::string logPath = "Log/01_Log_20240115.txt";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommObject comm;
        comm.m_nDevice = 0;
        comm.m_nFileSave = 1;
        comm.m_nModbusMode = c.modbusMode;
        comm.m_nComType = c.comType;
        // Removes the lines of the case before, since the log is searched for a text that several
        // cases share.
        std::filesystem::remove_all("Log");
        g_bRxFlag[0] = 0;
        for (int i = 0; i < 4; ++i) WriteRegister(0, c.start + i, kSentinel);

        // The single-write echo cases depend on the first word: an echo ending in 00 01 is this
        // write's own, one ending in 12 34 is not.
        const uint16_t data[2] = {Wire(0x00, 0x01), Wire(0x00, 0x02)};
        uint8_t frame[MAX_FRAME_BYTES];
        ASSERT_GT(BuildRequestFrame(data, frame, 0, 1, c.start, c.asked, c.command), 0);

        Bytes answer = c.comType == COM_SERIAL ? WithCrc(c.answer) : c.answer;
        // Flips one bit of the last byte, which is a CRC byte because the cases that set breakCrc
        // are serial ones.
        if (c.breakCrc) answer.back() ^= 0x01;
        const int result = ValidateAnswer(comm, answer.data(), static_cast<int>(answer.size()), c.start, c.comType);
        EXPECT_EQ(result, c.expectedResult);
        EXPECT_EQ(g_bRxFlag[0].load(), result == 1 ? 1 : 0);

        // Looks at four registers although an accepted answer here fills at most two, so that a
        // store running past its end is caught.
        for (int i = 0; i < 4; ++i) {
            const uint16_t want = i < static_cast<int>(c.stored.size()) ? c.stored[i] : kSentinel;
            EXPECT_EQ(ReadRegister(0, c.start + i), want) << "register " << c.start + i;
        }
        const std::string log = ReadFile(logPath);
        if (c.logLine == nullptr) {
            EXPECT_EQ(log, "");
        } else {
            EXPECT_NE(log.find(c.logLine), std::string::npos) << log;
        }
    }
}

// A read the Write gate sends on its own leaves what a setting file loaded and what
// was read since the link came up (a page may have stored an edit over it) in place,
// and fills the registers around them; the user's own Read replaces both, and the
// loaded ones then no longer count as loaded.
TEST_F(ValidateAnswerTest, AGateReadKeepsTheLoadedRegisters) {
    constexpr int kStart = 20120;
    const Bytes answer = {0x01, 0x03, 0x08, 0xA0, 0x00, 0xA0, 0x01, 0xA0, 0x02, 0xA0, 0x03};
    struct Case {
        const char* name;
        bool keepLoaded;
        std::vector<uint16_t> stored;
        std::vector<bool> loaded;
    } const cases[] = {
        {"gate read", true, {0xA000, 0x1111, 0x2222, 0x3333}, {false, true, true, false}},
        {"user's read", false, {0xA000, 0xA001, 0xA002, 0xA003}, {false, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The known and loaded marks are global and outlast a case. Without this the second case
        // would start with the marks the first one left.
        ForgetKnownRegisters(0);
        const uint16_t file[] = {0x1111, 0x2222};
        for (int i = 0; i < 4; ++i) WriteRegister(0, kStart + i, kSentinel);
        StoreRegisters(0, kStart + 1, file, 2);
        MarkRegistersLoaded(0, kStart + 1, 2);
        MarkRegistersKnown(0, kStart + 3, 1);  // read earlier, then edited in the image
        // Written after the mark is set, so the image holds 0x3333 where the answer brings 0xA003,
        // and the result shows which of the two won.
        WriteRegister(0, kStart + 3, 0x3333);

        CommObject comm;
        comm.m_nDevice = 0;
        comm.m_nComType = COM_TCP;
        // The only setting that differs between the two cases; image, marks, request and answer
        // are the same.
        comm.m_bKeepLoaded = c.keepLoaded;
        uint8_t frame[MAX_FRAME_BYTES];
        ASSERT_GT(BuildRequestFrame(nullptr, frame, 0, 1, kStart, 4, CMD_READ_HOLDING_20K), 0);
        ASSERT_EQ(ValidateAnswer(comm, answer.data(), static_cast<int>(answer.size()), kStart, COM_TCP), 1);

        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(ReadRegister(0, kStart + i), c.stored[i]) << "register " << kStart + i;
            EXPECT_EQ(RegisterLoaded(0, kStart + i), c.loaded[i]) << "register " << kStart + i;
        }
        // All four count as known after either read, including those whose answered value was not
        // stored.
        EXPECT_TRUE(RegistersKnown(0, kStart, 4));
    }
    ForgetKnownRegisters(0);
}
