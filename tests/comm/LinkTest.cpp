// The serial and TCP links against real peers: libmodbus slaves over a socat pty
// pair and over TCP on 127.0.0.1, and a hand-driven TCP peer for the answers
// libmodbus cannot produce.

#include "comm/Link.h"

#include <arpa/inet.h>
#include <asm/termbits.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "comm/DeviceState.h"
#include "comm/ModbusFrame.h"
#include "comm/ProtocolLog.h"
#include "peers/PortLink.h"
#include "peers/RawTcpPeer.h"
#include "peers/SocatPtyPair.h"
#include "peers/TestSlave.h"
#include "platform/Clock.h"
#include "platform/SerialPortName.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;
using peers::Bytes;
using namespace std::chrono_literals;

namespace {

// Calls ReceiveAnswer until it settles (anything but "nothing yet") or 2 s passed.
int ReceiveUntilSettled(int device, int comType, CommObject& comm, uint16_t start) {
    const uint64_t begin = orvi::TickMs();
    // Starting at "nothing yet" lets the loop be entered. If 2 s pass without a settled answer,
    // ANSWER_NOT_YET is returned, so a caller expecting another result fails instead of hanging.
    int result = ANSWER_NOT_YET;
    while (result == ANSWER_NOT_YET && orvi::TickMs() - begin < 2000) result = ReceiveAnswer(device, comType, comm, start);
    return result;
}

// Counts the entries of /proc/self/fd. The directory iterator holds a descriptor of its own during
// the walk, so the number is useful as a difference between two calls, not as an absolute count.
int OpenDescriptorCount() {
    int n = 0;
    for (const auto& e : fs::directory_iterator("/proc/self/fd")) n += e.path().empty() ? 0 : 1;
    return n;
}

// One device with its log going to a scratch folder and its traffic shown in the viewer.
class LinkTest : public ::testing::Test {
protected:
    static constexpr int kDevice = 7;

    // Relative paths resolve against the scratch folder from here on, which is where LogFileTexts
    // looks for "Log". The g_ variables outlive a single test, so they are put back to a known
    // state here.
    void SetUp() override {
        m_oldDir = fs::current_path();
        m_dir = m_tmp.path;
        fs::current_path(m_dir);

        comm.m_nDevice = kDevice;
        comm.m_nId = 1;
        comm.m_nFileSave = 1;
        comm.m_bRxRestart = 1;
        g_nMonitorDevice = kDevice;
        g_bComViewVisible = 1;
        g_bComViewDisplay = 1;
        // Lines left over from an earlier test would otherwise turn up in the exact comparisons of
        // ViewerTexts.
        DrainViewerLines();
        // With the counter at 0 the first TCP request carries transaction id 1 and the second id
        // 2; the hand-made answers rely on these numbers.
        g_wTransactionId[kDevice] = 0;
        g_nConnectState[kDevice] = CONN_IDLE;
        g_bTxFlag[kDevice] = 0;
        g_bRxFlag[kDevice] = 0;
    }

    // Runs after tests that have closed the link themselves too, so CloseLink has to tolerate a
    // second call. The working directory is restored before the fixture's members, the temp folder
    // among them, are destroyed.
    void TearDown() override {
        CloseLink(kDevice, comm, comm.m_nComType);
        fs::current_path(m_oldDir);
    }

    // Non-empty viewer texts of the device since the last call.
    std::vector<std::string> ViewerTexts() {
        std::vector<std::string> out;
        // Draining empties the queue, lines of other devices included. A test that checks several
        // texts from one exchange must therefore keep the returned vector rather than call this
        // again.
        for (auto& line : DrainViewerLines())
            if (line.device == kDevice && !line.text.empty()) out.push_back(line.text);
        return out;
    }

    // Texts of the device's log file lines (after "hh:mm:ss - ", without CR LF).
    std::vector<std::string> LogFileTexts() {
        std::vector<std::string> out;
        std::error_code ec;
        // With the error code overload a missing "Log" folder gives an empty walk instead of an
        // exception, so the result is then an empty list.
        for (const auto& e : fs::directory_iterator(m_dir / "Log", ec)) {
            // rfind with position 0 is a prefix test. The file name carries 08 for device 7, so
            // this prefix has to change together with kDevice.
            if (e.path().filename().string().rfind("08_Log_", 0) != 0) continue;
            std::ifstream in(e.path(), std::ios::binary);
            std::string line;
            while (std::getline(in, line)) {
                if (!line.empty() && line.back() == '\r') line.pop_back();
                // "hh:mm:ss - " is 8 + 3 = 11 characters. A line of 11 characters or fewer is kept
                // whole.
                out.push_back(line.size() > 11 ? line.substr(11) : line);
            }
        }
        return out;
    }

