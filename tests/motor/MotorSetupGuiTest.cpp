// The motor monitor's setting view with its protection page, and the status view
// with its current-status page, driven offscreen from a prepared register image.
// The protection page's Write goes through a real communication thread to a
// libmodbus slave on 127.0.0.1, where the registers are checked.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTabWidget>
#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "app/AppGlobals.h"
#include "app/ORVI_UtilityDoc.h"
#include "app/SheetPageArea.h"
#include "app/ViewKinds.h"
#include "comm/ByteOrder.h"
#include "comm/CommThread.h"
#include "comm/DeviceState.h"
#include "comm/PollTables.h"
#include "comm/Queues.h"
#include "motor/DlgSettingBNX.h"
#include "motor/DlgSettingSheetProtection.h"
#include "motor/DlgStatusSheetMain.h"
#include "peers/TestSlave.h"
#include "platform/DialogLayer.h"
#include "platform/GridCtrl.h"
#include "settingfiles/MotorSettingFile.h"
#include "support/GuiWait.h"
#include "support/MotorTestSupport.h"
#include "support/RegisterTables.h"

namespace {

using namespace std::chrono_literals;
using motortest::PutFloat;
using motortest::PutU32;

constexpr int kDevice = 6;

const QColor kGreen(34, 177, 76);
const QColor kYellow(255, 255, 0);
const QColor kGrey(128, 128, 128);


// The protection settings of the tests, with the firmware register given.
void PrepareProtectionImage(uint16_t reg59) {
    motortest::ClearDevice(kDevice);
    motortest::MarkImageRead(kDevice);
    WriteRegister(kDevice, 59, reg59);
    WriteRegister(kDevice, 69, 1);                 // 50 Hz
    PutFloat(kDevice, 70, 10.0f);                  // CT ratio
    WriteRegister(kDevice, 72, 2);                 // Thermal
    WriteRegister(kDevice, 73, 0x0241);            // Fail Safe, Stall, OverCurrent
    PutFloat(kDevice, 74, 2.5f);                   // PT ratio
    WriteRegister(kDevice, 76, 25);                // OverCurrent Duration, tenths
    WriteRegister(kDevice, 82, 3000);              // ... milliseconds
    WriteRegister(kDevice, 97, 25);                // Stall Threshold
    WriteRegister(kDevice, 99, 31);                // Class
    PutU32(kDevice, 100, 12345);                   // AutoResetTime
    PutU32(kDevice, 106, 0xFFFFFFFFu);             // GroundFault Threshold
    WriteRegister(kDevice, 111, 77);
    WriteRegister(kDevice, 113, 150);              // Min Opr Current
    WriteRegister(kDevice, 418, 1);                // Use Individual PT
    PutFloat(kDevice, 420, 3.0f);
}

bool ReadOnly(const CGridCtrl* grid, int row) { return (grid->GetItemState(row, 1) & GVIS_READONLY) != 0; }

class MotorSetupTest : public motortest::DeviceTest<kDevice> {
protected:
    // The protection page of a new setting view.
    CDlgSettingSheetProtection* Page(CDlgSettingBNX& view) {
        return dynamic_cast<CDlgSettingSheetProtection*>(view.Page(0));
    }
};

TEST_F(MotorSetupTest, SettingViewHoldsThreeTabsAndRegistersUnderKind3) {
    CDlgSettingBNX view;
    view.resize(900, 700);
    ASSERT_EQ(view.m_wndTab->count(), 3);
    EXPECT_EQ(view.m_wndTab->tabText(0), "PROTECTION SETUP ");
    EXPECT_EQ(view.m_wndTab->tabText(1), "DIAGNOSIS SETUP  ");
    EXPECT_EQ(view.m_wndTab->tabText(2), "COM SETUP        ");
    EXPECT_EQ(TheDocument().View(kDevice, VIEW_SETTING_BNX), &view);
    for (int i = 0; i < view.PageCount(); ++i) EXPECT_EQ(view.Page(i)->m_nDevice, kDevice);
    ASSERT_NE(Page(view), nullptr);
    EXPECT_TRUE(Page(view)->IsTimerRunning());
    // The layout puts the command row 40 pixels above the bottom of the room below the
    // tabs, from x = 10, each button as wide as its caption needs (at least 70) and
    // 10 pixels after the one before it when it cannot keep its place 80 apart.
    view.show();  // the layout follows the window's size
    QApplication::processEvents();
    ASSERT_EQ(view.size(), QSize(900, 700));
    const int pageHeight = SheetPageArea(view.m_wndTab).height();
    CDlgSettingSheetProtection* p = Page(view);
    const QPushButton* row[] = {p->m_btnTestRelay, p->m_btnReboot, p->m_btnResetRelay, p->m_btnTimeSet,
                                p->m_btnWrite,     p->m_btnRead,   p->m_btnClearEnergy, p->m_btnClearRunHour};
    int x = 10;
    for (int i = 0; i < 8; ++i) {
        const int w = std::max(70, row[i]->sizeHint().width());
        x = std::max(x, 10 + 80 * i);
        EXPECT_EQ(row[i]->geometry(), QRect(x, pageHeight - 40, w, 32)) << row[i]->text().toStdString();
        x += w + 10;
    }
}

TEST_F(MotorSetupTest, ProtectionPageRedrawsOnlyWhenTag3Reads3) {
    CDlgSettingBNX view;
    CDlgSettingSheetProtection* page = Page(view);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->m_gridBasic->GetItemText(1, 1), "60 Hz");  // the image was empty
    PrepareProtectionImage(0x0137);

