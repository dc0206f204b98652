// A full disk, on a small tmpfs of the test's own: every file kind the program
// keeps on its own is left whole (no partial trend text line, no short or empty
// wave file, no partial trend sample), each failure is said once per device and
// cause, and writing resumes when space returns. Also: trend samples are copies
// taken on the tick and written by the recorder's worker.

#include <gtest/gtest.h>

#include <filesystem>

#include "support/SmallTmpfs.h"
#include "TrendTestSupport.h"
#include "trends/MotorWaveFile.h"
#include "trends/TrendRecording.h"
#include "trends/TrendTextFile.h"
#include "trends/WriteFailures.h"

using namespace orvi;
using namespace trendtest;
namespace fs = std::filesystem;

namespace {

using Texts = std::array<std::string, TREND_TEXT_FIELDS>;

class FullDiskTest : public TempDirTest {
protected:
    // Moves into the tmpfs (inside the child only).
    void Enter(const std::string& folder) {
        fs::current_path(folder);
        WriteFailures().Clear();
    }
    static std::vector<std::string> Messages() { return WriteFailures().TakeMessages(); }
    static void Free() { fs::remove("filler"); }
};

TEST_F(FullDiskTest, TrendTextLinesStayWholeAndTheFailureIsSaidOnceUntilALineIsWritten) {
    std::string folder;
    ORVI_RUN_ON_SMALL_TMPFS(128, folder);
    Enter(folder);
    fs::create_directory("Trend");
    const std::tm t = LocalTime(Utc(2024, 3, 15, 9, 41, 7));
    Texts texts;
    texts.fill("12345.67");
    const std::string line = TrendTextLine(t, texts);
    const fs::path file = TrendTextFileName(4, 3, t);

    for (int i = 0; i < 5; ++i) ASSERT_TRUE(AppendTrendTextLine(4, 3, t, texts));
    ASSERT_GT(orvi::test::FillDisk("filler"), 0u);
    // The lines still fit the file's last page; the one that crosses it fails, and so do all later ones.
    int written = 5, failed = 0;
    for (int i = 0; i < 100; ++i) {
        if (AppendTrendTextLine(4, 3, t, texts)) {
            ASSERT_EQ(failed, 0) << "a line was written after one had failed";
            ++written;
        } else {
            ++failed;
        }
    }
    ASSERT_GT(failed, 0);
    std::string whole;
    for (int i = 0; i < written; ++i) whole += line;
    EXPECT_EQ(ReadAll(file), whole) << "only whole lines";
    const auto said = Messages();
    ASSERT_EQ(said.size(), 1u) << "one message for " << failed << " failed lines";
    EXPECT_EQ(said[0], "Trend text file not written: Trend/05_Trend_03_20240315_09.txt: No space left on device");

    // Space returns: the next line is written; when the disk fills again it is said again.
    Free();
    ASSERT_TRUE(AppendTrendTextLine(4, 3, t, texts));
    EXPECT_EQ(ReadAll(file), whole + line);
    EXPECT_TRUE(Messages().empty());
    orvi::test::FillDisk("filler");
    bool failedAgain = false;
    for (int i = 0; i < 100 && !failedAgain; ++i) failedAgain = !AppendTrendTextLine(4, 3, t, texts);
    ASSERT_TRUE(failedAgain);
    EXPECT_EQ(Messages().size(), 1u);
    EXPECT_EQ(ReadAll(file).size() % line.size(), 0u);
}

// Two hundred devices on a full disk: one message per file kind and cause that
// lists the devices, not one per device; a device is said again only after it
// wrote again.
TEST_F(FullDiskTest, ManyDevicesOnAFullDiskShareOneMessagePerCause) {
    std::string folder;
    ORVI_RUN_ON_SMALL_TMPFS(4096, folder);  // room for a page of every device's file
    Enter(folder);
    fs::create_directory("Trend");
    const std::tm t = LocalTime(Utc(2024, 3, 15, 9, 41, 7));
    Texts texts;
    texts.fill("12345.67");
    ASSERT_GT(orvi::test::FillDisk("filler"), 0u);

    std::string others;
    for (int d = 1; d < MAX_DEVICE; ++d) others += (d > 1 ? ", " : "") + std::to_string(d + 1);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        for (int tick = 0; tick < 3; ++tick)
            for (int d = 0; d < MAX_DEVICE; ++d) EXPECT_FALSE(AppendTrendTextLine(d, 1, t, texts)) << d;
        EXPECT_EQ(SaveMotorWaveFiles(0, "M1", Utc(2024, 3, 5, 9, 7, 0)), 0);
        EXPECT_EQ(Messages(), (std::vector<std::string>{
                                  "Trend text file not written: Trend/01_Trend_01_20240315_09.txt: No space left on device"
                                  "\nThe same for devices " + others + ".",
                                  "Wave file not written: Wave/M1/2024-03-05/LowSpeed/2024-03-05_09-07.dat: No space left on device"}));
        // One device writes again and fails again: said for it alone; the others stay said.
        Free();
        ASSERT_TRUE(AppendTrendTextLine(0, 1, t, texts));
        orvi::test::FillDisk("filler");
        bool failed = false;  // the file's last page may still take a few lines
        for (int i = 0; i < 200 && !failed; ++i) failed = !AppendTrendTextLine(0, 1, t, texts);
        ASSERT_TRUE(failed);
        for (int d = 1; d < MAX_DEVICE; ++d) EXPECT_FALSE(AppendTrendTextLine(d, 1, t, texts)) << d;
        EXPECT_EQ(Messages(), std::vector<std::string>{
                                  "Trend text file not written: Trend/01_Trend_01_20240315_09.txt: No space left on device"});
        // Every device writes again: the next full disk is said again.
        Free();
        for (int d = 0; d < MAX_DEVICE; ++d) ASSERT_TRUE(AppendTrendTextLine(d, 1, t, texts)) << d;
        ASSERT_TRUE(SaveMotorWaveFiles(0, "M1", Utc(2024, 3, 5, 9, 7, 0)) == 15);
        fs::remove_all("Trend");
        fs::remove_all("Wave");
        fs::create_directory("Trend");
        orvi::test::FillDisk("filler");
    }
}

