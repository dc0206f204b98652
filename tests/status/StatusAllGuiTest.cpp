// The "Status All" views of the four meter models and the Min Max page: tabs and
// their pages, one window per device and kind, refresh of pages that are not in
// front, and the Min Max page's texts, colours and values from the register image.

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <set>

#include <array>
#include <memory>
#include <string>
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
#include "status/DlgStatusAllORVI3500_SheetMinMax.h"
#include "status/DlgStatusAllSheet.h"
#include "records/RecordConverters.h"
#include "status/StatusAllPage.h"

namespace {

constexpr int kStatusAllKinds[] = {VIEW_STATUSALL_3100, VIEW_STATUSALL_3500, VIEW_STATUSALL_3512,
                                   VIEW_STATUSALL_3600};

void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Passes a null view through as null, so a view that failed to open shows up as a failed
// comparison rather than a crash.
QMdiSubWindow* SubOf(QWidget* view) { return view ? ChildWindowOf(view) : nullptr; }

// The block holds two intervals of 40 registers each: the present one at offset 0 and the last one
// at offset 40.
void ClearMinMaxBlock(int device) {
    const std::array<uint16_t, 80> zeros{};
    StoreRegisters(device, REG_3500_MINMAX, zeros.data(), static_cast<int>(zeros.size()));
}

// A main frame that neither connects nor runs its timers, and the four views in
// the factory table.
class StatusAllViews : public ::testing::Test {
protected:
    // The scripted dialogs are installed before the frame is built, so a dialog raised during its
    // construction does not wait for a user. Ownership passes to the dialog layer; the raw pointer
    // kept here is only for access.
    void SetUp() override {
        dialogs = new orvi::ScriptedDialogs;
        orvi::SetDialogs(std::unique_ptr<orvi::DialogLayer>(dialogs));
        frame = frametest::OfflineFrame(dir);
        RegisterStatusAllViews();
    }
    // The frame goes first, so its views are destroyed while the factories and the dialog layer
    // still exist. After that the global factory table, dialog layer and selection are put back,
    // since they outlive the test. The dialogs pointer must not be used once the layer is reset.
    void TearDown() override {
        frame.reset();
        for (int kind : kStatusAllKinds) SetViewFactory(kind, {});
        orvi::SetDialogs(nullptr);
        g_nSelectDevice = 0;
    }

    // Selects the device and opens the kind for it, as the tree does.
    CDlgStatusAllSheet* Open(int kind, int device) {
        // The global selection is a zero-based index, while OpenDeviceView takes the number
        // counted from 1. The cast yields null both for a view that did not open and for one of
        // another type, so callers assert the result before using it.
        g_nSelectDevice = device;
        return dynamic_cast<CDlgStatusAllSheet*>(OpenDeviceView(kind, frame.get(), device + 1, "Status All"));
    }
    int Windows() const { return static_cast<int>(frame->MdiArea()->subWindowList().size()); }

