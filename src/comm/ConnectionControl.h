#pragma once
// Connecting and disconnecting devices, and the watchdog that restarts the thread
// of every started device whose thread has ended while automatic reconnection is on.
// Owned by the main frame; Qt-free so the engine runs headless in tests.
//
// ConnectAll returns at once: the devices' threads are started 50 ms apart by the
// control's own connector thread, and each device comes online as it answers. The
// watchdog restarts every ended device on each pass, 50 ms apart, so after an
// outage all are back within seconds; between passes it fails queued requests
// that have waited too long (ExpireQueuedRequests).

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
    int nRestartPauseMs = 50;      // before each restart of an ended thread within a pass
    int nConnectStaggerMs = 50;    // between the devices of ConnectAll (on the connector thread)
    int nExpirySweepMs = 500;      // the watchdog fails expired queued requests this often
    int nDisconnectPauseMs = 10;   // before each device of DisconnectAll
    CommTiming comm;               // handed to every communication object
};

class CConnectionControl {
public:
    CConnectionControl();
    explicit CConnectionControl(const ConnectionTiming& timing);
    ~CConnectionControl();  // stops the watchdog, then disconnects all

    // Makes an object for each of the first deviceCount records (none when the count
    // is above 200), marks them started, turns automatic reconnection on and returns;
    // the connector thread starts their threads 50 ms apart.
    void ConnectAll(const DeviceRecord* records, int deviceCount);
    // Turns automatic reconnection off, ends the connector and stops every started
    // device.
    void DisconnectAll();
    // True while the connector has devices of the last ConnectAll left to start.
    bool Connecting() const;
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
