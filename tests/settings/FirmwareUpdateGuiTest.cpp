// The firmware button's sequence, driven through the scripted dialog layer,
// against a real FTP server on 127.0.0.1.
#include "settings/FirmwareUpdate.h"

#include <QWidget>
#include <gtest/gtest.h>

#include "FtpTestServer.h"
#include "comm/Defs.h"
#include "platform/DialogLayer.h"
#include "platform/GridCtrl.h"
#include "support/GuiWait.h"

using namespace ftptest;
using orvi::MsgAnswer;

namespace {

// Replaces the user by scripted answers, so that a whole button press runs without a window
// waiting for input. The "srv" folder is what the FTP server serves and "pc" holds the local files
// to choose from, which keeps an uploaded file apart from its source.
class FirmwareUpdateGuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto layer = std::make_unique<orvi::ScriptedDialogs>();
        // The raw pointer is taken before the move, since the dialog layer owns the object
        // afterwards; the tests use it to set answers and to read what was asked.
        dialogs = layer.get();
        orvi::SetDialogs(std::move(layer));
        fs::create_directory(dir.path / "srv");
        fs::create_directory(dir.path / "pc");
        update.m_strSecurityFile = (dir.path / "TZR_Security.ini").string();  // absent: the default logins
        update.m_limits.connectTimeoutMs = 3000;
        update.m_limits.replyTimeoutS = 10;
        update.m_limits.stallTimeoutS = 5;
        // The whole transfer may take 30 s, less than the 40 s of WaitDone, so a stuck upload ends
        // by its own limit first.
        update.m_limits.totalTimeoutS = 30;
        device.nComType = COM_TCP;
        device.strIp = "127.0.0.1";
    }
    void TearDown() override { orvi::SetDialogs(nullptr); }

    // Port, Yes, file: the answers of a user who goes all the way.
    void Script(int port, const fs::path& file) {
        // The answers are set before the press, because the sequence takes them as its dialogs
        // come up.
        dialogs->promptAnswers = {QString::number(port)};
        dialogs->messageAnswers = {MsgAnswer::Yes};
        dialogs->fileAnswers = {QString::fromStdString(file.string())};
    }
    void WaitDone() { ASSERT_TRUE(WaitFor([&] { return !update.Busy(); }, std::chrono::seconds(40))); }

    TempDir dir;
    fs::path srv() const { return dir.path / "srv"; }
    fs::path pc() const { return dir.path / "pc"; }
    orvi::ScriptedDialogs* dialogs = nullptr;
    QWidget page;
    // Declared after the page and so destroyed before it: the updater leaves its parent while that
    // still exists, and the page does not delete a member object.
    CFirmwareUpdate update{&page};
    DeviceRecord device;
};

TEST_F(FirmwareUpdateGuiTest, UploadsTheChosenFileAndReportsSuccess) {
    // The server listens on a port the system chose, yet the login for 3500 fits, because the
    // default login is the same for ports other than 21.
    FtpServer server(srv(), FirmwareFtpLogins().ForPort(3500));
    ASSERT_TRUE(server.ready);
    const std::string bytes = WriteFile(pc() / "new firmware.bin", 200000);
    Script(server.port, pc() / "new firmware.bin");

    update.OnFirmwareUpdate(device, "V1.05");
    // The call returns while the upload is still running, so the outcome can be checked only after
    // WaitDone.
    EXPECT_TRUE(update.Busy());
    update.OnFirmwareUpdate(device, "V1.05");  // a second press while it runs asks nothing
    ASSERT_EQ(dialogs->prompts.size(), 1u);
    WaitDone();

    // The dialog proposes 3500 although the scripted answer is the test server's port.
    EXPECT_EQ(dialogs->prompts[0].initial, "3500");
    ASSERT_EQ(dialogs->files.size(), 1u);
    EXPECT_EQ(dialogs->files[0].title, "DB Open");
    EXPECT_EQ(dialogs->files[0].defaultExt, "bin");
    EXPECT_EQ(dialogs->files[0].initialName, "*.bin");
    EXPECT_EQ(dialogs->files[0].filter, "bin Files(*.bin)|*.bin|All Files(*.*)|*.*|");
    // One message is the question, the other the result; the result is not modal, so it does not
    // hold up the page.
    ASSERT_EQ(dialogs->messages.size(), 2u);
    EXPECT_EQ(dialogs->messages[0].text, "The current version is V1.05.  Do you want to update? ");
    EXPECT_EQ(dialogs->messages[0].caption, "FirmwareUpdate");
    EXPECT_EQ(dialogs->messages[0].buttons, orvi::MsgButtons::YesNo);
    EXPECT_EQ(dialogs->messages[1].text, "Upload success");
    EXPECT_FALSE(dialogs->messages[1].modal);
    // The file arrives under a fixed name, whatever the local one was.
    EXPECT_EQ(ReadAll(srv() / "usrApp.bin"), bytes);
    EXPECT_EQ(update.m_progress, nullptr);
}