    QTemporaryDir dir;
    orvi::ScriptedDialogs* dialogs = nullptr;
    std::unique_ptr<CMainFrame> frame;
};

// The tab texts are returned with their trailing blanks, which are part of the expected strings.
std::vector<std::string> TabTexts(const CDlgStatusAllSheet* sheet) {
    std::vector<std::string> texts;
    for (int i = 0; i < sheet->m_wndTab->count(); ++i) texts.push_back(sheet->m_wndTab->tabText(i).toStdString());
    return texts;
}

TEST_F(StatusAllViews, EachModelShowsItsTabsWithRunningPagesOfTheDevice) {
    const std::vector<std::string> meter = {"Status All    ",   "Status Simple ",   "Status Total  ",
                                            "Status L1 / L12 ", "Status L2 / L31 ", "Status L3 / L23 ",
                                            "Status Min Max"};
    const std::vector<std::string> m3100 = {"Status All    ", "Status Simple ", "Status Total  ",
                                            "Status A / AB ", "Status B / CA ", "Status C / BC "};
    // The simple variant of the 3100 has the six normal tabs plus one at the end, so it is derived
    // from the shorter list.
    std::vector<std::string> m3100Simple = m3100;
    m3100Simple.push_back("Simple Data   ");
    // The Min Max page is seventh and has id 9418, so the ids are not simply consecutive.
    const std::vector<int> meterTimers = {9411, 9412, 9413, 9414, 9415, 9416, 9418};
    const std::vector<int> timers3100 = {9411, 9412, 9413, 9414, 9415, 9416};
    // The added seventh page reuses 9412, the id of the second page, so an id alone does not
    // identify a page within this sheet.
    const std::vector<int> timers3100Simple = {9411, 9412, 9413, 9414, 9415, 9416, 9412};

    struct Case {
        const char* name;
        int kind;
        int device;
        int viewMode;
        std::vector<std::string> tabs;
        std::vector<int> timers;
    };
    // Each case has its own device, so no open finds an existing view and all six windows stay
    // open for the count at the end. Of the view modes tried for the 3100, only 1 adds the extra
    // tab; 0 and 2 both give six.
    const Case cases[] = {
        {"3500", VIEW_STATUSALL_3500, 3, 0, meter, meterTimers},
        {"3512", VIEW_STATUSALL_3512, 4, 0, meter, meterTimers},
        {"3600", VIEW_STATUSALL_3600, 5, 0, {"Status All    "}, {9411}},
        {"3100 full", VIEW_STATUSALL_3100, 6, 0, m3100, timers3100},
        {"3100 simple", VIEW_STATUSALL_3100, 7, 1, m3100Simple, timers3100Simple},
        {"3100 other mode", VIEW_STATUSALL_3100, 8, 2, m3100, timers3100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The view mode has to be set before the sheet is opened, because the tabs are chosen when
        // it is created.
        frame->m_Device[c.device].nViewMode = c.viewMode;
        CDlgStatusAllSheet* sheet = Open(c.kind, c.device);
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->m_nViewKind, c.kind);
        EXPECT_EQ(TheDocument().View(c.device, c.kind), sheet);
        EXPECT_EQ(TabTexts(sheet), c.tabs);
        EXPECT_EQ(sheet->m_wndTab->currentIndex(), 0);
        // Asserted before the loop, because the page index is also used to read the list of
        // expected timers.
        ASSERT_EQ(sheet->PageCount(), static_cast<int>(c.timers.size()));
        // Pages behind the front tab are checked just like the first: each is already initialised
        // and its timer is running, although only tab 0 is in front.
        for (int i = 0; i < sheet->PageCount(); ++i) {
            const CStatusAllPage* page = sheet->Page(i);
            EXPECT_EQ(sheet->m_wndTab->widget(i), page);
            EXPECT_EQ(page->m_nDevice, c.device) << i;
            EXPECT_EQ(page->m_bInitDone, 1) << i;
            EXPECT_EQ(page->TimerId(), c.timers[i]) << i;
            EXPECT_TRUE(page->IsTimerRunning()) << i;
            EXPECT_EQ(page->TimerInterval(), 1000) << i;
            EXPECT_EQ(page->palette().color(QPalette::Window), QColor(Qt::white)) << i;
        }
    }
    EXPECT_EQ(Windows(), 6);
}

TEST_F(StatusAllViews, OpeningAgainActivatesTheOpenViewAndKeepsItsTabs) {
    const int device = 2;
    frame->m_Device[device].nViewMode = 0;
    // Opened in mode 0, so this sheet has six tabs; the later checks tell by that count whether it
    // was rebuilt.
    CDlgStatusAllSheet* first = Open(VIEW_STATUSALL_3100, device);
    ASSERT_NE(first, nullptr);
    // A second kind for the same device gets a window of its own and takes the front, so the next
    // open of the first kind has something to bring it forward from.
    CDlgStatusAllSheet* meter = Open(VIEW_STATUSALL_3500, device);
    ASSERT_NE(meter, nullptr);
    EXPECT_EQ(frame->MdiArea()->activeSubWindow(), SubOf(meter));

    // The View Mode changes while the view is open: the open view comes to the
    // front as it is.
    frame->m_Device[device].nViewMode = 1;
    EXPECT_EQ(Open(VIEW_STATUSALL_3100, device), first);
    EXPECT_EQ(Windows(), 2);
    EXPECT_EQ(frame->MdiArea()->activeSubWindow(), SubOf(first));
    // Still six tabs although the mode now asks for seven: an open view is activated, not rebuilt.
    EXPECT_EQ(first->m_wndTab->count(), 6);

    // Another device gets its own view.
    CDlgStatusAllSheet* other = Open(VIEW_STATUSALL_3100, device + 1);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, first);
    EXPECT_EQ(Windows(), 3);