    for (int tag : {0, 1}) {
        g_nTagState[kDevice][3] = tag;
        page->OnTimer(TIMER_PROTECTION);
        EXPECT_EQ(page->m_gridBasic->GetItemText(1, 1), "60 Hz") << tag;
        EXPECT_EQ(g_nTagState[kDevice][3].load(), tag);
    }
    g_nTagState[kDevice][3] = 3;
    page->OnTimer(TIMER_PROTECTION);
    EXPECT_EQ(g_nTagState[kDevice][3].load(), 0);

    struct Shown {
        CGridCtrl* grid;
        int row;
        const char* text;
    };
    const Shown shown[] = {
        {page->m_gridBasic, 1, "50 Hz"},     {page->m_gridBasic, 2, "Thermal"},  {page->m_gridBasic, 3, "10.00"},
        {page->m_gridBasic, 4, "2.5"},       {page->m_gridBasic, 5, "0"},        {page->m_gridBasic, 9, "12.3"},
        {page->m_gridBasic, 10, "Enable"},   {page->m_gridBasic, 11, "Disable"}, {page->m_gridBasic, 17, "1.50"},
        {page->m_gridBasic, 18, "Enable"},   {page->m_gridBasic, 19, "3.00"},    {page->m_gridBasic, 22, "Disable"},
        {page->m_gridProtect, 1, "Enable"},  {page->m_gridProtect, 3, "2.5"},    {page->m_gridProtect, 4, "Disable"},
        {page->m_gridProtect, 8, "2.5"},     {page->m_gridProtect, 14, "-1"},
    };
    for (const Shown& s : shown) EXPECT_EQ(s.grid->GetItemText(s.row, 1), s.text) << s.row;
    EXPECT_EQ(page->m_gridBasic->GetItemText(6, 2), "Hour   ");
    EXPECT_EQ(page->m_gridProtect->GetItemText(3, 2), "sec         ");
    EXPECT_EQ(page->m_gridBasic->GetItemBkColour(10, 1), kGreen);
    EXPECT_EQ(page->m_gridBasic->GetItemBkColour(11, 1), kYellow);
    EXPECT_EQ(page->m_gridBasic->GetCellType(1, 1), GridCellType::Combo);
    EXPECT_EQ(page->m_gridBasic->GetItemOptions(2, 1), (QStringList{"Definite", "Inverse", "Thermal"}));

