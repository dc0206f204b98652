#pragma once
// The meter setting-file commands of the device tree and the file dialog they
// share. The readers and save commands themselves are members of CMainFrame.

#include <QString>
#include <optional>

class CMainFrame;
class QWidget;

// The "DB Open" (save false) or "DB Write" (save true) dialog for a CSV setting
// file, starting in the current directory. Nothing on Cancel.
std::optional<QString> AskSettingCsvPath(bool save, QWidget* parent);

// Whether the view of that kind of the device is open while some child window is
// active.
bool IsDeviceViewOpen(CMainFrame* frame, int device, int kind);

// The tree's "Read Setting File (CSV)" of a meter type (DEV_3500, DEV_3512,
// DEV_3100, DEV_3600) for the selected device: asks for the file, reads it into the
// device's register image and raises the two reply tags of its settings pages.
void ReadSettingFileCommand(CMainFrame* frame, int deviceType, QWidget* parent);
