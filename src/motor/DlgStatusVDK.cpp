/*
 * Shows one device's measurements and supervision states in two grids. The constructor creates the
 * controls, then has OnInitialUpdate fill in the fixed names, headings and formats. From then on a
 * timer tick runs Refresh, which reads the registers and rewrites the value and status cells by
 * fixed row number, so the name tables and the row numbers in Refresh must stay in step. A click
 * on a status cell stores the item for the device and opens the waveform view.
 */
#include "motor/DlgStatusVDK.h"

#include <QLabel>
#include <algorithm>
#include <cstdio>

#include "app/AppGlobals.h"
#include "app/MainFrameAccess.h"
#include "app/ViewKinds.h"
#include "comm/Defs.h"
#include "comm/DeviceState.h"
#include "motor/MotorPage.h"
#include "platform/GridCtrl.h"
#include "controls/CtlColor.h"
#include "platform/Formatting.h"

namespace {

const QColor kOk(0, 255, 128);
const QColor kWarning(255, 127, 39);
const QColor kAlarm(255, 0, 0);
constexpr int kRowHeight = 32;

// Entry i names grid row i + 1, and Refresh writes the values by row number. An entry that is
// moved or inserted here therefore needs the same change there, or a value appears beside the
// wrong name.
const MotorNameUnit kMeasureRows[] = {
    {"Voltage A-B", "V"},        {"Voltage B-C", "V"},        {"Voltage C-A", "V"},
    {"Voltage Imbalance", "%"},  {"Current A Phase", "A"},    {"Current B Phase", "A"},
    {"Current C Phase", "A"},    {"Current G", "A"},          {"Current Imbalance", "%"},
    {"Total Whr", "Wh"},         {"Total VARhr", "Varh"},     {"Today's Whr", "Wh"},
    {"Today's Varh", "Varh"},    {"Yesterday's Whr", "Wh"},   {"Yesterday's Varh", "Varh"},
    {"Active Power", "W"},       {"Reactive Power", "VA"},    {"Frequency", "Hz"},
    {"Power Factor", "%"},       {"Themal Capacity", "%"},    {"Load Ratio", "%"},
    {"Total Running Time", ""},  {"Running Time", ""},
};

// Entry i names grid row i + 1. The same i is what a click stores in g_nAlarmSelect, so the order
// also matters outside this grid.
const char* const kSupervisionRows[] = {
    "Drive Bearing",     "Anti Drive Bearing", "Mechanical Unbalance", "Stator Electrical",
    "V Unbalance Alarm", "I Unbalance Alarm",  "V THD Alarm",          "I THD Alarm",
    "V High Alarm",      "V Low Alarm",        "I High Alarm",         "I Low Alarm",
};

// Alarm and warning word (offsets from register 322) of rows 1 to 4.
constexpr int kWordItems[4][2] = {{0, 2}, {1, 3}, {4, 5}, {6, 7}};

QString Fixed(double v, int decimals) { return QString::fromStdString(orvi::FormatFixed(v, decimals)); }
QString Whole(long long v) { return QString::number(v); }

// Both parts are rounded down and the hours do not roll over into days: 7384 seconds give 7384 /
// 3600 = 2 and 123 % 60 = 3, shown as "2Hour 3Min".
QString HoursMinutes(uint32_t seconds) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%uHour %uMin", static_cast<unsigned>(seconds / 3600),
                  static_cast<unsigned>((seconds / 60) % 60));
    return QString::fromLatin1(buf);
}

// Text and colour change together, so a cell cannot show the word of one state on the colour of
// another. Undecided touches neither.
void SetCell(CGridCtrl* grid, int row, VdkSupervision state) {
    switch (state) {
    case VdkSupervision::Ok:
        grid->SetItemText(row, 1, QStringLiteral("OK"));
        grid->SetItemBkColour(row, 1, kOk);
        break;
    case VdkSupervision::Warning:
        grid->SetItemText(row, 1, QStringLiteral("Warning"));
        grid->SetItemBkColour(row, 1, kWarning);
        break;
    case VdkSupervision::Alarm:
        grid->SetItemText(row, 1, QStringLiteral("Alarm"));
        grid->SetItemBkColour(row, 1, kAlarm);
        break;
    case VdkSupervision::Undecided:
        break;
    }
}

}  // namespace

