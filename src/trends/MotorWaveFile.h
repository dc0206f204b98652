#pragma once
// Motor waveform sample files: headerless files of raw 16-bit samples (low byte
// first), one per kind of capture and capture minute, under
// "Wave/<device name>/<YYYY-MM-DD>/<kind>/<YYYY-MM-DD>_<HH>-<MM>.dat" in the current
// directory.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileNames.h"

namespace orvi {

constexpr const char* WAVE_FOLDER = "Wave";
constexpr int TIMER_WAVE_SAVE_ID = 21001;

struct MotorWaveKind {
    const char* szFolder;
    int nSourceRegister;  // writer kinds only
    int nSamples;
};

// The fifteen kinds the writer stores, in writing order.
constexpr int MOTOR_WAVE_WRITE_KINDS = 15;
extern const MotorWaveKind kMotorWaveWriteKinds[MOTOR_WAVE_WRITE_KINDS];
// The fourteen kinds the alarm-wave charts read, by chart index.
constexpr int MOTOR_WAVE_READ_KINDS = 14;
extern const MotorWaveKind kMotorWaveReadKinds[MOTOR_WAVE_READ_KINDS];


// The folder under "Wave" of a device: its name (CP949 bytes) decoded, with
// '/', '\\' and control characters as '_', and "_" put before a name that is
// empty, "." or "..", so that it is always one folder inside "Wave".
std::string WaveFolderName(const std::string& deviceName);

// Writes the fifteen files of the device from its slot of the register image,
// named by the local time of captureTime (seconds unused); an existing file of the
// same minute is replaced, each through a temporary file and a rename, so no
// file is ever left short or empty. Folders are created as needed, the
// device's under WaveFolderName. Failures go to
// WriteFailures() (said once per device and cause until a save succeeds).
// Returns the number of files written.
int SaveMotorWaveFiles(int device, const std::string& deviceName, std::chrono::system_clock::time_point captureTime);

// The file of reader kind k for the alarm name ("2024-03-05_09-07") of a device:
// empty when the name has no "_", is not a safe name, the date folder does not
// exist or k is outside 0..13. Creates "Wave" and the device folder
// (WaveFolderName) when missing, unless the alarm name has no "_".
std::filesystem::path BuildAlarmWavePath(const std::string& deviceName, const std::string& alarmName, int kind);

// Exactly N samples of reader kind k (signed), read from the file; a short or
// missing file leaves the rest 0. Empty for a kind outside 0..13 or an empty path.
std::vector<int16_t> ReadMotorWaveFile(const std::filesystem::path& path, int kind);

}  // namespace orvi
