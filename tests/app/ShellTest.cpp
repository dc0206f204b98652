// The application shell: view table and opening views, main frame start-up and
// menus, File menu commands, alarm pop-up, About box and protocol viewer.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolBar>
#include <gtest/gtest.h>

#include "app/DeviceView.h"
#include "ShellTestSupport.h"
#include "app/AboutHistory.h"
#include "app/AlarmMessageBox.h"
#include "app/AppGlobals.h"
#include "app/ORVI_UtilityDoc.h"
#include "app/ViewKinds.h"
#include "app/Dlg_ORVI_Com_View.h"
#include "comm/ProtocolLog.h"

namespace {

// Tests the shell from the outside: it opens views, triggers menu actions, sends keys and calls
// timer handlers by hand, then reads widgets and process-wide globals. ShellViews puts FakeView
// objects in place of real pages, so window, slot and login handling are exercised alone.
// ShellFrame leaves building the frame to each test, while ShellViewer pushes received bytes
// through LogFrame and DrainFeed into the viewer's text. Selected device, login level and view
// factories outlive a frame, so ShellViews puts them back in TearDown. Closed windows are deleted
// later, so pending deletions are flushed before the effects are checked.
void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Delivers the key straight to the widget, whatever has the focus, and sends no release. The event
// can live on the stack because sendEvent returns only after it has been handled.
void PressKey(QWidget* w, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

// A null view gives a null window, so callers that dereference the result must have checked the
// view first.
QMdiSubWindow* SubOf(QWidget* view) { return view ? ChildWindowOf(view) : nullptr; }

class ShellViews : public ::testing::Test, public ShellFixture {
protected:
    void SetUp() override {
        // VIEW_STATUS_3600 is left without a factory here; a later test relies on that to see a
        // known kind open nothing.
        for (int kind : {VIEW_STATUS_3500, VIEW_FACTORY_3500, VIEW_FACTORY_3600, VIEW_FACTORY_3100_SPARE,
                         VIEW_FACTORY_3100}) {
            const int registerKind = FindViewKind(kind)->nRegisterKind;
            // The number is captured by value because the factory runs long after this loop pass
            // has ended. The fake gets the kind it registers under, which for the spare 3100 kind
            // differs from the kind asked for.
            SetViewFactory(kind, [registerKind] { return new FakeView(registerKind); });
        }
        frame = MakeFrame();
        g_nAdminLevel = LOGIN_NONE;
    }
    void TearDown() override {
        frame.reset();
        // Factories are set per process, not per frame, so an empty function replaces each one to
        // keep the fakes out of later tests.
        for (const auto& info : VIEW_KIND_TABLE) SetViewFactory(info.nKind, {});
        g_nSelectDevice = 0;
        g_nAdminLevel = LOGIN_NONE;
    }

    // Selects the device and opens a kind for it, as the tree does.
    CDeviceView* Open(int kind, int device, const std::string& title = "t") {
        // The index goes into the global as it is, but OpenDeviceView receives it counted from
        // one: device 4 is selected as 4 and passed as 5.
        g_nSelectDevice = device;
        return OpenDeviceView(kind, frame.get(), device + 1, title);
    }
    int Windows() const { return static_cast<int>(frame->MdiArea()->subWindowList().size()); }

    // As a member of the derived class it is destroyed before the ShellFixture base, so the
    // scripted dialogs and the scratch folder outlive the frame even without TearDown.
    std::unique_ptr<CMainFrame> frame;
};

}  // namespace

TEST_F(ShellViews, SameDeviceAndKindOpensOneWindowAndActivatesIt) {
    CDeviceView* first = Open(VIEW_STATUS_3500, 0, "Meter_Status");
    ASSERT_NE(first, nullptr);
    // A second window takes the activation away from the first, so that the repeated open below
    // has to bring it back.
    CDeviceView* other = Open(VIEW_STATUS_3500, 1);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(frame->MdiArea()->activeSubWindow(), SubOf(other));

    // The repeated open returns the existing view and drops the new title: the window must still
    // read "Meter_Status" afterwards.
    EXPECT_EQ(Open(VIEW_STATUS_3500, 0, "ignored"), first);
    EXPECT_EQ(Windows(), 2);
    EXPECT_EQ(frame->MdiArea()->activeSubWindow(), SubOf(first));
    EXPECT_EQ(SubOf(first)->windowTitle(), "Meter_Status");
    EXPECT_EQ(SubOf(first)->size(), QSize(700, 550));
}

TEST_F(ShellViews, EachDeviceGetsItsOwnWindowAndSlot) {
    CDeviceView* a = Open(VIEW_STATUS_3500, 0);
    CDeviceView* b = Open(VIEW_STATUS_3500, 4);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_EQ(Windows(), 2);
    EXPECT_EQ(a->m_nDevice, 0);
    EXPECT_EQ(b->m_nDevice, 4);
    EXPECT_EQ(TheDocument().View(0, VIEW_STATUS_3500), a);
    EXPECT_EQ(TheDocument().View(4, VIEW_STATUS_3500), b);

    // Closing a window clears its slot; opening again makes a new window.
    SubOf(a)->close();
    // close() leaves the window object alive until its deferred deletion is delivered, and the
    // slot is checked right after, so the deletion is forced here.
    FlushDeletes();
    EXPECT_FALSE(IsViewOpen(0, VIEW_STATUS_3500));
    EXPECT_EQ(TheDocument().View(4, VIEW_STATUS_3500), b);
    SubOf(b)->close();
    FlushDeletes();
    EXPECT_EQ(TheDocument().OpenViewCount(), 0);
    EXPECT_NE(Open(VIEW_STATUS_3500, 0), nullptr);
    EXPECT_EQ(Windows(), 1);
}

TEST_F(ShellViews, WindowMenuAndAboutEntryFollowTheOpenChildren) {
    // A menu's entry in the menu bar is shown or hidden through its menuAction, so that is the
    // visibility to test.
    QAction* windowMenu = frame->WindowMenu()->menuAction();
    EXPECT_FALSE(windowMenu->isVisible());
    EXPECT_TRUE(frame->Action(ID_ABOUT)->isVisible());
    EXPECT_FALSE(frame->Action(ID_APP_ABOUT)->isVisible());

    CDeviceView* view = Open(VIEW_STATUS_3500, 0);
    EXPECT_TRUE(windowMenu->isVisible());
    EXPECT_FALSE(frame->Action(ID_ABOUT)->isVisible());
    EXPECT_TRUE(frame->Action(ID_APP_ABOUT)->isVisible());

    SubOf(view)->close();
    FlushDeletes();
    // Deleting the last child can queue further events, so these run before the menu state is
    // read.
    QCoreApplication::processEvents();
    EXPECT_FALSE(windowMenu->isVisible());
    EXPECT_TRUE(frame->Action(ID_ABOUT)->isVisible());
}

TEST_F(ShellViews, FactoryViewsNeedTheAdministratorLogin) {
    struct Case {
        int level;
        int kind;
        bool opens;
        QSize size;
    };
    // Without a login, three factory kinds are refused and their size is not looked at. The two
    // admin levels each open one kind, at 800 x 550 for the 3600 and 700 x 550 for the 3500.
    const Case cases[] = {
        {LOGIN_NONE, VIEW_FACTORY_3600, false, {}},
        {LOGIN_NONE, VIEW_FACTORY_3500, false, {}},
        {LOGIN_NONE, VIEW_FACTORY_3100, false, {}},
        {LOGIN_ADMIN, VIEW_FACTORY_3600, true, {800, 550}},
        {LOGIN_ADMIN_LIMITED, VIEW_FACTORY_3500, true, {700, 550}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " kind " << c.kind);
        // Messages pile up in the scripted dialogs. Without this, the second refused case would
        // find the login text twice and fail the comparison with a one-entry list.
        dialogs->messages.clear();
        g_nAdminLevel = c.level;
        CDeviceView* view = Open(c.kind, 2);
        if (c.opens) {
            ASSERT_NE(view, nullptr);
            EXPECT_TRUE(dialogs->messages.empty());
            EXPECT_EQ(SubOf(view)->size(), c.size);
            SubOf(view)->close();
            FlushDeletes();
        } else {
            EXPECT_EQ(view, nullptr);
            EXPECT_EQ(dialogs->MessageTexts(), QStringList{"Please Admin Login"});
            EXPECT_EQ(dialogs->messages[0].caption, "Hask Utility");
        }
        // Refused cases opened nothing and the others closed their window, so each row starts from
        // an empty frame.
        EXPECT_EQ(Windows(), 0);
    }
}

TEST_F(ShellViews, KindsSharingAClassFindTheirOpenViewAndUnknownKindsOpenNothing) {
    // With the admin level set, a null view further down comes from the kind itself and not from a
    // missing login.
    g_nAdminLevel = LOGIN_ADMIN;
    // The spare 3100 factory kind registers under the 3100 factory kind.
    CDeviceView* view = Open(VIEW_FACTORY_3100_SPARE, 0);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(TheDocument().View(0, VIEW_FACTORY_3100), view);
    EXPECT_EQ(Open(VIEW_FACTORY_3100_SPARE, 0), view);
    EXPECT_EQ(Open(VIEW_FACTORY_3100, 0), view);
    EXPECT_EQ(Windows(), 1);

    // A kind with no view class yet, and one outside the table.
    EXPECT_EQ(Open(VIEW_STATUS_3600, 0), nullptr);
    EXPECT_EQ(Open(23, 0), nullptr);
    EXPECT_EQ(Windows(), 1);
    EXPECT_TRUE(dialogs->messages.empty());
}

// ---- main frame ----

namespace {
class ShellFrame : public ::testing::Test, public ShellFixture {};
}  // namespace

TEST_F(ShellFrame, WithoutConfigFileStartsWithTheDefaultDeviceAndWritesNothing) {
    auto frame = MakeFrame();
    EXPECT_EQ(frame->m_strConfigFile, configPath);
    EXPECT_EQ(frame->m_nDeviceCount, 1);
    EXPECT_EQ(frame->m_Device[0].strName, "Device_1");
    EXPECT_EQ(frame->m_Device[0].nType, DEV_3500);
    EXPECT_EQ(frame->m_nFontSize, 8);
    // The frame is destroyed before the file is looked for, so a save made during shutdown would
    // be caught as well.
    frame.reset();
    EXPECT_FALSE(QFile::exists(QString::fromStdString(configPath)));
    EXPECT_TRUE(dialogs->messages.empty());
}

TEST_F(ShellFrame, HasItsTitleMenusToolbarTreeAndStatusPanes) {
    auto frame = MakeFrame();
    EXPECT_EQ(frame->windowTitle(), "Hask TZR Utility");
    const std::pair<int, const char*> commands[] = {
        {ID_CONFIG_WRITE, "Config Write"},     {ID_CONFIG_READ, "Config Read"},
        {ID_FONT_SIZE_CHANGE, "Font Size Change"}, {ID_APP_EXIT, "E&xit"},
        {ID_DEVICE_ADD_REMOVE, "Add/Remove"},  {ID_STATUS_VIEW, "Status View"},
        {ID_IP_FINDER, "IP Finder"},           {ID_COMMUNICATION_FRAME, "Communication Frame"},
        {ID_WINDOW_NEW, "&New Window"},        {ID_WINDOW_CASCADE, "&Cascade"},
        {ID_WINDOW_TILE_HORZ, "&Tile"},        {ID_WINDOW_ARRANGE, "&Arrange Icons"},
        {ID_USER_MANUAL, "User Manual"},       {ID_ABOUT, "&About"},
        {ID_APP_ABOUT, "&About..."},
    };
    for (const auto& [id, text] : commands) {
        QAction* action = frame->Action(id);
        ASSERT_NE(action, nullptr) << id;
        EXPECT_EQ(action->text(), text) << id;
        EXPECT_EQ(action->data().toInt(), id);
    }
    ASSERT_NE(frame->StandardToolBar(), nullptr);
    EXPECT_EQ(frame->StandardToolBar()->windowTitle(), "Standard");
    const QList<QAction*> buttons = frame->StandardToolBar()->actions();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons[0]->data().toInt(), ID_APP_ABOUT);
    // The About action in the menus is hidden while no child window is open, so the toolbar button
    // has to be visible independently of it.
    EXPECT_TRUE(buttons[0]->isVisible());
    ASSERT_NE(frame->TreeDock(), nullptr);
    EXPECT_EQ(frame->TreeDock()->windowTitle(), "Tree");
    EXPECT_EQ(frame->dockWidgetArea(frame->TreeDock()), Qt::LeftDockWidgetArea);