// Runs the sequence once for each place where it can stop. The messages and the number of file
// dialogs together tell how far it went: a refused question leaves one message and no file dialog,
// a file one byte too short leaves two messages and one dialog.
TEST_F(FirmwareUpdateGuiTest, EachAnswerEndsTheSequenceWhereItShould) {
    WriteFile(pc() / "short.bin", FIRMWARE_MIN_SIZE - 1);
    WriteFile(pc() / "image.txt", FIRMWARE_MIN_SIZE);
    WriteFile(pc() / "ok.bin", FIRMWARE_MIN_SIZE);
    // The socket that found this port is closed again at once, so a connection to it is refused
    // rather than left waiting.
    const std::string refused = std::to_string(FreePort());
    const struct {
        const char* what;
        int comType;
        // An empty optional stands for a dialog the user cancelled, or for one that the case never
        // reaches.
        std::optional<QString> port;
        MsgAnswer confirm;
        std::optional<QString> file;
        QStringList messages;  // after the question, when it is asked
        // Number of file dialogs opened, which separates a stop before the file choice from one
        // after it.
        std::size_t files;
    } cases[] = {
        {"port dialog cancelled", COM_TCP, std::nullopt, MsgAnswer::Yes, std::nullopt, {}, 0},
        {"serial device", COM_SERIAL, "3500", MsgAnswer::Yes, std::nullopt, {"Not Tcp/Ip Mode"}, 0},
        {"confirmation refused", COM_TCP, "3500", MsgAnswer::No, std::nullopt, {"?"}, 0},
        {"file dialog cancelled", COM_TCP, "3500", MsgAnswer::Yes, std::nullopt, {"?"}, 1},
        {"file too short", COM_TCP, "3500", MsgAnswer::Yes, QString::fromStdString((pc() / "short.bin").string()),
         {"?", "Invalid file"}, 1},
        // Any local name goes: the upload is tried.
        {"not a .bin file", COM_TCP, QString::fromStdString(refused), MsgAnswer::Yes,
         QString::fromStdString((pc() / "image.txt").string()), {"?", "Connect Error"}, 1},
        {"nobody listening", COM_TCP, QString::fromStdString(refused), MsgAnswer::Yes,
         QString::fromStdString((pc() / "ok.bin").string()), {"?", "Connect Error"}, 1},
    };
    for (const auto& c : cases) {
        // The layer keeps adding to its records, so they are emptied for each case. The answers
        // are assigned anew as well: one that a case left unused, such as the Yes of the serial
        // device, must not answer the next case.
        dialogs->messages.clear();
        dialogs->files.clear();
        dialogs->promptAnswers = {c.port};
        dialogs->messageAnswers = {c.confirm};
        dialogs->fileAnswers = {c.file};
        device.nComType = c.comType;
        update.OnFirmwareUpdate(device, QString());
        WaitDone();
        QStringList texts = dialogs->MessageTexts();
        // With an empty version the question has nothing between "is" and the full stop. Only this
        // exact text is shortened to "?", so a changed wording still fails the comparison.
        if (!texts.isEmpty() && texts[0] == "The current version is .  Do you want to update? ") texts[0] = "?";
        EXPECT_EQ(texts, c.messages) << c.what;
        EXPECT_EQ(dialogs->files.size(), c.files) << c.what;
    }
}

TEST_F(FirmwareUpdateGuiTest, VersionComesFromColumnOneOrIsEmpty) {
    CGridCtrl grid;
    grid.SetRowCount(4);
    grid.SetColumnCount(2);
    grid.SetItemText(FIRMWARE_VERSION_ROW_3500, 1, "2.18");
    // Only the 3500 row is filled. An empty cell and a missing grid both give an empty text, so
    // callers need no check of their own.
    EXPECT_EQ(CFirmwareUpdate::VersionText(&grid, FIRMWARE_VERSION_ROW_3500), "2.18");
    EXPECT_EQ(CFirmwareUpdate::VersionText(&grid, FIRMWARE_VERSION_ROW_3600), "");
    EXPECT_EQ(CFirmwareUpdate::VersionText(nullptr, FIRMWARE_VERSION_ROW_3512), "");
}

TEST_F(FirmwareUpdateGuiTest, ClosingThePageDuringAnUploadStopsIt) {
    // A server that accepts and never answers.
    SilentServer silent;
    ASSERT_TRUE(silent.Ready());
    WriteFile(pc() / "fw.bin", FIRMWARE_MIN_SIZE);
    {
        QWidget other;
        // Created with new and never deleted here: the page owns it as its parent and destroys it
        // at the end of the block.
        auto* own = new CFirmwareUpdate(&other);
        own->m_strSecurityFile = update.m_strSecurityFile;
        Script(silent.Port(), pc() / "fw.bin");
        own->OnFirmwareUpdate(device, "1");
        // Confirms that the upload is still running when the page goes; otherwise the block would
        // test nothing.
        EXPECT_TRUE(own->Busy());
    }  // the page goes, its updater cancels and waits
    EXPECT_EQ(dialogs->messages.size(), 1u);  // only the question: no result is shown
}

}  // namespace
