#pragma once
// The tree's "Read Setting File" and "Write Setting File" of the motor monitors, for
// the selected device (g_nSelectDevice): a file dialog, then the setting file read
// into or written from the device's register image. Neither talks to the device.

class CMainFrame;
class QWidget;

void WriteMotorSettingFileCommand(CMainFrame* frame, QWidget* parent);
void ReadMotorSettingFileCommand(CMainFrame* frame, QWidget* parent);
