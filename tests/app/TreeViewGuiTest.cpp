// The device tree pane and the main frame's timers: nodes per model and feeder
// count, selection and double-click, colours by connection, alarm and watch
// state, and the timers' lamps, messages, tags, motor states and feeder counts,
// partly against real Modbus TCP slaves on 127.0.0.1.

#include <QAction>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <functional>
#include <gtest/gtest.h>

#include "app/DeviceView.h"
#include "TreeTestSupport.h"
#include "app/AlarmMessageBox.h"
#include "app/ORVI_UtilityDoc.h"
#include "app/ViewKinds.h"
#include "support/UserInput.h"

namespace {

using namespace std::chrono_literals;

// Drives the main frame and its device tree the way a user and the timers would, then reads back
// items, menus, colours, windows and globals. A test calls Start() with a device list, which
// writes the configuration and makes the frame with its timers stopped; time then passes only
// where OnTimer() is called. Most tests write the shared register image, flags or queues
// themselves and run one tick. The last three connect to local slaves, wait until a polled value
// reaches the image, and only then tick. Those that go on to write the image by hand first stop
// the watchdog and the connections.
QStringList ChildTexts(const QTreeWidgetItem* item) {
    QStringList texts;
    if (item == nullptr) return texts;
    for (int i = 0; i < item->childCount(); ++i) texts << item->child(i)->text(0);
    return texts;
}

// Both ends are included: (1, 7) gives "1 Feeder" to "7 Feeder".
QStringList FeederTexts(int first, int last) {
    QStringList texts;
    for (int n = first; n <= last; ++n) texts << QStringLiteral("%1 Feeder").arg(n);
    return texts;
}

// TreeFixture prepares and clears the globals in its constructor and destructor, not in SetUp, so
// the state is already clean when a test body starts and the frame is gone before the globals are
// reset again.
class TreePane : public ::testing::Test, public TreeFixture {};

}  // namespace

// ---- nodes ----

TEST_F(TreePane, NodesFollowTheModelAndItsFeederCount) {
    // Type 9 belongs to no model. It sits at index 1 so that the devices after it show whether a
    // skipped entry shifts their numbers.
    Start({{"M5", DEV_5000}, {"Odd", 9}, {"Pump", DEV_3500}, {"L", DEV_3100}, {"S", DEV_3512}, {"B", DEV_3600}});
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(frame->TreeDock(), tree);
    EXPECT_EQ(tree->windowTitle(), "Tree");

    struct Case {
        int device;
        int feederCount;
        QString root;
        QStringList feeders;  // under "Feeder"
        QStringList children;
    };
    const QStringList meterScreens{"Feeder", "Status All", "Calibration", "Setup", "RealTime Trend",
                                   "Historical Trend"};
    // The root text starts with the device index plus one, so device 2 reads "3 Hask TZR (Pump)".
    // The large counts hit the limit of each model: 65535 gives 54 on the 3500, 150 gives 99 on
    // the 3100, 60 gives 12 on the 3512 and 80 gives 72 on the 3600. "Input Status" comes on top
    // of the 99 and is there even with a count of 0.
    const Case cases[] = {
        {0, 54, "1 TZR 5000 (M5)", {}, {"Status", "Setup", "Waveform", "Historical Trend", "Event History", "Alarm"}},
        // The 3500 shows at most 54 feeders, whatever the meter reports.
        {2, 65535, "3 Hask TZR (Pump)", FeederTexts(1, 54), meterScreens},
        {2, 7, "3 Hask TZR (Pump)", FeederTexts(1, 7), meterScreens},
        {3, 150, "4 TZR 3100 (L)", QStringList{"Input Status"} + FeederTexts(1, 99), meterScreens},
        {3, 0, "4 TZR 3100 (L)", {"Input Status"}, meterScreens},
        {4, 60, "5 TZR 3512 (S)", FeederTexts(1, 12), meterScreens},
        {5, 80, "6 TZR 3600 (B)", FeederTexts(1, 72), {"Feeder", "Status All", "Calibration", "Voltage", "Setup"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.root.toStdString() + " feeders " + std::to_string(c.feederCount));
        // The count is set directly, past the checks of the feeder count timer, so the limits seen
        // here are those of the fill itself. Device 2 goes from 65535 to 7, which also shows that
        // a refill drops surplus feeders.
        frame->m_nFeederCount[c.device] = c.feederCount;
        frame->FillDeviceTree();
        // The device of an unknown type has no node; the others keep their numbers.
        ASSERT_EQ(tree->m_wndDeviceTree->topLevelItemCount(), 5);
        // Looked up after each fill, not kept from one case to the next, because the fill rebuilds
        // the tree.
        QTreeWidgetItem* root = Root(c.device);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->text(0), c.root);
        EXPECT_TRUE(root->font(0).bold());
        EXPECT_TRUE(root->isExpanded());
        EXPECT_EQ(ChildTexts(root), c.children);
        // The 5000 has no "Feeder" folder, so its empty feeder list is not compared; for the
        // meters the child list above already proves that the folder exists.
        if (QTreeWidgetItem* folder = FeederFolder(c.device)) {
            EXPECT_EQ(ChildTexts(folder), c.feeders);
            EXPECT_FALSE(folder->isExpanded());
            EXPECT_TRUE(folder->font(0).bold());
        }
    }
    // An unknown type yields a null root, so code that walks the devices by number has to expect
    // one.
    EXPECT_EQ(Root(1), nullptr);
    EXPECT_EQ(tree->m_hFirstDeviceItem, Root(0));
}

