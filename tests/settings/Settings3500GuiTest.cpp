// The 3500 settings view: its tabs and registration, the main settings page's
// display from the register image, its edits, and its Read and Write (queued
// requests, and a Write against a Modbus TCP slave on 127.0.0.1).

#include <QApplication>
#include <QLabel>
#include <QTabWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/AppGlobals.h"
#include "app/Application.h"
#include "comm/DeviceRecord.h"
#include "app/ORVI_UtilityDoc.h"
#include "app/ViewKinds.h"
#include "comm/ByteOrder.h"
#include "comm/CommThread.h"
#include "comm/DeviceState.h"
#include "comm/GuardWord.h"
#include "comm/KnownRegisters.h"
#include "comm/Queues.h"
#include "peers/TestSlave.h"
#include "platform/GridCtrl.h"
#include "settings/DlgSettingORVI3500_Sheet_Main.h"
#include "settings/DlgSettingSheet.h"
#include "settings/SettingPage.h"
#include "settings/SettingBlock3500.h"
#include "records/SettingField.h"
#include "support/GuiWait.h"
#include "support/SettingsTestSupport.h"
#include "support/ResultPump.h"

namespace {

using namespace std::chrono_literals;
using namespace orvi;

constexpr int kDevice = 0;

using namespace settingstest;

std::vector<RequestRecord> Drain(int device = kDevice) { return settingstest::DrainRequests(device); }

// Registers in image form: a text with its first character in the high byte.
void PutText(int reg, const std::string& text, int chars) { settingstest::PutImageText(kDevice, reg, text, chars); }

using Settings3500 = settingstest::Sheet3500Test;

}  // namespace

TEST_F(Settings3500, HostHasTwoTabsRegistersAndStretchesTheGrids) {
    ASSERT_EQ(sheet->m_wndTab->count(), 2);
    EXPECT_EQ(sheet->m_wndTab->tabText(0), "Main Setting    ");
    EXPECT_EQ(sheet->m_wndTab->tabText(1), "Feeder Setting  ");
    EXPECT_EQ(sheet->m_wndTab->currentIndex(), 0);
    EXPECT_EQ(sheet->m_pageFeeder->m_nDevice, kDevice);
    EXPECT_EQ(TheDocument().View(kDevice, VIEW_SHEET_3500), sheet.get());
    EXPECT_TRUE(page->IsTimerRunning(TIMER_SETTING_3500_MAIN));
    EXPECT_TRUE(page->IsTimerRunning(TIMER_SETTING_MAIN_STATUS));

    // The settings grid starts at the top and reaches cx - 5 and the height below
    // the tabs: cy - 25, or the page's own height where the tab row leaves less
    // (the grid never reaches past the view); the status grid keeps its top and
    // reaches the same bottom.
    userinput::ShowSized(sheet.get(), 900, 600);
    const int below = std::min(575, page->height());
    const QRect g = grid->geometry();
    EXPECT_EQ(g.top(), 0);
    EXPECT_EQ(g.left() + g.width(), 895);
    EXPECT_EQ(g.height(), below);
    EXPECT_LE(grid->mapTo(sheet.get(), QPoint(0, g.height())).y(), 600);
    const QRect s = page->m_gridStatus->geometry();
    EXPECT_EQ(s.top() + s.height(), below);

    // Closing the view clears its slot; the tree's "Setup" kind makes a new one.
    sheet.reset();
    EXPECT_EQ(TheDocument().View(kDevice, VIEW_SHEET_3500), nullptr);
    RegisterViewFactories();
    for (int kind : {VIEW_SHEET_3500, VIEW_SHEET_3512, VIEW_SHEET_3100, VIEW_SHEET_3600}) {
        std::unique_ptr<CDeviceView> view(GetViewFactory(kind)());
        auto* host = dynamic_cast<CDlgSettingSheet*>(view.get());
        ASSERT_NE(host, nullptr) << kind;
        EXPECT_EQ(host->m_nViewKind, kind);
        EXPECT_EQ(host->m_wndTab->count(), 2);
        EXPECT_EQ(TheDocument().View(kDevice, kind), view.get());

        // Resizing the shown view stretches the main grid of both pages to cx - 5
        // and the height below the tabs.
        view->show();
        view->resize(900, 600);
        QApplication::processEvents();
        const int bottom = std::min(575, host->m_pageMain->height());
        for (CSettingPage* p : {host->m_pageMain, host->m_pageFeeder}) {
            const auto grids = p->findChildren<CGridCtrl*>();
            EXPECT_TRUE(std::any_of(grids.begin(), grids.end(), [bottom](const CGridCtrl* g) {
                const QRect r = g->geometry();
                return r.left() + r.width() == 895 && r.top() + r.height() == bottom;
            })) << kind;
        }
        // The main page's status grid keeps its top and reaches the same bottom.
        const auto* status = host->m_pageMain->findChild<CGridCtrl*>(QStringLiteral("IDC_GRID_STATUS"));
        ASSERT_NE(status, nullptr) << kind;
        const QRect s = status->geometry();
        EXPECT_EQ(s.top() + s.height(), bottom) << kind;
    }
}

