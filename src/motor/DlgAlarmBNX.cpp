/*
 * Shows the condition bits of a motor as red or green lamps in grids, beside a grid of four
 * currents and one for an extended error code. Construction creates the grids, writes their fixed
 * labels, then does a first refresh and layout and starts the timer. On each tick Refresh reads
 * two register records of the current device, recolours the lamps and rewrites the value texts. It
 * calls ArrangeControls only when the new texts changed the width of the value grids. A label's
 * position in its table decides which bit its lamp shows, so tables and bit order must change
 * together.
 */
#include "motor/DlgAlarmBNX.h"


#include <algorithm>
#include <array>
#include <cstdio>

#include <QFontMetrics>

#include "app/MainFrameAccess.h"
#include "app/ViewKinds.h"
#include "comm/Defs.h"
#include "platform/GridCtrl.h"
#include "controls/CtlColor.h"
#include "platform/Formatting.h"

namespace {

const QColor kLampSet(255, 0, 0);
const QColor kLampClear(34, 177, 76);
const QColor kFixed(184, 218, 250);
const QColor kHeader(255, 201, 14);
constexpr int kRowHeight = 30;

// The index is the bit number in errorCondition; bit k is shown in row k + 1, below the title row.
const std::array<const char*, 14> kErrorLabels{
    "Memory Alloc Error", "Unexpected Error",     "Zero Division Error", "Flash Write Error",
    "Illegal Sqrt Error", "Initialsation Error",  "No Data Error",       "Data CQ Error",
    "Parameter Error",    "Flash Fail Error",     "Cluster Update Error", "Recovery Error",
    "Stability Error",    "Voltage range Error",
};

// The index is the bit number in alarmCondition. Entries 0..16 fill m_GridAlarm and 17..25 fill
// m_GridAlarm2; OnInitialUpdate and Refresh both hold that split as plain numbers and must agree.
const std::array<const char*, 26> kAlarmLabels{
    "V Balance",    "I Balance",    "V0 Rms High",  "V1 Rms High",      "V2 Rms High",   "V0 Rms Low",
    "V1 Rms Low",   "V2 Rms Low",   "I0 Rms High",  "I1 Rms High",      "I2 Rms High",   "Mnot Running",
    "Mcon Fault",   "Line Fault",   "Power Fault",  "Unstbl Line",      "General Alarm", "Phase Order",
    "Phase Error",  "Phase Angle",  "Curr Phase Error", "Data CQ Error", "Range Error",  "Frequency Range",
    "Frequnecy Tol", "Noisy Data",
};

const std::array<const char*, 5> kWarningLabels{
    "Frequncy Range", "Residual", "Data Length", "Phase Length", "Unstable System",
};

// The first nine labels follow kFaultRowBits, not the bit order: row 7, the voltage reverse phase,
// shows bit 8. The last six belong to bits 0..5 of the separate phaseLoss word.
const std::array<const char*, 15> kFaultLabels{
    "Over Current",         "Stall",                 "Under Current",        "Jam",
    "Unbalance",            "Current Reverse Phase", "Voltage Reverse Phase", "Ground Fault",
    "Phase Loss",           "Current Phase A Loss",  "Current Phase B Loss", "Current Phase C Loss",
    "Voltage Phase A Loss", "Voltage Phase B Loss",  "Voltage Phase C Loss",
};

// Fault bit shown in rows 1 to 9 of the fault grid.
constexpr std::array<int, 9> kFaultRowBits{0, 1, 2, 3, 4, 5, 8, 7, 6};
// The same bit as the last entry of kFaultRowBits; it also gates the six per-phase lamps in rows
// 10..15.
constexpr int kPhaseLossFaultBit = 6;

bool Bit(uint32_t word, int bit) { return ((word >> bit) & 1u) != 0; }

void SetLamp(CGridCtrl* grid, int row, bool set) { grid->SetItemBkColour(row, 0, set ? kLampSet : kLampClear); }

// One fixed row, white, light-blue fixed cells, 30-pixel rows, every cell read-only.
void SetupGrid(CGridCtrl* grid, const QFont& font, int rows, int cols) {
    grid->setFont(font);
    grid->SetEditable(false);
    grid->SetGridBkColor(Qt::white);
    grid->SetTextBkColor(Qt::white);
    grid->SetFixedBkColor(kFixed);
    grid->SetRowCount(rows);
    grid->SetColumnCount(cols);
    grid->SetFixedRowCount(1);
    grid->SetListMode(false);
    for (int r = 0; r < rows; ++r) {
        grid->SetRowHeight(r, kRowHeight);
        // The flag is OR-ed in so that the cell keeps its other state bits.
        for (int c = 0; c < cols; ++c) grid->SetItemState(r, c, grid->GetItemState(r, c) | GVIS_READONLY);
    }
    for (int c = 0; c < cols; ++c) grid->SetItemBkColour(0, c, kHeader);
}

// Column 0 holds the lamp and column 1 the label, with the title in row 0, hence count + 1 rows.
// Taking a pointer and a count lets one label table feed two grids.
void SetupLampGrid(CGridCtrl* grid, const QFont& font, const char* title, const char* const* labels, size_t count) {
    SetupGrid(grid, font, static_cast<int>(count) + 1, 2);
    grid->BeginUpdate();
    grid->SetItemText(0, 1, QString::fromLatin1(title));
    for (size_t k = 0; k < count; ++k) grid->SetItemText(static_cast<int>(k) + 1, 1, QString::fromLatin1(labels[k]));
    grid->EndUpdate();
    grid->AutoSize();
    for (int r = 0; r < grid->GetRowCount(); ++r) grid->SetRowHeight(r, kRowHeight);
}

// Rows as tall as kRowHeight when the grid's height holds them all, shorter so
// that every lamp shows, but never shorter than a line of text.
void FitRows(CGridCtrl* grid, int height) {
    const int rows = grid->GetRowCount();
    if (rows <= 0) return;
    int rowSum = 0;
    for (int r = 0; r < rows; ++r) rowSum += grid->GetRowHeight(r);
    // What the grid needs in height besides its rows; it has to come off before the rest is
    // divided.
    const int frame = grid->FullSize().height() - rowSum;
    const int shortest = QFontMetrics(grid->font()).height() + 4;
    // With 15 rows, a frame of 2 and a height of 377, each row gets 375 / 15 = 25 pixels; a height
    // of 500 would give 33 and is held at 30.
    const int row = std::clamp((height - frame) / rows, shortest, kRowHeight);
    for (int r = 0; r < rows; ++r) grid->SetRowHeight(r, row);
}

// A lamp grid's columns: the label column as wide as its widest text, the lamp
// a small square; `width` 0 means as narrow as that. With more room the lamp
// takes up to 20 % and the label the rest.
void SizeLampColumns(CGridCtrl* grid, int width, int height) {
    const int lamp = QFontMetrics(grid->font()).height() + 4;
    const int label = grid->ColumnTextWidth(1);
    // The narrowest widths are set first because WidthForColumnsAt below is reduced by exactly
    // these two, leaving what the grid needs beside its columns.
    grid->SetColumnWidth(0, lamp);
    grid->SetColumnWidth(1, label);
    if (width <= 0) return;
    const int inner = std::max(0, width - (grid->WidthForColumnsAt(height) - lamp - label));
    // With a lamp of 22 and a label of 200, an inner width of 300 gives the lamp 60 and the label
    // 240. At 230 the lamp gets only the 30 the label can spare; below 222 both keep their
    // narrowest widths.
    const int wideLamp = std::max(lamp, std::min(inner * 20 / 100, inner - label));
    grid->SetColumnWidth(0, wideLamp);
    grid->SetColumnWidth(1, std::max(label, inner - wideLamp));
}

// A grid of values: columns of one width, each as wide as the widest
// text of any of them; with more room, equal shares of it.
void SizeEvenColumns(CGridCtrl* grid, int width, int height) {
    const int cols = grid->GetColumnCount();
    if (cols <= 0) return;
    int widest = 0;
    for (int c = 0; c < cols; ++c) widest = std::max(widest, grid->ColumnTextWidth(c));
    for (int c = 0; c < cols; ++c) grid->SetColumnWidth(c, widest);
    if (width <= 0) return;
    const int inner = std::max(widest * cols, width - (grid->WidthForColumnsAt(height) - widest * cols));
    // The remainder goes to the first columns one pixel each, so the widths add up to inner: 101
    // over two columns gives 51 and 50.
    for (int c = 0; c < cols; ++c) grid->SetColumnWidth(c, inner / cols + (c < inner % cols ? 1 : 0));
}

}  // namespace