TEST_F(TreePane, SelectionAndDoubleClickSelectTheDeviceAndFeeder) {
    Start({{"Motor", DEV_5200}, {"Pump", DEV_3500}, {"L", DEV_3100}});
    frame->m_nFeederCount[1] = 10;
    frame->FillDeviceTree();
    for (int kind : {VIEW_STATUS_3500, VIEW_STATUS_3100, VIEW_ALARM_BNX})
        SetViewFactory(kind, [kind] { return new FakeView(kind); });

    // Selecting a feeder item selects the meter; the folder itself changes nothing.
    QTreeWidgetItem* seven = CORVI_TreeView::ChildByText(FeederFolder(1), "7 Feeder");
    ASSERT_NE(seven, nullptr);
    tree->m_wndDeviceTree->setCurrentItem(seven);
    EXPECT_EQ(g_nSelectDevice, 1);
    tree->m_wndDeviceTree->setCurrentItem(Child(0, "Alarm"));
    EXPECT_EQ(g_nSelectDevice, 0);
    tree->m_wndDeviceTree->setCurrentItem(FeederFolder(2));
    // The folder belongs to device 2, yet device 0 from the step before stays selected; the root
    // of device 2 does change it.
    EXPECT_EQ(g_nSelectDevice, 0);
    tree->m_wndDeviceTree->setCurrentItem(Root(2));
    EXPECT_EQ(g_nSelectDevice, 2);

    // Double-clicking "7 Feeder" of the 3500 named Pump.
    userinput::DoubleClickItem(tree->m_wndDeviceTree, seven);
    // The chosen feeder is kept per device, so picking feeder 7 here leaves the choice of the 3100
    // alone.
    EXPECT_EQ(g_wSelectFeeder[1], 7);
    EXPECT_EQ(g_nSelectDevice, 1);
    CDeviceView* view = TheDocument().View(1, VIEW_STATUS_3500);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->m_nDevice, 1);
    auto* sub = ChildWindowOf(view);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->windowTitle(), "Pump");
    // The chosen feeder is drawn in its own colour, the others in the default one.
    EXPECT_EQ(ColorOf(seven), QColor(TREE_SELECTED_FEEDER));
    // An invalid colour means the item has none of its own and is drawn in the tree's default.
    EXPECT_FALSE(ColorOf(CORVI_TreeView::ChildByText(FeederFolder(1), "6 Feeder")).isValid());
    // A second double-click activates the same view.
    userinput::DoubleClickItem(tree->m_wndDeviceTree, seven);
    // One window after two double-clicks: the document finds the existing view of that device and
    // kind instead of making another.
    EXPECT_EQ(frame->MdiArea()->subWindowList().size(), 1);

    // The 3100 keeps the item in its caption; "Input Status" is feeder 0.
    userinput::DoubleClickItem(tree->m_wndDeviceTree, CORVI_TreeView::ChildByText(FeederFolder(2), "Input Status"));
    EXPECT_EQ(g_wSelectFeeder[2], 0);
    ASSERT_NE(TheDocument().View(2, VIEW_STATUS_3100), nullptr);
    EXPECT_EQ(frame->MdiArea()->activeSubWindow()->windowTitle(), "L_Input Status");

    userinput::DoubleClickItem(tree->m_wndDeviceTree, Child(0, "Alarm"));
    ASSERT_NE(TheDocument().View(0, VIEW_ALARM_BNX), nullptr);
    EXPECT_EQ(frame->MdiArea()->activeSubWindow()->windowTitle(), "Motor_Alarm");

    // Roots and folders open nothing; factory views need the administrator.
    const int open = static_cast<int>(frame->MdiArea()->subWindowList().size());
    userinput::DoubleClickItem(tree->m_wndDeviceTree, Root(1));
    userinput::DoubleClickItem(tree->m_wndDeviceTree, FeederFolder(1));
    // The fixture starts with LOGIN_NONE, so this item is refused with a message. The list
    // compared below holds that one text, which also shows that the root and the folder were
    // silent.
    userinput::DoubleClickItem(tree->m_wndDeviceTree, Child(1, "Calibration"));
    EXPECT_EQ(frame->MdiArea()->subWindowList().size(), open);
    EXPECT_EQ(dialogs->MessageTexts(), QStringList{"Please Admin Login"});

    // Factories are registered globally and the fixture does not reset them, so empty ones are put
    // back for the tests that follow.
    for (int kind : {VIEW_STATUS_3500, VIEW_STATUS_3100, VIEW_ALARM_BNX}) SetViewFactory(kind, {});
}

