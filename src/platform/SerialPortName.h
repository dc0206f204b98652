#pragma once
// Serial port numbers ("COMn" in the device list) and the devices behind them.
//
// Port n is the link or file "ports/COMn" in the program's folder when it exists
// (the user links it to e.g. /dev/ttyUSB0), else /dev/ttyS(n-1).

#include <filesystem>
#include <string>
#include <vector>

namespace orvi {

// The folder of the running executable (from /proc/self/exe); empty when unknown.
std::filesystem::path ExecutableFolder();

// The device path of port number n; "" for a number below 1. A link
// "ports/COMn" counts even when its target is missing, so an unplugged adapter
// fails to open instead of opening another port.
std::string SerialPortPath(int port, const std::filesystem::path& exeFolder = ExecutableFolder());

struct SerialPortInfo {
    int nPort = 0;         // n of "COMn"
    std::string strName;   // "COMn"
    std::string strPath;   // the device path SerialPortPath gives
};

// The ports a connection dialog offers, by number: the "ports/COMn" links of the
// program's folder and the /dev/ttyS* devices that have a port behind them.
std::vector<SerialPortInfo> ListSerialPorts(const std::filesystem::path& exeFolder = ExecutableFolder());

}  // namespace orvi
