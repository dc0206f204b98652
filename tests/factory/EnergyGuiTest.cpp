// The demand pages and the energy counter pages of the 3100 and 3600 factory views.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTabWidget>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/AppGlobals.h"
#include "app/SheetPageArea.h"
#include "comm/DeviceRecord.h"
#include "comm/ByteOrder.h"
#include "comm/ConnectionControl.h"
#include "comm/DeviceState.h"
#include "comm/GuardWord.h"
#include "comm/PollTables.h"
#include "comm/Queues.h"
#include "controls/ColGroup.h"
#include "factory/DlgDemandPages.h"
#include "factory/DlgEnergy3100.h"
#include "factory/DlgEnergy3600.h"
#include "factory/DlgSettingORVI3100_QUON_Sheet.h"
#include "factory/DlgSettingORVI3500_QUON_Sheet.h"
#include "factory/DlgSettingORVI3600_QUON_Sheet.h"
#include "peers/TestSlave.h"
#include "platform/GridCtrl.h"
#include "support/FactoryTestSupport.h"
#include "support/GuiWait.h"
#include "support/UserInput.h"

using namespace std::chrono_literals;

namespace {

using namespace factorytest;

// Checks how the demand and energy counter pages turn the register image of one device into grid
// text, and cell edits and button clicks back into image values and queued requests. Tests write
// the image first, then create a page or call its timer handler, and read the grid, the image and
// the request queue. Two preset tests go further and run the queued writes against a TCP slave,
// comparing its registers and the order of writes. The image, queues, tag states, guard word and
// selected device are globals, so their setup has to come before the page or click that uses them.
constexpr int kDevice = 4;

// Device 6 is named beside kDevice because the 3600 preset test selects it and drains its queue.
class EnergyTest : public DeviceFixture<0, kDevice, 6> {};

// The view on the screen at the size a user gave its window.
void ShowViewSized(QWidget& view, int width, int height) {
    // Layout depends on the real size, so the view is shown first. The assertion stops the helper
    // if the window did not get exactly the size asked for, as later pixel checks would mislead.
    userinput::ShowSized(&view, width, height);
    ASSERT_EQ(view.size(), QSize(width, height));
}

// A demand page on the screen with its grids laid out as its view lays them out,
// so that its cells can be clicked.
void ShowDemandPage(CDemandPage* page) {
    page->resize(800, 600);
    // Called by hand because a page created without its view has nobody to lay out its grids.
    page->LayoutDemandGrids(795, 600);
    page->show();
    // Handles the pending show and layout events, so the cells have their positions before a test
    // clicks them.
    QApplication::processEvents();
}

// ---- demand pages ----

TEST_F(EnergyTest, The3500DemandPageShowsTheImageNormalisedAndKeepsTheNormalisedValues) {
    const uint16_t values[] = {30, 70, 85, 95};
    // The four limits sit in consecutive registers from 21500, in the order of the grid's columns
    // 0 to 3.
    for (int k = 0; k < 4; ++k) WriteRegister(kDevice, 21500 + k, values[k]);
    WriteRegister(kDevice, 21504, DEFAULT_GUARD_WORD);
    WriteRegister(kDevice, 21510, 2);              // feeder 1: external DO
    WriteRegister(kDevice, 21516, 5);              // feeder 2: out of the list
    // Each feeder takes 6 registers, with its type at 21510 + 6 * (n - 1) and its target one
    // higher. Feeder 54 therefore has its target at 21511 + 318 = 21829.
    WriteRegister(kDevice, 21511 + 6 * 53, 250);   // feeder 54 target
    WriteRegister(kDevice, 21505, 0x1234);         // not shown, kept

    auto* page = CreateFactoryPage<CDlgSettingORVI3500_QUON_Sheet_Demand>(nullptr, kDevice);
    // The page is created without a parent, so the pointer owns it and deletes it when the test
    // ends, also after a failed assertion.
    std::unique_ptr<QWidget> owner(page);
    const CGridCtrl& v = *page->m_gridValues;
    const CGridCtrl& f = *page->m_gridFeeders;
    EXPECT_EQ(v.GetRowCount(), 2);
    EXPECT_EQ(f.GetRowCount(), 55);
    // "Y" stands for a reset register holding the guard word; the number itself never appears in
    // the grid.
    ExpectCells(&v, {{0, 4, "Demand Max Reset"}, {1, 0, "30"}, {1, 3, "95"}, {1, 4, "Y"}});
    EXPECT_EQ(v.GetCellType(1, 4), GridCellType::Combo);
    EXPECT_EQ(v.GetItemOptions(1, 4), (QStringList{"N", "Y"}));
    ExpectCells(&f, {{0, 2, "Taget Demand KW"},
                    {1, 1, "2:External DO use"},
                    {2, 1, "0:not used"},
                    {54, 0, "#54"},
                    {54, 2, "250"}});
    EXPECT_EQ(f.GetItemComboStyle(2, 1), CBS_DROPDOWN);
    EXPECT_FALSE(f.IsCellEditable(3, 0));
    EXPECT_TRUE(f.IsCellEditable(3, 2));
    // Showing the page writes to the image: the 5 found at feeder 2 is replaced by 0, matching the
    // "0:not used" in its cell. A later SET would therefore send the corrected value.
    EXPECT_EQ(ReadRegister(kDevice, 21516), 0);  // normalised in the image
    EXPECT_EQ(ReadRegister(kDevice, 21504), DEFAULT_GUARD_WORD);
    EXPECT_TRUE(page->IsTimerRunning());

    // A reset register that does not hold the guard word reads "N" and becomes 0.
    WriteRegister(kDevice, 21504, 1);
    // The nonzero tag state makes the timer handler take up the image again. It must clear the
    // state to 0, and the new image value has to be written before the call.
    g_nTagState[kDevice][DEMAND_REPLY_TAG_3500] = 3;
    page->OnTimer(TIMER_DEMAND);
    EXPECT_EQ(g_nTagState[kDevice][DEMAND_REPLY_TAG_3500].load(), 0);
    EXPECT_EQ(v.GetItemText(1, 4), "N");
    EXPECT_EQ(ReadRegister(kDevice, 21504), 0);
    // Normalising touches the shown registers; one that has no cell keeps its value through both
    // refreshes.
    EXPECT_EQ(ReadRegister(kDevice, 21505), 0x1234);
}

TEST_F(EnergyTest, DemandEditsGoIntoTheImageAndSetSendsItGuarded) {
    // A value of its own, so that the checks below tell the current guard word from a fixed
    // constant.
    SetGuardWord(0x1357);
    auto* page = CreateFactoryPage<CDlgSettingORVI3500_QUON_Sheet_Demand>(nullptr, kDevice);
    std::unique_ptr<QWidget> owner(page);
    EXPECT_EQ(page->m_gridValues->GetItemText(1, 0), "0");  // the image, not the defaults

    ShowDemandPage(page);

    // Each text entered as the user enters it: typed, picked from the list, or
    // pasted when the list does not hold it.
    struct Edit {
        // True for the grid of limits, false for the feeder grid. The register is given separately
        // in reg, so the table also pins the mapping from cell to register.
        bool values;
        int row, col;
        const char* text;
        int reg;
        uint16_t stored;
        const char* shown;  // nullptr: the text as entered
    };
    // Text that is no number stores 0, and numbers keep their low 16 bits: "-1" becomes 0xFFFF and
    // "70000" becomes 70000 - 65536 = 4464. A list entry stores its leading number, and "Y" stores
    // the guard word set above.
    const Edit edits[] = {
        {true, 1, 0, "15", 21500, 15, nullptr},
        {true, 1, 2, "abc", 21502, 0, nullptr},
        {true, 1, 3, "-1", 21503, 0xFFFF, nullptr},
        {true, 1, 4, "Y", 21504, 0x1357, nullptr},
        {false, 1, 1, "1:Internal DO use", 21510, 1, nullptr},
        {false, 2, 1, "2:External DO use", 21516, 2, nullptr},
        {false, 3, 1, "bogus", 21522, 0, nullptr},
        {false, 54, 2, "70000", 21511 + 6 * 53, 4464, nullptr},
        {false, 5, 0, "123", 21534, 0, "#05"},  // the number column takes no text and stores nothing
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.text);
        CGridCtrl* grid = e.values ? page->m_gridValues : page->m_gridFeeders;
        userinput::EnterInCell(*grid, e.row, e.col, e.text);
        // The image changes as soon as the cell is edited, before SET is clicked.
        EXPECT_EQ(ReadRegister(kDevice, e.reg), e.stored);
        EXPECT_EQ(grid->GetItemText(e.row, e.col), e.shown != nullptr ? e.shown : e.text);  // kept as entered
    }
    userinput::EnterInCell(*page->m_gridValues, 1, 4, "maybe");
    EXPECT_EQ(page->m_gridValues->GetItemText(1, 4), "maybe");
    // The register held 0x1357 from the "Y" edit, so the 0 shows that text other than "Y" takes
    // the guard word away again.
    EXPECT_EQ(ReadRegister(kDevice, 21504), 0);
    WriteRegister(kDevice, 21830, 0xDEAD);  // beyond the 330 registers: not sent

