#include "settingfiles/SettingFileCommands.h"

#include <QDir>

#include "app/AppGlobals.h"
#include "settingfiles/MeterSettingFiles.h"
#include "app/ORVI_UtilityDoc.h"
#include "app/ViewKinds.h"
#include "comm/DeviceState.h"
#include "platform/DialogLayer.h"

namespace {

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

}  // namespace

std::optional<std::string> TrimmedChosenPath(const std::optional<QString>& chosen) {
    if (!chosen) return std::nullopt;
    QString trimmed = *chosen;
    while (!trimmed.isEmpty() && trimmed.back().isSpace()) trimmed.chop(1);
    if (trimmed.isEmpty()) return std::nullopt;
    return LocalPath(trimmed);
}

std::optional<QString> AskSettingCsvPath(bool save, QWidget* parent) {
    return orvi::AskFileInCurrentFolder(save, save ? "DB Write" : "DB Open", "csv", true, parent);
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

void ReadSettingFileCommand(orvi::CMeterSettingFiles& files, int deviceType, QWidget* parent) {
    const std::optional<QString> path = AskSettingCsvPath(false, parent);
    if (!path || path->isEmpty()) return;
    const int device = ClampDeviceIndex(g_nSelectDevice);
    if (!ReadMeterSettingFile(files, deviceType, LocalPath(*path), device, parent)) return;
    const ReadTags tags = TagsOf(deviceType);
    g_nTagState[device][tags.main].store(3);
    g_nTagState[device][tags.feeder].store(3);
}
