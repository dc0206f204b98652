#include "settingfiles/MotorSettingFileCommands.h"

#include <optional>

#include "app/AppGlobals.h"
#include "comm/Defs.h"
#include "platform/DialogLayer.h"
#include "settingfiles/MotorSettingFile.h"
#include "settingfiles/SettingFileCommands.h"

namespace {

// The chosen path without trailing white space; nothing on Cancel or an empty path.
std::optional<std::string> AskPath(bool save, QWidget* parent) {
    return TrimmedChosenPath(
        orvi::AskFileInCurrentFolder(save, save ? "Setting File Write" : "Setting File Open", "csv", true, parent));
}

}  // namespace

void WriteMotorSettingFileCommand(const MotorSettingLists& lists, QWidget* parent) {
    const int device = ClampDeviceIndex(g_nSelectDevice);
    const std::optional<std::string> path = AskPath(true, parent);
    if (!path) return;
    if (!WriteMotorSettingFile(*path, device, lists)) orvi::ShowMessage("Create a file fails.!", parent);
}

void ReadMotorSettingFileCommand(const MotorSettingLists& lists, QWidget* parent) {
    const int device = ClampDeviceIndex(g_nSelectDevice);
    const std::optional<std::string> path = AskPath(false, parent);
    if (!path) return;
    if (!ReadMotorSettingFile(*path, device, lists)) orvi::ShowMessage("File Open Error.!", parent);
}