    page->m_btnSet->click();
    const auto q = DrainRequests(kDevice);
    ASSERT_EQ(q.size(), 5u);
    // The 330 registers go out in blocks of 120, 120 and 90, with a write of the guard word to
    // register 121 before the first and after the last. The order is part of the check.
    const struct { uint16_t cmd, start, count; } shape[] = {
        {CMD_WRITE_MULTI, 121, 1}, {CMD_WRITE_MULTI_20K, 21500, 120}, {CMD_WRITE_MULTI_20K, 21620, 120},
        {CMD_WRITE_MULTI_20K, 21740, 90}, {CMD_WRITE_MULTI, 121, 1}};
    for (size_t k = 0; k < q.size(); ++k) {
        EXPECT_EQ(q[k].nCommand, shape[k].cmd) << k;
        EXPECT_EQ(q[k].nStart, shape[k].start) << k;
        EXPECT_EQ(q[k].nCount, shape[k].count) << k;
        EXPECT_EQ(q[k].nEvent, EVT_QUIET) << k;
        EXPECT_EQ(q[k].nTag, 0) << k;
    }
    // The request data is converted to host order before comparing, as the raw words are in the
    // order of the wire.
    EXPECT_EQ(HostWords(q[0]), std::vector<uint16_t>{0x1357});
    EXPECT_EQ(HostWords(q[4]), std::vector<uint16_t>{0x1357});
    // Index k of this block is register 21500 + k, so index 10 is the type of feeder 1.
    const auto first = HostWords(q[1]);
    EXPECT_EQ(first[0], 15);
    EXPECT_EQ(first[3], 0xFFFF);
    EXPECT_EQ(first[10], 1);
    EXPECT_EQ(HostWords(q[3]).back(), 4464);  // 21829: the target of feeder 54

