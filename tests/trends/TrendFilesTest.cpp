// Hourly trend text files and the motor waveform sample files.

#include <gtest/gtest.h>

#include "TrendTestSupport.h"
#include "trends/MotorWaveFile.h"
#include "trends/TrendTextFile.h"

using namespace orvi;
using namespace trendtest;

namespace {

using Texts = std::array<std::string, TREND_TEXT_FIELDS>;

// A name is the device index plus one, the panel, the date and the hour; minutes and seconds are
// dropped, so 09:41:07 goes to the "_09" file. The expected hours equal those passed to Utc, so
// local time must be UTC while this runs.
TEST_F(TempDirTest, TrendTextFileNamesPerDevicePanelAndHour) {
    // Panels 1 to 4 have files. Panels 0 and 5, just outside that range, give an empty path. Index
    // 199 shows that a device number may grow to three digits.
    const struct { int device; int panel; std::chrono::system_clock::time_point t; const char* name; } cases[] = {
        {4, 3, Utc(2024, 3, 15, 9, 41, 7), "Trend/05_Trend_03_20240315_09.txt"},
        {0, 1, Utc(2024, 12, 31, 23, 59, 59), "Trend/01_Trend_01_20241231_23.txt"},
        {199, 4, Utc(2025, 1, 1, 0, 0, 0), "Trend/200_Trend_04_20250101_00.txt"},
        {9, 2, Utc(2024, 7, 4, 10, 0, 2), "Trend/10_Trend_02_20240704_10.txt"},
        {0, 5, Utc(2024, 7, 4, 10, 0, 2), ""},
        {0, 0, Utc(2024, 7, 4, 10, 0, 2), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TrendTextFileName(c.device, c.panel, LocalTime(c.t)).generic_string(), c.name);
}

TEST_F(TempDirTest, TrendTextLinesAppendPerHourWithCrLf) {
    EXPECT_FALSE(AppendTrendTextLine(0, 1, LocalTime(m_now), Texts{}));  // no folder: nothing written
    std::filesystem::create_directory("Trend");

    // The three values fill the first fields and the rest stay empty, but each empty field keeps
    // its comma. The ten commas of a line let a reader find a column by position.
    const Texts three = {"231.52", "230.98", "0.00"};
    ASSERT_TRUE(AppendTrendTextLine(4, 3, LocalTime(Utc(2024, 3, 15, 9, 41, 7)), three));
    ASSERT_TRUE(AppendTrendTextLine(4, 3, LocalTime(Utc(2024, 3, 15, 9, 59, 59)), Texts{}));
    // 10:00:02 is in the next hour, so this line starts a second file and the first keeps its two
    // lines.
    ASSERT_TRUE(AppendTrendTextLine(4, 3, LocalTime(Utc(2024, 3, 15, 10, 0, 2)), Texts{}));
    EXPECT_EQ(ReadAll("Trend/05_Trend_03_20240315_09.txt"),
              "094107,231.52,230.98,0.00,,,,,,,\r\n"
              "095959,,,,,,,,,,\r\n");
    EXPECT_EQ(ReadAll("Trend/05_Trend_03_20240315_10.txt"), "100002,,,,,,,,,,\r\n");
    // Panel 7 has no file name, so the call reports failure although the folder now exists.
    EXPECT_FALSE(AppendTrendTextLine(4, 7, LocalTime(m_now), three));
}

// Fills device 0's registers with known patterns, so that a wave file can be compared byte for
// byte with the registers it was saved from. The tests save with SaveMotorWaveFiles, then find the
// files again through BuildAlarmWavePath and read them with ReadMotorWaveFile.
class MotorWaveTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        // The largest product, 4219 * 7 = 29533, fits a signed 16-bit value, so these samples read
        // back as positive numbers.
        for (int r = 2300; r < 4220; ++r) WriteRegister(0, r, static_cast<uint16_t>(r * 7));
        // The cast keeps the low 16 bits. Over 65536 registers in a row that gives each its own
        // value, so a file read from a shifted start can't match by chance. The same holds for the
        // factor 3 below.
        for (int r = 10000; r < 75536; ++r) WriteRegister(0, r, static_cast<uint16_t>(r ^ 0x5A5A));
        for (int r = 80000; r < 145536; ++r) WriteRegister(0, r, static_cast<uint16_t>(r * 3));
        // This must follow the loop, which would overwrite it. As a signed sample 0xFFFF is -1, so
        // it reveals a reader that treats samples as unsigned.
        WriteRegister(0, 2300, 0xFFFF);
    }
    // Builds the file content as two bytes per register, low byte first, so 0x1234 becomes 34 12.
    // It reads the registers as they are now, so the comparison must come before they change
    // again.
    static std::string Expected(int first, int count) {
        std::string bytes;
        for (int r = first; r < first + count; ++r) {
            const uint16_t v = ReadRegister(0, r);
            bytes += static_cast<char>(v & 0xFF);
            bytes += static_cast<char>(v >> 8);
        }
        return bytes;
    }
};

