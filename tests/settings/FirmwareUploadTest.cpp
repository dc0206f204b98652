// The firmware upload against a real FTP server (pyftpdlib) on 127.0.0.1.
#include "settings/FirmwareUpload.h"

#include <gtest/gtest.h>

#include "FtpTestServer.h"

using namespace ftptest;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Gives each test its own folders, "srv" as the server's root and "pc" for local files. Tests
// either hand a request to UploadFirmware, which returns the result to the caller, or run it as a
// job on a worker thread, where they can watch progress, break the connection or drop the job.
class FirmwareUploadTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directory(dir.path / "srv");
        fs::create_directory(dir.path / "pc");
    }
    FirmwareUploadRequest Request(int port, const fs::path& file) const {
        FirmwareUploadRequest r;
        r.host = "127.0.0.1";
        r.port = port;
        // The login goes by the port number. The test servers start with the login for 3500, which
        // also holds for the ephemeral ports used here, since only 21 differs.
        r.login = FirmwareFtpLogins().ForPort(port);
        r.localPath = file.string();
        r.connectTimeoutMs = 3000;
        r.replyTimeoutS = 10;
        r.stallTimeoutS = 5;
        // Shorter than the 40 s wait in RunJob, so the job's own limit ends a stuck transfer
        // before the test gives up.
        r.totalTimeoutS = 30;
        return r;
    }
    // Runs the upload on its worker thread, as the GUI does; bounded wait.
    static FirmwareUploadResult RunJob(FirmwareUploadJob& job, const FirmwareUploadRequest& request) {
        // The order is Start, then polling Done, then TakeResult: the result is fetched only once
        // the worker has finished.
        EXPECT_TRUE(job.Start(request));
        for (auto end = std::chrono::steady_clock::now() + 40s; !job.Done() && std::chrono::steady_clock::now() < end;)
            std::this_thread::sleep_for(5ms);
        EXPECT_TRUE(job.Done());
        return job.TakeResult();
    }

    TempDir dir;
    fs::path srv() const { return dir.path / "srv"; }
    fs::path pc() const { return dir.path / "pc"; }
};

// Port 21 has a login of its own with an empty password. The other ports share one, and that
// includes 0 and 2121, so no port is left without a login.
TEST_F(FirmwareUploadTest, DefaultLoginsFollowThePort) {
    const FirmwareFtpLogins logins;
    EXPECT_EQ(logins.ForPort(21).user, "admin");
    EXPECT_EQ(logins.ForPort(21).password, "");
    for (int port : {3500, 0, 2121}) {
        EXPECT_EQ(logins.ForPort(port).user, "quon") << port;
        EXPECT_EQ(logins.ForPort(port).password.size(), 4u) << port;
    }
}

TEST_F(FirmwareUploadTest, LoginsAreStoredScrambledAndReadBack) {
    const std::string ini = (dir.path / "TZR_Security.ini").string();
    FirmwareFtpLogins logins;
    // A failed load returns false and leaves the logins usable with their defaults.
    EXPECT_FALSE(logins.Load(ini));  // no file: the defaults
    EXPECT_EQ(logins.ForPort(3500).user, "quon");

    // The flag chooses which login is stored: false for the general one, true for that of port 21.
    // The password contains "#" and "=", characters that an ini reader could take for a comment or
    // a separator.
    ASSERT_TRUE(WriteFirmwareFtpLogin(ini, false, {"meter", "Secret#Pass=1"}));
    ASSERT_TRUE(WriteFirmwareFtpLogin(ini, true, {"root", ""}));
    // The password is not in the file as plain text.
    EXPECT_EQ(ReadAll(ini).find("Secret#Pass"), std::string::npos);
    ASSERT_TRUE(logins.Load(ini));
    EXPECT_EQ(logins.ForPort(3500).user, "meter");
    EXPECT_EQ(logins.ForPort(3500).password, "Secret#Pass=1");
    EXPECT_EQ(logins.ForPort(21).user, "root");
    EXPECT_EQ(logins.ForPort(21).password, "");

    // A password that is not valid hex keeps the default.
    std::ofstream(ini, std::ios::trunc) << "[Security]\r\nFirmwareFtpPassword=zz\r\n";
    // Loading still succeeds, because the file itself can be read. The object held "Secret#Pass=1"
    // from the load before, so this also shows that a bad entry brings back the default and not
    // the previous value.
    ASSERT_TRUE(logins.Load(ini));
    EXPECT_EQ(logins.ForPort(3500).password, FirmwareFtpLogins().ForPort(3500).password);
}

