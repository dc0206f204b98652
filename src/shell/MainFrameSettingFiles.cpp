// The main frame's meter setting-file readers, save commands and the start-up
// load of the files named in the device list.
#include <optional>
#include <string>

#include "app/AppGlobals.h"
#include "app/ViewKinds.h"
#include "platform/DialogLayer.h"
#include "settingfiles/SettingFileCommands.h"
#include "shell/MainFrame.h"


void CMainFrame::ReadSettingFile3500(const std::string& path, int device) {
    ReadMeterSettingFile(m_csvFiles, DEV_3500, path, device, this);
}

void CMainFrame::ReadSettingFile3100(const std::string& path, int device) {
    ReadMeterSettingFile(m_csvFiles, DEV_3100, path, device, this);
}

void CMainFrame::ReadSettingFile3600(const std::string& path, int device) {
    ReadMeterSettingFile(m_csvFiles, DEV_3600, path, device, this);
}

void CMainFrame::SaveSettingFile3500() {
    const std::optional<std::string> path = TrimmedChosenPath(AskSettingCsvPath(true, this));
    // Without a path the save ends here, before the scratch records are touched.
    if (!path) return;
    const int device = ClampDeviceIndex(g_nSelectDevice);
    // The 3500 and the 3512 share this save, so an open settings sheet of either kind counts as
    // the open page.
    const bool pageOpen =
        IsDeviceViewOpen(device, VIEW_SHEET_3500) || IsDeviceViewOpen(device, VIEW_SHEET_3512);
    // m_csvFiles is one set of records for all devices, so it is refilled from the selected device
    // right before the write; otherwise the file could carry values left by another device.
    m_csvFiles.Fill3500FromDevice(device, pageOpen);
    if (!m_csvFiles.WriteSettingFile3500(*path)) orvi::ShowMessage(orvi::CREATE_FILE_FAILS_TEXT, this);
}

void CMainFrame::SaveSettingFile3100() {
    const std::optional<std::string> path = TrimmedChosenPath(AskSettingCsvPath(true, this));
    if (!path) return;
    m_csvFiles.Fill3100FromDevice(ClampDeviceIndex(g_nSelectDevice));
    if (!m_csvFiles.WriteSettingFile3100(*path)) orvi::ShowMessage(orvi::CREATE_FILE_FAILS_TEXT, this);
}

void CMainFrame::SaveSettingFile3600() {
    const std::optional<std::string> path = TrimmedChosenPath(AskSettingCsvPath(true, this));
    if (!path) return;
    const int device = ClampDeviceIndex(g_nSelectDevice);
    m_csvFiles.Fill3600FromDevice(device, IsDeviceViewOpen(device, VIEW_SHEET_3600));
    if (!m_csvFiles.WriteSettingFile3600(*path, device)) orvi::ShowMessage(orvi::CREATE_FILE_FAILS_TEXT, this);
}

void CMainFrame::LoadDeviceSettingFiles() {
    for (int device = 0; device < MAX_DEVICE; ++device) {
        const DeviceRecord& record = m_Device[static_cast<size_t>(device)];
        // Both conditions are needed: a path with nFileRead at 0 is kept in the record but not
        // loaded, and a set flag without a path has nothing to read.
        if (record.nFileRead != 1 || record.strCsvFile.empty()) continue;
        switch (record.nType) {
        case DEV_3500:
        // A 3512 also goes through the 3500 reader, which passes DEV_3500 as the file type
        // whichever of the two the device is.
        case DEV_3512: ReadSettingFile3500(record.strCsvFile, device); break;
        case DEV_3100: ReadSettingFile3100(record.strCsvFile, device); break;
        case DEV_3600: ReadSettingFile3600(record.strCsvFile, device); break;
        default: break;
        }
    }
}