TEST_F(TreePane, ContextMenusOfTheModels) {
    Start({{"Motor", DEV_5200}, {"A", DEV_3500}, {"B", DEV_3100}, {"C", DEV_3512}, {"D", DEV_3600}, {"E", DEV_5000}});

    // Each menu's commands in order (submenus flattened), with the prompts of some.
    auto commands = [](const QMenu* menu) {
        std::vector<std::pair<int, QString>> list;
        // A std::function because the walk calls itself for submenus. "DO ON" and "DO OFF" thus
        // come out in line with the entries around their submenu.
        std::function<void(const QMenu*)> walk = [&](const QMenu* m) {
            for (QAction* a : m->actions()) {
                if (a->menu() != nullptr) walk(a->menu());
                else if (!a->isSeparator()) list.emplace_back(a->data().toInt(), a->text());
            }
        };
        walk(menu);
        return list;
    };
    using L = std::vector<std::pair<int, QString>>;
    const L common{{32777, "&Connect"}, {32778, "&DisConnect"}, {32779, "&Connect Setup"}};
    // Appends to a copy, so the shared head stays intact for the next menu. Menu 204 does not use
    // it: its connect entries stand in another place and its setup entry reads "Connect &Setup".
    auto with = [&](L tail) {
        L all = common;
        all.insert(all.end(), tail.begin(), tail.end());
        return all;
    };
    // Menus 209 and 211 show the same labels but differ in three ids: SD Memory Save is 32844 or
    // 32845, WH Clear 32847 or 32846, Event Clear 32848 or 32849. Comparing labels alone would
    // miss a mix-up, so id and text are checked as a pair.
    const std::pair<int, L> expected[] = {
        {204,
         {{32794, "LOGIN"}, {32795, "LOGOFF"}, {32796, "ChangePassword"}, {32801, "System Info"}, {32777, "&Connect"},
          {32778, "&DisConnect"}, {32823, "Read Setting File"}, {32824, "Write Setting File"},
          {32779, "Connect &Setup"}}},
        {209, with({{32790, "Reset"}, {32791, "RomSave"}, {32805, "SD Memory Read"}, {32844, "SD Memory Save"},
                    {32847, "WH Clear"}, {32848, "Event Clear"}, {32809, "DEMAND Clear"}, {32811, "DO ON"},
                    {32812, "DO OFF"}, {32822, "Read Setting File (CSV)"}, {32821, "Write Setting File (CSV)"},
                    {32813, "Admin Login"}})},
        {211, with({{32790, "Reset"}, {32791, "RomSave"}, {32805, "SD Memory Read"}, {32845, "SD Memory Save"},
                    {32846, "WH Clear"}, {32849, "Event Clear"}, {32809, "DEMAND Clear"}, {32811, "DO ON"},
                    {32812, "DO OFF"}, {32822, "Read Setting File (CSV)"}, {32821, "Write Setting File (CSV)"},
                    {32813, "Admin Login"}})},
        {210, with({{32826, "Reset"}, {32827, "RomSave"}, {32829, "SD Memory Read"}, {32828, "SD Memory Save"},
                    {32830, "WH Clear"}, {32831, "Event Clear"}, {32838, "LED ON"}, {32839, "LED OFF"},
                    {32840, "Read Setting File (CSV)"}, {32841, "Write Setting File (CSV)"}, {32813, "Admin Login"}})},
        {212, with({{32860, "Demand Reset"}, {32850, "DO Reset"}, {32851, "WH Reset"}, {32852, "HW Reset"},
                    {32854, "Event Reset"}, {32855, "DB Reset"}, {32858, "DB Save"}, {32859, "TF Save"},
                    {32861, "Read Setting File (CSV)"}, {32862, "Write Setting File (CSV)"}, {32813, "Admin Login"}})},
    };
    for (const auto& [menuId, list] : expected) {
        SCOPED_TRACE(menuId);
        ASSERT_NE(tree->ContextMenu(menuId), nullptr);
        EXPECT_EQ(commands(tree->ContextMenu(menuId)), list);
    }
    // Searches one menu and its submenus. The menu has to be named because ids such as 32777 and
    // 32813 occur in several menus.
    auto action = [&](int menuId, int id) -> QAction* {
        std::function<QAction*(const QMenu*)> find = [&](const QMenu* m) -> QAction* {
            for (QAction* a : m->actions()) {
                if (a->menu() != nullptr) {
                    if (QAction* inner = find(a->menu())) return inner;
                } else if (a->data().toInt() == id) {
                    return a;
                }
            }
            return nullptr;
        };
        return find(tree->ContextMenu(menuId));
    };
    EXPECT_EQ(action(209, 32805)->statusTip(), "SD Memory Read Address Write");
    EXPECT_EQ(action(209, 32805)->toolTip(), "SD Memory Read");
    EXPECT_EQ(action(210, 32830)->statusTip(), "Wh clear Address Write");
    EXPECT_EQ(action(204, 32795)->statusTip(), "Log Off");
    EXPECT_EQ(action(204, 32795)->toolTip(), "Logoff");
    EXPECT_TRUE(action(209, 32844)->statusTip().isEmpty());

    // A right-click on a device node pops up its model's menu; on a child it only selects.
    const std::pair<int, int> roots[] = {{0, 204}, {1, 209}, {2, 210}, {3, 211}, {4, 212}, {5, 204}};
    // The 5200 and the 5000 share menu 204; each of the four meter models has its own.
    for (const auto& [device, menuId] : roots) {
        SCOPED_TRACE(device);
        RightClickItem(Root(device));
        EXPECT_EQ(ShownMenu(), menuId);
        EXPECT_EQ(g_nSelectDevice, device);
        // Closed before the next round, since ShownMenu() reports a failure when two menus are
        // visible at once.
        tree->ContextMenu(menuId)->hide();
    }
    // The right click still moves the selection to the child, as the current item shows, but menu
    // id 0 means nothing popped up.
    RightClickItem(Child(0, "Status"));
    EXPECT_EQ(ShownMenu(), 0);
    EXPECT_EQ(tree->m_wndDeviceTree->currentItem(), Child(0, "Status"));
    // The keyboard's menu key uses the item already selected.
    tree->m_wndDeviceTree->setCurrentItem(Root(4));
    PressMenuKey();
    EXPECT_EQ(ShownMenu(), 212);
    tree->ContextMenu(212)->hide();
}