    // Closed and opened again, the view follows the new View Mode.
    SubOf(first)->close();
    // The closed sheet must really be gone before the kind is opened again, otherwise the open
    // could find the old view and keep its six tabs.
    FlushDeletes();
    EXPECT_EQ(TheDocument().View(device, VIEW_STATUSALL_3100), nullptr);
    CDlgStatusAllSheet* reopened = Open(VIEW_STATUSALL_3100, device);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->m_wndTab->count(), 7);
    EXPECT_EQ(reopened->m_wndTab->tabText(6), "Simple Data   ");
    // Closing took the count from 3 to 2, and opening again brings it back to 3.
    EXPECT_EQ(Windows(), 3);
}

TEST_F(StatusAllViews, MinMaxTabOfBothMetersRefreshesItsOwnDeviceBehindTheFrontTab) {
    struct Case {
        const char* name;
        int kind;
        int device;
    };
    // Set before the sheets are opened, because the page's grid is expected to have the frame's
    // font size as soon as it exists.
    frame->m_nFontSize = 12;
    for (const Case& c : {Case{"3500", VIEW_STATUSALL_3500, 11}, Case{"3512", VIEW_STATUSALL_3512, 12}}) {
        SCOPED_TRACE(c.name);
        ClearMinMaxBlock(0);
        ClearMinMaxBlock(c.device);
        // 0x1111 is 4369 and would show as "43.69" if the page read device 0 instead of its own.
        WriteRegister(0, REG_3500_MINMAX + 1, 0x1111);  // another device's value never shows
        CDlgStatusAllSheet* sheet = Open(c.kind, c.device);
        ASSERT_NE(sheet, nullptr);
        auto* page = dynamic_cast<CDlgStatusAllORVI3500_SheetMinMax*>(sheet->Page(6));
        ASSERT_NE(page, nullptr);
        // Makes sure the page is really behind another tab; otherwise the refresh below would not
        // show that hidden pages are updated.
        ASSERT_NE(sheet->m_wndTab->currentWidget(), page);
        EXPECT_EQ(page->m_Grid->font().pointSize(), 12);
        EXPECT_EQ(page->m_Grid->GetItemText(1, 1), "0.00");

        // Offset 1 is the low half of the first value, since this block has the high word first,
        // unlike the 3600 registers. 0x000055F0 is 22000 hundredths, or 220.00.
        WriteRegister(c.device, REG_3500_MINMAX + 1, 0x55F0);
        page->OnTimer(TIMER_STATUSALL_ALL);  // another page's timer changes nothing here
        EXPECT_EQ(page->m_Grid->GetItemText(1, 1), "0.00");
        page->OnTimer(TIMER_STATUSALL_MINMAX);
        EXPECT_EQ(page->m_Grid->GetItemText(1, 1), "220.00");
        ClearMinMaxBlock(c.device);
    }
    // Device 0 is not cleared by this fixture's TearDown, so the test removes its own value from
    // the global image.
    ClearMinMaxBlock(0);
}

// ---- Min Max page ------------------------------------------------------------

// Register offsets in the block at 5920 and the texts they give.
struct MinMaxValue {
    int offset;
    uint16_t high;
    uint16_t low;  // second register of a 32-bit value; unused for a 16-bit one
    // Tells voltages from temperatures: a pair is an unsigned 32-bit count of hundredths, a single
    // register a signed 16-bit count of tenths.
    bool pair;
    int row;
    int col;
    const char* text;
};

