#pragma once
// Helpers of the factory GUI tests: the device state they start from, what a page
// queued, register values in the meters' word orders, and a meter polled from a
// libmodbus slave on loopback for the presets that must reach a device.

#include <gtest/gtest.h>

#include <QColor>
#include <QString>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "app/AppGlobals.h"
#include "comm/ConnectionControl.h"
#include "comm/DeviceState.h"
#include "comm/Queues.h"
#include "factory/FactoryViewHost.h"
#include "peers/TestSlave.h"
#include "support/EngineTestSupport.h"
#include "support/GridCells.h"

class CCalibrationPageBase;
class CGridCtrl;

namespace factorytest {

// Clears the register image, tags and connection state of the devices, empties
// every queue, logs in as administrator, selects device 0, the default guard word.
void ResetDevices(std::initializer_list<int> devices);

// A test that starts and ends each case from ResetDevices of the devices it uses.
// Clearing the whole image takes seconds under the sanitizers: that is done once
// per program.
template <int... Devices>
class DeviceFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ResetDeviceState(); }
    void SetUp() override { ResetDevices({Devices...}); }
    void TearDown() override { ResetDevices({Devices...}); }
};

using enginetest::DrainRequests;
using enginetest::DrainEvents;
// The data words of a request in host order.
std::vector<uint16_t> HostWords(const RequestRecord& r);

// A 32-bit value into the image high word first (3100, 3500).
void PutHighFirst(int device, int reg, uint32_t value);
// A float into the image low word first (3600).
void PutFloat3600(int device, int reg, float value);

// One phase group of a meter's record: V and I in 0.01, W, Var, VA, and the phase
// angle in 0.01 degrees.
struct PhaseValues {
    uint32_t v, i;
    int32_t w, var, va;
    uint16_t angle;
};
// Where a record keeps them, in registers from its first.
struct PhaseLayout {
    int v, i, w, var, va, angle;
};
inline constexpr PhaseLayout INPUT_3100_PHASE{0, 4, 6, 8, 10, 14};
inline constexpr PhaseLayout FEEDER_3100_PHASE{0, 2, 4, 6, 8, 11};
inline constexpr PhaseLayout FEEDER_3500_PHASE{0, 2, 4, 6, 8, 12};
// The values into the image from register base, the 32-bit ones high word first
// (3100, 3500).
void PutPhase(int device, int base, const PhaseLayout& at, const PhaseValues& values);

// The calibration page's timer runs every second under timerId, and its grid has
// rows x columns cells, the header row and column included.
void ExpectCalibrationPage(const CCalibrationPageBase& page, int timerId, int rows, int columns);

// The view hosts a page of class P for the device selected in the tree; *page is
// set to it.
template <class P>
::testing::AssertionResult HostsPage(const CFactoryViewHost& view, P*& page) {
    page = view.FindPage<P>();
    if (page == nullptr) return ::testing::AssertionFailure() << "no " << P::staticMetaObject.className();
    if (page->m_nDevice != g_nSelectDevice)
        return ::testing::AssertionFailure() << "the page shows device " << page->m_nDevice;
    return ::testing::AssertionSuccess();
}

// One expected cell text.
// The device's queue holds exactly one request, a quiet write (EVT_QUIET, tag 0)
// of command at start; its words in host order go to *words when given. The queue
// is empty afterwards.
::testing::AssertionResult OneQuietWrite(int device, uint16_t command, int start,
                                         std::vector<uint16_t>* words = nullptr);

// Texts of columns 0..cols-1 and background colours of columns first..last of a row.
std::vector<QString> RowTexts(const CGridCtrl& grid, int row, int cols);
std::vector<QColor> RowColours(const CGridCtrl& grid, int row, int first, int last);

// One expected grid row: its texts from column 0, its colours from column 1.
struct GridRow {
    int row;
    std::vector<QString> texts;
    std::vector<QColor> colours;
};
void ExpectGridRows(const CGridCtrl& grid, std::initializer_list<GridRow> rows);

// A meter of the type on a TCP slave at 127.0.0.1:port, polled every 60 ms.
DeviceRecord TcpMeter(int port, int type);
// Connection timing that connects at once and gives up quickly.
ConnectionTiming FastTiming();

// What a preset sent and what the main frame would show.
struct PresetRun {
    std::vector<int> writeAddresses;     // function 16 frames at the slave, in order
    std::vector<CommEventRecord> shown;  // events other than EVT_QUIET
    size_t events = 0;                   // every event, quiet ones included
};

// A meter connected to a slave: polls until the first scan is done; disconnects
// when it goes.
class MeterOnSlave {
public:
    MeterOnSlave(peers::TestSlave& slave, int device, int type);
    ~MeterOnSlave();
    // True once the first scan finished.
    bool Scanned() const { return m_scanned; }
    // Runs the action, collects events until one is shown and 100 ms more, and
    // the writes that reached the slave since the action.
    PresetRun Run(const std::function<void()>& action);

private:
    peers::TestSlave& m_slave;
    int m_device;
    std::unique_ptr<CConnectionControl> m_control;
    bool m_scanned = false;
};

}  // namespace factorytest
