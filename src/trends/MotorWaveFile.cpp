/*
 * Stores a motor device's waveform registers as small binary files and reads such files back as
 * signed samples. SaveMotorWaveFiles goes through the write table and makes one file per entry;
 * BuildAlarmWavePath turns an alarm name into the path of one read-table entry, which
 * ReadMotorWaveFile then loads. The two tables are ordered differently, so an index into one must
 * not be used with the other. Both directions get the device folder from WaveFolderName and have
 * to keep the same naming, or saved files would not be found.
 */
#include "trends/MotorWaveFile.h"

#include <cerrno>
#include <cstdio>
#include <fstream>

#include "comm/DeviceState.h"
#include "platform/Clock.h"
#include "platform/DeviceText.h"
#include "platform/FileReplace.h"
#include "trends/WriteFailures.h"

namespace orvi {

// Folder, first register and register count. Neighbouring blocks often touch: 80000 + 32768 =
// 112768, where the next entry starts, so a changed count can run into the next block.
const MotorWaveKind kMotorWaveWriteKinds[MOTOR_WAVE_WRITE_KINDS] = {
    {"LowSpeed", 2300, 50},
    {"LowSpeedRMS", 2350, 50},
    {"HighSpeed_V1", 2400, 280},
    {"HighSpeed_V2", 2680, 280},
    {"HighSpeed_V3", 2960, 280},
    {"HighSpeed_I1", 3240, 280},
    {"HighSpeed_I2", 3520, 280},
    {"HighSpeed_I3", 3800, 280},
    {"V_Harmonics", 4080, 70},
    {"I_Harmonics", 4150, 70},
    {"LowSpeedFFT_Output", 10000, 16384},
    {"HighSpeedFFT_Output", 26384, 16384},
    {"RMS_Sample", 42768, 32768},
    {"LowSpeed_I1_Sample", 80000, 32768},
    {"HighSpeed_I1_Sample", 112768, 32768},
};

// The position is the kind number that callers pass, so reordering entries changes which file a
// caller gets. The source register is not used for reading and stays 0.
const MotorWaveKind kMotorWaveReadKinds[MOTOR_WAVE_READ_KINDS] = {
    {"LowSpeedFFT_Output", 0, 16384},
    {"HighSpeedFFT_Output", 0, 16384},
    {"LowSpeedFFT_Log", 0, 16384},
    {"HighSpeedFFT_Log", 0, 16384},
    {"LowSpeed", 0, 50},
    {"LowSpeedRMS", 0, 50},
    {"HighSpeed_V1", 0, 280},
    {"HighSpeed_V2", 0, 280},
    {"HighSpeed_V3", 0, 280},
    {"HighSpeed_I1", 0, 280},
    {"HighSpeed_I2", 0, 280},
    {"HighSpeed_I3", 0, 280},
    {"V_Harmonics", 0, 70},
    {"I_Harmonics", 0, 70},
};

std::string WaveFolderName(const std::string& deviceName) {
    std::string folder = DeviceTextToUtf8(deviceName);
    for (char& c : folder) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || u < 0x20 || u == 0x7F) c = '_';
    }
    // The prefix keeps these names from meaning the "Wave" folder itself or its parent: ".."
    // becomes "_..".
    if (folder.empty() || folder == "." || folder == "..") folder.insert(0, "_");
    return folder;
}

// One failed kind does not stop the others. Only the first failure is reported, and success is
// reported only when no kind failed, so a partly written set still counts as a failure.
int SaveMotorWaveFiles(int device, const std::string& deviceName, std::chrono::system_clock::time_point captureTime) {
    device = ClampDeviceIndex(device);
    const std::tm t = LocalTime(captureTime);
    char date[32];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
    char file[64];
    std::snprintf(file, sizeof file, "%s_%02d-%02d.dat", date, t.tm_hour, t.tm_min);

    const std::filesystem::path dateFolder = std::filesystem::path(WAVE_FOLDER) / WaveFolderName(deviceName) / date;
    int written = 0;
    int firstError = 0;
    std::filesystem::path firstFailed;
    std::vector<uint16_t> regs;
    std::string bytes;
    for (const MotorWaveKind& kind : kMotorWaveWriteKinds) {
        const auto folder = dateFolder / kind.szFolder;
        const auto path = folder / file;
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        regs.assign(static_cast<size_t>(kind.nSamples), 0);
        CopyRegisters(device, kind.nSourceRegister, kind.nSamples, regs.data());
        bytes.resize(regs.size() * 2);
        for (size_t k = 0; k < regs.size(); ++k) {
            // Low byte first, whatever the byte order of the machine: 0x1234 is stored as 0x34,
            // 0x12.
            bytes[2 * k] = static_cast<char>(regs[k] & 0xFF);
            bytes[2 * k + 1] = static_cast<char>(regs[k] >> 8);
        }
        // Through a temporary file and a rename: a reader sees the old file or
        // the whole new one, and a full disk leaves no short or empty file.
        errno = 0;
        // errno is cleared just before, so an old value cannot be reported as the cause. If the
        // write fails without setting it, EIO is used, because 0 would look like no error below.
        if (!ec && ReplaceFileContents(path.string(), bytes)) {
            ++written;
            continue;
        }
        if (firstError == 0) {
            firstError = ec ? ec.value() : (errno != 0 ? errno : EIO);
            firstFailed = ec ? folder : path;
        }
    }
    if (firstError != 0) {
        WriteFailures().Failed(WrittenFile::MotorWave, device, ErrnoCause(firstError),
                               "Wave file not written: " + firstFailed.generic_string() + ": " + ErrnoText(firstError));
    } else {
        WriteFailures().Succeeded(WrittenFile::MotorWave, device);
    }
    return written;
}

std::filesystem::path BuildAlarmWavePath(const std::string& deviceName, const std::string& alarmName, int kind) {
    const size_t underscore = alarmName.find('_');
    if (underscore == std::string::npos) return {};
    if (!IsSafeWaveName(alarmName)) return {};
    const std::string date = alarmName.substr(0, underscore);
    const std::filesystem::path deviceFolder = std::filesystem::path(WAVE_FOLDER) / WaveFolderName(deviceName);
    std::error_code ec;
    std::filesystem::create_directories(deviceFolder, ec);
    // An empty date, from a name starting with "_", has to be refused here: the path would
    // otherwise be the device folder itself, which exists.
    if (date.empty() || !std::filesystem::is_directory(deviceFolder / date, ec)) return {};
    if (kind < 0 || kind >= MOTOR_WAVE_READ_KINDS) return {};
    // For "2024-03-05_09-07" the date folder is "2024-03-05" and the file is
    // "2024-03-05_09-07.dat".
    return deviceFolder / date / kMotorWaveReadKinds[kind].szFolder / (alarmName + ".dat");
}

std::vector<int16_t> ReadMotorWaveFile(const std::filesystem::path& path, int kind) {
    if (path.empty() || kind < 0 || kind >= MOTOR_WAVE_READ_KINDS) return {};
    const size_t n = static_cast<size_t>(kMotorWaveReadKinds[kind].nSamples);
    std::vector<int16_t> samples(n, 0);
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector, while a short one gives the full count
    // with zeros at the end.
    if (!in) return {};
    std::vector<unsigned char> bytes(n * 2, 0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Counts whole samples only, so an odd last byte is dropped.
    const size_t got = static_cast<size_t>(in.gcount()) / 2;
    for (size_t k = 0; k < got; ++k)
        samples[k] = static_cast<int16_t>(static_cast<uint16_t>(bytes[2 * k] | (bytes[2 * k + 1] << 8)));
    return samples;
}

}  // namespace orvi
