/*
 * Shows a device's physical parameters as floats in two Name and Value grids and lets the user ask
 * the device for new ones. READ queues a coil command and starts a one-shot wait; when that ends,
 * OnTimer runs Refresh and reports the redraw. Refresh reads the record into m_Physical, fills
 * both grids and repeats the layout with the height kept from the last LayoutControls, because new
 * values can change the column widths.
 */
#include "motor/DlgStatusSheetPhysical.h"

#include <QPushButton>
#include <algorithm>
#include <iterator>

#include "app/DeviceView.h"
#include "app/MainFrameAccess.h"
#include "comm/Defs.h"
#include "comm/Queues.h"
#include "platform/GridCtrl.h"
#include "controls/CtlColor.h"
#include "platform/Formatting.h"

namespace {

const QColor& AMBER = MOTOR_FIXED_AMBER;
const QColor& LIGHT_BLUE = MOTOR_NAME_BLUE;
constexpr int kRowHeight = 32;

// Label i names grid row i + 1, and Refresh fills the rows by position, so this order must match
// its array of 15 values. The rms entries alternate voltage and current for each phase.
const char* const kLabels1[] = {
    "Gain",         "Power Factor", "Phase angle",     "Vr rms",          "Ir rms",
    "Vs rms",       "Is rms",       "Vt rms",          "It rms",          "Voltage balance",
    "Current balance", "active Power", "SignalFrequency", "residuals[0]", "residuals[1]",
};

const char* const kLabels2[] = {
    "PhOrder[0]",
    "PhOrder[1]",
    "PhOrder[2]",
    "PhOrder[3]",
    "PhOrder[4]",
    "PhOrder[5]",
    "Nruns",
    "Total harmonic distortion",
    "3rd harmonic distortion",
    "5th harmonic distortion",
    "7th harmonic distortion",
    "9th harmonic distortion",
    "11th harmonic distortion",
    "13th harmonic distortion",
    "nruns",
    "testIteration",
};

// Expects count labels and adds one row for the heading. The font is set first because AutoSize
// measures with it.
void SetupGrid(CGridCtrl* grid, int points, const char* const* labels, int count) {
    const int rows = count + 1;
    grid->SetFontSize(points);
    grid->SetRowCount(rows);
    grid->SetColumnCount(2);
    grid->SetFixedRowCount(1);
    grid->SetListMode(false);
    grid->SetGridBkColor(Qt::white);
    grid->SetFixedBkColor(AMBER);
    grid->BeginUpdate();
    grid->SetItemText(0, 0, QStringLiteral("Name"));
    grid->SetItemText(0, 1, QStringLiteral("Value"));
    for (int c = 0; c < 2; ++c) grid->SetItemFormat(0, c, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    for (int r = 0; r < rows; ++r) {
        grid->SetRowHeight(r, kRowHeight);
        for (int c = 0; c < 2; ++c) grid->SetItemState(r, c, grid->GetItemState(r, c) | GVIS_READONLY);
    }
    for (int r = 1; r < rows; ++r) {
        grid->SetItemText(r, 0, QString::fromLatin1(labels[r - 1]));
        grid->SetItemBkColour(r, 0, LIGHT_BLUE);
        grid->SetItemFormat(r, 1, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    }
    // A sample number that makes AutoSize leave room for long values; it is removed again once the
    // width is fixed.
    grid->SetItemText(1, 1, QStringLiteral("0000000000.00"));
    grid->EndUpdate();
    grid->AutoSize();
    // AutoSize also fits the row heights, so the fixed height is applied a second time after it.
    for (int r = 0; r < rows; ++r) grid->SetRowHeight(r, kRowHeight);
    grid->SetItemText(1, 1, QString());
}

// The width that shows both columns of a grid `height` tall: the column sum and
// 5 px, or more when the frame and a vertical scroll bar need it.
int GridWidth(const CGridCtrl* grid, int height) {
    return std::max(grid->GetColumnWidth(0) + grid->GetColumnWidth(1) + 5, grid->WidthForColumnsAt(height));
}

QString Fixed(double v, int decimals) { return QString::fromStdString(orvi::FormatFixed(v, decimals)); }

}  // namespace

CMotorPage* CreatePhysicalParamsPage(QWidget* parent) { return new CDlgStatusSheetPhysical(parent); }

CDlgStatusSheetPhysical::CDlgStatusSheetPhysical(QWidget* parent) : CMotorPage(parent) {
    setObjectName("CDlgStatusSheetPhysical");
    WhitePageCtlColor(this);
    m_grid1 = new CGridCtrl(this);
    m_grid1->setObjectName("IDC_GRID_1128");
    m_grid2 = new CGridCtrl(this);
    m_grid2->setObjectName("IDC_GRID_1129");
    m_btnRead = new QPushButton(QStringLiteral("READ"), this);
    m_btnRead->setObjectName("IDC_BUTTON_1162");
    connect(m_btnRead, &QPushButton::clicked, this, &CDlgStatusSheetPhysical::OnBnClickedRead);
    // One shot per READ: the page is redrawn once when the wait is over, not periodically.
    m_readTimer.setSingleShot(true);
    m_readTimer.setInterval(PHYSICAL_READ_WAIT_MS);
    connect(&m_readTimer, &QTimer::timeout, this, [this] { OnTimer(TIMER_PHYSICAL_READ); });
}

void CDlgStatusSheetPhysical::OnInitDialog() {
    const int points = MainFrameFontSize() + 2;
    SetupGrid(m_grid1, points, kLabels1, static_cast<int>(std::size(kLabels1)));
    SetupGrid(m_grid2, points, kLabels2, static_cast<int>(std::size(kLabels2)));
    m_bInitialised = 1;
    Refresh();
}

void CDlgStatusSheetPhysical::OnTimer(int id) {
    if (id != TIMER_PHYSICAL_READ) return;
    m_readTimer.stop();
    Refresh();
    // Sent after Refresh, so that whoever is told finds the new values already in place.
    CDeviceView::NotifyRedrawnFrom(this);
}

void CDlgStatusSheetPhysical::OnBnClickedRead() {
    if (m_nDevice < 0 || m_nDevice >= MAX_DEVICE) return;
    // If the request cannot be queued, the wait does not start and the page keeps its values.
    // After a successful one, the page draws whatever the register image holds when the wait ends.
    if (!Queue(orvi::SettingRequest{CMD_COIL_ON, COIL_PHYSICAL_READ, 1, EVT_MARK})) return;
    m_readTimer.start();  // a second READ restarts the wait
}

void CDlgStatusSheetPhysical::Refresh() {
    if (m_nDevice < 0 || m_nDevice >= MAX_DEVICE || !m_bInitialised) return;
    m_Physical = ReadRecord(SwapMotorPhysicalFloatRecord, m_nDevice, REG_MOTOR_PHYSICAL);
    const MotorPhysicalFloatRecord& p = m_Physical;

    // In the order of kLabels1: rmsVal[0] is "Vr rms", rmsVal[1] "Ir rms", and so on up to
    // rmsVal[5].
    const float first[] = {p.gain,      p.pfactor,   p.phaseAngle, p.rmsVal[0],    p.rmsVal[1],
                           p.rmsVal[2], p.rmsVal[3], p.rmsVal[4],  p.rmsVal[5],    p.balanceVal[0],
                           p.balanceVal[1], p.activePower, p.signalFrequency, p.residuals[0], p.residuals[1]};
    m_grid1->BeginUpdate();
    for (int i = 0; i < 15; ++i) m_grid1->SetItemText(i + 1, 1, Fixed(first[i], 1));
    m_grid1->EndUpdate();

    m_grid2->BeginUpdate();
    for (int i = 0; i < 6; ++i) m_grid2->SetItemText(i + 1, 1, Fixed(p.phOrder[i], 1));
    m_grid2->SetItemText(7, 1, Fixed(p.nRunsTotal, 0));
    // thdBuf[0] is the total distortion in row 8, and the odd harmonics from the 3rd to the 13th
    // follow in rows 9 to 14.
    for (int i = 0; i < 7; ++i) m_grid2->SetItemText(8 + i, 1, Fixed(p.thdBuf[i], 1));
    m_grid2->SetItemText(15, 1, Fixed(p.nRuns, 1));
    m_grid2->SetItemText(16, 1, Fixed(p.testIteration, 1));
    m_grid2->EndUpdate();

    // Wider values widen their columns: the grids follow.
    if (m_nLayoutHeight >= 0) LayoutControls(m_nLayoutHeight, width());
    m_grid1->Refresh();
    m_grid2->Refresh();
}

void CDlgStatusSheetPhysical::LayoutControls(int height, int width) {
    (void)width;
    m_nLayoutHeight = height;
    const int left1 = m_grid1->x();
    // Keeps a 35 pixel strip below the grids for the button. A height of 600 gives grids of 565
    // and a button position of 568; a page lower than the strip gives grids of height 0 rather
    // than a negative one.
    const int bottom = std::max(0, height - 35);
    const int right1 = GridWidth(m_grid1, bottom);
    m_grid1->setGeometry(left1, 0, std::max(0, right1 - left1), bottom);
    const int width2 = GridWidth(m_grid2, bottom);
    // The second grid starts where the first one ends, so a wider value in the first grid moves
    // both this grid and the button to the right.
    m_grid2->setGeometry(right1, 0, width2, bottom);
    PlaceButtonsFromRight({{m_btnRead, right1 + width2 - 80, height - 32, 64}});
}