    // Firmware 155: individual PT on, so "PT ratio" is off; individual CT off.
    EXPECT_TRUE(ReadOnly(page->m_gridBasic, 4));
    EXPECT_EQ(page->m_gridBasic->GetItemBkColour(4, 1), kGrey);
    EXPECT_FALSE(ReadOnly(page->m_gridBasic, 19));
    EXPECT_FALSE(ReadOnly(page->m_gridBasic, 3));
    EXPECT_TRUE(ReadOnly(page->m_gridBasic, 23));
    // Switches govern their rows: OverCurrent on, UnderCurrent off.
    EXPECT_FALSE(ReadOnly(page->m_gridProtect, 2));
    EXPECT_TRUE(ReadOnly(page->m_gridProtect, 5));
    EXPECT_TRUE(ReadOnly(page->m_gridProtect, 6));
    EXPECT_FALSE(ReadOnly(page->m_gridProtect, 17));

    // Below firmware 155 no ratio block; durations from the milliseconds below x.22
    // (2.05 counts as old for the durations, but 205 has the ratio block).
    struct Firmware {
        uint16_t reg59;
        const char* overCurrentDuration;
        bool ratioRowsOff;
        size_t reads;
    };
    for (const Firmware f : {Firmware{0x0136, "2.5", true, 1}, Firmware{0x0115, "3.0", true, 1},
                             Firmware{0x0205, "3.0", false, 2}, Firmware{0x0137, "2.5", false, 2}}) {
        WriteRegister(kDevice, 59, f.reg59);
        page->Refresh();
        EXPECT_EQ(page->m_gridProtect->GetItemText(3, 1), f.overCurrentDuration) << std::hex << f.reg59;
        EXPECT_EQ(ReadOnly(page->m_gridBasic, 19), f.ratioRowsOff) << std::hex << f.reg59;
        EXPECT_EQ(ReadOnly(page->m_gridBasic, 4), !f.ratioRowsOff) << std::hex << f.reg59;
        page->m_btnRead->click();
        const auto reads = motortest::Drain(kDevice);
        ASSERT_EQ(reads.size(), f.reads);
        EXPECT_EQ(reads[0].nStart, 69);
        EXPECT_EQ(reads[0].nCount, 45);
        EXPECT_EQ(reads[0].nTag, 3);
    }
}

TEST_F(MotorSetupTest, EditsGoIntoTheImageAndSwitchTheirRows) {
    PrepareProtectionImage(0x0137);
    CDlgSettingBNX view;
    CDlgSettingSheetProtection* page = Page(view);
    ASSERT_NE(page, nullptr);
    CGridCtrl* grid = page->m_gridProtect;
    motortest::ShowViewAtTab(view, view.m_wndTab, 0);

    motortest::EnterInCell(*grid, 7, 1, "Disable");  // Stall
    EXPECT_EQ(grid->GetItemText(7, 1), "Disable");
    EXPECT_TRUE(ReadOnly(grid, 8));
    EXPECT_TRUE(ReadOnly(grid, 9));
    EXPECT_EQ(grid->GetItemBkColour(8, 1), kGrey);
    EXPECT_EQ(grid->GetItemBkColour(7, 1), kYellow);
    EXPECT_EQ(ReadRegister(kDevice, 73), 0x0201);
    motortest::EnterInCell(*grid, 7, 1, "Enable");
    EXPECT_FALSE(ReadOnly(grid, 8));
    EXPECT_EQ(grid->GetItemBkColour(8, 1), QColor(Qt::white));
    EXPECT_EQ(ReadRegister(kDevice, 73), 0x0241);

    // Jam is off in the image: its duration takes a text once Jam is switched on.
    EXPECT_TRUE(ReadOnly(grid, 12));
    motortest::EnterInCell(*grid, 10, 1, "Enable");  // Jam
    EXPECT_FALSE(ReadOnly(grid, 12));
    EXPECT_EQ(ReadRegister(kDevice, 73), 0x02C1);
    motortest::EnterInCell(*grid, 12, 1, "2.5");  // Jam Duration: tenths and milliseconds
    EXPECT_EQ(grid->GetItemText(12, 1), "2.5");
    EXPECT_EQ(ReadRegister(kDevice, 79), 25);
    EXPECT_EQ(ReadRegister(kDevice, 85), 2500);
    EXPECT_EQ(ReadRegister(kDevice, 76), 25);  // other rows untouched
    EXPECT_EQ(ReadRegister(kDevice, 111), 77);

    // "Use Individual CT" changes only the rows, never the image.
    motortest::EnterInCell(*page->m_gridBasic, 22, 1, "Enable");
    EXPECT_EQ(page->m_gridBasic->GetItemText(22, 1), "Enable");
    EXPECT_FALSE(ReadOnly(page->m_gridBasic, 23));
    EXPECT_TRUE(ReadOnly(page->m_gridBasic, 3));
    EXPECT_EQ(ReadRegister(kDevice, 419), 0);
    EXPECT_TRUE(motortest::Drain(kDevice).empty());
}

