/*
 * Draws a device's motor status and physical records into seven grids and colours the active
 * states. OnInitDialog builds the grids, records the column widths to keep, draws once and starts
 * the timer, whose ticks run Refresh. Refresh copies the records into m_Status and m_Physical,
 * writes texts and colours from them, and calls ArrangeGrids when a grid has become too narrow.
 * LayoutControls stores the page size and arranges as well, so OnInitDialog has to come first:
 * ArrangeGrids looks up each grid in m_reserved with at(), which throws for one that is not
 * recorded.
 */
#include "motor/DlgStatusSheetMain.h"

#include <QScrollArea>
#include <QStyle>
#include <QTableView>
#include <algorithm>

#include <initializer_list>
#include <numeric>
#include <span>

#include "app/MainFrameAccess.h"
#include "comm/DeviceState.h"
#include "motor/MotorStatusTexts.h"
#include "platform/GridCtrl.h"
#include "records/SettingText.h"
#include "controls/CtlColor.h"
#include "platform/Formatting.h"

namespace {

const QColor& AMBER = MOTOR_FIXED_AMBER;
const QColor& LIGHT_BLUE = MOTOR_NAME_BLUE;
const QColor GREEN(0, 255, 0);
const QColor YELLOW(255, 255, 0);
const QColor RED(255, 0, 0);
const QColor WHITE(255, 255, 255);

// The order is tied to Refresh, which writes by row number: entry i is grid row i + 1, so "Leakage
// Avg" at index 9 is row 10. Moving an entry here means moving its value there.
const MotorNameUnit kMeasureRows[] = {
    {"Voltage A-B", "V"},     {"Voltage B-C", "V"},     {"Voltage C-A", "V"},
    {"Voltage Imbalance", "%"}, {"Current A Phase", "A"}, {"Current B Phase", "A"},
    {"Current C Phase", "A"}, {"Current Imbalance   ", "%"}, {"Leakage Current", "mA"},
    {"Leakage Avg", "mA"},    {"Leakage Min", "mA"},    {"Leakage Max", "mA"},
};

// Bound to fixed rows in the same way: the four measured powers come first, then two percentages,
// two running times and, from row 9 on, the six energies in the order of the energies array in
// Refresh.
const MotorNameUnit kPowerRows[] = {
    {"Active Power", "W"},   {"Reactive Power", "VA"},   {"Frequency", "Hz"},   {"Power Factor", "%"},
    {"Themal Capacity", "%"}, {"Load Ratio", "%"},        {"Total Running Time", ""}, {"Running Time", ""},
    {"Total Whr", "KWh"},    {"Total VARhr", "KVarh"},   {"Today Whr", "KWh"},  {"Today Varh", "KVarh"},
    {"Prev Day Whr", "KWh"}, {"Prev Day Varh", "KVarh"},
};

// A cell of a two-column status grid.
struct Cell {
    int row;
    int col;
};

// Mode m: rows 1-4 of column 0 for 0..3, of column 1 for 4..7.
constexpr Cell kModeCells[8] = {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 1}};
// Device status flags by bit: "Error", "Busy", "In Check", "Warning", -, -, "Data Available", "Alarm".
constexpr Cell kFlagCells[8] = {{2, 1}, {2, 0}, {3, 0}, {3, 1}, {-1, -1}, {-1, -1}, {1, 0}, {1, 1}};
// Motor state cells: "No Data", "OK", "Watch Line", "Watch Load", "Electrical Fault", "Mechanical Fault".
constexpr Cell kStateCells[6] = {{1, 0}, {2, 0}, {3, 0}, {1, 1}, {2, 1}, {3, 1}};
// Kept out of kStateCells because this cell follows its own field of the physical record and can
// be lit together with any motor state.
constexpr Cell kExistingFaultCell{4, 0};

QString Fixed2(double v) { return QString::fromStdString(orvi::FormatFixed(v, 2)); }
QString Int(int64_t v) { return QString::fromStdString(orvi::IntText(v)); }
QString Str(const std::string& s) { return QString::fromStdString(s); }

