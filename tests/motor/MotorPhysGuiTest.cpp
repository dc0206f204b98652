// The PHYSICAL PARAMS and VECTOR pages of the motor-monitor status view and the
// status view of the older family: texts, colours and diagram angles read back
// for prepared register images, the READ command and the views' layouts.

#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "support/GuiWait.h"
#include "support/MotorTestSupport.h"
#include "app/AppGlobals.h"
#include "app/Application.h"
#include "shell/MainFrame.h"
#include "app/ORVI_UtilityDoc.h"
#include "app/ViewKinds.h"
#include "comm/Queues.h"
#include "controls/Chart2.h"
#include "motor/DlgSettingBNX.h"
#include "motor/DlgStatusSheetPhysical.h"
#include "motor/DlgStatusSheetVector.h"
#include "motor/DlgStatusVDK.h"
#include "platform/DialogLayer.h"
#include "platform/GridCtrl.h"

namespace {

using motortest::PutFloat;
using motortest::PutU32;

// Prepares raw register words for one device in the shared register image, builds a page or view
// on it, and compares the cell texts, colours, angles and geometry that come out. Control runs
// without a device: refreshes are mostly forced by calling the timer handler or the refresh method
// directly, and commands are read back from the device's request queue. The image, the queues and
// the selected device are globals, so the fixture resets them around each test. The selected
// device must be set before a view is constructed, because the view picks its device up then. The
// last two tests run inside a main frame and check how views are opened and found again.
constexpr int kDevice = 6;

std::string Cell(const CGridCtrl* g, int row, int col) { return g->GetItemText(row, col).toStdString(); }

// Empties the queue as it reads: a second call returns just what was queued since the first.
// PopRequest answers 1 for as long as it delivers a record, which ends the loop on an empty queue.
std::vector<RequestRecord> Drain() {
    std::vector<RequestRecord> out;
    RequestRecord r;
    while (g_RequestQueue[kDevice].PopRequest(r) == 1) out.push_back(r);
    return out;
}

// Fixture for the tests that need no main frame. It leaves device 6 selected with an empty queue,
// so a test may count requests from zero and construct views without naming the device.
class MotorPhys : public ::testing::Test {
protected:
    void SetUp() override {
        motortest::ClearDevice(kDevice);
        // These words include the angle registers 1700 to 1711 that the vector page reads. Zeroing
        // them keeps angles written by one test out of the next.
        for (int reg = 1700; reg < 1716; ++reg) WriteRegister(kDevice, reg, 0);
        Drain();
        g_nSelectDevice = kDevice;
        g_nAlarmSelect[kDevice] = 0;
    }
    // Device selection and alarm item go back to 0 as well, since later tests in the same process
    // share these globals.
    void TearDown() override {
        motortest::ClearDevice(kDevice);
        Drain();
        g_nSelectDevice = 0;
        g_nAlarmSelect[kDevice] = 0;
    }
    // The device must be assigned before OnInitDialog, which already fills the grids from that
    // device's registers. The caller owns the page. Passing MAX_DEVICE builds a page with no valid
    // device.
    static std::unique_ptr<CDlgStatusSheetPhysical> MakePhysical(int device = kDevice) {
        auto page = std::make_unique<CDlgStatusSheetPhysical>();
        page->m_nDevice = device;
        page->OnInitDialog();
        return page;
    }
};

TEST_F(MotorPhys, PhysicalPageShowsDiagnosisBlock) {
    // A single takes two registers, high word first: 0x3FC0 and 0x0000 form 0x3FC00000, which is
    // 1.5. Writing the words by hand here pins that order independently of PutFloat.
    WriteRegister(kDevice, 182, 0x3FC0);  // Gain 1.5
    WriteRegister(kDevice, 183, 0x0000);
    WriteRegister(kDevice, 224, 0x4120);  // Nruns 10
    WriteRegister(kDevice, 225, 0x0000);
    // A quiet NaN, which the page must show as "0.0" and not as "nan".
    PutU32(kDevice, 186, 0x7FC00000u);    // NaN phase angle
    PutFloat(kDevice, 200, 12.34f);
    PutFloat(kDevice, 210, -7.96f);
    PutFloat(kDevice, 212, 3.05f);
    PutFloat(kDevice, 226, 4.44f);
    PutFloat(kDevice, 238, 99.0f);
    PutFloat(kDevice, 240, 3.0f);
    PutFloat(kDevice, 242, 17.25f);
    auto page = MakePhysical();
    ASSERT_EQ(page->m_bInitialised, 1);
    EXPECT_FALSE(page->IsReadWaitRunning()) << "no periodic timer";
    ASSERT_EQ(page->m_grid1->GetRowCount(), 16);
    ASSERT_EQ(page->m_grid2->GetRowCount(), 17);

    // Row r of the first grid reads register 182 + 2(r - 1), so row 10 reads 200; row r of the
    // second reads 212 + 2(r - 1), so row 7 reads 224. Values get one decimal, except Nruns, which
    // is shown whole. The exact tie 17.25 rounds to the even digit, "17.2", while 3.05f is stored
    // slightly below 3.05 and gives "3.0".
    const struct {
        CGridCtrl* grid;
        int row;
        const char* label;
        const char* value;
    } cases[] = {
        {page->m_grid1, 1, "Gain", "1.5"},
        {page->m_grid1, 2, "Power Factor", "0.0"},
        {page->m_grid1, 3, "Phase angle", "0.0"},
        {page->m_grid1, 10, "Voltage balance", "12.3"},
        {page->m_grid1, 12, "active Power", "0.0"},
        {page->m_grid1, 15, "residuals[1]", "-8.0"},
        {page->m_grid2, 1, "PhOrder[0]", "3.0"},
        {page->m_grid2, 7, "Nruns", "10"},
        {page->m_grid2, 8, "Total harmonic distortion", "4.4"},
        {page->m_grid2, 14, "13th harmonic distortion", "99.0"},
        {page->m_grid2, 15, "nruns", "3.0"},
        {page->m_grid2, 16, "testIteration", "17.2"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Cell(c.grid, c.row, 0), c.label) << c.row;
        EXPECT_EQ(Cell(c.grid, c.row, 1), c.value) << c.label;
        EXPECT_EQ(c.grid->GetItemBkColour(c.row, 0), QColor(184, 218, 250)) << c.label;
        EXPECT_FALSE(c.grid->IsCellEditable(c.row, 1)) << c.label;
    }
    for (CGridCtrl* g : {page->m_grid1, page->m_grid2}) {
        EXPECT_EQ(Cell(g, 0, 0), "Name");
        EXPECT_EQ(Cell(g, 0, 1), "Value");
        EXPECT_EQ(g->GetRowHeight(5), 32);
    }
}

TEST_F(MotorPhys, ReadQueuesCoilAndRefreshesOnlyAfterTheWait) {
    PutFloat(kDevice, 182, 1.0f);
    auto page = MakePhysical();
    EXPECT_EQ(Cell(page->m_grid1, 1, 1), "1.0");

    // The second press comes while the first wait is still running. It must queue its own command,
    // yet a single timer tick afterwards still ends the wait.
    page->m_btnRead->click();
    page->m_btnRead->click();
    const auto sent = Drain();
    ASSERT_EQ(sent.size(), 2u) << "each press queues one coil command";
    for (const RequestRecord& r : sent) {
        EXPECT_EQ(r.nCommand, CMD_COIL_ON);
        EXPECT_EQ(r.nStart, 17);
        EXPECT_EQ(r.nCount, 1);
        EXPECT_EQ(r.nEvent, EVT_MARK);
        EXPECT_EQ(r.nTag, 0);
        EXPECT_EQ(r.wData[0], 0);
    }
    EXPECT_TRUE(page->IsReadWaitRunning());

    PutFloat(kDevice, 182, 2.5f);  // the device's answer lands in the image
    EXPECT_EQ(Cell(page->m_grid1, 1, 1), "1.0") << "nothing shown before the wait ends";
    // Calling the handler directly stands for the end of the wait, so the test spends no real time
    // on it. The refresh reads the image as it is at this moment, hence 2.5.
    page->OnTimer(TIMER_PHYSICAL_READ);
    EXPECT_EQ(Cell(page->m_grid1, 1, 1), "2.5");
    EXPECT_FALSE(page->IsReadWaitRunning()) << "one READ, one refresh";
}

// MAX_DEVICE is one past the last valid index. The cells must stay empty, not "0.0", and READ must
// neither queue a command nor start the wait.
TEST_F(MotorPhys, PhysicalPageIgnoresDeviceOutOfRange) {
    auto page = MakePhysical(MAX_DEVICE);
    EXPECT_EQ(Cell(page->m_grid1, 1, 1), "");
    page->resize(1000, 700);
    page->show();
    QApplication::processEvents();
    ASSERT_TRUE(page->m_btnRead->isVisible());
    // Counting the clicks proves that the press reached the button. Without it, empty queues could
    // just mean that the click missed.
    int clicks = 0;
    QObject::connect(page->m_btnRead, &QPushButton::clicked, [&clicks] { ++clicks; });
    motortest::ClickWidget(page->m_btnRead);
    EXPECT_EQ(clicks, 1);  // READ was pressed; the page only has no device to read
    EXPECT_FALSE(page->IsReadWaitRunning());
    // All queues are checked, so a command sent to some other device by a wrong index would show
    // up too.
    for (int d = 0; d < MAX_DEVICE; ++d) EXPECT_EQ(g_RequestQueue[d].Pending(), 0) << d;
}

TEST_F(MotorPhys, PhysicalLayoutFollowsColumnSums) {
    auto page = MakePhysical();
    page->resize(1000, 700);
    // The arguments are height, then width. Of the height 600, 35 pixels are kept free below the
    // grids, which gives 565, and READ starts 32 pixels above the bottom, at 568.
    page->LayoutControls(600, 995);
    const int sum1 = page->m_grid1->GetColumnWidth(0) + page->m_grid1->GetColumnWidth(1);
    const int sum2 = page->m_grid2->GetColumnWidth(0) + page->m_grid2->GetColumnWidth(1);
    ASSERT_GT(sum1, 0);
    EXPECT_EQ(page->m_grid1->geometry(), QRect(0, 0, sum1 + 5, 565));
    EXPECT_EQ(page->m_grid2->geometry(), QRect(sum1 + 5, 0, sum2 + 5, 565));
    // READ keeps its right edge and is as wide as its caption needs, at least 64.
    const int w = std::max(64, page->m_btnRead->sizeHint().width());
    // The right edge lies 16 pixels inside the end of the second grid. At the minimum width of 64
    // the button starts 80 pixels before that end; a caption needing 90 would move the start to
    // 106 before it.
    EXPECT_EQ(page->m_btnRead->geometry(), QRect(sum1 + 5 + sum2 + 5 - 80 + 64 - w, 568, w, 32));
}

// Every value whole in sight, at a height that holds every row and at one that
// does not (the grid then scrolls down and keeps room for its scroll bar), with
// values that need wider columns than the page was built with; READ's wait
// shows the new values in a layout that still fits them.
TEST_F(MotorPhys, PhysicalGridsShowBothColumnsWholeAtAnyHeight) {
    for (const int height : {600, 400}) {
        SCOPED_TRACE(height);
        // Short values first, so the columns are built narrow. The 31 floats from 182 to 242 fill
        // the 15 value rows of the first grid and the 16 of the second.
        for (int reg = 182; reg < 244; reg += 2) PutFloat(kDevice, reg, 0.0f);
        auto page = MakePhysical();
        page->resize(1000, height);
        page->show();
        page->LayoutControls(height, 1000);
        for (int reg = 182; reg < 244; reg += 2) PutFloat(kDevice, reg, -123456789.0f);
        motortest::ClickWidget(page->m_btnRead);
        // Here the real timer has to fire, as the new column widths must come from the page's own
        // refresh after READ. Four times the wait leaves room for a slow machine.
        ASSERT_TRUE(WaitFor([&] { return !page->IsReadWaitRunning(); }, std::chrono::milliseconds(4 * PHYSICAL_READ_WAIT_MS)));
        // Singles near this size are 8 apart, so -123456789 is stored as -123456792.
        EXPECT_EQ(page->m_grid1->GetItemText(1, 1), "-123456792.0");
        QApplication::processEvents();
        for (CGridCtrl* grid : {page->m_grid1, page->m_grid2}) {
            const std::string name = grid->objectName().toStdString();
            // A scroll range of 0 means that nothing is cut off sideways. The viewport check that
            // follows also counts the width a vertical scroll bar takes away at the lower height.
            EXPECT_EQ(grid->View()->horizontalScrollBar()->maximum(), 0) << name << " scrolls sideways";
            EXPECT_LE(grid->GetColumnWidth(0) + grid->GetColumnWidth(1), grid->View()->viewport()->width()) << name;
            EXPECT_EQ(grid->geometry().bottom() + 1, height - 35) << name;
        }
        EXPECT_EQ(page->m_grid2->geometry().left(), page->m_grid1->geometry().right() + 1);
        Drain();
    }
}

// From 0 to 360 the angle gains 30 and is not wrapped, so 360 gives 390. Below 0 it gains 360
// instead, and above 360 it loses 360, both without the 30: -10 gives 350 and 361 gives 1.
TEST(MotorVectorAngles, CurrentAngleOffsetAndWrap) {
    const struct {
        int in;
        int out;
    } cases[] = {{-10, 350}, {-90, 270}, {0, 30}, {45, 75}, {360, 390}, {361, 1}, {400, 40}};
    for (const auto& c : cases) EXPECT_EQ(VectorCurrentAngle(c.in), c.out) << c.in;
    // Truncation goes toward zero, so -90.7 becomes -90 and not -91. Infinity and 3.0e12 do not
    // fit an int, where a plain cast would be undefined, and must give 0.
    EXPECT_EQ(VectorTruncDegrees(-90.7f), -90);
    EXPECT_EQ(VectorTruncDegrees(45.9f), 45);
    EXPECT_EQ(VectorTruncDegrees(std::numeric_limits<float>::infinity()), 0) << "no undefined conversion";
    EXPECT_EQ(VectorTruncDegrees(3.0e12f), 0);
}

// Voltage angles sit at 1700, 1702 and 1704, current angles at 1706, 1708 and 1710. Voltages are
// just truncated and keep their sign, -120.9 giving -120. Currents are truncated first and then
// shifted or wrapped: -90.7 becomes -90, then 270.
TEST_F(MotorPhys, VectorPageFeedsDiagramFromAngleRegisters) {
    const float volts[] = {10.9f, -120.9f, 240.5f};
    const float currs[] = {-90.7f, 45.9f, 361.0f};
    for (int i = 0; i < 3; ++i) {
        PutFloat(kDevice, 1700 + 2 * i, volts[i]);
        PutFloat(kDevice, 1706 + 2 * i, currs[i]);
    }
    CDlgStatusSheetVector page;
    page.m_nDevice = kDevice;
    page.OnInitDialog();
    ASSERT_NE(page.m_Chart, nullptr);
    // The chart is a child widget of the page, so Qt destroys it together with the page.
    EXPECT_EQ(page.m_Chart->parentWidget(), &page);
    EXPECT_EQ(page.m_Chart->geometry(), QRect(10, 10, 500, 500));
    EXPECT_TRUE(page.IsTimerRunning());
    const int expVolt[] = {10, -120, 240};
    const int expCurr[] = {270, 75, 1};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(page.m_Chart->m_nVoltAngle[i], expVolt[i]) << i;
        EXPECT_EQ(page.m_Chart->m_nCurrAngle[i], expCurr[i]) << i;
    }
    // A changed register must reach the diagram on the next tick, and 0 becomes 30 through the
    // offset.
    PutFloat(kDevice, 1706, 0.0f);
    page.OnTimer(TIMER_VECTOR);
    EXPECT_EQ(page.m_Chart->m_nCurrAngle[0], 30);
}

