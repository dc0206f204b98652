// The administrator login, the password dialogs and settings, and the device
// commands of the tree's context menus, against Modbus TCP slaves on 127.0.0.1.

#include <QDirIterator>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include "TreeTestSupport.h"
#include "app/DlgLoginAdmin.h"
#include "app/DlgPassword.h"
#include "comm/ByteOrder.h"
#include "comm/GuardWord.h"
#include "platform/Sha256.h"

namespace {

using namespace std::chrono_literals;
using TV = CORVI_TreeView;

// Sends just the key press, not a release. sendEvent delivers synchronously, so the widget has
// already reacted when this returns and the caller can check the dialog at once.
void PressEnter(QWidget* w) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

// Pops every request queued for a device.
std::vector<RequestRecord> Drain(int device) {
    // Empties the queue as it reads: PopRequest returns 1 as long as it delivered a record into r.
    // The order of the result is the sending order, which the guard word tests depend on.
    std::vector<RequestRecord> out;
    RequestRecord r;
    while (g_RequestQueue[device].PopRequest(r) == 1) out.push_back(r);
    return out;
}

// Fixture for tests that choose a menu command and look at its effects. Answers must be scripted
// before Command() runs, because the dialogs open and take them while the command executes. With
// no yes/no answer scripted, a confirmation counts as accepted, and several tests below rely on
// this.
class Commands : public ::testing::Test, public TreeFixture {
protected:
    // std::nullopt stands for Cancel, which differs from an empty string: that is an entry
    // confirmed with OK.
    void Answer(std::optional<QString> password) { dialogs->promptAnswers.push_back(std::move(password)); }
    void AnswerYesNo(orvi::MsgAnswer answer) { dialogs->messageAnswers.push_back(answer); }
};

}  // namespace

// ---- hashing and the password settings ----

TEST(Sha256, KnownVectors) {
    // Besides the short inputs, the lengths exercise the padding. The third text has 56 bytes, so
    // the end marker and the 8-byte length no longer fit in its 64-byte block and spill into a
    // second one. A million bytes is exactly 15625 blocks, which leaves the padding a block of its
    // own.
    const std::pair<std::string, const char*> vectors[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& [input, hex] : vectors) {
        const orvi::Sha256Digest d = orvi::Sha256Of(input);
        EXPECT_EQ(orvi::ToHex(d.data(), d.size()), hex) << input.size();
    }
    // Fed in pieces that straddle the 64-byte blocks, the digest is the same.
    const std::string text(200, 'x');
    orvi::Sha256 pieces;
    // 200 bytes give 28 pieces of 7 and a last one of 4. The tenth piece covers bytes 63 to 69 and
    // so crosses the first block border.
    for (size_t i = 0; i < text.size(); i += 7) pieces.Update(text.substr(i, 7));
    EXPECT_EQ(pieces.Final(), orvi::Sha256Of(text));
    // Two separate reasons to refuse: the first text has valid digits but an odd count, the second
    // an even count but no hex digits.
    EXPECT_FALSE(orvi::FromHex("abc"));
    EXPECT_FALSE(orvi::FromHex("zz"));
}

TEST_F(Commands, AdminLoginLevels) {
    Start({{"A", DEV_3500}});
    // One login attempt with the level expected after it. The steps share g_nAdminLevel, so their
    // order matters: Cancel can only be shown to keep a level that an earlier step has set.
    struct Step {
        std::optional<QString> entry;
        int level;
        bool failMessage;
    };
    // Case is ignored, but blanks are not trimmed: the last entry fails because of its trailing
    // space alone.
    const Step steps[] = {
        {"wald2864", LOGIN_ADMIN, false},
        {std::nullopt, LOGIN_ADMIN, false},  // Cancel keeps the level
        {"x", LOGIN_NONE, true},             // a failed login ends the earlier one
        {"delmoristequa71", LOGIN_ADMIN_LIMITED, false},
        {"DelMoristequa71", LOGIN_ADMIN_LIMITED, false},
        {"LOMEK7318", LOGIN_NONE, true},  // a command password is no login
        {"WALD2864", LOGIN_ADMIN, false},
        {"", LOGIN_NONE, true},
        {"WALD2864 ", LOGIN_NONE, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.entry.value_or("<cancel>").toStdString());
        // Both logs are cleared in each round so that the checks below see this step's single
        // prompt and its own message.
        dialogs->messages.clear();
        dialogs->prompts.clear();
        Answer(step.entry);
        Command(0, TV::ID_ADMIN_LOGIN);
        ASSERT_EQ(dialogs->prompts.size(), 1u);
        EXPECT_EQ(dialogs->prompts[0].title, "Admin Login");
        EXPECT_TRUE(dialogs->prompts[0].password);
        EXPECT_EQ(g_nAdminLevel, step.level);
        EXPECT_EQ(dialogs->MessageTexts(), step.failMessage ? QStringList{"Login Password Fail"} : QStringList{});
    }
}

