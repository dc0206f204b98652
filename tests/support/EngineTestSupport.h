// Device records and connection timing shared by the tests that run real
// communication threads against test peers on 127.0.0.1.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "comm/ByteOrder.h"
#include "comm/CommThread.h"
#include "comm/ConnectionControl.h"
#include "comm/Defs.h"
#include "comm/DeviceRecord.h"
#include "comm/Queues.h"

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

// The first connection attempt at once, a retry soon after a failure, and giving up
// after giveUpMs.
inline CommTiming QuickCommTiming(int giveUpMs) {
    CommTiming t;
    t.nFirstAttemptMs = 10;
    t.nRetryMs = 200;
    t.nGiveUpMs = giveUpMs;
    return t;
}

// Short pauses so the tests run in seconds; the program keeps its defaults.
inline ConnectionTiming FastTiming(int giveUpMs) {
    ConnectionTiming t;
    t.nWatchdogPeriodMs = 100;
    t.nRestartPauseMs = 50;
    t.nConnectStaggerMs = 0;
    t.nDisconnectPauseMs = 0;
    t.comm = QuickCommTiming(giveUpMs);
    return t;
}

// A communication thread for a TCP device on 127.0.0.1:port that polls every second
// and connects quickly.
inline std::unique_ptr<CCommThread> LoopbackThread(int device, int type, int port, int giveUpMs,
                                                   std::string name = "dev") {
    return std::make_unique<CCommThread>(device, TcpDevice(type, port, 1, std::move(name)), QuickCommTiming(giveUpMs));
}

// A request record; value is the first data word (host order, sent high byte first).
inline RequestRecord Request(uint16_t command, uint16_t start, uint16_t count, uint16_t event, uint16_t tag,
                             uint16_t value = 0) {
    RequestRecord r;
    r.nCommand = command;
    r.nStart = start;
    r.nCount = count;
    r.nEvent = event;
    r.nTag = tag;
    r.wData[0] = SwapWord(value);
    return r;
}

// Every request waiting on the device's queue, taken off it in order.
inline std::vector<RequestRecord> DrainRequests(int device) {
    std::vector<RequestRecord> out;
    RequestRecord r;
    while (g_RequestQueue[device].PopRequest(r) == 1) out.push_back(r);
    return out;
}

// Every event waiting on the device's result queue, taken off it in order.
inline std::vector<CommEventRecord> DrainEvents(int device) {
    std::vector<CommEventRecord> out;
    CommEventRecord r;
    while (g_ResultQueue[device].PopEvent(r) > 0) out.push_back(r);
    return out;
}

}  // namespace enginetest
