/*
 * Checks what the protocol log writes to a device's daily file and what it hands to the viewer
 * feed, up to a file system with no room left. The fixture puts the viewer on device 2 with file
 * saving on; a test then calls WriteLogLine or LogFrame, empties the feed with DrainViewerLines
 * and compares the file's exact contents. Monitor settings and the feed are shared by the whole
 * process, so they are reset around each test.
 */
#include "comm/ProtocolLog.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/wait.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FrameTestSupport.h"

namespace {

// Keeps the order of the feed. A line filed under a wrong device fails the calling test without
// stopping it.
std::vector<std::string> Texts(const std::vector<ViewerLine>& lines, int device) {
    std::vector<std::string> out;
    for (const auto& l : lines) {
        EXPECT_EQ(l.device, device);
        out.push_back(l.text);
    }
    return out;
}

// Builds the expected dump of bytes whose values equal their positions; from is the first byte and
// to is one past the last. With "TX :", 28 and 30 it gives "TX : 1c 1d", where the space after the
// colon comes from the format, not the prefix.
std::string HexLine(const char* prefix, int from, int to) {
    std::string s = prefix;
    char b[8];
    for (int i = from; i < to; ++i) {
        std::snprintf(b, sizeof b, " %02x", i);
        s += b;
    }
    return s;
}

class ProtocolLogTest : public ScratchDirTest {
protected:
    // Lines left over from an earlier test are drained here, so the first drain in a test returns
    // only what that test produced.
    void SetUp() override {
        ScratchDirTest::SetUp();
        DrainViewerLines();
        Monitor(2, 1, 1);
        m_comm.m_nDevice = 2;
        m_comm.m_nFileSave = 1;
    }
    void TearDown() override {
        Monitor(-1, 0, 0);
        DrainViewerLines();
        ScratchDirTest::TearDown();
    }
    static void Monitor(int device, int visible, int display) {
        g_nMonitorDevice = device;
        g_bComViewVisible = visible;
        g_bComViewDisplay = display;
    }

    CommObject m_comm;
    // Device index 2 gives 03 in the name: the file counts devices from one.
    const std::string m_logPath = "Log/03_Log_20240115.txt";
};

}  // namespace

TEST_F(ProtocolLogTest, WriteLogLineAppendsStampedLinesToTheDailyFile) {
    ASSERT_FALSE(std::filesystem::exists("Log"));
    WriteLogLine(m_comm, "Thread Start");
    WriteLogLine(m_comm, "2 isValidateOK_WORD 실패");
    EXPECT_EQ(ReadFile(m_logPath), "14:03:07 - Thread Start\r\n14:03:07 - 2 isValidateOK_WORD 실패\r\n");

    // Two refusals are tried one at a time: saving switched off, then device number 200 with
    // saving back on. The directory must still hold a single file, so neither may create one under
    // another name.
    m_comm.m_nFileSave = 0;
    WriteLogLine(m_comm, "not written");
    m_comm.m_nFileSave = 1;
    m_comm.m_nDevice = 200;
    WriteLogLine(m_comm, "not written");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("Log"), std::filesystem::directory_iterator()), 1);
    EXPECT_EQ(ReadFile(m_logPath).find("not written"), std::string::npos);
}