CDlgStatusVDK::CDlgStatusVDK(QWidget* parent) : CMotorTimedView(VIEW_STATUS_VDK, TIMER_STATUS_VDK, STATUS_VDK_PERIOD_MS, parent) {
    setObjectName("CDlgStatusVDK");
    setFont(QFont(QStringLiteral("Fixedsys")));
    WhitePageCtlColor(this);
    m_GridMeasure = new CGridCtrl(this);
    m_GridMeasure->setObjectName("IDC_GRID_1120");
    m_GridSupervision = new CGridCtrl(this);
    m_GridSupervision->setObjectName("IDC_GRID_1054");
    m_FontSource = new QLabel(this);
    m_FontSource->setObjectName("IDC_STATIC_1121");
    m_FontSource->setEnabled(false);
    m_FontSource->hide();
    connect(m_GridSupervision, &CGridCtrl::cellClicked, this, &CDlgStatusVDK::OnSupervisionClick);
    // Starting the timer before the grids are built does no harm: a tick is delivered by the event
    // loop, not in the middle of this constructor.
    m_timer.start();
    OnInitialUpdate();
}

void CDlgStatusVDK::OnInitialUpdate() {
    const QFont font = m_FontSource->font();
    CGridCtrl* g = m_GridMeasure;
    g->setFont(font);
    g->SetRowCount(24);
    g->SetColumnCount(3);
    g->SetFixedRowCount(1);
    g->SetListMode(true);
    g->SetGridBkColor(Qt::white);
    g->BeginUpdate();
    const char* headers[] = {"Name", "Value", "Unit"};
    const int widths[] = {50, 120, 80};
    for (int c = 0; c < 3; ++c) {
        g->SetItemText(0, c, QString::fromLatin1(headers[c]));
        g->SetItemFormat(0, c, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        g->SetColumnWidth(c, widths[c]);
        g->SetItemState(0, c, g->GetItemState(0, c) | GVIS_READONLY);
    }
    for (int r = 1; r < 24; ++r) {
        g->SetRowHeight(r, kRowHeight);
        // The names start at row 1 because row 0 holds the headings; the size check keeps a row
        // beyond the table from reading past its end.
        if (r - 1 < static_cast<int>(std::size(kMeasureRows))) SetNameUnitRow(g, r, kMeasureRows[r - 1]);
        g->SetItemFormat(r, 1, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
        g->SetItemState(r, 0, g->GetItemState(r, 0) | GVIS_READONLY);
        g->SetItemState(r, 2, g->GetItemState(r, 2) | GVIS_READONLY);
    }
    g->SetRowHeight(0, kRowHeight);
    g->EndUpdate();
    g->AutoSize();
    // The heights are set once more after AutoSize, so the rows end at kRowHeight whatever height
    // AutoSize chose for them.
    for (int r = 0; r < 24; ++r) g->SetRowHeight(r, kRowHeight);

    CGridCtrl* s = m_GridSupervision;
    s->setFont(font);
    s->SetRowCount(13);
    s->SetColumnCount(2);
    s->SetFixedRowCount(1);
    s->SetListMode(false);
    s->BeginUpdate();
    s->SetItemText(0, 0, QStringLiteral("Name"));
    s->SetItemText(0, 1, QStringLiteral("Status"));
    s->SetColumnWidth(0, 50);
    s->SetColumnWidth(1, 120);
    for (int c = 0; c < 2; ++c) s->SetItemFormat(0, c, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    for (int r = 1; r < 13; ++r) {
        s->SetItemText(r, 0, QString::fromLatin1(kSupervisionRows[r - 1]));
        s->SetItemFormat(r, 1, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    s->EndUpdate();
    s->AutoSize();
    for (int r = 0; r < 13; ++r) s->SetRowHeight(r, kRowHeight);

    // The flag must be set before ArrangeControls, which leaves the column widths alone while it
    // is 0. Refresh is held back by the same flag.
    m_bInitialised = 1;
    ArrangeControls(width(), height());
}

void CDlgStatusVDK::OnTimer(int id) {
    if (id == TIMER_STATUS_VDK) Refresh();
}

void CDlgStatusVDK::Refresh() {
    // Without a valid device, or before the grids are built, the cells keep what they show.
    if (m_nDevice < 0 || m_nDevice >= MAX_DEVICE || !m_bInitialised) return;
    m_Status = ReadRecord(SwapMotorStatusRecord, m_nDevice, REG_MOTOR_STATUS);
    const MotorStatusRecord& st = m_Status;

    CGridCtrl* g = m_GridMeasure;
    g->BeginUpdate();
    const double first[] = {st.voltageAB, st.voltageBC, st.voltageCA, st.voltageImbalance, st.currentA,
                            st.currentB,  st.currentC,  st.leakageCurrent, st.currentImbalance};
    // These nine values fill rows 1 to 9 in the order of the array, which has to match the first
    // nine entries of kMeasureRows.
    for (int i = 0; i < 9; ++i) g->SetItemText(i + 1, 1, Fixed(first[i], 1));
    // Energy counters are unsigned 32-bit values: shown whole, unscaled.
    const uint32_t energies[] = {st.totalWhr, st.totalVarhr, st.todayWhr, st.todayVarh, st.prevDayWhr, st.prevDayVarh};
    // The six counters follow in rows 10 to 15. Whole takes a long long, so a counter above
    // 2147483647 does not turn negative.
    for (int i = 0; i < 6; ++i) g->SetItemText(10 + i, 1, Whole(energies[i]));
    g->SetItemText(16, 1, Fixed(st.activePower, 1));
    g->SetItemText(17, 1, Fixed(st.reactivePower, 1));
    g->SetItemText(18, 1, Fixed(st.frequency, 1));
    g->SetItemText(19, 1, Fixed(st.powerFactor, 2));
    g->SetItemText(20, 1, Whole(st.thermalCapacity));
    g->SetItemText(21, 1, Whole(st.loadRatio));
    g->SetItemText(22, 1, HoursMinutes(st.totalRunningTime));
    g->SetItemText(23, 1, HoursMinutes(st.runningTime));
    g->EndUpdate();
    g->Refresh();

    m_Supervision = CopyBlock<16>(m_nDevice, REG_VDK_SUPERVISION);
    CGridCtrl* s = m_GridSupervision;
    s->BeginUpdate();
    // kWordItems gives the positions of the alarm and warning word. Row 3, for example, uses words
    // 4 and 5, registers 326 and 327. An alarm word of 1 wins over whatever the warning word
    // holds, while an alarm word of 2 decides nothing and the cell stays as it was.
    for (int i = 0; i < 4; ++i)
        SetCell(s, i + 1, VdkWordState(m_Supervision[kWordItems[i][0]], m_Supervision[kWordItems[i][1]]));
    // Words 8 to 15 are single flags for rows 5 to 12: row 5 reads word 8, register 330. A flag
    // other than 0 counts as an alarm.
    for (int i = 0; i < 8; ++i) SetCell(s, 5 + i, VdkFlagState(m_Supervision[8 + i]));
    s->EndUpdate();
    s->Refresh();
}

void CDlgStatusVDK::OnSupervisionClick(int row, int col) {
    // Row 0 is the heading and column 0 the name, so clicks there are ignored.
    if (col != 1 || row < 1 || row >= m_GridSupervision->GetRowCount()) return;
    if (m_nDevice < 0 || m_nDevice >= MAX_DEVICE) return;
    // The item is stored zero-based: a click on row 5, "V Unbalance Alarm", stores 4. Item and
    // device are both set before OpenView, so that the view finds them when it opens.
    g_nAlarmSelect[m_nDevice] = row - 1;
    // The alarm-waveform search of this device shows the item (an open one notices
    // the new item by itself).
    g_nSelectDevice = m_nDevice;
    // OpenView is given the device number plus one, whereas the globals above take the zero-based
    // number.
    if (MainFrameAccess* frame = TheMainFrame()) frame->OpenView(VIEW_WAVE_VDK, m_nDevice + 1);
}

// The measurements get the left half of the view and the supervision grid the right; the grids
// keep their top edges and reach down to the bottom. With cx = 1000 and left = 10 the left grid is
// 490 wide with columns of 245, 147 and 98, and the right one 500 wide with columns of 350 and
// 150.
void CDlgStatusVDK::ArrangeControls(int cx, int cy) {
    const int half = cx / 2;
    const int left = m_GridMeasure->x();
    const int top = m_GridMeasure->y();
    m_GridMeasure->setGeometry(left, top, std::max(0, half - left), std::max(0, cy - top));
    const int top2 = m_GridSupervision->y();
    m_GridSupervision->setGeometry(half, top2, std::max(0, cx - half), std::max(0, cy - top2));
    if (!m_bInitialised) return;
    const int w1 = std::max(0, half - left);
    const int a = w1 * 50 / 100;
    const int b = w1 * 30 / 100;
    m_GridMeasure->SetColumnWidth(0, a);
    m_GridMeasure->SetColumnWidth(1, b);
    // The last column takes the remainder, so rounding in the percentages leaves no gap and no
    // overhang.
    m_GridMeasure->SetColumnWidth(2, w1 - a - b);
    const int w2 = std::max(0, cx - half);
    const int c = w2 * 70 / 100;
    m_GridSupervision->SetColumnWidth(0, c);
    m_GridSupervision->SetColumnWidth(1, w2 - c);
}