TEST_F(MotorPhys, StatusViewHostsPhysicalAndVectorPages) {
    // Constructing the view is enough: it takes the selected device and initialises its pages
    // itself, so no OnInitDialog call is needed here.
    CDlgStatusBNX view;
    ASSERT_EQ(view.PageCount(), 3);
    auto* physical = dynamic_cast<CDlgStatusSheetPhysical*>(view.Page(1));
    auto* vector = dynamic_cast<CDlgStatusSheetVector*>(view.Page(2));
    ASSERT_NE(physical, nullptr);
    ASSERT_NE(vector, nullptr);
    EXPECT_EQ(physical->m_nDevice, kDevice);
    EXPECT_EQ(physical->m_bInitialised, 1);
    EXPECT_EQ(vector->m_bInitialised, 1);
    EXPECT_NE(vector->m_Chart, nullptr);
}

// ---------------------------------------------------------------------------
// Older family status view (kind 1)

const QColor kOk(0, 255, 128);
const QColor kWarning(255, 127, 39);
const QColor kAlarm(255, 0, 0);

// Grid rows do not follow register order: the running times at 32 and 34 land in rows 22 and 23,
// behind the energies that start at 36. Times are seconds cut to whole minutes, so 45247 is 12 h
// 34 min with 7 s dropped, and 59 s shows as zero.
TEST_F(MotorPhys, VdkShowsMeasurementsEnergiesAndTimes) {
    PutFloat(kDevice, 14, 400.04f);
    PutFloat(kDevice, 26, 0.25f);       // leakage, amperes
    PutFloat(kDevice, 30, 2.55f);
    PutU32(kDevice, 32, 45240 + 7);     // 12 h 34 min
    PutU32(kDevice, 34, 59);
    PutU32(kDevice, 36, 3000000000u);   // above the signed range
    PutU32(kDevice, 46, 1234);
    PutFloat(kDevice, 48, -1500.0f);
    PutFloat(kDevice, 54, 0.876f);
    WriteRegister(kDevice, 56, 87);
    CDlgStatusVDK view;
    EXPECT_EQ(view.m_nDevice, kDevice);
    EXPECT_EQ(view.m_nViewKind, VIEW_STATUS_VDK);
    EXPECT_EQ(view.m_bInitialised, 1);
    EXPECT_TRUE(view.IsTimerRunning());
    ASSERT_EQ(view.m_GridMeasure->GetRowCount(), 24);
    ASSERT_EQ(view.m_GridSupervision->GetRowCount(), 13);
    EXPECT_EQ(Cell(view.m_GridMeasure, 1, 1), "") << "first refresh comes with the timer";
    view.Refresh();

    // Most numbers get one decimal, the power factor two (0.876 gives "0.88"), energies none. The
    // energy 3000000000 would turn negative if it were read as signed.
    const struct {
        int row;
        const char* name;
        const char* value;
        const char* unit;
    } rows[] = {
        {1, "Voltage A-B", "400.0", "V"},
        {8, "Current G", "0.2", "A"},
        {9, "Current Imbalance", "2.5", "%"},
        {10, "Total Whr", "3000000000", "Wh"},
        {15, "Yesterday's Varh", "1234", "Varh"},
        {16, "Active Power", "-1500.0", "W"},
        {19, "Power Factor", "0.88", "%"},
        {20, "Themal Capacity", "87", "%"},
        {22, "Total Running Time", "12Hour 34Min", ""},
        {23, "Running Time", "0Hour 0Min", ""},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(Cell(view.m_GridMeasure, r.row, 0), r.name);
        EXPECT_EQ(Cell(view.m_GridMeasure, r.row, 1), r.value) << r.name;
        EXPECT_EQ(Cell(view.m_GridMeasure, r.row, 2), r.unit) << r.name;
    }
    EXPECT_EQ(Cell(view.m_GridSupervision, 0, 1), "Status");
    EXPECT_EQ(Cell(view.m_GridSupervision, 12, 0), "I Low Alarm");
    EXPECT_EQ(g_RequestQueue[kDevice].Pending(), 0) << "the view sends nothing";
}