// Adds the read-only bit to the state a cell already has, so its other state bits survive. It
// covers the rows and columns that exist at the call, so the grid needs its final size first.
void SetReadOnlyAll(CGridCtrl* grid) {
    for (int r = 0; r < grid->GetRowCount(); ++r)
        for (int c = 0; c < grid->GetColumnCount(); ++c)
            grid->SetItemState(r, c, grid->GetItemState(r, c) | GVIS_READONLY);
}

int ColumnSum(const CGridCtrl* grid) {
    int w = 0;
    for (int c = 0; c < grid->GetColumnCount(); ++c) w += grid->GetColumnWidth(c);
    return w;
}

// Builds a Name, Value, Unit grid with one row per entry below the heading; 12 entries give 13
// rows. The widener is a sample number as long as the widest value expected: it sits in the first
// value cell while AutoSize measures, and stays there until Refresh writes a real value over it.
void SetupValueGrid(CGridCtrl* grid, std::span<const MotorNameUnit> rows, const char* widener) {
    const int count = static_cast<int>(rows.size()) + 1;
    SetupMotorGrid(grid, {count, true, AMBER, true, 30}, {{"Name", 50}, {"Value", 120}, {"Unit", 80}});
    grid->BeginUpdate();
    int r = 1;
    for (const MotorNameUnit& nu : rows) {
        SetNameUnitRow(grid, r, nu);
        grid->SetItemBkColour(r, 0, LIGHT_BLUE);
        grid->SetItemFormat(r, 1, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
        ++r;
    }
    SetReadOnlyAll(grid);
    grid->SetItemText(1, 1, QString::fromLatin1(widener));
    grid->EndUpdate();
    grid->AutoSize();
}

// A two-column status grid: title in the heading row, texts in rows 1.. of the
// two columns; columns and rows as large as the texts need.
void SetupStatusGrid(CGridCtrl* grid, int rows, const char* title, std::initializer_list<const char*> col0,
                     std::initializer_list<const char*> col1) {
    grid->SetGridBkColor(Qt::white);
    // The count includes the heading row, so it must be at least one more than the longer of the
    // two text lists; four texts in a column need 5.
    grid->SetRowCount(rows);
    grid->SetColumnCount(2);
    grid->SetFixedRowCount(1);
    grid->SetListMode(false);
    grid->SetFixedBkColor(LIGHT_BLUE);
    grid->BeginUpdate();
    int r = 1;
    for (const char* t : col0) grid->SetItemText(r++, 0, QString::fromLatin1(t));
    r = 1;
    for (const char* t : col1) grid->SetItemText(r++, 1, QString::fromLatin1(t));
    grid->SetItemText(0, 0, QString::fromLatin1(title));
    grid->SetItemBkColour(0, 0, AMBER);
    grid->SetItemBkColour(0, 1, AMBER);
    SetReadOnlyAll(grid);
    grid->EndUpdate();
    grid->AutoSize();
}

// Gives every grid of the list each column's widest width among them, so that
// their columns line up when they stand one above the other.
void AlignColumns(std::initializer_list<CGridCtrl*> grids) {
    // The first grid's column count is used for all of them, so the list must not be empty and its
    // grids need the same number of columns. Name columns of 150 and 170 pixels both become 170.
    const int columns = (*grids.begin())->GetColumnCount();
    for (int c = 0; c < columns; ++c) {
        int widest = 0;
        for (const CGridCtrl* g : grids) widest = std::max(widest, g->GetColumnWidth(c));
        for (CGridCtrl* g : grids) g->SetColumnWidth(c, widest);
    }
}

// A grid's frame and the few pixels kept free right of its last column.
int Border(const CGridCtrl* grid) { return 2 * grid->View()->frameWidth() + 3; }

// A column of the page: grids one above the other from the top, all as wide as
// the widest of them needs; with fillDown the last reaches down to the page's
// bottom.
struct PageColumn {
    std::vector<CGridCtrl*> grids;
    bool fillDown = false;
};

// A negative row marks a state that has no cell, as for bits 4 and 5 in kFlagCells. Skipping it
// here lets callers run through a whole table without testing each entry.
void Colour(CGridCtrl* grid, Cell cell, const QColor& colour) {
    if (cell.row >= 0) grid->SetItemBkColour(cell.row, cell.col, colour);
}

}  // namespace

CMotorPage* CreateCurrentStatusPage(QWidget* parent) { return new CDlgStatusSheetMain(parent); }