TEST_F(MotorSetupTest, CommandsQueueAndClearingAsksFirst) {
    CDlgSettingBNX view;
    CDlgSettingSheetProtection* page = Page(view);
    ASSERT_NE(page, nullptr);
    dialogs->messageAnswers = {orvi::MsgAnswer::No, orvi::MsgAnswer::No};
    page->m_btnClearEnergy->click();
    page->m_btnClearRunHour->click();
    EXPECT_TRUE(motortest::Drain(kDevice).empty());
    ASSERT_EQ(dialogs->messages.size(), 2u);
    EXPECT_EQ(dialogs->messages[0].text, "Are you sure want to Clear Energy?");
    EXPECT_EQ(dialogs->messages[0].caption, "Clear Energy");
    EXPECT_EQ(dialogs->messages[1].text, "Are you sure want to Clear Run Hour?");
    EXPECT_EQ(dialogs->messages[1].caption, "Clear Run Hour");

    dialogs->messageAnswers = {orvi::MsgAnswer::Yes, orvi::MsgAnswer::Yes};
    for (QPushButton* b : {page->m_btnTestRelay, page->m_btnReboot, page->m_btnResetRelay, page->m_btnTimeSet,
                           page->m_btnClearEnergy, page->m_btnClearRunHour})
        b->click();
    EXPECT_EQ(dialogs->messages.size(), 4u);  // the first four ask nothing
    struct Expected {
        uint16_t command, start, count;
    };
    const Expected expected[] = {{CMD_COIL_ON, 0, 1},    {CMD_COIL_ON, 1, 1}, {CMD_COIL_ON, 2, 1},
                                 {CMD_TIME_SET6, 132, 6}, {CMD_COIL_ON, 5, 1}, {CMD_COIL_ON, 6, 1}};
    const auto queued = motortest::Drain(kDevice);
    ASSERT_EQ(queued.size(), std::size(expected));
    for (size_t i = 0; i < queued.size(); ++i) {
        EXPECT_EQ(queued[i].nCommand, expected[i].command) << i;
        EXPECT_EQ(queued[i].nStart, expected[i].start) << i;
        EXPECT_EQ(queued[i].nCount, expected[i].count) << i;
        EXPECT_EQ(queued[i].nEvent, EVT_CONTROL) << i;
        EXPECT_EQ(queued[i].nTag, 0) << i;
    }
}