TEST_F(Commands, PasswordSettingsAreSaltedHashesBesideTheConfiguration) {
    const std::string path = SecurityPathBeside(configPath);
    EXPECT_EQ(path, QDir(dir.path()).filePath("TZR_Security.ini").toStdString());

    // A new administrator password replaces the default; a broken key keeps its default.
    ASSERT_TRUE(WritePasswordSetting(path, PasswordSetting::Admin, "NEWPASS1"));
    // Both settings have to be written before Start(), because the frame reads them while it is
    // being set up.
    ASSERT_TRUE(WritePasswordSetting(path, PasswordSetting::Command3, "OTHER9"));
    {
        // The inner scope destroys the QFile, which flushes and closes it, before the frame opens
        // the same path.
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("AdminLimitedPasswordHash=zz\r\nGuardWord=0x1234\r\n");
    }
    Start({{"A", DEV_3500}});  // the frame loads the settings beside its configuration
    EXPECT_EQ(GuardWord(), 0x1234);
    const CSecuritySettings& s = SecuritySettings();
    EXPECT_TRUE(s.Matches(PasswordSetting::Admin, "NEWPASS1"));
    EXPECT_FALSE(s.Matches(PasswordSetting::Admin, "WALD2864"));
    EXPECT_TRUE(s.Matches(PasswordSetting::AdminLimited, "DELMORISTEQUA71"));
    // Command passwords are settings of their own. Replacing Command3 drops the word it held
    // before, while a changed administrator password takes nothing out of the accepted command
    // passwords.
    EXPECT_TRUE(s.IsCommandPassword("OTHER9"));
    EXPECT_FALSE(s.IsCommandPassword("LOMEK7318"));
    EXPECT_TRUE(s.IsCommandPassword("WALD2864"));

    Answer("newpass1");
    Command(0, TV::ID_ADMIN_LOGIN);
    EXPECT_EQ(g_nAdminLevel, LOGIN_ADMIN);

    // The guard word setting goes into the guarded commands.
    g_nSelectDevice = 0;
    // The device is not connected in this test, so the records stay in the queue until Drain()
    // collects them.
    Command(0, TV::ID_RESET_3500);
    const auto queued = Drain(0);
    ASSERT_EQ(queued.size(), 2u);
    // The payload words are stored in swapped order, and SwapWord brings them back for the
    // comparison. The guard write and the command after it must both carry the configured word,
    // not the default.
    EXPECT_EQ(SwapWord(queued[0].wData[0]), 0x1234);
    EXPECT_EQ(SwapWord(queued[1].wData[0]), 0x1234);

    // Guard word texts.
    uint16_t guard = 0;
    // Decimal, or hex with the 0x prefix, with surrounding blanks allowed; 23205 is 0x5AA5 in
    // decimal. -1 marks a text that must be refused, which is why the value is an int. 0x10000 is
    // one more than 16 bits can hold, and 5AA5 without the prefix is not a decimal number.
    const std::pair<const char*, int> texts[] = {{"0x5AA5", 0x5AA5}, {"23205", 23205}, {" 0xffff ", 0xFFFF},
                                                 {"0x10000", -1},    {"-1", -1},       {"5AA5", -1},
                                                 {"", -1},           {"0x", -1}};
    for (const auto& [text, value] : texts) {
        EXPECT_EQ(ParseGuardWord(text, guard), value >= 0) << text;
        // After a refusal the content of guard is not checked, so callers should go by the return
        // value.
        if (value >= 0) {
            EXPECT_EQ(guard, value) << text;
        }
    }

    // No password text in any file the program wrote.
    frame.reset();
    // The frame is destroyed before this scan so that a file written during its shutdown would be
    // searched as well.
    QDirIterator it(dir.path(), QDir::Files, QDirIterator::Subdirectories);
    int files = 0;
    while (it.hasNext()) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Upper case makes the search catch a password in either spelling, since entries match
        // regardless of case.
        const QByteArray text = file.readAll().toUpper();
        ++files;
        for (const char* secret : {"NEWPASS1", "OTHER9", "WALD2864", "DELMORISTEQUA71", "LOMEK7318"})
            EXPECT_FALSE(text.contains(secret)) << file.fileName().toStdString() << " " << secret;
    }
    // Keeps the search above from passing merely because it found no files to read.
    EXPECT_GE(files, 2);
}

