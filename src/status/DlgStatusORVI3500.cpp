/*
 * Polls the register image once a second and turns one feeder's registers into grid texts and
 * phasor inputs. The constructor creates the controls and calls OnInitialUpdate, which builds
 * grids and charts, does a first refresh, lays the controls out and starts the timer. From then on
 * a tick runs UpdateGrids, which picks the feeder, reads its records, switches between the normal
 * and the ZCT layout by wiring code and fills both, the hidden one included. Layout runs apart
 * from this, through ArrangeControls on resize, and does nothing until InitGrids has set
 * m_bGridReady.
 */
#include "status/DlgStatusORVI3500.h"

#include <algorithm>
#include <QResizeEvent>

#include <array>
#include <cmath>
#include <string>

#include "app/AppGlobals.h"
#include "app/MainFrameAccess.h"
#include "app/ViewKinds.h"
#include "comm/Defs.h"
#include "comm/DeviceState.h"
#include "controls/ColGroup.h"
#include "platform/GridCtrl.h"
#include "controls/CtlColor.h"
#include "platform/Formatting.h"
#include "records/RecordConverters.h"

namespace {

// The row counts include the heading row, so the name tables below have one entry less: 29 names
// for 30 rows.
constexpr int VALUES_ROWS = 30;
constexpr int ZCT_ROWS = 6;
constexpr int PHASE_ROWS = 15;
constexpr int CHART_SIZE = 220;
constexpr int REG_VOLT_ANGLE = 2404;  // three registers, degrees x100, one set per device
constexpr int REG_FEEDER_STATE = 9;   // one state word per feeder

const QColor FIXED_BK(215, 232, 255);
const QColor HEADING_GREY(127, 127, 127);
const QColor VALUE_GREY(228, 228, 228);
const QColor PHASE_HEADING[3] = {QColor(255, 128, 192), QColor(255, 201, 14), QColor(63, 72, 204)};
const QColor PHASE_BK[3] = {QColor(255, 223, 234), QColor(255, 236, 170), QColor(218, 220, 245)};
const QColor LEAKAGE_RED(255, 0, 0);

// The position is the contract: entry r - 1 labels row r, and UpdateGrids writes its values by
// literal row number. Inserting or moving a name here means renumbering the rows there, or values
// appear beside the wrong label.
const char* const VALUE_NAMES[VALUES_ROWS - 1] = {
    "Feeder Number", "Type", "a Leakage Current", "Current", "W", "VAR", "VA", "PF Average",
    "Current Unbalance", "THD Average", "Demand I", "Max I", "Demand W", "Max W", "W Prediction",
    "kWh Sum", "kWh This Month", "kWh Last Month", "kVarh Sum", "kVarh This Month", "kVarh Last Month",
    "kVah Sum", "kVah This Month", "kVah Last Month", "Export kWh Sum", "Export kVarh Sum", "CB",
    "DI state", "COM state",
};
const char* const ZCT_NAMES[ZCT_ROWS - 1] = {"Feeder Number  ", "Type", "IG (mA)", "IGR (mA)", "IGC (mA)"};
const char* const PHASE_NAMES[PHASE_ROWS - 1] = {
    "V", "I", "W", "VAR", "VA", "Volt Unbalance", "Current Unbalance", "Phase", "Power factor", "Power THD",
    "Demand I", "Max I", "Demand W", "Max W",
};
const char* const PHASE_GROUPS[3] = {"  L1 / L12", "  L2 / L31", "  L3 / L23"};

QString Text(const std::string& s) { return QString::fromStdString(s); }

// A diagram input: a reading that is not finite draws as 0.
float Sane(double v) { return std::isfinite(v) ? static_cast<float>(v) : 0.0f; }

// Diagram kind of a wiring code; the ZCT diagram (6) only for the leakage chart.
int ChartKind(int wiring, bool zctChart) {
    // Codes 9 to 11 must stay in step with the m_bZct test in UpdateGrids, which decides when the
    // leakage chart is on screen. Code 10, for example, gives 6 for the leakage chart and 1 for
    // the normal one.
    switch (wiring) {
        case 5: return 0;
        case 4:
        case 7: return 4;
        case 8: return 3;
        case 9:
        case 10:
        case 11: return zctChart ? 6 : 1;
        default: return 1;
    }
}

int DeviceType(int device) {
    // Without a main frame the type falls back to DEV_3500, so UpdateGrids then takes the export
    // sums from the 3500 block.
    return TheMainFrame() != nullptr ? MainFrameDevice(device).nType : DEV_3500;
}

// ORs the flag in, so that other state bits of a cell survive. It reaches only the cells that
// exist at the time of the call, so the row and column counts have to be set first.
void SetAllReadOnly(CGridCtrl* grid) {
    for (int r = 0; r < grid->GetRowCount(); ++r)
        for (int c = 0; c < grid->GetColumnCount(); ++c)
            grid->SetItemState(r, c, grid->GetItemState(r, c) | GVIS_READONLY);
}

// The shared first steps of the three grids.
void PrepareGrid(CGridCtrl* grid, int rows, int cols) {
    grid->SetGridBkColor(Qt::white);
    grid->SetRowCount(rows);
    grid->SetColumnCount(cols);
    grid->SetFixedRowCount(1);
    grid->SetListMode(false);
    grid->SetFixedBkColor(FIXED_BK);
}

// Builds a two-column grid with its labels. The names array must hold rows - 1 entries, because
// row 0 is the heading. The placeholder is a run of blanks that makes AutoSize leave room in the
// value column: no real value is there yet, and UpdateGrids does not size the columns again.
void NameValueGrid(CGridCtrl* grid, int rows, const char* const* names, const char* placeholder) {
    PrepareGrid(grid, rows, 2);
    grid->SetItemBkColour(0, 0, HEADING_GREY);
    grid->SetItemBkColour(0, 1, HEADING_GREY);
    grid->SetItemText(0, 0, "Name");
    grid->SetItemText(0, 1, "Value");
    for (int r = 1; r < rows; ++r) {
        grid->SetItemBkColour(r, 0, VALUE_GREY);
        grid->SetItemBkColour(r, 1, VALUE_GREY);
        grid->SetItemText(r, 0, QString::fromLatin1(names[r - 1]));
    }
    grid->SetItemText(1, 1, QString::fromLatin1(placeholder));
    SetAllReadOnly(grid);
    grid->AutoSize();
}

}  // namespace