TEST_F(MotorSetupTest, WriteSendsTheGridsToTheDeviceAndNeverARatioBlockItDidNotRead) {
    motortest::SlaveLink link(kDevice);
    ASSERT_TRUE(link.StartSlave());
    peers::TestSlave& slave = link.Slave();
    // The device as the image will be polled from it; its ratio block is polled by nothing.
    const uint16_t reg59 = 0x0137;
    slave.SetHoldingRegister(59, reg59);
    for (int r = 418; r < 432; ++r) slave.SetHoldingRegister(r, 0x1111);
    slave.SetHoldingRegister(420, 0x4010);  // PT Ratio(R) 2.25
    slave.SetHoldingRegister(421, 0);
    ASSERT_TRUE(link.Connect());

    PrepareProtectionImage(reg59);
    CDlgSettingBNX view;
    CDlgSettingSheetProtection* page = Page(view);
    ASSERT_NE(page, nullptr);
    motortest::ShowViewAtTab(view, view.m_wndTab, 0);
    motortest::EnterInCell(*page->m_gridProtect, 7, 1, "Disable");  // Stall off
    ASSERT_EQ(page->m_gridProtect->GetItemText(7, 1), "Disable");
    page->m_gridProtect->SetItemText(12, 1, "2.5");     // Jam Duration
    motortest::ClickWidget(page->m_btnWrite);
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_TRUE(dialogs->messages[0].text.contains("PT/CT ratios were never read")) << dialogs->messages[0].text.toStdString();

    // The protection block goes out; the ratio block is read instead of written.
    ASSERT_TRUE(link.WaitUntil([&] { return link.WroteAt(69) && page->m_bRatioRead; }));
    EXPECT_FALSE(link.WroteAt(418));
    EXPECT_FALSE(link.WroteAt(68));
    for (int r = 418; r < 432; ++r) {
        if (r == 420 || r == 421) continue;
        EXPECT_EQ(slave.HoldingRegister(r), 0x1111) << r;
    }

    // The edited rows go out as typed (Stall off, Jam Duration 2.5 s in both of its
    // registers); every other register as read, though the page shows 12345 ms as
    // "12.3", 3000 ms beside 2.5 tenths as "2.5", a Class of 31 beyond what a typed
    // value may be, and register 111 in no row.
    const RegValue regs[] = {
        {69, 1},      {70, 0x4120}, {71, 0},     {72, 2},     {73, 0x0201}, {74, 0x4020}, {75, 0},
        {76, 25},     {82, 3000},   {79, 25},    {85, 2500},  {97, 25},     {99, 31},     {100, 0},
        {101, 12345}, {106, 0xFFFF}, {107, 0xFFFF}, {111, 77}, {113, 150},
    };
    ExpectHoldingRegisters(slave, regs);

    // Once read, the page shows the device's ratios and WRITE sends the block.
    EXPECT_EQ(page->m_gridBasic->GetItemText(18, 1), "Disable");  // 0x1111 is no list entry
    page->m_gridBasic->SetItemText(23, 1, "1.5");                 // CT Ratio(R), sent although not used
    dialogs->messages.clear();
    motortest::ClickWidget(page->m_btnWrite);
    EXPECT_TRUE(dialogs->messages.empty());
    ASSERT_TRUE(link.WaitUntil([&] { return slave.HoldingRegister(426) == 0x3FC0; }));
    link.Disconnect();
    EXPECT_EQ(slave.HoldingRegister(418), 0x1111);  // shown as "Disable", unchanged: as read
    EXPECT_EQ(slave.HoldingRegister(426), 0x3FC0);
    EXPECT_EQ(slave.HoldingRegister(427), 0);
    EXPECT_EQ(slave.HoldingRegister(420), 0x4010);  // as read
    EXPECT_EQ(slave.HoldingRegister(421), 0);
}