CDlgStatusSheetMain::CDlgStatusSheetMain(QWidget* parent) : CMotorPage(parent) {
    setObjectName("CDlgStatusSheetMain");
    WhitePageCtlColor(this);
    m_scroller = new QScrollArea(this);
    m_scroller->setObjectName("StatusScroller");
    m_scroller->setFrameShape(QFrame::NoFrame);
    m_content = new QWidget;
    WhitePageCtlColor(m_content);
    // The scroll area takes ownership of the content widget. It is not told to resize its widget,
    // so the content keeps the size that ArrangeGrids gives it, and scroll bars appear once that
    // exceeds the viewport.
    m_scroller->setWidget(m_content);
    WhitePageCtlColor(m_scroller->viewport());
    struct Def {
        CGridCtrl** member;
        const char* name;
    };
    for (const Def& d : {Def{&m_gridMeasure, "IDC_GRID_1128"}, Def{&m_gridPower, "IDC_GRID_1129"},
                         Def{&m_gridMode, "IDC_GRID_1138"}, Def{&m_gridDeviceStatus, "IDC_GRID_1130"},
                         Def{&m_gridMotorState, "IDC_GRID_1131"}, Def{&m_gridLeakage, "IDC_GRID_1133"},
                         Def{&m_gridInfo, "IDC_GRID_1132"}}) {
        *d.member = new CGridCtrl(m_content);
        (*d.member)->setObjectName(d.name);
    }
    // Only the period is set here; the timer starts at the end of OnInitDialog, when the grids
    // have their rows.
    m_timer.setInterval(CURRENT_STATUS_PERIOD_MS);
    connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(TIMER_CURRENT_STATUS); });
}

void CDlgStatusSheetMain::OnInitDialog() {
    const int points = MainFrameFontSize() + 2;
    // The font comes before any text is measured, because the AutoSize calls below and the widths
    // recorded from them depend on it.
    for (CGridCtrl* g : {m_gridMeasure, m_gridPower, m_gridMode, m_gridDeviceStatus, m_gridMotorState,
                         m_gridLeakage, m_gridInfo})
        g->SetFontSize(points);

    SetupValueGrid(m_gridMeasure, kMeasureRows,
                   "00000000.00  ");
    SetupValueGrid(m_gridPower, kPowerRows,
                   "000000000.00");

    SetupStatusGrid(m_gridMode, 5, "MODE", {"Idle", "Check", "Learn", "Improve"},
                    {"Monitor", "Update", "Need Calibration", "Need Commissioning"});
    SetupStatusGrid(m_gridDeviceStatus, 4, "Device Status", {"Data Available", "Busy", "In Check"},
                    {"Alarm", "Error", "Warning"});
    SetupStatusGrid(m_gridMotorState, 5, "MOTOR Status", {"No Data", "OK", "Watch Line", "Existing Fault"},
                    {"Watch Load", "Electrical Fault", "Mechanical Fault", ""});
    SetupStatusGrid(m_gridLeakage, 2, "Leakage Alarm", {"OK"}, {"Alarm"});
    // The measurement and power grids share a page column in the narrower layouts, and the four
    // state grids do in all of them, so each group gets common column widths before these are
    // recorded.
    AlignColumns({m_gridMeasure, m_gridPower});
    AlignColumns({m_gridMode, m_gridDeviceStatus, m_gridMotorState, m_gridLeakage});

    m_gridInfo->SetGridBkColor(Qt::white);
    m_gridInfo->SetRowCount(7);
    m_gridInfo->SetColumnCount(1);
    m_gridInfo->SetFixedRowCount(1);
    m_gridInfo->SetListMode(true);
    m_gridInfo->SetFixedBkColor(AMBER);
    m_gridInfo->BeginUpdate();
    m_gridInfo->SetColumnWidth(0, 268);
    m_gridInfo->SetItemText(0, 0, QStringLiteral("Information"));
    // Texts to show until a valid device is drawn; Refresh replaces all six rows. Index r - 1
    // belongs to row r because row 0 is the heading.
    const char* initial[] = {"orvi5200 6A LV Type", "Firmware version : 0.00", "Diagnosis Version : Basic-Line 3.0.3",
                             "Modbus Slave Mode",   "Motor Status ON",         "MacAddress"};
    for (int r = 1; r <= 6; ++r) m_gridInfo->SetItemText(r, 0, QString::fromLatin1(initial[r - 1]));
    for (int r = 0; r <= 5; ++r) m_gridInfo->SetRowHeight(r, 30);
    SetReadOnlyAll(m_gridInfo);
    m_gridInfo->EndUpdate();
    m_gridInfo->AutoSize();

    for (CGridCtrl* g : {m_gridMode, m_gridDeviceStatus, m_gridMotorState, m_gridLeakage}) g->SetEditable(false);
    for (const CGridCtrl* g : {m_gridMeasure, m_gridPower, m_gridMode, m_gridDeviceStatus, m_gridMotorState,
                               m_gridLeakage, m_gridInfo}) {
        // Recorded after the columns are aligned and before the first Refresh, while the sample
        // numbers still stand in the value cells. These widths are therefore a lower limit with
        // room for long values, and the columns do not shrink and grow as the readings change.
        std::vector<int>& widths = m_reserved[g];
        for (int c = 0; c < g->GetColumnCount(); ++c) widths.push_back(g->GetColumnWidth(c));
    }

    // Refresh returns at once while this is 0, so it has to be set before the first draw.
    m_bInitialised = 1;
    Refresh();
    m_timer.start();
}