CDlgAlarmBNX::CDlgAlarmBNX(QWidget* parent) : CMotorTimedView(VIEW_ALARM_BNX, TIMER_ALARM_BNX, ALARM_BNX_PERIOD_MS, parent) {
    DefaultSheetCtlColor(this);
    const auto make = [this](const char* name) {
        auto* grid = new CGridCtrl(this);
        grid->setObjectName(QString::fromLatin1(name));
        return grid;
    };
    m_GridError = make("IDC_GRID_ERROR");
    m_GridFault = make("IDC_GRID_FAULT");
    m_GridAlarm = make("IDC_GRID_ALARM");
    m_GridWarning = make("IDC_GRID_WARNING");
    m_GridExtended = make("IDC_GRID_EXTENDED");
    m_GridCurrent = make("IDC_GRID_CURRENT");
    m_GridAlarm2 = make("IDC_GRID_ALARM2");
    // Comes last because it fills and arranges the seven grids created above.
    OnInitialUpdate();
}

void CDlgAlarmBNX::OnInitialUpdate() {
    QFont f = font();
    f.setPointSize(MainFrameFontSize() + 2);

    SetupLampGrid(m_GridError, f, "Error Conditon", kErrorLabels.data(), kErrorLabels.size());
    SetupLampGrid(m_GridFault, f, "Fault Code", kFaultLabels.data(), kFaultLabels.size());
    SetupLampGrid(m_GridAlarm, f, "Alarm Condition", kAlarmLabels.data(), 17);
    SetupLampGrid(m_GridAlarm2, f, "Alarm Condition", kAlarmLabels.data() + 17, 9);
    SetupLampGrid(m_GridWarning, f, "Warning Condition", kWarningLabels.data(), kWarningLabels.size());

    SetupGrid(m_GridCurrent, f, 3, 2);
    m_GridCurrent->BeginUpdate();
    m_GridCurrent->SetItemText(0, 0, QStringLiteral("Current"));
    m_GridCurrent->SetItemText(1, 0, QStringLiteral("R"));
    m_GridCurrent->SetItemText(1, 1, QStringLiteral("S"));
    m_GridCurrent->SetItemText(2, 0, QStringLiteral("T"));
    m_GridCurrent->SetItemText(2, 1, QStringLiteral("G"));
    m_GridCurrent->EndUpdate();

    SetupGrid(m_GridExtended, f, 2, 1);
    m_GridExtended->BeginUpdate();
    m_GridExtended->SetItemText(0, 0, QStringLiteral("errExtended"));
    m_GridExtended->SetItemText(1, 0, QStringLiteral("errExtended"));
    m_GridExtended->EndUpdate();

    for (CGridCtrl* g : {m_GridCurrent, m_GridExtended}) {
        g->AutoSize();
        for (int r = 0; r < g->GetRowCount(); ++r) g->SetRowHeight(r, kRowHeight);
    }

    // ArrangeControls returns at once while this is 0, so it must be set before Refresh and the
    // layout below. The timer starts last, when the grids are filled and placed.
    m_bInitialised = 1;
    Refresh();
    ArrangeControls(width(), height());
    m_timer.start();
}