TEST_F(MotorWaveTest, SaveWritesFifteenRawSampleFiles) {
    ASSERT_EQ(SaveMotorWaveFiles(0, "Pump 1", Utc(2024, 3, 5, 9, 7, 42)), 15);
    const std::filesystem::path date = "Wave/Pump 1/2024-03-05";
    for (const MotorWaveKind& k : kMotorWaveWriteKinds) {
        // The file name stops at the minute; the 42 seconds of the save time don't appear.
        const auto file = date / k.szFolder / "2024-03-05_09-07.dat";
        ASSERT_TRUE(std::filesystem::is_regular_file(file)) << file;
        EXPECT_EQ(ReadAll(file), Expected(k.nSourceRegister, k.nSamples)) << k.szFolder;
    }
    // 50 samples of two bytes give 100 bytes; the high-speed file below holds 32768 samples in
    // 65536 bytes.
    EXPECT_EQ(std::filesystem::file_size(date / "LowSpeed/2024-03-05_09-07.dat"), 100u);
    EXPECT_EQ(std::filesystem::file_size(date / "HighSpeed_I1_Sample/2024-03-05_09-07.dat"), 65536u);
    EXPECT_EQ(ReadAll(date / "LowSpeed/2024-03-05_09-07.dat").substr(0, 2), std::string("\xFF\xFF", 2));
    const std::string last = ReadAll(date / "HighSpeed_I1_Sample/2024-03-05_09-07.dat");
    // The last sample comes from register 145535, the end of the filled range. 145535 * 3 is
    // 436605, whose low 16 bits are 43389, stored as 7D A9.
    EXPECT_EQ(static_cast<uint8_t>(last[65534]) | (static_cast<uint8_t>(last[65535]) << 8),
              static_cast<uint16_t>(145535 * 3));

    // A second save in the same minute replaces the files.
    WriteRegister(0, 2301, 0x1234);
    // 09:07:59 falls in the same minute as 09:07:42 and so gives the same names. Appending would
    // double the file's length, and keeping the old file would miss the new value of register
    // 2301.
    ASSERT_EQ(SaveMotorWaveFiles(0, "Pump 1", Utc(2024, 3, 5, 9, 7, 59)), 15);
    EXPECT_EQ(ReadAll(date / "LowSpeed/2024-03-05_09-07.dat"), Expected(2300, 50));
}

