/*
 * Displays measured diagnosis values in two grids of names, values and units. OnInitDialog writes
 * the fixed names and units once through SetupGrid, then draws the first values and starts the
 * timer. On each tick RefreshGrids copies the register block, converts it into m_Measurement and
 * rewrites only the value column. Both grids number their fields from the same list, the right one
 * continuing where the left one ends, so kRows, kFields and the index arithmetic have to change
 * together.
 */
#include "motor/DlgSettingSheetDiagnosticMeasurement.h"

#include <QPushButton>

#include "app/DeviceView.h"
#include "app/MainFrameAccess.h"
#include "comm/DeviceState.h"
#include "platform/GridCtrl.h"
#include "controls/CtlColor.h"

namespace {

// kRows - 1 is also the number of the right grid's first field, in OnInitDialog as well as in
// RefreshGrids.
constexpr int kRows = 29;  // header + 28 fields per grid

// Fields 0..55: the left grid shows 0..27, the right grid 28..55.
const MotorNameUnit kFields[DIAG_MEASUREMENT_SHOWN] = {
    {"V1 RMS", "V"}, {"V2 RMS", "V"}, {"V3 RMS", "V"}, {"I1 RMS", "A"}, {"I2 RMS", "A"}, {"I3 RMS", "A"},
    {"Z1", "A"}, {"Z2", "A"}, {"Z3", "A"}, {"Active Power", "W"}, {"Reactive Power", "VA"},
    {"Apparent Power", "VA"}, {"Power Factor", "%"}, {"Line Frequency Hi", "Hz"},
    {"Line Frequency Low", "Hz"}, {"V CF 1", "V"}, {"V CF 2", "V"}, {"V CF 3", "V"}, {"I CF 1", "A"},
    {"I CF 2", "A"}, {"I CF 3", "A"}, {"V THD", "%"}, {"I THD", "%"},
    {"Zero Sequence I THD(4,7,8)", "%"}, {"Positive Sequence I THD(4,7,8)", "%"},
    {"Negative Sequence I THD(2,5,8)", "%"}, {"V UnBalance", "%"}, {"I UnBalance", "%"},
    // right grid
    {"Running Speed", "sec"}, {"slip", "sec"}, {"drive bearing bfpi x", "Hz"},
    {"drive bearing bfpo x", "Hz"}, {"drive bearing bsf x", "Hz"}, {"drive bearing ftf x", "Hz"},
    {"drive bearing bfpi x amp", "Hz"}, {"drive bearing bfpo x amp", "Hz"},
    {"drive bearing bsf x amp", "Hz"}, {"drive bearing ftf x amp", "Hz"},
    {"anti drive bearing bfpi x", "Hz"}, {"anti drive bearing bfpo x", "Hz"},
    {"anti drive bearing bsf x", "Hz"}, {"anti drive bearing ftf x", "Hz"},
    {"anti drive bearing bfpi x amp", "Hz"}, {"anti drive bearing bfpo x amp", "Hz"},
    {"anti drive bearing bsf x amp", "Hz"}, {"anti drive bearing ftf x amp", "Hz"},
    {"Mechanical Fault CF1 level", ""}, {"Mechanical Fault CF2 level", ""},
    {"Mechanical Fault CF3 level", ""}, {"Mechanical Fault CF4 level", ""},
    {"Mechanical Fault Average Level", ""}, {"Stator Electrical fault CF1 level", ""},
    {"Stator Electrical fault CF2 level", ""}, {"Stator Electrical fault CF3 level", ""},
    {"Stator Electrical fault CF4 level", ""}, {"Stator Electrical fault Average Level", ""},
};

}  // namespace

CMotorPage* CreateDiagnosticMeasurementPage(QWidget* parent) {
    return new CDlgSettingSheetDiagnosticMeasurement(parent);
}

CDlgSettingSheetDiagnosticMeasurement::CDlgSettingSheetDiagnosticMeasurement(QWidget* parent)
    : CMotorPage(parent) {
    setObjectName("CDlgSettingSheetDiagnosticMeasurement");
    WhitePageCtlColor(this);
    m_gridElectrical = MakeNamedGrid(this, "IDC_GRID_1128");
    m_gridMechanical = MakeNamedGrid(this, "IDC_GRID_1129");
    m_btnFont = MakeNamedButton(this, "", "IDC_BTN_1161");
    // The button stays hidden and disabled, and no handler is connected to it.
    m_btnFont->hide();
    m_btnFont->setEnabled(false);
    m_timer.setInterval(DIAG_MEASUREMENT_PERIOD_MS);
    connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(TIMER_DIAG_MEASUREMENT); });
}