void CDlgStatusSheetMain::OnTimer(int id) {
    if (id == TIMER_CURRENT_STATUS) Refresh();
}

void CDlgStatusSheetMain::Refresh() {
    // Without a valid device number or before the grids are built, nothing is read: the records
    // and the cells keep what they had.
    if (m_nDevice < 0 || m_nDevice >= MAX_DEVICE || !m_bInitialised) return;
    m_Status = ReadRecord(SwapMotorStatusRecord, m_nDevice, REG_MOTOR_STATUS);
    m_Physical = ReadRecord(SwapMotorPhysicalRecord, m_nDevice, REG_MOTOR_PHYSICAL);
    const auto mac = CopyBlock<70>(m_nDevice, 1548);
    // The block starts at register 114, so register 121, which selects the Modbus text below, is
    // element 7 of the copy.
    const auto com = CopyBlock<18>(m_nDevice, 114);
    const MotorStatusRecord& s = m_Status;

    m_gridMeasure->BeginUpdate();
    // The first nine measurement rows in table order. Leakage current is multiplied by 1000 to
    // match its mA unit, so 0.025 is shown as 25.00; the average, minimum and maximum after it are
    // integers and are written unscaled.
    const double measures[] = {s.voltageAB, s.voltageBC, s.voltageCA, s.voltageImbalance, s.currentA,
                               s.currentB,  s.currentC,  s.currentImbalance, s.leakageCurrent * 1000.0};
    for (int i = 0; i < 9; ++i) m_gridMeasure->SetItemText(i + 1, 1, Fixed2(measures[i]));
    m_gridMeasure->SetItemText(10, 1, Int(s.leakageAvg));
    m_gridMeasure->SetItemText(11, 1, Int(s.leakageMin));
    m_gridMeasure->SetItemText(12, 1, Int(s.leakageMax));
    m_gridMeasure->EndUpdate();

    m_gridPower->BeginUpdate();
    const double powers[] = {s.activePower, s.reactivePower, s.frequency, s.powerFactor};
    for (int i = 0; i < 4; ++i) m_gridPower->SetItemText(i + 1, 1, Fixed2(powers[i]));
    m_gridPower->SetItemText(5, 1, Int(s.thermalCapacity));
    m_gridPower->SetItemText(6, 1, Int(s.loadRatio));
    m_gridPower->SetItemText(7, 1, Str(MotorRunningTimeText(s.totalRunningTime)));
    m_gridPower->SetItemText(8, 1, Str(MotorRunningTimeText(s.runningTime)));
    const uint32_t energies[] = {s.totalWhr, s.totalVarhr, s.todayWhr, s.todayVarh, s.prevDayWhr, s.prevDayVarh};
    for (int i = 0; i < 6; ++i) m_gridPower->SetItemText(9 + i, 1, Str(MotorKiloText(energies[i])));
    m_gridPower->EndUpdate();

    const uint16_t state = m_Physical.deviceState;
    const int mode = MotorOperatingMode(state);
    m_gridMode->BeginUpdate();
    // Every cell is painted on each pass, which also clears the previous mode. Mode 5 turns row 2
    // of column 1, "Update", green; a mode outside 0 to 7 leaves all eight white.
    for (int m = 0; m < 8; ++m) Colour(m_gridMode, kModeCells[m], m == mode ? GREEN : WHITE);
    m_gridMode->EndUpdate();

    const int motor = MotorStateCode(state);
    m_gridMotorState->BeginUpdate();
    // All six cells go white first, so the switch only has to light what applies. Code 6 means
    // both faults and lights two cells; a code without a case leaves them all white.
    for (const Cell& c : kStateCells) Colour(m_gridMotorState, c, WHITE);
    switch (motor) {
    case 0: Colour(m_gridMotorState, kStateCells[0], GREEN); break;
    case 1: Colour(m_gridMotorState, kStateCells[1], GREEN); break;
    case 2: Colour(m_gridMotorState, kStateCells[2], YELLOW); break;
    case 3: Colour(m_gridMotorState, kStateCells[3], YELLOW); break;
    case 4: Colour(m_gridMotorState, kStateCells[4], RED); break;
    case 5: Colour(m_gridMotorState, kStateCells[5], RED); break;
    case 6:
        Colour(m_gridMotorState, kStateCells[4], RED);
        Colour(m_gridMotorState, kStateCells[5], RED);
        break;
    default: break;
    }
    Colour(m_gridMotorState, kExistingFaultCell, m_Physical.existingFault != 0 ? YELLOW : WHITE);
    m_gridMotorState->EndUpdate();

    const int flags = MotorStatusFlags(state);
    m_gridDeviceStatus->BeginUpdate();
    // The flags are independent, so several cells can be green at once. A value of 0x41 has bits 0
    // and 6 set and lights "Error" and "Data Available".
    for (int bit = 0; bit < 8; ++bit) Colour(m_gridDeviceStatus, kFlagCells[bit], (flags >> bit) & 1 ? GREEN : WHITE);
    m_gridDeviceStatus->EndUpdate();

    m_gridLeakage->BeginUpdate();
    const bool leakAlarm = s.leakageAlarm != 0;
    // Exactly one of the two cells is lit: green for no alarm, red for any nonzero alarm value.
    Colour(m_gridLeakage, {1, 0}, leakAlarm ? WHITE : GREEN);
    Colour(m_gridLeakage, {1, 1}, leakAlarm ? RED : WHITE);
    m_gridLeakage->EndUpdate();

    m_gridInfo->BeginUpdate();
    m_gridInfo->SetItemText(1, 0, Str(MotorModelRatingText(s, m_Physical)));
    m_gridInfo->SetItemText(2, 0, Str(MotorFirmwareText(s.firmwareVersion)));
    m_gridInfo->SetItemText(3, 0, Str(MotorDiagnosisVersionText(m_Physical)));
    m_gridInfo->SetItemText(4, 0, Str(MotorModbusRoleText(com[121 - 114])));
    m_gridInfo->SetItemText(5, 0, Str(MotorRunText(s.motorStatus)));
    m_gridInfo->SetItemText(6, 0, Str(MotorMacText(mac[0], mac[1], mac[2])));
    m_gridInfo->EndUpdate();

    // A text wider than its column (a longer version line, a larger value) widens
    // the column; the grids then take the room that needs.
    bool grown = false;
    for (CGridCtrl* g : {m_gridMeasure, m_gridPower, m_gridMode, m_gridDeviceStatus, m_gridMotorState,
                         m_gridLeakage, m_gridInfo}) {
        // Compares what the columns now take, with the border, to the grid's present width.
        // Columns of 170, 120 and 80 pixels with a frame of 1 need 375. One grid that is too
        // narrow is enough, as a wider grid can shift its neighbours or change the layout.
        grown = grown || ColumnSum(g) + Border(g) > g->width();
        g->update();
    }
    // The height is -1 until the first LayoutControls, and before that there is no page size to
    // arrange in.
    if (grown && m_height >= 0) ArrangeGrids();
}

