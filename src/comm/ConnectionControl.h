#pragma once
// Connecting and disconnecting devices, and the watchdog that restarts the thread
// of every started device whose thread has ended while automatic reconnection is on.
// Owned by the main frame; Qt-free so the engine runs headless in tests.

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "comm/DeviceRecord.h"
#include "comm/CommThread.h"
#include "comm/Defs.h"

// The pauses of the connection control; the defaults are the program's. Tests
// shorten them.
struct ConnectionTiming {
    int nWatchdogPeriodMs = 5000;  // a watchdog pass every this long
    int nRestartPauseMs = 1000;    // before each restart of an ended thread
    int nConnectStaggerMs = 50;    // between the devices of ConnectAll
    int nDisconnectPauseMs = 10;   // before each device of DisconnectAll
    CommTiming comm;               // handed to every communication object
};

class CConnectionControl {
public:
    CConnectionControl();
    explicit CConnectionControl(const ConnectionTiming& timing);
    ~CConnectionControl();  // stops the watchdog, then disconnects all

    // Starts a thread for each of the first deviceCount records (none when the count
    // is above 200), 50 ms apart, then turns automatic reconnection on.
    void ConnectAll(const DeviceRecord* records, int deviceCount);
    // Turns automatic reconnection off and stops every started device.
    void DisconnectAll();
    // The tree's Connect / Disconnect of one device.
    void ConnectDevice(int device, const DeviceRecord& record);
    void DisconnectDevice(int device);

    void StartWatchdog();
    void StopWatchdog();

    bool IsStarted(int device) const;
    bool AutoReconnect() const;
    // How often the watchdog has restarted the device's thread since it was connected.
    int WatchdogRestarts(int device) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
