// The communication engine run headless against real peers: device records in,
// frames at the slave, result events, reply tags and the register image out.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <ostream>
#include <random>
#include <thread>
#include <vector>

#include "comm/ByteOrder.h"
#include "comm/CommThread.h"
#include "comm/ConnectionControl.h"
#include "comm/DeviceState.h"
#include "comm/GuardWord.h"
#include "comm/Link.h"
#include "comm/PollTables.h"
#include "comm/ProtocolLog.h"
#include "comm/Queues.h"
#include "FrameTestSupport.h"
#include "peers/PortLink.h"
#include "peers/RawRtuPeer.h"
#include "peers/RawTcpPeer.h"
#include "peers/TestSlave.h"
#include "platform/Clock.h"
#include "support/EngineTestSupport.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using peers::TestSlave;

// ---- helpers ----

// Threads of this process right now.
int ThreadCount() {
    int n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}

template <class Pred>
bool WaitUntil(Pred pred, std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    while (!pred()) {
        if (Clock::now() >= end) return pred();
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// One request as the slave saw it.
struct WireRequest {
    uint8_t function = 0;
    uint16_t address = 0;
    uint16_t count = 0;
    friend bool operator==(const WireRequest&, const WireRequest&) = default;
    friend std::ostream& operator<<(std::ostream& os, const WireRequest& r) {
        return os << "{fn " << int(r.function) << " @" << r.address << " x" << r.count << "}";
    }
};

uint16_t Word(const std::vector<uint8_t>& f, size_t at) {
    return at + 1 < f.size() ? static_cast<uint16_t>(f[at] << 8 | f[at + 1]) : 0;
}

// The PDU starts after the MBAP header (TCP) or the unit id (RTU).
WireRequest Decode(const std::vector<uint8_t>& frame, bool tcp) {
    const size_t pdu = tcp ? 7 : 1;
    WireRequest r;
    r.function = frame.size() > pdu ? frame[pdu] : 0;
    r.address = Word(frame, pdu + 1);
    r.count = (r.function == 5 || r.function == 6) ? 1 : Word(frame, pdu + 3);
    return r;
}

std::vector<WireRequest> DecodeAll(const std::vector<std::vector<uint8_t>>& frames, bool tcp, size_t n) {
    std::vector<WireRequest> out;
    for (size_t i = 0; i < frames.size() && i < n; ++i) out.push_back(Decode(frames[i], tcp));
    return out;
}

// How a poll block goes on the wire.
WireRequest OnWire(const PollBlock& b) {
    WireRequest r;
    r.function = b.wCommand == CMD_READ_INPUT ? 4 : 3;
    r.address = (b.wCommand == CMD_READ_HOLDING_20K && b.wStart >= 20000) ? b.wStart - 20000 : b.wStart;
    r.count = b.wCount;
    return r;
}

void AppendList(std::vector<WireRequest>& out, const PollTableRecord& list, int limit = MAX_POLL_BLOCKS) {
    for (int i = 0; i < list.nBlocks && i < limit; ++i) out.push_back(OnWire(PollBlockAt(list, i)));
}

// How a list goes out to a slave that has refused its reads of more than 125
// registers once: each such read as two halves.
std::vector<WireRequest> SplitLongReads(const std::vector<WireRequest>& list) {
    std::vector<WireRequest> out;
    for (const WireRequest& r : list) {
        if (r.count <= 125) {
            out.push_back(r);
            continue;
        }
        const uint16_t first = static_cast<uint16_t>((r.count + 1) / 2);
        out.push_back({r.function, r.address, first});
        out.push_back({r.function, static_cast<uint16_t>(r.address + first), static_cast<uint16_t>(r.count - first)});
    }
    return out;
}

std::vector<uint16_t> DrainTags(int device) {
    std::vector<uint16_t> out;
    CommEventRecord r;
    while (g_ResultQueue[device].PopTag(r) > 0) out.push_back(r.nEvent);
    return out;
}

struct Event {
    uint16_t event, device, tag;
    friend bool operator==(const Event&, const Event&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Event& e) {
        return os << "{" << e.event << ", " << e.device << ", " << e.tag << "}";
    }
};

std::vector<Event> Events(const std::vector<CommEventRecord>& records) {
    std::vector<Event> out;
    for (const auto& r : records) out.push_back({r.nEvent, r.nDevice, r.nTag});
    return out;
}

using enginetest::DrainEvents;
using enginetest::Request;
DeviceRecord TcpDevice(int type, int port, int commCycle = 1) { return enginetest::TcpDevice(type, port, commCycle); }

// Short pauses so the tests run in seconds.
ConnectionTiming FastTiming() { return enginetest::FastTiming(1000); }

// The engine's time-outs scaled down around an answer window of windowMs, each
// still far longer than a frame takes on loopback.
ConnectionTiming ScaledTiming(int windowMs) {
    ConnectionTiming t = FastTiming();
    t.comm.nAnswerWindowMs = windowMs;
    t.comm.nLateAnswerQuietMs = windowMs * 5 / 2;
    t.comm.nLinkWatchdogMs = windowMs * 5;
    t.comm.nRequestExpiryMs = windowMs * 5;
    return t;
}

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetDeviceState();
        ResetAllQueues();
        BuildPollTables();
        for (auto& f : g_bSettingLoaded) f = 0;
    }
};

// ---- first frames per model ----

struct ModelCase {
    const char* name;
    int type;
    bool serial;
    int feeders;  // set in the slave where the model reads its feeder count
    std::vector<WireRequest> clockWrite;
};

void PrintTo(const ModelCase& c, std::ostream* os) { *os << c.name; }

class ModelStartTest : public EngineTest, public ::testing::WithParamInterface<ModelCase> {};

TEST_P(ModelStartTest, ClockWriteAndStartListThenTheScanListEveryScanPeriod) {
    const ModelCase& c = GetParam();
    TestSlave slave(c.serial ? TestSlave::Kind::Rtu : TestSlave::Kind::Tcp, 1);
    ASSERT_TRUE(slave.Start()) << slave.Error();
    switch (c.type) {
        case DEV_3500:
        case DEV_3512: slave.SetHoldingRegister(122, static_cast<uint16_t>(c.feeders)); break;  // image 20122
        case DEV_3600: slave.SetInputRegister(20144, static_cast<uint16_t>(c.feeders)); break;
        case DEV_3100: slave.SetInputRegister(10001, static_cast<uint16_t>(c.feeders)); break;
        default: break;
    }

    // The slave refuses a motor monitor's read of 126 registers in the start list;
    // from then on that block goes out as two reads.
    std::vector<WireRequest> expected = c.clockWrite;
    AppendList(expected, StartPollList(c.type, 0));
    std::vector<WireRequest> scan;
    AppendList(scan, ScanPollList(c.type, 0, c.feeders));
    scan = SplitLongReads(scan);
    expected.insert(expected.end(), scan.begin(), scan.end());
    expected.insert(expected.end(), scan.begin(), scan.begin() + 3);  // the next scan begins the same way

    DeviceRecord rec = TcpDevice(c.type, slave.Port(), /*commCycle=*/1);
    std::unique_ptr<peers::ScopedPortLink> port;
    if (c.serial) {
        port = std::make_unique<peers::ScopedPortLink>(slave.MasterPath());
        ASSERT_TRUE(port->Ok());
        rec.nComType = COM_SERIAL;
        rec.nComPort = port->Port();
    }
    const int device = 4;
    CConnectionControl control(FastTiming());
    control.ConnectDevice(device, rec);

    // The next scan waits for the scan period (1 s) from the start of the last one.
    // The first frame of each scan is noticed here a little after it arrived, so the
    // gap seen can only fall short of the real one by that delay.
    const size_t firstScan = c.clockWrite.size() + static_cast<size_t>(StartPollList(c.type, 0).nBlocks);
    const size_t secondScan = firstScan + scan.size();
    ASSERT_TRUE(slave.WaitForRequests(firstScan + 1, 20s)) << "got " << slave.RequestCount();
    const auto firstScanSeen = Clock::now();
    ASSERT_TRUE(slave.WaitForRequests(secondScan + 1, 20s)) << "got " << slave.RequestCount();
    EXPECT_GE(Clock::now() - firstScanSeen, 800ms) << "the scan list went out again before the scan period";

    ASSERT_TRUE(slave.WaitForRequests(expected.size(), 20s)) << "got " << slave.RequestCount();
    const auto frames = slave.Requests();
    EXPECT_EQ(DecodeAll(frames, !c.serial, expected.size()), expected);
    if (!c.serial) {
        for (size_t i = 0; i < expected.size(); ++i) {
            ASSERT_EQ(Word(frames[i], 0), i + 1) << "transaction id of frame " << i;
            ASSERT_EQ(frames[i][6], 1) << "unit id";
        }
    }
    if (c.type == DEV_3600) {
        EXPECT_EQ(Word(frames[0], 13), GuardWord()) << "the 3600's guard write";
    }
    EXPECT_EQ(g_nConnectState[device].load(), CONN_ONLINE);
    // Only the 3600's UNIX-time write, a queued request of its own, posts (silently).
    const std::vector<Event> events =
        c.type == DEV_3600 ? std::vector<Event>{{EVT_QUIET, device, 0}} : std::vector<Event>{};
    EXPECT_EQ(Events(DrainEvents(device)), events);
}

