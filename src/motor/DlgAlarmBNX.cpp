#include "motor/DlgAlarmBNX.h"


#include <algorithm>
#include <array>
#include <cstdio>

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

const std::array<const char*, 14> kErrorLabels{
    "Memory Alloc Error", "Unexpected Error",     "Zero Division Error", "Flash Write Error",
    "Illegal Sqrt Error", "Initialsation Error",  "No Data Error",       "Data CQ Error",
    "Parameter Error",    "Flash Fail Error",     "Cluster Update Error", "Recovery Error",
    "Stability Error",    "Voltage range Error",
};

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

const std::array<const char*, 15> kFaultLabels{
    "Over Current",         "Stall",                 "Under Current",        "Jam",
    "Unbalance",            "Current Reverse Phase", "Voltage Reverse Phase", "Ground Fault",
    "Phase Loss",           "Current Phase A Loss",  "Current Phase B Loss", "Current Phase C Loss",
    "Voltage Phase A Loss", "Voltage Phase B Loss",  "Voltage Phase C Loss",
};

// Fault bit shown in rows 1 to 9 of the fault grid.
constexpr std::array<int, 9> kFaultRowBits{0, 1, 2, 3, 4, 5, 8, 7, 6};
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
        for (int c = 0; c < cols; ++c) grid->SetItemState(r, c, grid->GetItemState(r, c) | GVIS_READONLY);
    }
    for (int c = 0; c < cols; ++c) grid->SetItemBkColour(0, c, kHeader);
}

void SetupLampGrid(CGridCtrl* grid, const QFont& font, const char* title, const char* const* labels, size_t count) {
    SetupGrid(grid, font, static_cast<int>(count) + 1, 2);
    grid->BeginUpdate();
    grid->SetItemText(0, 1, QString::fromLatin1(title));
    for (size_t k = 0; k < count; ++k) grid->SetItemText(static_cast<int>(k) + 1, 1, QString::fromLatin1(labels[k]));
    grid->EndUpdate();
    grid->AutoSize();
    for (int r = 0; r < grid->GetRowCount(); ++r) grid->SetRowHeight(r, kRowHeight);
}

void SplitColumns(CGridCtrl* grid, int width, int firstPercent) {
    const int first = width * firstPercent / 100;
    grid->SetColumnWidth(0, first);
    if (grid->GetColumnCount() > 1) grid->SetColumnWidth(1, width - first);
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

    m_bInitialised = 1;
    Refresh();
    ArrangeControls(width(), height());
    m_timer.start();
}

void CDlgAlarmBNX::OnTimer(int id) {
    if (id == TIMER_ALARM_BNX) Refresh();
}

void CDlgAlarmBNX::Refresh() {
    if (m_nDevice < 0 || m_nDevice >= MAX_DEVICE) return;
    m_Status = ReadRecord(SwapMotorStatusRecord, m_nDevice, REG_MOTOR_STATUS);
    m_Physical = ReadRecord(SwapMotorPhysicalFloatRecord, m_nDevice, REG_MOTOR_PHYSICAL);

    for (size_t k = 0; k < kErrorLabels.size(); ++k)
        SetLamp(m_GridError, static_cast<int>(k) + 1, Bit(m_Physical.errorCondition, static_cast<int>(k)));
    for (size_t k = 0; k < kWarningLabels.size(); ++k)
        SetLamp(m_GridWarning, static_cast<int>(k) + 1, Bit(m_Physical.warningCondition, static_cast<int>(k)));
    for (int k = 0; k < 17; ++k) SetLamp(m_GridAlarm, k + 1, Bit(m_Physical.alarmCondition, k));
    for (int k = 17; k < 26; ++k) SetLamp(m_GridAlarm2, k - 16, Bit(m_Physical.alarmCondition, k));

    const auto current = [](const char* name, double value) {
        return QString::fromLatin1(name) + QStringLiteral(" : ") + QString::fromStdString(orvi::FormatFixed(value, 2));
    };
    m_GridCurrent->BeginUpdate();
    m_GridCurrent->SetItemText(1, 0, current("R", m_Status.currentR));
    m_GridCurrent->SetItemText(1, 1, current("S", m_Status.currentS));
    m_GridCurrent->SetItemText(2, 0, current("T", m_Status.currentT));
    m_GridCurrent->SetItemText(2, 1, current("G", static_cast<double>(m_Status.currentG) * 1000.0));
    m_GridCurrent->EndUpdate();

    for (size_t row = 0; row < kFaultRowBits.size(); ++row)
        SetLamp(m_GridFault, static_cast<int>(row) + 1, Bit(m_Status.faultCode, kFaultRowBits[row]));
    const bool phaseLoss = Bit(m_Status.faultCode, kPhaseLossFaultBit);
    for (int k = 0; k < 6; ++k) SetLamp(m_GridFault, 10 + k, phaseLoss && Bit(m_Status.phaseLoss, k));

    char buf[16];
    std::snprintf(buf, sizeof buf, "%X", static_cast<unsigned>(static_cast<int>(static_cast<int16_t>(m_Physical.errExtended))));
    m_GridExtended->SetItemText(1, 0, QString::fromLatin1(buf));

    for (CGridCtrl* g : {m_GridError, m_GridFault, m_GridAlarm, m_GridAlarm2, m_GridWarning, m_GridCurrent, m_GridExtended})
        g->Refresh();
}

void CDlgAlarmBNX::ArrangeControls(int cx, int cy) {
    if (!m_bInitialised) return;
    const auto place = [](CGridCtrl* g, int left, int top, int right, int bottom, int firstPercent) {
        g->setGeometry(left, top, std::max(0, right - left), std::max(0, bottom - top));
        const int w = std::max(0, right - left);
        if (g->GetColumnCount() == 1)
            g->SetColumnWidth(0, w);
        else
            SplitColumns(g, w, firstPercent);
    };
    place(m_GridError, m_GridError->x(), 0, cx / 4, 5 * cy / 6, 20);
    place(m_GridExtended, m_GridExtended->x(), 5 * cy / 6, cx / 4, cy, 100);
    place(m_GridAlarm, cx / 4, 0, 2 * cx / 4, cy, 20);
    place(m_GridAlarm2, 2 * cx / 4, 0, 3 * cx / 4, 2 * cy / 3, 20);
    place(m_GridWarning, 2 * cx / 4, 2 * cy / 3, 3 * cx / 4, cy, 20);
    place(m_GridFault, 3 * cx / 4, 0, cx, 5 * cy / 6, 20);
    place(m_GridCurrent, 3 * cx / 4, 5 * cy / 6, cx, cy, 50);
}