TEST_F(FirmwareUploadTest, FileCheck) {
    WriteFile(pc() / "min.bin", FIRMWARE_MIN_SIZE);
    // One byte below the limit: the minimum size itself is accepted, anything shorter is refused.
    WriteFile(pc() / "short.bin", FIRMWARE_MIN_SIZE - 1);
    WriteFile(pc() / "upper.BIN", FIRMWARE_MIN_SIZE);
    WriteFile(pc() / "image.txt", FIRMWARE_MIN_SIZE);
    WriteFile(pc() / "bin", FIRMWARE_MIN_SIZE);
    fs::create_directory(pc() / "dir.bin");
    // A link counts as the file it points to, so this one passes with the size of min.bin.
    fs::create_symlink(pc() / "min.bin", pc() / "link.bin");
    WriteFile(pc() / "huge.bin", 1);
    // Growing the file sets its length without writing the data, which makes one byte over the
    // maximum cheap to produce.
    fs::resize_file(pc() / "huge.bin", FIRMWARE_MAX_SIZE + 1);
    const struct {
        const char* name;
        bool valid;
    } cases[] = {
        // The local name plays no part: any regular file of a sane size goes.
        {"min.bin", true},   {"upper.BIN", true}, {"link.bin", true},  {"short.bin", false}, {"image.txt", true},
        {"bin", true},       {"dir.bin", false},  {"huge.bin", false}, {"missing.bin", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsValidFirmwareFile((pc() / c.name).string()), c.valid) << c.name;
}

// The upload stores the file under the fixed name usrApp.bin, and the local name must not appear
// on the server. The byte comparison uses 300000 patterned bytes, so a lost or repeated block
// would show.
TEST_F(FirmwareUploadTest, UploadArrivesAsUsrAppBinWithTheSameBytes) {
    const FirmwareFtpLogins logins;
    FtpServer server(srv(), logins.ForPort(3500));
    ASSERT_TRUE(server.ready);
    const std::string bytes = WriteFile(pc() / "ORVI3500_v2.bin", 300000);

    FirmwareUploadJob job;
    const FirmwareUploadResult result = RunJob(job, Request(server.port, pc() / "ORVI3500_v2.bin"));
    EXPECT_EQ(result.outcome, FirmwareUploadOutcome::Success);
    EXPECT_EQ(result.message, "Upload success");
    EXPECT_EQ(ReadAll(srv() / "usrApp.bin"), bytes);
    EXPECT_FALSE(fs::exists(srv() / "ORVI3500_v2.bin"));
    std::uint64_t sent = 0, total = 0;
    // Progress can still be asked after the result was taken; it then holds the final counts, with
    // sent equal to total.
    job.Progress(sent, total);
    EXPECT_EQ(total, bytes.size());
    EXPECT_EQ(sent, bytes.size());
}

TEST_F(FirmwareUploadTest, FailuresReportTheirTexts) {
    FtpLogin login = FirmwareFtpLogins().ForPort(3500);
    FtpServer server(srv(), login);
    ASSERT_TRUE(server.ready);
    WriteFile(pc() / "fw.bin", FIRMWARE_MIN_SIZE);
    WriteFile(pc() / "fw.txt", FIRMWARE_MIN_SIZE - 1);

    FirmwareUploadRequest wrongPassword = Request(server.port, pc() / "fw.bin");
    wrongPassword.login.password += "x";
    // Called directly, without a job, so it blocks until the result is there.
    const FirmwareUploadResult denied = UploadFirmware(wrongPassword);
    // A refused login counts as a failed connection, not as a failed upload, because no data has
    // been sent yet.
    EXPECT_EQ(denied.outcome, FirmwareUploadOutcome::ConnectFailed);
    EXPECT_FALSE(denied.message.empty());
    EXPECT_NE(denied.message, "Upload success");
    // The text may vary, but whatever is shown to the user must not contain the password that was
    // tried.
    EXPECT_EQ(denied.message.find(wrongPassword.login.password), std::string::npos);

    const struct {
        const char* what;
        FirmwareUploadRequest request;
        FirmwareUploadOutcome outcome;
        const char* message;
    } cases[] = {
        {"refused port", Request(FreePort(), pc() / "fw.bin"), FirmwareUploadOutcome::ConnectFailed, "Connect Error"},
        {"missing file", Request(server.port, pc() / "none.bin"), FirmwareUploadOutcome::InvalidFile, "Invalid file"},
        {"too short", Request(server.port, pc() / "fw.txt"), FirmwareUploadOutcome::InvalidFile, "Invalid file"},
        {"invalid file, no server", Request(FreePort(), pc() / "fw.txt"), FirmwareUploadOutcome::InvalidFile,
         "Invalid file"},
    };
    for (const auto& c : cases) {
        const FirmwareUploadResult r = UploadFirmware(c.request);
        EXPECT_EQ(r.outcome, c.outcome) << c.what;
        EXPECT_EQ(r.message, c.message) << c.what;
    }
    FirmwareUploadRequest badHost = Request(server.port, pc() / "fw.bin");
    badHost.host = "127.0.0.1/../../x@evil";
    EXPECT_EQ(UploadFirmware(badHost).message, "Connect Error");
    // Checked once after all the failures above: none of them left a file on the server.
    EXPECT_FALSE(fs::exists(srv() / "usrApp.bin"));
}

TEST_F(FirmwareUploadTest, InterruptedTransferFails) {
    FtpServer server(srv(), FirmwareFtpLogins().ForPort(3500));
    ASSERT_TRUE(server.ready);
    // Just under the maximum size, so that the transfer lasts long enough to be interrupted.
    WriteFile(pc() / "big.bin", FIRMWARE_MAX_SIZE - 1024);

    FirmwareUploadJob job;
    ASSERT_TRUE(job.Start(Request(server.port, pc() / "big.bin")));
    std::uint64_t sent = 0, total = 0;
    // Polls every 100 microseconds, to catch the transfer soon after its first bytes; a job that
    // ends early or 20 s without progress also leave the loop.
    for (auto end = std::chrono::steady_clock::now() + 20s; sent == 0 && !job.Done() && std::chrono::steady_clock::now() < end;
         std::this_thread::sleep_for(100us))
        job.Progress(sent, total);
    // Some data must have gone out before the server is killed. A break during the login would
    // count as ConnectFailed and not as the UploadFailed expected below.
    ASSERT_GT(sent, 0u);
    server.Kill();
    for (auto end = std::chrono::steady_clock::now() + 30s; !job.Done() && std::chrono::steady_clock::now() < end;)
        std::this_thread::sleep_for(5ms);
    // Stops the test here if the job hangs, since the result may be taken only from a finished
    // job.
    ASSERT_TRUE(job.Done());
    const FirmwareUploadResult result = job.TakeResult();
    EXPECT_EQ(result.outcome, FirmwareUploadOutcome::UploadFailed);
    EXPECT_EQ(result.message, "Upload Fail");
}

TEST_F(FirmwareUploadTest, DestroyingARunningJobStopsIt) {
    // A server that accepts and never greets: the job waits for its reply
    // until the owner goes away.
    SilentServer silent;
    ASSERT_TRUE(silent.Ready());
    WriteFile(pc() / "fw.bin", FIRMWARE_MIN_SIZE);
    {
        FirmwareUploadJob job;
        FirmwareUploadRequest r = Request(silent.Port(), pc() / "fw.bin");
        // Longer than the fixture's 10 s, so the job cannot end by its own reply limit while the
        // test is looking at it.
        r.replyTimeoutS = 30;
        ASSERT_TRUE(job.Start(r));
        // Gives the worker time to connect and start waiting, so the destructor meets a job in the
        // middle of its work.
        std::this_thread::sleep_for(50ms);
        EXPECT_FALSE(job.Done());
    }  // the destructor cancels and joins
}

}  // namespace
