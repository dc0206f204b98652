// The feeder pages of the 3500 and 3512 "Status All" sheets and the 3500 live
// status view, driven from prepared register images.

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/DeviceView.h"
#include "app/AppGlobals.h"
#include "app/Application.h"
#include "shell/MainFrame.h"
#include "support/FrameTestSupport.h"
#include "app/ORVI_UtilityDoc.h"
#include "app/ViewKinds.h"
#include "comm/Defs.h"
#include "comm/DeviceState.h"
#include "controls/ColGroup.h"
#include "platform/DialogLayer.h"
#include "platform/GridCtrl.h"
#include "support/GridCells.h"
#include "status/DlgStatusAllORVI3500_Pages.h"
#include "status/DlgStatusORVI3500.h"
#include "records/RecordConverters.h"

namespace {

// Text colour expected on a leakage cell once bit 15 of its word has been seen set.
const QColor RED(255, 0, 0);

void Put16(int device, int reg, uint16_t v) { WriteRegister(device, reg, v); }
// The high word goes to the lower register: 100000 is 0x000186A0, so reg gets 0x0001 and reg + 1
// gets 0x86A0. Negative values are passed as their two's complement.
void Put32(int device, int reg, uint32_t v) {
    WriteRegister(device, reg, static_cast<uint16_t>(v >> 16));
    WriteRegister(device, reg + 1, static_cast<uint16_t>(v & 0xFFFF));
}

// Clears every register the pages and the view read for a device.
void ClearDevice(int device) {
    // One write covers registers 0 to 23699. The register images are kept per device outside the
    // tests, so without this a test could read values left by an earlier one.
    const std::vector<uint16_t> zeros(23700, 0);
    StoreRegisters(device, 0, zeros.data(), static_cast<int>(zeros.size()));
}

// A feeder with a value in every field the All page shows (feeder index i).
void PrepareFeeder(int device, int i) {
    // i counts from zero, while grid rows and feeder numbers count from one: index 1 is shown in
    // row 2 as "#2". Offsets below are relative to b, the first register of the feeder's own
    // block.
    const int b = Feeder3500FirstRegister(i);
    Put16(device, b + 0, 7);                       // wiring 3P3W_3CT
    Put16(device, b + 1, 0x8123);                  // leakage 29.1, flagged
    Put32(device, b + 2, 100000);                  // 0x0001, 0x86A0: 1000.00 A
    Put32(device, b + 4, static_cast<uint32_t>(-1500));
    Put32(device, b + 6, 2500);
    Put32(device, b + 8, 0xFFFFFFFFu);             // VA read signed: -1
    // Read as a signed 16-bit word, 0xFF9C is -100, and two decimals make it -1.00.
    Put16(device, b + 10, 0xFF9C);                 // PF -1.00
    Put16(device, b + 12, 123);
    Put16(device, b + 13, 456);
    for (int p = 0; p < 3; ++p) {
        // Each phase has a block of 16 registers behind the 16 common ones, so the phases start at
        // b + 16, b + 32 and b + 48. Adding p to most values makes them differ by phase, so a
        // mix-up of phases shows in the expected texts.
        const int q = b + 16 + 16 * p;
        Put32(device, q + 0, 22050 + p);           // V
        // The same bits that VA shows as -1 are unsigned here: 4294967295 hundredths.
        Put32(device, q + 2, 0xFFFFFFFFu);         // A: 42949672.95
        Put32(device, q + 4, static_cast<uint32_t>(-100 - p));
        Put32(device, q + 6, 200 + p);
        Put32(device, q + 8, 300 + p);
        Put16(device, q + 10, 11);                 // 0.11
        Put16(device, q + 11, 22);
        Put16(device, q + 12, 12000);              // 120.00
        Put16(device, q + 13, 0xFF9C);
        Put16(device, q + 14, 5 + p);
    }
    // Status words lie outside the feeder blocks, one register per feeder from register 9, so
    // feeder index 1 uses register 10.
    Put16(device, 9 + i, 0xC001);                  // CB, DI, COM all set
    const int e = FeederEnergy3500FirstRegister(i);
    // Nine 32-bit energies in tenths, two registers apart: the first reads 1234.5 and the others
    // 1.0 to 8.0, so each position has its own value.
    for (int k = 0; k < 9; ++k) Put32(device, e + 2 * k, k == 0 ? 12345 : 10 * k);
    // Two 32-bit values, high word first: 0x03E8 is 1000, shown as 100.0, and 0x07D0 is 2000,
    // shown as 200.0.
    const uint16_t exports[4] = {0x0000, 0x03E8, 0x0000, 0x07D0};
    StoreRegisters(device, ExportSum3500FirstRegister(i), exports, 4);
}

// Takes the columns from left to right, the label in column 0 included, so an index into the
// result is a grid column.
std::vector<std::string> RowTexts(const CGridCtrl* grid, int row) {
    std::vector<std::string> texts;
    for (int c = 0; c < grid->GetColumnCount(); ++c) texts.push_back(grid->GetItemText(row, c).toStdString());
    return texts;
}

// Builds a page without its sheet. The device is set in the global and in the page before
// OnInitDialog, because the tests read the cells straight after this call, with no timer tick
// between.
std::unique_ptr<CDlgStatusAllORVI3500_FeederPage> MakePage(Meter35 meter, Page35 page, int device) {
    g_nSelectDevice = device;
    auto p = std::make_unique<CDlgStatusAllORVI3500_FeederPage>(meter, page);
    p->m_nDevice = device;
    p->OnInitDialog();
    return p;
}

}  // namespace

