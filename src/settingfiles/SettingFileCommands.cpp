#include "settingfiles/SettingFileCommands.h"

#include <QDir>
#include <QMdiArea>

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

std::string LocalPath(const QString& path) { return QDir::toNativeSeparators(path).toStdString(); }

// The chosen save path without trailing white space; nothing when cancelled or empty.
std::optional<std::string> AskSavePath(QWidget* parent) {
    std::optional<QString> path = AskSettingCsvPath(true, parent);
    if (!path) return std::nullopt;
    QString trimmed = *path;
    while (!trimmed.isEmpty() && trimmed.back().isSpace()) trimmed.chop(1);
    if (trimmed.isEmpty()) return std::nullopt;
    return LocalPath(trimmed);
}

}  // namespace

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

bool IsDeviceViewOpen(CMainFrame* frame, int device, int kind) {
    if (frame == nullptr || frame->MdiArea() == nullptr || frame->MdiArea()->activeSubWindow() == nullptr)
        return false;
    return IsViewOpen(device, kind);
}

void ReadSettingFileCommand(CMainFrame* frame, int deviceType, QWidget* parent) {
    const std::optional<QString> path = AskSettingCsvPath(false, parent);
    if (!path || path->isEmpty()) return;
    const int device = ClampDeviceIndex(g_nSelectDevice);
    switch (deviceType) {
    case DEV_3100: frame->ReadSettingFile3100(LocalPath(*path), device); break;
    case DEV_3600: frame->ReadSettingFile3600(LocalPath(*path), device); break;
    default: frame->ReadSettingFile3500(LocalPath(*path), device); break;
    }
    const ReadTags tags = TagsOf(deviceType);
    g_nTagState[device][tags.main].store(3);
    g_nTagState[device][tags.feeder].store(3);
}

// ---- CMainFrame: readers, save commands and the start-up load ----

void CMainFrame::ReadSettingFile3500(const std::string& path, int device) {
    if (!m_csvFiles.ReadSettingFile3500(path, device)) ShowCreateFails(this);
}

void CMainFrame::ReadSettingFile3100(const std::string& path, int device) {
    if (!m_csvFiles.ReadSettingFile3100(path, device)) ShowCreateFails(this);
}

void CMainFrame::ReadSettingFile3600(const std::string& path, int device) {
    if (!m_csvFiles.ReadSettingFile3600(path, device)) ShowCreateFails(this);
}

void CMainFrame::SaveSettingFile3500() {
    const std::optional<std::string> path = AskSavePath(this);
    if (!path) return;
    const int device = ClampDeviceIndex(g_nSelectDevice);
    const bool pageOpen =
        IsDeviceViewOpen(this, device, VIEW_SHEET_3500) || IsDeviceViewOpen(this, device, VIEW_SHEET_3512);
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
    m_csvFiles.Fill3600FromDevice(device, IsDeviceViewOpen(this, device, VIEW_SHEET_3600));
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