    // Sends a request built by the framing step; returns the bytes handed on.
    int Send(uint16_t command, uint16_t start, uint16_t count, int comType) {
        uint8_t frame[MAX_FRAME_BYTES];
        const int length = BuildRequestFrame(nullptr, frame, kDevice, 1, start, count, command);
        // The frame is built without being told the link type; SendFrame gets it. For these
        // requests the tests expect 8 bytes on a serial line (unit id, 5-byte PDU, 2 CRC bytes)
        // and 12 over TCP (7-byte header, 5-byte PDU).
        return SendFrame(length, kDevice, frame, comm, comType);
    }

    static bool Contains(const std::vector<std::string>& texts, const std::string& text) {
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }

    CommObject comm;
    testsupport::TempFolder m_tmp{"orvi_link"};
    fs::path m_dir, m_oldDir;
};

// ---------------------------------------------------------------- serial assembly

struct RtuCase {
    // Becomes the suffix of the generated test name, so it must be unique in the list and made of
    // letters, digits or underscores.
    const char* name;
    uint16_t command;
    uint16_t start;
    // 0 for the usual one-byte byte count. With 1, the case below carries the count in two bytes:
    // 00 02, then the data 12 34.
    int modbusMode;
    Bytes bytes;
    int result;           // of the last byte; every byte before gives -1
    uint16_t stored;      // register start afterwards (for good reads)
};

// LinkTest already derives from ::testing::Test, so the parameter is added through
// WithParamInterface; TestWithParam would bring in a second Test base.
class RtuAssemblyTest : public LinkTest, public ::testing::WithParamInterface<RtuCase> {};

// Feeds the bytes straight into the assembler with no port open, so the outcome depends on the
// byte sequence and not on timing.
TEST_P(RtuAssemblyTest, CompletesAfterTheFrameAndChecksIt) {
    const RtuCase& c = GetParam();
    comm.m_nModbusMode = c.modbusMode;
    comm.m_nComType = COM_SERIAL;
    // A marker value: a good read must replace it, and a frame with a bad CRC must leave it as it
    // is.
    WriteRegister(kDevice, c.start, 0xDEAD);
    uint8_t frame[MAX_FRAME_BYTES];
    // The built bytes are not sent. AccumulateRtuByte takes no command argument, so the request is
    // prepared first, as in a real exchange.
    BuildRequestFrame(nullptr, frame, kDevice, 1, c.start, 1, c.command);

    // Stops one byte short, because the last byte is the one that completes the frame. The byte
    // list must not be empty, since back() is called on it below.
    for (size_t i = 0; i + 1 < c.bytes.size(); ++i)
        ASSERT_EQ(AccumulateRtuByte(c.bytes[i], kDevice, comm, c.start, COM_SERIAL), -1) << "byte " << i;
    EXPECT_EQ(AccumulateRtuByte(c.bytes.back(), kDevice, comm, c.start, COM_SERIAL), c.result);

    // Coil echoes also end in ANSWER_GOOD but carry no register value, so the stored value is
    // checked for register reads alone.
    if (c.result == ANSWER_GOOD && c.command == CMD_READ_HOLDING) {
        EXPECT_EQ(ReadRegister(kDevice, c.start), c.stored);
    }
    // The cases with a wrong CRC: the failure is logged, the register keeps its marker, and the
    // caller sees the same result as for an answer still on its way.
    if (c.result == ANSWER_NOT_YET) {
        EXPECT_TRUE(Contains(LogFileTexts(), std::to_string(kDevice) + " isValidateOK_WORD 실패"));
        EXPECT_EQ(ReadRegister(kDevice, c.start), 0xDEAD);
    }
}

// Frames written out in full end in their CRC, low byte first: 39 9B for the read of 0x2A. The bad
// ones differ from the right CRC in the last byte alone, 9C for 9B and F2 for F1. In the two
// "Skipped" cases the assembler must drop one leading byte and still find the frame behind it.
// Coil 0x1203 has a non-zero high address byte, which coil 7 does not.
INSTANTIATE_TEST_SUITE_P(
    Frames, RtuAssemblyTest,
    ::testing::Values(
        RtuCase{"ReadAnswer", CMD_READ_HOLDING, 0, 0, {0x01, 0x03, 0x02, 0x00, 0x2A, 0x39, 0x9B}, ANSWER_GOOD, 0x2A},
        RtuCase{"StrayByteSkipped", CMD_READ_HOLDING, 0, 0, {0x00, 0x01, 0x03, 0x02, 0x00, 0x2A, 0x39, 0x9B},
                ANSWER_GOOD, 0x2A},
        RtuCase{"RepeatedUnitIdSkipped", CMD_READ_HOLDING, 0, 0, {0x01, 0x01, 0x03, 0x02, 0x00, 0x2A, 0x39, 0x9B},
                ANSWER_GOOD, 0x2A},
        RtuCase{"CoilEcho", CMD_COIL_ON, 7, 0, peers::RtuFrame({0x01, 0x05, 0x00, 0x07, 0xFF, 0x00}), ANSWER_GOOD, 0},
        RtuCase{"CoilEchoHighCoil", CMD_COIL_OFF, 0x1203, 0, peers::RtuFrame({0x01, 0x05, 0x12, 0x03, 0x00, 0x00}),
                ANSWER_GOOD, 0},
        RtuCase{"NonStandardByteCount", CMD_READ_HOLDING, 40, 1,
                peers::RtuFrame({0x01, 0x03, 0x00, 0x02, 0x12, 0x34}), ANSWER_GOOD, 0x1234},
        RtuCase{"Exception", CMD_READ_HOLDING, 0, 0, peers::RtuFrame({0x01, 0x83, 0x02}), ANSWER_EXCEPTION, 0},
        RtuCase{"ExceptionWithBadCrc", CMD_READ_HOLDING, 0, 0, {0x01, 0x83, 0x02, 0xC0, 0xF2}, ANSWER_NOT_YET, 0},
        RtuCase{"ChangedCrcByte", CMD_READ_HOLDING, 0, 0, {0x01, 0x03, 0x02, 0x00, 0x2A, 0x39, 0x9C}, ANSWER_NOT_YET,
                0}),
    [](const ::testing::TestParamInfo<RtuCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- serial port

class SerialLinkTest : public LinkTest {
protected:
    void SetUp() override {
        // The base set-up comes first, since it moves to the scratch folder and prepares comm; the
        // serial settings are then added to it.
        LinkTest::SetUp();
        comm.m_nComType = COM_SERIAL;
        comm.m_nBaudIndex = 6;
    }
    // A pseudo-terminal: the device's port linked to its far side, its near side
    // (the master) returned here; -1 when none can be made.
    int LinkedPty() {
        // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0) return -1;
        // The far side of a new pseudo-terminal cannot be opened until it has been unlocked, so
        // both calls come before its name is handed on.
        if (::grantpt(master) != 0 || ::unlockpt(master) != 0) {
            ::close(master);
            return -1;
        }
        m_ptyLink.emplace(::ptsname(master));
        comm.m_nComPort = m_ptyLink->Port();
        return master;
    }
    // Held by the fixture so that the port link outlives LinkedPty and still exists when TearDown
    // closes the port.
    std::optional<peers::ScopedPortLink> m_ptyLink;
};

TEST_F(SerialLinkTest, ReadOfOneRegisterIsAnsweredAndStoredAndExceptionsReported) {
    peers::TestSlave slave(peers::TestSlave::Kind::Rtu, 1);
    ASSERT_TRUE(slave.Start()) << slave.Error();
    peers::ScopedPortLink com(slave.MasterPath());
    ASSERT_TRUE(com.Ok());
    comm.m_nComPort = com.Port();
    slave.SetHoldingRegister(5, 0x1234);
    slave.SetExceptionRange(100, 10);
    // Cleared first, so that 0x1234 can only have come from the answer.
    WriteRegister(kDevice, 5, 0);

    ASSERT_EQ(OpenLink(kDevice, comm, COM_SERIAL), 1);
    EXPECT_EQ(g_nConnectState[kDevice], CONN_OFFLINE);  // online only after the first good answer

    EXPECT_EQ(Send(CMD_READ_HOLDING, 5, 1, COM_SERIAL), 8);
    EXPECT_EQ(ReceiveUntilSettled(kDevice, COM_SERIAL, comm, 5), ANSWER_GOOD);
    EXPECT_EQ(ReadRegister(kDevice, 5), 0x1234);
    EXPECT_EQ(g_bTxFlag[kDevice], 1);
    EXPECT_EQ(g_bRxFlag[kDevice], 1);
    // The slave records requests on its own side, so the test waits for the first one before it
    // indexes the list.
    ASSERT_TRUE(slave.WaitForRequests(1, 2s));
    EXPECT_EQ(slave.Requests()[0], peers::RtuFrame({0x01, 0x03, 0x00, 0x05, 0x00, 0x01}));

    // A register the slave refuses: the exception answer is assembled and reported.
    EXPECT_EQ(Send(CMD_READ_HOLDING, 105, 1, COM_SERIAL), 8);
    EXPECT_EQ(ReceiveUntilSettled(kDevice, COM_SERIAL, comm, 105), ANSWER_EXCEPTION);

    // Taken once and searched twice, because the call empties the queue.
    const auto texts = ViewerTexts();
    EXPECT_TRUE(Contains(texts, "TX : 01 03 00 05 00 01 94 0b"));
    EXPECT_TRUE(Contains(texts, "RX : 01 03 02 12 34 b5 33"));
}

// Old bytes can sit in two places, the half-filled assembler and the input queue of the port. Both
// are filled here, and the send has to clear both for the fresh value 7 to be stored.
TEST_F(SerialLinkTest, StaleInputIsDroppedBeforeEachSend) {
    peers::SocatPtyPair pair;
    ASSERT_TRUE(pair.Start()) << pair.Error();
    peers::ScopedPortLink com(pair.SecondPath());
    comm.m_nComPort = com.Port();
    const int peer = peers::SocatPtyPair::OpenRaw(pair.FirstPath());
    ASSERT_GE(peer, 0);
    ASSERT_EQ(OpenLink(kDevice, comm, COM_SERIAL), 1);

    // Half an answer sits in the assembler, a whole stale answer in the port.
    uint8_t frame[MAX_FRAME_BYTES];
    BuildRequestFrame(nullptr, frame, kDevice, 1, 20, 1, CMD_READ_HOLDING);
    // Four of the seven bytes of an answer: unit id, function, byte count 2 and the first data
    // byte. Left in place, they would be joined with the start of the next answer.
    for (uint8_t b : {0x01, 0x03, 0x02, 0x00}) AccumulateRtuByte(b, kDevice, comm, 20, COM_SERIAL);
    const Bytes stale = peers::RtuFrame({0x01, 0x03, 0x02, 0x00, 0x2A});
    ASSERT_TRUE(peers::SocatPtyPair::WriteBytes(peer, stale));
    int waiting = 0;
    // Waits up to 200 x 10 ms for the stale answer to cross the pty pair. FIONREAD counts the
    // bytes without taking them. Sending earlier would let them arrive after the clean-up and pass
    // for the answer.
    for (int i = 0; i < 200 && waiting < static_cast<int>(stale.size()); ++i) {
        ::ioctl(g_hComPort[kDevice].load(), FIONREAD, &waiting);
        if (waiting < static_cast<int>(stale.size())) ::usleep(10000);
    }
    ASSERT_EQ(waiting, static_cast<int>(stale.size()));

    EXPECT_EQ(Send(CMD_READ_HOLDING, 20, 1, COM_SERIAL), 8);
    EXPECT_EQ(peers::SocatPtyPair::ReadBytes(peer, 8, 2s), peers::RtuFrame({0x01, 0x03, 0x00, 0x14, 0x00, 0x01}));
    ASSERT_TRUE(peers::SocatPtyPair::WriteBytes(peer, peers::RtuFrame({0x01, 0x03, 0x02, 0x00, 0x07})));
    EXPECT_EQ(ReceiveUntilSettled(kDevice, COM_SERIAL, comm, 20), ANSWER_GOOD);
    // 7 is the fresh value; the stale answer would have left 0x2A.
    EXPECT_EQ(ReadRegister(kDevice, 20), 7);
    ::close(peer);
}

TEST_F(SerialLinkTest, PortThatHangsUpIsALostLink) {
    // The far end of the line goes away (an adapter pulled out): the port hangs up,
    // reads return nothing and poll reports the hang-up for ever after.
    const int master = LinkedPty();
    ASSERT_GE(master, 0);
    ASSERT_EQ(OpenLink(kDevice, comm, COM_SERIAL), 1);

    // Sent while the far end is still open, so the two receive calls below differ in nothing but
    // the hang-up.
    ASSERT_EQ(Send(CMD_READ_HOLDING, 0, 1, COM_SERIAL), 8);
    // With VMIN at 0 a read on a quiet port also returns nothing, so an empty read by itself must
    // not count as a lost link.
    EXPECT_EQ(ReceiveAnswer(kDevice, COM_SERIAL, comm, 0), ANSWER_NOT_YET);  // silent, but there
    ::close(master);
    EXPECT_EQ(ReceiveUntilSettled(kDevice, COM_SERIAL, comm, 0), ANSWER_LINK_LOST);
}

// The two targets fail at different stages: the first cannot be opened at all, while /dev/null
// opens and then refuses the terminal settings. In the second case a descriptor already exists and
// has to be given back.
TEST_F(SerialLinkTest, PortThatCannotBeUsedIsReportedAndLeftClosed) {
    struct Case {
        const char* target;
        const char* viewer;
        const char* file;
    };
    const Case cases[] = {
        {"/nonexistent/ttyUSB9", "connect Fail", "Connect Fail"},  // unplugged adapter behind the link
        {"/dev/null", "SetCommState fail", "Connect Fail(CommState)"},  // not a serial port
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        // Clears the log and the viewer queue, so the exact comparisons below see this attempt and
        // not the one before.
        fs::remove_all(m_dir / "Log");
        ViewerTexts();
        peers::ScopedPortLink com(c.target);
        comm.m_nComPort = com.Port();
        // Counted after the port link is made, so the difference comes from OpenLink alone.
        const int before = OpenDescriptorCount();
        EXPECT_EQ(OpenLink(kDevice, comm, COM_SERIAL), -1);
        EXPECT_EQ(g_hComPort[kDevice].load(), -1);
        EXPECT_EQ(OpenDescriptorCount(), before);
        EXPECT_EQ(ViewerTexts(), (std::vector<std::string>{"Try Connect", c.viewer}));
        EXPECT_EQ(LogFileTexts(), (std::vector<std::string>{"Try Connect", c.file}));
        EXPECT_EQ(g_nConnectState[kDevice], CONN_OFFLINE);
    }
}

// First spoils the settings of the port, then checks that OpenLink puts them right. The master
// stays open throughout, because closing it would hang up the port.
TEST_F(SerialLinkTest, BaudIndexSetsTheLineSpeedAndLineSettings) {
    const int master = LinkedPty();
    ASSERT_GE(master, 0);

    // The port comes with two stop bits, hardware flow control and input parity
    // checks on. (A pty always keeps 8 bits without parity, so the parity setting
    // itself cannot be seen here.)
    {
        const int fd = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
        termios2 t{};
        ASSERT_EQ(::ioctl(fd, TCGETS2, &t), 0);
        t.c_cflag |= CSTOPB | CRTSCTS;
        t.c_iflag |= INPCK | IXON;
        t.c_lflag |= ICANON | ECHO;
        ASSERT_EQ(::ioctl(fd, TCSETS2, &t), 0);
        // Read back because a terminal driver may accept the call and still ignore some flags. If
        // the flags had not stuck, the checks for cleared flags further down would prove nothing.
        ASSERT_EQ(::ioctl(fd, TCGETS2, &t), 0);
        ASSERT_EQ(t.c_cflag & (CSTOPB | CRTSCTS), static_cast<tcflag_t>(CSTOPB | CRTSCTS));
        ASSERT_EQ(t.c_iflag & INPCK, static_cast<tcflag_t>(INPCK));
        ::close(fd);
    }

    // The rows depend on their order: index 15 expects 110 because the row before it, index 0, set
    // that speed.
    struct Case {
        int index;
        unsigned speed;
    };
    // Index 15 is outside the table: the rate set before stays.
    const Case cases[] = {{9, 38400}, {14, 256000}, {10, 56000}, {0, 110}, {15, 110}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        comm.m_nBaudIndex = c.index;
        ASSERT_EQ(OpenLink(kDevice, comm, COM_SERIAL), 1);
        // termios2 holds the speed as a plain number, so rates without a B constant, such as 56000
        // and 256000, can be compared directly.
        termios2 t{};
        ASSERT_EQ(::ioctl(g_hComPort[kDevice].load(), TCGETS2, &t), 0);
        EXPECT_EQ(t.c_ospeed, c.speed);
        EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
        EXPECT_EQ(t.c_cflag & (CSTOPB | CRTSCTS), 0u);
        EXPECT_EQ(t.c_iflag & (INPCK | IXON), 0u);
        EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u);
        EXPECT_EQ(t.c_cc[VMIN], 0);
        // Closed on every turn so that the next index is applied by a fresh OpenLink.
        CloseLink(kDevice, comm, COM_SERIAL);
    }
    EXPECT_EQ(BaudRateFromIndex(14), 256000);
    // 0 is the answer for an index outside the table, which OpenLink must not take as a speed.
    EXPECT_EQ(BaudRateFromIndex(15), 0);
    ::close(master);
}

// ---------------------------------------------------------------- TCP

class TcpLinkTest : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        comm.m_nComType = COM_TCP;
        comm.m_strIp = "127.0.0.1";
    }
};