// Rows 1 to 4 depend on two registers, alarm and warning. Alarm equal to 1 wins whatever the
// warning holds; alarm 0 gives OK for warning 0 and Warning for 1; other values, such as 2, leave
// the cell alone. The steps therefore depend on their order. Rows 5 and 12 use one register each,
// where 5 also counts as Alarm.
TEST_F(MotorPhys, VdkSupervisionStates) {
    CDlgStatusVDK view;
    CGridCtrl* g = view.m_GridSupervision;
    // Each step writes some words and expects the cell of one row afterwards.
    const struct {
        int reg1, val1, reg2, val2;
        int row;
        const char* text;
        QColor colour;
    } steps[] = {
        {322, 0, 324, 0, 1, "OK", kOk},
        {322, 0, 324, 2, 1, "OK", kOk},            // undecided: the cell keeps its state
        {322, 0, 324, 1, 1, "Warning", kWarning},
        {322, 2, 324, 0, 1, "Warning", kWarning},  // undecided again
        {322, 1, 324, 7, 1, "Alarm", kAlarm},
        {323, 0, 325, 1, 2, "Warning", kWarning},
        {326, 1, 327, 0, 3, "Alarm", kAlarm},
        {328, 0, 329, 1, 4, "Warning", kWarning},
        {330, 5, 330, 5, 5, "Alarm", kAlarm},
        {330, 0, 330, 0, 5, "OK", kOk},
        {337, 1, 337, 1, 12, "Alarm", kAlarm},
    };
    for (const auto& s : steps) {
        // Steps for a single-register row name the same register twice with the same value, so the
        // second write changes nothing.
        WriteRegister(kDevice, s.reg1, static_cast<uint16_t>(s.val1));
        WriteRegister(kDevice, s.reg2, static_cast<uint16_t>(s.val2));
        view.OnTimer(TIMER_STATUS_VDK);
        EXPECT_EQ(Cell(g, s.row, 1), s.text) << s.reg1 << "=" << s.val1 << " " << s.reg2 << "=" << s.val2;
        EXPECT_EQ(g->GetItemBkColour(s.row, 1), s.colour) << s.reg1 << "=" << s.val1;
    }
    EXPECT_EQ(Cell(g, 6, 1), "OK");
}

