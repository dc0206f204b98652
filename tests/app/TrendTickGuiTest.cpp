// The frame's trend tick: samples go to the recorder's worker, and a trend
// database that keeps failing is said once, not once per device and tick.
#include <gtest/gtest.h>

#include <QFile>

#include <filesystem>

#include "ShellTestSupport.h"
#include "app/AppGlobals.h"
#include "comm/CommObject.h"
#include "comm/ProtocolLog.h"
#include "trends/TrendDatabase.h"
#include "trends/TrendRecording.h"
#include "trends/WriteFailures.h"

namespace {

class TrendTick : public ::testing::Test, public ShellFixture {
protected:
    void SetUp() override {
        m_cwd = std::filesystem::current_path();
        std::filesystem::current_path(dir.path().toStdString());
        orvi::WriteFailures().Clear();
        ResetProtocolLogState();
    }
    void TearDown() override {
        ResetProtocolLogState();
        std::filesystem::current_path(m_cwd);
    }

    // One tick with both devices due; the worker is waited for.
    void Tick(CMainFrame& frame) {
        for (int d = 0; d < 2; ++d) g_LastTrendTime[d] = {};
        frame.OnTimer(TIMER_TREND);
        frame.TrendRecorder().WaitIdle();
    }
    std::filesystem::path m_cwd;
};

TEST_F(TrendTick, AFailingTrendDatabaseIsSaidOnceForAllDevicesUntilASampleIsWritten) {
    WriteConfig(configPath, {{"A", DEV_3600}, {"B", DEV_3600}});
    auto frame = MakeFrame();
    for (int d = 0; d < 2; ++d) frame->m_Device[d].nTrend = 1;
    // A file where the device folders belong: no database can be opened.
    std::filesystem::create_directory("Trend");
    for (const char* blocked : {"Trend/01", "Trend/02"}) QFile(blocked).open(QIODevice::WriteOnly);

    for (int i = 0; i < 6; ++i) Tick(*frame);
    frame->OnTimer(TIMER_TREND);  // shows what the last samples said
    const QStringList said = dialogs->MessageTexts();
    ASSERT_EQ(said.size(), 1) << "one box naming both devices: " << said.join(" | ").toStdString();
    EXPECT_TRUE(said[0].startsWith("에러발생 : SQLITE_CANTOPEN[14]")) << said[0].toStdString();
    EXPECT_TRUE(said[0].endsWith("\nThe same for device 2.")) << said[0].toStdString();
    for (const auto& m : dialogs->messages) EXPECT_FALSE(m.modal) << "a timer never opens a modal box";

    // Device A's folder comes back: its sample is written, B keeps quiet.
    std::filesystem::remove("Trend/01");
    dialogs->messages.clear();
    Tick(*frame);
    Tick(*frame);
    EXPECT_TRUE(dialogs->MessageTexts().isEmpty());
    EXPECT_TRUE(std::filesystem::is_directory("Trend/01"));
    // A fails again: said again, once.
    std::filesystem::remove_all("Trend/01");
    QFile("Trend/01").open(QIODevice::WriteOnly);
    for (int i = 0; i < 3; ++i) Tick(*frame);
    frame->OnTimer(TIMER_TREND);
    EXPECT_EQ(dialogs->MessageTexts().size(), 1);
}

TEST_F(TrendTick, AFailingProtocolLogIsSaidOnceUntilALineIsWritten) {
    WriteConfig(configPath, {{"A", DEV_3600}});
    auto frame = MakeFrame();
    CommObject comm;
    comm.m_nFileSave = 1;
    // A file where the log folder belongs: no line can be written.
    QFile("Log").open(QIODevice::WriteOnly);
    for (int i = 0; i < 5; ++i) WriteLogLine(comm, "Thread Start");
    frame->OnTimer(TIMER_TREND);
    frame->OnTimer(TIMER_TREND);
    QStringList said = dialogs->MessageTexts();
    ASSERT_EQ(said.size(), 1) << said.join(" | ").toStdString();
    EXPECT_TRUE(said[0].startsWith("The protocol log cannot be written")) << said[0].toStdString();
    EXPECT_FALSE(dialogs->messages[0].modal);

    // The folder comes back: lines are written again, and a new failure is said again.
    std::filesystem::remove("Log");
    WriteLogLine(comm, "Thread Start");
    EXPECT_EQ(ProtocolLogFileError(), 0);
    std::filesystem::remove_all("Log");
    QFile("Log").open(QIODevice::WriteOnly);
    WriteLogLine(comm, "Thread Start");
    dialogs->messages.clear();
    frame->OnTimer(TIMER_TREND);
    EXPECT_EQ(dialogs->MessageTexts().size(), 1);
}

}  // namespace