INSTANTIATE_TEST_SUITE_P(
    Models, ModelStartTest,
    ::testing::Values(ModelCase{"TZR3500", DEV_3500, false, 7, {{16, 0, 8}}},
                      ModelCase{"TZR3512", DEV_3512, false, 3, {{16, 0, 8}}},
                      ModelCase{"TZR3100_serial", DEV_3100, true, 2, {{16, 15001, 7}}},
                      ModelCase{"TZR3600", DEV_3600, false, 2, {{16, 22364, 1}, {16, 20012, 2}}},
                      ModelCase{"TZR5200", DEV_5200, false, 0, {{16, 132, 6}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A setting file loaded into the image (its flag set) before the device connects:
// the start list and the scans that follow leave the main settings block (20120 x
// 120) as the file put it, although the meter holds other values there. The names
// (20010 x 64), which no setting file carries, come from the meter.
TEST_F(EngineTest, LoadedSettingBlocksSurviveTheStartListOfA3500AndA3512) {
    for (const int type : {DEV_3500, DEV_3512}) {
        SCOPED_TRACE("type " + std::to_string(type));
        ResetDeviceState();
        TestSlave slave(TestSlave::Kind::Tcp);
        ASSERT_TRUE(slave.Start()) << slave.Error();
        const int device = 9;
        std::vector<uint16_t> loaded(240), meter(240);
        for (int i = 0; i < 240; ++i) {
            loaded[i] = static_cast<uint16_t>(0x1100 + i);
            meter[i] = static_cast<uint16_t>(0xA000 + i);
        }
        loaded[122 - 10] = 3;  // feeder count 3 in the file (image 20122)
        meter[122 - 10] = 5;
        StoreRegisters(device, 20010, loaded.data(), 240);    // 20010 .. 20249
        slave.SetHoldingRegisters(10, meter);                 // the meter: 20010 .. 20249
        g_bSettingLoaded[device] = 1;

        CConnectionControl control(FastTiming());
        control.ConnectDevice(device, TcpDevice(type, slave.Port(), /*commCycle=*/0));
        // The clock write, the start list and two whole scans.
        const size_t frames = 1 + StartPollList(type, 1).nBlocks + 2 * ScanPollList(type, 0, 3).nBlocks;
        ASSERT_TRUE(slave.WaitForRequests(frames, 20s)) << "got " << slave.RequestCount();
        control.DisconnectDevice(device);

        std::vector<uint16_t> image(240);
        CopyRegisters(device, 20010, 240, image.data());
        EXPECT_EQ(std::vector<uint16_t>(image.begin(), image.begin() + 64),
                  std::vector<uint16_t>(meter.begin(), meter.begin() + 64))
            << "names block 20010 x 64";
        EXPECT_EQ(std::vector<uint16_t>(image.begin() + 110, image.begin() + 230),
                  std::vector<uint16_t>(loaded.begin() + 110, loaded.begin() + 230))
            << "main settings block 20120 x 120";
        for (const auto& f : slave.Requests()) {
            const WireRequest r = Decode(f, true);
            if (r.function == 3 && r.address < 250 && r.address + r.count > 110)
                ADD_FAILURE() << "a setting block was read: " << r;
        }
    }
}

TEST_F(EngineTest, TheClockIsWrittenAgainAtTheFirstBlockOfANewHourFromMinute40) {
    TestSlave slave(TestSlave::Kind::Tcp);
    ASSERT_TRUE(slave.Start()) << slave.Error();
    constexpr int64_t midnight = 1705276800;  // 2024-01-15 00:00:00 UTC (the tests run with TZ=UTC)
    auto at = [](int hour, int minute) { return midnight + hour * 3600 + minute * 60; };
    std::atomic<int64_t> now{at(10, 30)};
    orvi::SetWallClock([&] { return std::chrono::system_clock::time_point(std::chrono::seconds(now.load())); });
    struct RestoreClock {
        ~RestoreClock() { orvi::SetWallClock({}); }
    } restore;

    CConnectionControl control(FastTiming());
    control.ConnectDevice(0, TcpDevice(DEV_3500, slave.Port(), /*commCycle=*/0));
    // At each time: the frames that went out before it was set.
    const int64_t times[] = {at(10, 50),   // same hour
                             at(11, 39),   // new hour, too early
                             at(11, 40),   // due
                             at(11, 55)};  // written already this hour
    std::vector<size_t> setAt;
    for (int64_t t : times) {
        ASSERT_TRUE(slave.WaitForRequests(slave.RequestCount() + 10, 5s));
        setAt.push_back(slave.RequestCount());
        now = t;
    }
    ASSERT_TRUE(slave.WaitForRequests(slave.RequestCount() + 10, 5s));
    control.DisconnectDevice(0);

    std::vector<size_t> clockWrites;
    const auto frames = slave.Requests();
    for (size_t i = 0; i < frames.size(); ++i)
        if (Decode(frames[i], true) == WireRequest{16, 0, 8}) clockWrites.push_back(i);
    ASSERT_EQ(clockWrites.size(), 2u);
    EXPECT_EQ(clockWrites[0], 0u);
    EXPECT_GE(clockWrites[1], setAt[2]);  // after 11:40 was set
    EXPECT_LE(clockWrites[1], setAt[3]);  // before 11:55
}

// ---- queued requests ----

TEST_F(EngineTest, ALargeReadGoesOutInPartsOf120AndOnlyTheLastReports) {
    TestSlave slave(TestSlave::Kind::Tcp);
    ASSERT_TRUE(slave.Start()) << slave.Error();
    for (int i = 0; i < 330; ++i) slave.SetInputRegister(21500 + i, static_cast<uint16_t>(0x4000 + i * 7));

    const int device = 5;
    g_RequestQueue[device].PushRequest(Request(CMD_READ_INPUT, 21500, 330, EVT_READ, 9));
    CConnectionControl control(FastTiming());
    control.ConnectDevice(device, TcpDevice(DEV_3500, slave.Port()));

    ASSERT_TRUE(slave.WaitForRequests(4, 10s));
    const std::vector<WireRequest> expected = {{4, 21500, 120}, {4, 21620, 120}, {4, 21740, 90}, {16, 0, 8}};
    EXPECT_EQ(DecodeAll(slave.Requests(), true, 4), expected);
    EXPECT_EQ(Events(DrainEvents(device)), (std::vector<Event>{{EVT_READ, device, 9}}));
    EXPECT_EQ(DrainTags(device), (std::vector<uint16_t>{9}));
    for (int i = 0; i < 330; ++i) ASSERT_EQ(ReadRegister(device, 21500 + i), 0x4000 + i * 7) << i;
}

// A request's own answer (or its absence within its own 2 s window) decides its event.
struct CommandCase {
    const char* name;
    RequestRecord request;
    enum Peer { Answers, Exception, Silent } peer;
    std::vector<uint16_t> events;
    std::vector<uint16_t> tags;  // pushed before the later read's tag 33
};

void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

class CommandTest : public EngineTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(CommandTest, PostsTheOutcomeOfItsOwnTransaction) {
    const CommandCase& c = GetParam();
    TestSlave slave(TestSlave::Kind::Tcp);
    ASSERT_TRUE(slave.Start()) << slave.Error();
    if (c.peer == CommandCase::Exception) slave.SetExceptionRange(c.request.nStart, 1);

    const int device = 7;
    CConnectionControl control(FastTiming());
    // A long scan period: once the first scan is through, only requests go out.
    control.ConnectDevice(device, TcpDevice(DEV_3500, slave.Port(), /*commCycle=*/60));
    ASSERT_TRUE(WaitUntil([&] { return g_bScanIdle[device].load() == 1; }, 10s));
    ASSERT_TRUE(DrainEvents(device).empty());
    const size_t before = slave.RequestCount();

    if (c.peer == CommandCase::Silent) slave.SetSilent(true);
    g_RequestQueue[device].PushRequest(c.request);
    if (c.peer == CommandCase::Silent) {
        ASSERT_TRUE(slave.WaitForRequests(before + 1, 5s));
        slave.SetSilent(false);
    }
    // A later, answered read: it must not settle the earlier request.
    g_RequestQueue[device].PushRequest(Request(CMD_READ_HOLDING, 10, 2, EVT_NONE, 33));

    std::vector<uint16_t> tags;
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (uint16_t t : DrainTags(device)) tags.push_back(t);
            return !tags.empty() && tags.back() == 33;
        },
        10s));
    std::vector<Event> expected;
    for (uint16_t e : c.events) expected.push_back({e, device, c.request.nTag});
    EXPECT_EQ(Events(DrainEvents(device)), expected);
    std::vector<uint16_t> expectedTags = c.tags;
    expectedTags.push_back(33);
    EXPECT_EQ(tags, expectedTags);
    if (c.peer == CommandCase::Answers && c.request.nCommand == CMD_COIL_ON) {
        EXPECT_TRUE(slave.Coil(c.request.nStart));
    }
    if (c.peer == CommandCase::Answers && c.request.nCommand == CMD_WRITE_SINGLE) {
        EXPECT_EQ(slave.HoldingRegister(c.request.nStart), SwapWord(c.request.wData[0]));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Requests, CommandTest,
    ::testing::Values(
        CommandCase{"CoilOnAnswered", Request(CMD_COIL_ON, 7, 1, EVT_CONTROL, 0), CommandCase::Answers, {2}, {}},
        CommandCase{"WriteAnswered", Request(CMD_WRITE_SINGLE, 300, 1, EVT_LOGIN, 4, 0x1234), CommandCase::Answers,
                    {6}, {4}},
        CommandCase{"ExceptionAnswer", Request(CMD_WRITE_SINGLE, 40000, 1, EVT_CONTROL, 5, 0x1234),
                    CommandCase::Exception, {12}, {}},
        CommandCase{"NoAnswer", Request(CMD_COIL_OFF, 8, 1, EVT_CONTROL, 5), CommandCase::Silent, {12}, {}},
        CommandCase{"UnknownCommand", Request('Z', 10, 1, EVT_CONTROL, 5), CommandCase::Answers, {12}, {}},
        CommandCase{"Event12Answered", Request(CMD_COIL_ON, 9, 1, EVT_PAUSE, 0), CommandCase::Answers, {},
                    {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Between two scans the thread sleeps rather than looking at an empty queue
// every scan delay: a request pushed then still goes out after one scan delay
// (not at the next scan), and the next scan still starts on time.
TEST_F(EngineTest, ARequestBetweenScansGoesOutAfterOneScanDelayAndTheNextScanKeepsItsTime) {
    TestSlave slave(TestSlave::Kind::Tcp);
    ASSERT_TRUE(slave.Start()) << slave.Error();
    slave.SetHoldingRegister(122, 2);
    const int device = 9;
    DeviceRecord rec = TcpDevice(DEV_3500, slave.Port(), /*commCycle=*/8);
    rec.nCommWait = 200;  // the scan delay
    CConnectionControl control(FastTiming());
    control.ConnectDevice(device, rec);
    ASSERT_TRUE(WaitUntil([&] { return g_bScanIdle[device].load() == 1; }, 20s));
    const auto idleSeen = Clock::now();
    const size_t atIdle = slave.RequestCount();
    std::this_thread::sleep_for(300ms);  // well inside the idle part of the period
    EXPECT_EQ(slave.RequestCount(), atIdle) << "nothing goes out between scans";

    const auto pushed = Clock::now();
    g_RequestQueue[device].PushRequest(Request(CMD_READ_HOLDING, 10, 2, EVT_NONE, 44));
    ASSERT_TRUE(slave.WaitForRequests(atIdle + 1, 2s)) << "the request waited for the next scan";
    EXPECT_GE(Clock::now() - pushed, 190ms) << "the scan delay comes before every transaction";
    EXPECT_EQ(DecodeAll(slave.Requests(), true, atIdle + 1).back(), (WireRequest{3, 10, 2}));
    EXPECT_TRUE(WaitUntil([&] { return DrainTags(device) == std::vector<uint16_t>{44}; }, 2s));

    // The next scan starts when the period (8 s from the last scan's start, which
    // was before idleSeen) is over, not later.
    ASSERT_TRUE(slave.WaitForRequests(atIdle + 2, 20s)) << "the next scan did not start";
    EXPECT_LT(Clock::now() - idleSeen, 16s);
    const WireRequest next = DecodeAll(slave.Requests(), true, atIdle + 2).back();
    if (next.function != 16) {  // unless the hour turned: its clock write goes first
        EXPECT_EQ(next, OnWire(PollBlockAt(ScanPollList(DEV_3500, 0, 2), 0)));
    }
}

// An exception to a poll block posts nothing; a request between two refused poll
// blocks posts its own outcome once.
TEST_F(EngineTest, ExceptionsToPollBlocksPostNoEvent) {
    TestSlave slave(TestSlave::Kind::Tcp);
    ASSERT_TRUE(slave.Start()) << slave.Error();
    const WireRequest refused = OnWire(PollBlockAt(ScanPollList(DEV_3500, 0, 0), 0));
    slave.SetExceptionRange(refused.address, 1);
    auto refusals = [&] {
        int n = 0;
        for (const auto& f : slave.Requests()) n += Decode(f, true) == refused;
        return n;
    };
    const int device = 8;
    CConnectionControl control(FastTiming());
    control.ConnectDevice(device, TcpDevice(DEV_3500, slave.Port(), /*commCycle=*/0));
    ASSERT_TRUE(WaitUntil([&] { return refusals() >= 1; }, 5s));

    g_RequestQueue[device].PushRequest(Request(CMD_COIL_ON, 7, 1, EVT_CONTROL, 3));
    ASSERT_TRUE(WaitUntil([&] { return refusals() >= 2; }, 10s));
    EXPECT_EQ(Events(DrainEvents(device)), (std::vector<Event>{{EVT_CONTROL, device, 3}}));
    EXPECT_EQ(DrainTags(device), (std::vector<uint16_t>{3}));
    EXPECT_TRUE(slave.Coil(7));
}

// The peer stamps each request on arrival, so the pause is measured where it matters.
TEST_F(EngineTest, AnEvent12RequestPausesTheThread300msAfterItsAnswer) {
    peers::RawTcpPeer peer;
    ASSERT_TRUE(peer.Listen());
    std::mutex lock;
    std::vector<std::pair<WireRequest, Clock::time_point>> seen;
    peer.Serve([&](const peers::Bytes& request) {
        const WireRequest r = Decode(request, true);
        {
            std::lock_guard<std::mutex> g(lock);
            seen.push_back({r, Clock::now()});
        }
        peers::RawTcpPeer::Reply reply;
        if (r.function == 3 || r.function == 4) {
            reply.segments.push_back(
                peers::TcpAnswer(request, peers::ReadAnswerPdu(r.function, std::vector<uint16_t>(r.count, 0))));
        } else {
            reply.segments.push_back(peers::TcpAnswer(request, peers::Bytes(request.begin() + 7, request.begin() + 12)));
        }
        return reply;
    });

    const int device = 2;
    CConnectionControl control(FastTiming());
    control.ConnectDevice(device, TcpDevice(DEV_3500, peer.Port(), /*commCycle=*/60));
    ASSERT_TRUE(WaitUntil([&] { return g_bScanIdle[device].load() == 1; }, 15s));

    g_RequestQueue[device].PushRequest(Request(CMD_WRITE_SINGLE, 500, 1, EVT_PAUSE, 0, 7));
    g_RequestQueue[device].PushRequest(Request(CMD_READ_HOLDING, 600, 1, EVT_NONE, 12));
    ASSERT_TRUE(WaitUntil([&] { return g_ResultQueue[device].PendingTags() > 0; }, 5s));

    std::lock_guard<std::mutex> g(lock);
    ASSERT_GE(seen.size(), 2u);
    const auto& write = seen[seen.size() - 2];
    const auto& read = seen[seen.size() - 1];
    EXPECT_EQ(write.first, (WireRequest{6, 500, 1}));
    EXPECT_EQ(read.first, (WireRequest{3, 600, 1}));
    EXPECT_GE(read.second - write.second, 300ms);
    EXPECT_TRUE(DrainEvents(device).empty());  // an answered event-12 request posts nothing
}

// ---- connection control and watchdog ----

TEST_F(EngineTest, ALostDeviceGoesOfflineAndIsRestartedUntilItAnswersAgain) {
    TestSlave slave(TestSlave::Kind::Tcp);
    ASSERT_TRUE(slave.Start()) << slave.Error();
    const DeviceRecord records[] = {TcpDevice(DEV_3500, slave.Port())};
    CConnectionControl control(FastTiming());
    control.ConnectAll(records, 1);
    control.StartWatchdog();
    ASSERT_TRUE(WaitUntil([&] { return g_nConnectState[0].load() == CONN_ONLINE; }, 5s));
    ASSERT_TRUE(slave.WaitForRequests(5, 5s));

    slave.Stop();
    EXPECT_TRUE(WaitUntil([&] { return g_nConnectState[0].load() == CONN_OFFLINE; }, 5s));
    ASSERT_TRUE(WaitUntil([&] { return control.WatchdogRestarts(0) >= 1; }, 5s));
    EXPECT_TRUE(control.IsStarted(0));

    slave.ClearRequests();
    ASSERT_TRUE(slave.Start()) << slave.Error();
    ASSERT_TRUE(slave.WaitForRequests(5, 10s)) << "polling did not resume";
    EXPECT_TRUE(WaitUntil([&] { return g_nConnectState[0].load() == CONN_ONLINE; }, 5s));

    // Once the device answers again no further restarts follow.
    const int restarts = control.WatchdogRestarts(0);
    EXPECT_LE(restarts, 3);
    const size_t polled = slave.RequestCount();
    ASSERT_TRUE(slave.WaitForRequests(polled + 30, 10s));
    std::this_thread::sleep_for(300ms);  // three watchdog passes
    EXPECT_EQ(control.WatchdogRestarts(0), restarts);
    EXPECT_EQ(g_bThreadRunning[0].load(), 1);
}

TEST_F(EngineTest, ADisconnectedDeviceStaysStoppedWhileOthersAreRestarted) {
    TestSlave slave(TestSlave::Kind::Tcp);
    ASSERT_TRUE(slave.Start()) << slave.Error();
    const DeviceRecord records[] = {TcpDevice(DEV_3500, slave.Port()), TcpDevice(DEV_3500, slave.Port()),
                                    TcpDevice(DEV_3500, slave.Port())};
    CConnectionControl control(FastTiming());
    control.ConnectAll(records, 201);  // a count above 200 connects nothing
    EXPECT_FALSE(control.IsStarted(0));
    control.ConnectAll(records, 3);
    control.StartWatchdog();
    for (int d = 0; d < MAX_DEVICE; ++d) ASSERT_EQ(control.IsStarted(d), d < 3) << d;
    EXPECT_TRUE(control.AutoReconnect());
    ASSERT_TRUE(WaitUntil([] { return g_nConnectState[1].load() == CONN_ONLINE; }, 5s));

    control.DisconnectDevice(1);
    EXPECT_FALSE(control.IsStarted(1));
    EXPECT_EQ(g_bThreadRunning[1].load(), 0);
    EXPECT_EQ(g_nConnectState[1].load(), CONN_OFFLINE);

    std::this_thread::sleep_for(500ms);  // five watchdog passes
    EXPECT_EQ(g_bThreadRunning[1].load(), 0);
    EXPECT_EQ(control.WatchdogRestarts(1), 0);
    EXPECT_EQ(g_bThreadRunning[0].load(), 1);

    control.ConnectDevice(1, records[1]);
    EXPECT_TRUE(control.IsStarted(1));
    EXPECT_EQ(g_bThreadRunning[1].load(), 1);

    control.DisconnectAll();
    EXPECT_FALSE(control.AutoReconnect());
    for (int d = 0; d < 3; ++d) EXPECT_EQ(g_bThreadRunning[d].load(), 0) << d;
}

// ConnectAll returns before the 50 ms stagger between devices has run: the
// connector starts them one after the other and each comes online as it
// answers; DisconnectAll in the middle ends the connector and every device.
TEST_F(EngineTest, ConnectAllReturnsAtOnceAndDevicesComeOnlineAsTheyConnect) {
    TestSlave slave(TestSlave::Kind::Tcp);
    ASSERT_TRUE(slave.Start()) << slave.Error();
    constexpr int kDevices = 20;
    const std::vector<DeviceRecord> records(kDevices, TcpDevice(DEV_3500, slave.Port()));
    ConnectionTiming timing = FastTiming();
    timing.nConnectStaggerMs = 50;  // the program's stagger
    for (const bool disconnectEarly : {false, true}) {
        SCOPED_TRACE(disconnectEarly ? "disconnected while connecting" : "all connected");
        CConnectionControl control(timing);
        control.ConnectAll(records.data(), kDevices);
        // Returned with the connects still to come; every device counts as started.
        EXPECT_TRUE(control.Connecting());
        EXPECT_EQ(g_bThreadRunning[kDevices - 1].load(), 0);
        for (int d = 0; d < kDevices; ++d) EXPECT_TRUE(control.IsStarted(d)) << d;
        if (disconnectEarly) {
            control.DisconnectAll();
            EXPECT_FALSE(control.Connecting());
            for (int d = 0; d < kDevices; ++d) EXPECT_EQ(g_bThreadRunning[d].load(), 0) << d;
            continue;
        }
        ASSERT_TRUE(WaitUntil([] { return g_nConnectState[0].load() == CONN_ONLINE; }, 10s));
        ASSERT_TRUE(WaitUntil([&] { return g_nConnectState[kDevices - 1].load() == CONN_ONLINE; }, 10s));
        EXPECT_FALSE(control.Connecting());
        for (int d = 0; d < kDevices; ++d) EXPECT_EQ(control.WatchdogRestarts(d), 0) << d;
    }
}

// A listener whose accept queue is full: a further connect hangs in SYN_SENT.
class FullListener {
public:
    FullListener() {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(m_listen, 0) != 0)
            return;
        socklen_t len = sizeof addr;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        // Fill the queue until a connect no longer completes.
        for (int i = 0; i < 16; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            m_fillers.push_back(fd);
            ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, 200) == 0) {
                m_full = true;
                return;
            }
        }
    }
    ~FullListener() {
        for (int fd : m_fillers) ::close(fd);
        if (m_listen >= 0) ::close(m_listen);
    }
    bool Full() const { return m_full; }
    int Port() const { return m_port; }

private:
    int m_listen = -1;
    int m_port = 0;
    bool m_full = false;
    std::vector<int> m_fillers;
};

// Disconnect must return promptly whatever the thread is waiting for.
TEST_F(EngineTest, DisconnectReturnsPromptlyInEveryState) {
    enum class State { HangingConnect, RetryPause, WaitingForAnswer, IdleBetweenScans };
    for (State state : {State::HangingConnect, State::RetryPause, State::WaitingForAnswer, State::IdleBetweenScans}) {
        SCOPED_TRACE(static_cast<int>(state));
        TestSlave slave(TestSlave::Kind::Tcp);
        ASSERT_TRUE(slave.Start()) << slave.Error();
        std::optional<FullListener> full;
        ConnectionTiming timing;  // the program's pauses: 5 s between attempts, 20 s to give up
        timing.comm.nFirstAttemptMs = 0;
        CConnectionControl control(timing);
        const int device = 3;

        switch (state) {
            case State::HangingConnect: {
                full.emplace();
                ASSERT_TRUE(full->Full());
                control.ConnectDevice(device, TcpDevice(DEV_3500, full->Port()));
                // The attempt has begun (the device counts as offline from then on).
                ASSERT_TRUE(WaitUntil([&] { return g_nConnectState[device].load() == CONN_OFFLINE; }, 5s));
                std::this_thread::sleep_for(100ms);
                break;
            }
            case State::RetryPause: {
                const int closed = slave.Port();
                slave.Stop();
                control.ConnectDevice(device, TcpDevice(DEV_3500, closed));
                ASSERT_TRUE(WaitUntil([&] { return g_nConnectState[device].load() == CONN_OFFLINE; }, 5s));
                std::this_thread::sleep_for(100ms);  // the refused attempt ends at once; the pause follows
                break;
            }
            case State::WaitingForAnswer: {
                control.ConnectDevice(device, TcpDevice(DEV_3500, slave.Port()));
                ASSERT_TRUE(slave.WaitForRequests(3, 5s));
                slave.SetSilent(true);
                const size_t n = slave.RequestCount();
                ASSERT_TRUE(slave.WaitForRequests(n + 1, 5s));
                std::this_thread::sleep_for(100ms);
                break;
            }
            case State::IdleBetweenScans: {
                control.ConnectDevice(device, TcpDevice(DEV_3500, slave.Port(), /*commCycle=*/60));
                ASSERT_TRUE(WaitUntil([&] { return g_bScanIdle[device].load() == 1; }, 10s));
                break;
            }
        }
        ASSERT_EQ(g_bThreadRunning[device].load(), 1);
        const bool connecting = state == State::HangingConnect || state == State::RetryPause;
        ASSERT_EQ(g_nConnectState[device].load(), connecting ? CONN_OFFLINE : CONN_ONLINE);

        auto done = std::async(std::launch::async, [&] { control.DisconnectDevice(device); });
        ASSERT_EQ(done.wait_for(1000ms), std::future_status::ready) << "Stop did not return within 1 s";
        EXPECT_EQ(g_bThreadRunning[device].load(), 0);
        EXPECT_EQ(g_nConnectState[device].load(), CONN_OFFLINE);
    }
}

// Connect and disconnect from one thread while the watchdog restarts ended threads
// as fast as it can; run under the sanitizers.
TEST_F(EngineTest, ConnectAndDisconnectRacingTheWatchdogStayClean) {
    TestSlave slave(TestSlave::Kind::Tcp);
    ASSERT_TRUE(slave.Start()) << slave.Error();
    // Counted before the second slave comes and goes: a joined thread may stay
    // listed by the kernel for a moment after its join.
    const int threadsBefore = ThreadCount();
    int closedPort;
    {
        TestSlave gone(TestSlave::Kind::Tcp);
        ASSERT_TRUE(gone.Start());
        closedPort = gone.Port();
    }
    const DeviceRecord records[] = {TcpDevice(DEV_3500, slave.Port()), TcpDevice(DEV_5200, slave.Port()),
                                    TcpDevice(DEV_3600, closedPort), TcpDevice(DEV_3100, closedPort)};
    ConnectionTiming timing = FastTiming();
    timing.nWatchdogPeriodMs = 1;
    timing.nRestartPauseMs = 0;
    timing.comm.nFirstAttemptMs = 0;
    timing.comm.nRetryMs = 5;
    timing.comm.nGiveUpMs = 20;  // unreachable devices end at once and are restarted

    {
        CConnectionControl control(timing);
        control.ConnectAll(records, 4);
        control.StartWatchdog();
        std::mt19937 random(12345);
        // 200 operations, however long a loaded machine takes for them.
        const auto end = Clock::now() + 30s;
        int operations = 0;
        while (operations < 200 && Clock::now() < end) {
            const int d = static_cast<int>(random() % 4);
            switch (random() % 8) {
                case 0: control.DisconnectAll(); break;
                case 1: control.ConnectAll(records, 4); break;
                case 2:
                case 3:
                case 4: control.DisconnectDevice(d); break;
                default: control.ConnectDevice(d, records[d]); break;
            }
            ++operations;
            std::this_thread::sleep_for(std::chrono::milliseconds(random() % 5));
        }
        EXPECT_GT(operations, 50);
        control.ConnectAll(records, 4);
        EXPECT_TRUE(WaitUntil([] { return g_nConnectState[0].load() == CONN_ONLINE; }, 5s));
    }  // destroyed with threads running
    for (int d = 0; d < 4; ++d) EXPECT_EQ(g_bThreadRunning[d].load(), 0) << d;
    // Joined threads leave the kernel's list within moments; one still running
    // (a worker polling, the watchdog looping) never does.
    EXPECT_TRUE(WaitUntil([&] { return ThreadCount() == threadsBefore; }, 5s))
        << ThreadCount() << " threads, " << threadsBefore << " before: a worker or the watchdog outlived the control";
}

// ---- peers that misbehave ----

// The image slot of a device, whole.
std::vector<uint16_t> Slot(int device) {
    std::vector<uint16_t> out(REGS_PER_DEVICE);
    CopyRegisters(device, 0, REGS_PER_DEVICE, out.data());
    return out;
}

// Where a 3500's request lands in the image: its 20K holding reads (function 3)
// are numbered from 20000.
int ImageRegister(const WireRequest& r) { return r.function == 3 ? r.address + 20000 : r.address; }

// A serial device record on a port link.
DeviceRecord SerialDevice(int type, int comPort, int baudIndex = 12, int commCycle = 1) {
    DeviceRecord r = TcpDevice(type, 0, commCycle);
    r.nComType = COM_SERIAL;
    r.nComPort = comPort;
    r.nBaudIndex = baudIndex;
    return r;
}

// Answers of an RTU peer: reads with the registers asked (values from the image
// register), writes with their echo.
peers::Bytes RtuAnswerFor(const peers::Bytes& request, int extraRegisters = 0) {
    const WireRequest r = Decode(request, false);
    if (r.function == 3 || r.function == 4) {
        std::vector<uint16_t> values;
        for (int i = 0; i < r.count + extraRegisters; ++i)
            values.push_back(static_cast<uint16_t>(0x8000 | ((ImageRegister(r) + i) & 0x7FFF)));
        return peers::RtuReadAnswer(request[0], r.function, values);
    }
    return peers::RtuFrame(peers::Bytes(request.begin(), request.begin() + 6));
}

// A device behind a raw peer, over TCP or a serial line: every read is answered
// with the registers registersFor gives, every write with its echo.
class RawPeerDevice {
public:
    using Registers = std::function<std::vector<uint16_t>(const WireRequest&)>;

    // Starts the peer; false when it cannot be set up.
    bool Start(bool serial, Registers registersFor) {
        m_serial = serial;
        if (serial) {
            const bool started = m_rtu.Start([registersFor](const peers::Bytes& request) {
                const WireRequest r = Decode(request, false);
                if (r.function != 3 && r.function != 4) return peers::RawRtuPeer::Reply{RtuAnswerFor(request), 0};
                return peers::RawRtuPeer::Reply{peers::RtuReadAnswer(request[0], r.function, registersFor(r)), 0};
            });
            if (!started) return false;
            m_port = std::make_unique<peers::ScopedPortLink>(m_rtu.MasterPath());
            return m_port->Ok();
        }
        if (!m_tcp.Listen()) return false;
        m_tcp.Serve([registersFor](const peers::Bytes& request) {
            const WireRequest r = Decode(request, true);
            const peers::Bytes echo(request.begin() + 7, request.begin() + 12);
            const bool read = r.function == 3 || r.function == 4;
            return peers::RawTcpPeer::Reply{
                {peers::TcpAnswer(request, read ? peers::ReadAnswerPdu(r.function, registersFor(r)) : echo)}};
        });
        return true;
    }
    DeviceRecord Record(int type) const {
        return m_serial ? SerialDevice(type, m_port->Port()) : TcpDevice(type, m_tcp.Port());
    }
    size_t RequestCount() const { return m_serial ? m_rtu.RequestCount() : m_tcp.RequestCount(); }

private:
    bool m_serial = false;
    peers::RawTcpPeer m_tcp;
    peers::RawRtuPeer m_rtu;
    std::unique_ptr<peers::ScopedPortLink> m_port;
};

// A peer that streams bytes without pause, over TCP or a serial line: stale
// answers or plain garbage. The thread must still settle every request within its
// window, never count the device online, and stop at once.
struct StreamCase {
    const char* name;
    bool serial;
    bool staleAnswers;  // else a flood of bytes that start no answer
};

void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

class StreamingPeerTest : public EngineTest, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(StreamingPeerTest, HoldsNoThreadAndCommandsFail) {
    const StreamCase& c = GetParam();
    const int device = 11;
    std::vector<uint16_t> registers(64, 0x4242);
    peers::Bytes chunk;
    for (int i = 0; i < 40; ++i) {
        peers::Bytes one;
        if (!c.staleAnswers)
            one = peers::Bytes(64, 0xFF);
        else if (c.serial)
            one = peers::RtuReadAnswer(1, 4, registers);
        else
            one = peers::TcpAnswerWithId(0x7777, 1, peers::ReadAnswerPdu(4, registers));  // never a current id
        chunk.insert(chunk.end(), one.begin(), one.end());
    }

    auto control = std::make_unique<CConnectionControl>(FastTiming());
    peers::RawTcpPeer tcp;
    peers::RawRtuPeer rtu;
    std::unique_ptr<peers::ScopedPortLink> port;
    std::atomic<bool> streaming{true};
    std::thread streamer;
    if (c.serial) {
        ASSERT_TRUE(rtu.Start(nullptr));
        rtu.Flood(chunk);
        port = std::make_unique<peers::ScopedPortLink>(rtu.MasterPath());
        ASSERT_TRUE(port->Ok());
        control->ConnectDevice(device, SerialDevice(DEV_3500, port->Port()));
    } else {
        ASSERT_TRUE(tcp.Listen());
        control->ConnectDevice(device, TcpDevice(DEV_3500, tcp.Port()));
        ASSERT_TRUE(tcp.Accept(5s));
        streamer = std::thread([&] {
            while (streaming) tcp.Send(chunk);
        });
    }
    for (uint16_t i = 0; i < 3; ++i) g_RequestQueue[device].PushRequest(Request(CMD_COIL_ON, 7 + i, 1, EVT_CONTROL, 0));

    std::vector<CommEventRecord> events;
    const bool settled = WaitUntil(
        [&] {
            for (const auto& e : DrainEvents(device)) events.push_back(e);
            return events.size() >= 3;
        },
        15s);
    EXPECT_TRUE(settled) << "commands still open: " << 3 - events.size();
    EXPECT_EQ(Events(events), (std::vector<Event>(3, Event{EVT_CONTROL + EVT_FAIL_OFFSET, device, 0})));
    EXPECT_NE(g_nConnectState[device].load(), CONN_ONLINE);

    // Exit: the watchdog stops and every device disconnects, while the peer streams on.
    control->StartWatchdog();
    auto done = std::async(std::launch::async, [&] { control.reset(); });
    EXPECT_EQ(done.wait_for(1000ms), std::future_status::ready) << "Exit did not return within 1 s";
    done.wait();
    EXPECT_EQ(g_bThreadRunning[device].load(), 0);
    streaming = false;
    if (streamer.joinable()) streamer.join();
}

INSTANTIATE_TEST_SUITE_P(Peers, StreamingPeerTest,
                         ::testing::Values(StreamCase{"TcpStaleIds", false, true}, StreamCase{"TcpByteFlood", false, false},
                                           StreamCase{"RtuStaleAnswers", true, true},
                                           StreamCase{"RtuByteFlood", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A serial slave that answers every request late (1.5 answer windows, as a slave
// answering 2.3 s late at the program's 2 s): no late echo confirms a write, and
// no register outside the requests' own blocks changes.
TEST_F(EngineTest, LateSerialAnswersChangeNoRegisterThatWasNotAskedAndConfirmNoWrite) {
    constexpr int kWindowMs = 400;
    const int device = 0;
    peers::RawRtuPeer peer;
    ASSERT_TRUE(peer.Start([](const peers::Bytes& request) {
        return peers::RawRtuPeer::Reply{RtuAnswerFor(request), kWindowMs * 3 / 2};
    }));
    peers::ScopedPortLink port(peer.MasterPath());
    ASSERT_TRUE(port.Ok());
    const std::vector<uint16_t> before = Slot(device);
    g_RequestQueue[device].PushRequest(Request(CMD_WRITE_SINGLE, 300, 1, EVT_CONTROL, 0, 0x1111));
    g_RequestQueue[device].PushRequest(Request(CMD_WRITE_SINGLE, 301, 1, EVT_CONTROL, 0, 0x2222));

    const DeviceRecord records[] = {SerialDevice(DEV_3500, port.Port(), 12, /*commCycle=*/0)};
    CConnectionControl control(ScaledTiming(kWindowMs));
    control.ConnectAll(records, 1);
    control.StartWatchdog();  // the thread ends without a good answer and is restarted
    // A frame goes out only once the late answer of the one before has come and gone.
    ASSERT_TRUE(peer.WaitForRequests(6, 60s)) << "got " << peer.RequestCount();
    control.DisconnectDevice(device);

    std::vector<bool> asked(REGS_PER_DEVICE, false);
    for (const auto& seen : peer.Requests()) {
        const WireRequest r = Decode(seen.frame, false);
        if (r.function != 3 && r.function != 4) continue;
        for (int i = 0; i < r.count && ImageRegister(r) + i < REGS_PER_DEVICE; ++i) asked[ImageRegister(r) + i] = true;
    }
    const std::vector<uint16_t> after = Slot(device);
    int outside = 0;
    for (int reg = 0; reg < REGS_PER_DEVICE; ++reg)
        if (after[reg] != before[reg] && !asked[reg] && ++outside <= 5) ADD_FAILURE() << "register " << reg << " changed";
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(Events(DrainEvents(device)), (std::vector<Event>(2, Event{EVT_CONTROL + EVT_FAIL_OFFSET, device, 0})))
        << "a late echo confirmed a write";
}

// A 3600 on a serial line whose slave answers every fourth read late (1.5 answer
// windows) and the others at once; its start list reads 18 blocks of 120 in a row,
// so a late answer has the size of the next read's. Every register of every block
// asked holds the slave's own value or nothing: a late answer is never stored
// under the next read.
TEST_F(EngineTest, LateSerialAnswersOfTheSameSizeAreNeverStoredUnderTheNextRead) {
    constexpr int kWindowMs = 400;
    const int device = 3;
    std::atomic<int> reads{0};
    std::atomic<int> late{0};
    peers::RawRtuPeer peer;
    ASSERT_TRUE(peer.Start([&](const peers::Bytes& request) {
        const WireRequest r = Decode(request, false);
        if (r.function != 3 && r.function != 4) return peers::RawRtuPeer::Reply{RtuAnswerFor(request), 0};
        const bool answerLate = reads++ % 4 == 1;
        late += answerLate;
        return peers::RawRtuPeer::Reply{RtuAnswerFor(request), answerLate ? kWindowMs * 3 / 2 : 0};
    }));
    peers::ScopedPortLink port(peer.MasterPath());
    ASSERT_TRUE(port.Ok());

    CConnectionControl control(ScaledTiming(kWindowMs));
    control.ConnectDevice(device, SerialDevice(DEV_3600, port.Port(), 12, /*commCycle=*/0));
    ASSERT_TRUE(WaitUntil([&] { return late.load() >= 6 && reads.load() >= 26; }, 60s))
        << reads.load() << " reads, " << late.load() << " late";
    control.DisconnectDevice(device);

    const std::vector<uint16_t> image = Slot(device);
    int stored = 0, wrong = 0;
    for (const auto& seen : peer.Requests()) {
        const WireRequest r = Decode(seen.frame, false);
        if (r.function != 4) continue;
        for (int i = 0; i < r.count; ++i) {
            const int reg = r.address + i;
            const uint16_t slave = static_cast<uint16_t>(0x8000 | (reg & 0x7FFF));
            if (image[reg] == slave) {
                ++stored;
            } else if (image[reg] != 0 && ++wrong <= 5) {
                ADD_FAILURE() << "register " << reg << " holds " << image[reg] << ", the slave " << slave;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(stored, 120 * 10) << "the answers in time were not stored";
}

// A Write of many blocks that takes the link far longer than a queued request of
// an unreachable device may wait: a 3500's 13 blocks at a long scan delay on a
// libmodbus slave, and a 3100's 37 blocks on a serial slave slow to answer. Every
// block goes out, in order and with its data, and the Write reports success once.
struct LongWriteCase {
    const char* name;
    int type;
    bool serial;
    uint16_t command;
    int start;  // image register of the first block
    int blocks;
    int scanDelayMs;
    int replyDelayMs;
};

void PrintTo(const LongWriteCase& c, std::ostream* os) { *os << c.name; }

class LongWriteTest : public EngineTest, public ::testing::WithParamInterface<LongWriteCase> {};

TEST_P(LongWriteTest, EveryBlockGoesOutAndTheWriteReportsSuccessOnce) {
    const LongWriteCase& c = GetParam();
    constexpr int kExpiryMs = 300;
    constexpr int kCount = 100;
    const int device = 9;
    // Sending takes at least blocks x (scan delay + reply delay): at least 4x the expiry.
    ASSERT_GE(c.blocks * (c.scanDelayMs + c.replyDelayMs), 4 * kExpiryMs);

    TestSlave slave(TestSlave::Kind::Tcp);
    peers::RawRtuPeer rtu;
    std::unique_ptr<peers::ScopedPortLink> port;
    DeviceRecord record;
    if (c.serial) {
        ASSERT_TRUE(rtu.Start([&](const peers::Bytes& request) {
            return peers::RawRtuPeer::Reply{RtuAnswerFor(request), c.replyDelayMs};
        }));
        port = std::make_unique<peers::ScopedPortLink>(rtu.MasterPath());
        ASSERT_TRUE(port->Ok());
        record = SerialDevice(c.type, port->Port(), 12, /*commCycle=*/60);
    } else {
        ASSERT_TRUE(slave.Start()) << slave.Error();
        record = TcpDevice(c.type, slave.Port(), /*commCycle=*/60);
    }
    record.nCommWait = c.scanDelayMs;
    const auto frames = [&] {
        std::vector<std::vector<uint8_t>> out;
        if (!c.serial) return slave.Requests();
        for (const auto& seen : rtu.Requests()) out.push_back(seen.frame);
        return out;
    };

    ConnectionTiming timing = FastTiming();
    timing.comm.nRequestExpiryMs = kExpiryMs;
    CConnectionControl control(timing);
    control.ConnectDevice(device, record);
    // Online: the clock write, its first transaction, was answered. From now on the
    // queued blocks go out before any poll block.
    ASSERT_TRUE(WaitUntil([&] { return g_nConnectState[device].load() == CONN_ONLINE; }, 10s));
    const size_t before = frames().size();

    std::vector<RequestRecord> write;
    for (int b = 0; b < c.blocks; ++b) {
        RequestRecord r = Request(c.command, static_cast<uint16_t>(c.start + kCount * b), kCount,
                                  b + 1 == c.blocks ? EVT_CONTROL : EVT_NONE, 0);
        for (int i = 0; i < kCount; ++i) r.wData[i] = SwapWord(static_cast<uint16_t>(b << 8 | i));
        write.push_back(r);
    }
    ASSERT_EQ(g_RequestQueue[device].PushRequests(write.data(), c.blocks), 0);

    std::vector<CommEventRecord> events;
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (const auto& e : DrainEvents(device)) events.push_back(e);
            return !events.empty();
        },
        60s));
    EXPECT_EQ(Events(events), (std::vector<Event>{{EVT_CONTROL, device, 0}}));

    const auto seen = frames();
    const size_t pdu = c.serial ? 1 : 7;
    std::vector<std::vector<uint16_t>> blocks;  // address, then the data words
    for (size_t f = before; f < seen.size(); ++f) {
        if (seen[f].size() <= pdu + 6 || seen[f][pdu] != 16) continue;
        std::vector<uint16_t> block{Word(seen[f], pdu + 1)};
        for (int i = 0; i < Word(seen[f], pdu + 3); ++i) block.push_back(Word(seen[f], pdu + 6 + 2 * i));
        blocks.push_back(block);
    }
    std::vector<std::vector<uint16_t>> expected;
    const int offset = c.command == CMD_WRITE_MULTI_20K ? 20000 : 0;
    for (int b = 0; b < c.blocks; ++b) {
        std::vector<uint16_t> block{static_cast<uint16_t>(c.start + kCount * b - offset)};
        for (int i = 0; i < kCount; ++i) block.push_back(static_cast<uint16_t>(b << 8 | i));
        expected.push_back(block);
    }
    EXPECT_EQ(blocks, expected);
    if (!c.serial) {
        for (int b = 0; b < c.blocks; ++b)
            EXPECT_EQ(slave.HoldingRegister(c.start - offset + kCount * b + 7), static_cast<uint16_t>(b << 8 | 7));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Writes, LongWriteTest,
    ::testing::Values(LongWriteCase{"TZR3500LongScanDelay", DEV_3500, false, CMD_WRITE_MULTI_20K, 20120, 13, 100, 0},
                      LongWriteCase{"TZR3100SlowSerialSlave", DEV_3100, true, CMD_WRITE_MULTI, 15000, 37, 10, 25}),
    [](const auto& info) { return std::string(info.param.name); });

// Read answers that carry more registers than asked, over TCP and a serial line:
// nothing is stored and the device never counts as online.
TEST_F(EngineTest, ReadAnswersWithMoreRegistersThanAskedStoreNothing) {
    for (const bool serial : {false, true}) {
        SCOPED_TRACE(serial ? "serial" : "tcp");
        ResetDeviceState();
        const int device = 13;
        CConnectionControl control(ScaledTiming(400));
        RawPeerDevice peer;
        ASSERT_TRUE(peer.Start(serial, [](const WireRequest& r) { return std::vector<uint16_t>(r.count + 3, 0x5A5A); }));
        control.ConnectDevice(device, peer.Record(DEV_3500));
        ASSERT_TRUE(WaitUntil([&] { return peer.RequestCount() >= 4; }, 20s)) << "got " << peer.RequestCount();
        control.DisconnectDevice(device);
        const std::vector<uint16_t> image = Slot(device);
        EXPECT_EQ(std::count(image.begin(), image.end(), 0), REGS_PER_DEVICE) << "registers were stored";
        EXPECT_NE(g_nConnectState[device].load(), CONN_ONLINE);
    }
}

// A motor monitor's poll lists read 126 registers at 264 in one request, one more
// than Modbus allows (a libmodbus slave refuses it): the answer, 257 bytes on a
// serial line and 261 over TCP, is taken and stored whole, over both links.
TEST_F(EngineTest, TheMotorMonitorsBlockOf126RegistersIsStoredWhole) {
    constexpr int kStart = 264;
    constexpr int kCount = 126;
    const auto value = [](int reg) { return static_cast<uint16_t>(0x4000 | reg); };
    for (const bool serial : {false, true}) {
        SCOPED_TRACE(serial ? "serial" : "tcp");
        ResetDeviceState();
        const int device = 5;
        std::mutex lock;
        std::vector<WireRequest> reads;  // as the peer saw them
        CConnectionControl control(FastTiming());
        RawPeerDevice peer;
        ASSERT_TRUE(peer.Start(serial, [&](const WireRequest& r) {
            std::lock_guard<std::mutex> guard(lock);
            reads.push_back(r);
            std::vector<uint16_t> values;
            for (int i = 0; i < r.count; ++i) values.push_back(value(r.address + i));
            return values;
        }));
        control.ConnectDevice(device, peer.Record(DEV_5200));
        const auto block = [&] {
            std::vector<uint16_t> out(kCount);
            CopyRegisters(device, kStart, kCount, out.data());
            return out;
        };
        std::vector<uint16_t> expected;
        for (int i = 0; i < kCount; ++i) expected.push_back(value(kStart + i));
        EXPECT_TRUE(WaitUntil([&] { return block() == expected; }, 10s)) << "the block was not stored whole";
        EXPECT_EQ(g_nConnectState[device].load(), CONN_ONLINE);
        control.DisconnectDevice(device);
        std::lock_guard<std::mutex> guard(lock);
        EXPECT_NE(std::find(reads.begin(), reads.end(), (WireRequest{3, kStart, kCount})), reads.end())
            << "the block did not go out as one request";
    }
}

// A command for a device that cannot be reached fails within seconds and does not
// go out when the device comes back; a device that accepts but never answers is
// not online.
TEST_F(EngineTest, ACommandForAnUnreachableDeviceFailsAndIsNeverSentLater) {
    TestSlave slave(TestSlave::Kind::Tcp);
    ASSERT_TRUE(slave.Start()) << slave.Error();
    slave.Stop();
    const int device = 0;
    const DeviceRecord records[] = {TcpDevice(DEV_3500, slave.Port())};
    ConnectionTiming timing = FastTiming();
    timing.comm.nRequestExpiryMs = 1000;
    CConnectionControl control(timing);
    control.ConnectAll(records, 1);
    control.StartWatchdog();
    g_RequestQueue[device].PushRequest(Request(CMD_COIL_ON, 7, 1, EVT_CONTROL, 0));

    std::vector<CommEventRecord> events;
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (const auto& e : DrainEvents(device)) events.push_back(e);
            return !events.empty();
        },
        10s))
        << "no Control Fail";
    EXPECT_EQ(Events(events), (std::vector<Event>{{EVT_CONTROL + EVT_FAIL_OFFSET, device, 0}}));
    EXPECT_EQ(g_RequestQueue[device].Pending(), 0);

    ASSERT_TRUE(slave.Start()) << slave.Error();
    ASSERT_TRUE(slave.WaitForRequests(10, 15s)) << "polling did not resume";
    for (const auto& f : slave.Requests()) EXPECT_NE(Decode(f, true).function, 5) << "the command went out late";
    EXPECT_FALSE(slave.Coil(7));
    EXPECT_EQ(g_nConnectState[device].load(), CONN_ONLINE);

    // Now the slave accepts and stays silent: the device is offline.
    control.DisconnectDevice(device);
    slave.SetSilent(true);
    slave.ClearRequests();
    control.ConnectDevice(device, TcpDevice(DEV_3500, slave.Port()));
    ASSERT_TRUE(slave.WaitForRequests(2, 10s));
    EXPECT_EQ(g_nConnectState[device].load(), CONN_OFFLINE);
}

// After a site-wide outage (the one slave behind 100 devices stops for a while
// and comes back), the watchdog brings every device back within seconds of its
// return.
TEST_F(EngineTest, HundredDevicesAllPollAgainSoonAfterASiteWideOutage) {
    constexpr int kDevices = 100;
    TestSlave slave(TestSlave::Kind::Tcp);
    ASSERT_TRUE(slave.Start()) << slave.Error();
    std::vector<DeviceRecord> records;
    for (int d = 0; d < kDevices; ++d) {
        DeviceRecord record = TcpDevice(DEV_5200, slave.Port());
        record.nCommWait = 100;  // the program's default pause between frames
        records.push_back(record);
    }
    // The program's pauses shortened fivefold: a watchdog pass over the hundred
    // devices takes a second, a connection attempt follows a failed one after one.
    ConnectionTiming timing;
    timing.nWatchdogPeriodMs = 1000;
    timing.nRestartPauseMs = 10;
    timing.comm.nFirstAttemptMs = 200;
    timing.comm.nRetryMs = 1000;
    CConnectionControl control(timing);
    control.ConnectAll(records.data(), kDevices);
    control.StartWatchdog();
    const auto in = [&](int state) {
        int n = 0;
        for (int d = 0; d < kDevices; ++d) n += g_nConnectState[d].load() == state;
        return n;
    };
    ASSERT_TRUE(WaitUntil([&] { return in(CONN_ONLINE) == kDevices; }, 20s)) << in(CONN_ONLINE) << " online";

    slave.Stop();
    ASSERT_TRUE(WaitUntil([&] { return in(CONN_OFFLINE) == kDevices; }, 15s));
    std::this_thread::sleep_for(2s);  // the outage
    ASSERT_TRUE(slave.Start()) << slave.Error();
    EXPECT_TRUE(WaitUntil([&] { return in(CONN_ONLINE) == kDevices; }, 10s))
        << kDevices - in(CONN_ONLINE) << " devices still offline 10 s after the slave returned";
}

// A serial line keeps 3.5 character times of silence before every frame whatever
// the scan delay, seen by a peer that sends its answers at the baud rate.
TEST_F(EngineTest, SerialFramesStartOnlyAfterThreeAndAHalfCharactersOfSilence) {
    // 3.5 characters of 11 bits: 4.01 ms at 9600 baud; 1.75 ms above 19200 baud.
    const struct {
        int baudIndex;
        int64_t silenceUs;
    } cases[] = {{6, 4010}, {12, 1750}};
    for (const auto& c : cases) {
        const int baudIndex = c.baudIndex;
        SCOPED_TRACE("baud index " + std::to_string(baudIndex));
        const int device = 15;
        peers::RawRtuPeer peer;
        ASSERT_TRUE(peer.Start(
            [](const peers::Bytes& request) { return peers::RawRtuPeer::Reply{RtuAnswerFor(request), 0}; },
            BaudRateFromIndex(baudIndex)));
        peers::ScopedPortLink port(peer.MasterPath());
        ASSERT_TRUE(port.Ok());
        CConnectionControl control(FastTiming());
        DeviceRecord rec = SerialDevice(DEV_5200, port.Port(), baudIndex, /*commCycle=*/0);
        rec.nCommWait = 0;  // the shortest scan delay
        control.ConnectDevice(device, rec);
        ASSERT_TRUE(peer.WaitForRequests(20, 60s)) << "got " << peer.RequestCount();
        control.DisconnectDevice(device);

        EXPECT_GE(FrameSilenceMicroseconds(baudIndex), c.silenceUs);
        const int64_t needed = c.silenceUs;
        const auto seen = peer.Requests();
        for (size_t i = 1; i < seen.size(); ++i)
            EXPECT_GE(seen[i].silenceUs, needed) << "frame " << i << " started early";
    }
}

}  // namespace

// A motor login and a password change: the numbers sent appear neither in the
// protocol log file nor in the viewer, on either link; the frames themselves are
// logged with their data bytes masked.
class ProtocolLogFileTest : public ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        ResetDeviceState();
        ResetAllQueues();
        BuildPollTables();
        DrainViewerLines();
    }
    void TearDown() override {
        g_nMonitorDevice = -1;
        g_bComViewVisible = 0;
        g_bComViewDisplay = 0;
        DrainViewerLines();
        ScratchDirTest::TearDown();
    }

    // A 5200 on the slave, over TCP or over the slave's serial line (through port),
    // that writes the protocol log file.
    DeviceRecord LoggedMotor(const TestSlave& slave, bool serial, int commCycle) {
        DeviceRecord rec = TcpDevice(DEV_5200, slave.Port(), commCycle);
        if (serial) {
            port = std::make_unique<peers::ScopedPortLink>(slave.MasterPath());
            rec = SerialDevice(DEV_5200, port->Port(), 12, commCycle);
        }
        rec.nFileSave = 1;
        return rec;
    }
    std::unique_ptr<peers::ScopedPortLink> port;
};

TEST_F(ProtocolLogFileTest, LoginAndPasswordNumbersNeverReachTheLogOrTheViewer) {
    for (const bool serial : {false, true}) {
        SCOPED_TRACE(serial ? "serial" : "tcp");
        std::filesystem::remove_all("Log");
        const int device = 6;
        TestSlave slave(serial ? TestSlave::Kind::Rtu : TestSlave::Kind::Tcp, 1);
        ASSERT_TRUE(slave.Start()) << slave.Error();
        const DeviceRecord rec = LoggedMotor(slave, serial, /*commCycle=*/60);
        if (serial) {
            ASSERT_TRUE(port->Ok());
        }
        g_nMonitorDevice = device;
        g_bComViewVisible = 1;
        g_bComViewDisplay = 1;

        // The tree's LOGIN (register 138) and ChangePassword (register 68).
        const uint16_t login = 4321, password = 9876;  // 10 e1, 26 94
        CConnectionControl control(FastTiming());
        control.ConnectDevice(device, rec);
        g_RequestQueue[device].PushRequest(Request(CMD_WRITE_SINGLE, 138, 1, EVT_LOGIN, 0, login));
        g_RequestQueue[device].PushRequest(Request(CMD_WRITE_SINGLE, 68, 1, EVT_PASSWORD, 0, password));
        std::vector<CommEventRecord> events;
        ASSERT_TRUE(WaitUntil(
            [&] {
                for (const auto& e : DrainEvents(device)) events.push_back(e);
                return events.size() >= 2;
            },
            10s));
        control.DisconnectDevice(device);
        EXPECT_EQ(Events(events), (std::vector<Event>{{EVT_LOGIN, device, 0}, {EVT_PASSWORD, device, 0}}));
        EXPECT_EQ(slave.HoldingRegister(138), login);  // the device got the real numbers
        EXPECT_EQ(slave.HoldingRegister(68), password);

        std::string viewer;
        for (const auto& line : DrainViewerLines()) viewer += line.text + "\n";
        const std::string file = ReadFile("Log/07_Log_20240115.txt");
        for (const std::string& text : {viewer, file}) {
            EXPECT_EQ(text.find("10 e1"), std::string::npos) << text;
            EXPECT_EQ(text.find("26 94"), std::string::npos) << text;
            // Both requests and both echoes were logged, masked.
            const std::string prefix = serial ? "" : " 00 00 00 06";
            EXPECT_NE(text.find(prefix + " 01 06 00 8a ** **"), std::string::npos) << text;
            EXPECT_NE(text.find(prefix + " 01 06 00 44 ** **"), std::string::npos) << text;
        }
        // The frames around them are shown in full.
        EXPECT_NE(viewer.find("RX : "), std::string::npos);
    }
}

// A motor monitor on a standard slave (libmodbus), which refuses to read its 126
// registers at 264 in one request: after the first refusal the block is read as
// two halves, registers 264-389 hold the slave's values, and the log file says so
// once in words, over both links.
TEST_F(ProtocolLogFileTest, AMotorMonitorsLongBlockIsReadInTwoAfterTheSlaveRefusedItOnce) {
    constexpr int kStart = 264;
    constexpr int kCount = 126;
    for (const bool serial : {false, true}) {
        SCOPED_TRACE(serial ? "serial" : "tcp");
        std::filesystem::remove_all("Log");
        ResetDeviceState();
        const int device = 6;
        TestSlave slave(serial ? TestSlave::Kind::Rtu : TestSlave::Kind::Tcp, 1);
        ASSERT_TRUE(slave.Start()) << slave.Error();
        std::vector<uint16_t> expected;
        for (int i = 0; i < kCount; ++i) expected.push_back(static_cast<uint16_t>(0x6000 | (kStart + i)));
        slave.SetHoldingRegisters(kStart, expected);
        const DeviceRecord rec = LoggedMotor(slave, serial, /*commCycle=*/0);
        if (serial) {
            ASSERT_TRUE(port->Ok());
        }
        const auto reads = [&](WireRequest wanted) {
            int n = 0;
            for (const auto& f : slave.Requests()) n += Decode(f, !serial) == wanted;
            return n;
        };

        CConnectionControl control(FastTiming());
        control.ConnectDevice(device, rec);
        ASSERT_TRUE(WaitUntil([&] { return reads({3, kStart + 63, 63}) >= 3; }, 20s)) << "no three scans in halves";
        control.DisconnectDevice(device);

        std::vector<uint16_t> block(kCount);
        CopyRegisters(device, kStart, kCount, block.data());
        EXPECT_EQ(block, expected);
        EXPECT_EQ(reads({3, kStart, kCount}), 1) << "the refused read went out again";
        EXPECT_EQ(reads({3, kStart, 63}), reads({3, kStart + 63, 63}));
        const std::string file = ReadFile("Log/07_Log_20240115.txt");
        const std::string words = "The device refuses to read 126 registers at 264 at once (exception 3): they are read "
                                  "as 63 at 264 and 63 at 327 from now on";
        const size_t at = file.find(words);
        EXPECT_NE(at, std::string::npos) << file.substr(0, 2000);
        EXPECT_EQ(file.find(words, at + 1), std::string::npos) << "said more than once";
    }
}