// Each menu as the menu lists write it: "label id" per command, "-" per separator,
// a submenu as "label[its commands]".
TEST_F(TreePane, ContextMenusKeepTheirSeparatorsAndSubmenus) {
    // One motor monitor is enough: the menus exist for all models, whatever the list holds.
    Start({{"Motor", DEV_5200}});
    // Complements the flattened lists of the test before: separators and nesting are written out
    // here, so a command moved out of its submenu or a lost separator changes the string.
    std::function<QString(const QMenu*)> layout = [&](const QMenu* menu) {
        QStringList items;
        for (const QAction* a : menu->actions()) {
            if (a->isSeparator()) items << "-";
            else if (a->menu() != nullptr) items << a->text() + "[" + layout(a->menu()) + "]";
            else items << QStringLiteral("%1 %2").arg(a->text()).arg(a->data().toInt());
        }
        return items.join(", ");
    };
    // Ends with a comma and a space so that the next part can be appended directly, in the form
    // the join produces.
    const QString meterHead = "&Connect 32777, &DisConnect 32778, -, &Connect Setup 32779, -, ";
    // The first arg() fills %1, the read command, and the second fills %2, the write command. For
    // menu 209 that is 32822 and then 32821, so the higher id comes first.
    const QString meterTail = "Read Setting File (CSV) %1, Write Setting File (CSV) %2, -, Admin Login 32813";
    const std::pair<int, QString> menus[] = {
        {204, "LOGIN 32794, LOGOFF 32795, ChangePassword 32796, -, System Info 32801, -, &Connect 32777, "
              "&DisConnect 32778, -, Read Setting File 32823, Write Setting File 32824, -, Connect &Setup 32779"},
        {209, meterHead + "Reset 32790, RomSave 32791, -, SD Memory Read 32805, SD Memory Save 32844, -, "
                          "WH Clear 32847, Event Clear 32848, DEMAND Clear 32809, -, "
                          "DO Control[DO ON 32811, DO OFF 32812], -, " + meterTail.arg(32822).arg(32821)},
        {211, meterHead + "Reset 32790, RomSave 32791, -, SD Memory Read 32805, SD Memory Save 32845, -, "
                          "WH Clear 32846, Event Clear 32849, DEMAND Clear 32809, -, "
                          "DO Control[DO ON 32811, DO OFF 32812], -, " + meterTail.arg(32822).arg(32821)},
        {210, meterHead + "Reset 32826, RomSave 32827, -, SD Memory Read 32829, SD Memory Save 32828, -, "
                          "WH Clear 32830, Event Clear 32831, -, LED ON 32838, LED OFF 32839, -, " +
                  meterTail.arg(32840).arg(32841)},
        {212, meterHead + "Demand Reset 32860, DO Reset 32850, WH Reset 32851, HW Reset 32852, "
                          "Event Reset 32854, DB Reset 32855, -, DB Save 32858, TF Save 32859, -, " +
                  meterTail.arg(32861).arg(32862)},
    };
    for (const auto& [menuId, expected] : menus) {
        SCOPED_TRACE(menuId);
        ASSERT_NE(tree->ContextMenu(menuId), nullptr);
        EXPECT_EQ(layout(tree->ContextMenu(menuId)), expected);
    }
}

// ---- colours ----

