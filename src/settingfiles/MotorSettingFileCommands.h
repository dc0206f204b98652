#pragma once
// The tree's "Read Setting File" and "Write Setting File" of the motor monitors, for
// the selected device (g_nSelectDevice): a file dialog, then the setting file read
// into or written from the device's register image. Neither talks to the device.

struct MotorSettingLists;
class QWidget;

void WriteMotorSettingFileCommand(const MotorSettingLists& lists, QWidget* parent);
void ReadMotorSettingFileCommand(const MotorSettingLists& lists, QWidget* parent);