TEST_F(Settings3500, NeverReadPageShowsZerosAndDefaults) {
    const Expect cases[] = {{1, 1, "0"},          {3, 1, "60Hz"},         {4, 1, "3P4w"},
                            {14, 6, "UTC  00:00"}, {9, 6, "00-1F-00-00-00-00"}, {0, 1, "Value"},
                            {1, 4, "\u00B0C"},     {10, 3, "15"},           {6, 6, "  0.  0.  0.  0"}};
    ExpectCells(grid, cases);
    EXPECT_EQ(grid->GetItemBkColour(6, 1), kGrey);   // DO Reset
    for (int r : {11, 12}) {  // MinTemp, MaxTemp under NTC: read-only, not greyed
        EXPECT_NE(grid->GetItemBkColour(r, 1), kGrey) << r;
        EXPECT_TRUE(grid->GetItemState(r, 1) & GVIS_READONLY) << r;
    }
    for (int r = 13; r <= 15; ++r) EXPECT_EQ(grid->GetItemBkColour(r, 6), kGrey);
    for (int r : {10, 11, 12, 14, 15, 16}) EXPECT_EQ(grid->GetItemBkColour(r, 8), kGrey) << r;
    EXPECT_EQ(grid->GetItemBkColour(6, 6), kGreen);
}