// ---- the password dialogs ----

TEST_F(Commands, NumericPasswordDialogValidatesAndSwallowsEnter) {
    CDlgPassword dlg("LogOn");
    EXPECT_EQ(dlg.windowTitle(), "LogOn");
    EXPECT_EQ(dlg.m_editPassword->echoMode(), QLineEdit::Password);
    // show() does not block as exec() would, so the test can go on and operate the widgets itself.
    dlg.show();

    // -1 gets the range message because it does parse as an integer; 12a and the empty text fail
    // earlier, at the parsing.
    const std::pair<const char*, const char*> refused[] = {
        {"10000", "Please enter an integer between 0 and 9999."},
        {"-1", "Please enter an integer between 0 and 9999."},
        {"12a", "Please enter an integer."},
        {"", "Please enter an integer."},
    };
    for (const auto& [entry, message] : refused) {
        dialogs->messages.clear();
        dlg.m_editPassword->setText(entry);
        dlg.m_btnOk->click();
        // A refused entry must leave the dialog open; the next round types into the same instance.
        EXPECT_TRUE(dlg.isVisible()) << entry;
        EXPECT_EQ(dialogs->MessageTexts(), QStringList{message}) << entry;
    }

    // The entry has to be valid here. With a refused one the dialog would stay open anyway, and
    // nothing would show that Enter was swallowed. 9999 is also the upper end of the range.
    dlg.m_editPassword->setText("9999");
    PressEnter(dlg.m_editPassword);
    PressEnter(dlg.m_btnOk);
    PressEnter(&dlg);
    EXPECT_TRUE(dlg.isVisible());
    dlg.m_btnOk->click();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_nPassword, 9999);

    // Enter works as OK in the administrator login.
    CDlgLoginAdmin login;
    EXPECT_EQ(login.windowTitle(), "Admin Login");
    EXPECT_EQ(login.m_editPassword->echoMode(), QLineEdit::Password);
    login.show();
    // This dialog hands over the text as typed, without judging it. Whether it is a valid login is
    // decided after the dialog has closed.
    login.m_editPassword->setText("abc");
    PressEnter(login.m_editPassword);
    EXPECT_FALSE(login.isVisible());
    EXPECT_EQ(login.result(), QDialog::Accepted);
    EXPECT_EQ(login.m_strPassword, "abc");
}

// ---- commands against slaves ----