    // GET reads the 330 registers with the page's tag.
    page->m_btnGet->click();
    const auto get = DrainRequests(kDevice);
    ASSERT_EQ(get.size(), 1u);
    EXPECT_EQ(get[0].nCommand, CMD_READ_HOLDING_20K);
    EXPECT_EQ(get[0].nStart, 21500);
    // The read is one request for the full range, unlike the write, which is split into blocks.
    EXPECT_EQ(get[0].nCount, 330);
    EXPECT_EQ(get[0].nTag, DEMAND_REPLY_TAG_3500);
}

TEST_F(EnergyTest, The3600DemandPageShowsTheDefaultsAndSendsNothing) {
    // A value that differs from the default 15, so the test sees both that the page does not show
    // the image and that it leaves it alone.
    WriteRegister(kDevice, 21500, 77);
    auto* page = CreateFactoryPage<CDlgSettingORVI3600_QUON_Sheet_Demand>(nullptr, kDevice);
    std::unique_ptr<QWidget> owner(page);
    const char* defaults[] = {"15", "80", "90", "100", "N"};
    for (int c = 0; c < 5; ++c) EXPECT_EQ(page->m_gridValues->GetItemText(1, c), defaults[c]);
    EXPECT_EQ(page->m_gridFeeders->GetItemText(9, 0), "#09");
    EXPECT_EQ(page->m_gridFeeders->GetItemText(9, 1), "0:not used");
    EXPECT_EQ(page->m_gridFeeders->GetItemText(9, 2), "100");
    ShowDemandPage(page);
    // Register 21511 + 6 * 8 = 21559 would hold this target on the 3500 page. Here the edit stays
    // in the grid, and GET and SET neither queue a request nor reset the cell.
    userinput::TypeIntoCell(*page->m_gridFeeders, 9, 2, "500");
    page->m_btnGet->click();
    page->m_btnSet->click();
    EXPECT_TRUE(DrainRequests(kDevice).empty());
    EXPECT_EQ(page->m_gridFeeders->GetItemText(9, 2), "500");
    EXPECT_EQ(ReadRegister(kDevice, 21511 + 48), 0);
    EXPECT_EQ(ReadRegister(kDevice, 21500), 77);
    EXPECT_TRUE(page->IsTimerRunning());
}