TEST_F(Settings3500, RedrawsFromTheImageWhenTag32Reads3) {
    PutRegisters(kDevice, {
        // Settings part, image form.
        {20122, 12}, {20132, 3}, {20124, 1}, {20125, 2}, {20126, 1}, {20174, 45}, {20154, 0}, {20155, 253},
        {20158, 1}, {20159, 4464},  // 70000
        {20184, 0x12AB}, {20185, 0x34CD}, {20180, 0xFFFF}, {20181, 0xFFFF}, {20138, 0xC0A8}, {20139, 0x074A},
        {20145, 0xABCD}, {20146, 0x0EF7}, {20191, 100}, {20188, 1}, {20239, 1}, {20238, 2},
        // Names part.
        {20072, 3},
        // Status registers.
        {1, 0xFFF6}, {2, 6001}, {3, 0x0123}, {8, 1},
    });
    PutText(20194, "METER-A", 16);
    // A 40-character Cloud 1 Name shows nothing of Cloud 2 Name.
    PutText(20010, std::string(40, 'x'), 40);
    PutText(20030, "second", 40);

    page->OnTimer(TIMER_SETTING_3500_MAIN);  // tag 32 still 0: nothing changes
    EXPECT_EQ(Cell(1, 1), "0");

    EXPECT_TRUE(settingstest::PushTag(*page, kDevice, TAG_3500_MAIN, TIMER_SETTING_3500_MAIN));
    EXPECT_EQ(g_nTagState[kDevice][TAG_3500_FACTORY], 3);

    const Expect cases[] = {
        {1, 1, "12"},         {2, 1, "Hask TZR 15"},      {4, 1, "3P3w"},
        {5, 1, "sag,swell,temp alarm"}, {6, 1, "DI input"}, {10, 3, "15"},
        {1, 3, "25.3"},       {3, 3, "70000"},            {4, 8, "12AB34CD"},
        {2, 8, "4294967295"}, {6, 6, "192.168.  7. 74"},  {9, 6, "00-1F-AB-CD-0E-F7"},
        {14, 6, "UTC +09:00 KR"}, {12, 6, "Used"},        {8, 8, "METER-A"},
        {12, 8, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"}, {16, 8, "second"},
        {13, 8, "MQTT"},      {9, 8, "JSON"},             {1, 8, "Used"},
    };
    ExpectCells(grid, cases);

    // Row rules: DHCP greys out the addresses, the SNTP and cloud rows open up.
    for (int r = 6; r <= 11; ++r) {
        EXPECT_EQ(grid->GetItemBkColour(r, 6), kGrey) << r;
        EXPECT_TRUE(ReadOnly(r, 6)) << r;
    }
    EXPECT_EQ(grid->GetItemBkColour(6, 1), kWhite);
    EXPECT_FALSE(ReadOnly(13, 6));
    EXPECT_FALSE(ReadOnly(10, 8));
    EXPECT_FALSE(ReadOnly(14, 8));

    // The cache holds the decoded block.
    const auto& cache = SettingCache3500Entry(kDevice);
    EXPECT_EQ(RecordWord(cache, s3500::FEEDER_COUNT), 12);
    EXPECT_EQ(RecordDword(cache, s3500::PT1), 70000u);
    EXPECT_EQ(RecordText(cache, s3500::DEVICE_NAME, 16), "METER-A");

    page->OnTimer(TIMER_SETTING_MAIN_STATUS);
    const char* status[] = {"-1.0 \xB0" "C", "ON", "60.0 Hz", "1.23"};
    for (int r = 0; r < 4; ++r) EXPECT_EQ(page->m_gridStatus->GetItemText(r, 1), QString::fromLatin1(status[r])) << r;

    // The PF Sign help picture.
    ClickMainCell(7, 0);
    EXPECT_FALSE(page->m_picHelpA->isHidden());
    ClickMainCell(9, 1);
    EXPECT_TRUE(page->m_picHelpA->isHidden());
}

TEST_F(Settings3500, EditsChangeTheCacheOnly) {
    struct EditCase {
        int row, col;
        const char* typed;
        const char* shown;  // the cell afterwards
        int offset;         // word in the cache
        bool dword;
        uint32_t stored;
    };
    const EditCase cases[] = {
        {1, 1, "60", "54", s3500::FEEDER_COUNT, false, 54},
        {1, 1, "0", "0", s3500::FEEDER_COUNT, false, 0},
        {1, 3, "2.55", "2.55", s3500::TEMP_ALARM, true, 25},
        {10, 1, "4~20mA", "4~20mA", s3500::TEMP_AI_TYPE, false, 1},  // opens MinTemp and MaxTemp
        {11, 1, "12.56", "12.56", s3500::MIN_TEMP, false, 125},
        {17, 6, "1500", "1500", s3500::NOMINAL_VOLT, false, 1000},
        {16, 6, "2000", "2000", s3500::NOMINAL_FREQ, false, 1000},
        {4, 8, " 1234567 ", "1234567", s3500::SERIAL_NUMBER, true, 0x01234567},  // blanks dropped to fit 8
        {12, 6, "Used", "Used", s3500::SNTP_USE, false, 1},  // opens the SNTP rows
        {14, 6, "UTC +05:45", "UTC +05:45", s3500::SNTP_TIMEZONE, false, 345},
        {10, 3, "30", "30", s3500::DEMAND_TIME, false, 30},
        {2, 8, "4294967295", "4294967295", s3500::SITE_ID, true, 0xFFFFFFFFu},
        {7, 6, "10.1.2.2", "10.1.2.2", s3500::GATEWAY, true, 0x00020A01},  // words 0x0A01, 0x0202 read low first
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " at " + std::to_string(c.row) + "," + std::to_string(c.col));
        g_nTagState[kDevice][TAG_3500_FEEDER] = 0;
        Edit(c.row, c.col, QString::fromLatin1(c.typed));
        EXPECT_EQ(Cell(c.row, c.col), QString::fromLatin1(c.shown));
        const auto& cache = SettingCache3500Entry(kDevice);
        if (c.offset == s3500::GATEWAY) {
            EXPECT_EQ(RecordWord(cache, c.offset), 0x0A01);
            EXPECT_EQ(RecordWord(cache, c.offset + 1), 0x0202);
        } else if (c.dword) {
            EXPECT_EQ(RecordDword(cache, c.offset), c.stored);
        } else {
            EXPECT_EQ(RecordWord(cache, c.offset), c.stored);
        }
        if (c.offset == s3500::FEEDER_COUNT) {
            EXPECT_EQ(g_nTagState[kDevice][TAG_3500_FEEDER], 3);
        }
    }
    EXPECT_EQ(RecordWord(SettingCache3500Entry(kDevice), s3500::NOMINAL_FREQ), 1000);

    // "3P3w" rewrites the first feeder record in the image, already when the edit starts.
    g_nTagState[kDevice][TAG_3500_FEEDER] = 0;
    Edit(4, 1, "3P3w");
    EXPECT_EQ(ReadRegister(kDevice, 20240), 4);
    EXPECT_EQ(ReadRegister(kDevice, 20244), 1);
    EXPECT_EQ(ReadRegister(kDevice, 20245), 2);
    EXPECT_EQ(ReadRegister(kDevice, 20246), 3);
    EXPECT_EQ(ReadRegister(kDevice, 20241), 0);
    EXPECT_EQ(g_nTagState[kDevice][TAG_3500_FEEDER], 3);

    // DHCP on and off again.
    Edit(1, 8, "Used");
    EXPECT_EQ(grid->GetItemBkColour(7, 6), kGrey);
    EXPECT_TRUE(ReadOnly(10, 6));
    Edit(1, 8, "Not Used");
    for (int r = 6; r <= 8; ++r) {
        EXPECT_EQ(grid->GetItemBkColour(r, 6), kGreen) << r;
        EXPECT_FALSE(ReadOnly(r, 6)) << r;
    }
    EXPECT_TRUE(ReadOnly(9, 6));
    EXPECT_EQ(grid->GetItemBkColour(9, 6), kWhite);
    // A name cell and the unit column change nothing.
    Edit(1, 0, "Feeder Count");
    Edit(1, 4, "x");

    // Nothing reached the device side: no request, the settings registers untouched.
    EXPECT_EQ(g_RequestQueue[kDevice].Pending(), 0);
    for (int r = 20010; r < 20240; ++r) ASSERT_EQ(ReadRegister(kDevice, r), 0) << r;
}