    // Lamps: grey at start, each toggle flips its phase.
    EXPECT_EQ(frame->m_bTxLamp, 0);
    // One toggle takes the transmit lamp from 0 to 1; two take the receive lamp from 0 to 1 and
    // back to 0.
    frame->ToggleTxLamp();
    frame->ToggleRxLamp();
    frame->ToggleRxLamp();
    EXPECT_EQ(frame->m_bTxLamp, 1);
    EXPECT_EQ(frame->m_bRxLamp, 0);
    frame->SetLoginText("Device_1 Log OFF");
    EXPECT_EQ(frame->LoginText(), "Device_1 Log OFF");
}

TEST_F(ShellFrame, ConfigWriteAndReadUseTheirDialogsAndTheChosenFile) {
    auto frame = MakeFrame();
    const QString written = QDir(dir.path()).filePath("other.ini");

    // The write uses up this single answer, so the read triggered next finds none and counts as
    // cancelled.
    dialogs->fileAnswers = {written};
    frame->Action(ID_CONFIG_WRITE)->trigger();
    ASSERT_EQ(dialogs->files.size(), 1u);
    // Copied, because later requests are added to the list and this filter is compared again with
    // the read dialog's.
    const orvi::FileRequest save = dialogs->files[0];
    EXPECT_TRUE(save.save);
    EXPECT_EQ(save.title, "DB Write");
    EXPECT_EQ(save.defaultExt, "ini");
    EXPECT_EQ(save.initialName, "*.ini");
    EXPECT_EQ(save.filter, "ini Files(*.ini)|*.ini|All Files(*.*)|*.*|");
    EXPECT_EQ(save.folder, QDir::currentPath());
    EXPECT_TRUE(save.overwritePrompt);
    EXPECT_TRUE(QFile::exists(written));
    EXPECT_EQ(frame->m_strConfigFile, written.toStdString());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(configPath)));

    // Cancel changes nothing.
    frame->Action(ID_CONFIG_READ)->trigger();
    EXPECT_EQ(frame->m_strConfigFile, written.toStdString());
    EXPECT_FALSE(frame->IsFrameTimerActive(TIMER_RECONNECT));

    const QString two = QDir(dir.path()).filePath("two.ini");
    // Port 1 on this machine refuses at once.
    WriteConfig(two.toStdString(), {{"Pump", DEV_3500, "127.0.0.1", 1}, {"Fan", DEV_3500, "127.0.0.1", 1}});
    dialogs->fileAnswers = {two};
    frame->Action(ID_CONFIG_READ)->trigger();
    // The three requests are the write, the cancelled read and this read, which is why index 2 is
    // examined.
    ASSERT_EQ(dialogs->files.size(), 3u);
    EXPECT_FALSE(dialogs->files[2].save);
    EXPECT_EQ(dialogs->files[2].title, "DB Open");
    EXPECT_EQ(dialogs->files[2].filter, save.filter);
    EXPECT_EQ(frame->m_nDeviceCount, 2);
    EXPECT_EQ(frame->m_Device[1].strName, "Fan");
    EXPECT_EQ(frame->m_strConfigFile, two.toStdString());
    // The reconnect follows once, half a second later.
    EXPECT_TRUE(frame->IsFrameTimerActive(TIMER_RECONNECT));
    EXPECT_FALSE(frame->Connections().IsStarted(0));
    // The tick is called directly instead of waiting for it. It must also stop its own timer, or
    // the reconnect would repeat.
    frame->OnTimer(TIMER_RECONNECT);
    EXPECT_FALSE(frame->IsFrameTimerActive(TIMER_RECONNECT));
    EXPECT_TRUE(frame->Connections().IsStarted(0));
    EXPECT_TRUE(frame->Connections().IsStarted(1));
    EXPECT_FALSE(frame->Connections().IsStarted(2));
    EXPECT_TRUE(frame->Connections().AutoReconnect());
}