CDlgStatusORVI3500::CDlgStatusORVI3500(QWidget* parent) : CDeviceView(VIEW_STATUS_3500, parent) {
    WhitePageCtlColor(this);
    m_GridValues = new CGridCtrl(this);
    m_GridValues->setObjectName("IDC_GRID_VALUES");
    m_GridPhase = new CGridCtrl(this);
    m_GridPhase->setObjectName("IDC_GRID_PHASE");
    m_GridZct = new CGridCtrl(this);
    m_GridZct->setObjectName("IDC_GRID_ZCT");
    m_GridZct->hide();
    m_timer.setInterval(STATUS_3500_PERIOD_MS);
    // The refresh comes before NotifyRedrawn, so whoever is notified finds the new values in the
    // controls.
    connect(&m_timer, &QTimer::timeout, this, [this] {
        OnTimer(TIMER_STATUS_3500);
        NotifyRedrawn();
    });
    // Comes last because it works on the three grids and uses the interval and connection set
    // above.
    OnInitialUpdate();
}

// The selection entry is shared per device with the other status views, so after closing, the next
// view of this device starts at the first feeder until a new choice is made.
CDlgStatusORVI3500::~CDlgStatusORVI3500() {
    m_timer.stop();
    g_wSelectFeeder[ClampDeviceIndex(m_nDevice)] = 0;
}