TEST_F(TcpLinkTest, RefusedPortReportsTryConnectThenDisConnect) {
    // Listening and closing again yields a real port number on which a connection is then refused
    // at once.
    peers::RawTcpPeer closed;
    ASSERT_TRUE(closed.Listen());
    comm.m_nTcpPort = closed.Port();
    closed.Close();  // nothing listens there any more

    EXPECT_EQ(OpenLink(kDevice, comm, COM_TCP), -1);
    EXPECT_EQ(g_hSocket[kDevice].load(), -1);
    EXPECT_EQ(g_nConnectState[kDevice], CONN_OFFLINE);
    // The viewer and the log file word the same failure differently, so each is compared with its
    // own text.
    EXPECT_EQ(ViewerTexts(), (std::vector<std::string>{"Try Connect", "DisConnect"}));
    EXPECT_EQ(LogFileTexts(), (std::vector<std::string>{"Try Connect", "Connect Fail"}));
}

TEST_F(TcpLinkTest, ReadAndExceptionAgainstLibmodbusSlave) {
    peers::TestSlave slave(peers::TestSlave::Kind::Tcp, 1);
    ASSERT_TRUE(slave.Start()) << slave.Error();
    // An input register, read with function 4. Its value lands in the same register image that
    // ReadRegister serves for holding registers.
    slave.SetInputRegister(7, 0xBEEF);
    slave.SetExceptionRange(300, 1, 3);
    comm.m_nTcpPort = slave.Port();

    ASSERT_EQ(OpenLink(kDevice, comm, COM_TCP), 1);
    // An open connection alone does not make the device online; its first answer does.
    EXPECT_EQ(g_nConnectState[kDevice], CONN_OFFLINE);
    EXPECT_EQ(Send(CMD_READ_INPUT, 7, 1, COM_TCP), 12);
    EXPECT_EQ(ReceiveUntilSettled(kDevice, COM_TCP, comm, 7), ANSWER_GOOD);
    EXPECT_EQ(ReadRegister(kDevice, 7), 0xBEEF);
    ASSERT_TRUE(slave.WaitForRequests(1, 2s));
    // The header holds transaction id 1, protocol 0 and length 6, which counts the unit id and the
    // 5-byte PDU. Then come unit 1, function 4, address 7 and count 1.
    EXPECT_EQ(slave.Requests()[0], (Bytes{0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x01, 0x04, 0x00, 0x07, 0x00, 0x01}));

    // The slave is told to refuse register 300, so this covers an exception to a write, where the
    // serial test has one to a read.
    EXPECT_EQ(Send(CMD_WRITE_SINGLE, 300, 1, COM_TCP), 12);
    EXPECT_EQ(ReceiveUntilSettled(kDevice, COM_TCP, comm, 300), ANSWER_EXCEPTION);
}