void CDlgStatusSheetMain::LayoutControls(int h, int width) {
    m_height = h;
    m_width = width;
    ArrangeGrids();
}

void CDlgStatusSheetMain::ArrangeGrids() {
    // Each grid shows all its rows and columns without scroll bars: a column is
    // as wide as was kept for it, or as its widest text when that is wider.
    auto columnWidths = [this](const CGridCtrl* g) {
        // Starts from a copy, so a long text widens the column only while it is shown and the
        // recorded minimum stays as it was.
        std::vector<int> widths = m_reserved.at(g);
        for (int c = 0; c < static_cast<int>(widths.size()); ++c)
            widths[c] = std::max(widths[c], g->ColumnTextWidth(c));
        return widths;
    };
    auto neededWidth = [&](const CGridCtrl* g) {
        const std::vector<int> widths = columnWidths(g);
        return std::accumulate(widths.begin(), widths.end(), 0) + Border(g);
    };
    auto columnWidth = [&](const PageColumn& column) {
        int w = 0;
        for (const CGridCtrl* g : column.grids) w = std::max(w, neededWidth(g));
        return w;
    };

    const std::vector<std::vector<PageColumn>> layouts = {
        // Side by side: values and information, energies and times, states.
        {{{m_gridMeasure, m_gridInfo}, true}, {{m_gridPower}, true},
         {{m_gridMode, m_gridDeviceStatus, m_gridMotorState, m_gridLeakage}}},
        // Values and energies in one column, states and information in the other.
        {{{m_gridMeasure, m_gridPower}}, {{m_gridMode, m_gridDeviceStatus, m_gridMotorState, m_gridLeakage, m_gridInfo}}},
        // All in one column.
        {{{m_gridMeasure, m_gridPower, m_gridMode, m_gridDeviceStatus, m_gridMotorState, m_gridLeakage, m_gridInfo}}},
    };
    // The first that fits: in the page, or in its width beside the scroll bar that
    // shows when the page is too low for it.
    const int bar = m_scroller->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_scroller);
    // The single column is the fallback when no layout fits, even if it is wider than the page
    // itself.
    const std::vector<PageColumn>* chosen = &layouts.back();
    for (const std::vector<PageColumn>& layout : layouts) {
        int total = 0;
        int tallest = 0;
        for (const PageColumn& column : layout) {
            total += columnWidth(column);
            int h = 0;
            for (const CGridCtrl* g : column.grids) h += GridContentSize(g).height();
            tallest = std::max(tallest, h);
        }
        // A layout taller than the page loses the width of the vertical bar. With a page of 1000
        // by 700, a bar of 16 and a tallest column of 760, the total may be at most 984. The
        // layouts run from widest to narrowest, so the first hit uses the width best.
        if (total <= m_width - (tallest > m_height ? bar : 0)) {
            chosen = &layout;
            break;
        }
    }

    int x = 0;
    int bottom = 0;
    for (const PageColumn& column : *chosen) {
        const int w = columnWidth(column);
        int y = 0;
        for (size_t i = 0; i < column.grids.size(); ++i) {
            CGridCtrl* g = column.grids[i];
            // The room a narrower grid gets beside a wider one goes to its last column.
            std::vector<int> widths = columnWidths(g);
            // Column widths plus border then add up to exactly w. A grid that needs 260 in a page
            // column of 300 gets 40 more in its last column, which leaves no empty strip at its
            // right.
            widths.back() += w - neededWidth(g);
            for (int c = 0; c < static_cast<int>(widths.size()); ++c) g->SetColumnWidth(c, widths[c]);
            int gh = GridContentSize(g).height();
            // Only the last grid of the column stretches, and it never gets less than its rows
            // need. With 400 pixels used above it on a page of 700 it becomes at least 300 tall;
            // on a lower page it keeps its height and the page scrolls.
            if (column.fillDown && i + 1 == column.grids.size()) gh = std::max(gh, m_height - y);
            g->setGeometry(x, y, w, gh);
            y += gh;
        }
        x += w;
        bottom = std::max(bottom, y);
    }
    m_scroller->setGeometry(0, 0, m_width, m_height);
    // x is now the sum of the column widths and bottom the end of the tallest column. The scroll
    // range comes from this size, so grids beyond it could not be reached.
    m_content->resize(x, bottom);
}