// Voltages advance two registers per row: offset 14 is the eighth value and so row 8, and the line
// voltages start again at offset 18 in column 3. Adding 40 gives the same value of the last
// interval, seven columns to the right. The extremes check the signs: 0xFFFFFFFF stays positive as
// 42949672.95, while 0xFF38 is -200 tenths, or -20.0, and 0x8000 gives -3276.8.
const MinMaxValue kValues[] = {
    {0, 0x0000, 0x55F0, true, 1, 1, "220.00"},           // present V1 average
    {14, 0x0000, 0x5BCC, true, 8, 1, "235.00"},          // present V3 minimum
    {34, 0xFFFF, 0xFFFF, true, 9, 3, "42949672.95"},     // present V3-1 maximum, unsigned
    {18, 0x0000, 0x9C40, true, 1, 3, "400.00"},          // present V1-2 average
    {37, 0xFF38, 0, false, 1, 5, "-20.0"},               // present temperature average
    {38, 0x00FA, 0, false, 2, 5, "25.0"},                // present temperature minimum
    {39, 0x0001, 0, false, 3, 5, "0.1"},                 // present temperature maximum
    {48, 0x0001, 0x0000, true, 5, 8, "655.36"},          // last V2 minimum
    {74, 0x0000, 0x0001, true, 9, 10, "0.01"},           // last V3-1 maximum
    {77, 0x0123, 0, false, 1, 12, "29.1"},               // last temperature average
    {79, 0x8000, 0, false, 3, 12, "-3276.8"},            // last temperature maximum
};

// Builds the page alone, without frame or sheet, on a device whose block is cleared before and
// after each test.
class MinMaxPage : public ::testing::Test {
protected:
    static constexpr int kDevice = 17;
    void SetUp() override { ClearMinMaxBlock(kDevice); }
    void TearDown() override { ClearMinMaxBlock(kDevice); }

    std::unique_ptr<CDlgStatusAllORVI3500_SheetMinMax> MakePage(int device) {
        auto page = std::make_unique<CDlgStatusAllORVI3500_SheetMinMax>();
        // The device must be set before OnInitDialog, which checks the index and fills the grid
        // from that device's registers.
        page->m_nDevice = device;
        page->OnInitDialog();
        return page;
    }

    static void Store(const MinMaxValue& v) {
        WriteRegister(kDevice, REG_3500_MINMAX + v.offset, v.high);
        // The second register is written only for a pair. After a temperature the next register is
        // another value: writing past offset 37 would hit the minimum at 38.
        if (v.pair) WriteRegister(kDevice, REG_3500_MINMAX + v.offset + 1, v.low);
    }

    // Lists the texts row by row, so cell (r, c) is found at r * column count + c.
    static std::vector<QString> Snapshot(const CGridCtrl* grid) {
        std::vector<QString> texts;
        for (int r = 0; r < grid->GetRowCount(); ++r)
            for (int c = 0; c < grid->GetColumnCount(); ++c) texts.push_back(grid->GetItemText(r, c));
        return texts;
    }
};