TEST_F(TreePane, MotorMonitorColoursBlink) {
    Start({{"Motor", DEV_5200}});
    QTreeWidgetItem* alarm = Child(0, "Alarm");
    QTreeWidgetItem* status = Child(0, "Status");
    // No refill happens between the checks of this test: the colour is worked out from the global
    // states at the moment it is asked for.
    EXPECT_EQ(ColorOf(Root(0)), QColor(TREE_NEVER));  // never connected
    EXPECT_EQ(ColorOf(alarm), QColor(TREE_NEVER));

    g_nConnectState[0] = CONN_OFFLINE;
    g_bAlarm[0] = 1;
    EXPECT_EQ(ColorOf(Root(0)), QColor(TREE_OFFLINE));
    EXPECT_EQ(ColorOf(alarm), QColor(TREE_ALARM));
    tree->OnTimer();  // the blink hides the alarm colours for 3 s
    EXPECT_EQ(g_bBlink, 1);
    // Blinking takes the alarm colour away and leaves the item without one, while the offline
    // colour of the root does not blink.
    EXPECT_FALSE(ColorOf(alarm).isValid());
    EXPECT_EQ(ColorOf(Root(0)), QColor(TREE_OFFLINE));
    tree->OnTimer();
    EXPECT_EQ(ColorOf(alarm), QColor(TREE_ALARM));

    // Two ticks have brought the blink flag back to 0, so alarm colours are visible again. States
    // 2 to 5 colour the "Status" item; state 6 falls back to the plain colour, although it has a
    // message text of its own.
    const std::pair<int, QRgb> watch[] = {{0, TREE_NEVER},         {2, TREE_ALARM}, {3, TREE_ALARM},
                                          {4, TREE_ALARM},         {5, TREE_ALARM}, {6, TREE_NEVER}};
    for (const auto& [state, color] : watch) {
        g_nWatchState[0] = state;
        EXPECT_EQ(ColorOf(status), QColor(color)) << state;
    }
}

// ---- timers ----

TEST_F(TreePane, LampsFollowTheSelectedDevicesTraffic) {
    Start({{"A", DEV_3500}});
    g_nConnectState[0] = CONN_ONLINE;
    frame->OnTimer(TIMER_LAMPS);
    EXPECT_FALSE(frame->TxLampLit());
    EXPECT_FALSE(frame->RxLampLit());

    // A tick that finds the flag set flips the lamp and clears the flag. Traffic therefore shows
    // as a change: this first one lights the lamp, the next one turns it off.
    SetTxFlag(0);
    frame->OnTimer(TIMER_LAMPS);
    EXPECT_TRUE(frame->TxLampLit());
    EXPECT_FALSE(frame->RxLampLit());
    EXPECT_EQ(g_bTxFlag[0], 0);
    frame->OnTimer(TIMER_LAMPS);  // no traffic: the lamp stays as it is
    EXPECT_TRUE(frame->TxLampLit());

    SetTxFlag(0);
    SetRxFlag(0);
    frame->OnTimer(TIMER_LAMPS);
    // The second transmission flips the Tx lamp from lit to dark, while the first reception lights
    // Rx.
    EXPECT_FALSE(frame->TxLampLit());
    EXPECT_TRUE(frame->RxLampLit());

    // A device waiting between scans shows grey lamps.
    g_bScanIdle[0] = 1;
    SetTxFlag(0);
    frame->OnTimer(TIMER_LAMPS);
    EXPECT_FALSE(frame->TxLampLit());
    EXPECT_FALSE(frame->RxLampLit());
    // The stored lamp state still flipped to 1 under the grey display, so it is TxLampLit() that
    // takes the waiting state into account, not the flip.
    EXPECT_EQ(frame->m_bTxLamp, 1);
    g_bScanIdle[0] = 0;

    // An offline device: grey, and its flags are left alone.
    SetRxFlag(0);
    g_nConnectState[0] = CONN_OFFLINE;
    frame->OnTimer(TIMER_LAMPS);
    EXPECT_FALSE(frame->RxLampLit());
    // The flag survives because the tick does not consume traffic of an offline device.
    EXPECT_EQ(g_bRxFlag[0], 1);

    // A selection outside the table changes nothing.
    g_nConnectState[0] = CONN_ONLINE;
    // Index 200 is one past the last device slot. The Rx flag of device 0 still being set shows
    // that the tick did not fall back to another device.
    g_nSelectDevice = 200;
    frame->OnTimer(TIMER_LAMPS);
    EXPECT_EQ(g_bRxFlag[0], 1);
}

