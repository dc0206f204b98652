#pragma once
// Pieces shared by the device tree tests: a fixture with a scripted dialog layer
// and a clean register image, bounded waits that keep the event loop running, and
// the register writes a Modbus TCP slave received.

#include <QApplication>
#include <QTreeWidgetItem>
#include <chrono>
#include <thread>
#include <vector>

#include "ShellTestSupport.h"
#include "app/AppGlobals.h"
#include "shell/ORVI_TreeView.h"
#include "app/SecuritySettings.h"
#include "comm/DeviceState.h"
#include "comm/Queues.h"
#include "peers/TestSlave.h"
#include "support/GuiWait.h"
#include "TreeMenuInput.h"


// One write a slave received: function code, first address and the values
// (function 5: the coil value word).
struct WireWrite {
    int function = 0;
    int address = 0;
    std::vector<uint16_t> values;
    bool operator==(const WireWrite&) const = default;
};

// The writes (functions 5, 6 and 16) among a TCP slave's requests, in order,
// leaving out the clock writes (6 to 8 registers).
inline std::vector<WireWrite> WritesOf(const peers::TestSlave& slave) {
    std::vector<WireWrite> writes;
    for (const auto& f : slave.Requests()) {
        if (f.size() < 12) continue;
        WireWrite w;
        w.function = f[7];
        w.address = f[8] << 8 | f[9];
        if (w.function == 5 || w.function == 6) {
            w.values.push_back(static_cast<uint16_t>(f[10] << 8 | f[11]));
        } else if (w.function == 16 && f.size() >= 13) {
            const int count = f[10] << 8 | f[11];
            for (int i = 0; i < count && 13 + 2 * i + 1 < static_cast<int>(f.size()); ++i)
                w.values.push_back(static_cast<uint16_t>(f[13 + 2 * i] << 8 | f[14 + 2 * i]));
        } else {
            continue;
        }
        if (w.function == 16 && w.values.size() > 2) continue;  // the clock writes
        writes.push_back(w);
    }
    return writes;
}

// Clears the image and state of the first devices (the tests use no others).
inline void ResetFirstDevices() {
    static const std::vector<uint16_t> zeros(REGS_PER_DEVICE, 0);
    for (int d = 0; d < 8; ++d) {
        StoreRegisters(d, 0, zeros.data(), REGS_PER_DEVICE);
        g_nConnectState[d] = CONN_IDLE;
        g_bTxFlag[d] = 0;
        g_bRxFlag[d] = 0;
        g_bScanIdle[d] = 0;
        for (auto& t : g_nTagState[d]) t = 0;
    }
}

class TreeFixture : public ShellFixture {
public:
    TreeFixture() {
        ResetFirstDevices();
        ResetAllQueues();
        SecuritySettings().SetDefaults();
        g_nSelectDevice = 0;
        g_nAdminLevel = LOGIN_NONE;
        g_bBlink = 0;
    }
    ~TreeFixture() {
        frame.reset();
        SecuritySettings().SetDefaults();
        ResetAllQueues();
        ResetFirstDevices();
        g_nSelectDevice = 0;
        g_nAdminLevel = LOGIN_NONE;
        g_bBlink = 0;
    }

    // Writes the list and makes the frame (connected or not, timers stopped).
    void Start(const std::vector<TestDevice>& devices, bool connect = false) {
        WriteConfig(configPath, devices);
        frame = MakeFrame(connect);
        tree = frame->TreeView();
    }

    QTreeWidgetItem* Root(int device) const { return tree->DeviceRoot(device); }
    QTreeWidgetItem* Child(int device, const QString& text) const {
        return CORVI_TreeView::ChildByText(Root(device), text);
    }
    QTreeWidgetItem* FeederFolder(int device) const { return Child(device, "Feeder"); }
    QColor ColorOf(const QTreeWidgetItem* item) const { return tree->m_wndDeviceTree->ItemTextColor(item); }

    // Runs the result-event tick until it has shown a message (one record per
    // device and tick, so a silent guard-write event may come first).
    QStringList TickUntilMessage() {
        dialogs->messages.clear();
        WaitFor(
            [&] {
                frame->OnTimer(TIMER_RESULT_EVENTS);
                return !dialogs->messages.empty();
            },
            std::chrono::seconds(5));
        return dialogs->MessageTexts();
    }

    // The user's right click on an item, the menu key, the menu on the screen and
    // a pick from it (TreeMenuInput.h).
    void RightClickItem(QTreeWidgetItem* item) const { treeinput::RightClickItem(*tree, item); }
    void PressMenuKey() const { treeinput::PressMenuKey(*tree); }
    int ShownMenu() const { return treeinput::ShownMenu(*tree); }
    void ChooseInMenu(int commandId) const { treeinput::ChooseInMenu(*tree, commandId); }
    void Command(int device, int commandId) const { treeinput::Command(*tree, device, commandId); }

    std::unique_ptr<CMainFrame> frame;
    CORVI_TreeView* tree = nullptr;
};