TEST_F(ProtocolLogTest, FramesSplitIntoHexLines) {
    struct Case {
        const char* name;
        int code;
        int length;
        std::vector<std::string> lines;
    };
    // A sent frame breaks after byte 28 and again after 18 more, so 50 bytes give 28, 18 and 4. A
    // received frame breaks every 20 bytes, so 45 give 20, 20 and 5.
    const std::vector<Case> cases = {
        {"tx 30", LOG_TX, 30, {HexLine("TX :", 0, 28), HexLine("TX :", 28, 30)}},
        {"tx 50", LOG_TX, 50, {HexLine("TX :", 0, 28), HexLine("TX :", 28, 46), HexLine("TX :", 46, 50)}},
        {"rx 45", LOG_RX, 45, {HexLine("RX :", 0, 20), HexLine("RX :", 20, 40), HexLine("RX :", 40, 45)}},
    };
    std::vector<uint8_t> bytes(64);
    for (int i = 0; i < 64; ++i) bytes[i] = static_cast<uint8_t>(i);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all("Log");
        LogFrame(m_comm, bytes.data(), c.length, c.code);

        std::vector<std::string> feed = c.lines;
        feed.push_back("");
        EXPECT_EQ(Texts(DrainViewerLines(), 2), feed);
        std::string file;
        for (const auto& l : c.lines) file += "14:03:07 - " + l + "\r\n";
        EXPECT_EQ(ReadFile(m_logPath), file);
    }
}

TEST_F(ProtocolLogTest, MonitoredAnswerShowsOneLineThenAnEmptyOne) {
    const uint8_t answer[] = {0x01, 0x03, 0x02, 0x00, 0x2A, 0x39, 0x99};
    m_comm.m_nFileSave = 0;
    LogFrame(m_comm, answer, 7, LOG_RX);
    EXPECT_EQ(Texts(DrainViewerLines(), 2), (std::vector<std::string>{"RX : 01 03 02 00 2a 39 99", ""}));
    EXPECT_FALSE(std::filesystem::exists("Log"));  // FileSaveFlag 0 writes no file
}

TEST_F(ProtocolLogTest, NothingReachesTheFeedUnlessShown) {
    struct Case {
        const char* name;
        int device, visible, display;
    };
    // Each row spoils the fixture's state (device 2, visible, displayed) in one respect, so each
    // condition alone must keep the feed empty.
    const Case cases[] = {
        {"other device", 1, 1, 1},
        {"viewer hidden", 2, 0, 1},
        {"display stopped", 2, 1, 0},
        {"nothing chosen", -1, 1, 1},
    };
    const uint8_t tx[] = {0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0A};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all("Log");
        Monitor(c.device, c.visible, c.display);
        LogFrame(m_comm, tx, 8, LOG_TX);
        LogFrame(m_comm, nullptr, 0, LOG_TRY_CONNECT);
        EXPECT_TRUE(DrainViewerLines().empty());
        EXPECT_EQ(ReadFile(m_logPath), "14:03:07 - TX : 01 03 00 00 00 01 84 0a\r\n");
    }
}

// Saving stays on here, so a missing Log directory shows that milestones skip the file. Each text
// is followed by one empty line and code 4 adds neither, so three texts make six entries.
TEST_F(ProtocolLogTest, MilestonesGoToTheViewerOnly) {
    LogFrame(m_comm, nullptr, 0, LOG_TRY_CONNECT);
    LogFrame(m_comm, nullptr, 0, LOG_SEQ_ERROR, -1, 5);
    LogFrame(m_comm, nullptr, 0, 4);  // no text of its own
    LogFrame(m_comm, nullptr, 0, LOG_TIMEOUTS_FAIL);
    EXPECT_EQ(Texts(DrainViewerLines(), 2),
              (std::vector<std::string>{"Try Connect", "", "Seq Error   send Seq : -1, recv Seq : 5", "",
                                        "SetCommTimeouts fail", ""}));
    EXPECT_FALSE(std::filesystem::exists("Log"));
}

// The feed holds 2000 lines: of 0 to 2499 the first 500 are dropped, which leaves 500 as the
// oldest.
TEST_F(ProtocolLogTest, FeedKeepsTheNewestLinesWhenNobodyDrains) {
    for (int i = 0; i < 2500; ++i) PushViewerLine(2, std::to_string(i));
    const auto lines = DrainViewerLines();
    ASSERT_EQ(lines.size(), 2000u);
    EXPECT_EQ(lines.front().text, "500");
    EXPECT_EQ(lines.back().text, "2499");
    EXPECT_TRUE(DrainViewerLines().empty());
}