// A number typed into a cell that does not fit its row is refused at once: the
// cell shows what it held, the image keeps its registers.
TEST_F(MotorSetupTest, ATypedNumberBeyondItsRowIsRefusedInTheCell) {
    PrepareProtectionImage(0x0137);
    CDlgSettingBNX view;
    view.resize(1400, 1000);
    view.show();
    CDlgSettingSheetProtection* page = Page(view);
    ASSERT_NE(page, nullptr);
    struct Typed {
        bool basic;
        int row;
        const char* text;
        const char* message;  // nullptr: taken
        int reg;
        uint16_t stored;
        int otherReg = -1;  // a second register and what it then holds
        uint16_t otherStored = 0;
    };
    // Register 59 reads 1.55: durations are kept in tenths, so a duration is bounded by
    // its tenths register; its milliseconds register takes the time only when it can.
    const Typed cases[] = {
        {false, 3, "7000", "Out of range: OverCurrent Duration (0.0 ~ 6553.5 sec)", 76, 25, 82, 3000},
        {false, 3, "70", nullptr, 76, 700, 82, 3000},
        {false, 8, "7000", "Out of range: Stall Threshold (0.0 ~ 6553.5 xOC)", 97, 25},
        {true, 6, "70000", "Out of range: Time to Run (0 ~ 65535 Hour)", 92, 0},
        {true, 3, "1e39", "Out of range: CT ratio (a finite number)", 70, 0x4120},
        {false, 3, "65.5", nullptr, 82, 65500},
        {true, 6, "65535", nullptr, 92, 65535},
    };
    for (const Typed& c : cases) {
        SCOPED_TRACE(c.text);
        CGridCtrl* grid = c.basic ? page->m_gridBasic : page->m_gridProtect;
        const QString before = grid->GetItemText(c.row, 1);
        dialogs->messages.clear();
        motortest::TypeIntoCell(*grid, c.row, 1, c.text);
        if (c.message != nullptr) {
            EXPECT_EQ(dialogs->MessageTexts(), QStringList{c.message}) << dialogs->MessageTexts().join(" | ").toStdString();
            EXPECT_EQ(grid->GetItemText(c.row, 1), before);
        } else {
            EXPECT_TRUE(dialogs->messages.empty());
            EXPECT_EQ(grid->GetItemText(c.row, 1), c.text);
        }
        EXPECT_EQ(ReadRegister(kDevice, c.reg), c.stored);
        if (c.otherReg >= 0) {
            EXPECT_EQ(ReadRegister(kDevice, c.otherReg), c.otherStored);
        }
    }
}

// A request the queue refuses shows "Control Fail"; nothing of the action is queued.
TEST_F(MotorSetupTest, ARefusedRequestShowsControlFail) {
    PrepareProtectionImage(0x0137);
    CDlgSettingBNX view;
    CDlgSettingSheetProtection* page = Page(view);
    ASSERT_NE(page, nullptr);
    const QPushButton* buttons[] = {page->m_btnRead, page->m_btnWrite, page->m_btnTestRelay, page->m_btnTimeSet};
    for (const QPushButton* b : buttons) {
        SCOPED_TRACE(b->text().toStdString());
        RequestRecord filler;
        filler.nCommand = CMD_READ_HOLDING;
        while (g_RequestQueue[kDevice].PushRequest(filler) == 0) {
        }
        dialogs->messages.clear();
        motortest::ClickWidget(const_cast<QPushButton*>(b));
        EXPECT_EQ(dialogs->MessageTexts(), QStringList{"Control Fail"});
        const std::vector<RequestRecord> q = motortest::Drain(kDevice);
        EXPECT_EQ(q.size(), static_cast<size_t>(CMemobjControlNew::MAX_PENDING));
        for (const RequestRecord& r : q) EXPECT_EQ(r.nCommand, CMD_READ_HOLDING);
    }
    // With room, the same clicks queue and show nothing.
    dialogs->messages.clear();
    motortest::ClickWidget(page->m_btnRead);
    motortest::ClickWidget(page->m_btnTestRelay);
    EXPECT_TRUE(dialogs->messages.empty());
    EXPECT_EQ(motortest::Drain(kDevice).size(), 3u);
}

// --- status view ---------------------------------------------------------------------