// ---- About box and alarm pop-up ----

TEST(ShellDialogs, AboutShowsVersionAndBuildStampWithOneAmpersand) {
    CAboutHistory about;
    EXPECT_EQ(about.windowTitle(), "About Utility");
    EXPECT_EQ(about.m_staticVersion->text(), "Hask TZR Utility, Version 2.18");
    const QString stamp = about.m_staticBuild->text();
    // The date has the form of __DATE__, which pads a one-digit day with a space, so [ \d]\d
    // accepts both " 5" and "15". A doubled ampersand would not match.
    EXPECT_TRUE(QRegularExpression(R"(^Compile Date & Time : [A-Z][a-z]{2} [ \d]\d \d{4} \d\d:\d\d:\d\d$)")
                    .match(stamp)
                    .hasMatch())
        << stamp.toStdString();
    EXPECT_EQ(about.m_staticCompatible->text(), "Compatible Version");
    EXPECT_TRUE(about.m_staticCompatibleValue->text().isEmpty());
    // Children of a hidden window never count as visible, so only after show() does the next check
    // prove that the history box itself is hidden.
    about.show();
    EXPECT_FALSE(about.m_editHistory->isVisible());
    EXPECT_FALSE(about.m_editHistory->toPlainText().isEmpty());
}

TEST(ShellDialogs, AlarmPopupShowsItsTextOnTheNextTickStaysOnTopAndHidesOnEnter) {
    CAlarmMessageBox box;
    EXPECT_FALSE(box.isVisible());
    EXPECT_TRUE(box.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(box.size(), QSize(520, 110));
    EXPECT_EQ(box.windowTitle(), "Alarm Message");

    box.ShowAlarm("Pump Watch Line  ");
    EXPECT_TRUE(box.isVisible());
    EXPECT_EQ(box.Label()->text(), "");  // until the pop-up's own tick
    box.OnTimer();
    EXPECT_EQ(box.Label()->text(), "Pump Watch Line  ");

    PressKey(&box, Qt::Key_Return);
    EXPECT_FALSE(box.isVisible());

    // Text set while hidden shows on the tick; the next change shows it again.
    box.m_strText = "Fan Watch Load  ";
    box.OnTimer();
    EXPECT_EQ(box.Label()->text(), "Fan Watch Load  ");
    box.ShowAlarm("Fan Electrical Fault ");
    EXPECT_TRUE(box.isVisible());
    PressKey(&box, Qt::Key_Escape);
    EXPECT_FALSE(box.isVisible());
}

TEST_F(ShellFrame, FrameOwnsOneHiddenAlarmPopup) {
    auto frame = MakeFrame();
    ASSERT_NE(g_pAlarmBox, nullptr);
    EXPECT_FALSE(g_pAlarmBox->isVisible());
    // The global pointer must be cleared along with the frame, or code testing it for null would
    // use a destroyed pop-up.
    frame.reset();
    EXPECT_EQ(g_pAlarmBox, nullptr);
}

// ---- protocol viewer ----

namespace {

class ShellViewer : public ::testing::Test, public ShellFixture {
protected:
    void SetUp() override {
        // Written before the frame is made, since the device names expected in the viewer's lines
        // come from this file.
        WriteConfig(configPath, {{"Meter A"}, {"Meter B"}});
        // Lines left in the feed by an earlier test would otherwise turn up in this viewer's text.
        DrainViewerLines();
        frame = MakeFrame();
        frame->Action(ID_COMMUNICATION_FRAME)->trigger();
        viewer = g_pComView;
        // A fatal failure in SetUp makes the framework skip the test body, so no test runs with a
        // null viewer.
        ASSERT_NE(viewer, nullptr);
        viewer->OnStartTimer();
    }
    void TearDown() override { frame.reset(); }

    // Reports a received frame of a device as its thread does, then lets the
    // viewer take the feed.
    void Receive(int device, std::vector<uint8_t> bytes) {
        // The record keeps its defaults; the index passed beside it is what ties the frame to a
        // configured device.
        DeviceRecord record;
        CommObject comm(device, record);
        LogFrame(comm, bytes.data(), static_cast<int>(bytes.size()), LOG_RX);
        viewer->DrainFeed();
    }
    QString Text() const { return viewer->m_editLog->toPlainText(); }

    std::unique_ptr<CMainFrame> frame;
    // A plain copy of g_pComView without ownership; it must not be used once the frame is gone.
    CDlg_ORVI_Com_View* viewer = nullptr;
};

const std::vector<uint8_t> kAnswer = {0x01, 0x03, 0x02, 0x00, 0x2A, 0x39, 0x99};

}  // namespace

TEST_F(ShellViewer, ShowsTheMonitoredDevicesFramesWithItsName) {
    EXPECT_EQ(viewer->windowTitle(), "Protocol Viewer");
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_EQ(g_bComViewVisible, 1);
    EXPECT_EQ(g_bComViewDisplay, 1);
    EXPECT_EQ(g_bComViewCreated, 1);
    ASSERT_EQ(viewer->m_cboDevice->count(), 2);
    EXPECT_EQ(g_nMonitorDevice, 0);

    Receive(0, kAnswer);
    Receive(1, kAnswer);  // not monitored
    // Bytes appear as two-digit lowercase hex, so 0x2A reads 2a, and a blank line follows each
    // frame.
    EXPECT_EQ(Text(), "[Meter A] RX : 01 03 02 00 2a 39 99\n\n");

    viewer->m_cboDevice->setCurrentIndex(1);
    EXPECT_EQ(g_nMonitorDevice, 1);
    // Choosing another device does not empty the log, so it is cleared to leave only what arrives
    // after the switch.
    viewer->m_btnClear->click();
    EXPECT_EQ(Text(), "");
    Receive(0, kAnswer);
    Receive(1, {0x05});
    EXPECT_EQ(Text(), "[Meter B] RX : 05\n\n");
}

TEST_F(ShellViewer, StopPausesStartResumesBelowTheKeptText) {
    Receive(0, {0x01});
    viewer->m_btnStop->click();
    EXPECT_EQ(g_bComViewDisplay, 0);
    Receive(0, {0x02});
    viewer->AddLog("direct");
    EXPECT_EQ(Text(), "[Meter A] RX : 01\n\n");

    viewer->m_btnStart->click();
    EXPECT_EQ(g_bComViewDisplay, 1);
    Receive(0, {0x03});
    // Neither 02 nor "direct" shows up after the restart: what arrives during a stop is lost, not
    // held back.
    EXPECT_EQ(Text(), "[Meter A] RX : 01\n\n[Meter A] RX : 03\n\n");
}

TEST_F(ShellViewer, StartsOverEmptyAtFourHundredLines) {
    // MAX_LINES - 1 lines and the one after fill the log exactly. Each ends in a newline, so an
    // empty block follows the last one: 401 blocks, less 1, give 400.
    for (int i = 0; i < CDlg_ORVI_Com_View::MAX_LINES - 1; ++i) viewer->AddLog("x");
    viewer->AddLog("last kept");
    EXPECT_EQ(viewer->m_editLog->blockCount() - 1, 400);
    EXPECT_TRUE(Text().endsWith("[Meter A] last kept\n"));
    // One line beyond the limit empties the log first, so it ends up as the only line.
    viewer->AddLog("after");
    EXPECT_EQ(Text(), "[Meter A] after\n");
}

TEST_F(ShellViewer, CloseHidesAndTheMenuShowsTheSameWindowAgain) {
    // Both keys hide the alarm pop-up, but the viewer must stay open on them.
    PressKey(viewer, Qt::Key_Escape);
    PressKey(viewer, Qt::Key_Return);
    EXPECT_TRUE(viewer->isVisible());

    viewer->close();
    // Flushing shows that the close queued no deletion: the pointer compared below must still be
    // the same live window.
    FlushDeletes();
    EXPECT_FALSE(viewer->isVisible());
    EXPECT_EQ(g_bComViewVisible, 0);
    EXPECT_EQ(g_pComView, viewer);
    Receive(0, kAnswer);
    EXPECT_EQ(Text(), "");

    frame->Action(ID_COMMUNICATION_FRAME)->trigger();
    EXPECT_EQ(g_pComView, viewer);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_EQ(g_bComViewVisible, 1);
    // The frame received while hidden was dropped, so only this one may appear in the reopened
    // window.
    Receive(0, kAnswer);
    EXPECT_EQ(Text(), "[Meter A] RX : 01 03 02 00 2a 39 99\n\n");
}

TEST_F(ShellViewer, ClosingTheFrameTurnsTheDisplayOffAndDropsTheViewer) {
    // TearDown resets the pointer again, which does nothing once it is empty.
    frame.reset();
    EXPECT_EQ(g_pComView, nullptr);
    EXPECT_EQ(g_bComViewDisplay, 0);
    EXPECT_EQ(g_bComViewVisible, 0);
}
