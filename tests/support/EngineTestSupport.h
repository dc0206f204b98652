// Device records and connection timing shared by the tests that run real
// communication threads against test peers on 127.0.0.1.
#pragma once

#include <string>

#include "comm/ConnectionControl.h"
#include "comm/Defs.h"
#include "comm/DeviceRecord.h"

namespace enginetest {

// A Modbus TCP device on 127.0.0.1, unit 1, no pause between frames.
inline DeviceRecord TcpDevice(int type, int port, int commCycle, std::string name = "dev") {
    DeviceRecord r;
    r.strName = std::move(name);
    r.nType = type;
    r.nComType = COM_TCP;
    r.strIp = "127.0.0.1";
    r.nTcpPort = port;
    r.nId = 1;
    r.nCommCycle = commCycle;
    r.nCommWait = 0;
    return r;
}

// Short pauses so the tests run in seconds; the program keeps its defaults.
inline ConnectionTiming FastTiming(int giveUpMs) {
    ConnectionTiming t;
    t.nWatchdogPeriodMs = 100;
    t.nRestartPauseMs = 50;
    t.nConnectStaggerMs = 0;
    t.nDisconnectPauseMs = 0;
    t.comm.nFirstAttemptMs = 10;
    t.comm.nRetryMs = 200;
    t.comm.nGiveUpMs = giveUpMs;
    return t;
}

}  // namespace enginetest