void PrepareStatusImage() {
    motortest::ClearDevice(kDevice);
    PutFloat(kDevice, 14, 231.5f);       // Voltage A-B
    PutFloat(kDevice, 26, 0.0125f);      // Leakage Current, A
    PutU32(kDevice, 34, 3725);           // Running Time
    PutU32(kDevice, 36, 1500);           // Total Whr
    PutRegisters(kDevice, {
        {56, 87},  // Themal Capacity
        {58, 0x0500}, {59, 0x0105}, {60, 0x0001},
        {62, 40},  // Leakage Max
        {64, 1},   // Leakage Alarm
        {245, 2},
        {167, 0x0200},  // Full Line
        {168, 0x0302}, {169, 0x0005}, {121, 1}, {1548, 0x3412}, {1549, 0x7856}, {1550, 0xBC9A},
    });
}

TEST_F(MotorSetupTest, StatusViewShowsTheImage) {
    PrepareStatusImage();
    CDlgStatusBNX view;
    ASSERT_EQ(view.m_wndTab->count(), 3);
    EXPECT_EQ(view.m_wndTab->tabText(0), "CURRENT STATUS    ");
    EXPECT_EQ(view.m_wndTab->tabText(1), "PHYSICAL PARAMS   ");
    EXPECT_EQ(view.m_wndTab->tabText(2), "VECTOR\t\t\t  ");
    EXPECT_EQ(TheDocument().View(kDevice, VIEW_STATUS_BNX), &view);
    auto* page = dynamic_cast<CDlgStatusSheetMain*>(view.Page(0));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->IsTimerRunning());

    struct Shown {
        CGridCtrl* grid;
        int row, col;
        const char* text;
    };
    const Shown shown[] = {
        {page->m_gridMeasure, 1, 1, "231.50"},   {page->m_gridMeasure, 9, 1, "12.50"},
        {page->m_gridMeasure, 12, 1, "40"},      {page->m_gridMeasure, 8, 0, "Current Imbalance   "},
        {page->m_gridPower, 5, 1, "87"},         {page->m_gridPower, 8, 1, "1H 2M"},
        {page->m_gridPower, 7, 1, "0H 0M"},      {page->m_gridPower, 9, 1, "1.500"},
        {page->m_gridPower, 9, 2, "KWh"},        {page->m_gridPower, 10, 1, "0.000"},
        {page->m_gridInfo, 1, 0, "orvi5500 30A LV Inverter"},
        {page->m_gridInfo, 2, 0, "Firmware version : 1.05"},
        {page->m_gridInfo, 3, 0, "Diagnosis version : Full Line 3.2.5"},
        {page->m_gridInfo, 4, 0, "Modbus Master Mode"},
        {page->m_gridInfo, 5, 0, "Motor Status : RUN"},
        {page->m_gridInfo, 6, 0, "MAC : 12-34-56-78-9A-BC"},
        {page->m_gridMode, 0, 0, "MODE"},        {page->m_gridMotorState, 4, 0, "Existing Fault"},
    };
    for (const Shown& s : shown) EXPECT_EQ(s.grid->GetItemText(s.row, s.col), s.text) << s.row << "," << s.col;
    EXPECT_EQ(page->m_gridLeakage->GetItemBkColour(1, 0), QColor(Qt::white));
    EXPECT_EQ(page->m_gridLeakage->GetItemBkColour(1, 1), QColor(Qt::red));

    WriteRegister(kDevice, 121, 0);
    WriteRegister(kDevice, 64, 0);
    page->OnTimer(TIMER_CURRENT_STATUS);
    EXPECT_EQ(page->m_gridInfo->GetItemText(4, 0), "Modbus Slave Mode");
    EXPECT_EQ(page->m_gridLeakage->GetItemBkColour(1, 0), QColor(Qt::green));
}