TEST_F(MinMaxPage, LayoutCaptionsAndColours) {
    auto page = MakePage(kDevice);
    const CGridCtrl* grid = page->m_Grid;
    // Nine value rows under one heading. The 13 columns are six for the present interval, a blank
    // separator and six for the last interval.
    ASSERT_EQ(grid->GetRowCount(), 10);
    ASSERT_EQ(grid->GetColumnCount(), 13);
    EXPECT_EQ(grid->GetFixedRowCount(), 1);
    EXPECT_EQ(grid->GetFixedColumnCount(), 0);
    EXPECT_FALSE(grid->GetListMode());
    EXPECT_EQ(page->m_bGridReady, 1);

    const char* const headings[13] = {"Name", "Value", "Name", "Value", "Name",  "Value", "          ",
                                      "Name", "Value", "Name", "Value", "Name", "Value"};
    for (int c = 0; c < 13; ++c) {
        EXPECT_EQ(grid->GetItemText(0, c), headings[c]) << c;
        // The format is a set of flags, so only the centring bit is tested.
        EXPECT_TRUE(grid->GetItemFormat(0, c) & DT_CENTER) << c;
    }

    struct Group {
        std::vector<uint32_t> cols;
        const char* caption;
    };
    // Column 6, the separator, belongs to no group. The temperature columns form groups of their
    // own beside the voltages.
    const Group groups[] = {{{0, 1, 2, 3}, "Present Interval :    Voltage"},
                            {{4, 5}, " : Temp"},
                            {{7, 8, 9, 10}, "Last Interval :    Voltage"},
                            {{11, 12}, " : Temp"}};
    ASSERT_EQ(grid->m_ColGroupList.size(), std::size(groups));
    for (size_t i = 0; i < std::size(groups); ++i) {
        EXPECT_EQ(grid->m_ColGroupList[i]->m_arCols, groups[i].cols) << i;
        EXPECT_EQ(grid->m_ColGroupList[i]->m_strCaption, groups[i].caption) << i;
    }

    const char* const phase[9] = {"V1 Average  ", "V1 Min", "V1 Max", "V2 Average  ", "V2 Min",
                                  "V2 Max",       "V3 Average  ", "V3 Min", "V3 Max"};
    const char* const line[9] = {"V1-2 Average  ", "V1-2 Min", "V1-2 Max", "V2-3 Average  ", "V2-3 Min",
                                 "V2-3 Max",       "V3-1 Average  ", "V3-1 Min", "V3-1 Max"};
    // The two temperature captions differ in their trailing blanks, four here and three for the
    // last interval, so they cannot share one list.
    const char* const presentTemp[9] = {"Average    ", "Min", "Max", "", "", "", "", "", ""};
    const char* const lastTemp[9] = {"Average   ", "Min", "Max", "", "", "", "", "", ""};
    for (int r = 1; r <= 9; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(grid->GetItemText(r, 0), phase[r - 1]);
        EXPECT_EQ(grid->GetItemText(r, 7), phase[r - 1]);
        EXPECT_EQ(grid->GetItemText(r, 2), line[r - 1]);
        EXPECT_EQ(grid->GetItemText(r, 9), line[r - 1]);
        EXPECT_EQ(grid->GetItemText(r, 4), presentTemp[r - 1]);
        EXPECT_EQ(grid->GetItemText(r, 11), lastTemp[r - 1]);
        EXPECT_EQ(grid->GetItemText(r, 6), r == 1 ? QString(12, QLatin1Char(' ')) : QString());
        // Temperature has only average, minimum and maximum, so its value cells stay empty from
        // row 4 down instead of showing 0.0.
        if (r > 3) {
            EXPECT_EQ(grid->GetItemText(r, 5), "");
            EXPECT_EQ(grid->GetItemText(r, 12), "");
        }
    }

    EXPECT_EQ(grid->GetFixedBkColor(), QColor(255, 201, 14));
    // Name columns have the darker shade and value columns the lighter one, blue for the present
    // interval and yellow for the last, with white between them.
    const QColor colours[13] = {{184, 218, 250}, {218, 236, 252}, {184, 218, 250}, {218, 236, 252},
                                {184, 218, 250}, {218, 236, 252}, {255, 255, 255}, {255, 236, 170},
                                {255, 243, 202}, {255, 236, 170}, {255, 243, 202}, {255, 236, 170},
                                {255, 243, 202}};
    for (int r = 0; r < 10; ++r) {
        for (int c = 0; c < 13; ++c) {
            // The heading is a fixed row and takes the fixed background colour checked above, so
            // the column colours apply from row 1.
            if (r > 0) {
                EXPECT_EQ(grid->GetItemBkColour(r, c), colours[c]) << r << "," << c;
            }
            EXPECT_TRUE(grid->GetItemState(r, c) & GVIS_READONLY) << r << "," << c;
            EXPECT_FALSE(grid->IsCellEditable(r, c)) << r << "," << c;
        }
    }
    EXPECT_EQ(grid->GetGridBkColor(), QColor(Qt::white));
    // Two-level heading: twice the auto-sized height plus 5 pixels.
    EXPECT_EQ(grid->GetRowHeight(0), 2 * grid->GetRowHeight(1) + 5);
}

