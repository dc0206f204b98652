// The factory view of the 3500/3512, its calibration page and its energy presets.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "app/AppGlobals.h"
#include "app/Application.h"
#include "app/ORVI_UtilityDoc.h"
#include "app/SheetPageArea.h"
#include "app/ViewKinds.h"
#include "comm/ByteOrder.h"
#include "comm/ConnectionControl.h"
#include "comm/DeviceState.h"
#include "comm/GuardWord.h"
#include "comm/PollTables.h"
#include "comm/Queues.h"
#include "factory/CalibrationCommands.h"
#include "factory/DlgSettingORVI3500_QUON_Sheet.h"
#include "factory/DlgSettingORVI3500_QUON_Sheet_CAL.h"
#include "factory/DlgSettingORVI3500_QUON_Sheet_KWH.h"
#include "factory/EnergyPreset.h"
#include "peers/TestSlave.h"
#include "platform/DialogLayer.h"
#include "platform/GridCtrl.h"
#include "support/FactoryTestSupport.h"
#include "support/GuiWait.h"
#include "support/UserInput.h"

using namespace std::chrono_literals;

namespace {

using namespace factorytest;

// Expected cell backgrounds: white for a reading inside its band, amber for one outside it. Amber
// also marks the dashes shown while the device is offline.
const QColor kWhite(255, 255, 255);
const QColor kAmber(255, 192, 0);

// The list names device indices these tests work on: 3 for the calibration page, 4 for the full
// queue, 5 for the slave and 9 for the factory view.
class FactoryTest : public DeviceFixture<0, 3, 4, 5, 9> {};

// ---- bands ----

struct BandCase {
    const char* name;
    double volt, current, rate, phase;
    // Each pair is the band's first and second edge as computed. With a negative rate the first
    // edge is the larger one, so don't assume low before high.
    float volt_[2], current_[2], active[2], reactive[2], apparent[2];
};

class BandTest : public ::testing::TestWithParam<BandCase> {};

// With 220 V, 5 A and 0.5 % the voltage band is 220 +/- 1.1. At phase 0 active power is 220 * 5 =
// 1100 +/- 5.5, while reactive power has a reference of 0, where a percentage would give a band of
// no width, so +/- 22 applies instead. At 90 degrees the two swap roles, and apparent power stays
// at 1100 +/- 5.5 in both cases.
TEST_P(BandTest, BandsFollowTheReferenceAndTheErrorRate) {
    const BandCase& c = GetParam();
    const CalibrationBands b = ComputeCalibrationBands(c.volt, c.current, c.rate, c.phase);
    const std::pair<const float*, const float*> pairs[] = {{b.volt, c.volt_},     {b.current, c.current_},
                                                           {b.active, c.active}, {b.reactive, c.reactive},
                                                           {b.apparent, c.apparent}};
    for (const auto& [got, want] : pairs) {
        EXPECT_NEAR(got[0], want[0], 1e-3);
        EXPECT_NEAR(got[1], want[1], 1e-3);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BandTest,
    ::testing::Values(
        BandCase{"Defaults", 220, 5, 0.5, 0, {218.9f, 221.1f}, {4.975f, 5.025f}, {1094.5f, 1105.5f}, {-22, 22},
                 {1094.5f, 1105.5f}},
        BandCase{"Phase90", 220, 5, 0.5, 90, {218.9f, 221.1f}, {4.975f, 5.025f}, {-22, 22}, {1094.5f, 1105.5f},
                 {1094.5f, 1105.5f}},
        // A negative rate turns the proportional bands inside out; +/- 22 stays.
        BandCase{"NegativeRate", 220, 5, -0.5, 0, {221.1f, 218.9f}, {5.025f, 4.975f}, {1105.5f, 1094.5f},
                 {-22, 22}, {1105.5f, 1094.5f}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- presets as requests ----

struct PresetCase {
    const char* name;
    GuardedBlockWrite where;
    int registers;
    std::vector<std::pair<int, int>> dataWrites;  // start, count
    // Where the closing guard write goes and the tag it carries. The register is the one right
    // after the data: 2002 + 972 = 2974 for import, 2978 + 648 = 3626 for export.
    int closeRegister, closeTag;
};

class PresetShapeTest : public FactoryTest, public ::testing::WithParamInterface<PresetCase> {};

// Checks the request list without a device. The data writes must sit between an opening and a
// closing guard write, and the closing one alone may report, so that one preset gives one visible
// result.
TEST_P(PresetShapeTest, GuardThenChunksOf120ThenOneReportingClose) {
    const PresetCase& c = GetParam();
    // A recognisable guard word, so that the two guard writes can be told from data. It travels as
    // two registers, high word 0 first.
    SetGuardWord(0x1357);
    std::vector<uint16_t> block(static_cast<size_t>(c.registers));
    // Each word holds its own index in swapped byte order. The first and last word of a chunk then
    // prove which part of the block it carries, and a gap or overlap between chunks shows up as a
    // wrong offset.
    for (size_t k = 0; k < block.size(); ++k) block[k] = SwapWord(static_cast<uint16_t>(k));
    const auto requests = BuildGuardedBlockWrite(c.where, block);
    // The two extra requests are the guard's opening and closing writes. This has to be an ASSERT,
    // since the loop below indexes requests[k + 1] and relies on the size.
    ASSERT_EQ(requests.size(), c.dataWrites.size() + 2);

    const RequestRecord& open = requests.front();
    EXPECT_EQ(open.nCommand, CMD_WRITE_MULTI);
    EXPECT_EQ(open.nStart, c.where.nOpenRegister);
    EXPECT_EQ(HostWords(open), (std::vector<uint16_t>{0, 0x1357}));
    EXPECT_EQ(open.nEvent, EVT_QUIET);
    EXPECT_EQ(open.nTag, 0);

    int offset = 0;
    for (size_t k = 0; k < c.dataWrites.size(); ++k) {
        const RequestRecord& r = requests[k + 1];
        EXPECT_EQ(r.nCommand, CMD_WRITE_MULTI_20K);
        // Data starts are given with 20000 added, as in 22002, while the guard registers are plain
        // numbers. The slave test further down sees the same data arrive at 2002.
        EXPECT_EQ(r.nStart, c.dataWrites[k].first);
        EXPECT_EQ(r.nCount, c.dataWrites[k].second);
        EXPECT_EQ(r.nEvent, EVT_QUIET);
        EXPECT_EQ(r.nTag, 0);
        EXPECT_EQ(SwapWord(r.wData[0]), offset);
        EXPECT_EQ(SwapWord(r.wData[r.nCount - 1]), offset + r.nCount - 1);
        offset += r.nCount;
    }
    // The chunks together must cover the block exactly, with nothing left over after the last one.
    EXPECT_EQ(offset, c.registers);

    const RequestRecord& close = requests.back();
    EXPECT_EQ(close.nCommand, CMD_WRITE_MULTI);
    EXPECT_EQ(close.nStart, c.closeRegister);
    EXPECT_EQ(HostWords(close), (std::vector<uint16_t>{0, 0x1357}));
    EXPECT_EQ(close.nEvent, EVT_CONTROL);
    EXPECT_EQ(close.nTag, c.closeTag);
}

// Splits a run of registers into writes of at most 120, the last one taking the remainder. 972
// registers from 22002 give eight full chunks and one of 12 at 22962; 648 give five full chunks
// and one of 48. A total of 0 gives an empty list.
std::vector<std::pair<int, int>> Chunks(int start, int total) {
    std::vector<std::pair<int, int>> out;
    for (int at = 0; at < total; at += 120) out.push_back({start + at, std::min(120, total - at)});
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PresetShapeTest,
    ::testing::Values(PresetCase{"Import", IMPORT_PRESET, 972, Chunks(22002, 972), 2974, 39},
                      // The export preset closes right after its own block, not
                      // inside the import counters.
                      PresetCase{"Export", EXPORT_PRESET, 648, Chunks(22978, 648), 3626, 50}),
    [](const auto& info) { return std::string(info.param.name); });

// An import preset is 11 requests: the opening guard, nine data writes and the closing guard.
// Queueing is all or nothing, because a preset cut short could leave the guard opened with no
// closing write behind it.
TEST_F(FactoryTest, APresetThatDoesNotFitTheQueueSendsNothingAndReportsControlFail) {
    const int device = 4;
    RequestRecord filler;
    filler.nCommand = CMD_READ_HOLDING;
    filler.nCount = 1;
    // PushRequest returns 0 on success, so the 95 fillers are known to be in place before the
    // preset is tried.
    for (int k = 0; k < 95; ++k) ASSERT_EQ(g_RequestQueue[device].PushRequest(filler), 0);
    const std::vector<uint16_t> block(972);
    EXPECT_FALSE(QueueGuardedBlockWrite(device, BuildGuardedBlockWrite(IMPORT_PRESET, block)));
    // Still exactly 95: not even the opening guard write was left behind.
    EXPECT_EQ(g_RequestQueue[device].Pending(), 95);
    CommEventRecord e;
    ASSERT_GT(g_ResultQueue[device].PopEvent(e), 0);
    EXPECT_EQ(e.nEvent, EVT_CONTROL + EVT_FAIL_OFFSET);
    EXPECT_EQ(e.nDevice, device);
    // A negative return means the queue is empty, so the failure was reported once and not once
    // per request.
    EXPECT_LT(g_ResultQueue[device].PopEvent(e), 0);
}

// The value is multiplied by ten, cut towards zero and reduced modulo 2^32. So " 7.79" gives 77,
// "-1" gives -10, which is 4294967286 unsigned, and "429496730" gives 4294967300 - 4294967296 = 4.
// Text that is no number, non-finite values and 1e300 give 0.
TEST(CounterText, TextsBecomeTenthsKeepingTheLow32Bits) {
    const std::pair<const char*, uint32_t> cases[] = {
        {"1234.5", 12345}, {"0.07", 0},      {"letters", 0},         {"-1", 4294967286u},
        {"429496729.6", 0}, {"429496730", 4}, {"1e300", 0},          {"nan", 0},
        {"inf", 0},         {" 7.79", 77},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(CounterFromText(text), want) << text;
}

// ---- factory view ----

TEST_F(FactoryTest, TheTreeOpensTheFactoryViewOfKind37WithItsTabs) {
    RegisterViewFactories();
    const ViewFactory& factory = GetViewFactory(VIEW_FACTORY_3500);
    ASSERT_TRUE(factory);

    struct LevelCase {
        int level;
        std::vector<QString> tabs;
    };
    const LevelCase cases[] = {
        {LOGIN_ADMIN, {"Calibration  ", "Import   kWh ", "Export   kWh ", "Demand       "}},
        {LOGIN_ADMIN_LIMITED, {"Import   kWh ", "Export   kWh ", "Demand       "}},
    };
    for (const LevelCase& c : cases) {
        // Level and device must be set before the factory runs, because the view picks its tabs
        // and its device while it is being built.
        g_nAdminLevel = c.level;
        g_nSelectDevice = 9;
        // The unique_ptr owns the view, so the reset at the end of the round destroys it. An
        // ASSERT that leaves early destroys it too.
        std::unique_ptr<CDeviceView> base(factory());
        auto* view = qobject_cast<CDlgSettingORVI3500_QUON_Sheet*>(base.get());
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(TheDocument().View(9, VIEW_FACTORY_3500), view);
        std::vector<QString> tabs;
        // Tab texts are compared exactly, trailing blanks included.
        for (int k = 0; k < view->m_wndTab->count(); ++k) tabs.push_back(view->m_wndTab->tabText(k));
        EXPECT_EQ(tabs, c.tabs) << "level " << c.level;
        // The calibration page exists and runs at every level.
        auto* calibration = view->FindPage<CDlgSettingORVI3500_QUON_Sheet_CAL>();
        auto* kwh = view->FindPage<CDlgSettingORVI3500_QUON_Sheet_KWH>();
        auto* kwhExport = view->FindPage<CDlgSettingORVI3500_QUON_Sheet_KWH_EXPORT>();
        ASSERT_TRUE(calibration && kwh && kwhExport);
        EXPECT_EQ(calibration->m_nDevice, 9);
        EXPECT_EQ(kwh->m_nDevice, 9);
        EXPECT_EQ(kwhExport->m_nDevice, 9);
        EXPECT_TRUE(calibration->IsTimerRunning());
        EXPECT_TRUE(kwhExport->IsTimerRunning());
        // A later logout leaves the open view's tabs alone.
        g_nAdminLevel = LOGIN_NONE;
        userinput::ShowSized(view, 700, 550);
        EXPECT_EQ(view->m_wndTab->count(), static_cast<int>(c.tabs.size()));
        // Destroying the view must also take it out of the document. The next round builds another
        // view for the same device and kind, and a stale entry would point at freed memory.
        base.reset();
        EXPECT_EQ(TheDocument().View(9, VIEW_FACTORY_3500), nullptr);
    }
}

// Compares real geometry after showing the view at a fixed size. The grids keep 5 pixels free at
// the right and reach the bottom of the page area; the calibration grid starts 160 pixels down,
// the energy grids at the top.
TEST_F(FactoryTest, SizingStretchesThePageGridsToTheViewMinusTheMargins) {
    CDlgSettingORVI3500_QUON_Sheet view;
    userinput::ShowSized(&view, 800, 600);
    // The page area is where the tab control really puts its pages.
    const QRect area = SheetPageArea(view.m_wndTab);
    auto* calibration = view.FindPage<CDlgSettingORVI3500_QUON_Sheet_CAL>();
    ASSERT_NE(calibration, nullptr);
    EXPECT_EQ(area.size(), calibration->size());
    EXPECT_EQ(area.topLeft(), calibration->mapTo(view.m_wndTab, QPoint(0, 0)));
    const QRect cal = calibration->m_gridCalibration->geometry();
    EXPECT_EQ(cal.top(), 160);
    // Left plus width is used rather than QRect::right(), which returns left + width - 1 and would
    // be one pixel short.
    EXPECT_EQ(cal.left() + cal.width(), area.width() - 5);
    EXPECT_EQ(cal.top() + cal.height(), area.height());
    // The element type is spelled out because the two pages are different classes. Both pointers
    // convert to the shared base, which holds m_gridEnergy.
    const std::initializer_list<CEnergyPresetPage*> energyPages = {
        view.FindPage<CDlgSettingORVI3500_QUON_Sheet_KWH>(),
        view.FindPage<CDlgSettingORVI3500_QUON_Sheet_KWH_EXPORT>()};
    for (CEnergyPresetPage* page : energyPages) {
        ASSERT_NE(page, nullptr);
        const QRect g = page->m_gridEnergy->geometry();
        EXPECT_EQ(g.top(), 0);
        EXPECT_EQ(g.left() + g.width(), area.width() - 5);
        EXPECT_EQ(g.top() + g.height(), area.height());
    }
}

// ---- calibration page ----

class CalibrationPageTest : public FactoryTest {
protected:
    static constexpr int kDevice = 3;
    void SetUp() override {
        // The base set-up runs first, then the page gets its device number, and only then is the
        // dialog initialised. The page object itself is constructed with the fixture, before
        // SetUp, so the number can't be left for later.
        FactoryTest::SetUp();
        page.m_nDevice = kDevice;
        page.OnInitDialog();
    }
    // First phase group of feeder row r (1-based).
    static void Feeder(int r, uint32_t v, uint32_t i, int32_t w, int32_t var, int32_t va, uint16_t angle) {
        // Feeder blocks are 64 registers apart and the phase group starts 16 into its block, so
        // row 1 is at 2436 and row 54 at 5828.
        PutPhase(kDevice, 2420 + 64 * (r - 1) + 16, FEEDER_3500_PHASE, {v, i, w, var, va, angle});
    }
    // Columns 1 to 5 are the ones checked against bands; the phase column is left out. The
    // qualified call is needed because this member hides the helper of the same name.
    std::vector<QColor> RowColours(int r) const { return factorytest::RowColours(*page.m_gridCalibration, r, 1, 5); }
    CDlgSettingORVI3500_QUON_Sheet_CAL page;
};

TEST_F(CalibrationPageTest, ShowsEveryFeederAgainstTheDefaultBands) {
    // 55 rows are the header and 54 feeders; 7 columns are the feeder name and six readings.
    ExpectCalibrationPage(page, 9451, 55, 7);

    Feeder(1, 22000, 500, 1100, 0, 1100, 12345);     // right on the references
    Feeder(2, 22111, 498, 1106, -23, 1094, 0);       // V, W, Var, VA just outside
    Feeder(3, 22110, 502, 1095, 22, 1105, 0);        // limits and just inside
    Feeder(54, 21889, 497, -1, 23, 1200, 1);
    // The timer handler is called directly with the page's own id, so the refresh happens at once
    // and the test needs no waiting.
    page.OnTimer(page.TimerId());

    const QColor W = kWhite, A = kAmber;
    // Band limits count as inside: 221.10 V and 22 Var stay white, 221.11 V and -23 Var turn
    // amber. Feeder 4 was never filled, so its zeros fail everywhere except Var, whose band is -22
    // to 22.
    ExpectGridRows(*page.m_gridCalibration, {
        {1, {"#1 Feeder", "220.00", "5.00", "1100", "0", "1100", "123.45"}, {W, W, W, W, W}},
        {2, {"#2 Feeder", "221.11", "4.98", "1106", "-23", "1094", "0.00"}, {A, W, A, A, A}},
        {3, {"#3 Feeder", "221.10", "5.02", "1095", "22", "1105", "0.00"}, {W, W, W, W, W}},
        {4, {"#4 Feeder", "0.00", "0.00", "0", "0", "0", "0.00"}, {A, A, A, W, A}},
        {54, {"#54 Feeder", "218.89", "4.97", "-1", "23", "1200", "0.01"}, {A, A, A, A, A}},
    });
    EXPECT_EQ(page.m_gridCalibration->GetItemText(0, 6), "Phase");

    // The bands follow what is typed: at 90 degrees W gets +/- 22, Var +/- 0.5 %.
    page.Edit(1114)->setText("90");
    Feeder(5, 22000, 500, 21, 1105, 1100, 9000);
    page.OnTimer(page.TimerId());
    EXPECT_EQ(RowColours(5), (std::vector<QColor>{W, W, W, W, W}));
    EXPECT_EQ(RowColours(1), (std::vector<QColor>{W, W, A, A, W}));
}

TEST_F(CalibrationPageTest, OfflineShowsDashesOnAmberUntilTheDeviceIsBack) {
    Feeder(1, 22000, 500, 1100, 0, 1100, 100);
    g_nConnectState[kDevice] = CONN_OFFLINE;
    // Typed while offline to show that the tick doesn't take it over: m_strVolt must still read
    // 220 afterwards.
    page.Edit(1109)->setText("230");
    page.OnTimer(page.TimerId());
    for (int r : {1, 27, 54})
        for (int c = 1; c <= 6; ++c) {
            EXPECT_EQ(page.m_gridCalibration->GetItemText(r, c), "---");
            EXPECT_EQ(page.m_gridCalibration->GetItemBkColour(r, c), kAmber);
        }
    EXPECT_EQ(page.m_strVolt, "220");  // the edits are left alone while offline

    g_nConnectState[kDevice] = CONN_ONLINE;
    // Put back before the next tick. Once online the page reads its edits again, and a reference
    // of 230 would turn the measured 220.00 V amber.
    page.Edit(1109)->setText("220");
    page.OnTimer(page.TimerId());
    EXPECT_EQ(RowTexts(*page.m_gridCalibration, 1, 7)[1], "220.00");
    EXPECT_EQ(RowColours(1), (std::vector<QColor>{kWhite, kWhite, kWhite, kWhite, kWhite}));
    EXPECT_EQ(page.m_gridCalibration->GetItemBkColour(1, 6), kAmber);  // nothing repaints the phase column
}

// New register contents alone don't change the two edits. The page waits for the tag of the main
// settings, reloads both edits on the next tick and clears the tag, so that one reply causes one
// reload.
TEST_F(CalibrationPageTest, MacAndSerialAreReadAgainWhenTheMainSettingsArrive) {
    EXPECT_EQ(page.Edit(1112)->text(), "  0.  0.  0.  0");
    EXPECT_EQ(page.Edit(1239)->text(), "00000000");
    // Two octets per register, high byte first: 0x0D0B is 13 and 11, 0x0600 is 6 and 0. The edit
    // pads each octet to three places. The serial number is the two words at 20184 in hexadecimal.
    WriteRegister(kDevice, 20145, 0x0D0B);
    WriteRegister(kDevice, 20146, 0x0600);
    WriteRegister(kDevice, 20184, 0x1A2B);
    WriteRegister(kDevice, 20185, 0x3C4D);
    page.OnTimer(page.TimerId());
    EXPECT_EQ(page.Edit(1112)->text(), "  0.  0.  0.  0");  // no tag yet
    g_nTagState[kDevice][18] = 3;
    page.OnTimer(page.TimerId());
    EXPECT_EQ(page.Edit(1112)->text(), " 13. 11.  6.  0");
    EXPECT_EQ(page.Edit(1239)->text(), "1A2B3C4D");
    EXPECT_EQ(g_nTagState[kDevice][18].load(), 0);
}

TEST_F(CalibrationPageTest, StepButtonsQueueTheirRegisterWriteAtOnce) {
    // Chosen to differ from 1, so the table can tell steps that write a plain 1 from steps that
    // write the guard word.
    SetGuardWord(0xA55A);
    struct StepCase {
        int control;
        const char* caption;
        uint16_t reg;
        uint16_t value;
    };
    const StepCase steps[] = {
        {1018, "ALL CLEAR", 21410, 1},     {1019, "V Cali", 21411, 1},         {1020, "V Init", 21412, 1},
        {1022, "A Cali", 21414, 1},        {1023, "A Init", 21415, 1},         {1024, "P Cali", 21416, 1},
        {1025, "P Init", 21417, 1},        {1026, "Q Cali", 21418, 1},         {1027, "Q Init", 21419, 1},
        {1030, "S Cali", 21420, 1},        {1031, "S Init", 21421, 1},         {1032, "Phase Cali", 21422, 1},
        {1033, "Phase Init", 21423, 1},    {1036, "AI #1 Cali", 21424, 0xA55A}, {1037, "AI #1 Init", 21425, 0xA55A},
        {1038, "AI #2 Cali", 21426, 0xA55A}, {1039, "AI #2 Init", 21427, 0xA55A}, {1034, "SAVE", 21428, 0xA55A},
        {1040, "SD Save", 21431, 0xA55A},  {1041, "SD Load", 21432, 0xA55A},
    };
    g_nConnectState[kDevice] = CONN_OFFLINE;  // the buttons do not look at the connection
    for (const StepCase& s : steps) {
        QPushButton* button = page.Button(s.control);
        ASSERT_NE(button, nullptr) << s.control;
        EXPECT_EQ(button->text(), s.caption);
        button->click();
        // The second click must queue a second, identical request: repeated steps are neither
        // merged nor dropped.
        button->click();
        // Draining empties the queue, so the next button is checked against its own two requests
        // only.
        const auto queued = DrainRequests(kDevice);
        ASSERT_EQ(queued.size(), 2u) << s.caption;
        for (const RequestRecord& r : queued) {
            EXPECT_EQ(r.nCommand, CMD_WRITE_MULTI_20K);
            EXPECT_EQ(r.nStart, s.reg) << s.caption;
            EXPECT_EQ(r.nCount, 1);
            EXPECT_EQ(r.nEvent, EVT_QUIET);
            EXPECT_EQ(r.nTag, 0);
            EXPECT_EQ(HostWords(r), std::vector<uint16_t>{s.value}) << s.caption;
        }
    }
    // Control numbers skipped by the table above have no button on this page.
    for (int missing : {1028, 1029, 1035, 1042}) EXPECT_EQ(page.Button(missing), nullptr);
    // The 3600 writes the guard word with its own command.
    const auto r3600 = MakeCalibrationStepRequest(CalibrationModel::M3600, 1042);
    ASSERT_TRUE(r3600);
    EXPECT_EQ(r3600->nCommand, CMD_WRITE_MULTI_SWAP);
    EXPECT_EQ(r3600->nStart, 22401);
    EXPECT_EQ(HostWords(*r3600), std::vector<uint16_t>{0xA55A});
    // A step the model doesn't have yields an empty result instead of a request, so callers have
    // to test it before use.
    EXPECT_FALSE(MakeCalibrationStepRequest(CalibrationModel::M3100, 1042));

    // The report talks to no device: cancelling its dialog queues nothing.
    orvi::SetDialogs(std::make_unique<orvi::ScriptedDialogs>());
    page.Button(IDC_CAL_REPORT)->click();
    orvi::SetDialogs(nullptr);
    EXPECT_TRUE(DrainRequests(kDevice).empty());
}

TEST_F(CalibrationPageTest, WriteAndSettingSendTheTypedBlocks) {
    // WRITE sends the reference block, Setting the MAC tail and serial number.
    struct Case {
        std::vector<std::pair<int, const char*>> edits;
        int button;
        int start;
        std::vector<uint16_t> words;
    };
    const Case cases[] = {
        {{{1110, "5.0"}, {1109, "220"}}, IDC_CAL_WRITE, 21400, {0, 0, 0, 220, 0, 5, 25, 25}},
        {{{1110, "5.5"}, {1109, "70000"}}, IDC_CAL_WRITE, 21400, {0, 0, 1, 4464, 0, 5, 25, 25}},
        {{{1112, "13.11.6.0"}, {1239, "1A2B3C4D"}}, IDC_CAL_SETTING, 21396, {0x0D0B, 0x0600, 0x1A2B, 0x3C4D}},
        {{{1112, " 13. 11.  6.  0"}, {1239, ""}}, IDC_CAL_SETTING, 21396, {0x0D0B, 0x0600, 0, 0}},
        {{{1112, "10.20"}, {1239, "ff"}}, IDC_CAL_SETTING, 21396, {0x0A14, 0x1414, 0, 0xFF}},
        {{{1112, "300.1.2.3"}, {1239, "zz"}}, IDC_CAL_SETTING, 21396, {0x2C01, 0x0203, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edits[0].second);
        // Edits keep their text from case to case, so each case sets both edits its button depends
        // on.
        for (const auto& [control, text] : c.edits) page.Edit(control)->setText(text);
        page.Button(c.button)->click();
        std::vector<uint16_t> words;
        ASSERT_TRUE(OneQuietWrite(kDevice, CMD_WRITE_MULTI_20K, c.start, &words));
        EXPECT_EQ(words, c.words);
    }
}

// ---- presets against a real slave ----

TEST_F(FactoryTest, AnImportPresetReachesTheMeterGuardedAndReportsOnce) {
    BuildPollTables();
    for (auto& f : g_bSettingLoaded) f = 0;
    SetGuardWord(0x5AA5);
    peers::TestSlave slave(peers::TestSlave::Kind::Tcp);
    ASSERT_TRUE(slave.Start()) << slave.Error();
    slave.SetHoldingRegister(122, 54);  // feeder count
    // Prepares the first export counters, two registers each with the high word first. 4321 in
    // register 2979 is the low word of the first one, which the export grid later shows as 432.1.
    for (int k = 0; k < 12; ++k) slave.SetHoldingRegister(2978 + k, static_cast<uint16_t>(k == 1 ? 4321 : 0));

    const int device = 5;
    MeterOnSlave meter(slave, device, DEV_3500);
    ASSERT_TRUE(meter.Scanned());

    // Must come before the view is built, since its pages take their device number from here.
    g_nSelectDevice = device;
    CDlgSettingORVI3500_QUON_Sheet view;
    ASSERT_NE(view.FindPage<CDlgSettingORVI3500_QUON_Sheet_KWH>(), nullptr);
    CDlgSettingORVI3500_QUON_Sheet_KWH& page = *view.FindPage<CDlgSettingORVI3500_QUON_Sheet_KWH>();
    ASSERT_EQ(page.m_gridEnergy->GetItemText(54, 0), "#54");
    // Nine counters per feeder at two registers each make 18 registers a row. Cell (7, 7) is
    // therefore at offset (6 * 9 + 6) * 2 = 120, where the second chunk starts, and cell (54, 9)
    // fills registers 2972 and 2973.
    page.m_gridEnergy->SetItemText(1, 1, "1234.5");
    page.m_gridEnergy->SetItemText(7, 7, "7.7");     // the first register of the second write
    page.m_gridEnergy->SetItemText(2, 3, "letters");
    page.m_gridEnergy->SetItemText(54, 9, "-1");     // the last register of the block
    page.m_gridEnergy->SetItemText(3, 0, "999");     // the number column is not sent

    // The main frame shows only the closing write's event; the others are quiet.
    const PresetRun run = meter.Run([&] { page.m_btnSet->click(); });
    ASSERT_EQ(run.shown.size(), 1u);
    EXPECT_EQ(run.shown[0].nEvent, EVT_CONTROL);
    EXPECT_EQ(run.shown[0].nDevice, device);
    EXPECT_EQ(run.shown[0].nTag, IMPORT_CLOSE_TAG);
    // One event for each request: opening guard, nine data writes, closing guard. Ten of them are
    // quiet and aren't shown.
    EXPECT_EQ(run.events, 11u);

    // At the slave: the guard opened, the data in order, the guard closed.
    EXPECT_EQ(run.writeAddresses,
              (std::vector<int>{2000, 2002, 2122, 2242, 2362, 2482, 2602, 2722, 2842, 2962, 2974}));
    EXPECT_EQ(slave.HoldingRegister(2000), 0);
    EXPECT_EQ(slave.HoldingRegister(2001), 0x5AA5);
    EXPECT_EQ(slave.HoldingRegister(2974), 0);
    EXPECT_EQ(slave.HoldingRegister(2975), 0x5AA5);
    // 1234.5 arrives as 12345 with a high word of 0, "letters" as 0 in both words, 7.7 as 77 in
    // the second chunk. -1 becomes -10, which is 0xFFFFFFF6 split over the last two registers.
    const std::pair<int, uint16_t> data[] = {
        {2002, 0},      {2003, 12345},  {2002 + 18 + 4, 0}, {2002 + 18 + 5, 0}, {2002 + 120, 0},
        {2002 + 121, 77}, {2972, 0xFFFF}, {2973, 0xFFF6},    {2971, 0},
    };
    for (const auto& [reg, value] : data) EXPECT_EQ(slave.HoldingRegister(reg), value) << reg;

    // The export page reads its counters on Refresh and shows them at its tag.
    ASSERT_NE(view.FindPage<CDlgSettingORVI3500_QUON_Sheet_KWH_EXPORT>(), nullptr);
    auto& exportPage = *view.FindPage<CDlgSettingORVI3500_QUON_Sheet_KWH_EXPORT>();
    exportPage.m_btnRefresh->click();
    // Stands in for the main frame, which raises the reply tags the thread reports.
    const auto raiseTags = [&] {
        CommEventRecord t;
        while (g_ResultQueue[device].PopTag(t) > 0)
            if (t.nEvent < MAX_TAG) g_nTagState[device][t.nEvent] = 3;
    };
    // The reply comes from another thread, so the condition is polled for up to 10 seconds and
    // tags are raised on each try. Without raiseTags the page would never learn that its counters
    // had arrived.
    ASSERT_TRUE(WaitFor(
        [&] {
            raiseTags();
            return exportPage.m_gridEnergy->GetItemText(1, 1) == "432.1";
        },
        10s));
    // The page clears the tag once it has shown the counters, as the calibration page does with
    // its own.
    EXPECT_EQ(g_nTagState[device][EXPORT_REPLY_TAG].load(), 0);
    EXPECT_EQ(exportPage.m_gridEnergy->GetItemText(1, 2), "0.0");
}

}  // namespace