TEST_F(TreePane, ResultEventsBecomeNonModalMessagesAndTagMarks) {
    Start({{"A", DEV_3500}, {"B", DEV_3500}});
    // Here the queue and the device in the record agree; the tag cases further down push records
    // directly so that the two can differ.
    auto push = [](int device, uint16_t event, uint16_t tag) {
        g_ResultQueue[device].PushEvent(CommEventRecord{event, static_cast<uint16_t>(device), tag});
    };
    // A null text marks a code that is taken from the queue without a message, such as 0, 11 or
    // 30.
    const std::pair<uint16_t, const char*> codes[] = {
        {2, "Control Success"},       {5, "Password Change Success"}, {6, "Login OK!"},
        {7, "LogOut OK!"},            {12, "Control Fail"},           {15, "Password Change Fail"},
        {16, "Login Fail"},           {17, "LogOut Fail"},            {20, "Read Ok"},
        {0, nullptr},                 {1, nullptr},                   {11, nullptr},
        {14, nullptr},                {30, nullptr},
    };
    for (const auto& [code, text] : codes) {
        dialogs->messages.clear();
        push(0, code, 0);
        frame->OnTimer(TIMER_RESULT_EVENTS);
        SCOPED_TRACE(code);
        if (text == nullptr) {
            EXPECT_TRUE(dialogs->messages.empty());
            continue;
        }
        ASSERT_EQ(dialogs->messages.size(), 1u);
        EXPECT_EQ(dialogs->messages[0].text, text);
        EXPECT_EQ(dialogs->messages[0].caption, "Hask Utility");
        EXPECT_FALSE(dialogs->messages[0].modal);
    }

    // Two devices in one tick give two boxes; one device gives one box per tick.
    dialogs->messages.clear();
    // Device 0 gets two events and device 1 gets one. The first tick takes one from each queue in
    // device order, so "Control Fail" waits for the second tick.
    push(0, 2, 0);
    push(0, 12, 0);
    push(1, 7, 0);
    frame->OnTimer(TIMER_RESULT_EVENTS);
    EXPECT_EQ(dialogs->MessageTexts(), (QStringList{"Control Success", "LogOut OK!"}));
    frame->OnTimer(TIMER_RESULT_EVENTS);
    EXPECT_EQ(dialogs->MessageTexts(), (QStringList{"Control Success", "LogOut OK!", "Control Fail"}));

    // Event 4 marks the record's device and tag; a tag beyond the table marks nothing.
    g_ResultQueue[0].PushEvent(CommEventRecord{4, 1, 33});
    frame->OnTimer(TIMER_RESULT_EVENTS);
    EXPECT_EQ(g_nTagState[1][33], 1);
    g_ResultQueue[0].PushEvent(CommEventRecord{4, 0, 70});
    g_ResultQueue[1].PushEvent(CommEventRecord{4, 200, 5});
    frame->OnTimer(TIMER_RESULT_EVENTS);
    // Tag 70 is one past the last index, 69. In a two-dimensional array [0][70] would fall on
    // [1][0], so that neighbour is checked along with the last valid tag.
    EXPECT_EQ(g_nTagState[1][0], 0);
    EXPECT_EQ(g_nTagState[0][69], 0);

    // Reply tags: 3 for the tag; 70 and above are dropped.
    g_ResultQueue[0].PushTag(CommEventRecord{32, 0, 0});
    g_ResultQueue[0].PushTag(CommEventRecord{70, 0, 0});
    g_ResultQueue[0].PushTag(CommEventRecord{65535, 0, 0});
    frame->OnTimer(TIMER_REPLY_TAGS);
    EXPECT_EQ(g_nTagState[0][32], 3);
    frame->OnTimer(TIMER_REPLY_TAGS);
    frame->OnTimer(TIMER_REPLY_TAGS);
    EXPECT_EQ(g_nTagState[1][0], 0);
    // Three records and three ticks leave nothing pending, so the two dropped tags were removed
    // from the queue and do not block it.
    EXPECT_EQ(g_ResultQueue[0].PendingTags(), 0);
}

TEST_F(TreePane, MotorStatesAndLoginText) {
    Start({{"Mot", DEV_5200}, {"M5", DEV_5000}, {"Meter", DEV_3500}});
    struct Case {
        int reg;
        uint16_t value;
        int alarm, diagnosis, login;
    };
    // A non-zero value in register 0, 1, 161, 163, 164 or 165 raises the alarm, whichever bit is
    // set: 0x8000 counts as much as 1. Register 244 gives the diagnosis flag. Register 140 means
    // logged in for 1 and 2, but not for 3.
    const Case cases[] = {
        {0, 0, 0, 0, 0},      {1, 1, 1, 0, 0},   {0, 0x8000, 1, 0, 0}, {161, 4, 1, 0, 0}, {163, 1, 1, 0, 0},
        {164, 0x100, 1, 0, 0}, {165, 9, 1, 0, 0}, {244, 1, 0, 1, 0},    {140, 1, 0, 0, 1}, {140, 2, 0, 0, 1},
        {140, 3, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.reg) + "=" + std::to_string(c.value));
        for (int device : {0, 1}) {
            // Clears what the previous case wrote, so that each result comes from a single
            // register. Both motor monitors get the same values, which makes the untouched flags
            // of the 5000 meaningful.
            for (int r : {0, 1, 140, 161, 162, 163, 164, 165, 244}) WriteRegister(device, r, 0);
            WriteRegister(device, c.reg, c.value);
        }
        frame->OnTimer(TIMER_MOTOR_STATE);
        EXPECT_EQ(g_bAlarm[0], c.alarm);
        EXPECT_EQ(g_bDiagnosis[0], c.diagnosis);
        EXPECT_EQ(g_bLogin[0], c.login);
        // The 5000 is never looked at.
        EXPECT_EQ(g_bAlarm[1], ALARM_FLAG_START);
        EXPECT_EQ(g_bLogin[1], 0);
    }

    // Login text of the selected device, whatever its type.
    WriteRegister(2, 140, 2);
    g_nSelectDevice = 2;
    frame->OnTimer(TIMER_LOGIN_TEXT);
    EXPECT_EQ(frame->LoginText(), "Meter Log ON");
    WriteRegister(2, 140, 0);
    frame->OnTimer(TIMER_LOGIN_TEXT);
    EXPECT_EQ(frame->LoginText(), "Meter Log OFF");
    // With no valid selection the text is emptied, so the name of the last device does not linger.
    g_nSelectDevice = -1;
    frame->OnTimer(TIMER_LOGIN_TEXT);
    EXPECT_EQ(frame->LoginText(), "");
}