// Every wave file of the minute that exists holds all its samples: either the
// registers given or, for a file kept from an earlier save, the earlier ones.
void ExpectWholeWaveFiles(const std::string& minute, int firstValue, int earlierValue) {
    for (const MotorWaveKind& kind : kMotorWaveWriteKinds) {
        const fs::path p = fs::path("Wave/M1/2024-03-05") / kind.szFolder / (minute + ".dat");
        for (const auto& entry : fs::directory_iterator(p.parent_path()))
            EXPECT_NE(entry.path().filename().string()[0], '.') << "temporary file left: " << entry.path();
        if (!fs::exists(p)) continue;
        ASSERT_EQ(fs::file_size(p), static_cast<uintmax_t>(2 * kind.nSamples)) << p << ": short or empty file";
        const std::string bytes = ReadAll(p);
        const int v = static_cast<unsigned char>(bytes[0]) | (static_cast<unsigned char>(bytes[1]) << 8);
        EXPECT_TRUE(v == firstValue || v == earlierValue) << p;
    }
}

void FillWaveRegisters(uint16_t value) {
    for (const MotorWaveKind& kind : kMotorWaveWriteKinds)
        for (int r = kind.nSourceRegister; r < kind.nSourceRegister + kind.nSamples; ++r) WriteRegister(0, r, value);
}

TEST_F(FullDiskTest, WaveFilesAreNeverLeftShortOrEmptyAndTheFailureIsSaidOnce) {
    std::string folder;
    ORVI_RUN_ON_SMALL_TMPFS(640, folder);
    Enter(folder);
    FillWaveRegisters(0x1111);
    ASSERT_EQ(SaveMotorWaveFiles(0, "M1", Utc(2024, 3, 5, 9, 7, 0)), 15);
    ExpectWholeWaveFiles("2024-03-05_09-07", 0x1111, 0x1111);
    // The disk fills: a second save of the same minute and a save of a new one.
    ASSERT_GT(orvi::test::FillDisk("filler"), 0u);
    FillWaveRegisters(0x2222);
    EXPECT_LT(SaveMotorWaveFiles(0, "M1", Utc(2024, 3, 5, 9, 7, 30)), 15);
    EXPECT_LT(SaveMotorWaveFiles(0, "M1", Utc(2024, 3, 5, 9, 8, 0)), 15);
    ExpectWholeWaveFiles("2024-03-05_09-07", 0x2222, 0x1111);  // old file kept where the new one failed
    ExpectWholeWaveFiles("2024-03-05_09-08", 0x2222, 0x2222);
    // A reader of a kept file sees the earlier capture, not a flat line.
    const auto kept = ReadMotorWaveFile(
        BuildAlarmWavePath("M1", "2024-03-05_09-07", 1 /* HighSpeedFFT_Output */), 1);
    ASSERT_EQ(kept.size(), 16384u);
    EXPECT_TRUE(kept.front() == 0x1111 || kept.front() == 0x2222);
    EXPECT_EQ(kept.front(), kept.back());
    const auto said = Messages();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("Wave file not written: Wave/M1/2024-03-05/"), std::string::npos) << said[0];
    EXPECT_NE(said[0].find("No space left on device"), std::string::npos) << said[0];

    // Space returns: the next save writes all fifteen files and says nothing.
    Free();
    EXPECT_EQ(SaveMotorWaveFiles(0, "M1", Utc(2024, 3, 5, 9, 8, 0)), 15);
    ExpectWholeWaveFiles("2024-03-05_09-08", 0x2222, 0x2222);
    EXPECT_TRUE(Messages().empty());
}

