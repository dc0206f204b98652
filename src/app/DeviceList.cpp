/*
 * Moves the device table between memory and an INI file. One list of keys, each paired with a
 * pointer to a record member, drives both LoadConfig and SaveConfig, so the two directions share
 * names, order and types. Sections are numbered from 1 while the array starts at 0, and the count
 * is clamped on both paths before it bounds a loop. Loading and saving both give up when the file
 * is there but unreadable.
 */
#include "app/DeviceList.h"
#include "platform/DeviceText.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <variant>

#include "platform/FileReplace.h"
#include "platform/IniFile.h"

namespace {

constexpr const char* SECTION_ORVI = "Orvi";
constexpr const char* KEY_FONT_SIZE = "FONT  Size";
constexpr const char* KEY_COUNT = "Orvi Count";
constexpr int MIN_FONT_SIZE = 5;
// Far above what 200 device sections take (about 200 KB).
constexpr std::size_t MAX_CONFIG_BYTES = 16 * 1024 * 1024;

// The variant's alternative decides whether a value travels through the integer or the text calls
// of IniFile. A new setting therefore needs one more row in DEVICE_KEYS and no change to the load
// and save loops.
struct FieldKey {
    const char* key;  // 12 characters, padding included
    std::variant<int DeviceRecord::*, std::string DeviceRecord::*> field;
    bool keepTrailingBlanks = false;  // a name keeps every byte it was saved with
};

// The keys of a device section, in the order they are read and written.
const FieldKey DEVICE_KEYS[] = {
    {"Device  Name", &DeviceRecord::strName, true},
    {"Device    ID", &DeviceRecord::nId},
    {"Device  Type", &DeviceRecord::nType},
    {"Com     Type", &DeviceRecord::nComType},
    {"IP   Address", &DeviceRecord::strIp},
    {"TCP/IP  Port", &DeviceRecord::nTcpPort},
    {"COM     Port", &DeviceRecord::nComPort},
    {"COM Baudrate", &DeviceRecord::nBaudIndex},
    {"COM  Databit", &DeviceRecord::nDataBits},
    {"COM   Parity", &DeviceRecord::nParity},
    {"COM     Stop", &DeviceRecord::nStopBits},
    {"Modbus  Mode", &DeviceRecord::nModbusMode},
    {"View    Mode", &DeviceRecord::nViewMode},
    {"CSV FileName", &DeviceRecord::strCsvFile},
    {"File    Read", &DeviceRecord::nFileRead},
    {"Comm   Cycle", &DeviceRecord::nCommCycle},
    {"CommWaitTime", &DeviceRecord::nCommWait},
    {"Trend       ", &DeviceRecord::nTrend},
    {"T   CycleMin", &DeviceRecord::nTrendMin},
    {"T   CycleSec", &DeviceRecord::nTrendSec},
    {"FileSaveFlag", &DeviceRecord::nFileSave},
};

std::string DeviceSection(int number) { return "Device-" + std::to_string(number); }

// Keeps loops over the count inside m_Device. Saving clamps again because m_nDeviceCount is a
// public member that other code can set after a load.
int ClampCount(int count) { return std::clamp(count, 0, MAX_DEVICE); }

}  // namespace

std::string ShownDeviceName(const DeviceRecord& record) { return orvi::DeviceTextToUtf8(record.strName); }

CDeviceList::CDeviceList() { ApplyConstructorDefaults(); }

void CDeviceList::ApplyConstructorDefaults()
{
    for (int i = 0; i < MAX_DEVICE; ++i) {
        m_Device[i] = DeviceRecord{};
        m_Device[i].nType = DEV_5000;
        m_Device[i].nComPort = i;
    }
}

std::string CDeviceList::GetExeFolder()
{
    std::error_code ec;
    // On Linux this link names the running program. With the error_code a failure throws nothing
    // and leaves an empty folder, which the current directory then replaces.
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    std::string folder = ec ? std::string() : exe.parent_path().string();
    if (folder.empty()) folder = std::filesystem::current_path(ec).string();
    return folder;
}

std::string CDeviceList::ConfigPathBesideExe()
{
    return (std::filesystem::path(GetExeFolder()) / "TZR_Config.ini").string();
}