TEST_F(MotorSetupTest, StatusColoursFollowRegister160) {
    PrepareStatusImage();
    CDlgStatusBNX view;
    auto* page = dynamic_cast<CDlgStatusSheetMain*>(view.Page(0));
    ASSERT_NE(page, nullptr);
    const QColor W(Qt::white), G(0, 255, 0), Y(255, 255, 0), R(255, 0, 0);
    struct Case {
        uint16_t reg160, reg254;
        // mode cells rows 1-4 col 0, rows 1-4 col 1
        QColor mode[8];
        // state cells (1,0) (2,0) (3,0) (1,1) (2,1) (3,1) and Existing Fault (4,0)
        QColor state[7];
        // flag cells (1,0) Data Available, (2,0) Busy, (3,0) In Check, (1,1) Alarm, (2,1) Error, (3,1) Warning
        QColor flags[6];
    };
    const Case cases[] = {
        {0x0007, 0, {W, W, W, W, W, W, W, G}, {G, W, W, W, W, W, W}, {W, W, W, W, W, W}},
        {0x0008, 0, {W, W, W, W, W, W, W, W}, {G, W, W, W, W, W, W}, {W, W, W, W, W, W}},
        {0x0060, 0, {G, W, W, W, W, W, W, W}, {W, W, W, W, R, R, W}, {W, W, W, W, W, W}},
        {0x0070, 0, {G, W, W, W, W, W, W, W}, {W, W, W, W, W, W, W}, {W, W, W, W, W, W}},
        {0x0023, 0, {W, W, W, G, W, W, W, W}, {W, W, Y, W, W, W, W}, {W, W, W, W, W, W}},
        {0x4100, 1, {G, W, W, W, W, W, W, W}, {G, W, W, W, W, W, Y}, {G, W, W, W, G, W}},
        {0x8E10, 0, {G, W, W, W, W, W, W, W}, {W, G, W, W, W, W, W}, {W, G, G, G, W, G}},
    };
    const int modeCells[8][2] = {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 1}};
    const int stateCells[7][2] = {{1, 0}, {2, 0}, {3, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 0}};
    const int flagCells[6][2] = {{1, 0}, {2, 0}, {3, 0}, {1, 1}, {2, 1}, {3, 1}};
    for (const Case& c : cases) {
        WriteRegister(kDevice, 160, c.reg160);
        WriteRegister(kDevice, 254, c.reg254);
        page->Refresh();
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(page->m_gridMode->GetItemBkColour(modeCells[i][0], modeCells[i][1]), c.mode[i])
                << std::hex << c.reg160 << " mode cell " << i;
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(page->m_gridMotorState->GetItemBkColour(stateCells[i][0], stateCells[i][1]), c.state[i])
                << std::hex << c.reg160 << " state cell " << i;
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(page->m_gridDeviceStatus->GetItemBkColour(flagCells[i][0], flagCells[i][1]), c.flags[i])
                << std::hex << c.reg160 << " flag cell " << i;
    }
}

}  // namespace

// A setting file without ratio lines, loaded while the page is open, raises the page's
// reply mark; the ratios still count as never read, so WRITE CONFIG reads them
// instead of writing the file's zeros over the device's ratios.
TEST_F(MotorSetupTest, AFileWithoutRatiosNeverWritesTheRatioBlock) {
    PrepareProtectionImage(0x0137);
    CDlgSettingBNX view;
    CDlgSettingSheetProtection* page = Page(view);
    ASSERT_NE(page, nullptr);
    LoadMotorSettingText(kDevice, "", {{"60 Hz", "50 Hz"}, {"Definite", "Inverse", "Thermal"},
                                       {"electrical", "Manual", "Auto"}, {"Disable", "Enable"}, {"9600"}});
    page->OnTimer(TIMER_PROTECTION);
    dialogs->messages.clear();
    motortest::ClickWidget(page->m_btnWrite);
    const std::vector<RequestRecord> q = motortest::Drain(kDevice);
    ASSERT_FALSE(q.empty());
    for (const RequestRecord& r : q)
        EXPECT_FALSE(r.nCommand != CMD_READ_HOLDING && r.nStart <= 431 && r.nStart + r.nCount > 418)
            << "wrote " << r.nStart << " x " << r.nCount;
    EXPECT_TRUE(std::any_of(q.begin(), q.end(), [](const RequestRecord& r) {
        return r.nCommand == CMD_READ_HOLDING && r.nStart == 418;
    }));
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_TRUE(dialogs->messages[0].text.contains("PT/CT ratios were never read"));
}
