#include "comm/ConnectionControl.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>

#include "comm/DeviceState.h"
#include "platform/Clock.h"

// Locking: each device has its own mutex, held while its object is made, started,
// stopped, restarted or deleted, so a device never has two workers and an object is
// never started once its deletion began. The watchdog takes one device's mutex at a
// time and never holds one while it waits.
struct CConnectionControl::Impl {
    ConnectionTiming timing;

    std::mutex csDevice[MAX_DEVICE];
    std::unique_ptr<CCommThread> pCommThread[MAX_DEVICE];  // under csDevice
    std::atomic<int> bCommStarted[MAX_DEVICE] = {};
    std::atomic<int> bPendingStart[MAX_DEVICE] = {};  // made by ConnectAll, not started yet
    std::atomic<int> nRestarts[MAX_DEVICE] = {};
    std::atomic<int> bAutoReconnect{0};
    std::atomic<int> nDeviceCount{0};

    std::mutex csWatchdog;  // guards the watchdog's start, stop flag and wake-up
    std::condition_variable cvWatchdog;
    bool bWatchdogStarted = false;
    bool bWatchdogStop = false;
    std::thread watchdog;

    std::mutex csConnector;  // guards the connector's stop flag and wake-up
    std::condition_variable cvConnector;
    bool bConnectorStop = false;
    std::atomic<bool> bConnecting{false};
    std::thread connector;

    // Waits ms or until the connector is told to stop; false when it is.
    bool ConnectorWait(int ms) {
        std::unique_lock<std::mutex> lock(csConnector);
        cvConnector.wait_for(lock, std::chrono::milliseconds(ms > 0 ? ms : 0), [this] { return bConnectorStop; });
        return !bConnectorStop;
    }

    // The connector: starts the devices ConnectAll made, stagger apart.
    void ConnectorProc(int count) {
        for (int d = 0; d < count; ++d) {
            if (!ConnectorWait(timing.nConnectStaggerMs)) break;
            std::lock_guard<std::mutex> lock(csDevice[d]);
            if (bPendingStart[d].exchange(0) == 1 && bCommStarted[d].load() == 1 && pCommThread[d])
                pCommThread[d]->Start();
        }
        bConnecting = false;
    }

    void StopConnector() {
        {
            std::lock_guard<std::mutex> lock(csConnector);
            bConnectorStop = true;
        }
        cvConnector.notify_all();
        if (connector.joinable()) connector.join();
        std::lock_guard<std::mutex> lock(csConnector);
        bConnectorStop = false;
        bConnecting = false;
    }

    // Waits ms or until the watchdog is told to stop; false when it is.
    bool WatchdogWait(int ms) {
        std::unique_lock<std::mutex> lock(csWatchdog);
        cvWatchdog.wait_for(lock, std::chrono::milliseconds(ms > 0 ? ms : 0), [this] { return bWatchdogStop; });
        return !bWatchdogStop;
    }

    void StopAndDelete(int device) {
        std::lock_guard<std::mutex> lock(csDevice[device]);
        StopAndDeleteLocked(device);
    }

    // With csDevice[device] held.
    void StopAndDeleteLocked(int device) {
        if (pCommThread[device]) pCommThread[device]->Stop();
        pCommThread[device].reset();
    }

    // With csDevice[device] held: replaces the device's object by a new one and,
    // unless start is false (the connector starts it later), starts it.
    void MakeAndStart(int device, const DeviceRecord& record, bool start = true) {
        if (pCommThread[device]) pCommThread[device]->Stop();
        pCommThread[device] = std::make_unique<CCommThread>(device, record, timing.comm);
        nRestarts[device] = 0;
        bPendingStart[device] = start ? 0 : 1;
        if (start) pCommThread[device]->Start();
        bCommStarted[device] = 1;
    }

    void WatchdogProc() {
        uint64_t noted = orvi::TickMs();
        if (!WatchdogWait(1)) return;
        for (;;) {
            const auto elapsed = static_cast<int64_t>(orvi::TickMs() - noted);
            if (elapsed >= timing.nWatchdogPeriodMs) {
                if (bAutoReconnect.load()) RestartEnded();
                noted = orvi::TickMs();
            }
            // Requests of devices without a running thread have nobody else to expire them.
            for (int d = 0; d < MAX_DEVICE; ++d) ExpireQueuedRequests(d, timing.comm.nRequestExpiryMs);
            const auto left = timing.nWatchdogPeriodMs - static_cast<int64_t>(orvi::TickMs() - noted);
            const auto pause = std::min<int64_t>(left, std::max(timing.nExpirySweepMs, 1));
            if (!WatchdogWait(static_cast<int>(pause < 1 ? 1 : pause))) return;
        }
    }