bool CDeviceList::LoadConfig(const std::string& path)
{
    const orvi::FileReadResult file = orvi::ReadWholeFile(path, MAX_CONFIG_BYTES);
    if (file.status == orvi::FileReadResult::Status::Unreadable) {
        m_strConfigProblem = "The configuration file cannot be read; it is left as it is.\n" + path + "\n" + file.reason;
        return false;
    }
    m_strConfigProblem.clear();
    orvi::IniFile ini;
    // A missing file counts as success. Fields not set below, such as nFileRead, nTrend and
    // strCsvFile, keep what record 0 already held.
    if (file.status == orvi::FileReadResult::Status::Missing) {
        m_nFontSize = 8;
        m_nDeviceCount = 1;
        DeviceRecord& d = m_Device[0];
        d.strName = "Device_1";
        d.nId = 1;
        d.nType = DEV_3500;
        d.nComType = COM_TCP;
        d.strIp = "127.0.0.1";
        d.nTcpPort = 502;
        d.nComPort = 0;
        d.nBaudIndex = 12;
        d.nDataBits = 1;
        d.nParity = 0;
        d.nStopBits = 0;
        d.nModbusMode = 0;
        d.nViewMode = 0;
        d.nCommCycle = 5;
        d.nCommWait = 100;
        d.nTrendMin = 1;
        d.nTrendSec = 0;
        return true;
    }
    ini.Parse(file.text);

    const int font = ini.GetInt(SECTION_ORVI, KEY_FONT_SIZE, 0);
    // A result of 0 selects 10 and anything else below 5 is raised: 3 gives 5, -2 gives 5, 12
    // stays 12.
    m_nFontSize = (font == 0) ? 10 : std::max(font, MIN_FONT_SIZE);

    // The table has 200 records: a larger count is read as 200, a negative one as 0.
    m_nDeviceCount = ClampCount(ini.GetInt(SECTION_ORVI, KEY_COUNT, 0));

    // Device-1 fills m_Device[0]. Records past the count are not reset, so they keep earlier
    // contents.
    for (int n = 1; n <= m_nDeviceCount; ++n) {
        const std::string section = DeviceSection(n);
        DeviceRecord& d = m_Device[n - 1];
        // The fallbacks are 0 and the empty text, not the record's former value.
        for (const FieldKey& k : DEVICE_KEYS) {
            if (auto p = std::get_if<int DeviceRecord::*>(&k.field))
                d.*(*p) = ini.GetInt(section, k.key, 0);
            else
                d.*std::get<std::string DeviceRecord::*>(k.field) =
                    k.keepTrailingBlanks ? ini.GetText(section, k.key, "") : ini.GetString(section, k.key, "");
        }
        // A cycle of 0 min 0 s becomes one minute, while 0 min 30 s stays as read.
        if (d.nTrendMin == 0 && d.nTrendSec == 0) d.nTrendMin = 1;
    }
    return true;
}

bool CDeviceList::SaveConfig(const std::string& path)
{
    // The member itself is raised, so the caller sees 5 even when the save then fails.
    if (m_nFontSize < MIN_FONT_SIZE) m_nFontSize = MIN_FONT_SIZE;
    // A file we cannot read may hold what we never saw: it is not written over.
    if (orvi::ReadWholeFile(path, MAX_CONFIG_BYTES).status == orvi::FileReadResult::Status::Unreadable) return false;

    // Only the written count is clamped; m_nDeviceCount keeps its value.
    const int count = ClampCount(m_nDeviceCount);
    // Starting from an empty INI rather than the old file drops the sections of devices no longer
    // in the list.
    orvi::IniFile ini;
    ini.WriteInt(SECTION_ORVI, KEY_FONT_SIZE, m_nFontSize);
    ini.WriteInt(SECTION_ORVI, KEY_COUNT, count);
    for (int n = 1; n <= count; ++n) {
        const std::string section = DeviceSection(n);
        const DeviceRecord& d = m_Device[n - 1];
        for (const FieldKey& k : DEVICE_KEYS) {
            if (auto p = std::get_if<int DeviceRecord::*>(&k.field))
                ini.WriteInt(section, k.key, d.*(*p));
            else
                ini.WriteString(section, k.key, d.*std::get<std::string DeviceRecord::*>(k.field));
        }
    }
    return ini.Save(path);
}
