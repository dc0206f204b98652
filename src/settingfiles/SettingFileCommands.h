#pragma once
// The meter setting-file commands of the device tree and the file dialog they
// share. The main frame's readers and save commands (src/shell) build on them.

#include <QString>
#include <functional>
#include <optional>
#include <string>

class QWidget;

// The "DB Open" (save false) or "DB Write" (save true) dialog for a CSV setting
// file, starting in the current directory. Nothing on Cancel.
std::optional<QString> AskSettingCsvPath(bool save, QWidget* parent);

// The frame's answer to "is some child window active?". The main frame sets it when
// it creates its child-window area; unset, no child window counts as active.
void SetChildWindowActiveQuery(std::function<bool()> query);

// A chosen path without its trailing white space; nothing on Cancel or when that
// leaves it empty.
std::optional<std::string> TrimmedChosenPath(const std::optional<QString>& chosen);

// Whether the view of that kind of the device is open while some child window is
// active.
bool IsDeviceViewOpen(int device, int kind);

namespace orvi {
class CMeterSettingFiles;
}
// Runs the reader of a meter type (DEV_3500, DEV_3512, DEV_3100, DEV_3600) and says
// what went wrong: "Create a file fails" when a missing file could not be created,
// the unreadable-file message (nothing changed) when the file is there but cannot
// be read. True when the device's image was loaded (from the file or the defaults).
bool ReadMeterSettingFile(orvi::CMeterSettingFiles& files, int deviceType, const std::string& path, int device,
                          QWidget* parent);

// The tree's "Read Setting File (CSV)" of a meter type (DEV_3500, DEV_3512,
// DEV_3100, DEV_3600) for the selected device: asks for the file, reads it into the
// device's register image and raises the two reply tags of its settings pages
// (not when the file could not be read).
void ReadSettingFileCommand(orvi::CMeterSettingFiles& files, int deviceType, QWidget* parent);