// Turns the 1-based selection into a 0-based index: 1 gives 0, 54 gives 53, while 0 and 55 both
// give 0. The register addresses in UpdateGrids are computed from this result, so the range check
// also bounds them.
int CDlgStatusORVI3500::FeederIndexOf(uint16_t selection) {
    return (selection >= 1 && selection <= STATUS_3500_FEEDER_LIMIT) ? selection - 1 : 0;
}

// The order matters: UpdateGrids writes into cells that InitGrids creates and sets the visibility
// of charts that CreateCharts makes, and ArrangeControls measures rows and columns that must
// already have their sizes.
void CDlgStatusORVI3500::OnInitialUpdate() {
    InitGrids();
    CreateCharts();
    UpdateGrids();
    ArrangeControls(width());
    m_timer.start();
}

void CDlgStatusORVI3500::OnTimer(int id) {
    if (id == TIMER_STATUS_3500) UpdateGrids();
}

// Builds the fixed part of the grids once; UpdateGrids later replaces only the value cells. Fonts
// are set first because the AutoSize calls measure text with them.
void CDlgStatusORVI3500::InitGrids() {
    QFont f = font();
    const int size = MainFrameFontSize();
    // QFont accepts only point sizes above 0, so with 0 or less the view keeps its own font.
    if (size > 0) f.setPointSize(size);
    for (CGridCtrl* grid : {m_GridValues, m_GridZct, m_GridPhase}) grid->setFont(f);

    NameValueGrid(m_GridValues, VALUES_ROWS, VALUE_NAMES, "                            ");
    NameValueGrid(m_GridZct, ZCT_ROWS, ZCT_NAMES, "              ");

    PrepareGrid(m_GridPhase, PHASE_ROWS, 6);
    for (int p = 0; p < 3; ++p) {
        // Each phase owns two neighbouring columns, name then value: phase index 2 uses columns 4
        // and 5. UpdateGrids relies on the same numbering.
        const int name = 2 * p;
        const int value = name + 1;
        m_GridPhase->SetItemBkColour(0, name, PHASE_HEADING[p]);
        m_GridPhase->SetItemBkColour(0, value, PHASE_HEADING[p]);
        m_GridPhase->SetItemText(0, name, "Name");
        m_GridPhase->SetItemText(0, value, "Value");
        for (int r = 1; r < PHASE_ROWS; ++r) {
            m_GridPhase->SetItemBkColour(r, name, PHASE_BK[p]);
            m_GridPhase->SetItemBkColour(r, value, PHASE_BK[p]);
            m_GridPhase->SetItemText(r, name, QString::fromLatin1(PHASE_NAMES[r - 1]));
        }
        m_GridPhase->SetItemText(1, value, "               ");
    }
    SetAllReadOnly(m_GridPhase);
    m_GridPhase->AutoSize();

    // Puts columns 0 and 1 under one group heading. The grids are sized again afterwards, since
    // the group is added after the AutoSize in NameValueGrid.
    const uint32_t pair[2] = {0, 1};
    AddColGroup(m_GridValues, pair, 2, " Total");
    AddColGroup(m_GridZct, pair, 2, " Total");
    m_GridValues->AutoSize();
    m_GridZct->AutoSize();
    const int h = m_GridValues->GetRowHeight(0);
    // Makes room for two heading lines, the group above and Name/Value below: a fitted height of
    // 20 becomes 45. The height measured on the values grid serves the leakage grid too.
    m_GridValues->SetRowHeight(0, 2 * h + 5);
    m_GridZct->SetRowHeight(0, 2 * h + 5);

    for (int p = 0; p < 3; ++p) {
        const uint32_t cols[2] = {static_cast<uint32_t>(2 * p), static_cast<uint32_t>(2 * p + 1)};
        AddColGroup(m_GridPhase, cols, 2, QString::fromLatin1(PHASE_GROUPS[p]));
    }
    m_GridPhase->AutoSize();
    // Done after AutoSize, so that the doubling starts from the fitted height and is not undone by
    // it.
    m_GridPhase->SetRowHeight(0, 2 * m_GridPhase->GetRowHeight(0) + 5);

    // Set last: ArrangeControls returns early while this is 0, so a resize that arrives sooner
    // cannot lay out half-built grids.
    m_bGridReady = 1;
}