void CDlgAlarmBNX::OnTimer(int id) {
    if (id == TIMER_ALARM_BNX) Refresh();
}

void CDlgAlarmBNX::Refresh() {
    // With a device index out of range the lamps and texts stay as they were.
    if (m_nDevice < 0 || m_nDevice >= MAX_DEVICE) return;
    m_Status = ReadRecord(SwapMotorStatusRecord, m_nDevice, REG_MOTOR_STATUS);
    m_Physical = ReadRecord(SwapMotorPhysicalFloatRecord, m_nDevice, REG_MOTOR_PHYSICAL);

    for (size_t k = 0; k < kErrorLabels.size(); ++k)
        SetLamp(m_GridError, static_cast<int>(k) + 1, Bit(m_Physical.errorCondition, static_cast<int>(k)));
    for (size_t k = 0; k < kWarningLabels.size(); ++k)
        SetLamp(m_GridWarning, static_cast<int>(k) + 1, Bit(m_Physical.warningCondition, static_cast<int>(k)));
    for (int k = 0; k < 17; ++k) SetLamp(m_GridAlarm, k + 1, Bit(m_Physical.alarmCondition, k));
    // Bit 17 goes to row 1 of the second alarm grid and bit 25 to row 9.
    for (int k = 17; k < 26; ++k) SetLamp(m_GridAlarm2, k - 16, Bit(m_Physical.alarmCondition, k));

    // Only the currents and the extended code change their texts: a text wider
    // than its column widens it, and the view then lays its columns out again.
    const int textWidths = m_GridCurrent->FullSize().width() + m_GridExtended->FullSize().width();
    const auto current = [](const char* name, double value) {
        return QString::fromLatin1(name) + QStringLiteral(" : ") + QString::fromStdString(orvi::FormatFixed(value, 2));
    };
    m_GridCurrent->BeginUpdate();
    m_GridCurrent->SetItemText(1, 0, current("R", m_Status.currentR));
    m_GridCurrent->SetItemText(1, 1, current("S", m_Status.currentS));
    m_GridCurrent->SetItemText(2, 0, current("T", m_Status.currentT));
    // G is shown a thousandfold, unlike R, S and T: 0.0125 reads "G : 12.50".
    m_GridCurrent->SetItemText(2, 1, current("G", static_cast<double>(m_Status.currentG) * 1000.0));
    m_GridCurrent->EndUpdate();

    for (size_t row = 0; row < kFaultRowBits.size(); ++row)
        SetLamp(m_GridFault, static_cast<int>(row) + 1, Bit(m_Status.faultCode, kFaultRowBits[row]));
    const bool phaseLoss = Bit(m_Status.faultCode, kPhaseLossFaultBit);
    // The per-phase bits count only while the phase loss fault itself is set; otherwise these six
    // lamps are green whatever phaseLoss holds.
    for (int k = 0; k < 6; ++k) SetLamp(m_GridFault, 10 + k, phaseLoss && Bit(m_Status.phaseLoss, k));

    char buf[16];
    // The value passes through int16_t, so it is sign-extended: 0x001F shows "1F" but 0x8001 shows
    // "FFFF8001". Eight digits and the terminator fit the buffer.
    std::snprintf(buf, sizeof buf, "%X", static_cast<unsigned>(static_cast<int>(static_cast<int16_t>(m_Physical.errExtended))));
    m_GridExtended->SetItemText(1, 0, QString::fromLatin1(buf));

    if (m_GridCurrent->FullSize().width() + m_GridExtended->FullSize().width() != textWidths)
        ArrangeControls(width(), height());
    for (CGridCtrl* g : {m_GridError, m_GridFault, m_GridAlarm, m_GridAlarm2, m_GridWarning, m_GridCurrent, m_GridExtended})
        g->Refresh();
}