// ---- against real slaves ----

TEST_F(TreePane, FeederCountsFromTheMetersRebuildTheTreeOnce) {
    peers::TestSlave big(peers::TestSlave::Kind::Tcp), pump(peers::TestSlave::Kind::Tcp),
        small(peers::TestSlave::Kind::Tcp);
    // The slaves start before the frame because their port numbers go into the device list.
    for (auto* s : {&big, &pump, &small}) ASSERT_TRUE(s->Start()) << s->Error();
    big.SetInputRegister(20144, 80);
    pump.SetHoldingRegister(122, 7);  // register 20122, read 20000 lower on the wire
    small.SetInputRegister(20144, 24);
    Start({{"Big", DEV_3600, "127.0.0.1", big.Port()},
           {"Pump", DEV_3500, "127.0.0.1", pump.Port()},
           {"Small", DEV_3600, "127.0.0.1", small.Port()}},
          /*connect=*/true);

    // The tick reads the register image, not the network, so it must not run before all three
    // values have been polled into it.
    ASSERT_TRUE(WaitFor([] { return ReadRegister(0, 20144) == 80 && ReadRegister(1, 20122) == 7 &&
                                    ReadRegister(2, 20144) == 24; },
                        10s));
    // Taken after the connections are up, so fills made while starting do not count. One tick then
    // handles three meters with a single rebuild.
    const int fills = tree->FillCount();
    frame->OnTimer(TIMER_FEEDER_COUNT);
    EXPECT_EQ(tree->FillCount(), fills + 1);
    // The timer rejects a count that the model does not have, whereas the fill would cut 80 down
    // to 72.
    EXPECT_EQ(frame->m_nFeederCount[0], 54);  // 80 is no 3600 count
    EXPECT_EQ(frame->m_nFeederCount[1], 7);
    EXPECT_EQ(frame->m_nFeederCount[2], 24);
    EXPECT_EQ(ChildTexts(FeederFolder(1)), FeederTexts(1, 7));
    EXPECT_EQ(ChildTexts(FeederFolder(2)), FeederTexts(1, 24));
    frame->OnTimer(TIMER_FEEDER_COUNT);  // nothing changed: no rebuild
    EXPECT_EQ(tree->FillCount(), fills + 1);

    // The meter now reports 12; its connection is restarted from the tree.
    pump.SetHoldingRegister(122, 12);
    // The right click comes first for two reasons: it selects the device the command applies to,
    // and it opens the menu that ChooseInMenu() expects on the screen.
    RightClickItem(Root(1));
    ASSERT_EQ(g_nSelectDevice, 1);
    ChooseInMenu(CORVI_TreeView::ID_CONNECT);
    ASSERT_TRUE(WaitFor([] { return ReadRegister(1, 20122) == 12; }, 10s));
    frame->OnTimer(TIMER_FEEDER_COUNT);
    frame->OnTimer(TIMER_FEEDER_COUNT);
    // Two ticks after the reconnect add one rebuild, for the change from 7 to 12.
    EXPECT_EQ(tree->FillCount(), fills + 2);
    EXPECT_EQ(ChildTexts(FeederFolder(1)), FeederTexts(1, 12));

    // A meter reporting 0 keeps its count.
    frame->StopWatchdog();
    frame->DisconnectAll();
    WriteRegister(0, 20144, 0);
    frame->OnTimer(TIMER_FEEDER_COUNT);
    EXPECT_EQ(frame->m_nFeederCount[0], 54);
}

