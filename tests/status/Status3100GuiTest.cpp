// The 3100 screens: the pages of its "Status All" sheet (input grid and 99
// feeder rows) and its live status view with the four layouts and the phasor
// diagram, all read from prepared register images.

#include <QApplication>
#include <QDir>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/AppGlobals.h"
#include "app/Application.h"
#include "app/DeviceView.h"
#include "app/ViewKinds.h"
#include "shell/MainFrame.h"
#include "support/FrameTestSupport.h"
#include "comm/DeviceState.h"
#include "controls/ColGroup.h"
#include "platform/DialogLayer.h"
#include "platform/GridCtrl.h"
#include "status/DlgStatusAllORVI3100_Pages.h"
#include "status/DlgStatusORVI3100.h"
#include "records/RecordConverters.h"

namespace {

// Zeroes registers 0 to 19999 of one device slot, so registers a test does not write read as zero
// whatever was stored there before. Tests must clear first and write afterwards, since a later
// call wipes the prepared values. The zero block is static, so it is built once and reused by each
// call.
void ClearDevice(int device) {
    static const std::vector<uint16_t> zeros(20000, 0);
    StoreRegisters(device, 0, zeros.data(), static_cast<int>(zeros.size()));
}
void Put16(int device, int reg, uint16_t v) { WriteRegister(device, reg, v); }
// Stores a 32-bit value in two consecutive registers, high word first: 0x186A0 puts 0x0001 in reg
// and 0x86A0 in reg + 1. Negative values are passed as their unsigned two's complement pattern.
void Put32(int device, int reg, uint32_t v) {
    WriteRegister(device, reg, static_cast<uint16_t>(v >> 16));
    WriteRegister(device, reg + 1, static_cast<uint16_t>(v & 0xFFFF));
}
std::string Text(const CGridCtrl* grid, int row, int col) { return grid->GetItemText(row, col).toStdString(); }

// Builds a sheet page without showing a dialog. The global device selection is set before
// construction, the page's own device number before OnInitDialog, which is called by hand here.
// The tests read the grids straight after this returns and never tick a page, so the registers
// have to be prepared before the call.
template <class Page>
std::unique_ptr<Page> MakePage(int device) {
    g_nSelectDevice = device;
    auto page = std::make_unique<Page>();
    page->m_nDevice = device;
    page->OnInitDialog();
    return page;
}

// One expected cell. The row is not part of it, because each loop over these checks a single row
// and names it in the call.
struct CellCase {
    int col;
    const char* text;
};

// A main frame (for the grid font and the View Modes) that neither connects nor
// runs its timers.
class Status3100 : public ::testing::Test {
protected:
    // The scripted dialogs go in before the frame is created, so a dialog asked for while the
    // frame starts up already meets the scripted layer.
    void SetUp() override {
        orvi::SetDialogs(std::make_unique<orvi::ScriptedDialogs>());
        frame = frametest::OfflineFrame(dir);
    }
    // Undoes SetUp in reverse: the frame goes while the scripted dialogs are still installed, then
    // the dialog layer is cleared. The selected device is a global that outlives the fixture, so
    // it returns to 0 for the next test.
    void TearDown() override {
        frame.reset();
        orvi::SetDialogs(nullptr);
        g_nSelectDevice = 0;
    }
    // Declared before the frame so that it is destroyed after it; the directory handed to
    // OfflineFrame therefore exists for the frame's whole life.
    QTemporaryDir dir;
    std::unique_ptr<CMainFrame> frame;
};

// Input block, energies and feeders 1 and 99 of the full view mode.
void PrepareFullImage(int device) {
    ClearDevice(device);
    Put16(device, 10000, 1);                     // "3P3W"
    Put32(device, 204, 12345);                   // total current
    // The two halves of one signed 32-bit value written separately: 0xFFFF and 0xFF38 join to
    // 0xFFFFFF38, which is -200. Without the sign-filled high word it would read as 65336.
    Put16(device, 206, 0xFFFF);                  // total W = -200
    Put16(device, 207, 0xFF38);
    Put32(device, 208, 300);
    Put32(device, 210, 400);
    // 0xFFA6 is -90 as a signed 16-bit number, and two decimals make it "-0.90". The same pattern
    // serves for the group and feeder power factors below.
    Put16(device, 212, 0xFFA6);                  // total PF, signed: -0.90
    Put16(device, 213, 150);
    Put16(device, 214, 250);
    Put16(device, 215, 375);
    Put16(device, 216, 7);
    Put32(device, 218, 1000);
    Put32(device, 220, 2000);
    Put32(device, 222, 3000);
    Put32(device, 224, static_cast<uint32_t>(-4000));
    // 0x186A0 is 100000 and energies carry one decimal, hence "10000.0". It also needs both
    // registers, so a reader that took just the low word would show a different number.
    Put32(device, 8000, 0x186A0);                // kWh sum 10000.0
    Put32(device, 8020, 55);                     // kVAh last month
    // The group voltage is also a 32-bit pair: high word 0, low word 0x5BCC = 23500, shown as
    // "235.00".
    Put16(device, 150, 0x0000);                  // group 1 Vp 235.00
    Put16(device, 151, 0x5BCC);
    Put32(device, 150 + 8, 111);                 // group 1 VAR
    Put16(device, 150 + 15, 0xFFA6);             // group 1 PF -9.0
    // The groups lie 18 registers apart (150, 168, 186), and an offset such as + 8 for VAR means
    // the same in each of them.
    Put32(device, 168, 23600);                   // group 2 Vp
    Put32(device, 168 + 8, 222);                 // group 2 VAR
    Put32(device, 186, 23700);                   // group 3 Vp
    Put32(device, 186 + 6, 555);                 // group 3 W
    Put32(device, 186 + 8, 333);                 // group 3 VAR

    // The register helpers take a zero-based index, so 0 is feeder 1 here and 98 is feeder 99
    // below.
    const int f1 = Feeder3100FirstRegister(0);
    Put16(device, FeederSetting3100FirstRegister(0), 6);  // "ZCT"
    Put32(device, f1 + 42, 505);
    Put32(device, f1 + 44, static_cast<uint32_t>(-12));
    Put16(device, f1 + 50, 33);
    Put16(device, f1 + 51, 0xFFA6);
    Put16(device, f1 + 53, 9);
    // Within a feeder the phases lie 14 registers apart, at + 0, + 14 and + 28; the three writes
    // here touch a different field in each phase.
    Put32(device, f1 + 0, 22000);                // phase A V
    Put16(device, f1 + 12, 0xFFA6);              // phase A PF -0.90
    Put32(device, f1 + 14 + 2, 1234);            // phase B A
    Put32(device, f1 + 28 + 6, 77);              // phase C VAR
    Put32(device, FeederEnergy3100FirstRegister(0) + 16, 123);  // kVAh last month

    const int f99 = Feeder3100FirstRegister(98);
    // An unknown wiring code must give the text "not used" and still leave the feeder's measured
    // values visible, which is why real values follow for this feeder.
    Put16(device, FeederSetting3100FirstRegister(98), 12);  // outside the table
    Put32(device, f99 + 42, 9999);
    Put16(device, f99 + 52, 42);
    Put32(device, f99 + 28, 24000);
    Put32(device, FeederEnergy3100FirstRegister(98), 7);
}

// Checks the widest page column by column. The input row has 15 leading columns, 11 energies and
// three groups of 11, which makes 59; a feeder row has 19 columns and three phases of 9, which
// makes 46. The expected column numbers follow from that, for example phase B current at 28 + 1 =
// 29.
TEST_F(Status3100, AllPageShowsInputAndFeederRowsFromTheImage) {
    const int device = 11;
    PrepareFullImage(device);
    auto page = MakePage<CDlgStatusAllORVI3100_SheetAll>(device);
    const CGridCtrl* in = page->m_GridInput;
    const CGridCtrl* fd = page->m_Grid;
    // The sizes are asserted, not just expected, so a grid of the wrong shape ends the test before
    // cells beyond it are read.
    ASSERT_EQ(in->GetRowCount(), 2);
    ASSERT_EQ(in->GetColumnCount(), 59);
    // One heading row plus 99 feeders, so the row number equals the feeder number.
    ASSERT_EQ(fd->GetRowCount(), 100);
    ASSERT_EQ(fd->GetColumnCount(), 46);
    // Headings are compared to the letter, including the run of spaces inside the text.
    EXPECT_EQ(Text(in, 0, 13), "Now      W");
    EXPECT_EQ(Text(in, 0, 36), "Power THD");
    EXPECT_EQ(in->m_ColGroupList.size(), 8u);
    EXPECT_EQ(fd->m_ColGroupList.size(), 7u);

    // Covers each scale in use: currents and voltages in hundredths, powers as whole signed
    // numbers, energies in tenths. Column 16 was never written and shows that an energy of zero
    // keeps its decimal.
    const CellCase input[] = {
        {0, "Input"}, {1, "3P3W"},   {2, "123.45"}, {3, "-200"},  {4, "300"},      {5, "400"},   {6, "-0.90"},
        {7, "1.50"},  {8, "2.50"},   {9, "3.75"},   {10, "7"},    {11, "1000"},    {12, "2000"}, {13, "3000"},
        {14, "-4000"}, {15, "10000.0"}, {16, "0.0"}, {25, "5.5"}, {26, "235.00"}, {30, "111"},  {35, "-0.90"},
        {37, "236.00"}, {41, "222"},  {48, "237.00"}, {51, "555"}, {52, "333"},
    };
    for (const CellCase& c : input) EXPECT_EQ(Text(in, 1, c.col), c.text) << "input column " << c.col;

    // Column order is not register order here: the power factor at + 51 appears in column 6 and
    // the value at + 50 in column 7 as "0.33". The leakage at + 53 has no decimals.
    const CellCase feeder1[] = {
        {0, "#1"}, {1, "ZCT"}, {2, "5.05"}, {3, "-12"}, {6, "-0.90"}, {7, "0.33"}, {9, "9"},
        {18, "12.3"}, {19, "220.00"}, {26, "-0.90"}, {29, "12.34"}, {40, "77"},
    };
    for (const CellCase& c : feeder1) EXPECT_EQ(Text(fd, 1, c.col), c.text) << "feeder 1 column " << c.col;

    // The last row proves that the feeder step holds up to index 98. The first energy register
    // holds 7 and shows as "0.7" in column 10.
    const CellCase feeder99[] = {{0, "#99"}, {1, "not used"}, {2, "99.99"}, {8, "0.42"}, {10, "0.7"}, {37, "240.00"}};
    for (const CellCase& c : feeder99) EXPECT_EQ(Text(fd, 99, c.col), c.text) << "feeder 99 column " << c.col;
}

// The three phase pages share one layout and differ in the register group they read. Each expected
// voltage and VAR value occurs in one group alone, so a page reading a neighbour's group fails.
TEST_F(Status3100, PhasePagesShowTheirOwnGroup) {
    const int device = 12;
    PrepareFullImage(device);
    struct Case {
        // Owned through the common base class, so one loop can check all three page types; the
        // three pages exist side by side on the same device.
        std::unique_ptr<CDlgStatusAllORVI3100_SheetPhase> page;
        int timer;
        const char* vp;
        const char* var;
        const char* feederC;  // feeder 1 "VAR" of the page's phase
    };
    // Feeder 1 has a VAR value in phase C alone, so the first two pages must show "0" and the
    // third "77".
    Case cases[] = {
        {MakePage<CDlgStatusAllORVI3100_SheetR>(device), 9414, "235.00", "111", "0"},
        {MakePage<CDlgStatusAllORVI3100_SheetS>(device), 9415, "236.00", "222", "0"},
        {MakePage<CDlgStatusAllORVI3100_SheetT>(device), 9416, "237.00", "333", "77"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timer);
        // Each page has a timer number of its own, which keeps their ticks apart when several
        // pages are open.
        EXPECT_EQ(c.page->TimerId(), c.timer);
        ASSERT_EQ(c.page->m_GridInput->GetColumnCount(), 13);
        ASSERT_EQ(c.page->m_Grid->GetColumnCount(), 11);
        EXPECT_EQ(Text(c.page->m_GridInput, 1, 1), "3P3W");
        EXPECT_EQ(Text(c.page->m_GridInput, 1, 2), c.vp);
        EXPECT_EQ(Text(c.page->m_GridInput, 0, 6), "VAR");
        EXPECT_EQ(Text(c.page->m_GridInput, 1, 6), c.var);
        EXPECT_EQ(Text(c.page->m_Grid, 1, 5), c.feederC);
        // With a single phase on the page there is nothing to group, so no column group may be
        // left over from the wider pages.
        EXPECT_TRUE(c.page->m_Grid->m_ColGroupList.empty());
    }
    EXPECT_EQ(Text(cases[1].page->m_Grid, 1, 3), "12.34");  // phase B current of feeder 1
    EXPECT_EQ(Text(cases[0].page->m_Grid, 1, 9), "-0.90");  // phase A PF of feeder 1
}

// This page takes its values from the same full blocks as the All page but in fewer columns, so
// the column numbers differ: kWh is column 6 here and column 15 there.
TEST_F(Status3100, SimplePageLabelsItsInputRowAndShowsTheKwhOfTheAllPage) {
    const int device = 13;
    PrepareFullImage(device);
    auto all = MakePage<CDlgStatusAllORVI3100_SheetAll>(device);
    auto simple = MakePage<CDlgStatusAllORVI3100_SheetSimple>(device);
    const CGridCtrl* in = simple->m_GridInput;
    ASSERT_EQ(in->GetColumnCount(), 24);
    ASSERT_EQ(simple->m_Grid->GetColumnCount(), 24);
    EXPECT_EQ(Text(in, 1, 0), "#1");
    EXPECT_EQ(Text(simple->m_Grid, 1, 0), "#1");
    EXPECT_EQ(Text(in, 1, 6), "10000.0");
    // Compares the two pages with each other as well as with the fixed text, so a change of scale
    // on one of them cannot pass unnoticed.
    EXPECT_EQ(Text(in, 1, 6), Text(all->m_GridInput, 1, 15));
    const CellCase input[] = {{2, "123.45"}, {3, "-200"}, {4, "-0.90"}, {5, "3.75"}, {9, "235.00"}, {12, "-0.90"}};
    for (const CellCase& c : input) EXPECT_EQ(Text(in, 1, c.col), c.text) << c.col;
    const CellCase feeder1[] = {{1, "ZCT"}, {2, "5.05"}, {3, "-12"}, {4, "-0.90"}, {9, "220.00"}, {12, "-0.90"}};
    for (const CellCase& c : feeder1) EXPECT_EQ(Text(simple->m_Grid, 1, c.col), c.text) << c.col;
    QString caption;
    // Output arguments of FindColGroup. The column span is not checked; the caption over column 9
    // is what matters, and it differs between the input grid and the feeder grid.
    int first = 0, last = 0;
    ASSERT_TRUE(FindColGroup(in, 9, first, last, caption));
    EXPECT_EQ(caption.toStdString(), "A");
    ASSERT_TRUE(FindColGroup(simple->m_Grid, 9, first, last, caption));
    EXPECT_EQ(caption.toStdString(), "A / AB");
}

// The Total page must repeat the leading columns of the All page. It is compared cell by cell with
// that page and not with fixed texts, which leaves the absolute values to the All page's own test.
TEST_F(Status3100, TotalPageEqualsTheTotalsOfTheAllPage) {
    const int device = 14;
    PrepareFullImage(device);
    auto all = MakePage<CDlgStatusAllORVI3100_SheetAll>(device);
    auto total = MakePage<CDlgStatusAllORVI3100_SheetTotal>(device);
    ASSERT_EQ(total->m_GridInput->GetColumnCount(), 11);
    ASSERT_EQ(total->m_Grid->GetColumnCount(), 10);
    for (int c = 0; c <= 10; ++c) EXPECT_EQ(Text(total->m_GridInput, 1, c), Text(all->m_GridInput, 1, c)) << c;
    // An assertion stops at the first difference; with 990 feeder cells, one shifted column would
    // otherwise fill the log with the same failure.
    for (int r = 1; r <= 99; ++r)
        for (int c = 0; c <= 9; ++c) ASSERT_EQ(Text(total->m_Grid, r, c), Text(all->m_Grid, r, c)) << r << "," << c;
}

// The Simple page reads a separate set of registers from 15140 upward, so this test writes those
// directly and leaves the full blocks at zero.
TEST_F(Status3100, SimpleDataPageReadsTheSimpleBlocks) {
    const int device = 15;
    ClearDevice(device);
    Put32(device, 15140, 0x186A0);     // input A 1000.00
    Put16(device, 15148, 0xFF9C);      // input PF -1.00
    Put16(device, 15161 + 15, 0xFFA6); // phase A PF -0.90
    const int b2 = 15259;              // feeder 2
    // Ties the helper to the literal address, so the offsets below are known to be counted from
    // register 15259.
    ASSERT_EQ(SimpleFeeder3100FirstRegister(1), b2);
    Put16(device, b2, 7);              // "3P3W(3CT)"
    Put32(device, b2 + 2, 0x186A0);    // feeder A 1000.00
    // The same bits go into two neighbouring registers to tell their types apart: unsigned 65535
    // shows as "655.35" in column 7, signed -1 shows as "-0.01" in column 6.
    Put16(device, b2 + 10, 0xFFFF);    // current unbalance, unsigned
    Put16(device, b2 + 11, 0xFFFF);    // power factor, signed
    Put32(device, b2 + 38, 4321);      // phase C A
    auto page = MakePage<CDlgStatusAllORVI3100_SheetSimpleTobrel>(device);
    ASSERT_EQ(page->m_GridInput->GetColumnCount(), 44);
    ASSERT_EQ(page->m_Grid->GetColumnCount(), 25);
    EXPECT_EQ(page->TimerId(), 9412);
    const CellCase input[] = {{0, "Input"}, {1, "3P4W"}, {2, "1000.00"}, {6, "-1.00"}, {20, "-0.90"}};
    for (const CellCase& c : input) EXPECT_EQ(Text(page->m_GridInput, 1, c.col), c.text) << c.col;
    const CellCase feeder2[] = {{0, "#2"}, {1, "3P3W(3CT)"}, {2, "1000.00"}, {6, "-0.01"}, {7, "655.35"}, {20, "43.21"}};
    for (const CellCase& c : feeder2) EXPECT_EQ(Text(page->m_Grid, 2, c.col), c.text) << c.col;
    // The neighbours on both sides stay untouched. Feeder 1 without a current and feeder 3 without
    // a wiring code show that feeder 2's values did not spill over.
    EXPECT_EQ(Text(page->m_Grid, 1, 2), "0.00");
    EXPECT_EQ(Text(page->m_Grid, 3, 1), "not used");
    QString caption;
    int first = 0, last = 0;
    ASSERT_TRUE(FindColGroup(page->m_Grid, 10, first, last, caption));
    EXPECT_EQ(caption.toStdString(), "R");
}

// The text in column col of the row named name (column 0), of a live view grid.
std::string NamedValue(const CGridCtrl* grid, const char* name, int col) {
    for (int r = 1; r < grid->GetRowCount(); ++r)
        if (grid->GetItemText(r, 0).trimmed() == name) return Text(grid, r, col);
    return "(no row)";
}

// The values the meter holds, the same on every page and in the live view: the
// input's phase angle and power factor in hundredths (full and Simple blocks),
// a Simple feeder's power factor (b+11) and current unbalance (b+10) each in its
// own column, and no phase C THD for a Simple feeder (b+44 is the next feeder's
// wiring code).
TEST_F(Status3100, PagesShowTheValuesTheMeterHolds) {
    const int device = 17;
    ClearDevice(device);
    Put16(device, 150 + 14, 13800);               // full input, phase A angle 138.00
    Put16(device, 150 + 15, 97);                  // full input, phase A PF 0.97
    Put16(device, 15161 + 14, 13800);             // Simple input, phase A angle
    Put16(device, 15161 + 15, 97);                // Simple input, phase A PF
    const int b = SimpleFeeder3100FirstRegister(0);
    Put16(device, b + 10, 80);                    // current unbalance 0.80
    // Stored as a 16-bit two's complement number; read as unsigned it would show 654.44 in place
    // of -0.92.
    Put16(device, b + 11, static_cast<uint16_t>(-92));  // power factor -0.92
    Put16(device, b + 38 + 5, 85);                // phase C PF 0.85
    // Phase blocks of a Simple feeder start at + 18, + 28 and + 38, with THD at + 6 in phase A.
    // For phase C that place would be + 44, which already belongs to feeder 2. A code of 5 there
    // would show as a THD of 0.05 if the page read it.
    Put16(device, b + 44, 5);                     // feeder 2's wiring code "3P4W"
    // One scale per register on every screen: currents, unbalances and THDs in
    // hundredths, a leakage in whole mA.
    Put32(device, b + 2, 31500);                  // feeder current 315.00
    Put16(device, b + 12, 410);                   // feeder THD 4.10
    Put16(device, b + 13, 35);                    // feeder leakage 35
    Put16(device, b + 18 + 6, 275);               // feeder phase A THD 2.75
    Put16(device, 15161 + 12, 123);               // Simple input, phase A V unbalance 1.23
    Put16(device, 15161 + 13, 456);               // Simple input, phase A A unbalance 4.56
    Put16(device, 15161 + 16, 789);               // Simple input, phase A power THD 7.89
    // The full blocks the same way.
    Put16(device, 150 + 12, 321);                 // full input, phase A V unbalance 3.21
    Put16(device, 150 + 13, 654);                 // full input, phase A A unbalance 6.54
    Put16(device, 150 + 16, 987);                 // full input, phase A power THD 9.87
    const int f = Feeder3100FirstRegister(0);
    Put16(device, f + 53, 47);                    // full feeder leakage 47

    auto all = MakePage<CDlgStatusAllORVI3100_SheetAll>(device);
    auto phaseA = MakePage<CDlgStatusAllORVI3100_SheetR>(device);
    auto simple = MakePage<CDlgStatusAllORVI3100_SheetSimple>(device);
    auto simpleData = MakePage<CDlgStatusAllORVI3100_SheetSimpleTobrel>(device);
    struct Case {
        const char* where;
        const CGridCtrl* grid;
        int row, col;
        const char* heading;
        const char* text;
    };
    // Each entry checks the heading together with the value, so a value that is right but sits
    // under the wrong heading fails too.
    const Case cases[] = {
        {"Status All input angle", all->m_GridInput, 1, 34, "Phase", "138.00"},
        {"Status All input PF", all->m_GridInput, 1, 35, "PF", "0.97"},
        {"Status A / AB input angle", phaseA->m_GridInput, 1, 10, "Phase", "138.00"},
        {"Status A / AB input PF", phaseA->m_GridInput, 1, 11, "PF", "0.97"},
        {"Status Simple input PF", simple->m_GridInput, 1, 12, "PF", "0.97"},
        {"Simple Data input angle", simpleData->m_GridInput, 1, 19, "Phase", "138.00"},
        {"Simple Data input PF", simpleData->m_GridInput, 1, 20, "PF", "0.97"},
        {"Simple Data feeder PF", simpleData->m_Grid, 1, 6, "PF", "-0.92"},
        {"Simple Data feeder current unbalance", simpleData->m_Grid, 1, 7, "A Unbal", "0.80"},
        {"Simple Data feeder phase C PF", simpleData->m_Grid, 1, 23, "PF", "0.85"},
        {"Simple Data feeder phase C THD", simpleData->m_Grid, 1, 24, "THD", ""},
        {"Simple Data next feeder's wiring", simpleData->m_Grid, 2, 1, "Wire", "3P4W"},
        {"Simple Data feeder current", simpleData->m_Grid, 1, 2, "A", "315.00"},
        {"Simple Data feeder THD", simpleData->m_Grid, 1, 8, "THD", "4.10"},
        {"Simple Data feeder leakage", simpleData->m_Grid, 1, 9, "In", "35"},
        {"Simple Data feeder phase A THD", simpleData->m_Grid, 1, 14, "THD", "2.75"},
        {"Simple Data input phase A V unbalance", simpleData->m_GridInput, 1, 17, "V Unbalance", "1.23"},
        {"Simple Data input phase A A unbalance", simpleData->m_GridInput, 1, 18, "A Unbalance", "4.56"},
        {"Simple Data input phase A power THD", simpleData->m_GridInput, 1, 21, "Power THD", "7.89"},
        {"Status All input phase A V unbalance", all->m_GridInput, 1, 32, "V Unbalance", "3.21"},
        {"Status All input phase A A unbalance", all->m_GridInput, 1, 33, "A Unbalance", "6.54"},
        {"Status All input phase A power THD", all->m_GridInput, 1, 36, "Power THD", "9.87"},
        {"Status A / AB input V unbalance", phaseA->m_GridInput, 1, 8, "V Unbalance", "3.21"},
        {"Status A / AB input A unbalance", phaseA->m_GridInput, 1, 9, "A Unbalance", "6.54"},
        {"Status A / AB input power THD", phaseA->m_GridInput, 1, 12, "Power THD", "9.87"},
        {"Status Simple input phase A THD", simple->m_GridInput, 1, 13, "THD", "9.87"},
        {"Status All feeder leakage", all->m_Grid, 1, 9, "In", "47"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        EXPECT_EQ(Text(c.grid, 0, c.col), c.heading);
        EXPECT_EQ(Text(c.grid, c.row, c.col), c.text);
    }

    // The live view of the same feeder shows the same values.
    frame->m_Device[device].nViewMode = 1;
    // The live view takes its device, feeder and view mode from these shared variables, so they
    // are set before it is constructed. The four views of this test stay alive until its end,
    // because closing one resets the feeder selection.
    g_wSelectFeeder[device] = 1;
    g_nSelectDevice = device;
    CDlgStatusORVI3100 view;
    // Captures the view by reference, so it reads the grid as it is at the time of the call.
    auto valueOf = [&view](const char* name) { return NamedValue(view.m_GridValues, name, 1); };
    EXPECT_EQ(valueOf("PF Average"), "-0.92");
    EXPECT_EQ(valueOf("Current Unbalance"), "0.80");
    EXPECT_EQ(valueOf("Current"), "315.00");
    EXPECT_EQ(valueOf("THD Average"), "4.10");
    EXPECT_EQ(valueOf("Leakage Current"), "35");
    const CGridCtrl* phases = view.m_GridPhase;
    const int last = phases->GetColumnCount() - 1;  // phase C's values
    const int first = 1;                            // phase A's (names, then values)
    EXPECT_EQ(Text(phases, 4, last), "0.85");
    // The live view leaves phase C's THD blank just as the page does, while phase A's on the next
    // check has a register of its own and shows a number.
    EXPECT_EQ(Text(phases, 5, last), "");
    EXPECT_EQ(Text(phases, 5, first), "2.75");

    // And the live view of the input's Simple block.
    g_wSelectFeeder[device] = 0;
    CDlgStatusORVI3100 input;
    EXPECT_EQ(NamedValue(input.m_GridPhase, "Volt Unbalance", first), "1.23");
    EXPECT_EQ(NamedValue(input.m_GridPhase, "Current Unbalance", first), "4.56");
    EXPECT_EQ(NamedValue(input.m_GridPhase, "Power THD", first), "7.89");

    // The live view of the full blocks.
    frame->m_Device[device].nViewMode = 0;
    // Mode 0 moves the same row names to the full blocks. The values there differ from the Simple
    // ones (3.21 against 1.23), so a view still reading the old block is caught.
    CDlgStatusORVI3100 inputFull;
    EXPECT_EQ(NamedValue(inputFull.m_GridPhase, "Volt Unbalance", first), "3.21");
    EXPECT_EQ(NamedValue(inputFull.m_GridPhase, "Current Unbalance", first), "6.54");
    EXPECT_EQ(NamedValue(inputFull.m_GridPhase, "Power THD", first), "9.87");
    g_wSelectFeeder[device] = 1;
    CDlgStatusORVI3100 feederFull;
    EXPECT_EQ(NamedValue(feederFull.m_GridValues, "Leakage Current", 1), "47");
}

// An image of zeros must give readable defaults. Wiring code 0 means "3P4W" for the input but "not
// used" for a feeder, so the two lookups cannot share one default.
TEST_F(Status3100, NeverPolledDeviceShowsDefaultWiringAndZeros) {
    const int device = 16;
    ClearDevice(device);
    auto all = MakePage<CDlgStatusAllORVI3100_SheetAll>(device);
    auto simpleData = MakePage<CDlgStatusAllORVI3100_SheetSimpleTobrel>(device);
    for (const CGridCtrl* in : {all->m_GridInput, simpleData->m_GridInput}) {
        EXPECT_EQ(Text(in, 1, 1), "3P4W");
        EXPECT_EQ(Text(in, 1, 2), "0.00");
        EXPECT_EQ(Text(in, 1, 3), "0");
    }
    for (const CGridCtrl* grid : {all->m_Grid, simpleData->m_Grid}) {
        for (int r = 1; r <= 99; ++r) {
            ASSERT_EQ(Text(grid, r, 1), "not used") << r;
            // Starts at column 2, since column 0 holds the row label and column 1 the wiring text
            // checked above.
            for (int c = 2; c < grid->GetColumnCount(); ++c) {
                const std::string t = Text(grid, r, c);
                if (grid == simpleData->m_Grid && c == 24) {  // phase C THD: blank
                    ASSERT_EQ(t, "") << r;
                    continue;
                }
                // Zero has three spellings, depending on whether the column shows none, one or two
                // decimals.
                ASSERT_TRUE(t == "0" || t == "0.0" || t == "0.00") << r << "," << c << ": " << t;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Live status view

struct LiveView : Status3100 {
    // Sets the view mode and selection before constructing the view, because the tests expect the
    // constructor to build the matching layout and fill it without a tick. The caller owns the
    // view; destroying it resets the feeder selection to 0.
    std::unique_ptr<CDlgStatusORVI3100> Open(int device, uint16_t feeder, int viewMode) {
        frame->m_Device[device].nViewMode = viewMode;
        g_wSelectFeeder[device] = feeder;
        g_nSelectDevice = device;
        return std::make_unique<CDlgStatusORVI3100>();
    }
    static std::string Value(const CDlgStatusORVI3100& v, int row) { return Text(v.m_GridValues, row, 1); }
};

TEST_F(LiveView, LayoutsFollowViewModeAndSelection) {
    const int device = 21;
    PrepareFullImage(device);
    struct Case {
        int viewMode;
        uint16_t feeder;
        int valueRows, phaseRows;
        const char* number;
        const char* caption;
    };
    // Feeder 0 stands for the input. A selection outside 0 to 99, such as 0xFFFF or 100, falls
    // back to feeder 1 with the full feeder layout. Row counts include the heading row.
    const Case cases[] = {
        {0, 0, 27, 12, "Input", "  A"},
        {0, 1, 20, 10, "1", "  A"},
        {1, 0, 23, 12, "Input", "  A"},
        {1, 2, 20, 6, "2", "  A / AB"},
        {0, 0xFFFF, 20, 10, "1", "  A"},  // at start: feeder 1
        {0, 100, 20, 10, "1", "  A"},
    };
    for (const Case& c : cases) {
        // Names the failing case as mode/feeder, for example "1/2", because all the cases share
        // the checks below.
        SCOPED_TRACE(testing::Message() << c.viewMode << "/" << c.feeder);
        auto view = Open(device, c.feeder, c.viewMode);
        EXPECT_TRUE(view->IsTimerRunning());
        EXPECT_EQ(view->m_GridValues->GetRowCount(), c.valueRows);
        EXPECT_EQ(view->m_GridPhase->GetRowCount(), c.phaseRows);
        EXPECT_EQ(Value(*view, 1), c.number);
        ASSERT_EQ(view->m_GridPhase->m_ColGroupList.size(), 3u);
        EXPECT_EQ(view->m_GridPhase->m_ColGroupList[0]->m_strCaption.toStdString(), c.caption);
        EXPECT_EQ(view->m_GridValues->m_ColGroupList[0]->m_strCaption.toStdString(), " Total");
    }
}

TEST_F(LiveView, InputFullShowsTheImageAndTheDiagram) {
    const int device = 22;
    PrepareFullImage(device);
    // Adds the phase A current as a high and low word and an angle of 12000 hundredths, which
    // PrepareFullImage leaves at zero, so the diagram has a vector to compare.
    Put16(device, 150 + 4, 0);
    Put16(device, 150 + 5, 500);  // I of phase A: 5.00
    Put16(device, 150 + 14, 12000); // phase angle 120.00
    auto view = Open(device, 0, 0);
    EXPECT_EQ(Value(*view, 2), "3P3W");
    EXPECT_EQ(Value(*view, 3), "123.45");
    EXPECT_EQ(Value(*view, 4), "-200");
    EXPECT_EQ(Value(*view, 9), "-0.90");   // "PF Average", signed
    EXPECT_EQ(Value(*view, 16), "10000.0");
    EXPECT_EQ(Text(view->m_GridPhase, 1, 1), "235.00");
    Put16(device, 212, 0x7FFF);  // the largest positive power factor shows as before
    // OnTimer is called by hand in place of waiting for the timer; each call reads the registers
    // again. A register changed after Open shows nothing until then.
    view->OnTimer(TIMER_STATUS_3100);
    EXPECT_EQ(Value(*view, 9), "327.67");
    EXPECT_EQ(Text(view->m_GridPhase, 10, 1), "-0.90");
    EXPECT_EQ(view->m_Chart.m_nKind, 0);
    // The diagram gets scaled numbers, not raw register values: 23500 becomes 235.0, 500 becomes
    // 5.0 and 12000 becomes 120.0 degrees.
    EXPECT_FLOAT_EQ(view->m_Chart.m_fVolt[0], 235.0f);
    EXPECT_FLOAT_EQ(view->m_Chart.m_fCurr[0], 5.0f);
    EXPECT_FLOAT_EQ(view->m_Chart.m_fCurrAngle[0], 120.0f);

    // All bits set separates the two 32-bit types: the current is unsigned and shows 4294967295 /
    // 100 = "42949672.95", the power is signed and shows "-1".
    Put32(device, 204, 0xFFFFFFFF);
    Put32(device, 206, 0xFFFFFFFF);
    view->OnTimer(TIMER_STATUS_3100);
    EXPECT_EQ(Value(*view, 3), "42949672.95");
    EXPECT_EQ(Value(*view, 4), "-1");
}

TEST_F(LiveView, NeverPolledMeterShowsZeros) {
    const int device = 23;
    ClearDevice(device);
    auto view = Open(device, 0, 0);
    EXPECT_EQ(Value(*view, 1), "Input");
    EXPECT_EQ(Value(*view, 2), "3P4W");
    EXPECT_EQ(Value(*view, 3), "0.00");
    EXPECT_EQ(Value(*view, 4), "0");
    // Row 26 is the last one of the 27-row input layout, an energy with one decimal.
    EXPECT_EQ(Value(*view, 26), "0.0");
    EXPECT_EQ(view->m_Chart.m_nKind, 0);
    EXPECT_FLOAT_EQ(view->m_Chart.m_fVolt[0], 0.0f);
    // Changes the selection under an open view. The wiring default and the diagram kind both have
    // to follow, from "3P4W" with kind 0 to "not used" with kind 1.
    g_wSelectFeeder[device] = 1;
    view->OnTimer(TIMER_STATUS_3100);
    EXPECT_EQ(Value(*view, 2), "not used");
    EXPECT_EQ(view->m_Chart.m_nKind, 1);
}

// A layout is rebuilt when its type changes, not for each new selection. LayoutBuilds counts the
// rebuilds, so the test can tell a text update from a rebuild that would look the same on screen.
TEST_F(LiveView, FeederToFeederChangesTextsOnlyAndInputRebuilds) {
    const int device = 24;
    ClearDevice(device);
    Put32(device, Feeder3100FirstRegister(2) + 42, 303);
    Put32(device, Feeder3100FirstRegister(4) + 42, 505);
    auto view = Open(device, 3, 0);
    EXPECT_EQ(Value(*view, 1), "3");
    EXPECT_EQ(Value(*view, 3), "3.03");
    // Taken after Open, so the build done by the constructor is not counted against the ticks
    // below.
    const int builds = view->LayoutBuilds();

    g_wSelectFeeder[device] = 5;
    view->OnTimer(TIMER_STATUS_3100);
    EXPECT_EQ(view->LayoutBuilds(), builds);
    EXPECT_EQ(view->m_nFeeder, 5);
    EXPECT_EQ(Value(*view, 1), "5");
    EXPECT_EQ(Value(*view, 3), "5.05");

    g_wSelectFeeder[device] = 0;  // "Input Status"
    view->OnTimer(TIMER_STATUS_3100);
    EXPECT_EQ(view->LayoutBuilds(), builds + 1);
    EXPECT_EQ(view->m_GridValues->GetRowCount(), 27);
    EXPECT_EQ(Value(*view, 1), "Input");
    // After the rebuild the neighbours must be placed from the new sizes: the phase grid starts 5
    // pixels right of both value columns, and the diagram 2 pixels below the phase grid.
    EXPECT_EQ(view->m_GridPhase->x(), view->m_GridValues->GetColumnWidth(0) + view->m_GridValues->GetColumnWidth(1) + 5);
    EXPECT_EQ(view->m_Chart.y(), view->m_GridPhase->height() + 2);

    view.reset();
    EXPECT_EQ(g_wSelectFeeder[device], 0);
    // The selection was already 0 at the first closing, which proves little. Opening on feeder 4
    // and closing again shows that the view itself resets it.
    g_wSelectFeeder[device] = 4;
    view = Open(device, 4, 0);
    view.reset();
    EXPECT_EQ(g_wSelectFeeder[device], 0);  // closing the view selects the input
}

TEST_F(LiveView, ViewModeChangeSwitchesLayoutOnTheNextTick) {
    const int device = 25;
    ClearDevice(device);
    Put32(device, SimpleFeeder3100FirstRegister(1) + 2, 777);
    // The view shows feeder 2, yet the voltage is written to the input's block: the diagram of a
    // Simple feeder draws the input's voltages, 23000 becoming 230.0.
    Put32(device, 15161, 23000);  // Simple input Vp of phase A
    auto view = Open(device, 2, 0);
    EXPECT_EQ(view->m_GridPhase->GetRowCount(), 10);
    frame->m_Device[device].nViewMode = 1;
    // Setting the mode does not notify the view; it notices the change when it next compares the
    // mode in OnTimer.
    EXPECT_EQ(view->m_GridPhase->GetRowCount(), 10);  // nothing before the tick
    view->OnTimer(TIMER_STATUS_3100);
    EXPECT_EQ(view->m_nViewMode, 1);
    EXPECT_EQ(view->m_GridPhase->GetRowCount(), 6);
    EXPECT_EQ(Value(*view, 3), "7.77");
    EXPECT_FLOAT_EQ(view->m_Chart.m_fVolt[0], 230.0f);
    frame->m_Device[device].nViewMode = 2;  // any other value counts as Simple
    const int builds = view->LayoutBuilds();
    view->OnTimer(TIMER_STATUS_3100);
    // Going from mode 1 to mode 2 stays within the Simple layout, so the tick must not rebuild
    // anything.
    EXPECT_EQ(view->LayoutBuilds(), builds);
    frame->m_Device[device].nViewMode = 0;
    view->OnTimer(TIMER_STATUS_3100);
    EXPECT_EQ(view->m_GridPhase->GetRowCount(), 10);
}

// Calls the static function directly, so it needs neither a frame nor a device. Reverse matters in
// the full mode alone: wiring 5 gives 8 with it and 0 without, but 0 either way in the Simple
// mode. Wirings 0, 6 and 12 give kind 1 in each case.
TEST(Status3100Chart, FeederDiagramKindFollowsWiringReverseAndMode) {
    struct Case {
        int wiring;
        bool reverse;
        int full, simple;
    };
    const Case cases[] = {
        {5, true, 8, 0}, {5, false, 0, 0}, {7, true, 7, 4}, {4, true, 7, 4}, {4, false, 4, 4},
        {0, true, 1, 1}, {6, false, 1, 1}, {12, true, 1, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CDlgStatusORVI3100::FeederChartKind(c.wiring, c.reverse, false), c.full) << c.wiring;
        EXPECT_EQ(CDlgStatusORVI3100::FeederChartKind(c.wiring, c.reverse, true), c.simple) << c.wiring;
    }
}

TEST_F(LiveView, ReversePhaseBitSelectsTheFullDiagramKind) {
    const int device = 26;
    ClearDevice(device);
    Put16(device, FeederSetting3100FirstRegister(0), 5);
    Put16(device, 16, 0x8000);
    auto view = Open(device, 1, 0);
    EXPECT_EQ(view->m_Chart.m_nKind, 8);
    // All bits except the top one are set, which shows that bit 15 of register 16 alone decides;
    // the other fifteen must not turn the reverse diagram on.
    Put16(device, 16, 0x7FFF);
    view->OnTimer(TIMER_STATUS_3100);
    EXPECT_EQ(view->m_Chart.m_nKind, 0);
}

TEST_F(LiveView, SimpleFeederNinetyNineStaysInsideTheSlot) {
    // The highest device index together with feeder 99 is the far end of the register storage,
    // where a wrong feeder step would reach past the slot.
    const int device = MAX_DEVICE - 1;
    ClearDevice(device);
    Put32(device, SimpleFeeder3100FirstRegister(98) + 2, 1234);
    auto view = Open(device, 99, 1);
    EXPECT_EQ(Value(*view, 1), "99");
    EXPECT_EQ(Value(*view, 3), "12.34");
    auto page = MakePage<CDlgStatusAllORVI3100_SheetSimpleTobrel>(device);
    // The page and the live view read the same register, so both must turn 1234 into "12.34".
    EXPECT_EQ(Text(page->m_Grid, 99, 2), "12.34") << "one scale for one register";
}

}  // namespace

namespace {

// Opened in its child window on a feeder of the Simple mode, then switched to the
// input of the full mode (27 value rows): the window scrolls to the new layout.
TEST_F(LiveView, AnotherLayoutStaysReachableInItsWindow) {
    const int device = 0;
    ClearDevice(device);
    // The factories have to be registered before OpenDeviceView is asked to create a view by its
    // kind number.
    RegisterViewFactories();
    frame->m_Device[device].nViewMode = 1;
    g_wSelectFeeder[device] = 2;
    g_nSelectDevice = device;
    // The view is opened with device + 1, since this call counts devices from one while the
    // register and selection arrays count from zero. The cast yields null if another type of view
    // comes back, and the next assertion stops the test then.
    auto* view = dynamic_cast<CDlgStatusORVI3100*>(OpenDeviceView(VIEW_STATUS_3100, frame.get(), device + 1, "3100"));
    ASSERT_NE(view, nullptr);
    // Pending events are handled so that the window has its real size before the layout changes;
    // the same is done after the tick, before any geometry is measured.
    QApplication::processEvents();
    const int before = view->m_GridValues->GetRowCount();

    frame->m_Device[device].nViewMode = 0;
    g_wSelectFeeder[device] = 0;
    view->OnTimer(TIMER_STATUS_3100);
    QApplication::processEvents();
    // Makes sure the new layout really is taller, from 20 to 27 rows; otherwise the checks below
    // would pass without testing anything.
    ASSERT_GT(view->m_GridValues->GetRowCount(), before);
    for (const CGridCtrl* grid : {view->m_GridValues, view->m_GridPhase}) {
        // The grid's rectangle in the view's own coordinates, so the containment check holds
        // wherever the window is scrolled.
        const QRect r(grid->mapTo(view, QPoint(0, 0)), grid->size());
        EXPECT_TRUE(view->rect().contains(r)) << grid->objectName().toStdString() << " beyond the view";
        // A maximum of 0 means the grid shows all its rows without scrolling inside itself, which
        // leaves the scrolling to the window around it.
        EXPECT_EQ(grid->View()->verticalScrollBar()->maximum(), 0) << grid->objectName().toStdString();
    }
    // The child window is closed, and its events handled, while the frame still exists; TearDown
    // destroys the frame afterwards.
    ChildWindowOf(view)->close();
    QApplication::processEvents();
}

}  // namespace
