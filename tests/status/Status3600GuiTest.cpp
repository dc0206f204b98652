// The 3600 screens: the live status view of one feeder with its phasor diagram,
// the "Status All" page of all 72 feeders and the voltage view, each read from a
// prepared register image (32-bit values and floats low word first).

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "app/DeviceView.h"
#include "app/AppGlobals.h"
#include "app/Application.h"
#include "shell/MainFrame.h"
#include "support/FrameTestSupport.h"
#include "app/ORVI_UtilityDoc.h"
#include "app/ViewKinds.h"
#include "comm/DeviceState.h"
#include "controls/ColGroup.h"
#include "platform/DialogLayer.h"
#include "platform/GridCtrl.h"
#include "support/GridCells.h"
#include "status/DlgStatusAllORVI3600_SheetAll.h"
#include "status/DlgStatusAllSheet.h"
#include "status/DlgStatusORVI3600.h"
#include "status/DlgVoltageORVI3600.h"
#include "status/PhasorAngle.h"
#include "records/RecordConverters.h"

namespace {

// Used as a count, so clearing covers registers 0 to 11599; the highest register these tests write
// is 11591, the last word of the swell time.
constexpr int kLastRegister = 11600;  // beyond the sag/swell block

// The register image is global and outlives a test, so a value left behind would show up in the
// next one. One store of zeros covers the feeder, energy, fundamental and event blocks together.
void ClearDevice(int device) {
    const std::vector<uint16_t> zeros(kLastRegister, 0);
    StoreRegisters(device, 0, zeros.data(), kLastRegister);
}

// Splits the IEEE bit pattern into two registers, low half first. 230.5 is 0x43668000, so reg gets
// 0x8000 and reg + 1 gets 0x4366.
void PutFloat(int device, int reg, float value) {
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    WriteRegister(device, reg, static_cast<uint16_t>(bits & 0xFFFF));
    WriteRegister(device, reg + 1, static_cast<uint16_t>(bits >> 16));
}

// Same word order as PutFloat, for the energy counters: 123456 is 0x0001E240, so reg gets 0xE240
// and reg + 1 gets 0x0001.
void PutU32(int device, int reg, uint32_t value) {
    WriteRegister(device, reg, static_cast<uint16_t>(value & 0xFFFF));
    WriteRegister(device, reg + 1, static_cast<uint16_t>(value >> 16));
}

std::string Cell(const CGridCtrl* grid, int row, int col) { return grid->GetItemText(row, col).toStdString(); }

// Delivers the queued deferred deletions for all receivers at once, without running the event
// loop, so a test can check what remains after a window is closed.
void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

class Status3600 : public ::testing::Test {
protected:
    // Device 0 is cleared along with the test device because some tests write to it, either as the
    // fallback device or as a second image. The feeder selections go to 0xFFFF, which lies outside
    // 1 to 72, so no test inherits a chosen feeder.
    void TearDown() override {
        for (int d : {kDevice, 0}) ClearDevice(d);
        g_nSelectDevice = 0;
        g_wSelectFeeder[kDevice] = 0xFFFF;
        g_wSelectFeeder[0] = 0xFFFF;
    }
    static constexpr int kDevice = 3;
};

// ---------------------------------------------------------------------------

TEST(PhasorAngle3600, VoltageAnglesAreKeptInZeroTo359) {
    // The fraction is dropped before the wrap: -120.7 becomes -120 and then 240, whereas wrapping
    // first would give 239.3 and so 239. Several turns are taken off in either direction (725
    // gives 5, -721 gives 359), and NaN and the infinities, which have no angle, give 0.
    const struct {
        double in;
        uint16_t out;
    } cases[] = {
        {-120.0, 240}, {-120.7, 240}, {120.9, 120}, {0.0, 0},        {359.9, 359},
        {360.0, 0},    {725.0, 5},    {-360.0, 0},  {-721.0, 359},   {1e30, static_cast<uint16_t>(std::fmod(1e30, 360.0))},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {std::numeric_limits<double>::infinity(), 0},
        {-std::numeric_limits<double>::infinity(), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(orvi::VoltAngleToWord(c.in), c.out) << c.in;
}

// ---------------------------------------------------------------------------
// Live status view

TEST_F(Status3600, LiveViewShowsTheSelectedFeedersBlocks) {
    const int feeder = 2;  // registers 140-229, 6562-6591, 8740-8779
    // The address functions take a zero-based feeder index, while the selection and the number on
    // screen count from 1, hence feeder - 1. Feeder blocks are 90 registers apart, energy blocks
    // 30.
    const int base = Feeder3600FirstRegister(feeder - 1);
    const int energy = FeederEnergy3600FirstRegister(feeder - 1);
    const int fund = FeederFundamental3600FirstRegister(feeder - 1);
    // The addresses are pinned as numbers first: all later writes go through these bases, so a
    // wrong base would move both the writes and the view's reads and the cells would still agree.
    ASSERT_EQ(base, 140);
    ASSERT_EQ(energy, 6562);
    ASSERT_EQ(fund, 8740);
    WriteRegister(kDevice, base + 0, 5);
    // 0x000A has bits 1 and 3 set and bits 0 and 2 clear, which the common grid shows in rows 3 to
    // 6 as two "Occur", one "Not Occur" and "Not Use".
    WriteRegister(kDevice, base + 1, 0x000A);
    // Raw words keep the check of the word order independent of PutFloat: 0x43C80000 is 400.0, and
    // swapped halves would give a tiny number instead.
    WriteRegister(kDevice, base + 8, 0x0000);  // voltage total 400.0, first register the low half
    WriteRegister(kDevice, base + 9, 0x43C8);
    const float volts[3] = {230.5f, 231.25f, 229.0f};
    const float vv[3] = {0.0f, -120.0f, 120.4f};
    const float amps[3] = {10.0f, 11.5f, 12.0f};
    const float vi[3] = {30.0f, 150.0f, 270.0f};
    // Each phase value takes two registers, so L2's voltage is at base + 4 and L3's at base + 6,
    // just below the total at base + 8.
    for (int p = 0; p < 3; ++p) {
        PutFloat(kDevice, base + 2 + 2 * p, volts[p]);
        PutFloat(kDevice, base + 10 + 2 * p, vv[p]);
        PutFloat(kDevice, base + 16 + 2 * p, amps[p]);
        PutFloat(kDevice, base + 42 + 2 * p, vi[p]);
    }
    // The live view shows power in thousands with three decimals: 12345.6 becomes 12.3456 and is
    // rounded to "12.346".
    PutFloat(kDevice, base + 54, 12345.6f);  // active power total, W
    PutFloat(kDevice, base + 82, 7.25f);     // "Isum"
    PutFloat(kDevice, base + 76, 0.875f);    // power factor L3
    // Energy counters count tenths, so 125 shows as "12.500".
    PutU32(kDevice, energy + 0, 125);        // Total Import kWh
    // Offset 28 is counter 14, the fifth value of the third period, hence cell (5, 3). The largest
    // 32-bit value proves the counter is read as unsigned: 4294967295 tenths are 429496729.5,
    // while a signed read would give -0.1.
    PutU32(kDevice, energy + 28, 0xFFFFFFFF);  // Last Month kVAh
    PutFloat(kDevice, fund + 6, 5.5f);       // current total
    PutFloat(kDevice, fund + 8, 1500.0f);    // active power L1
    PutFloat(kDevice, fund + 36, 0.95f);     // power factor L3
    // Feeder 1 holds other values, so reading the wrong block shows.
    WriteRegister(kDevice, Feeder3600FirstRegister(0), 6);

    // Device and feeder must be selected before the view is constructed, because the constructor
    // already takes them over and fills the grids; the cells below are checked without a tick.
    g_nSelectDevice = kDevice;
    g_wSelectFeeder[kDevice] = feeder;
    CDlgStatusORVI3600 view;
    EXPECT_EQ(view.m_nDevice, kDevice);
    EXPECT_TRUE(view.IsTimerRunning());

    const CGridCtrl* common = view.m_GridCommon;
    ExpectCells(common, {
        {1, 1, "2"}, {2, 1, "3P4w"}, {3, 1, "Occur"}, {4, 1, "Not Occur"}, {5, 1, "Occur"}, {6, 1, "Not Use"},
    });

    const CGridCtrl* m = view.m_GridMeasure;
    // Column 1 holds the totals and columns 2 to 4 the phases L1 to L3. Rows without a total, such
    // as the V-V angle in row 2, leave column 1 empty rather than showing zero.
    ExpectCells(m, {
        {1, 1, "400.000"}, {7, 1, "12.346"}, {12, 1, "7.250"}, {2, 1, ""}, {1, 2, "230.500"}, {1, 3, "231.250"},
        {2, 3, "-120.000"}, {3, 4, "12.000"}, {4, 2, "30.000"}, {10, 4, "0.875"}, {11, 2, ""}, {15, 0, "I Unbalance"},
    });
    EXPECT_EQ(Cell(m, 0, 0), std::string(21, ' '));

    ExpectCells(view.m_GridEnergy, {{1, 1, "12.500"}, {5, 3, "429496729.500"}, {0, 2, "This Month"}});

    ExpectCells(view.m_GridFundamental, {{1, 1, "5.500"}, {2, 2, "1.500"}, {5, 4, "0.950"}});

    EXPECT_EQ(view.m_Chart.m_nKind, 0);
    EXPECT_EQ(view.m_Chart.GetDlgCtrlID(), 102);
    EXPECT_EQ(view.m_Chart.size(), QSize(280, 280));
    EXPECT_FLOAT_EQ(view.m_Chart.m_fVolt[1], 231.25f);
    EXPECT_FLOAT_EQ(view.m_Chart.m_fCurr[2], 12.0f);
    EXPECT_FLOAT_EQ(view.m_Chart.m_fCurrAngle[2], 270.0f);
    // The grid keeps the signed angle as a decimal, but the diagram gets whole degrees from 0 to
    // 359: -120.0 arrives as 240 and 120.4 as 120. The current angles above stay floats.
    EXPECT_EQ(view.m_Chart.m_wVoltAngle[0], 0);
    EXPECT_EQ(view.m_Chart.m_wVoltAngle[1], 240);
    EXPECT_EQ(view.m_Chart.m_wVoltAngle[2], 120);

    // The next tick follows a new value in the image.
    PutFloat(kDevice, base + 2, 99.0f);
    // The timer handler is called directly, so the test neither waits for the interval nor depends
    // on the event loop.
    view.OnTimer(TIMER_STATUS_3600);
    EXPECT_EQ(Cell(m, 1, 2), "99.000");
}

TEST_F(Status3600, LiveViewWiringTextAndDiagramKind) {
    g_nSelectDevice = kDevice;
    g_wSelectFeeder[kDevice] = 1;
    CDlgStatusORVI3600 view;
    // Codes 0 and 8 stand on either side of the known range and share the text "not used" and
    // diagram kind 1 with the single-phase wirings. Both 3P3w variants use kind 4, so the kind
    // alone does not tell the wirings apart.
    const struct {
        uint16_t code;
        const char* text;
        int kind;
    } cases[] = {
        {0, "not used", 1}, {1, "1P R", 1},       {3, "1P T", 1},      {4, "3P3w(2CT)", 4},
        {5, "3P4w", 0},     {6, "3P3w(3CT)", 4},  {7, "1P3w(2CT)", 3}, {8, "not used", 1},
    };
    // One view is reused for all codes, which also shows that text and diagram follow a code that
    // changes while the view is open.
    for (const auto& c : cases) {
        WriteRegister(kDevice, Feeder3600FirstRegister(0), c.code);
        view.UpdateGrids();
        EXPECT_EQ(Cell(view.m_GridCommon, 2, 1), c.text) << c.code;
        EXPECT_EQ(view.m_Chart.m_nKind, c.kind) << c.code;
    }
}

TEST_F(Status3600, LiveViewSelectionOutsideOneTo72ShowsFeederOne) {
    // Feeder 1 gets code 5 and feeder 72 code 6, so the wiring text tells which block was really
    // read, independently of the feeder number shown beside it.
    for (int i : {0, 71}) WriteRegister(kDevice, Feeder3600FirstRegister(i), i == 0 ? 5 : 6);
    g_nSelectDevice = kDevice;
    g_wSelectFeeder[kDevice] = 72;
    CDlgStatusORVI3600 view;
    EXPECT_EQ(Cell(view.m_GridCommon, 1, 1), "72");
    EXPECT_EQ(Cell(view.m_GridCommon, 2, 1), "3P3w(3CT)");
    // 73 is the first number above the range, 0 the one below it, and 0xFFFF the value TearDown
    // leaves behind. The final 1 is valid and must look the same as the fallback. The selection is
    // read again on each tick, so no new view is needed.
    for (uint16_t selection : {uint16_t{73}, uint16_t{0xFFFF}, uint16_t{0}, uint16_t{1}}) {
        g_wSelectFeeder[kDevice] = selection;
        view.OnTimer(TIMER_STATUS_3600);
        EXPECT_EQ(Cell(view.m_GridCommon, 1, 1), "1") << selection;
        EXPECT_EQ(Cell(view.m_GridCommon, 2, 1), "3P4w") << selection;
    }
}

TEST_F(Status3600, LiveViewOfAnOutOfRangeDeviceReadsDeviceZero) {
    WriteRegister(0, Feeder3600FirstRegister(0), 4);
    // The fallback replaces the device index as a whole: registers come from device 0, which is
    // why the wiring code is written to that device's image.
    g_nSelectDevice = 250;
    g_wSelectFeeder[0] = 1;
    CDlgStatusORVI3600 view;
    EXPECT_EQ(view.m_nDevice, 0);
    EXPECT_EQ(Cell(view.m_GridCommon, 2, 1), "3P3w(2CT)");
}

// ---------------------------------------------------------------------------
// "Status All" page

TEST_F(Status3600, StatusAllPageShowsEveryFeederRowFromItsRegisters) {
    // Feeder 72: registers 6440-6529 and 8662-8691; feeder 5: 410-499 and 6652-6681.
    const int last = Feeder3600FirstRegister(71);
    const int lastEnergy = FeederEnergy3600FirstRegister(71);
    ASSERT_EQ(last, 6440);
    ASSERT_EQ(lastEnergy, 8662);
    WriteRegister(kDevice, last + 0, 4);
    PutFloat(kDevice, last + 8, 230.456f);
    // Raw words again, low half first, so the page's word order is checked without PutFloat.
    WriteRegister(kDevice, last + 6, 0x0000);  // voltage L3: 400.0
    WriteRegister(kDevice, last + 7, 0x43C8);
    PutFloat(kDevice, last + 14, -120.0f);     // V-V angle L3
    PutFloat(kDevice, last + 78, 0.5f);        // power factor total
    PutFloat(kDevice, last + 76, 0.25f);       // power factor L3
    PutU32(kDevice, lastEnergy + 0, 1234);
    PutU32(kDevice, lastEnergy + 28, 7);
    const int fifth = Feeder3600FirstRegister(4);
    ASSERT_EQ(fifth, 410);
    ASSERT_EQ(FeederEnergy3600FirstRegister(4), 6652);
    WriteRegister(kDevice, fifth, 7);
    PutFloat(kDevice, fifth + 48, 1500.5f);    // active power L1
    // Offset 10 is counter 5, the first of the second period, which lands in column 41 + 5 = 46;
    // 55 tenths show as "5.50".
    PutU32(kDevice, FeederEnergy3600FirstRegister(4) + 10, 55);  // This Month Import kWh
    // Code 9 is beyond the known wirings and must read "not used", like the zero code of the
    // untouched feeders.
    WriteRegister(kDevice, Feeder3600FirstRegister(2), 9);
    WriteRegister(kDevice, Feeder3600FirstRegister(3), 5);

    g_nSelectDevice = kDevice;
    CDlgStatusAllORVI3600_SheetAll page;
    // The page takes its device, builds the grid and starts its timer in this call, so the
    // selected device has to be set before it.
    page.OnInitDialog();
    const CGridCtrl* grid = page.m_Grid;
    EXPECT_EQ(page.m_nDevice, kDevice);
    // One heading row plus 72 feeders. The 56 columns are the number, the wiring, 9 totals, 3
    // phases of 10 values and 3 periods of 5 energy counters.
    ASSERT_EQ(grid->GetRowCount(), 73);
    ASSERT_EQ(grid->GetColumnCount(), 56);
    EXPECT_TRUE(page.IsTimerRunning());
    EXPECT_EQ(page.TimerId(), 9411);

    // Unlike the live view, this page shows two decimals and leaves power in its base unit, so
    // 1500.5 stays "1500.50". Code 7 also reads differently here: "1P3w" without the "(2CT)".
    ExpectCells(grid, {
        {72, 0, "#72"}, {72, 1, "3P3w(2CT)"}, {72, 2, "230.46"}, {72, 10, "0.50"}, {72, 31, "400.00"},
        {72, 33, "-120.00"}, {72, 40, "0.25"}, {72, 41, "123.40"}, {72, 55, "0.70"}, {5, 0, "#5"}, {5, 1, "1P3w"},
        {5, 17, "1500.50"}, {5, 46, "5.50"}, {3, 1, "not used"}, {4, 1, "3P4w"}, {1, 1, "not used"}, {1, 41, "0.00"},
    });

    // The heading row and its groups.
    const char* const headings[] = {"NUM", "Wire", "Voltage", "Current", "Current Total", "Leak Current",
                                    "Current Unbal", "P(W)", "Q(Var)", "S(VA)", "PF Total"};
    for (int c = 0; c <= 10; ++c) EXPECT_EQ(Cell(grid, 0, c), headings[c]) << c;
    // Phase p starts at column 11 + 10 * p, so the L3 voltage is in column 31 and the L3 power
    // factor in column 40.
    const char* const phase[] = {"Volt", "Cur", "V-V Phage", "V-I Phage", "THD", "TDD", "P", "Q", "S", "PF"};
    for (int p = 0; p < 3; ++p)
        for (int k = 0; k < 10; ++k) EXPECT_EQ(Cell(grid, 0, 11 + 10 * p + k), phase[k]);
    const char* const energy[] = {"Import kWh", "Export kWh", "Import kVarh", "Export kVarh", "kVAh"};
    for (int g = 0; g < 3; ++g)
        for (int k = 0; k < 5; ++k) EXPECT_EQ(Cell(grid, 0, 41 + 5 * g + k), energy[k]);

    const struct {
        const char* caption;
        int first, last;
    } groups[] = {{"Type", 1, 1},          {"Total", 2, 10},         {"L 1", 11, 20},
                  {"L 2", 21, 30},         {"L 3", 31, 40},          {"Total Energy", 41, 45},
                  {"This Month Energy", 46, 50}, {"Last Month Energy", 51, 55}};
    ASSERT_EQ(grid->m_ColGroupList.size(), std::size(groups));
    for (size_t i = 0; i < std::size(groups); ++i) {
        const CColGroupObject& g = *grid->m_ColGroupList[i];
        EXPECT_EQ(g.m_strCaption.toStdString(), groups[i].caption);
        // The count is asserted before front() and back() are used, since both are undefined on an
        // empty list.
        ASSERT_EQ(g.m_nCount, groups[i].last - groups[i].first + 1) << groups[i].caption;
        EXPECT_EQ(g.m_arCols.front(), static_cast<uint32_t>(groups[i].first));
        EXPECT_EQ(g.m_arCols.back(), static_cast<uint32_t>(groups[i].last));
    }
    int first = 0, lastCol = 0;
    QString caption;
    // The number column belongs to no group, so the lookup must report failure for column 0.
    EXPECT_FALSE(FindColGroup(grid, 0, first, lastCol, caption));
    // Two-level heading: the heading row is more than twice a data row.
    EXPECT_GT(grid->GetRowHeight(0), 2 * grid->GetRowHeight(1));

    // The next tick shows a change.
    PutU32(kDevice, lastEnergy + 0, 1);
    page.OnTimer(9411);
    EXPECT_EQ(Cell(grid, 72, 41), "0.10");
}

// A tick formats only the cells whose registers changed: after each kind of
// change the page shows what a page made afresh from the same image shows, and
// exactly the cells whose text changed are announced for repainting.
TEST_F(Status3600, StatusAllTickShowsEveryChangeAndRepaintsOnlyChangedCells) {
    // A fixed seed makes the image the same on each run with the same library, so a failing round
    // can be repeated.
    std::mt19937 random(3600);
    auto anyFloat = [&] { return std::uniform_real_distribution<float>(-5000.0f, 5000.0f)(random); };
    // Both devices get unrelated values, so turning the page from one to the other later changes
    // most of its cells.
    for (int device : {kDevice, 0}) {
        for (int i = 0; i < StatusAll3600Data::FEEDERS; ++i) {
            WriteRegister(device, Feeder3600FirstRegister(i), static_cast<uint16_t>(random() % 9));
            for (int o = 2; o < 90; o += 2) PutFloat(device, Feeder3600FirstRegister(i) + o, anyFloat());
            for (int k = 0; k < 15; ++k) PutU32(device, FeederEnergy3600FirstRegister(i) + 2 * k, random() % 100000000);
        }
    }
    // The random fill could already have put 4 here, and the later round that writes 4 would then
    // change nothing. Starting from 8 guarantees a step from "not used" to "3P3w(2CT)".
    WriteRegister(kDevice, Feeder3600FirstRegister(71), 8);
    // 8388608 is 2^23, or 0x4B000000, where one step of the mantissa is worth 1. Writing 0x8000 to
    // the low word later adds 32768, while on a small float the same change could vanish in the
    // rounding to two decimals.
    PutFloat(kDevice, Feeder3600FirstRegister(0) + 54, 8388608.0f);  // its low word counts whole units
    g_nSelectDevice = kDevice;
    CDlgStatusAllORVI3600_SheetAll page;
    page.OnInitDialog();
    const CGridCtrl* grid = page.m_Grid;
    auto texts = [](const CGridCtrl* g) {
        std::vector<QString> out;
        for (int r = 0; r < g->GetRowCount(); ++r)
            for (int c = 0; c < g->GetColumnCount(); ++c) out.push_back(g->GetItemText(r, c));
        return out;
    };
    std::set<std::pair<int, int>> announced;
    // Model indexes leave out the fixed rows and columns, so their counts are added to get grid
    // coordinates. A signal may span a rectangle, which is unfolded into single cells for
    // comparison with the changed texts.
    QObject::connect(grid->Model(), &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                         for (int r = topLeft.row(); r <= bottomRight.row(); ++r)
                             for (int c = topLeft.column(); c <= bottomRight.column(); ++c)
                                 announced.insert({r + grid->GetFixedRowCount(), c + grid->GetFixedColumnCount()});
                     });

    const int feeder9 = Feeder3600FirstRegister(8), energy9 = FeederEnergy3600FirstRegister(8);
    // The rounds build on each other: each starts from the image and page the previous one left.
    // 0x0F00 as a counter's high word is sure to differ, because the fill stays below 100000000,
    // or 0x05F5E100.
    const struct {
        const char* name;
        std::function<void()> change;
        int changedCells;  // -1: some; -2: most of the page, which repaints as a whole
    } rounds[] = {
        {"nothing", [] {}, 0},
        {"the high word of a float only", [&] { WriteRegister(kDevice, feeder9 + 55, 0x4480); }, 1},
        {"the low word of a float only (P(W) of feeder 1)",
         [&] { WriteRegister(kDevice, Feeder3600FirstRegister(0) + 54, 0x8000); }, 1},
        {"the low word of an energy counter (Last Month kVAh)", [&] { PutU32(kDevice, energy9 + 28, 123456); }, 1},
        {"the high word of an energy counter", [&] { WriteRegister(kDevice, energy9 + 1, 0x0F00); }, 1},
        {"the wiring code of the last feeder", [&] { WriteRegister(kDevice, Feeder3600FirstRegister(71), 4); }, 1},
        {"registers shown nowhere (state word, In, Isum)",
         [&] {
             WriteRegister(kDevice, feeder9 + 1, 0x000F);
             PutFloat(kDevice, feeder9 + 80, 1.0f);
             PutFloat(kDevice, feeder9 + 82, 2.0f);
         },
         0},
        {"one value in ten all over the page",
         [&] {
             // Offsets are even, so only feeders with an even index get new floats: index 2
             // changes offsets 18, 38, 58 and 78. Counters are picked by i % 10, so index 2
             // changes counters 2 and 12. Offsets 80 and 82 are left out because the page does not
             // show them.
             for (int i = 0; i < StatusAll3600Data::FEEDERS; ++i) {
                 for (int o = 2; o < 80; o += 2)
                     if ((i + o) % 20 == 0) PutFloat(kDevice, Feeder3600FirstRegister(i) + o, anyFloat());
                 for (int k = i % 10; k < 15; k += 10) PutU32(kDevice, FeederEnergy3600FirstRegister(i) + 2 * k, random());
             }
         },
         -1},
        {"the page turned to another device",
         [&] {
             // The page under test is switched through its own member; the global selection has to
             // change too, since the fresh page built for comparison takes its device from there.
             g_nSelectDevice = 0;
             page.m_nDevice = 0;
         },
         -2},
        {"back to the first device",
         [&] {
             g_nSelectDevice = kDevice;
             page.m_nDevice = kDevice;
         },
         -2},
    };
    for (const auto& round : rounds) {
        SCOPED_TRACE(round.name);
        // Events still pending are delivered before the set is cleared, so announcements caused by
        // the previous round are not counted in this one.
        QApplication::processEvents();
        announced.clear();
        const std::vector<QString> before = texts(grid);
        round.change();
        page.OnTimer(9411);
        const std::vector<QString> after = texts(grid);

        // The fresh page has no earlier state and formats all its cells, so a cell the tick
        // wrongly skipped shows up as a difference.
        CDlgStatusAllORVI3600_SheetAll fresh;
        fresh.OnInitDialog();
        EXPECT_EQ(after, texts(fresh.m_Grid));

        std::set<std::pair<int, int>> changed;
        for (int r = 0; r < grid->GetRowCount(); ++r)
            for (int c = 0; c < grid->GetColumnCount(); ++c) {
                const size_t i = static_cast<size_t>(r * grid->GetColumnCount() + c);
                if (before[i] != after[i]) changed.insert({r, c});
            }
        // When the page repaints as a whole, unchanged cells may be announced as well, so only the
        // inclusion of the changed ones is required. std::includes needs sorted ranges, which
        // std::set provides. More than half of the 72 * 55 value cells, 1980, must differ.
        if (round.changedCells == -2) {
            EXPECT_TRUE(std::includes(announced.begin(), announced.end(), changed.begin(), changed.end()));
            EXPECT_GT(changed.size(), 72u * 55 / 2);
        } else {
            // Equality works both ways: a changed cell that is not announced would stay stale on
            // screen, and an announced cell that did not change would be a needless repaint.
            EXPECT_EQ(announced, changed);
        }
        if (round.changedCells >= 0) EXPECT_EQ(static_cast<int>(changed.size()), round.changedCells);
        else EXPECT_FALSE(changed.empty());
    }
}

TEST_F(Status3600, StatusAllSheetOf3600HasTheAllPage) {
    g_nSelectDevice = kDevice;
    CDlgStatusAllORVI3600_Sheet sheet;
    ASSERT_EQ(sheet.PageCount(), 1);
    EXPECT_NE(dynamic_cast<CDlgStatusAllORVI3600_SheetAll*>(sheet.Page(0)), nullptr);
}

// ---------------------------------------------------------------------------
// Voltage view

TEST_F(Status3600, VoltageViewShowsVoltagesAndSagSwellTimes) {
    // These voltages belong to the device, not to a feeder: apart from the fundamental row they
    // lie below register 50, where the first feeder block starts.
    WriteRegister(kDevice, 12, 0x0000);  // L-N L1: 230.0
    WriteRegister(kDevice, 13, 0x4366);
    PutFloat(kDevice, 14, 231.5f);
    PutFloat(kDevice, 18, 230.75f);      // L-N total
    PutFloat(kDevice, 20, 0.5f);         // L-N unbalance
    PutFloat(kDevice, 24, 400.25f);      // L-L L2
    PutFloat(kDevice, 30, 1.5f);         // L-L unbalance
    PutFloat(kDevice, 36, 3.25f);        // L-N THD L3
    PutFloat(kDevice, 42, 2.25f);        // L-L THD L3
    PutFloat(kDevice, 8692, 229.5f);     // fundamental total
    PutFloat(kDevice, 8698, 228.0f);     // fundamental L3
    // Six words in the order year, month, day, hour, minute, second; the view pads them with
    // zeros. The swell time follows at 11586 and is still all zeros, which shows as "0000-00-00
    // 00:00:00 ".
    const uint16_t sag[6] = {2024, 3, 7, 14, 5, 9};
    StoreRegisters(kDevice, 11580, sag, 6);

    g_nSelectDevice = kDevice;
    CDlgVoltageORVI3600 view;
    EXPECT_TRUE(view.IsTimerRunning());
    const CGridCtrl* v = view.m_GridVoltage;
    ExpectCells(v, {
        {1, 3, "230.00"}, {1, 4, "231.50"}, {1, 1, "230.75"}, {1, 2, "0.50"}, {2, 5, "3.25"}, {3, 4, "400.25"},
        {3, 2, "1.50"}, {4, 5, "2.25"}, {5, 1, "229.50"}, {5, 5, "228.00"},
    });
    // The distortion rows have neither total nor unbalance, and the fundamental row has no
    // unbalance; these cells stay empty instead of showing 0.00.
    for (auto [r, c] : {std::pair{2, 1}, {2, 2}, {4, 1}, {4, 2}, {5, 2}}) EXPECT_EQ(Cell(v, r, c), "") << r << c;
    EXPECT_EQ(Cell(v, 5, 0), "Fundamental ");
    EXPECT_EQ(Cell(v, 0, 3), "L 1\t\t" + std::string(14, ' '));

    const CGridCtrl* e = view.m_GridEvents;
    EXPECT_EQ(e->GetFixedRowCount(), 0);
    ExpectCells(e, {{0, 0, "Sag               "}, {0, 1, "2024-03-07 14:05:09 "}, {1, 1, "0000-00-00 00:00:00 "}});

    // Any timer message refreshes.
    const uint16_t swell[6] = {2025, 12, 31, 23, 59, 58};
    StoreRegisters(kDevice, 11586, swell, 6);
    view.OnTimer(1);
    EXPECT_EQ(Cell(e, 1, 1), "2025-12-31 23:59:58 ");
}

// Opened from the frame as the tree does; closing resets the feeder selection.
using Status3600Frame = frametest::FrameFixture<Status3600>;

TEST_F(Status3600Frame, ClosingAViewResetsTheFeederSelection) {
    for (int kind : {VIEW_STATUS_3600, VIEW_VOLTAGE_3600}) {
        g_nSelectDevice = kDevice;
        g_wSelectFeeder[kDevice] = 7;
        // The open call takes the device number counted from 1, while the document's lookup below
        // takes the zero-based index.
        CDeviceView* view = OpenDeviceView(kind, frame.get(), kDevice + 1);
        ASSERT_NE(view, nullptr) << kind;
        EXPECT_EQ(TheDocument().View(kDevice, kind), view);
        EXPECT_EQ(OpenDeviceView(kind, frame.get(), kDevice + 1), view) << "second open activates";
        EXPECT_EQ(g_wSelectFeeder[kDevice], 7);
        auto* sub = ChildWindowOf(view);
        ASSERT_NE(sub, nullptr);
        sub->close();
        // The view is gone only once the deferred deletion has run, so the document's entry and
        // the selection are checked after this call.
        FlushDeletes();
        EXPECT_EQ(TheDocument().View(kDevice, kind), nullptr) << kind;
        // Closing leaves 0, which is outside 1 to 72, so a live view opened without a new
        // selection starts at feeder 1.
        EXPECT_EQ(g_wSelectFeeder[kDevice], 0) << kind;
    }
}

}  // namespace