// ---------------------------------------------------------------------------
// Status All pages

TEST(Status3500Pages, AllPageShowsEveryValueOfAFeederRow) {
    const int device = 3;
    ClearDevice(device);
    PrepareFeeder(device, 1);
    auto page = MakePage(Meter35::M3500, Page35::All, device);
    const CGridCtrl* grid = page->m_Grid;

    // Listed in column order: 0 to 12 label, wiring, totals and state bits, 13 to 16 KWH, 17 to 20
    // KVARh, 21 to 23 KVAh. Energy texts are padded on the left to ten characters, and the export
    // sum closes the KWH and KVARh groups.
    std::vector<std::string> expected = {
        "#2", "3P3W_3CT", "1000.00", "-1500", "2500", "-1", "-1.00", "1.23", "4.56", "29.1", "1", "1", "1",
        "    1234.5", "       1.0", "       2.0", "     100.0",   // KWH
        "       3.0", "       4.0", "       5.0", "     200.0",   // KVARh
        "       6.0", "       7.0", "       8.0",                 // KVAh
    };
    // Appends ten columns per phase, 24 to 53 in all. The voltage text is made by putting a point
    // after the third digit, so 22051 becomes 220.51.
    for (int p = 0; p < 3; ++p) {
        const std::vector<std::string> phase = {std::to_string(22050 + p).insert(3, "."), "42949672.95",
                                                std::to_string(-100 - p), std::to_string(200 + p),
                                                std::to_string(300 + p), "0.11", "0.22", "120.00", "-1.00",
                                                "0.0" + std::to_string(5 + p)};
        expected.insert(expected.end(), phase.begin(), phase.end());
    }
    // Comparing the whole row at once also catches a missing, extra or shifted column.
    EXPECT_EQ(RowTexts(grid, 2), expected);

    // A feeder never polled: zeros, "not used", status "0".
    ExpectCells(grid, {{1, 0, "#1"}, {1, 1, "not used"}, {1, 2, "0.00"}, {1, 9, "0.0"}, {1, 10, "0"},
                       {1, 13, "       0.0"}});
    EXPECT_EQ(RowTexts(grid, 54)[0], "#54");

    // Status word 0x4000: only "DI state".
    Put16(device, 10, 0x4000);
    // A tick makes the page read the registers again; 9411 is the timer id of the All page.
    page->OnTimer(9411);
    const std::vector<std::string> row2 = RowTexts(grid, 2);
    // Columns 10, 11 and 12 hold the three state bits; the end iterator is exclusive. Bit 14 alone
    // must light the middle one.
    EXPECT_EQ(std::vector<std::string>(row2.begin() + 10, row2.begin() + 13),
              (std::vector<std::string>{"0", "1", "0"}));
}