void CDlgStatusORVI3500::CreateCharts() {
    m_Chart.Create(this, QRect(0, 0, CHART_SIZE, CHART_SIZE), 102);
    m_ChartZct.Create(this, QRect(0, 0, CHART_SIZE, CHART_SIZE), 109);
    // Matches the initial m_bZct of false; the first UpdateGrids then shows whichever chart the
    // wiring code asks for.
    m_ChartZct.hide();
}

// Reads the records first, then sets the layout, the three grids and the charts from those local
// copies. The selection is looked up on every call, so a new choice in the tree shows at the next
// tick without any message to this view.
void CDlgStatusORVI3500::UpdateGrids() {
    const int device = ClampDeviceIndex(m_nDevice);
    const int d = FeederIndexOf(g_wSelectFeeder[device]);
    m_nFeeder = d;

    const Feeder3500Record f = ReadRecord(SwapFeeder3500Record, device, Feeder3500FirstRegister(d));
    const FeederDemandRecord demand = ReadRecord(SwapFeederDemandRecord, device, FeederDemand3500FirstRegister(d));
    const FeederEnergyRecord energy = ReadRecord(SwapFeederEnergyRecord, device, FeederEnergy3500FirstRegister(d));
    uint32_t exportKWh = 0;
    uint32_t exportKVarh = 0;
    // The two device types keep the export counters in different blocks with different record
    // types. Both branches reduce them to the same two numbers, so the grid code below needs no
    // further case.
    if (DeviceType(device) == DEV_3512) {
        const ExportEnergyRecord e = ReadRecord(SwapExportEnergyRecord, device, ExportEnergyFirstRegister(d));
        exportKWh = e.exportKWhTotal;
        exportKVarh = e.exportKVarhTotal;
    } else {
        const ExportSumRecord e = ReadRecord(SwapExportSum, device, ExportSum3500FirstRegister(d));
        exportKWh = e.exportKWhSum;
        exportKVarh = e.exportKVarhSum;
    }
    // One register per feeder, so index 4 reads register 13. The voltage angles on the next line
    // do not depend on the feeder.
    const uint16_t state = ReadRegister(device, REG_FEEDER_STATE + d);
    const auto voltAngles = CopyBlock<3>(device, REG_VOLT_ANGLE);

    const QString feederText = Text(orvi::FormatInteger(d + 1));
    const QString wiringText = QString::fromLatin1(Wiring3500LiveText(f.wiringCode));

    // Layout.
    m_bZct = f.wiringCode >= 9 && f.wiringCode <= 11;
    // The two layouts exclude each other. Both are still filled on each refresh, so a change of
    // wiring code shows current values at once.
    m_GridValues->setVisible(!m_bZct);
    m_GridPhase->setVisible(!m_bZct);
    m_Chart.setVisible(!m_bZct);
    m_GridZct->setVisible(m_bZct);
    m_ChartZct.setVisible(m_bZct);

    // Name/Value grid.
    CGridCtrl* g = m_GridValues;
    g->BeginUpdate();
    g->SetItemText(1, 1, feederText);
    g->SetItemText(2, 1, wiringText);
    g->SetItemText(3, 1, Text(orvi::FormatTenths(f.LeakageValue())));
    if (f.LeakageFlag()) g->SetItemFgColour(3, 1, LEAKAGE_RED);
    g->SetItemText(4, 1, Text(orvi::FormatHundredths(f.totalCurrent)));
    g->SetItemText(5, 1, Text(orvi::FormatInteger(f.totalW)));
    g->SetItemText(6, 1, Text(orvi::FormatInteger(f.totalVar)));
    g->SetItemText(7, 1, Text(orvi::FormatInteger(f.totalVa)));
    g->SetItemText(8, 1, Text(orvi::FormatHundredths(f.powerFactor)));
    g->SetItemText(9, 1, Text(orvi::FormatHundredths(f.currentUnbalance)));
    g->SetItemText(10, 1, Text(orvi::FormatHundredths(f.thd)));
    g->SetItemText(11, 1, Text(orvi::FormatHundredths(demand.totalDemandCurrent)));
    g->SetItemText(12, 1, Text(orvi::FormatHundredths(demand.totalMaxDemandCurrent)));
    g->SetItemText(13, 1, Text(orvi::FormatInteger(demand.totalDemandW)));
    g->SetItemText(14, 1, Text(orvi::FormatInteger(demand.totalMaxDemandW)));
    g->SetItemText(15, 1, Text(orvi::FormatInteger(demand.predictedW)));
    // The counters follow the label order from row 16 on: counter 3 lands in row 19, "kVarh Sum".
    // The labels leave room for nine, because row 25 starts the export sums.
    for (int k = 0; k < FeederEnergyRecord::COUNT; ++k)
        g->SetItemText(16 + k, 1, Text(orvi::FormatTenths(energy.counters[k])));
    g->SetItemText(25, 1, Text(orvi::FormatTenths(exportKWh)));
    g->SetItemText(26, 1, Text(orvi::FormatTenths(exportKVarh)));
    // Bit 0 is CB, bit 14 DI and bit 15 COM. A state word of 0x4001 therefore shows 1, 1, 0 in
    // rows 27 to 29.
    g->SetItemText(27, 1, (state & 0x0001) != 0 ? "1" : "0");
    g->SetItemText(28, 1, (state & 0x4000) != 0 ? "1" : "0");
    g->SetItemText(29, 1, (state & 0x8000) != 0 ? "1" : "0");
    g->EndUpdate();

    // Leakage grid.
    CGridCtrl* z = m_GridZct;
    z->BeginUpdate();
    z->SetItemText(1, 1, feederText);
    z->SetItemText(2, 1, wiringText);
    // "IG (mA)" shows the same text as the phase-1 current: offsets 18-19 (16-17
    // hold the phase-1 voltage).
    z->SetItemText(3, 1, Text(orvi::FormatHundredths(f.phases[0].current)));
    z->SetItemText(4, 1, Text(orvi::FormatTenths(f.igr)));
    z->SetItemText(5, 1, Text(orvi::FormatTenths(f.igc)));
    z->EndUpdate();

    // Phase grid.
    CGridCtrl* ph = m_GridPhase;
    ph->BeginUpdate();
    for (int p = 0; p < 3; ++p) {
        const Feeder3500Phase& x = f.phases[p];
        const FeederDemandPhase& dp = demand.phases[p];
        // The value columns are 1, 3 and 5; the columns between them hold the names and are left
        // alone.
        const int c = 2 * p + 1;
        ph->SetItemText(1, c, Text(orvi::FormatHundredths(x.voltage)));
        ph->SetItemText(2, c, Text(orvi::FormatHundredths(x.current)));
        ph->SetItemText(3, c, Text(orvi::FormatInteger(x.w)));
        ph->SetItemText(4, c, Text(orvi::FormatInteger(x.var)));
        ph->SetItemText(5, c, Text(orvi::FormatInteger(x.va)));
        ph->SetItemText(6, c, Text(orvi::FormatHundredths(x.voltageUnbalance)));
        ph->SetItemText(7, c, Text(orvi::FormatHundredths(x.currentUnbalance)));
        ph->SetItemText(8, c, Text(orvi::FormatHundredths(x.phaseAngle)));
        ph->SetItemText(9, c, Text(orvi::FormatHundredths(x.powerFactor)));
        ph->SetItemText(10, c, Text(orvi::FormatHundredths(x.thd)));
        ph->SetItemText(11, c, Text(orvi::FormatHundredths(dp.demandCurrent)));
        ph->SetItemText(12, c, Text(orvi::FormatHundredths(dp.maxDemandCurrent)));
        ph->SetItemText(13, c, Text(orvi::FormatInteger(dp.demandW)));
        ph->SetItemText(14, c, Text(orvi::FormatInteger(dp.maxDemandW)));
    }
    ph->EndUpdate();

    // Diagrams: the values as shown (after the scaling).
    for (int i = 0; i < 3; ++i) {
        // The records hold hundredths, so a raw voltage of 22000 is drawn as 220.0. The grids
        // format the raw number instead.
        const float volt = Sane(f.phases[i].voltage / 100.0);
        const float curr = Sane(f.phases[i].current / 100.0);
        m_Chart.m_fVolt[i] = volt;
        m_Chart.m_fCurr[i] = curr;
        m_Chart.m_fCurrAngle[i] = Sane(f.phases[i].phaseAngle / 100.0);
        // The chart takes whole degrees here, so the fraction is dropped: 12050 becomes 120.
        m_Chart.m_wVoltAngle[i] = static_cast<uint16_t>(voltAngles[i] / 100);
        m_ChartZct.m_fVolt[i] = volt;
        m_ChartZct.m_fCurr[i] = curr;
        m_ChartZct.m_fCurrAngle[i] = Sane(f.powerFactor / 10000.0);
    }
    // The kinds are set before update(), so the repaint it requests already uses them. Outside
    // codes 9 to 11 both calls return the same kind.
    m_Chart.m_nKind = ChartKind(f.wiringCode, false);
    m_ChartZct.m_nKind = ChartKind(f.wiringCode, true);
    m_Chart.update();
    m_ChartZct.update();

    m_GridValues->Refresh();
    m_GridZct->Refresh();
    m_GridPhase->Refresh();
}