// Answers that arrive in pieces, merged, late or behind stray bytes.
TEST_F(TcpLinkTest, AnswersAreAssembledAcrossSegmentsAndStaleOnesDropped) {
    struct Case {
        const char* name;
        // Segments from the transaction ids of the last request and the one before.
        std::function<std::vector<Bytes>(uint16_t id, uint16_t previous)> segments;
        uint16_t value;
        const char* viewerText;  // expected among the viewer texts, or null
    };
    const Bytes pdu = peers::ReadAnswerPdu(3, {0x2222});
    // The stale answer carries another value, so the register shows which of the two was stored.
    const Bytes stalePdu = peers::ReadAnswerPdu(3, {0x1111});
    auto answer = [&](uint16_t id) { return peers::TcpAnswerWithId(id, 1, pdu); };
    auto join = [](Bytes a, const Bytes& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const Case cases[] = {
        {"split in the data",
         [&](uint16_t id, uint16_t) {
             // The answer is 11 bytes long: 7 of header, function, byte count and 2 of data.
             // Cutting at 9 leaves just the data for the second segment.
             const Bytes a = answer(id);
             return std::vector<Bytes>{Bytes(a.begin(), a.begin() + 9), Bytes(a.begin() + 9, a.end())};
         },
         0x2222, nullptr},
        {"split in the header",
         [&](uint16_t id, uint16_t) {
             // Three bytes do not even reach the length field, so the receiver cannot yet know how
             // long the answer will be.
             const Bytes a = answer(id);
             return std::vector<Bytes>{Bytes(a.begin(), a.begin() + 3), Bytes(a.begin() + 3, a.end())};
         },
         0x2222, nullptr},
        {"stale answer merged before the current one",
         [&](uint16_t id, uint16_t previous) {
             // Both answers arrive in one segment. The first has id 1 while request 2 is pending,
             // so it must be dropped and reported, and the bytes behind it still used.
             return std::vector<Bytes>{join(peers::TcpAnswerWithId(previous, 1, stalePdu), answer(id))};
         },
         0x2222, "Seq Error   send Seq : 2, recv Seq : 1"},
        {"stray bytes before the answer",
         [&](uint16_t id, uint16_t) { return std::vector<Bytes>{join(Bytes{0x00, 0xFF, 0x17}, answer(id))}; }, 0x2222,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        peers::RawTcpPeer peer;
        ASSERT_TRUE(peer.Listen());
        comm.m_nTcpPort = peer.Port();
        // Reset on every turn so that the two requests below carry ids 1 and 2, the numbers handed
        // to c.segments.
        g_wTransactionId[kDevice] = 0;
        WriteRegister(kDevice, 30, 0);
        ASSERT_EQ(OpenLink(kDevice, comm, COM_TCP), 1);
        ASSERT_TRUE(peer.Accept(2s));

        // A first request that goes unanswered, then the one the answers are for.
        ASSERT_EQ(Send(CMD_READ_HOLDING, 30, 1, COM_TCP), 12);
        ASSERT_EQ(peer.ReadRequest(2s).size(), 12u);
        ASSERT_EQ(Send(CMD_READ_HOLDING, 30, 1, COM_TCP), 12);
        ASSERT_EQ(peer.ReadRequest(2s).size(), 12u);
        // Discards the texts of connecting and sending; what is checked later was written while
        // receiving.
        ViewerTexts();

        const auto segments = c.segments(2, 1);
        for (size_t i = 0; i < segments.size(); ++i) {
            ASSERT_TRUE(peer.Send(segments[i]));
            // After any segment but the last, a single receive call must keep the partial answer
            // and report that nothing is complete.
            if (i + 1 < segments.size()) {
                EXPECT_EQ(ReceiveAnswer(kDevice, COM_TCP, comm, 30), ANSWER_NOT_YET);  // not complete yet
            }
        }
        EXPECT_EQ(ReceiveUntilSettled(kDevice, COM_TCP, comm, 30), ANSWER_GOOD);
        EXPECT_EQ(ReadRegister(kDevice, 30), c.value);
        if (c.viewerText != nullptr) {
            EXPECT_TRUE(Contains(ViewerTexts(), c.viewerText));
        }
        CloseLink(kDevice, comm, COM_TCP);
    }
}

// On a serial line input left over is thrown away before a send. Over TCP it has to survive,
// because the transaction id tells which request it belongs to.
TEST_F(TcpLinkTest, SecondAnswerOfOneSegmentIsKeptForTheNextRequest) {
    peers::RawTcpPeer peer;
    ASSERT_TRUE(peer.Listen());
    comm.m_nTcpPort = peer.Port();
    ASSERT_EQ(OpenLink(kDevice, comm, COM_TCP), 1);
    ASSERT_TRUE(peer.Accept(2s));

    ASSERT_EQ(Send(CMD_READ_HOLDING, 40, 1, COM_TCP), 12);
    const Bytes request = peer.ReadRequest(2s);
    ASSERT_EQ(request.size(), 12u);
    Bytes both = peers::TcpAnswerWithId(1, 1, peers::ReadAnswerPdu(3, {0x0A0A}));
    // Id 2 belongs to a request that has not been sent yet; it fits because the second Send takes
    // the next number after 1.
    const Bytes second = peers::TcpAnswerWithId(2, 1, peers::ReadAnswerPdu(3, {0x0B0B}));
    both.insert(both.end(), second.begin(), second.end());
    ASSERT_TRUE(peer.Send(both));
    EXPECT_EQ(ReceiveUntilSettled(kDevice, COM_TCP, comm, 40), ANSWER_GOOD);
    EXPECT_EQ(ReadRegister(kDevice, 40), 0x0A0A);

    // The next request's answer is already here.
    ASSERT_EQ(Send(CMD_READ_HOLDING, 41, 1, COM_TCP), 12);
    // One call without polling, as the 11 bytes of the second answer were already delivered along
    // with the first.
    EXPECT_EQ(ReceiveAnswer(kDevice, COM_TCP, comm, 41), ANSWER_GOOD);
    EXPECT_EQ(ReadRegister(kDevice, 41), 0x0B0B);
}

TEST_F(TcpLinkTest, PeerThatClosesIsALostLinkAndHandlesCloseOnce) {
    peers::RawTcpPeer peer;
    ASSERT_TRUE(peer.Listen());
    comm.m_nTcpPort = peer.Port();
    ASSERT_EQ(OpenLink(kDevice, comm, COM_TCP), 1);
    ASSERT_TRUE(peer.Accept(2s));
    ASSERT_EQ(Send(CMD_READ_HOLDING, 0, 1, COM_TCP), 12);
    ASSERT_EQ(peer.ReadRequest(2s).size(), 12u);
    peer.CloseClient();

    EXPECT_EQ(ReceiveUntilSettled(kDevice, COM_TCP, comm, 0), ANSWER_LINK_LOST);
    // Sending into the closed connection raises no SIGPIPE; the link stays lost.
    Send(CMD_READ_HOLDING, 0, 1, COM_TCP);
    // The first send may still be accepted by the kernel and draw a reset from the peer. The
    // second then meets a broken connection, where a plain write would raise SIGPIPE and end the
    // test program.
    Send(CMD_READ_HOLDING, 0, 1, COM_TCP);
    EXPECT_EQ(ReceiveAnswer(kDevice, COM_TCP, comm, 0), ANSWER_LINK_LOST);

    CloseLink(kDevice, comm, COM_TCP);
    EXPECT_EQ(g_hSocket[kDevice].load(), -1);
    // open returns the lowest free number, so the closed socket's number is likely to be handed
    // out again here. A CloseLink that kept the old number would then close this file.
    const int other = ::open("/dev/null", O_RDONLY | O_CLOEXEC);  // may reuse the socket's number
    CloseLink(kDevice, comm, COM_TCP);
    EXPECT_NE(::fcntl(other, F_GETFD), -1) << "a second close must not close someone else's descriptor";
    ::close(other);
}

TEST_F(TcpLinkTest, ConnectGivesUpWhenTheRunFlagIsCleared) {
    // A listener whose backlog is full: further connection attempts hang.
    peers::RawTcpPeer full;
    // With a backlog of 0 Linux still queues one finished connection. The filler socket takes that
    // place and is never accepted.
    ASSERT_TRUE(full.Listen(0));
    const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(full.Port()));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(filler, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    comm.m_nTcpPort = full.Port();

    // OpenLink blocks while it connects, so it runs on its own thread and this one is free to
    // clear the run flag.
    auto open = std::async(std::launch::async, [&] { return OpenLink(kDevice, comm, COM_TCP); });
    const uint64_t begin = orvi::TickMs();
    while (!Contains(ViewerTexts(), "Try Connect") && orvi::TickMs() - begin < 2000) ::usleep(5000);
    // Cleared once "Try Connect" has been seen or 2 s have passed, so that the stop normally meets
    // an attempt that is already under way.
    comm.m_bRun = false;
    ASSERT_EQ(open.wait_for(3s), std::future_status::ready) << "the connect attempt must end once stopped";
    EXPECT_EQ(open.get(), -1);
    // The abandoned attempt must not leave its half-open socket behind as the device's handle.
    EXPECT_EQ(g_hSocket[kDevice].load(), -1);
    ::close(filler);
}

// ---------------------------------------------------------------- restarted slave

TEST_F(LinkTest, SlaveStoppedAndStartedAgainIsReachedOnTheSamePort) {
    for (const auto kind : {peers::TestSlave::Kind::Tcp, peers::TestSlave::Kind::Rtu}) {
        const bool tcp = kind == peers::TestSlave::Kind::Tcp;
        SCOPED_TRACE(tcp ? "tcp" : "rtu");
        const int comType = tcp ? COM_TCP : COM_SERIAL;
        comm.m_nComType = comType;
        // Both kinds of link share one comm object, so the run flag and the transaction counter
        // are set again for each turn.
        comm.m_bRun = true;
        g_wTransactionId[kDevice] = 0;
        peers::TestSlave slave(kind, 1);
        ASSERT_TRUE(slave.Start()) << slave.Error();
        const int port = slave.Port();
        // A TCP link needs no serial port, but com has to be built either way, so it then points
        // at /dev/null.
        peers::ScopedPortLink com(tcp ? std::string("/dev/null") : slave.MasterPath());
        comm.m_nTcpPort = port;
        comm.m_nComPort = com.Port();
        slave.SetHoldingRegister(9, 0x0909);
        WriteRegister(kDevice, 9, 0);
        ASSERT_EQ(OpenLink(kDevice, comm, comType), 1);

        slave.Stop();
        // Over TCP the send may already fail when the slave's close has arrived
        // (a failed send is a lost link); either way the answer is a lost link.
        const int sent = Send(CMD_READ_HOLDING, 9, 1, comType);
        if (tcp) {
            EXPECT_TRUE(sent == 12 || sent == 0) << sent;
        } else {
            // The port itself stays open when the slave stops, so the send still succeeds and the
            // loss shows up as silence.
            ASSERT_EQ(sent, 8);
        }
        // Over TCP the slave closed the connection; on the line nobody answers.
        EXPECT_EQ(tcp ? ReceiveUntilSettled(kDevice, comType, comm, 9) : ReceiveAnswer(kDevice, comType, comm, 9),
                  tcp ? ANSWER_LINK_LOST : ANSWER_NOT_YET);

        ASSERT_TRUE(slave.Start()) << slave.Error();
        EXPECT_EQ(slave.Port(), port);
        // A lost TCP connection has to be closed and opened again. The serial port is kept open
        // and simply carries the next request.
        if (tcp) {
            CloseLink(kDevice, comm, comType);
            ASSERT_EQ(OpenLink(kDevice, comm, comType), 1);
        }
        ASSERT_EQ(Send(CMD_READ_HOLDING, 9, 1, comType), tcp ? 12 : 8);
        EXPECT_EQ(ReceiveUntilSettled(kDevice, comType, comm, 9), ANSWER_GOOD);
        EXPECT_EQ(ReadRegister(kDevice, 9), 0x0909);
        CloseLink(kDevice, comm, comType);
    }
}

// ---------------------------------------------------------------- port names

TEST(SerialPortName, PortNumberMapsToItsLinkOrToTtyS) {
    const testsupport::TempFolder tmp("orvi_ports");
    const fs::path& dir = tmp.path;
    fs::create_directories(dir / "ports");
    fs::create_symlink("/dev/null", dir / "ports" / "COM3");
    // The link exists though its target does not. It must still be found, so the lookup may not
    // depend on the target being there.
    fs::create_symlink("/nonexistent/ttyUSB0", dir / "ports" / "COM12");  // adapter unplugged
    std::ofstream(dir / "ports" / "COM3x").put('x');                          // not a port name

    struct Case {
        int port;
        std::string path;
    };
    const Case cases[] = {
        {3, (dir / "ports" / "COM3").string()},
        {12, (dir / "ports" / "COM12").string()},
        {4, "/dev/ttyS3"},
        {1, "/dev/ttyS0"},
        {0, ""},
    };
    // A port with a link gives the link's own path, not its target. Without one, port n maps to
    // ttyS(n-1), so 4 gives /dev/ttyS3, and 0 gives an empty path.
    for (const Case& c : cases) EXPECT_EQ(orvi::SerialPortPath(c.port, dir), c.path) << c.port;

    const auto list = orvi::ListSerialPorts(dir);
    // Entries are looked up by number and the length of the list is not checked, so further ports
    // of the machine may appear in it.
    auto find = [&](int n) {
        return std::find_if(list.begin(), list.end(), [&](const orvi::SerialPortInfo& p) { return p.nPort == n; });
    };
    ASSERT_NE(find(3), list.end());
    EXPECT_EQ(find(3)->strName, "COM3");
    EXPECT_EQ(find(3)->strPath, (dir / "ports" / "COM3").string());
    // The unplugged adapter stays in the list.
    ASSERT_NE(find(12), list.end());
    // The order is by number, so COM3 comes before COM12; sorting by name would reverse them.
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end(),
                               [](const auto& a, const auto& b) { return a.nPort < b.nPort; }));
}

}  // namespace