TEST_F(MotorPhys, VdkClickSelectsItemOnlyOnStatusCells) {
    CDlgStatusVDK view;
    // Item numbers are the row less one, so row 12 selects 11. The header row, the name column and
    // row 13, one past the last, must leave the previous selection of 2 in place.
    const struct {
        int row, col, selected;
    } clicks[] = {{3, 1, 2}, {0, 1, 2}, {5, 0, 2}, {13, 1, 2}, {12, 1, 11}, {1, 1, 0}};
    for (const auto& c : clicks) {
        // Emitting the signal directly allows a row that does not exist in the grid, which a mouse
        // could not hit.
        emit view.m_GridSupervision->cellClicked(c.row, c.col);
        EXPECT_EQ(g_nAlarmSelect[kDevice], c.selected) << c.row << "," << c.col;
    }
}

TEST_F(MotorPhys, VdkLayoutSplitsTheView) {
    CDlgStatusVDK view;
    view.resize(800, 600);
    // Called by hand because a widget that is not shown gets no resize event. Each grid takes half
    // of the 800 pixels; its columns split the 400 as 50, 30 and 20 percent on the left and 70 and
    // 30 percent on the right.
    view.ArrangeControls(800, 600);
    EXPECT_EQ(view.m_GridMeasure->geometry(), QRect(0, 0, 400, 600));
    EXPECT_EQ(view.m_GridSupervision->geometry(), QRect(400, 0, 400, 600));
    EXPECT_EQ(view.m_GridMeasure->GetColumnWidth(0), 200);
    EXPECT_EQ(view.m_GridMeasure->GetColumnWidth(1), 120);
    EXPECT_EQ(view.m_GridMeasure->GetColumnWidth(2), 80);
    EXPECT_EQ(view.m_GridSupervision->GetColumnWidth(0), 280);
    EXPECT_EQ(view.m_GridSupervision->GetColumnWidth(1), 120);
}