// Row r shows field firstField + r - 1. For the right grid firstField is 28, so row 1 names field
// 28 and row 28 names field 55, the last one.
void CDlgSettingSheetDiagnosticMeasurement::SetupGrid(CGridCtrl* grid, int firstField) {
    grid->SetFontSize(MainFrameFontSize() + 2);
    SetupMotorGrid(grid, {kRows, false, Qt::transparent, false, 32}, {{"Name", 50}, {"Value", 120}, {"Unit", 80}});
    grid->BeginUpdate();
    for (int r = 1; r < kRows; ++r) {
        grid->SetItemState(r, 0, grid->GetItemState(r, 0) | GVIS_READONLY);
        grid->SetItemState(r, 2, grid->GetItemState(r, 2) | GVIS_READONLY);
        grid->SetItemFormat(r, 1, grid->GetItemFormat(r, 1) | DT_CENTER);
        SetNameUnitRow(grid, r, kFields[firstField + r - 1]);
    }
    grid->EndUpdate();
    grid->AutoSize();
    grid->Refresh();
}

void CDlgSettingSheetDiagnosticMeasurement::OnInitDialog() {
    SetupGrid(m_gridElectrical, 0);
    SetupGrid(m_gridMechanical, kRows - 1);
    // Has to be set before the call below, since RefreshGrids returns without drawing until then.
    m_bInitialised = 1;
    RefreshGrids();
    m_timer.start();
}

// Splits the page at width / 2. Within a grid the name takes 50 percent, the value 30, and the
// unit whatever is left, so rounding leaves no gap: a width of 333 gives 166, 99 and 68.
void CDlgSettingSheetDiagnosticMeasurement::LayoutControls(int height, int width) {
    auto place = [](CGridCtrl* grid, int left, int right, int h) {
        const int w = right - left;
        grid->setGeometry(left, 0, w < 0 ? 0 : w, h < 0 ? 0 : h);
        // A page too narrow for the grid gives it zero width above; its columns then keep their
        // widths, because negative ones would make no sense.
        if (w < 0) return;
        const int name = w * 50 / 100, value = w * 30 / 100;
        grid->SetColumnWidth(0, name);
        grid->SetColumnWidth(1, value);
        grid->SetColumnWidth(2, w - name - value);
    };
    place(m_gridElectrical, m_gridElectrical->x(), width / 2, height);
    if (m_gridMechanical == nullptr) return;
    place(m_gridMechanical, width / 2, width - 5, height);
}

void CDlgSettingSheetDiagnosticMeasurement::OnTimer(int id) {
    if (id == TIMER_DIAG_MEASUREMENT) {
        RefreshGrids();
        // Sent after the refresh, so whoever is notified finds the new texts in place. It is also
        // sent when RefreshGrids returned early for want of a valid device.
        CDeviceView::NotifyRedrawnFrom(this);
    }
}

// Without a valid device the last values stay on display.
void CDlgSettingSheetDiagnosticMeasurement::RefreshGrids() {
    if (!ValidDevice() || !m_bInitialised) return;
    // The block is copied once before conversion, so both grids show values of the same copy.
    const auto regs = CopyBlock<DIAG_MEASUREMENT_REGISTERS>(m_nDevice, REG_DIAG_MEASUREMENT);
    m_Measurement = SwapDiagnosticMeasurementRecord(regs.data());
    CGridCtrl* grids[2] = {m_gridElectrical, m_gridMechanical};
    for (int g = 0; g < 2; ++g) {
        grids[g]->BeginUpdate();
        // The field number continues across the grids: g = 0 gives 0 to 27 and g = 1 gives 28 to
        // 55. It must agree with the firstField values used in OnInitDialog, or values would stand
        // beside the wrong names.
        for (int r = 1; r < kRows; ++r)
            grids[g]->SetItemText(r, 1, QString::fromStdString(
                                            DiagnosticMeasurementText(m_Measurement, g * (kRows - 1) + r - 1)));
        grids[g]->EndUpdate();
        grids[g]->Refresh();
    }
}