// Works in two passes: the first fits the rows and measures the least width of each view column,
// the second places the grids and stretches their columns to the widths settled between.
void CDlgAlarmBNX::ArrangeControls(int cx, int cy) {
    if (!m_bInitialised) return;
    // Four columns of grids, top to bottom as the rows below give them.
    struct Place {
        CGridCtrl* grid;
        int column;
        int top;
        int bottom;
        bool lamps;
    };
    // The edges are fractions of the view height, and grids sharing a column meet at the same
    // edge: with cy 600 the error grid spans 0..500 and the extended code 500..600.
    const Place places[] = {
        {m_GridError, 0, 0, 5 * cy / 6, true},       {m_GridExtended, 0, 5 * cy / 6, cy, false},
        {m_GridAlarm, 1, 0, cy, true},               {m_GridAlarm2, 2, 0, 2 * cy / 3, true},
        {m_GridWarning, 2, 2 * cy / 3, cy, true},    {m_GridFault, 3, 0, 5 * cy / 6, true},
        {m_GridCurrent, 3, 5 * cy / 6, cy, false},
    };
    const auto sizeColumns = [](const Place& p, int width) {
        const int height = std::max(0, p.bottom - p.top);
        if (p.lamps)
            SizeLampColumns(p.grid, width, height);
        else
            SizeEvenColumns(p.grid, width, height);
    };

    // Each column of the view as wide as its widest grid needs; what the view
    // has beyond that is shared evenly. A view too narrow for them scrolls.
    std::array<int, 4> widths{};
    for (const Place& p : places) {
        // Rows are fitted before the width is asked for, since WidthForColumnsAt answers for a
        // given height.
        FitRows(p.grid, std::max(0, p.bottom - p.top));
        sizeColumns(p, 0);
        widths[p.column] = std::max(widths[p.column], p.grid->WidthForColumnsAt(std::max(0, p.bottom - p.top)));
    }
    int spare = cx;
    for (int w : widths) spare -= w;
    // A spare of 10 adds 3, 3, 2 and 2. When it is zero or negative the columns keep their least
    // widths.
    if (spare > 0)
        for (int i = 0; i < 4; ++i) widths[i] += spare / 4 + (i < spare % 4 ? 1 : 0);

    std::array<int, 4> lefts{};
    for (int i = 1; i < 4; ++i) lefts[i] = lefts[i - 1] + widths[i - 1];
    for (const Place& p : places) {
        p.grid->setGeometry(lefts[p.column], p.top, widths[p.column], std::max(0, p.bottom - p.top));
        // Sized again with the final width, as a grid may be narrower than the widest one in its
        // view column and the spare has been added since.
        sizeColumns(p, widths[p.column]);
    }
}