using MotorVdkFrame = motortest::FrameTest;

TEST_F(MotorVdkFrame, KindOneOpensTheOlderStatusView) {
    g_nSelectDevice = kDevice;
    // The device is passed as 7 here, while the document files the view under index 6.
    CDeviceView* view = OpenDeviceView(VIEW_STATUS_VDK, frame.get(), kDevice + 1);
    ASSERT_NE(view, nullptr);
    EXPECT_NE(dynamic_cast<CDlgStatusVDK*>(view), nullptr);
    EXPECT_EQ(TheDocument().View(kDevice, VIEW_STATUS_VDK), view);
    // The same pointer must come back: one device holds at most one view of this kind, and a
    // repeated open creates no second one.
    EXPECT_EQ(OpenDeviceView(VIEW_STATUS_VDK, frame.get(), kDevice + 1), view) << "second open activates";
}

TEST_F(MotorVdkFrame, ClickOnAnItemOpensTheAlarmWaveformSearchOfTheDevice) {
    g_nSelectDevice = kDevice;
    auto* view = dynamic_cast<CDlgStatusVDK*>(OpenDeviceView(VIEW_STATUS_VDK, frame.get(), kDevice + 1, "Motor_Status"));
    ASSERT_NE(view, nullptr);
    g_nSelectDevice = 0;  // the tree moved on; the click still opens this device's search
    // Row 4 selects item 3 and also opens the search view. Both must use the device stored in the
    // view, since the global selection now points to device 0.
    emit view->m_GridSupervision->cellClicked(4, 1);
    EXPECT_EQ(g_nAlarmSelect[kDevice], 3);
    CDeviceView* search = TheDocument().View(kDevice, VIEW_WAVE_VDK);
    ASSERT_NE(search, nullptr);
    // Its window: the caption of the last view opened from the tree, the kind's size.
    QMdiSubWindow* sub = frame->MdiArea()->activeSubWindow();
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(CMainFrame::ViewOf(sub), search);
    EXPECT_EQ(sub->windowTitle(), "Motor_Status");
    EXPECT_EQ(sub->size(), QSize(ChildWidthOf(VIEW_WAVE_VDK), ChildHeightOf(VIEW_WAVE_VDK)));
}

}  // namespace