// The 3512 keeps the leakage word of the 3500 (bit 15 the flag), and its live
// view shows it masked: its pages show the same 29.1, not the whole word's 3305.9.
TEST(Status3500Pages, LeakageFlagTurnsTheInCellRedForGoodOnBothMeters) {
    const int device = 5;
    ClearDevice(device);
    const int leak = Feeder3500FirstRegister(0) + 1;
    // Bit 15 is the flag and the rest is the value in tenths: 0x0123 is 291, so 29.1.
    Put16(device, leak, 0x8123);
    auto all3500 = MakePage(Meter35::M3500, Page35::All, device);
    auto total3500 = MakePage(Meter35::M3500, Page35::Total, device);
    auto all3512 = MakePage(Meter35::M3512, Page35::All, device);
    auto total3512 = MakePage(Meter35::M3512, Page35::Total, device);
    const auto pages = {all3500.get(), total3500.get(), all3512.get(), total3512.get()};

    for (auto* page : pages) {
        // Leakage is in column 9 on all four pages. Row 1 is the flagged feeder, and row 2, whose
        // word is zero, proves that the colour is set per feeder and not for the column.
        EXPECT_EQ(page->m_Grid->GetItemText(1, 9), "29.1");
        EXPECT_EQ(page->m_Grid->GetItemFgColour(1, 9), RED);
        EXPECT_NE(page->m_Grid->GetItemFgColour(2, 9), RED);
    }

    // The flag clears: the text follows, the colour stays.
    Put16(device, leak, 0x0124);
    // 0x0124 is 292 with bit 15 clear. The All and Total pages have different timer ids, so each
    // page is ticked with its own.
    for (auto* page : pages) page->OnTimer(page->TimerId());
    for (auto* page : pages) {
        EXPECT_EQ(page->m_Grid->GetItemText(1, 9), "29.2");
        // The red is a latch: a later reading without the flag changes the number but must not
        // restore the normal colour.
        EXPECT_EQ(page->m_Grid->GetItemFgColour(1, 9), RED);
    }
}