TEST_F(TreePane, RootColourFollowsTheLink) {
    peers::TestSlave live(peers::TestSlave::Kind::Tcp), quiet(peers::TestSlave::Kind::Tcp);
    ASSERT_TRUE(live.Start()) << live.Error();
    ASSERT_TRUE(quiet.Start()) << quiet.Error();
    Start({{"Live", DEV_3500, "127.0.0.1", live.Port()}, {"Quiet", DEV_3100, "127.0.0.1", quiet.Port()}},
          /*connect=*/true);

    // Both links must be up before the first colour check; the wait keeps the event loop running
    // meanwhile.
    ASSERT_TRUE(WaitFor([] { return g_nConnectState[0] == CONN_ONLINE && g_nConnectState[1] == CONN_ONLINE; }, 10s));
    EXPECT_EQ(ColorOf(Root(0)), QColor(TREE_ONLINE));
    EXPECT_EQ(ColorOf(Root(1)), QColor(TREE_ONLINE));

    // The pane draws the root in that colour.
    tree->m_wndDeviceTree->setCurrentItem(Child(0, "Setup"));
    const QRect rect = tree->m_wndDeviceTree->visualItemRect(Root(0));
    const QImage image = tree->m_wndDeviceTree->viewport()->grab(rect).toImage();
    bool drawn = false;
    // Text is smoothed at its edges, so the search asks for one pixel of the exact colour, not for
    // all of them, and stops at the first hit.
    for (int y = 0; y < image.height() && !drawn; ++y)
        for (int x = 0; x < image.width() && !drawn; ++x) drawn = image.pixelColor(x, y) == QColor(TREE_ONLINE);
    EXPECT_TRUE(drawn);

    // The second device stops answering: its link watchdog ends it after 10 s.
    frame->StopWatchdog();  // no restart while the colour is looked at
    quiet.SetSilent(true);
    // The limit of 20 s leaves room beyond the 10 s the link watchdog takes. The live slave keeps
    // its colour, so one lost link does not affect the other device.
    ASSERT_TRUE(WaitFor([] { return g_nConnectState[1] == CONN_OFFLINE; }, 20s));
    EXPECT_EQ(ColorOf(Root(1)), QColor(TREE_OFFLINE));
    EXPECT_EQ(ColorOf(Root(0)), QColor(TREE_ONLINE));
}

TEST_F(TreePane, WatchStateChangesShowThePopUpOncePerChange) {
    peers::TestSlave motor(peers::TestSlave::Kind::Tcp);
    ASSERT_TRUE(motor.Start()) << motor.Error();
    // Set before the connection is made, so the first poll already brings a watch state.
    motor.SetHoldingRegister(160, 0x0020);
    Start({{"Mot", DEV_5200, "127.0.0.1", motor.Port()}}, /*connect=*/true);
    ASSERT_NE(g_pAlarmBox, nullptr);

    ASSERT_TRUE(WaitFor([] { return ReadRegister(0, 160) == 0x0020; }, 10s));
    frame->OnTimer(TIMER_MOTOR_STATE);
    EXPECT_EQ(g_nWatchState[0], WATCH_LINE);
    // The trailing spaces belong to the text and are compared too: the Watch texts end in two, the
    // Fault texts in one.
    EXPECT_EQ(g_pAlarmBox->m_strText, "Mot Watch Line  ");
    EXPECT_TRUE(g_pAlarmBox->isVisible());
    // Hidden by hand so that the next check can tell a box shown again from one that stayed open.
    g_pAlarmBox->hide();
    frame->OnTimer(TIMER_MOTOR_STATE);  // the same state is shown once
    EXPECT_FALSE(g_pAlarmBox->isVisible());

    motor.SetHoldingRegister(160, 0x0030);
    // Waits for the new value itself, because a tick on the old image would see no change and show
    // nothing.
    ASSERT_TRUE(WaitFor([] { return ReadRegister(0, 160) == 0x0030; }, 10s));
    frame->OnTimer(TIMER_MOTOR_STATE);
    EXPECT_EQ(g_pAlarmBox->m_strText, "Mot Watch Load  ");
    EXPECT_TRUE(g_pAlarmBox->isVisible());
    g_pAlarmBox->hide();

    // Back to 0x20 shows Watch Line again; a state outside 2..6 clears it silently.
    frame->StopWatchdog();
    frame->DisconnectAll();  // the image holds still from here on
    // Each value differs from the one before, starting from 0x0030, so each step counts as a
    // change and sets a new text.
    const std::pair<uint16_t, const char*> steps[] = {
        {0x0020, "Mot Watch Line  "},   {0x0040, "Mot Electrical Fault "},  {0x0050, "Mot Mechanical Fault "},
        {0x0060, "Mot Elec / Mech Fault "}};
    for (const auto& [value, text] : steps) {
        WriteRegister(0, 160, value);  // the tick reads the image
        frame->OnTimer(TIMER_MOTOR_STATE);
        EXPECT_EQ(g_pAlarmBox->m_strText, text);
    }
    // The last step left the box open; without this the final check could not show that 0x0070
    // opens nothing.
    g_pAlarmBox->hide();
    WriteRegister(0, 160, 0x0070);
    frame->OnTimer(TIMER_MOTOR_STATE);
    EXPECT_EQ(g_nWatchState[0], WATCH_NONE);
    EXPECT_FALSE(g_pAlarmBox->isVisible());
}