namespace {

// In a child with its own mount namespace: a 64 KiB tmpfs as the current
// directory, filled up while the log is written. Returns 0 when every check held,
// 77 when no tmpfs could be mounted, else the number of the failed check.
int FullDiskChild() {
    // A mount namespace of its own and the private remount of / keep the tmpfs from spreading to
    // the parent's mounts.
    const char* dir = std::getenv("ORVI_FULL_DISK_DIR");
    if (dir == nullptr || ::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", dir, "tmpfs", 0, "size=64k") != 0 || ::chdir(dir) != 0)
        return 77;
    // A forked child inherits the parent's memory, so log state from earlier tests is cleared
    // first.
    ResetProtocolLogState();
    CommObject comm;
    comm.m_nDevice = 2;
    comm.m_nFileSave = 1;
    const std::string path = "Log/03_Log_20240115.txt";
    const std::string line(70, 'x');  // each line: "14:03:07 - " + 70 x + CR LF = 83 bytes
    WriteLogLine(comm, line);
    if (ProtocolLogFileError() != 0) return 1;

    // Fill the file system to the last byte.
    {
        std::ofstream filler("filler", std::ios::binary);
        const std::string block(1024, 'f');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) filler.flush();
    }
    // With 4096-byte pages 49 lines of 83 bytes fit (4067) and the 50th would need more than the
    // 29 bytes left, so 200 tries run well past the end.
    for (int i = 0; i < 200; ++i) WriteLogLine(comm, line);  // the log's last page fills, then nothing fits
    std::string message;
    if (ProtocolLogFileError() != ENOSPC) return 2;
    if (!TakeProtocolLogMessage(message) || message.find("Log/03_Log_20240115.txt") == std::string::npos) return 3;
    WriteLogLine(comm, line);
    if (TakeProtocolLogMessage(message)) return 4;  // said once per cause

    // Succeeds only if the file is a whole number of exact copies of the expected line. An empty
    // file passes with a count of 0, hence the separate lower limit on before.
    auto wholeLines = [&](size_t* count) {
        std::ifstream in(path, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string expected = "14:03:07 - " + line + "\r\n";
        if (text.size() % expected.size() != 0) return false;
        for (size_t at = 0; at < text.size(); at += expected.size())
            if (text.compare(at, expected.size(), expected) != 0) return false;
        *count = text.size() / expected.size();
        return true;
    };
    size_t before = 0;
    if (!wholeLines(&before) || before < 2) return 5;  // no half line left behind

    // Space returns: writing resumes and the state clears; a new failure is said again.
    std::filesystem::remove("filler");
    // One write after the space returns must add exactly one line: the refused writes are not
    // caught up.
    WriteLogLine(comm, line);
    size_t after = 0;
    if (ProtocolLogFileError() != 0 || !wholeLines(&after) || after != before + 1) return 6;
    {
        std::ofstream filler("filler", std::ios::binary);
        const std::string block(1024, 'f');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) filler.flush();
    }
    for (int i = 0; i < 200; ++i) WriteLogLine(comm, line);
    if (!TakeProtocolLogMessage(message) || TakeProtocolLogMessage(message)) return 7;
    if (!wholeLines(&after)) return 8;
    return 0;
}

}  // namespace

// A full disk leaves whole lines only, is said once, and writing resumes when
// space returns (a small tmpfs in a private mount namespace).
TEST_F(ProtocolLogTest, AFullDiskLeavesWholeLinesIsSaidOnceAndWritingResumes) {
    const std::filesystem::path dir = std::filesystem::current_path() / "small";
    std::filesystem::create_directories(dir);
    ::setenv("ORVI_FULL_DISK_DIR", dir.c_str(), 1);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // _exit ends the child without running exit handlers or flushing stdio buffers copied from the
    // parent; the result travels in the exit status.
    if (child == 0) ::_exit(FullDiskChild());
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no tmpfs could be mounted here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "check " << WEXITSTATUS(status) << " of the full-disk child failed";
}