TEST(Status3500Pages, ShapesColoursAndHeadingsOfEveryPage) {
    const QColor headerGrey(240, 240, 240), totalGrey(228, 228, 228), pink(255, 223, 234), yellow(255, 236, 170),
        blue(218, 220, 245);
    // One expected page layout. The row count includes the heading row, so 55 means 54 feeders and
    // 13 means 12.
    struct Case {
        const char* name;
        Meter35 meter;
        Page35 page;
        int rows;
        int cols;
        int timer;
        bool twoLevel;
        std::vector<std::pair<int, QColor>> colours;  // column, background of the feeder rows
        std::vector<std::pair<int, std::string>> headings;
    };
    // The 3512 All page has 49 columns against 54, as it lacks the three state columns and the two
    // export sums; its groups after "In" therefore start further left. The Simple page of the 3512
    // lacks just the export sum, 24 against 25. The colours are sampled mostly at the edges of a
    // group, where a wrong column count shows first.
    const Case cases[] = {
        {"3500 All", Meter35::M3500, Page35::All, 55, 54, 9411, true,
         {{0, headerGrey}, {1, totalGrey}, {23, totalGrey}, {24, pink}, {33, pink}, {34, yellow}, {44, blue}, {53, blue}},
         {{0, "NUM"}, {9, "In"}, {12, "COM state"}, {16, "Export Sum"}, {31, "Phase"}, {53, "THD"}}},
        {"3512 All", Meter35::M3512, Page35::All, 13, 49, 9411, true,
         {{1, totalGrey}, {18, totalGrey}, {19, pink}, {29, yellow}, {39, blue}, {48, blue}},
         {{9, "In"}, {10, "Sum"}, {15, "Last"}, {26, "Phase"}, {48, "THD"}}},
        {"3500 Simple", Meter35::M3500, Page35::Simple, 55, 25, 9412, true,
         {{9, totalGrey}, {10, pink}, {15, yellow}, {24, blue}},
         {{5, "THD"}, {9, "Export Sum"}, {10, "V"}, {24, "THD"}}},
        {"3512 Simple", Meter35::M3512, Page35::Simple, 13, 24, 9412, true,
         {{8, totalGrey}, {9, pink}, {14, yellow}, {19, blue}},
         {{8, "Last"}, {9, "V"}, {13, "THD"}}},
        {"3500 Total", Meter35::M3500, Page35::Total, 55, 13, 9413, false,
         {{0, headerGrey}, {12, totalGrey}}, {{10, "CB"}, {12, "COM state"}}},
        {"3512 Total", Meter35::M3512, Page35::Total, 13, 10, 9413, false, {{9, totalGrey}}, {{9, "In"}}},
        {"3500 L1", Meter35::M3500, Page35::PhaseL1, 55, 11, 9414, false, {{1, pink}, {10, pink}},
         {{1, "V"}, {8, "Phase"}, {10, "THD"}}},
        {"3500 L2", Meter35::M3500, Page35::PhaseL2, 55, 11, 9415, false, {{1, yellow}}, {{6, "V Unbal"}}},
        {"3512 L3", Meter35::M3512, Page35::PhaseL3, 13, 11, 9416, false, {{10, blue}}, {{7, "A Unbal"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto page = MakePage(c.meter, c.page, 0);
        // The Total page has a single heading line, so its heading height serves as the unit for
        // the height check below.
        auto total = MakePage(c.meter, Page35::Total, 0);
        const CGridCtrl* grid = page->m_Grid;
        EXPECT_EQ(grid->GetRowCount(), c.rows);
        EXPECT_EQ(grid->GetColumnCount(), c.cols);
        EXPECT_EQ(page->TimerId(), c.timer);
        EXPECT_EQ(grid->GetGridBkColor(), QColor(Qt::white));
        EXPECT_EQ(grid->GetItemText(c.rows - 1, 0).toStdString(), "#" + std::to_string(c.rows - 1));
        for (const auto& [col, colour] : c.colours)
            for (int row : {1, c.rows - 1}) EXPECT_EQ(grid->GetItemBkColour(row, col), colour) << col;
        for (const auto& [col, text] : c.headings) EXPECT_EQ(grid->GetItemText(0, col).toStdString(), text) << col;
        // Only pages with a two-level heading may register column groups.
        EXPECT_EQ(!grid->m_ColGroupList.empty(), c.twoLevel);
        const int h = total->m_Grid->GetRowHeight(0);
        // A two-level heading takes two single heights and 5 pixels more, measured against the
        // Total page rather than as a fixed number, which would depend on the font.
        EXPECT_EQ(grid->GetRowHeight(0), c.twoLevel ? 2 * h + 5 : h);
        for (int col = 0; col < c.cols; ++col)
            EXPECT_NE(grid->GetItemState(1, col) & GVIS_READONLY, 0u) << col;
    }
}

TEST(Status3500Pages, ColumnGroupsOfTheTwoLevelPages) {
    // A lookup to try: col is the column asked about, first and last the bounds expected back.
    // With a null caption the bounds are not compared.
    struct Group {
        int col, first, last;
        const char* caption;  // nullptr: no group
    };
    struct Case {
        const char* name;
        Meter35 meter;
        Page35 page;
        std::vector<Group> groups;
    };
    // Some entries ask from the last column of a group, such as 53 for the group 44 to 53, so the
    // lookup must work from inside a group and not just from its first column.
    const Case cases[] = {
        {"3500 All", Meter35::M3500, Page35::All,
         {{0, 0, 0, nullptr}, {1, 0, 0, nullptr}, {2, 2, 12, "Total"}, {13, 13, 16, "KWH"}, {17, 17, 20, "KVARh"},
          {21, 21, 23, "KVAh"}, {24, 24, 33, "L1 / L12"}, {34, 34, 43, "L2 / L31"}, {53, 44, 53, "L3 / L23"}}},
        {"3512 All", Meter35::M3512, Page35::All,
         {{2, 2, 9, "Total"}, {10, 10, 12, "KWH"}, {16, 16, 18, "KVAh"}, {19, 19, 28, "L1 / L12"}, {48, 39, 48, "L3 / L23"}}},
        {"3500 Simple", Meter35::M3500, Page35::Simple,
         {{1, 0, 0, nullptr}, {2, 2, 5, "Total"}, {6, 6, 9, "KWH"}, {10, 10, 14, "L1 / L12"}, {20, 20, 24, "L3 / L23"}}},
        {"3512 Simple", Meter35::M3512, Page35::Simple,
         {{6, 6, 8, "KWH"}, {9, 9, 13, "A / AB"}, {14, 14, 18, "B / CA"}, {23, 19, 23, "C / BC"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto page = MakePage(c.meter, c.page, 0);
        for (const Group& g : c.groups) {
            int first = -1, last = -1;
            QString caption;
            const bool found = FindColGroup(page->m_Grid, g.col, first, last, caption);
            EXPECT_EQ(found, g.caption != nullptr) << g.col;
            // Stops here when no group was expected, since comparing a string with a null caption
            // is undefined, and when none was found, since the bounds then say nothing.
            if (!found || g.caption == nullptr) continue;
            EXPECT_EQ(caption.toStdString(), g.caption) << g.col;
            EXPECT_EQ(first, g.first) << g.col;
            EXPECT_EQ(last, g.last) << g.col;
        }
    }
}

TEST(Status3500Pages, The3512FillsItsTwelveRowsFromTheFirstTwelveFeeders) {
    const int device = 7;
    ClearDevice(device);
    // Feeder index i gets i + 1 amperes in hundredths, so row r must read "r.00". A thirteenth
    // feeder is filled as well, to show that the grid still ends at twelve.
    for (int i = 0; i < 13; ++i) Put32(device, Feeder3500FirstRegister(i) + 2, 100 * (i + 1));
    auto page = MakePage(Meter35::M3512, Page35::Simple, device);
    for (int r = 1; r <= 12; ++r)
        EXPECT_EQ(page->m_Grid->GetItemText(r, 2).toStdString(), std::to_string(r) + ".00") << r;
    EXPECT_EQ(page->m_Grid->GetRowCount(), 13);
}

TEST(Status3500Pages, ADeviceIndexOutOfRangeShowsDeviceZero) {
    ClearDevice(0);
    Put16(0, Feeder3500FirstRegister(0), 10);
    // MakePage puts -4 in both the global and the page. OnInitDialog must bring the page's index
    // back to 0 before it reads registers, and wiring code 10, "ZCT B", proves that device 0 was
    // read.
    auto page = MakePage(Meter35::M3500, Page35::Total, -4);
    EXPECT_EQ(page->m_nDevice, 0);
    EXPECT_EQ(page->m_Grid->GetItemText(1, 1), "ZCT B");
}

// ---------------------------------------------------------------------------
// Live status view

namespace {

// Runs the live view inside a real main frame that works offline. Each test prepares registers,
// opens the view through Open and then calls OnTimer itself, so no test waits for the one-second
// timer.
class Status3500View : public ::testing::Test {
protected:
    void SetUp() override {
        // The scripted dialogs are installed before the frame is built and removed after it is
        // destroyed, so they are in place for the frame's whole life.
        orvi::SetDialogs(std::make_unique<orvi::ScriptedDialogs>());
        frame = frametest::OfflineFrame(dir);
        // OpenDeviceView gets its view from this factory, which is why the tests can cast the
        // result to the concrete class.
        SetViewFactory(VIEW_STATUS_3500, [] { return new CDlgStatusORVI3500; });
        ClearDevice(kDevice);
        frame->m_Device[kDevice].nType = DEV_3500;
    }
    void TearDown() override {
        frame.reset();
        // No event loop runs here, so objects handed to deleteLater would stay alive. Sending the
        // deferred deletes by hand destroys them while the factory and the dialogs are still in
        // place.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetViewFactory(VIEW_STATUS_3500, {});
        orvi::SetDialogs(nullptr);
        g_nSelectDevice = 0;
    }

    // As the tree does: select the feeder, then open (or activate) the view.
    CDlgStatusORVI3500* Open(uint16_t feeder) {
        // Both selections are globals that the view reads, so they must be set before it opens.
        // The device index counts from zero, but OpenDeviceView takes it plus one. The result is
        // null if no view of this class was opened, so callers check it first.
        g_nSelectDevice = kDevice;
        g_wSelectFeeder[kDevice] = feeder;
        return dynamic_cast<CDlgStatusORVI3500*>(OpenDeviceView(VIEW_STATUS_3500, frame.get(), kDevice + 1));
    }
    static QString Value(const CDlgStatusORVI3500* view, int row) { return view->m_GridValues->GetItemText(row, 1); }

    static constexpr int kDevice = 6;
    // Declared before the frame, so it is destroyed after it and the directory outlasts its user.
    QTemporaryDir dir;
    std::unique_ptr<CMainFrame> frame;
};

}  // namespace

TEST_F(Status3500View, FeederSelectionPicksTheFeederShown) {
    // Each feeder's current equals its own number, so the current shown tells which register block
    // was read.
    for (int i = 0; i < 54; ++i) Put32(kDevice, Feeder3500FirstRegister(i) + 2, 100 * (i + 1));
    CDlgStatusORVI3500* view = Open(3);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(TheDocument().View(kDevice, VIEW_STATUS_3500), view);
    EXPECT_EQ(view->TimerInterval(), 1000);
    EXPECT_TRUE(view->IsTimerRunning());

    // The selection counts from one. Zero and anything above 54 fall back to feeder 1, so 0xFFFF
    // must not index past the last block.
    const struct {
        uint16_t selection;
        int feeder;
    } cases[] = {{3, 3}, {0, 1}, {1, 1}, {54, 54}, {55, 1}, {0xFFFF, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selection);
        g_wSelectFeeder[kDevice] = c.selection;
        view->OnTimer(TIMER_STATUS_3500);
        EXPECT_EQ(Value(view, 1).toStdString(), std::to_string(c.feeder));
        // Both grids are filled on a tick, also the one that the present layout hides.
        EXPECT_EQ(view->m_GridZct->GetItemText(1, 1).toStdString(), std::to_string(c.feeder));
        EXPECT_EQ(Value(view, 4).toStdString(), std::to_string(c.feeder) + ".00");
    }
}

TEST_F(Status3500View, ShowsTheFeederBlocksStateBitsAndLeakageLatch) {
    const int d = 2;  // feeder 3
    PrepareFeeder(kDevice, d);
    const int dem = FeederDemand3500FirstRegister(d);
    // Seventeen 32-bit demand values from 1000 to 1016, so a shown value tells its position: 1012
    // in hundredths is the 10.12 of row 11.
    for (int k = 0; k < 17; ++k) Put32(kDevice, dem + 2 * k, 1000 + k);
    Put16(kDevice, 2404, 12050);  // 120.50 degrees: 120
    CDlgStatusORVI3500* view = Open(3);
    ASSERT_NE(view, nullptr);

    // Rows 11 to 15 show demand values 12 to 16, rows 16 to 24 the nine energies, 25 and 26 the
    // export sums, 27 to 29 the state bits.
    const std::vector<std::pair<int, const char*>> values = {
        {1, "3"}, {2, "3P3w(3CT)"}, {3, "29.1"}, {4, "1000.00"}, {5, "-1500"}, {7, "-1"}, {8, "-1.00"},
        {11, "10.12"}, {12, "10.13"}, {13, "1014"}, {14, "1015"}, {15, "1016"},
        {16, "1234.5"}, {24, "8.0"}, {25, "100.0"}, {26, "200.0"}, {27, "1"}, {28, "1"}, {29, "1"},
    };
    for (const auto& [row, text] : values) EXPECT_EQ(Value(view, row).toStdString(), text) << row;
    // Column 3 is the second phase. Its demands are values 4 to 7, because each phase has four in
    // a row: 1004 gives 10.04 and 1007 stays whole.
    const std::vector<std::pair<int, const char*>> phase2 = {
        {1, "220.51"}, {2, "42949672.95"}, {3, "-101"}, {8, "120.00"}, {9, "-1.00"},
        {11, "10.04"}, {12, "10.05"}, {13, "1006"}, {14, "1007"},
    };
    for (const auto& [row, text] : phase2) EXPECT_EQ(view->m_GridPhase->GetItemText(row, 3).toStdString(), text) << row;
    EXPECT_EQ(view->m_GridValues->GetItemFgColour(3, 1), RED);
    EXPECT_FLOAT_EQ(view->m_Chart.m_fVolt[0], 220.50f);
    EXPECT_FLOAT_EQ(view->m_Chart.m_fCurrAngle[1], 120.0f);
    // The voltage angle is a whole number, so the half degree is dropped, while the current angle
    // above keeps its decimals.
    EXPECT_EQ(view->m_Chart.m_wVoltAngle[0], 120);
    EXPECT_EQ(view->m_Chart.m_nKind, 4);

    // Only bit 15 is cleared, so the text stays 29.1 and any change of colour could come from the
    // flag alone.
    Put16(kDevice, Feeder3500FirstRegister(d) + 1, 0x0123);
    Put16(kDevice, 9 + d, 0x4000);
    view->OnTimer(TIMER_STATUS_3500);
    EXPECT_EQ(Value(view, 3), "29.1");
    EXPECT_EQ(view->m_GridValues->GetItemFgColour(3, 1), RED);
    EXPECT_EQ(Value(view, 27), "0");
    EXPECT_EQ(Value(view, 28), "1");
    EXPECT_EQ(Value(view, 29), "0");

    // A 3512 takes its export rows from the export energy record (values 0 and 3).
    frame->m_Device[kDevice].nType = DEV_3512;
    // The type is changed with the view open, so it has to be looked up on the tick. The export
    // sums still hold 1000 and 2000, so 55.5 and 77.7 can come only from the other record. Its
    // values are two registers wide, which puts value 3 at offset 6.
    Put32(kDevice, ExportEnergyFirstRegister(d) + 0, 555);
    Put32(kDevice, ExportEnergyFirstRegister(d) + 6, 777);
    view->OnTimer(TIMER_STATUS_3500);
    EXPECT_EQ(Value(view, 25), "55.5");
    EXPECT_EQ(Value(view, 26), "77.7");
}

TEST_F(Status3500View, LayoutAndDiagramKindFollowTheWiring) {
    CDlgStatusORVI3500* view = Open(1);
    ASSERT_NE(view, nullptr);
    const int wiring = Feeder3500FirstRegister(0);
    // Expected results per wiring code. Only 9, 10 and 11 switch to the ZCT layout; code 6 is
    // named "ZCT" but keeps the normal one, and 12 reads as "not used", like 0. The order enters
    // the ZCT layout and leaves it again, so both changes are tested on one view.
    const struct {
        uint16_t code;
        bool zct;
        const char* text;
        int kind;
        int zctKind;
    } cases[] = {
        {0, false, "not used", 1, 1}, {5, false, "3P4W", 0, 0}, {6, false, "ZCT", 1, 1},
        {8, false, "1P3w(2CT)", 3, 3}, {9, true, "ZCT A", 1, 6}, {10, true, "ZCT B", 1, 6},
        {11, true, "ZCT C", 1, 6}, {12, false, "not used", 1, 1},
    };
    // Read by the ZCT grid: 15 and 25 are tenths, 1.5 and 2.5, and 4321 is hundredths, 43.21. The
    // last is the current of the first phase block, at 16 + 2.
    Put16(kDevice, wiring + 14, 15);
    Put16(kDevice, wiring + 15, 25);
    Put32(kDevice, wiring + 18, 4321);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        Put16(kDevice, wiring, c.code);
        view->OnTimer(TIMER_STATUS_3500);
        EXPECT_EQ(view->IsZctLayout(), c.zct);
        // isVisibleTo asks whether the child would show if the view did, so the result does not
        // depend on the frame being on screen.
        EXPECT_EQ(view->m_GridZct->isVisibleTo(view), c.zct);
        EXPECT_EQ(view->m_ChartZct.isVisibleTo(view), c.zct);
        EXPECT_EQ(view->m_GridValues->isVisibleTo(view), !c.zct);
        EXPECT_EQ(view->m_GridPhase->isVisibleTo(view), !c.zct);
        EXPECT_EQ(view->m_Chart.isVisibleTo(view), !c.zct);
        EXPECT_EQ(Value(view, 2).toStdString(), c.text);
        EXPECT_EQ(view->m_GridZct->GetItemText(2, 1).toStdString(), c.text);
        EXPECT_EQ(view->m_Chart.m_nKind, c.kind);
        EXPECT_EQ(view->m_ChartZct.m_nKind, c.zctKind);
    }
    // The last code was 12, so this grid is hidden by now and must still hold its values.
    EXPECT_EQ(view->m_GridZct->GetItemText(3, 1), "43.21");
    EXPECT_EQ(view->m_GridZct->GetItemText(4, 1), "1.5");
    EXPECT_EQ(view->m_GridZct->GetItemText(5, 1), "2.5");
}

TEST_F(Status3500View, ClosingResetsTheFeederSelectionAndTheNextOpenShowsTheClickedFeeder) {
    CDlgStatusORVI3500* view = Open(5);
    ASSERT_NE(view, nullptr);
    // Opening again with another feeder must return the same view; the tick after it picks up the
    // new selection.
    EXPECT_EQ(Open(7), view);  // activated, not opened twice
    view->OnTimer(TIMER_STATUS_3500);
    EXPECT_EQ(Value(view, 1), "7");

    auto* sub = ChildWindowOf(view);
    ASSERT_NE(sub, nullptr);
    // Closes the sub-window around the view, as a user would. The deferred deletes must be sent
    // before the checks, and view may not be used after them.
    sub->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(g_wSelectFeeder[kDevice], 0);
    EXPECT_EQ(TheDocument().View(kDevice, VIEW_STATUS_3500), nullptr);

    CDlgStatusORVI3500* again = Open(9);
    ASSERT_NE(again, nullptr);
    // Read without a tick: a new view fills its grids while opening, from the selection made just
    // before.
    EXPECT_EQ(Value(again, 1), "9");
}