TEST_F(Commands, ResetOnA3500WritesTheGuardWordThenTheCommand) {
    peers::TestSlave meter(peers::TestSlave::Kind::Tcp);
    // The slave must be running before Start(), because its port goes into the device entry.
    ASSERT_TRUE(meter.Start()) << meter.Error();
    Start({{"Meter", DEV_3500, "127.0.0.1", meter.Port()}}, /*connect=*/true);
    g_nSelectDevice = 0;

    // No: nothing queued.
    AnswerYesNo(orvi::MsgAnswer::No);
    Command(0, TV::ID_RESET_3500);
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_EQ(dialogs->messages[0].text, "Are you sure want to Reset?");
    EXPECT_EQ(dialogs->messages[0].caption, "Reset");
    EXPECT_EQ(dialogs->messages[0].buttons, orvi::MsgButtons::YesNo);
    EXPECT_EQ(g_RequestQueue[0].Pending(), 0);

    // Yes: the guard write, then the reset, both with the guard word.
    AnswerYesNo(orvi::MsgAnswer::Yes);
    Command(0, TV::ID_RESET_3500);
    // The requests go out in the background, so the test polls. It waits for both writes, as a
    // check after the first would see half of the sequence.
    ASSERT_TRUE(WaitFor([&] { return WritesOf(meter).size() >= 2; }, 10s));
    // Function code, register and words. 16 is Modbus "write multiple registers"; 121 is where the
    // guard word goes and 1430 is the reset register.
    const std::vector<WireWrite> expected{{16, 121, {DEFAULT_GUARD_WORD}}, {16, 1430, {DEFAULT_GUARD_WORD}}};
    EXPECT_EQ(WritesOf(meter), expected);

    // The result message comes with a tick after the answer; the guard write's
    // event shows nothing.
    EXPECT_EQ(TickUntilMessage(), QStringList{"Control Success"});

    // An exception answer shows "Control Fail".
    meter.SetExceptionRange(1320, 1);
    Command(0, TV::ID_ROMSAVE_3500);  // one record, no guard write
    EXPECT_EQ(TickUntilMessage(), QStringList{"Control Fail"});

    // A read with reply tag 32 sets the tag state to 3 on the next tags tick.
    RequestRecord read;
    read.nCommand = CMD_READ_HOLDING;
    read.nStart = 300;
    read.nCount = 2;
    read.nTag = 32;
    // PushRequest reports success with 0, unlike PopRequest, which reports it with 1.
    ASSERT_EQ(g_RequestQueue[0].PushRequest(read), 0);
    // The tick below is called by hand and handles what has arrived by then, so the reply must be
    // in the result queue first.
    ASSERT_TRUE(WaitFor([] { return g_ResultQueue[0].PendingTags() > 0; }, 5s));
    frame->OnTimer(TIMER_REPLY_TAGS);
    EXPECT_EQ(g_nTagState[0][32], 3);
}

TEST_F(Commands, GuardedCommandsAskTheCommandPassword) {
    peers::TestSlave meter(peers::TestSlave::Kind::Tcp);
    ASSERT_TRUE(meter.Start()) << meter.Error();
    Start({{"S", DEV_3512, "127.0.0.1", meter.Port()}}, /*connect=*/true);
    g_nSelectDevice = 0;

    // Wrong password: "Password Fail", no question, nothing queued.
    Answer("wrong");
    Command(0, TV::ID_WH_CLEAR_3512);
    EXPECT_EQ(dialogs->MessageTexts(), QStringList{"Password Fail"});
    EXPECT_EQ(g_RequestQueue[0].Pending(), 0);
    // Cancel in the password dialog, or No in the question: silently nothing.
    dialogs->messages.clear();
    Answer(std::nullopt);
    Command(0, TV::ID_WH_CLEAR_3512);
    EXPECT_TRUE(dialogs->messages.empty());
    Answer("lomek7318");
    AnswerYesNo(orvi::MsgAnswer::No);
    Command(0, TV::ID_WH_CLEAR_3512);
    EXPECT_EQ(dialogs->MessageTexts(), QStringList{"Are you sure want to WH Clear?"});
    EXPECT_EQ(g_RequestQueue[0].Pending(), 0);

    // An accepted command password and Yes: the guard write and the clear.
    dialogs->messages.clear();
    Answer("lomek7318");
    AnswerYesNo(orvi::MsgAnswer::Yes);
    Command(0, TV::ID_WH_CLEAR_3512);
    // The caption is read here because the question is the latest message; the result message
    // needs a tick that has not run yet.
    EXPECT_EQ(dialogs->messages.back().caption, "WH Clear");
    ASSERT_TRUE(WaitFor([&] { return WritesOf(meter).size() >= 2; }, 10s));
    const std::vector<WireWrite> expected{{16, 121, {DEFAULT_GUARD_WORD}}, {16, 171, {DEFAULT_GUARD_WORD}}};
    EXPECT_EQ(WritesOf(meter), expected);
    // The prompt log is never cleared in this test: wrong password, Cancel, No and Yes make four.
    EXPECT_EQ(dialogs->prompts.size(), 4u);
}