// Any device name gives one folder inside "Wave", and the alarm-wave charts
// find there what the saves wrote. Names are CP949 bytes.
TEST_F(MotorWaveTest, EveryDeviceNameGivesOneFolderInsideWave) {
    std::filesystem::create_directory("inner");
    // Working one folder down leaves the parent inside the test's own folder, so a name that
    // climbs out with ".." would show up in the checks on "../x" and "../Wave".
    std::filesystem::current_path("inner");
    const struct {
        std::string name;
        const char* folder;
    } cases[] = {
        {"", "_"},
        {".", "_."},
        {"..", "_.."},
        {"../x", ".._x"},
        {"Line 1/2", "Line 1_2"},
        {"..\\x", ".._x"},
        {"bad\nname", "bad_name"},
        {"\xC6\xDF\xC7\xC1 1 ", "\xED\x8E\x8C\xED\x94\x84 1 "},  // "펌프 1 " with its trailing blank
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        // Separators and control characters become "_", and a name that is empty, "." or ".." gets
        // "_" in front, so the result is a single path component. CP949 names come out as UTF-8,
        // with the trailing blank kept.
        EXPECT_EQ(WaveFolderName(c.name), c.folder);
        ASSERT_EQ(SaveMotorWaveFiles(0, c.name, Utc(2024, 3, 5, 9, 7, 0)), 15);
        const std::filesystem::path file = std::filesystem::path("Wave") / c.folder / "2024-03-05/LowSpeed/2024-03-05_09-07.dat";
        EXPECT_TRUE(std::filesystem::is_regular_file(file)) << file;
        // Reading has to turn the device name into the same folder as saving does, or the charts
        // would look in the wrong place. Kind 4 is the LowSpeed file.
        EXPECT_EQ(BuildAlarmWavePath(c.name, "2024-03-05_09-07", 4), file);
    }
    std::vector<std::string> inWave;
    for (const auto& entry : std::filesystem::directory_iterator("Wave")) inWave.push_back(entry.path().filename().string());
    EXPECT_EQ(inWave.size(), std::size(cases) - 1) << "\"../x\" and \"..\\x\" share a folder";
    EXPECT_FALSE(std::filesystem::exists("../x"));
    EXPECT_FALSE(std::filesystem::exists("../Wave"));
}

TEST_F(MotorWaveTest, AlarmFilesAreFoundAndReadAsSignedSamples) {
    ASSERT_EQ(SaveMotorWaveFiles(0, "M1", Utc(2024, 3, 5, 9, 7, 0)), 15);
    const auto lowSpeed = BuildAlarmWavePath("M1", "2024-03-05_09-07", 4);
    EXPECT_EQ(lowSpeed.generic_string(), "Wave/M1/2024-03-05/LowSpeed/2024-03-05_09-07.dat");
    const auto samples = ReadMotorWaveFile(lowSpeed, 4);
    ASSERT_EQ(samples.size(), 50u);
    EXPECT_EQ(samples[0], -1);
    // Register 2301 holds 2301 * 7 = 16107, so the samples follow the registers in order.
    EXPECT_EQ(samples[1], static_cast<int16_t>(2301 * 7));

    // A short file gives the stored samples and zeros up to the kind's count.
    const auto v1 = BuildAlarmWavePath("M1", "2024-03-05_09-07", 6);
    // 100 bytes leave 50 of this kind's 280 samples. Sample 49 comes from register 2449, so the
    // file starts at register 2400.
    std::filesystem::resize_file(v1, 100);
    const auto short_ = ReadMotorWaveFile(v1, 6);
    ASSERT_EQ(short_.size(), 280u);
    EXPECT_EQ(short_[49], static_cast<int16_t>(2449 * 7));
    EXPECT_EQ(short_[50], 0);
    EXPECT_EQ(short_[279], 0);
    // A missing file gives an empty list, not 280 zeros, so a caller can tell it from a flat
    // signal.
    EXPECT_TRUE(ReadMotorWaveFile("Wave/M1/missing.dat", 6).empty());

    EXPECT_TRUE(BuildAlarmWavePath("M1", "2024-03-05_09-07", 14).empty());
    // This text has the required "_" but no usable date before it, so it gives an empty path too.
    EXPECT_TRUE(BuildAlarmWavePath("M1", "../../x_y", 4).empty());
    // No date folder: nothing to read, but Wave and the device folder exist.
    EXPECT_TRUE(BuildAlarmWavePath("M2", "2024-03-06_10-00", 4).empty());
    EXPECT_TRUE(std::filesystem::is_directory("Wave/M2"));
    // A name without "_" creates nothing.
    EXPECT_TRUE(BuildAlarmWavePath("M3", "20240306", 4).empty());
    // The text is checked before any folder is made, which is why M2 above has a folder and M3 has
    // none.
    EXPECT_FALSE(std::filesystem::exists("Wave/M3"));
}

}  // namespace