TEST_F(EnergyTest, TheDemandGridsFollowTheViewSize) {
    // The view is constructed without a device argument, so the selection must be made before it.
    g_nSelectDevice = kDevice;
    CDlgSettingORVI3500_QUON_Sheet view;
    CDlgSettingORVI3500_QUON_Sheet_Demand* demand = nullptr;
    ASSERT_TRUE(HostsPage(view, demand));
    ShowViewSized(view, 805, 625);
    // The grids fill the tab control's page area but 5 px on the right.
    const QRect page = SheetPageArea(view.m_wndTab);
    // QRect::right() is left + width - 1, hence the + 1 to get the edge itself.
    EXPECT_EQ(demand->m_gridValues->geometry().right() + 1, page.width() - 5);
    // The limits end at 100 and the feeders start there, so the two grids meet without gap or
    // overlap; only the feeder grid grows with the height.
    EXPECT_EQ(demand->m_gridValues->geometry().bottom() + 1, 100);
    EXPECT_EQ(demand->m_gridFeeders->geometry().top(), 100);
    EXPECT_EQ(demand->m_gridFeeders->geometry().bottom() + 1, page.height());
}

// ---- energy counters ----

TEST_F(EnergyTest, The3100And3600ViewsHostThePagesAtTheirTabs) {
    g_nSelectDevice = kDevice;
    {
        CDlgSettingORVI3100_QUON_Sheet view;
        CDlgSettingORVI3100_QUON_Sheet_KWH* kwh = nullptr;
        ASSERT_TRUE(HostsPage(view, kwh));
        // The trailing spaces belong to the caption and are compared too.
        EXPECT_EQ(view.m_wndTab->tabText(view.m_wndTab->indexOf(kwh)), QString("KWH         "));
        ShowViewSized(view, 905, 725);
        const QRect page = SheetPageArea(view.m_wndTab);
        EXPECT_EQ(kwh->m_gridEnergy->geometry().right() + 1, page.width() - 5);
        EXPECT_EQ(kwh->m_gridEnergy->geometry().bottom() + 1, page.height());
    }
    CDlgSettingORVI3600_QUON_Sheet view;
    auto* kwh = view.FindPage<CDlgSettingORVI3600_QUON_Sheet_KWH>();
    auto* demand = view.FindPage<CDlgSettingORVI3600_QUON_Sheet_Demand>();
    // The export page is created with the view and its timer runs, but it is not put into the tab
    // control. It has to be found through the view, not through a tab index.
    auto* exportPage = view.FindPage<CDlgSettingORVI3600_QUON_Sheet_KWH_EXPORT>();
    ASSERT_TRUE(kwh && demand && exportPage);
    EXPECT_EQ(view.m_wndTab->tabText(view.m_wndTab->indexOf(kwh)), QString("kWh          "));
    EXPECT_EQ(view.m_wndTab->tabText(view.m_wndTab->indexOf(demand)), QString("Demand       "));
    EXPECT_EQ(view.m_wndTab->indexOf(exportPage), -1);  // never a tab
    EXPECT_EQ(exportPage->m_gridEnergy->GetRowCount(), 55);
    EXPECT_TRUE(exportPage->IsTimerRunning());
    exportPage->m_btnRefresh->click();
    exportPage->m_btnSet->click();
    EXPECT_TRUE(DrainRequests(kDevice).empty());
    ShowViewSized(view, 805, 625);
    const QRect page = SheetPageArea(view.m_wndTab);
    EXPECT_EQ(kwh->m_gridEnergy->geometry().bottom() + 1, page.height());
    // The hidden page is resized along with the visible ones.
    EXPECT_EQ(exportPage->m_gridEnergy->geometry().right() + 1, page.width() - 5);
    EXPECT_EQ(demand->m_gridFeeders->geometry().top(), 100);
    EXPECT_EQ(demand->m_gridFeeders->geometry().bottom() + 1, page.height());
}