TEST_F(Commands, LedOnA3100AndLoginOnA5200) {
    peers::TestSlave meter(peers::TestSlave::Kind::Tcp), motor(peers::TestSlave::Kind::Tcp);
    ASSERT_TRUE(meter.Start()) << meter.Error();
    ASSERT_TRUE(motor.Start()) << motor.Error();
    Start({{"L", DEV_3100, "127.0.0.1", meter.Port()}, {"Mot", DEV_5200, "127.0.0.1", motor.Port()}},
          /*connect=*/true);

    // LED ON asks nothing and writes 1 at the register less 10000.
    g_nSelectDevice = 0;
    Command(0, TV::ID_LED_ON);
    EXPECT_TRUE(dialogs->messages.empty());
    // The queued record names register 24529 and its command type takes off 10000 before sending,
    // giving 14529 on the wire.
    ASSERT_TRUE(WaitFor([&] { return meter.HoldingRegister(14529) == 1; }, 10s));
    EXPECT_EQ(WritesOf(meter), (std::vector<WireWrite>{{16, 14529, {1}}}));
    EXPECT_EQ(TickUntilMessage(), QStringList{"Control Success"});

    // LOGIN with 1234: one single-register write at 138, then "Login OK!".
    g_nSelectDevice = 1;
    Answer("1234");
    Command(1, TV::ID_LOGIN);
    ASSERT_EQ(dialogs->prompts.size(), 1u);
    EXPECT_EQ(dialogs->prompts[0].title, "LogOn");
    ASSERT_TRUE(WaitFor([&] { return !WritesOf(motor).empty(); }, 10s));
    // 6 is Modbus "write single register". The digits typed in the dialog travel as the number
    // 1234.
    EXPECT_EQ(WritesOf(motor), (std::vector<WireWrite>{{6, 138, {1234}}}));
    EXPECT_EQ(TickUntilMessage(), QStringList{"Login OK!"});
}

