#pragma once
// Helpers of the motor-monitor tests: preparing a device's register image (32-bit
// values and floats high word first), taking what a page queued, and a libmodbus
// slave with a real communication thread that polls it into the image and carries
// the pages' requests to it. The GUI helpers drive grids and dialogs the way a user
// does.

#include <bit>
#include <chrono>
#include <functional>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "comm/DeviceState.h"
#include "comm/KnownRegisters.h"
#include "comm/Queues.h"
#include "settingfiles/MotorSettingFile.h"
#include "support/EngineTestSupport.h"

namespace motortest {

constexpr int kImageEnd = 700;  // past the event block (460..679)

inline void ClearDevice(int device) {
    const std::vector<uint16_t> zeros(kImageEnd, 0);
    StoreRegisters(device, 0, zeros.data(), kImageEnd);
}

// The image stands for the blocks the poll reads from the device, so that a Write
// may send them. The individual ratio block (418..431) is polled by nothing.
inline void MarkImageRead(int device) {
    MarkRegistersKnown(device, 0, 418);
    MarkRegistersKnown(device, 432, kImageEnd - 432);
}

inline void PutU32(int device, int reg, uint32_t value) {
    WriteRegister(device, reg, static_cast<uint16_t>(value >> 16));
    WriteRegister(device, reg + 1, static_cast<uint16_t>(value & 0xFFFF));
}

inline void PutFloat(int device, int reg, float value) { PutU32(device, reg, std::bit_cast<uint32_t>(value)); }

// The main frame's choice lists a motor setting file's choice lines are looked up in.
inline MotorSettingLists SettingFileLists() {
    return {{"60 Hz", "50 Hz"},
            {"Definite", "Inverse", "Thermal"},
            {"electrical", "Manual", "Auto"},
            {"Disable", "Enable"},
            {"1200", "2400", "4800", "9600", "14400", "19200", "38400", "57600", "115200"}};
}

// Every request waiting on the device's queue, taken off it.
inline std::vector<RequestRecord> Drain(int device) { return enginetest::DrainRequests(device); }
// The registers of a queued write, in host order.
std::vector<uint16_t> Registers(const RequestRecord& r);

}  // namespace motortest

#ifdef QT_WIDGETS_LIB
#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>

#include "platform/DialogLayer.h"
#include "support/FrameTestSupport.h"
#include "support/UserInput.h"

namespace peers {
class TestSlave;
}

namespace motortest {

using namespace std::chrono_literals;

// A libmodbus slave on 127.0.0.1 and a communication thread of a 5200 motor
// monitor polling it into the device's register image. Results are pumped the way
// the main frame does (answered tags become state 3, events are collected).
class SlaveLink {
public:
    explicit SlaveLink(int device);
    ~SlaveLink();
    SlaveLink(const SlaveLink&) = delete;
    SlaveLink& operator=(const SlaveLink&) = delete;

    peers::TestSlave& Slave() { return *m_slave; }
    bool StartSlave();        // the slave alone (set its registers before Connect)
    bool Connect();           // starts the thread; waits for the first polls of every motor block
    void Disconnect();        // stops the thread
    // Runs the event loop (pumping results) until cond holds or the time is up.
    bool WaitUntil(const std::function<bool()>& cond, std::chrono::milliseconds timeout = 8s);
    // Write frames (functions 5, 6, 16) the slave has taken so far.
    size_t Writes() const;
    // Function 16 or 6 frames starting at start.
    bool WroteAt(int start) const;
    std::vector<int>& Events() { return m_events; }
    // Answered reply tags of a slot pumped so far.
    int TagsPumped(int tag) const { return tag >= 0 && tag < MAX_TAG ? m_tags[tag] : 0; }
    void Pump();

private:
    int m_device;
    std::unique_ptr<peers::TestSlave> m_slave;
    struct Thread;
    std::unique_ptr<Thread> m_thread;
    std::vector<int> m_events;
    int m_tags[MAX_TAG] = {};
};

// Runs a communication thread of a 5200 motor monitor against slave until the slave
// has taken writes write frames (functions 5, 6, 16) or 5 s have passed; false then.
bool SendQueuedRequests(int device, peers::TestSlave& slave, size_t writes);

// Sets the device the next view takes (g_nSelectDevice).
void SelectDevice(int device);

// A test on one device: device state and queues reset, the device selected, scripted
// dialogs (of type Dialogs) installed and removed again.
template <int Device, class Dialogs = orvi::ScriptedDialogs>
class DeviceTest : public ::testing::Test {
protected:
    static constexpr int kDevice = Device;
    void SetUp() override {
        ResetDeviceState();
        ResetAllQueues();
        SelectDevice(Device);
        dialogs = new Dialogs;
        orvi::SetDialogs(std::unique_ptr<orvi::DialogLayer>(dialogs));
    }
    void TearDown() override {
        orvi::SetDialogs(nullptr);
        ResetAllQueues();
    }
    Dialogs* dialogs = nullptr;
};

// A main frame with a configuration file of its own (nothing connects, no timers),
// scripted dialogs and every view factory registered; the factories are cleared
// again afterwards.
using FrameTest = frametest::FrameFixture<>;

// A user's double click on a cell, a text typed or otherwise entered in a cell,
// and a click on a widget.
using userinput::ClickWidget;
using userinput::DoubleClickCell;
using userinput::EnterInCell;
using userinput::TypeIntoCell;

// A view on the screen, large enough to show its pages whole, with the page of
// the tab in front as a click on the tab brings it there.
inline void ShowViewAtTab(QWidget& view, QTabWidget* tabs, int tab) {
    userinput::ShowSized(&view, 1400, 1000);
    userinput::ClickTab(tabs, tab);
}

// Scripted dialogs that take every value dialog as offered (Ok with the text
// shown) once the scripted answers are used up.
class AcceptingDialogs : public orvi::ScriptedDialogs {
public:
    std::optional<QString> Prompt(const orvi::PromptRequest& request, QWidget* parent) override;
};

}  // namespace motortest
#endif