// Places both layouts in one pass. The values grid and the leakage grid share the top left corner,
// which works because only one of them is visible at a time.
void CDlgStatusORVI3500::ArrangeControls(int width) {
    if (!m_bGridReady) return;
    auto columnsWidth = [](const CGridCtrl* grid) { return grid->GetColumnWidth(0) + grid->GetColumnWidth(1); };
    // At least the size that shows every row and column (frames included).
    auto gridHeight = [](const CGridCtrl* grid) {
        // The two extra rows cover the taller heading. With rows of 20 and a heading of 45, 30
        // rows need 625 pixels and get 640. FullSize takes over when it is larger.
        return std::max((grid->GetRowCount() + 2) * grid->GetRowHeight(1), grid->FullSize().height());
    };

    // This x is also the left edge of the phase grid and of the normal chart, and the leakage
    // chart is placed from it too, although the values grid is hidden in that layout.
    const int x = std::max(columnsWidth(m_GridValues) + 5, m_GridValues->FullSize().width());
    m_GridValues->setGeometry(0, 0, x, gridHeight(m_GridValues));
    m_GridZct->setGeometry(0, 0, columnsWidth(m_GridZct) + 10, gridHeight(m_GridZct));
    const int h = gridHeight(m_GridPhase);
    // Takes the width left over but never less than the grid needs, so in a narrow view it runs
    // past the right edge instead of squeezing its columns.
    m_GridPhase->setGeometry(x, 0, std::max(width - x, m_GridPhase->FullSize().width()), h);
    m_Chart.setGeometry(x, h + 2, CHART_SIZE, CHART_SIZE);
    m_ChartZct.setGeometry(x + 5, 0, CHART_SIZE, CHART_SIZE);
}

void CDlgStatusORVI3500::resizeEvent(QResizeEvent* event) {
    CDeviceView::resizeEvent(event);
    // A 0 x 0 size (minimised) leaves the controls where they are.
    if (event->size().width() > 0 && event->size().height() > 0) ArrangeControls(event->size().width());
}