TEST_F(Commands, QueuedRecordsOfTheCommands) {
    Start({{"A", DEV_3500}, {"L", DEV_3100}, {"B", DEV_3600}, {"Mot", DEV_5200}});
    // The record a command should queue, with value in plain byte order. guard tells whether a
    // guard word write has to precede it.
    struct Case {
        int device;
        int id;
        std::vector<std::optional<QString>> prompts;
        uint16_t command, reg, value, event;
        bool guard;
    };
    const uint16_t g = DEFAULT_GUARD_WORD;
    // The devices are unconnected, so the records can be examined as queued. The 10K commands
    // still hold the full register number here. The coil commands carry the value 0 both times,
    // since on or off lies in the command code.
    const Case cases[] = {
        {0, TV::ID_ROMSAVE_3500, {}, CMD_WRITE_MULTI, 1320, g, EVT_CONTROL, false},
        {0, TV::ID_SD_READ_3500, {}, CMD_WRITE_MULTI, 169, g, EVT_CONTROL, true},
        {0, TV::ID_SD_SAVE_3500, {"WALD2864"}, CMD_WRITE_MULTI, 170, g, EVT_CONTROL, true},
        {0, TV::ID_EVENT_CLEAR_3500, {"delmoristequa71"}, CMD_WRITE_MULTI, 173, g, EVT_CONTROL, true},
        {0, TV::ID_DEMAND_CLEAR_3500, {}, CMD_WRITE_MULTI, 120, g, EVT_CONTROL, true},
        {0, TV::ID_DO_ON, {}, CMD_COIL_ON, 0, 0, EVT_CONTROL, false},
        {0, TV::ID_DO_OFF, {}, CMD_COIL_OFF, 0, 0, EVT_CONTROL, false},
        {1, TV::ID_RESET_3100, {}, CMD_WRITE_MULTI_10K, 24530, 1, EVT_CONTROL, false},
        {1, TV::ID_WH_CLEAR_3100, {"LOMEK7318"}, CMD_WRITE_MULTI_10K, 20060, g, EVT_CONTROL, false},
        {1, TV::ID_LED_OFF, {}, CMD_WRITE_MULTI_10K, 24529, 0, EVT_CONTROL, false},
        {2, TV::ID_TF_SAVE_3600, {}, CMD_WRITE_MULTI, 22366, g, EVT_CONTROL, false},
        {2, TV::ID_DO_RESET_3600, {}, CMD_WRITE_MULTI, 22357, g, EVT_CONTROL, false},
        {3, TV::ID_LOGOFF, {}, CMD_WRITE_SINGLE, 139, 0xFFFF, EVT_LOGOUT, false},
        {3, TV::ID_CHANGE_PASSWORD, {"42"}, CMD_WRITE_SINGLE, 68, 42, EVT_PASSWORD, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        g_nSelectDevice = c.device;
        for (const auto& p : c.prompts) Answer(p);
        Command(c.device, c.id);
        // Draining also leaves the queue empty for the next case on the same device.
        const auto queued = Drain(c.device);
        ASSERT_EQ(queued.size(), c.guard ? 2u : 1u);
        if (c.guard) {
            EXPECT_EQ(queued[0].nCommand, CMD_WRITE_MULTI);
            EXPECT_EQ(queued[0].nStart, GUARD_REGISTER);
            // The quiet event keeps the guard write from showing a result, so the user gets one
            // message per command and not two.
            EXPECT_EQ(queued[0].nEvent, EVT_QUIET);
            EXPECT_EQ(SwapWord(queued[0].wData[0]), g);
        }
        // The command is the last record with or without a guard write, so one set of checks
        // serves both kinds.
        const RequestRecord& r = queued.back();
        EXPECT_EQ(r.nCommand, c.command);
        EXPECT_EQ(r.nStart, c.reg);
        EXPECT_EQ(r.nCount, 1);
        EXPECT_EQ(r.nTag, 0);
        EXPECT_EQ(r.nEvent, c.event);
        EXPECT_EQ(SwapWord(r.wData[0]), c.value);
        EXPECT_EQ(r.wData[1], 0);
    }
    // Cancel in the number dialog queues nothing.
    g_nSelectDevice = 3;
    Answer(std::nullopt);
    Command(3, TV::ID_LOGIN);
    EXPECT_EQ(g_RequestQueue[3].Pending(), 0);
}

TEST_F(Commands, FullQueue) {
    Start({{"A", DEV_3500}, {"B", DEV_3500}});
    g_nSelectDevice = 1;
    RequestRecord filler;
    filler.nCommand = CMD_READ_HOLDING;
    filler.nCount = 1;

    // Room for one record: a guarded command queues nothing at all and says so.
    for (int i = 0; i < CMemobjControlNew::MAX_PENDING - 1; ++i) ASSERT_EQ(g_RequestQueue[1].PushRequest(filler), 0);
    // Reset needs two places and one is free. Queuing the guard write alone would send the guard
    // word without its command, so the pair goes in whole or not at all.
    Command(1, TV::ID_RESET_3500);
    EXPECT_EQ(g_RequestQueue[1].Pending(), CMemobjControlNew::MAX_PENDING - 1);
    EXPECT_EQ(dialogs->MessageTexts(), (QStringList{"Are you sure want to Reset?", "Control Fail"}));

    // A full queue drops an unguarded command without a word.
    ASSERT_EQ(g_RequestQueue[1].PushRequest(filler), 0);
    dialogs->messages.clear();
    Command(1, TV::ID_ROMSAVE_3500);
    EXPECT_EQ(g_RequestQueue[1].Pending(), CMemobjControlNew::MAX_PENDING);
    EXPECT_EQ(dialogs->MessageTexts(), QStringList{"Are you sure want to ROM Save?"});
}

TEST_F(Commands, MotorSettingFileItemsAskForTheFile) {
    Start({{"Mot", DEV_5200}});
    // Cancel: nothing is shown, loaded or queued.
    dialogs->messages.clear();
    // No file answer is scripted, which the file dialog treats as Cancel.
    Command(0, TV::ID_READ_MOTOR_FILE);
    ASSERT_EQ(dialogs->files.size(), 1u);
    EXPECT_EQ(dialogs->files[0].title, "Setting File Open");
    EXPECT_TRUE(dialogs->messages.empty());
    // A file that does not exist: "File Open Error.!" and no tag raised.
    dialogs->fileAnswers.push_back(QString("/nonexistent-dir/none.csv"));
    Command(0, TV::ID_READ_MOTOR_FILE);
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_EQ(dialogs->messages[0].text, "File Open Error.!");
    // The single scripted answer was used up by the read before, so this dialog is cancelled too.
    // It is the third entry because the file log is not cleared in between.
    Command(0, TV::ID_WRITE_MOTOR_FILE);
    ASSERT_EQ(dialogs->files.size(), 3u);
    EXPECT_EQ(dialogs->files[2].title, "Setting File Write");
    EXPECT_TRUE(dialogs->files[2].save);
    // Tags 3 and 23 must stay at 0 after the cancelled and failed attempts, so no transfer is
    // started.
    EXPECT_EQ(g_nTagState[0][3], 0);
    EXPECT_EQ(g_nTagState[0][23], 0);
    EXPECT_EQ(g_RequestQueue[0].Pending(), 0);
}
