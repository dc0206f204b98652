// The motor monitor's event list view: rows and texts for prepared event
// registers, rebuilding only on a new index or mark, nothing queued, layout.

#include <QApplication>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/MotorTestSupport.h"
#include "app/AppGlobals.h"
#include "comm/Queues.h"
#include "motor/DlgEventListBNX.h"
#include "platform/GridCtrl.h"

namespace {

using motortest::PutFloat;
using motortest::PutU32;

// Puts event records into the register image and reads back the two lists that the event view
// makes of them. The view fills its lists on construction and afterwards, in OnTimer, rebuilds a
// list only if that list's index or mark register has changed. Tests that alter records under an
// open view must therefore change one of these too. The fixture selects the device before a view
// is built and checks after each test that nothing was queued.
constexpr int kDevice = 5;
// First register of slot 0 in each ring. The index and mark of a ring are the two registers right
// before it: 460 and 461, 558 and 559.
constexpr int kProt = 462;
constexpr int kDiag = 560;

// A record is six 32-bit fields of two registers each, so slot 1 starts at 462 + 12 = 474. A time
// of 0 leaves the slot empty for the view, whatever the other fields hold.
void PutProtection(int slot, uint32_t time, uint32_t code, float r = 0, float s = 0, float t = 0, float g = 0) {
    const int b = kProt + 12 * slot;
    PutU32(kDevice, b, time);
    PutU32(kDevice, b + 2, code);
    PutFloat(kDevice, b + 4, r);
    PutFloat(kDevice, b + 6, s);
    PutFloat(kDevice, b + 8, t);
    PutFloat(kDevice, b + 10, g);
}

// Two 32-bit fields make 4 registers per slot; the last slot, 29, starts at 676.
void PutDiagnostic(int slot, uint32_t time, uint32_t code) {
    PutU32(kDevice, kDiag + 4 * slot, time);
    PutU32(kDevice, kDiag + 4 * slot + 2, code);
}

std::string Cell(const CGridCtrl* g, int row, int col) { return g->GetItemText(row, col).toStdString(); }

// Column col of the event rows (row 2 up to the empty last row).
std::vector<std::string> Column(const CGridCtrl* g, int col) {
    std::vector<std::string> out;
    // With an empty log the grid has three rows (title, headings, empty row), so the loop does not
    // run and the result is empty.
    for (int r = EVENTLIST_FIRST_EVENT_ROW; r < g->GetRowCount() - 1; ++r) out.push_back(Cell(g, r, col));
    return out;
}

class MotorEventList : public ::testing::Test {
protected:
    void SetUp() override {
        motortest::ClearDevice(kDevice);
        // TearDown expects an empty queue, so requests left by earlier tests have to go first.
        g_RequestQueue[kDevice].Reset();
        g_nSelectDevice = kDevice;
    }
    void TearDown() override {
        // Runs after the test's view has been destroyed, so opening, ticking and closing are all
        // covered. It does not stop the function on failure, and the cleanup below still happens.
        EXPECT_EQ(g_RequestQueue[kDevice].Pending(), 0) << "the event list queues nothing";
        motortest::ClearDevice(kDevice);
        g_nSelectDevice = 0;
    }
};

// Without events each list still keeps one empty row under its headings, and the column widths are
// the starting ones.
TEST_F(MotorEventList, EmptyLogShowsHeadingsAndOneEmptyRow) {
    CDlgEventListBNX view;
    EXPECT_EQ(view.m_nViewKind, 10);
    EXPECT_TRUE(view.IsTimerRunning());
    const struct {
        CGridCtrl* grid;
        const char* title;
        std::vector<std::string> headings;
    } lists[] = {
        {view.m_gridProtection, "Protection", {"Time", "Event", "Current R", "Current S", "Current T", "Current G"}},
        {view.m_gridDiagnostic, "Diagnostic", {"Time", "Event"}},
    };
    for (const auto& l : lists) {
        ASSERT_EQ(l.grid->GetColumnCount(), static_cast<int>(l.headings.size()));
        EXPECT_EQ(l.grid->GetRowCount(), 3);
        EXPECT_EQ(Cell(l.grid, 0, 0), l.title);
        for (size_t c = 0; c < l.headings.size(); ++c) {
            EXPECT_EQ(Cell(l.grid, 1, static_cast<int>(c)), l.headings[c]);
            EXPECT_EQ(l.grid->GetItemBkColour(0, static_cast<int>(c)), QColor(255, 201, 14));
        }
        EXPECT_EQ(l.grid->GetColumnWidth(0), 180);
        EXPECT_EQ(Cell(l.grid, 2, 0), "");
        EXPECT_TRUE(l.grid->GetListMode());
    }
    EXPECT_EQ(view.m_gridProtection->GetColumnWidth(1), 140);
    EXPECT_EQ(view.m_gridDiagnostic->GetColumnWidth(1), 100);
    EXPECT_EQ(view.m_nShownProtectionIndex, 0);
    EXPECT_EQ(view.m_nShownDiagnosticIndex, 0);
}

TEST_F(MotorEventList, ProtectionRowsRunFromTheRingIndex) {
    const struct {
        int index;
        std::vector<std::string> times;  // top row first: the day of each slot's time
    } cases[] = {
        {3, {"04", "05", "06", "07", "08", "01", "02", "03"}},
        {0, {"01", "02", "03", "04", "05", "06", "07", "08"}},
        {9, {"01", "02", "03", "04", "05", "06", "07", "08"}},
        {8, {"01", "02", "03", "04", "05", "06", "07", "08"}},
    };
    // The extra second keeps slot 0 from having time 0, which would make it an empty slot. Slot n
    // falls on day n + 1 of January 1970, so the day tells which slot a row came from.
    for (int slot = 0; slot < 8; ++slot) PutProtection(slot, 86400u * slot + 1, static_cast<uint32_t>(slot));
    CDlgEventListBNX view;
    for (const auto& c : cases) {
        WriteRegister(kDevice, 460, static_cast<uint16_t>(c.index));
        // The marks 103, 100, 109 and 108 all differ, so each tick sees a change and rebuilds the
        // list.
        WriteRegister(kDevice, 461, static_cast<uint16_t>(100 + c.index));  // the mark changes with each case
        view.OnTimer(TIMER_EVENTLIST_BNX);
        std::vector<std::string> days;
        // Characters 8 and 9 of a text such as 1970-01-04 00:00:01 are the day.
        for (const std::string& t : Column(view.m_gridProtection, 0)) days.push_back(t.substr(8, 2));
        EXPECT_EQ(days, c.times) << c.index;
        // Title and headings, eight events and the empty last row make 11 rows, so row 10 is the
        // empty one.
        EXPECT_EQ(view.m_gridProtection->GetRowCount(), 2 + 8 + 1);
        EXPECT_EQ(Cell(view.m_gridProtection, 10, 0), "");
        EXPECT_EQ(view.m_gridProtection->GetRowHeight(5), EVENTLIST_ROW_HEIGHT);
    }
}

TEST_F(MotorEventList, RowTextsForPreparedRecords) {
    // With index 2 the slots 2 to 7 come first but are empty, so slot 0 is the top row and slot 1
    // the second.
    WriteRegister(kDevice, 460, 2);
    PutProtection(0, 86400, 15, 10.0f, 1.234f, -3.0f, 0.0125f);
    PutProtection(1, 1700000000, 7, 0.5f, 0.0f, 0.0f, 0.0f);
    // Register 466 is current R of slot 0, so s0 + 2 is the high word of S. This replaces the
    // 1.234 written above with a NaN, shown as 0.00.
    const int s0 = kProt + 4;
    WriteRegister(kDevice, s0 + 2, 0x7FC0);  // current S of slot 0: NaN reads as 0
    WriteRegister(kDevice, s0 + 3, 0x0000);
    WriteRegister(kDevice, 558, 3);
    PutDiagnostic(0, 60, 63);
    PutDiagnostic(2, 120, 64);
    PutDiagnostic(29, 3600, 4);  // slot 1 empty: left out
    CDlgEventListBNX view;
    const CGridCtrl* p = view.m_gridProtection;
    ASSERT_EQ(p->GetRowCount(), 5);
    EXPECT_EQ(Column(p, 0), (std::vector<std::string>{"1970-01-02 00:00:00", "2023-11-14 22:13:20"}));
    EXPECT_EQ(Column(p, 1), (std::vector<std::string>{"Type Error", "Ground Fault"}));
    EXPECT_EQ(Column(p, 2), (std::vector<std::string>{"10.00", "0.50"}));
    EXPECT_EQ(Column(p, 3), (std::vector<std::string>{"0.00", "0.00"}));
    EXPECT_EQ(Column(p, 4), (std::vector<std::string>{"-3.00", "0.00"}));
    // The ground current is shown times 1000: 0.0125 becomes 12.50.
    EXPECT_EQ(Column(p, 5), (std::vector<std::string>{"12.50", "0.00"}));

    const CGridCtrl* d = view.m_gridDiagnostic;
    // Index 3: slots 3..29 (only 29 filled), then 0, 1 (empty), 2.
    EXPECT_EQ(Column(d, 0), (std::vector<std::string>{"1970-01-01 01:00:00", "1970-01-01 00:01:00", "1970-01-01 00:02:00"}));
    EXPECT_EQ(Column(d, 1), (std::vector<std::string>{"MOT_Watch Line", "ALM_Noisy_data", "Type Error"}));
    EXPECT_EQ(d->GetRowCount(), 2 + 3 + 1);
}

TEST_F(MotorEventList, ListIsRebuiltOnlyWhenIndexOrMarkChanges) {
    WriteRegister(kDevice, 460, 1);
    WriteRegister(kDevice, 461, 5);
    PutProtection(0, 86400, 0);
    WriteRegister(kDevice, 558, 1);
    WriteRegister(kDevice, 559, 9);
    PutDiagnostic(0, 86400, 3);
    // The first fill comes from the constructor; no tick is needed before the lists are read.
    CDlgEventListBNX view;
    ASSERT_EQ(Column(view.m_gridProtection, 1), std::vector<std::string>{"Over Current"});
    ASSERT_EQ(Column(view.m_gridDiagnostic, 1), std::vector<std::string>{"MOT_OK"});

    // New records under the same index and mark: the lists stay as shown.
    PutProtection(0, 86400, 1);
    PutProtection(5, 172800, 2);
    PutDiagnostic(0, 86400, 8);
    view.OnTimer(TIMER_EVENTLIST_BNX);
    view.OnTimer(TIMER_EVENTLIST_BNX);
    EXPECT_EQ(Column(view.m_gridProtection, 1), std::vector<std::string>{"Over Current"});
    EXPECT_EQ(Column(view.m_gridDiagnostic, 1), std::vector<std::string>{"MOT_OK"});

    // A new mark rebuilds that list alone.
    WriteRegister(kDevice, 461, 6);
    view.OnTimer(TIMER_EVENTLIST_BNX);
    // Index 1 lists slots 1 to 7 and then 0, so slot 5 with code 2 stands above slot 0 with code
    // 1.
    EXPECT_EQ(Column(view.m_gridProtection, 1), (std::vector<std::string>{"Under Current", "Stall"}));
    EXPECT_EQ(view.m_nShownProtectionMark, 6);
    // The record behind this row already holds code 8, but its own index and mark are unchanged,
    // so the old text stays.
    EXPECT_EQ(Column(view.m_gridDiagnostic, 1), std::vector<std::string>{"MOT_OK"});

    // A new index rebuilds the diagnostic list.
    WriteRegister(kDevice, 558, 2);
    view.OnTimer(TIMER_EVENTLIST_BNX);
    EXPECT_EQ(Column(view.m_gridDiagnostic, 1), std::vector<std::string>{"MOD_Idle"});
    EXPECT_EQ(view.m_nShownDiagnosticIndex, 2);
}

TEST_F(MotorEventList, BorderBetweenTheLists) {
    CDlgEventListBNX view;
    // The diagnostic event column takes what is left after the border, the 180 px time column and
    // 5 px: 291 at width 1200, 113 at 1022. At 1000 that sum would give 91, less than the starting
    // 100; there the border moves left to 717 and the column keeps 100.
    const struct {
        int cx;
        int border;
        int eventWidth;  // of the diagnostic list
    } cases[] = {{1200, 724, 1200 - 724 - 180 - 5}, {1000, 717, 100}, {1022, 724, 1022 - 724 - 180 - 5}};
    for (const auto& c : cases) {
        // The layout changes this width, so it is set back before each case; otherwise the 291 of
        // the first case would carry over into the second.
        view.m_gridDiagnostic->SetColumnWidth(1, 100);
        view.ArrangeControls(c.cx, 500);
        EXPECT_EQ(view.m_gridProtection->geometry().right() + 1, c.border) << c.cx;
        EXPECT_EQ(view.m_gridDiagnostic->geometry().left(), c.border) << c.cx;
        EXPECT_EQ(view.m_gridDiagnostic->geometry().right() + 1, c.cx) << c.cx;
        EXPECT_EQ(view.m_gridDiagnostic->GetColumnWidth(1), c.eventWidth) << c.cx;
    }
}

}  // namespace
