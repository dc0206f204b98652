#include "settingfiles/SettingFileCommands.h"

#include <QDir>

#include "app/AppGlobals.h"
#include "app/MainFrame.h"
#include "app/ORVI_UtilityDoc.h"
#include "app/ViewKinds.h"
#include "comm/DeviceState.h"
#include "platform/DialogLayer.h"

namespace {

constexpr const char* kCsvFilter = "csv Files(*.csv)|*.csv|All Files(*.*)|*.*|";

// Reply tags of the main and feeder settings pages a read raises.
struct ReadTags {
    int main;
    int feeder;
};
ReadTags TagsOf(int deviceType) {
    switch (deviceType) {
    case DEV_3100: return {35, 36};
    case DEV_3600: return {51, 52};
    default: return {32, 33};
    }
}

void ShowCreateFails(QWidget* parent) { orvi::ShowMessage(orvi::CREATE_FILE_FAILS_TEXT, parent); }

std::function<bool()>& ChildWindowActiveQuery() {
    static std::function<bool()> query;
    return query;
}

std::string LocalPath(const QString& path) { return QDir::toNativeSeparators(path).toStdString(); }

std::optional<std::string> AskSavePath(QWidget* parent) { return TrimmedChosenPath(AskSettingCsvPath(true, parent)); }

}  // namespace

std::optional<std::string> TrimmedChosenPath(const std::optional<QString>& chosen) {
    if (!chosen) return std::nullopt;
    QString trimmed = *chosen;
    while (!trimmed.isEmpty() && trimmed.back().isSpace()) trimmed.chop(1);
    if (trimmed.isEmpty()) return std::nullopt;
    return LocalPath(trimmed);
}

std::optional<QString> AskSettingCsvPath(bool save, QWidget* parent) {
    orvi::FileRequest request;
    request.save = save;
    request.title = save ? "DB Write" : "DB Open";
    request.defaultExt = "csv";
    request.initialName = "*.csv";
    request.filter = kCsvFilter;
    request.folder = QDir::currentPath();
    request.overwritePrompt = true;
    return orvi::Dialogs().File(request, parent);
}

void SetChildWindowActiveQuery(std::function<bool()> query) { ChildWindowActiveQuery() = std::move(query); }

bool IsDeviceViewOpen(int device, int kind) {
    const std::function<bool()>& anyActive = ChildWindowActiveQuery();
    if (!anyActive || !anyActive()) return false;
    return IsViewOpen(device, kind);
}

bool ReadMeterSettingFile(orvi::CMeterSettingFiles& files, int deviceType, const std::string& path, int device,
                          QWidget* parent) {
    orvi::SettingFileResult result;
    switch (deviceType) {
    case DEV_3100: result = files.ReadSettingFile3100(path, device); break;
    case DEV_3600: result = files.ReadSettingFile3600(path, device); break;
    default: result = files.ReadSettingFile3500(path, device); break;
    }
    using Status = orvi::SettingFileResult::Status;
    if (result.status == Status::Unreadable) {
        orvi::ShowMessage(QString::fromStdString(orvi::UnreadableSettingFileText(path, result.reason)), parent);
        return false;
    }
    if (result.status == Status::CreateFailed) ShowCreateFails(parent);
    return true;
}

void ReadSettingFileCommand(CMainFrame* frame, int deviceType, QWidget* parent) {
    const std::optional<QString> path = AskSettingCsvPath(false, parent);
    if (!path || path->isEmpty()) return;
    const int device = ClampDeviceIndex(g_nSelectDevice);
    if (!ReadMeterSettingFile(frame->m_csvFiles, deviceType, LocalPath(*path), device, frame)) return;
    const ReadTags tags = TagsOf(deviceType);
    g_nTagState[device][tags.main].store(3);
    g_nTagState[device][tags.feeder].store(3);
}

// ---- CMainFrame: readers, save commands and the start-up load ----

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
    const std::optional<std::string> path = AskSavePath(this);
    if (!path) return;
    const int device = ClampDeviceIndex(g_nSelectDevice);
    const bool pageOpen =
        IsDeviceViewOpen(device, VIEW_SHEET_3500) || IsDeviceViewOpen(device, VIEW_SHEET_3512);
    m_csvFiles.Fill3500FromDevice(device, pageOpen);
    if (!m_csvFiles.WriteSettingFile3500(*path)) ShowCreateFails(this);
}

void CMainFrame::SaveSettingFile3100() {
    const std::optional<std::string> path = AskSavePath(this);
    if (!path) return;
    m_csvFiles.Fill3100FromDevice(ClampDeviceIndex(g_nSelectDevice));
    if (!m_csvFiles.WriteSettingFile3100(*path)) ShowCreateFails(this);
}

void CMainFrame::SaveSettingFile3600() {
    const std::optional<std::string> path = AskSavePath(this);
    if (!path) return;
    const int device = ClampDeviceIndex(g_nSelectDevice);
    m_csvFiles.Fill3600FromDevice(device, IsDeviceViewOpen(device, VIEW_SHEET_3600));
    if (!m_csvFiles.WriteSettingFile3600(*path, device)) ShowCreateFails(this);
}

void CMainFrame::LoadDeviceSettingFiles() {
    for (int device = 0; device < MAX_DEVICE; ++device) {
        const DeviceRecord& record = m_Device[static_cast<size_t>(device)];
        if (record.nFileRead != 1 || record.strCsvFile.empty()) continue;
        switch (record.nType) {
        case DEV_3500:
        case DEV_3512: ReadSettingFile3500(record.strCsvFile, device); break;
        case DEV_3100: ReadSettingFile3100(record.strCsvFile, device); break;
        case DEV_3600: ReadSettingFile3600(record.strCsvFile, device); break;
        default: break;
        }
    }
}