    // One pass: restart every started device whose thread has ended, each after a
    // short pause (nRestartPauseMs), so that all are back within seconds.
    void RestartEnded() {
        for (int d = 0; d < MAX_DEVICE; ++d) {
            if (!bAutoReconnect.load()) return;
            if (!Due(d)) continue;
            if (!WatchdogWait(timing.nRestartPauseMs)) return;
            std::lock_guard<std::mutex> lock(csDevice[d]);
            if (Due(d) && pCommThread[d] && !pCommThread[d]->IsRunning()) {
                pCommThread[d]->Start();
                ++nRestarts[d];
            }
        }
    }

    bool Due(int d) const {
        return bAutoReconnect.load() && bCommStarted[d].load() == 1 && bPendingStart[d].load() == 0 &&
               d < nDeviceCount.load() && g_bThreadRunning[d].load() == 0;
    }
};

CConnectionControl::CConnectionControl() : CConnectionControl(ConnectionTiming{}) {}

CConnectionControl::CConnectionControl(const ConnectionTiming& timing) : m_impl(std::make_unique<Impl>()) {
    m_impl->timing = timing;
}

CConnectionControl::~CConnectionControl() {
    StopWatchdog();
    DisconnectAll();
}

void CConnectionControl::ConnectAll(const DeviceRecord* records, int deviceCount) {
    Impl& m = *m_impl;
    m.StopConnector();
    m.bAutoReconnect = 0;
    const int count = (deviceCount < 0 || deviceCount > MAX_DEVICE || records == nullptr) ? 0 : deviceCount;
    m.nDeviceCount = count;
    for (int d = 0; d < MAX_DEVICE; ++d) {
        if (d < count) {
            std::lock_guard<std::mutex> lock(m.csDevice[d]);
            m.MakeAndStart(d, records[d], /*start=*/false);
        } else {
            std::lock_guard<std::mutex> lock(m.csDevice[d]);
            m.bCommStarted[d] = 0;
            if (m.pCommThread[d]) m.pCommThread[d]->Stop();
            m.pCommThread[d].reset();
        }
    }
    m.bAutoReconnect = 1;
    if (count > 0) {
        m.bConnecting = true;
        m.connector = std::thread([&m, count] { m.ConnectorProc(count); });
    }
}

bool CConnectionControl::Connecting() const { return m_impl->bConnecting.load(); }

void CConnectionControl::DisconnectAll() {
    Impl& m = *m_impl;
    m.StopConnector();
    m.bAutoReconnect = 0;
    for (int d = 0; d < MAX_DEVICE; ++d) {
        if (m.bCommStarted[d].load() != 1) continue;
        {
            std::lock_guard<std::mutex> lock(m.csDevice[d]);
            if (!m.pCommThread[d]) continue;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(m.timing.nDisconnectPauseMs));
        m.bPendingStart[d] = 0;
        m.StopAndDelete(d);
    }
}

void CConnectionControl::ConnectDevice(int device, const DeviceRecord& record) {
    if (device < 0 || device >= MAX_DEVICE) return;
    Impl& m = *m_impl;
    std::lock_guard<std::mutex> lock(m.csDevice[device]);
    if (m.bCommStarted[device].load() != 0) return;
    m.MakeAndStart(device, record);
}

void CConnectionControl::DisconnectDevice(int device) {
    if (device < 0 || device >= MAX_DEVICE) return;
    Impl& m = *m_impl;
    std::lock_guard<std::mutex> lock(m.csDevice[device]);
    if (m.bCommStarted[device].load() != 1) return;
    m.bCommStarted[device] = 0;
    m.bPendingStart[device] = 0;
    // Deleted under the lock: the object's destructor writes the device's state, which a
    // following ConnectDevice of the same device must not see overwritten.
    m.StopAndDeleteLocked(device);
}

void CConnectionControl::StartWatchdog() {
    Impl& m = *m_impl;
    std::lock_guard<std::mutex> lock(m.csWatchdog);
    if (m.bWatchdogStarted) return;
    m.bWatchdogStarted = true;
    m.watchdog = std::thread([&m] { m.WatchdogProc(); });
}

void CConnectionControl::StopWatchdog() {
    Impl& m = *m_impl;
    {
        std::lock_guard<std::mutex> lock(m.csWatchdog);
        m.bWatchdogStop = true;
    }
    m.cvWatchdog.notify_all();
    if (m.watchdog.joinable()) m.watchdog.join();
}

bool CConnectionControl::IsStarted(int device) const {
    if (device < 0 || device >= MAX_DEVICE) return false;
    return m_impl->bCommStarted[device].load() != 0;
}

bool CConnectionControl::AutoReconnect() const { return m_impl->bAutoReconnect.load() != 0; }

int CConnectionControl::WatchdogRestarts(int device) const {
    if (device < 0 || device >= MAX_DEVICE) return 0;
    return m_impl->nRestarts[device].load();
}