// Stores a 32-bit counter with its high word at the lower register, the order of the 3100: 65546
// puts 1 at reg and 10 at reg + 1. The 3600 has the words the other way round.
void Put32High(int device, int reg, uint32_t v) {
    WriteRegister(device, reg, static_cast<uint16_t>(v >> 16));
    WriteRegister(device, reg + 1, static_cast<uint16_t>(v & 0xFFFF));
}

TEST_F(EnergyTest, The3100PageShowsTheInputAndNinetyNineFeeders) {
    // The input has 11 counters of two registers, 8000 to 8021, in tenths. Feeder n follows at
    // 8022 + 18 * (n - 1) with 9 counters, so feeder 99 ends at 9803.
    for (int k = 0; k < 11; ++k) Put32High(kDevice, 8000 + 2 * k, static_cast<uint32_t>(10 * (k + 1)));  // 1.0 .. 11.0
    for (int k = 0; k < 9; ++k) Put32High(kDevice, 8022 + 18 * 98 + 2 * k, 100u * (k + 1) + 5);
    // The largest counter must show as 429496729.5, which fails if the value is taken as signed.
    Put32High(kDevice, 8022, 0xFFFFFFFF);
    auto* page = CreateFactoryPage<CDlgSettingORVI3100_QUON_Sheet_KWH>(nullptr, kDevice);
    std::unique_ptr<QWidget> owner(page);
    const CGridCtrl& g = *page->m_gridEnergy;
    ASSERT_EQ(g.GetRowCount(), 101);
    ASSERT_EQ(g.GetColumnCount(), 12);
    EXPECT_EQ(g.GetItemText(0, 1), QString::fromUtf8("전일 kWh"));
    EXPECT_EQ(g.GetItemText(0, 11), QString::fromUtf8("전월 kVah"));
    EXPECT_EQ(g.GetItemText(1, 0), "Input");
    // Input columns: yesterday, today, total, this month, last month, ...
    const char* input[] = {"2.0", "3.0", "1.0", "4.0", "5.0", "6.0", "7.0", "8.0", "9.0", "10.0", "11.0"};
    for (int c = 1; c <= 11; ++c) EXPECT_EQ(g.GetItemText(1, c), input[c - 1]) << c;
    EXPECT_EQ(g.GetItemText(2, 3), "429496729.5");
    EXPECT_EQ(g.GetItemText(100, 0), "#99");
    EXPECT_EQ(g.GetItemText(100, 3), "10.5");
    EXPECT_EQ(g.GetItemText(100, 11), "90.5");
    // A feeder has no counters for yesterday and today, so columns 1 and 2 stay blank and locked
    // from row 2 on, while the input row can be edited there.
    EXPECT_EQ(g.GetItemText(100, 1), "");
    EXPECT_FALSE(g.IsCellEditable(100, 1));
    EXPECT_FALSE(g.IsCellEditable(2, 2));
    EXPECT_FALSE(g.IsCellEditable(5, 0));
    EXPECT_TRUE(g.IsCellEditable(1, 1));
    EXPECT_TRUE(g.IsCellEditable(5, 3));
    EXPECT_EQ(g.GetItemFgColour(5, 2), QColor(0x80, 0x80, 0x80));
}

TEST_F(EnergyTest, The3600PageShowsFifteenCountersLowWordFirst) {
    // Low word first gives 0x00010002 = 65538, shown as 6553.8. Read the other way round it would
    // be 0x00020001.
    WriteRegister(kDevice, 6532, 0x0002);
    WriteRegister(kDevice, 6533, 0x0001);
    // A feeder takes 15 counters of two registers, so the last counter of feeder 72 starts at 6532
    // + 2130 + 28 = 8690.
    WriteRegister(kDevice, 6532 + 30 * 71 + 28, 1234);  // feeder 72, last kVAh
    auto* page = CreateFactoryPage<CDlgSettingORVI3600_QUON_Sheet_KWH>(nullptr, kDevice);
    std::unique_ptr<QWidget> owner(page);
    const CGridCtrl& g = *page->m_gridEnergy;
    ASSERT_EQ(g.GetRowCount(), 73);
    ASSERT_EQ(g.GetColumnCount(), 16);
    ExpectCells(&g, {{1, 1, "6553.8"}, {72, 0, "#72"}, {72, 15, "123.4"}});
    ExpectCells(&g, {{0, 14, "Export kVarh"}, {0, 15, "kVAh"}});
    const struct { int col; const char* caption; } groups[] = {{1, " Total"}, {10, " This Month"}, {11, " Last Month"}};
    for (const auto& gr : groups) {
        int first = 0, last = 0;
        QString caption;
        ASSERT_TRUE(FindColGroup(&g, gr.col, first, last, caption));
        EXPECT_EQ(caption, gr.caption);
    }
    EXPECT_TRUE(g.IsCellEditable(3, 0));
}