TEST_F(Settings3500, ReadAndWriteQueueTheirRequests) {
    ClickRead();
    const auto reads = Drain();
    ExpectRequests(reads, {{CMD_READ_HOLDING_20K, 20010, 64, 11, 0},  {CMD_READ_HOLDING_20K, 20120, 25, 11, 0},
                           {CMD_READ_HOLDING_20K, 20145, 2, 11, 0},   {CMD_READ_HOLDING_20K, 20147, 33, 11, 0},
                           {CMD_READ_HOLDING_20K, 20180, 60, 11, 32}, {CMD_READ_HOLDING_20K, 20240, 1080, 20, 33}});
    MarkAnswered(kDevice, reads);

    for (int level : {LOGIN_NONE, LOGIN_ADMIN_LIMITED, LOGIN_ADMIN}) {
        SCOPED_TRACE(level);
        g_nAdminLevel = level;
        ClickWrite();
        std::vector<Req> expected = {{CMD_WRITE_MULTI_20K, 20010, 64, 4, 0}, {CMD_WRITE_MULTI_20K, 20120, 25, 4, 0}};
        if (level == LOGIN_ADMIN) expected.push_back({CMD_WRITE_MULTI_20K, 20145, 2, 4, 0});
        expected.push_back({CMD_WRITE_MULTI_20K, 20147, 33, 4, 0});
        expected.push_back({CMD_WRITE_MULTI_20K, 20180, 60, 4, 0});
        AppendTableWrite(expected, CMD_WRITE_MULTI_20K, 20240, 9, 2, 20);
        ExpectRequests(Drain(), expected);
    }
}

