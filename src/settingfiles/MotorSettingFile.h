#pragma once
// The setting file of the motor monitors: 94 lines "group,key,value" (CR LF) with
// the protection settings (lines 0-35), the 52 diagnostic parameters (36-87) and
// part of the communication settings (88-93) of a device's register image. The
// reader goes by line position alone; group and key are not checked. Numbers are
// written and read in the C locale.

#include <string>
#include <string_view>
#include <vector>

constexpr int MOTOR_SETTING_FILE_LINES = 94;
constexpr int MOTOR_SETTING_FILE_MAX_LINES = 1001;  // lines read at most

// The main frame's choice texts that the file uses.
struct MotorSettingLists {
    std::vector<std::string> frequency;
    std::vector<std::string> tcc;
    std::vector<std::string> resetType;
    std::vector<std::string> enable;
    std::vector<std::string> baudrate;
};

// The index of text in list, compared whole and in capitals; 0 when none matches
// or the list is empty.
int FindOptionIndex(std::string_view text, const std::vector<std::string>& list);

// The file's text for device's settings.
std::string MotorSettingFileText(int device, const MotorSettingLists& lists);
// Loads a file's text into device's image: the settings of the lines present
// replace those of the image, the three blocks are stored and the reply tags 3, 23
// and 30 are raised.
void LoadMotorSettingText(int device, std::string_view text, const MotorSettingLists& lists);

// Writes the file through a temporary file beside path; false (the old file kept)
// when it cannot be written.
bool WriteMotorSettingFile(const std::string& path, int device, const MotorSettingLists& lists);
// Reads the file into the image; false, nothing changed, when it cannot be opened.
bool ReadMotorSettingFile(const std::string& path, int device, const MotorSettingLists& lists);