TEST_F(MinMaxPage, ShowsEachIntervalValueInItsCell) {
    auto page = MakePage(kDevice);
    CGridCtrl* grid = page->m_Grid;
    // A register image of zeros shows zeros in every value cell.
    for (int r = 1; r <= 9; ++r) {
        for (int c : {1, 3, 8, 10}) EXPECT_EQ(grid->GetItemText(r, c), "0.00") << r << "," << c;
        if (r <= 3) {
            for (int c : {5, 12}) EXPECT_EQ(grid->GetItemText(r, c), "0.0") << r << "," << c;
        }
    }

    // Stored after the page was built, so the grid still shows zeros and the tick below has to
    // bring in the values.
    for (const MinMaxValue& v : kValues) Store(v);
    // Exactly the changed cells reach the view, each once.
    std::set<std::pair<int, int>> announced;
    int notifications = 0;
    QObject::connect(grid->Model(), &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                         // Counted apart from the set, because a set would hide a cell announced
                         // twice.
                         ++notifications;
                         for (int r = topLeft.row(); r <= bottomRight.row(); ++r)
                             for (int c = topLeft.column(); c <= bottomRight.column(); ++c)
                                 announced.insert({r + grid->GetFixedRowCount(), c + grid->GetFixedColumnCount()});
                     });
    std::vector<QString> before = Snapshot(grid);
    page->OnTimer(TIMER_STATUSALL_MINMAX);
    const std::vector<QString> after = Snapshot(grid);
    std::set<std::pair<int, int>> changedCells;
    for (int r = 0; r < grid->GetRowCount(); ++r)
        for (int c = 0; c < grid->GetColumnCount(); ++c)
            if (before[static_cast<size_t>(r * grid->GetColumnCount() + c)] !=
                after[static_cast<size_t>(r * grid->GetColumnCount() + c)])
                changedCells.insert({r, c});
    // Keeps the comparisons below from passing with two empty sets if the tick did nothing.
    EXPECT_FALSE(changedCells.empty());
    EXPECT_EQ(announced, changedCells);
    // One notification per changed cell: together with the equal sets, this rules out repeated and
    // combined announcements.
    EXPECT_EQ(notifications, static_cast<int>(changedCells.size()));
    for (const MinMaxValue& v : kValues)
        EXPECT_EQ(grid->GetItemText(v.row, v.col), v.text) << "offset " << v.offset;

    // The word of each interval that the page does not show changes nothing,
    // and a tick that changes nothing announces nothing.
    before = Snapshot(grid);
    // Only the counter is reset, since the expected number of notifications is zero; the set still
    // holds the cells of the first tick.
    notifications = 0;
    // Offset 36 lies between the last line voltage and the temperatures, and 76 is the same word
    // of the last interval, 40 registers on.
    WriteRegister(kDevice, REG_3500_MINMAX + 36, 0x1234);
    WriteRegister(kDevice, REG_3500_MINMAX + 76, 0x4321);
    page->OnTimer(TIMER_STATUSALL_MINMAX);
    EXPECT_EQ(Snapshot(grid), before);
    EXPECT_EQ(notifications, 0);
}

TEST_F(MinMaxPage, DeviceOutsideTheTableShowsTheFirstDevice) {
    // The fixture clears only its own device, so the block of device 0 is cleared here before and
    // after use.
    ClearMinMaxBlock(0);
    WriteRegister(0, REG_3500_MINMAX + 1, 0x55F0);
    // MAX_DEVICE is the first index past the end of the table; initialising the page turns it into
    // 0 before any register is read.
    auto page = MakePage(MAX_DEVICE);
    EXPECT_EQ(page->m_nDevice, 0);
    EXPECT_EQ(page->m_Grid->GetItemText(1, 1), "220.00");
    ClearMinMaxBlock(0);
}

}  // namespace