// All or none: a preset that does not fit the queue sends nothing and reports a failure.
TEST_F(EnergyTest, APresetThatDoesNotFitTheQueueIsRefusedWhole) {
    auto* p3100 = CreateFactoryPage<CDlgSettingORVI3100_QUON_Sheet_KWH>(nullptr, kDevice);
    auto* p3600 = CreateFactoryPage<CDlgSettingORVI3600_QUON_Sheet_KWH>(nullptr, kDevice);
    auto* demand = CreateFactoryPage<CDlgSettingORVI3500_QUON_Sheet_Demand>(nullptr, kDevice);
    std::unique_ptr<QWidget> o1(p3100), o2(p3600), o3(demand);
    const struct {
        const char* name;
        QPushButton* set;
        // The number of requests a click queues: 16 blocks and the trigger, the guard word and 18
        // blocks, and 3 blocks between two guard words. It must change along with the page's
        // blocks.
        int size;
    } cases[] = {{"3100", p3100->m_btnSet, 17}, {"3600", p3600->m_btnSet, 19}, {"demand", demand->m_btnSet, 5}};
    for (const auto& c : cases) {
        ResetAllQueues();
        RequestRecord filler;
        filler.nCommand = CMD_READ_HOLDING;
        // Leaves one slot too few: 16 free for the 17 requests of the 3100.
        for (int k = 0; k < CMemobjControlNew::MAX_PENDING - c.size + 1; ++k) g_RequestQueue[kDevice].PushRequest(filler);
        c.set->click();
        const auto q = DrainRequests(kDevice);
        // The count is still that of the fillers, so no part of the preset was left in the queue.
        EXPECT_EQ(q.size(), static_cast<size_t>(CMemobjControlNew::MAX_PENDING - c.size + 1)) << c.name;
        const auto ev = DrainEvents(kDevice);
        ASSERT_EQ(ev.size(), 1u) << c.name;
        EXPECT_EQ(ev[0].nEvent, EVT_CONTROL + EVT_FAIL_OFFSET) << c.name;

        // One slot more and the whole preset goes.
        for (int k = 0; k < CMemobjControlNew::MAX_PENDING - c.size; ++k) g_RequestQueue[kDevice].PushRequest(filler);
        c.set->click();
        // The first drain emptied the queue, so this round fills it to exactly the limit, and an
        // exact fit must be accepted without a failure event.
        EXPECT_EQ(DrainRequests(kDevice).size(), static_cast<size_t>(CMemobjControlNew::MAX_PENDING)) << c.name;
        EXPECT_TRUE(DrainEvents(kDevice).empty()) << c.name;
    }
}

// ---- presets against a real slave ----

// Connects a meter of the type to the slave and runs the action once the first scan is done.
PresetRun RunAgainstSlave(peers::TestSlave& slave, int type, const std::function<void()>& action) {
    MeterOnSlave meter(slave, kDevice, type);
    // EXPECT rather than ASSERT, because the googletest ASSERT macros return without a value and
    // this function has a result.
    EXPECT_TRUE(meter.Scanned());
    return meter.Run(action);
}

