/*
 * Puts known values into the global register image, connection flags and queues that the factory
 * pages work from, then checks what the pages put in their grids or queued as requests. The Put
 * functions split wider values over 16-bit registers in the order a meter family uses, and
 * HostWords undoes the byte swap of queued data. MeterOnSlave goes further and runs a real
 * connection against a test slave, so that a preset can be followed to the frames it sends. Since
 * the state is global, devices are reset before a meter is connected or a page is checked.
 */
#include "support/FactoryTestSupport.h"

#include <bit>
#include <chrono>
#include <thread>

#include "app/AppGlobals.h"
#include "comm/ByteOrder.h"
#include "comm/DeviceState.h"
#include "comm/GuardWord.h"
#include "comm/PollTables.h"
#include "factory/CalibrationPageBase.h"
#include "platform/GridCtrl.h"
#include "support/EngineTestSupport.h"
#include "support/GuiWait.h"

using namespace std::chrono_literals;

namespace factorytest {

void ResetDevices(std::initializer_list<int> devices) {
    // Built once and kept, so repeated resets do not allocate the block again.
    static const std::vector<uint16_t> zeros(30000);
    for (int d : devices) {
        StoreRegisters(d, 0, zeros.data(), static_cast<int>(zeros.size()));
        g_nConnectState[d] = CONN_IDLE;
        g_bScanIdle[d] = 0;
        for (auto& tag : g_nTagState[d]) tag = 0;
    }
    ResetAllQueues();
    g_nAdminLevel = LOGIN_ADMIN;
    g_nSelectDevice = 0;
    SetGuardWord(DEFAULT_GUARD_WORD);
}

// The second bound keeps the index inside wData when nCount is larger than the words a record can
// carry.
std::vector<uint16_t> HostWords(const RequestRecord& r) {
    std::vector<uint16_t> out;
    for (int k = 0; k < r.nCount && k < MAX_REQUEST_WORDS; ++k) out.push_back(SwapWord(r.wData[k]));
    return out;
}

// For example 0x00012345 puts 0x0001 in reg and 0x2345 in reg + 1.
void PutHighFirst(int device, int reg, uint32_t value) {
    WriteRegister(device, reg, static_cast<uint16_t>(value >> 16));
    WriteRegister(device, reg + 1, static_cast<uint16_t>(value & 0xFFFF));
}

void PutPhase(int device, int base, const PhaseLayout& at, const PhaseValues& p) {
    PutHighFirst(device, base + at.v, p.v);
    PutHighFirst(device, base + at.i, p.i);
    // Signed values go in as two's complement: a w of -5 becomes 0xFFFF, then 0xFFFB.
    PutHighFirst(device, base + at.w, static_cast<uint32_t>(p.w));
    PutHighFirst(device, base + at.var, static_cast<uint32_t>(p.var));
    PutHighFirst(device, base + at.va, static_cast<uint32_t>(p.va));
    WriteRegister(device, base + at.angle, p.angle);
}

void ExpectCalibrationPage(const CCalibrationPageBase& page, int timerId, int rows, int columns) {
    EXPECT_TRUE(page.IsTimerRunning());
    EXPECT_EQ(page.TimerInterval(), 1000);
    EXPECT_EQ(page.TimerId(), timerId);
    EXPECT_EQ(page.m_gridCalibration->GetRowCount(), rows);
    EXPECT_EQ(page.m_gridCalibration->GetColumnCount(), columns);
}

// For example 1.0f has the bits 0x3F800000, so reg gets 0x0000 and reg + 1 gets 0x3F80.
void PutFloat3600(int device, int reg, float value) {
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    WriteRegister(device, reg, static_cast<uint16_t>(bits & 0xFFFF));
    WriteRegister(device, reg + 1, static_cast<uint16_t>(bits >> 16));
}

::testing::AssertionResult OneQuietWrite(int device, uint16_t command, int start, std::vector<uint16_t>* words) {
    // Draining takes the requests off the queue even when the check then fails, so a second call
    // cannot look at them again; words is left untouched on failure.
    const auto queued = DrainRequests(device);
    if (queued.size() != 1) return ::testing::AssertionFailure() << queued.size() << " requests queued, not 1";
    const RequestRecord& r = queued[0];
    if (r.nCommand != command || r.nStart != start || r.nEvent != EVT_QUIET || r.nTag != 0)
        return ::testing::AssertionFailure() << "command " << r.nCommand << " at " << r.nStart << ", event "
                                             << r.nEvent << ", tag " << r.nTag << "; wanted command " << command
                                             << " at " << start << ", EVT_QUIET, tag 0";
    if (words != nullptr) *words = HostWords(r);
    return ::testing::AssertionSuccess();
}

std::vector<QString> RowTexts(const CGridCtrl& grid, int row, int cols) {
    std::vector<QString> out;
    for (int c = 0; c < cols; ++c) out.push_back(grid.GetItemText(row, c));
    return out;
}

std::vector<QColor> RowColours(const CGridCtrl& grid, int row, int first, int last) {
    std::vector<QColor> out;
    for (int c = first; c <= last; ++c) out.push_back(grid.GetItemBkColour(row, c));
    return out;
}

void ExpectGridRows(const CGridCtrl& grid, std::initializer_list<GridRow> rows) {
    for (const GridRow& r : rows) {
        // The lengths of the expected lists set how many columns are compared; an empty colour
        // list compares no colours.
        EXPECT_EQ(RowTexts(grid, r.row, static_cast<int>(r.texts.size())), r.texts) << "row " << r.row;
        EXPECT_EQ(RowColours(grid, r.row, 1, static_cast<int>(r.colours.size())), r.colours) << "row " << r.row;
    }
}

DeviceRecord TcpMeter(int port, int type) { return enginetest::TcpDevice(type, port, 60, "meter"); }

ConnectionTiming FastTiming() { return enginetest::FastTiming(2000); }

MeterOnSlave::MeterOnSlave(peers::TestSlave& slave, int device, int type) : m_slave(slave), m_device(device) {
    BuildPollTables();
    for (auto& f : g_bSettingLoaded) f = 0;
    m_control = std::make_unique<CConnectionControl>(FastTiming());
    m_control->ConnectDevice(device, TcpMeter(slave.Port(), type));
    // The flag must be 0 beforehand, as ResetDevices leaves it, or a 1 from an earlier scan ends
    // this wait at once. A timeout only leaves m_scanned false, so the test has to check
    // Scanned().
    m_scanned = WaitFor([&] { return g_bScanIdle[device].load() == 1; }, 10s);
    // Events of the connection and first scan are dropped here so that Run does not count them.
    DrainEvents(device);
}

MeterOnSlave::~MeterOnSlave() { m_control->DisconnectDevice(m_device); }

PresetRun MeterOnSlave::Run(const std::function<void()>& action) {
    PresetRun run;
    // Frames received up to now are skipped below, so polls and earlier presets do not count as
    // this action's writes.
    const size_t before = m_slave.RequestCount();
    const auto collect = [&] {
        for (const auto& e : DrainEvents(m_device)) {
            ++run.events;
            if (e.nEvent != EVT_QUIET) run.shown.push_back(e);
        }
    };
    action();
    EXPECT_TRUE(WaitFor(
        [&] {
            collect();
            return !run.shown.empty();
        },
        10s));
    // Gives events that follow the first shown one time to arrive, so a second message is caught
    // too.
    std::this_thread::sleep_for(100ms);
    collect();
    const auto frames = m_slave.Requests();
    // In a Modbus TCP frame the 7-byte header is followed by the function code at byte 7 and the
    // start address at bytes 8 and 9, high byte first: 0x01 0x2C gives 300. The size test keeps
    // byte 9 in range.
    for (size_t k = before; k < frames.size(); ++k)
        if (frames[k].size() > 9 && frames[k][7] == 16) run.writeAddresses.push_back(frames[k][8] << 8 | frames[k][9]);
    return run;
}

}  // namespace factorytest