int RowsIn(const fs::path& file) {
    TrendDatabase db;
    db.Open(file, 1000, SqliteDb::Mode::ReadOnly);
    return static_cast<int>(db.Db().QueryInt("select count(*) from Trend"));
}

TEST_F(FullDiskTest, TrendSamplesAreWholeOrNotAtAllAndTheFailureIsSaidOnceForBothDevices) {
    std::string folder;
    ORVI_RUN_ON_SMALL_TMPFS(512, folder);
    Enter(folder);
    const auto t = Utc(2024, 5, 9, 7, 6, 5);
    {
        TrendRecorder recorder;
        // Two meters with 54 feeders: 55 rows a sample.
        for (int d : {0, 1}) ASSERT_TRUE(recorder.Post(TakeTrendSample(d, DEV_3500, 54, t)));
        recorder.WaitIdle();
        ASSERT_TRUE(Messages().empty());
        ASSERT_GT(orvi::test::FillDisk("filler"), 0u);
        // Samples until the month files cannot take one more.
        for (int i = 1; i <= 40; ++i)
            for (int d : {0, 1}) recorder.Post(TakeTrendSample(d, DEV_3500, 54, t + std::chrono::seconds(5 * i)));
        recorder.WaitIdle();
    }
    const auto said = Messages();
    ASSERT_EQ(said.size(), 1u) << "one message for the cause, naming both devices";
    EXPECT_EQ(said[0].rfind("에러발생 : SQLITE_FULL[13]: ", 0), 0u) << said[0];
    EXPECT_TRUE(said[0].ends_with("\nThe same for device 2.")) << said[0];
    for (int d : {0, 1}) EXPECT_EQ(RowsIn(TrendDatabase::MonthFile(d, 2024, 5)) % 55, 0) << "a partial sample";

    // Space returns: the next samples are written; a full disk afterwards is said again.
    Free();
    TrendRecorder recorder;
    const int before = RowsIn(TrendDatabase::MonthFile(0, 2024, 5));
    for (int d : {0, 1}) recorder.Post(TakeTrendSample(d, DEV_3500, 54, t + std::chrono::seconds(500)));
    recorder.WaitIdle();
    EXPECT_EQ(RowsIn(TrendDatabase::MonthFile(0, 2024, 5)), before + 55);
    EXPECT_TRUE(Messages().empty());
    orvi::test::FillDisk("filler");
    for (int i = 0; i < 40; ++i) recorder.Post(TakeTrendSample(0, DEV_3500, 54, t + std::chrono::seconds(600 + i)));
    recorder.WaitIdle();
    EXPECT_EQ(Messages().size(), 1u);
}

TEST_F(TempDirTest, ASampleHoldsTheRegistersOfItsTickWhateverComesLater) {
    WriteRegister(2, 0, 7);  // the 3600's first input column
    TrendTickSample sample = TakeTrendSample(2, DEV_3600, 0, Utc(2024, 5, 1, 0, 0, 5));
    WriteRegister(2, 0, 9);
    {
        TrendRecorder recorder;
        ASSERT_TRUE(recorder.Post(std::move(sample)));
    }  // the recorder writes what is queued before it goes
    TrendDatabase db;
    db.Open(TrendDatabase::MonthFile(2, 2024, 5));
    const auto rows = db.SelectRows(0, 0, 99999999);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].strData[0], "7");
}

TEST_F(TempDirTest, AFullQueueDropsTheSampleAndSaysSo) {
    WriteFailures().Clear();
    // The worker is held by a lock on the month file until the queue has overflowed.
    fs::create_directories("Trend/01");
    SqliteDb holder;
    holder.Open("Trend/01/2405.db", 1000);
    holder.Exec("begin exclusive");
    TrendRecorder recorder({5000}, 2);
    const auto t = Utc(2024, 5, 1, 0, 0, 5);
    int accepted = 0;
    for (int i = 0; i < 6; ++i) accepted += recorder.Post(TakeTrendSample(0, DEV_3600, 0, t)) ? 1 : 0;
    EXPECT_LE(accepted, 3);  // one being written, two queued
    holder.Exec("rollback");
    recorder.WaitIdle();
    const auto said = WriteFailures().TakeMessages();
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said[0], "에러발생 : trend samples are dropped: the trend database does not keep up");
}

}  // namespace
