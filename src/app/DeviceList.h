#pragma once
// The list of configured devices and its configuration file "TZR_Config.ini".

#include <array>
#include <string>

#include "comm/DeviceRecord.h"
#include "comm/Defs.h"

// A device's name as the screens show it: its CP949 bytes decoded (UTF-8).
std::string ShownDeviceName(const DeviceRecord& record);

class CDeviceList {
public:
    CDeviceList();

    // Puts the start-up defaults into all 200 records: the record defaults,
    // device type 0 and the record's own index as its serial port.
    void ApplyConstructorDefaults();

    // Folder of the running executable; the current directory when it cannot be found.
    static std::string GetExeFolder();
    // "<folder of the executable>/TZR_Config.ini".
    static std::string ConfigPathBesideExe();

    // Reads the list and the font size from the INI file at path. A missing
    // file gives one default device "Device_1"; no file is created. A file that
    // is there but cannot be read (no permission, a folder, a read error) leaves
    // the list as it was and returns false, with the message for the user in
    // m_strConfigProblem.
    bool LoadConfig(const std::string& path);
    // Writes the font size, the count and the records in use into a fresh INI
    // file that replaces the one at path. Raises a font size below 5 to 5.
    // Returns false when the file could not be written; the old file is kept. A
    // file that is there but cannot be read is never replaced.
    bool SaveConfig(const std::string& path);

    std::array<DeviceRecord, MAX_DEVICE> m_Device;
    int m_nDeviceCount = 0;
    int m_nFontSize = 8;
    std::string m_strConfigFile;  // full path of the configuration file in use
    std::string m_strConfigProblem;  // why the last LoadConfig could not read its file
};
