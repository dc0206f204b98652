#pragma once
// The CSV setting files of the meters (3500/3512, 3100, 3600) and the scratch
// records every read and save of such a file passes through. Qt-free: the caller
// shows "Create a file fails" when an operation reports that a file could not be
// created.
//
// Scratch records hold host-form words: a 32-bit field of the 3500 and 3100 blocks
// keeps its low half in its first word (the register image has the high half
// first); the 3600 records are the image's words unchanged.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "settings/FeederSettingRecords.h"
#include "settings/MainSetting3100.h"
#include "settings/SettingBlock3500.h"
#include "settings/SettingBlock3600.h"

namespace orvi {

inline constexpr const char* CREATE_FILE_FAILS_TEXT = "Create a file fails";

// No real setting file comes near this size; a larger "file" is refused unread.
constexpr std::size_t MAX_SETTING_FILE_BYTES = 1024 * 1024;

// What a reader did.
struct SettingFileResult {
    enum class Status {
        Loaded,        // the file was read and applied
        Created,       // there was no file: one was written from the defaults, which were applied
        CreateFailed,  // there was no file and none could be written; the defaults were applied
        Unreadable,    // a file is there but could not be read: nothing was changed
    };
    Status status = Status::Loaded;
    std::string reason;  // Unreadable: why

    // True when the file was read or written.
    explicit operator bool() const { return status == Status::Loaded || status == Status::Created; }
};

// The message for a setting file that is there but cannot be read.
std::string UnreadableSettingFileText(const std::string& path, const std::string& reason);

constexpr int INPUT_3500_WORDS = 30;
constexpr int FEEDER_3100_SETTING_REGS = 40;
constexpr int FEEDER_3100_SETTING_COUNT = 99;

using InputSetting3500Record = std::array<uint16_t, INPUT_3500_WORDS>;
using FeederSetting3100Block = std::array<uint16_t, FEEDER_3100_SETTING_REGS>;

// The next column of a CSV line: the text before the first "," (rest keeps what
// follows it), or all of rest when it holds no "," (rest becomes empty).
std::string NextCsvField(std::string& rest);

class CMeterSettingFiles {
public:
    // ---- 3500 and 3512 ----
    SettingBlock3500Main m_CsvMain3500{};
    InputSetting3500Record m_CsvInput3500{};
    std::array<FeederSetting3500Block, FEEDER_3500_SETTING_COUNT> m_CsvFeeder3500{};  // words 10-11 low half first

    // ---- 3100 ----
    MainSetting3100Record m_CsvMain3100{};
    InputSetting3100Record m_CsvInput3100{};
    std::array<FeederSetting3100Block, FEEDER_3100_SETTING_COUNT> m_CsvFeeder3100{};

    // ---- 3600 (image order) ----
    SettingBlock3600Main m_CsvMain3600{};
    SettingBlock3600Config m_CsvConfig3600{};
    std::array<FeederSetting3600Block, FEEDER_3600_SETTING_COUNT> m_CsvFeeder3600{};

    // Writers: false when the file could not be created (nothing written, the old
    // file, if any, untouched). The file is written beside the target and renamed
    // over it.
    bool WriteSettingFile3500(const std::string& path);
    bool WriteSettingFile3100(const std::string& path);
    bool WriteSettingFile3600(const std::string& path, int device);

    // Readers: reset the model's scratch records, read the file into them (a
    // missing file is written from the reset records), apply them to the device's
    // register image. The 3500/3512 and 3100 readers mark the device in
    // g_bSettingLoaded. A file that is there but cannot be read (no permission, a
    // folder, a read error, not a regular file, larger than MAX_SETTING_FILE_BYTES)
    // changes nothing: not the file, the scratch records, the image nor the mark.
    SettingFileResult ReadSettingFile3500(const std::string& path, int device);
    SettingFileResult ReadSettingFile3100(const std::string& path, int device);
    SettingFileResult ReadSettingFile3600(const std::string& path, int device);

    // Copy the scratch records into the device's register image (the 3500 and
    // 3100 records are left in image order).
    void ApplySettingFile3500(int device);
    void ApplySettingFile3100(int device);
    void ApplySettingFile3600(int device);

    // What a save puts into the scratch records. fromCache: the open settings
    // view's copy (SettingCache3500 / SettingCache3600Main+Config) in place of the
    // image's main block.
    void Fill3500FromDevice(int device, bool fromCache);
    void Fill3100FromDevice(int device);
    void Fill3600FromDevice(int device, bool fromCache);

    // The readers' starting values.
    void Reset3500();
    void Reset3100();
    void Reset3600();
};

}  // namespace orvi