TEST_F(EnergyTest, The3600PresetReachesTheMeterGuardedAndReportsOnce) {
    SetGuardWord(0x5AA5);
    peers::TestSlave slave(peers::TestSlave::Kind::Tcp);
    ASSERT_TRUE(slave.Start()) << slave.Error();
    // The last register of the range starts nonzero, so its final value proves that the last block
    // reached the slave.
    slave.SetHoldingRegister(8691, 0x7777);
    g_nSelectDevice = 6;  // another device selected meanwhile: the page keeps its own
    auto* page = CreateFactoryPage<CDlgSettingORVI3600_QUON_Sheet_KWH>(nullptr, kDevice);
    std::unique_ptr<QWidget> owner(page);
    page->m_gridEnergy->SetItemText(1, 1, "1234.5");
    page->m_gridEnergy->SetItemText(5, 9, "70000.5");  // 700005 = 0x000AAE65
    page->m_gridEnergy->SetItemText(2, 2, "words");
    // In tenths this is -1, stored as 0xFFFFFFFF, so both registers of the last counter must read
    // 0xFFFF.
    page->m_gridEnergy->SetItemText(72, 15, "-0.1");

    const PresetRun run = RunAgainstSlave(slave, DEV_3600, [&] { page->m_btnSet->click(); });
    ASSERT_EQ(run.shown.size(), 1u);
    EXPECT_EQ(run.shown[0].nEvent, EVT_CONTROL);
    EXPECT_EQ(run.shown[0].nDevice, kDevice);
    // The guard word comes first, then 18 blocks of 120 registers; the last starts at 8572 and
    // ends at 8691.
    std::vector<int> expected{6530};
    for (int k = 0; k < 18; ++k) expected.push_back(6532 + 120 * k);
    EXPECT_EQ(run.writeAddresses, expected);
    // 1234.5 becomes 12345 = 0x3039 with the low word at 6532. The text "words" and the untouched
    // counter at 6534 are written as 0.
    const std::pair<int, uint16_t> at[] = {
        {6530, 0x5AA5}, {6532, 0x3039}, {6533, 0},    {6532 + 30 * 4 + 16, 0xAE65}, {6532 + 30 * 4 + 17, 0x000A},
        {6534 + 30, 0}, {8690, 0xFFFF}, {8691, 0xFFFF}, {6532 + 2, 0},
    };
    for (const auto& [reg, value] : at) EXPECT_EQ(slave.HoldingRegister(reg), value) << reg;
    EXPECT_TRUE(DrainRequests(6).empty());
}

TEST_F(EnergyTest, The3100PresetWritesTheCountersThenTheTrigger) {
    SetGuardWord(0x5AA5);
    peers::TestSlave slave(peers::TestSlave::Kind::Tcp);
    ASSERT_TRUE(slave.Start()) << slave.Error();
    slave.SetHoldingRegister(9803, 0x7777);
    auto* page = CreateFactoryPage<CDlgSettingORVI3100_QUON_Sheet_KWH>(nullptr, kDevice);
    std::unique_ptr<QWidget> owner(page);
    CGridCtrl& g = *page->m_gridEnergy;
    g.SetItemText(1, 1, "1234.5");   // input yesterday: block registers 2, 3
    g.SetItemText(1, 3, "1");        // input total: registers 0, 1
    g.SetItemText(2, 3, "0.2");      // feeder 1 total: 22, 23
    g.SetItemText(100, 11, "6553.6");  // feeder 99 last kVAh: the last two registers
    g.SetItemText(50, 7, "");

    const PresetRun run = RunAgainstSlave(slave, DEV_3100, [&] { page->m_btnSet->click(); });
    ASSERT_EQ(run.shown.size(), 1u);
    EXPECT_EQ(run.shown[0].nEvent, EVT_CONTROL);
    EXPECT_EQ(run.shown[0].nTag, 45);  // the trigger's tag
    std::vector<int> expected;
    // The 1804 registers make 15 full blocks, and the last 4 go in a block at 9800. Unlike on the
    // 3600, the guard word is written last, after the counters.
    for (int k = 0; k < 15; ++k) expected.push_back(8000 + 120 * k);
    expected.push_back(9800);
    expected.push_back(14532);  // 24532 on the wire
    EXPECT_EQ(run.writeAddresses, expected);
    // The high word comes first here: 6553.6 is 65536 = 0x00010000, giving 1 at 9802 and 0 at
    // 9803, where the slave held 0x7777 before.
    const std::pair<int, uint16_t> at[] = {
        {8000, 0}, {8001, 10}, {8002, 0}, {8003, 12345}, {8022, 0}, {8023, 2}, {9802, 1}, {9803, 0}, {14532, 0x5AA5},
    };
    for (const auto& [reg, value] : at) EXPECT_EQ(slave.HoldingRegister(reg), value) << reg;
}

}  // namespace
