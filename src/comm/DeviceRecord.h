#pragma once
// One configured device of the device list.

#include <string>

struct DeviceRecord {
    std::string strName;      // "Device  Name"
    int nId = 1;              // "Device    ID"   Modbus unit id
    int nType = 0;            // "Device  Type"   DEV_*
    int nComType = 1;         // "Com     Type"   COM_SERIAL / COM_TCP
    std::string strIp = "127.0.0.1";  // "IP   Address"
    int nTcpPort = 502;       // "TCP/IP  Port"
    int nComPort = 0;         // "COM     Port"
    int nBaudIndex = 12;      // "COM Baudrate"   0..14 -> 110..256000
    int nDataBits = 1;        // "COM  Databit"   stored, not applied
    int nParity = 0;          // "COM   Parity"   stored, not applied
    int nStopBits = 0;        // "COM     Stop"   stored, not applied
    int nModbusMode = 0;      // "Modbus  Mode"   1 = answers carry a 16-bit byte count
    int nViewMode = 0;        // "View    Mode"   3100: 0 Full, 1 Simple
    std::string strCsvFile;   // "CSV FileName"
    int nFileRead = 0;        // "File    Read"
    int nCommCycle = 5;       // "Comm   Cycle"   scan period, s
    int nCommWait = 100;      // "CommWaitTime"   pause between frames, ms
    int nTrendMin = 1;        // "T   CycleMin"
    int nTrendSec = 0;        // "T   CycleSec"
    int nTrend = 0;           // "Trend       "
    int nFileSave = 0;        // "FileSaveFlag"

    bool operator==(const DeviceRecord&) const = default;
};