TEST_F(Settings3500, WriteReachesTheSlaveAndEndsWithControlSuccess) {
    settingstest::SlaveLink link(kDevice, DEV_3500);
    ASSERT_TRUE(link.Started());
    peers::TestSlave& slave = link.Slave();
    // The meter's block (wire addresses = register - 20000).
    slave.SetHoldingRegister(122, 5);
    slave.SetHoldingRegister(137, 3);
    slave.SetHoldingRegister(156, 0), slave.SetHoldingRegister(157, 123);  // Deadband 12.3
    slave.SetHoldingRegister(10, 'a' << 8 | 'b'), slave.SetHoldingRegister(11, 'c' << 8);
    slave.SetHoldingRegister(194, 'M' << 8 | 'X');
    slave.SetHoldingRegister(205, 0x7777);  // a 3512 Wi-Fi register, carried through
    slave.SetHoldingRegister(120 + s3500::CLOUD1_USE, 1);  // Cloud 1 in use: its name cell is open
    for (int i = 0; i < 1080; ++i) slave.SetHoldingRegister(240 + i, static_cast<uint16_t>(0x1000 + i));


    ClickRead();
    ASSERT_TRUE(link.PumpUntil(
        [&] {
            page->OnTimer(TIMER_SETTING_3500_MAIN);
            return Cell(1, 1) == "5" && g_nTagState[kDevice][TAG_3500_FEEDER] == 3;
        },
        10s));
    EXPECT_EQ(Cell(2, 3), "12.3");
    EXPECT_EQ(Cell(12, 8), "abc");
    EXPECT_EQ(ReadRegister(kDevice, 21319), 0x1000 + 1079);

    g_nAdminLevel = LOGIN_ADMIN;
    Edit(2, 6, "17");                          // Modbus ID
    grid->SetItemText(9, 6, "00-1F-AB-CD-0E-F7");  // the Mac Address as shown
    Edit(12, 8, "cloud.example");              // a names-part cell
    ASSERT_TRUE(link.WriteAndStop([&] { ClickWrite(); }));

    EXPECT_EQ(link.Events().back(), EVT_CONTROL);  // "Control Success", reported once for the whole Write
    EXPECT_EQ(link.Count(EVT_CONTROL), 1);
    EXPECT_EQ(link.Count(EVT_QUIET), 8);

    // The writes the slave received (not the clock writes): addresses and sizes in
    // order, none over 120.
    EXPECT_EQ(WritesWithin(slave, [](int address) { return address >= 10 && address < 1320; }),
              WithTable({{10, 64}, {120, 25}, {145, 2}, {147, 33}, {180, 60}}, 240, 9));

    ExpectHoldingRegisters(slave, {
        {121, GuardWord()}, {122, 5}, {137, 17}, {145, 0xABCD}, {146, 0x0EF7}, {156, 0}, {157, 123},
        {194, 'M' << 8 | 'X'}, {205, 0x7777}, {10, 'c' << 8 | 'l'}, {13, 'e' << 8 | 'x'}, {16, 'e' << 8}, {17, 0},
    });
    for (int i = 0; i < 1080; i += 7) ASSERT_EQ(slave.HoldingRegister(240 + i), 0x1000 + i) << i;
    EXPECT_EQ(slave.HoldingRegister(1319), 0x1000 + 1079);
}

// A page that follows the image while the poll stores a register in the middle
// of its drawing: the register was read as it was before (0), yet is marked known
// by the time the drawing ends. The page must take that register as new at its
// next look and show it, never keep the start-up text a Write would take for typed.
class DrawnDuringPollPage : public CSettingPage {
public:
    explicit DrawnDuringPollPage(int device) : grid(this) {
        m_nDevice = device;
        grid.SetRowCount(1);
        grid.SetColumnCount(1);
        static const ImageBlock blocks[] = {{kRegister, 1}};
        FollowImage(&grid, blocks, [this] { Draw(); });
    }
    static constexpr int kRegister = 20500;
    CGridCtrl grid;
    int held = 0;                     // what the image holds
    std::function<void()> duringDraw;  // the poll's store, once, between reading and the end of a draw
    void Draw() {
        grid.SetItemText(0, 0, QString::number(held));
        if (auto poll = std::move(duringDraw)) {
            duringDraw = nullptr;
            poll();
        }
    }
    using CSettingPage::ShowImage;
};

TEST(SettingPageFollow, ARegisterThePollBringsWhileThePageDrawsIsShownAtTheNextLook) {
    for (const bool whileOpening : {true, false}) {
        SCOPED_TRACE(whileOpening ? "while the page builds itself" : "while it shows the answer to a Read");
        ForgetKnownRegisters(kDevice);
        DrawnDuringPollPage page(kDevice);
        auto poll = [&page] {
            page.held = 4242;
            MarkRegistersKnown(kDevice, DrawnDuringPollPage::kRegister, 1);
        };
        if (whileOpening) {
            page.duringDraw = poll;
            page.Draw();  // the page shows the image as it builds itself
            page.OnInitDialog();
        } else {
            page.OnInitDialog();
            page.duringDraw = poll;
            page.ShowImage();
        }
        EXPECT_TRUE(WaitFor([&] { return page.grid.GetItemText(0, 0) == "4242"; }, std::chrono::seconds(10)))
            << "the page still shows " << page.grid.GetItemText(0, 0).toStdString();
    }
    ForgetKnownRegisters(kDevice);
}
