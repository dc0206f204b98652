// The motor monitor's alarm view: lamp colours and current texts read back from
// the grids for prepared register images, the layout, and opening it as the
// tree's "Alarm" item does.

#include <QApplication>
#include <QDir>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QFontMetrics>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/DeviceView.h"
#include "support/MotorTestSupport.h"
#include "app/AppGlobals.h"
#include "app/Application.h"
#include "shell/MainFrame.h"
#include "app/ORVI_UtilityDoc.h"
#include "app/ViewKinds.h"
#include "comm/Queues.h"
#include "motor/DlgAlarmBNX.h"
#include "platform/DialogLayer.h"
#include "platform/GridCtrl.h"
#include "support/GridCells.h"
#include "support/GuiWait.h"

namespace {

using motortest::PutFloat;
using motortest::PutU32;

// Writes raw values into a device's register image, lets the alarm view pick them up, and compares
// the cell texts, lamp colours and geometry of its grids with fixed expectations. A view reads the
// image when it is constructed and again in OnTimer, so registers go in before either step. The
// device comes from the global g_nSelectDevice, which has to be set before a view is built. Most
// tests use a view on its own; the last one opens views through the frame and follows them until
// they are closed. Lamps are told apart by these two exact colours, so a new shade in the view
// must be repeated here.
const QColor kRed(255, 0, 0);
const QColor kGreen(34, 177, 76);

class MotorAlarm : public ::testing::Test {
protected:
    // The views below are built without arguments and take their device from g_nSelectDevice, so
    // the selection must be in place before the test body constructs one.
    void SetUp() override {
        motortest::ClearDevice(kDevice);
        g_nSelectDevice = kDevice;
    }
    // The selection is global to the process; putting it back to 0 keeps later tests from starting
    // on this device.
    void TearDown() override {
        motortest::ClearDevice(kDevice);
        g_nSelectDevice = 0;
    }
    static constexpr int kDevice = 4;
};

std::string Cell(const CGridCtrl* g, int row, int col) { return g->GetItemText(row, col).toStdString(); }

// The labels of the lamps that are red; every other lamp must be green.
std::set<std::string> RedLamps(const CGridCtrl* g) {
    std::set<std::string> red;
    // Row 0 holds the grid's title and has no lamp, so the scan begins at row 1. Column 0 carries
    // the colour and column 1 the label.
    for (int r = 1; r < g->GetRowCount(); ++r) {
        const QColor c = g->GetItemBkColour(r, 0);
        // A lamp in neither colour is reported with its label, but the loop goes on, so one run
        // shows all the wrong lamps of a grid.
        if (c == kRed)
            red.insert(Cell(g, r, 1));
        else
            EXPECT_EQ(c, kGreen) << Cell(g, r, 1);
    }
    return red;
}

// The view is built over a cleared image. Titles and labels are compared character for character,
// so any change of spelling in the view needs the same change here.
TEST_F(MotorAlarm, GridsHoldTitlesAndLabels) {
    CDlgAlarmBNX view;
    EXPECT_EQ(view.m_nDevice, kDevice);
    EXPECT_EQ(view.m_bInitialised, 1);
    EXPECT_TRUE(view.IsTimerRunning());
    const struct {
        CGridCtrl* grid;
        int rows;
        const char* title;
        const char* first;
        const char* last;
    } grids[] = {
        {view.m_GridError, 15, "Error Conditon", "Memory Alloc Error", "Voltage range Error"},
        {view.m_GridFault, 16, "Fault Code", "Over Current", "Voltage Phase C Loss"},
        {view.m_GridAlarm, 18, "Alarm Condition", "V Balance", "General Alarm"},
        {view.m_GridAlarm2, 10, "Alarm Condition", "Phase Order", "Noisy Data"},
        {view.m_GridWarning, 6, "Warning Condition", "Frequncy Range", "Unstable System"},
    };
    // Tall enough for every grid's rows at their full 30 px.
    view.resize(800, 1000);
    // Qt delivers no resize event to a widget that is not shown, so the layout is called by hand.
    // At 1000 px the longest grid, 18 rows of 30 px, needs 540, and the warning grid's 6 rows need
    // 180 of the 334 px it gets.
    view.ArrangeControls(800, 1000);
    for (const auto& g : grids) {
        // Fatal, because the last label is read at rows - 1, which must exist.
        ASSERT_EQ(g.grid->GetRowCount(), g.rows) << g.title;
        EXPECT_EQ(g.grid->GetColumnCount(), 2);
        EXPECT_EQ(Cell(g.grid, 0, 1), g.title);
        EXPECT_EQ(Cell(g.grid, 1, 1), g.first);
        EXPECT_EQ(Cell(g.grid, g.rows - 1, 1), g.last);
        EXPECT_EQ(g.grid->GetItemBkColour(0, 0), QColor(255, 201, 14));
        EXPECT_EQ(g.grid->GetRowHeight(3), 30);
        EXPECT_FALSE(g.grid->IsCellEditable(2, 1));
    }
    EXPECT_EQ(Cell(view.m_GridFault, 7, 1), "Voltage Reverse Phase");
    EXPECT_EQ(Cell(view.m_GridFault, 9, 1), "Phase Loss");
    EXPECT_EQ(Cell(view.m_GridCurrent, 0, 0), "Current");
    EXPECT_EQ(Cell(view.m_GridExtended, 0, 0), "errExtended");
    EXPECT_EQ(Cell(view.m_GridExtended, 1, 0), "0");
}

TEST_F(MotorAlarm, LampsFollowTheBitsOfAPreparedImage) {
    // Each case names the registers to write and, per grid, the exact set of labels that must turn
    // red; an empty set means the whole grid stays green.
    struct Case {
        const char* what;
        std::vector<std::pair<int, uint16_t>> regs;
        std::set<std::string> error, fault, alarm, alarm2, warning;
    };
    // The 32-bit words lie high register first. Alarm bit 17 is therefore bit 1 of register 162
    // (0x0002) and bit 0 is in register 163. The first alarm grid has 17 lamps for bits 0 to 16,
    // the second 9 lamps for bits 17 to 25, so 0x0201 in register 162 lights the last lamp of
    // each.
    const std::vector<Case> cases = {
        {"all clear", {}, {}, {}, {}, {}, {}},
        {"error bits 0 and 13", {{161, 0x2001}}, {"Memory Alloc Error", "Voltage range Error"}, {}, {}, {}, {}},
        {"alarm bits 0 and 17", {{162, 0x0002}, {163, 0x0001}}, {}, {}, {"V Balance"}, {"Phase Order"}, {}},
        {"alarm bits 16 and 25", {{162, 0x0201}, {163, 0x0000}}, {}, {}, {"General Alarm"}, {"Noisy Data"}, {}},
        {"alarm bits beyond 25 and the high error bits are not read", {{162, 0xFC00}, {161, 0xC000}}, {}, {}, {}, {}, {}},
        {"warning bits 0 and 4, bit 5 unread", {{164, 0x0000}, {165, 0x0031}}, {}, {}, {}, {}, {"Frequncy Range", "Unstable System"}},
        {"fault bits 6 and 8 with phase-loss bits 0 and 3",
         {{0, 0x0000}, {1, 0x0140}, {12, 0x0000}, {13, 0x0009}},
         {},
         {"Phase Loss", "Voltage Reverse Phase", "Current Phase A Loss", "Voltage Phase A Loss"},
         {}, {}, {}},
        {"fault bit 7 is the ground fault row", {{1, 0x0080}}, {}, {"Ground Fault"}, {}, {}, {}},
        {"phase-loss bits without fault bit 6 stay green", {{1, 0x0001}, {13, 0x003F}}, {}, {"Over Current"}, {}, {}, {}},
        {"fault bits 0 to 5", {{1, 0x003F}}, {}, {"Over Current", "Stall", "Under Current", "Jam", "Unbalance", "Current Reverse Phase"}, {}, {}, {}},
    };
    // One view serves all cases, so lamps lit by one case must also go back to green in the next.
    CDlgAlarmBNX view;
    for (const Case& c : cases) {
        // Without this the registers of the case before would still light their lamps: error bits
        // set in the second case must be gone in the third.
        motortest::ClearDevice(kDevice);
        for (const auto& [reg, value] : c.regs) WriteRegister(kDevice, reg, value);
        // The handler is called directly, so the result does not depend on when the real timer
        // fires.
        view.OnTimer(TIMER_ALARM_BNX);
        EXPECT_EQ(RedLamps(view.m_GridError), c.error) << c.what;
        EXPECT_EQ(RedLamps(view.m_GridFault), c.fault) << c.what;
        EXPECT_EQ(RedLamps(view.m_GridAlarm), c.alarm) << c.what;
        EXPECT_EQ(RedLamps(view.m_GridAlarm2), c.alarm2) << c.what;
        EXPECT_EQ(RedLamps(view.m_GridWarning), c.warning) << c.what;
    }
}

// The four currents are floats of two registers each, high word first. 0x7FC0 in register 4 alone
// makes S a NaN, and G is shown times 1000: 0.0125 becomes 12.50.
TEST_F(MotorAlarm, CurrentsAndExtendedErrorCode) {
    PutFloat(kDevice, 2, 10.0f);
    WriteRegister(kDevice, 4, 0x7FC0);  // NaN reads as 0
    PutFloat(kDevice, 6, 123.456f);
    PutFloat(kDevice, 8, 0.0125f);
    WriteRegister(kDevice, 256, 0x1234);
    CDlgAlarmBNX view;
    ExpectCells(view.m_GridCurrent, {
        {1, 0, "R : 10.00"}, {1, 1, "S : 0.00"}, {2, 0, "T : 123.46"}, {2, 1, "G : 12.50"},
    });
    EXPECT_EQ(Cell(view.m_GridExtended, 1, 0), "1234");
    EXPECT_FLOAT_EQ(view.m_Status.currentR, 10.0f);

    // The code is stored as unsigned 16 bits but printed sign-extended to 32, so 0x8001 reads
    // FFFF8001 while the field still equals 0x8001. As a float, -1.005 lies just short of that
    // value and so rounds to -1.00.
    WriteRegister(kDevice, 256, 0x8001);
    PutFloat(kDevice, 2, -1.005f);
    view.OnTimer(TIMER_ALARM_BNX);
    EXPECT_EQ(Cell(view.m_GridExtended, 1, 0), "FFFF8001");
    EXPECT_EQ(Cell(view.m_GridCurrent, 1, 0), "R : -1.00");
    EXPECT_EQ(view.m_Physical.errExtended, 0x8001);
    EXPECT_EQ(g_RequestQueue[kDevice].Pending(), 0) << "the alarm view sends nothing";
}

// The grids stand in four columns, each column as wide as its widest grid needs
// to show every column whole (lamp labels and currents included), the view's
// spare width shared evenly; a view too narrow for that grows wider than its
// window (and scrolls there). Heights follow the view: 5/6, 2/3 and the full
// height.
TEST_F(MotorAlarm, LayoutGivesEveryColumnOfGridsTheWidthItsLabelsNeed) {
    // A fresh view for each size keeps column widths of one layout from reaching the next.
    for (const QSize size : {QSize(800, 600), QSize(690, 520), QSize(400, 300)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        CDlgAlarmBNX view;
        view.resize(size);
        view.ArrangeControls(size.width(), size.height());
        const int cx = size.width(), cy = size.height();
        const struct {
            CGridCtrl* grid;
            int column;
            int top, bottom;
        } expected[] = {
            {view.m_GridError, 0, 0, 5 * cy / 6},     {view.m_GridExtended, 0, 5 * cy / 6, cy},
            {view.m_GridAlarm, 1, 0, cy},             {view.m_GridAlarm2, 2, 0, 2 * cy / 3},
            {view.m_GridWarning, 2, 2 * cy / 3, cy},  {view.m_GridFault, 3, 0, 5 * cy / 6},
            {view.m_GridCurrent, 3, 5 * cy / 6, cy},
        };
        // Column edges from the top grid of each column.
        int left[5] = {0, 0, 0, 0, 0};
        // Exactly one grid per column has top 0, so this fills left[1] to left[4]. QRect::right()
        // is the last pixel inside, hence the + 1.
        for (const auto& e : expected)
            if (e.top == 0) left[e.column + 1] = e.grid->geometry().right() + 1;
        left[0] = 0;
        for (const auto& e : expected) {
            const std::string name = e.grid->objectName().toStdString();
            const QRect g = e.grid->geometry();
            EXPECT_EQ(g.left(), left[e.column]) << name;
            EXPECT_EQ(g.right() + 1, left[e.column + 1]) << name << ": grids of a column share its width";
            EXPECT_EQ(g.top(), e.top) << name;
            EXPECT_EQ(g.bottom() + 1, e.bottom) << name;
            EXPECT_LE(e.grid->WidthForColumnsAt(g.height()), g.width()) << name << " cuts a column";
            for (int c = 0; c < e.grid->GetColumnCount(); ++c)
                EXPECT_GE(e.grid->GetColumnWidth(c), e.grid->ColumnTextWidth(c)) << name << " cuts column " << c;
        }
        // Lamps: a small square, at most a fifth of the grid.
        for (CGridCtrl* g : {view.m_GridError, view.m_GridAlarm, view.m_GridAlarm2, view.m_GridWarning, view.m_GridFault})
            EXPECT_LE(g->GetColumnWidth(0), std::max(g->width() / 5, QFontMetrics(g->font()).height() + 4))
                << g->objectName().toStdString();
        // Room enough: the four columns fill the view exactly; too little: wider.
        if (cx >= 690) EXPECT_EQ(left[4], cx);
        else EXPECT_GT(left[4], cx);
    }
}

// Currents that grow after the view opened widen their column on the next tick
// of the view's timer, and the view lays its columns out again: every current
// and every lamp label stays whole in sight.
TEST_F(MotorAlarm, GrowingCurrentsKeepEveryColumnWhole) {
    CDlgAlarmBNX view;
    view.resize(690, 520);
    view.show();
    // Handles the show and layout events first, so the large currents meet a view that is already
    // laid out for small ones.
    QApplication::processEvents();
    PutFloat(kDevice, 2, 123456.78f);
    PutFloat(kDevice, 8, 98765.4f);  // the ground current, shown x 1000
    // Here the view's own timer must do the work, within five seconds. The float nearest to
    // 123456.78 is 123456.78125, which still prints with the expected two decimals.
    ASSERT_TRUE(WaitFor([&] { return Cell(view.m_GridCurrent, 1, 0) == "R : 123456.78"; }, std::chrono::seconds(5)));
    QApplication::processEvents();
    // All grids are checked, since widening one column of grids takes space from the others.
    for (CGridCtrl* g : view.findChildren<CGridCtrl*>()) {
        const std::string name = g->objectName().toStdString();
        int columns = 0;
        for (int c = 0; c < g->GetColumnCount(); ++c) columns += g->GetColumnWidth(c);
        EXPECT_LE(columns, g->View()->viewport()->width()) << name;
        EXPECT_EQ(g->View()->horizontalScrollBar()->maximum(), 0) << name << " scrolls sideways";
    }
}

using MotorViewsFrame = motortest::FrameTest;

TEST_F(MotorViewsFrame, AlarmAndEventHistoryOpenOncePerDevice) {
    constexpr int kDevice = 2;
    for (int kind : {VIEW_ALARM_BNX, VIEW_EVENTLIST_BNX}) {
        g_nSelectDevice = kDevice;
        // The last argument is one more than the device index: 3 is passed and the view must
        // report device 2.
        CDeviceView* view = OpenDeviceView(kind, frame.get(), kDevice + 1);
        ASSERT_NE(view, nullptr) << kind;
        EXPECT_EQ(view->m_nViewKind, kind);
        EXPECT_EQ(view->m_nDevice, kDevice);
        EXPECT_EQ(TheDocument().View(kDevice, kind), view);
        EXPECT_EQ(OpenDeviceView(kind, frame.get(), kDevice + 1), view) << "second open activates";
        auto* sub = ChildWindowOf(view);
        ASSERT_NE(sub, nullptr);
        sub->close();
        // Qt runs deferred deletes only from the event loop, so they are sent by hand; the
        // document must then have dropped its pointer, and view must not be used any more.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(TheDocument().View(kDevice, kind), nullptr) << kind;
    }
}

}  // namespace
