#pragma once
// What the link, framing and logging steps of one device need: the device's
// connection settings as copied when it was connected, the assembly state of the
// serial receiver, and the run flag that Stop clears.

#include <atomic>
#include <cstdint>
#include <string>

#include "comm/DeviceRecord.h"

struct CommObject {
    // Copy of the device's settings.
    int m_nDevice = 0;
    std::string m_strName;
    int m_nType = 0;
    int m_nId = 1;
    int m_nComType = 1;
    std::string m_strIp = "127.0.0.1";
    int m_nTcpPort = 502;
    int m_nComPort = 0;
    int m_nBaudIndex = 12;
    int m_nModbusMode = 0;
    int m_nViewMode = 0;
    int m_nCommCycle = 5;
    int m_nCommWait = 100;
    int m_nFileSave = 0;

    // Serial answer assembly, kept across calls.
    int m_nRxIndex = 0;
    uint16_t m_nRxExpected = 0;
    int m_bRxRestart = 0;

    // Set by the thread while a transaction carries a secret (a motor login or a
    // password change): the protocol log shows its data bytes masked.
    bool m_bMaskData = false;

    // Set by the thread while the answer of a read must leave the registers a
    // setting file loaded as they are (REQUEST_KEEP_LOADED).
    bool m_bKeepLoaded = false;

    // Cleared to ask every wait of this device to give up.
    std::atomic<bool> m_bRun{true};

    CommObject() = default;
    CommObject(int device, const DeviceRecord& r) { Assign(device, r); }

    void Assign(int device, const DeviceRecord& r) {
        m_nDevice = device;
        m_strName = r.strName;
        m_nType = r.nType;
        m_nId = r.nId;
        m_nComType = r.nComType;
        m_strIp = r.strIp;
        m_nTcpPort = r.nTcpPort;
        m_nComPort = r.nComPort;
        m_nBaudIndex = r.nBaudIndex;
        m_nModbusMode = r.nModbusMode;
        m_nViewMode = r.nViewMode;
        m_nCommCycle = r.nCommCycle;
        m_nCommWait = r.nCommWait;
        m_nFileSave = r.nFileSave;
    }
};
