/*
 * Shows one feeder's live values by copying three float and counter blocks from the register image
 * and writing them as text into four grids and a phasor diagram. The constructor runs
 * OnInitialUpdate, which builds the grids, creates and places the chart, fills everything once and
 * starts the timer; from then on a tick repeats UpdateGrids alone. Row labels are written once in
 * InitGrids and values go to fixed row and column numbers, so the two methods must agree on
 * positions. ArrangeControls stacks the grids from top to bottom and depends on both the grids and
 * the chart being there.
 */
#include "status/DlgStatusORVI3600.h"

#include <algorithm>
#include <QResizeEvent>

#include "app/AppGlobals.h"
#include "app/MainFrameAccess.h"
#include "app/ViewKinds.h"
#include "comm/Defs.h"
#include "platform/GridCtrl.h"
#include "controls/CtlColor.h"
#include "platform/Formatting.h"
#include "status/PhasorAngle.h"
#include "records/RecordConverters.h"

namespace {

const QColor HEAD_YELLOW(255, 201, 14);
const QColor HEAD_BLUE(0, 162, 232);
const QColor HEAD_BROWN(185, 122, 87);
const QColor HEAD_BLACK(8, 8, 8);
const QColor HEAD_GREY(127, 127, 127);

// Filler text that gives value cells some width when AutoSize measures them.
const QString BLANKS28(28, QLatin1Char(' '));

QString Text3(double value) { return QString::fromStdString(orvi::FormatFixed(value, 3)); }
// Scales to kilo units for the P, Q and S rows: 12345 shows as 12.345.
QString Kilo3(float value) { return Text3(static_cast<double>(value) / 1000.0); }

// Shared first steps of the four grids: font, white outside the cells, counts,
// one fixed row, white on black fixed cells, every cell read-only.
void PrepareGrid(CGridCtrl* grid, const QFont& font, int rows, int cols) {
    grid->setFont(font);
    grid->SetGridBkColor(Qt::white);
    grid->SetRowCount(rows);
    grid->SetColumnCount(cols);
    grid->SetFixedRowCount(1);
    grid->SetListMode(false);
    grid->SetFixedBkColor(Qt::black);
    grid->SetFixedTextColor(Qt::white);
    grid->BeginUpdate();
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) grid->SetItemState(r, c, grid->GetItemState(r, c) | GVIS_READONLY);
    grid->EndUpdate();
}

// Colours row 0 from left to right, one entry per column. The list must not be longer than the
// grid has columns, as the count is not checked here.
void SetHeadingColours(CGridCtrl* grid, std::initializer_list<QColor> colours) {
    int c = 0;
    for (const QColor& colour : colours) grid->SetItemBkColour(0, c++, colour);
}

// Writes the texts downwards from firstRow. The default of 1 skips the heading row; InitGrids
// passes 0 once to write the heading "Energy" itself.
void SetColumn(CGridCtrl* grid, int col, std::initializer_list<const char*> texts, int firstRow = 1) {
    int r = firstRow;
    for (const char* text : texts) grid->SetItemText(r++, col, QString::fromLatin1(text));
}

// Auto-size, then column 0 150 pixels and the others 100.
void SizeColumns(CGridCtrl* grid) {
    // AutoSize has to come first: it also fits the column widths, so run afterwards it would
    // replace the fixed ones. What remains of it is the row heights.
    grid->AutoSize();
    grid->SetColumnWidth(0, 150);
    for (int c = 1; c < grid->GetColumnCount(); ++c) grid->SetColumnWidth(c, 100);
}

int ColumnsWidth(const CGridCtrl* grid) {
    int w = 0;
    for (int c = 0; c < grid->GetColumnCount(); ++c) w += grid->GetColumnWidth(c);
    return w;
}

}  // namespace

CDlgStatusORVI3600::CDlgStatusORVI3600(QWidget* parent) : CDeviceView(VIEW_STATUS_3600, parent) {
    WhitePageCtlColor(this);
    m_GridEnergy = new CGridCtrl(this);
    m_GridEnergy->setObjectName("IDC_GRID_ENERGY");
    m_GridMeasure = new CGridCtrl(this);
    m_GridMeasure->setObjectName("IDC_GRID_MEASURE");
    m_GridCommon = new CGridCtrl(this);
    m_GridCommon->setObjectName("IDC_GRID_COMMON");
    m_GridFundamental = new CGridCtrl(this);
    m_GridFundamental->setObjectName("IDC_GRID_FUNDAMENTAL");
    m_timer.setInterval(STATUS_3600_PERIOD_MS);
    // The refresh runs before NotifyRedrawn, so whoever is notified finds the new values already
    // in the controls.
    connect(&m_timer, &QTimer::timeout, this, [this] {
        OnTimer(TIMER_STATUS_3600);
        NotifyRedrawn();
    });
    OnInitialUpdate();
}

// Stops the refresh, then clears the shared selection of this device, so that the next view opened
// for it starts at the first feeder.
CDlgStatusORVI3600::~CDlgStatusORVI3600() {
    m_timer.stop();
    g_wSelectFeeder[ClampDeviceIndex(m_nDevice)] = 0;
}

// InitGrids must come first, since it sets the flag without which the layout call inside
// CreateChart would do nothing. UpdateGrids follows because it writes to both the cells and the
// chart.
void CDlgStatusORVI3600::OnInitialUpdate() {
    InitGrids();
    CreateChart();
    UpdateGrids();
    m_timer.start();
}

void CDlgStatusORVI3600::OnTimer(int id) {
    if (id == TIMER_STATUS_3600) UpdateGrids();
}

// The result goes straight into the three register address calculations of UpdateGrids. The check
// therefore keeps them within the 72 feeders: 72 gives 71, while 73 falls back to 0.
int CDlgStatusORVI3600::FeederIndex(uint16_t selection) {
    return (selection >= 1 && selection <= FEEDER_COUNT_3600) ? selection - 1 : 0;
}

int CDlgStatusORVI3600::ChartKind(int wiringCode) {
    // This table belongs to the 3600 wiring codes and cannot be swapped with the one of the 3500
    // view: code 7 gives 3 here but 4 there, and code 6 gives 4 here but 1 there.
    switch (wiringCode) {
        case 5: return 0;
        case 4:
        case 6: return 4;
        case 7: return 3;
        default: return 1;  // 0 to 3 and unknown codes
    }
}

// Sets up everything that stays the same between refreshes: sizes, colours, headings and row
// labels. The label order fixes the row numbers that UpdateGrids uses.
void CDlgStatusORVI3600::InitGrids() {
    QFont f = font();
    const int size = MainFrameFontSize();
    // QFont needs a point size above 0; otherwise the view's own font is kept.
    if (size > 0) f.setPointSize(size);

    PrepareGrid(m_GridCommon, f, 7, 2);
    PrepareGrid(m_GridEnergy, f, 6, 4);
    PrepareGrid(m_GridMeasure, f, 16, 5);
    PrepareGrid(m_GridFundamental, f, 6, 5);
    m_GridEnergy->AutoSize();

    SetHeadingColours(m_GridCommon, {HEAD_YELLOW, HEAD_YELLOW});
    SetHeadingColours(m_GridEnergy, {HEAD_YELLOW, HEAD_YELLOW, HEAD_YELLOW, HEAD_YELLOW});
    // In the five-column grids the colours stand for label, Total, L1, L2 and L3, and both grids
    // use the same order.
    SetHeadingColours(m_GridMeasure, {HEAD_YELLOW, HEAD_BLUE, HEAD_BROWN, HEAD_BLACK, HEAD_GREY});
    SetHeadingColours(m_GridFundamental, {HEAD_YELLOW, HEAD_BLUE, HEAD_BROWN, HEAD_BLACK, HEAD_GREY});

    m_GridCommon->SetItemText(0, 0, QStringLiteral("Common\t\t") + QString(15, QLatin1Char(' ')));
    m_GridCommon->SetItemText(0, 1, BLANKS28);
    SetColumn(m_GridCommon, 0,
              {"Feeder Number               ", "Feeder TYPE                 ", "R OCCUR                     ",
               "S OCCUR                     ", "T OCCUR                     ", "Operate                     "});
    for (int r = 1; r <= 6; ++r) m_GridCommon->SetItemText(r, 1, BLANKS28);
    m_GridCommon->AutoSize();
    // Replaces the widths AutoSize has just fitted, so the row heights are what it leaves behind.
    m_GridCommon->SetColumnWidth(0, 150);
    m_GridCommon->SetColumnWidth(1, 100);

    SetColumn(m_GridEnergy, 0, {"Energy"}, 0);
    m_GridEnergy->SetItemText(0, 1, QStringLiteral("Total"));
    m_GridEnergy->SetItemText(0, 2, QStringLiteral("This Month"));
    m_GridEnergy->SetItemText(0, 3, QStringLiteral("Last Month"));
    SetColumn(m_GridEnergy, 0, {"Import kWh", "Export kWh", "Import kVarh", "Export kVarh", "kVAh"});
    m_GridEnergy->SetItemText(1, 1, BLANKS28);
    SizeColumns(m_GridEnergy);

    m_GridMeasure->SetItemText(0, 0, QString(21, QLatin1Char(' ')));
    m_GridMeasure->SetItemText(0, 1, QStringLiteral("Total             "));
    m_GridMeasure->SetItemText(0, 2, QStringLiteral("L 1             "));
    m_GridMeasure->SetItemText(0, 3, QStringLiteral("L 2             "));
    m_GridMeasure->SetItemText(0, 4, QStringLiteral("L 3             "));
    // These 15 labels fill rows 1 to 15. UpdateGrids addresses them by number, for example 7 to 9
    // for the three powers, so a new label in between shifts the rows below it.
    SetColumn(m_GridMeasure, 0,
              {"Voltage", "V-V Phase", "Current", "V-I Phase", "Current THD", "Current TDD", "P (kW)", "Q (kVar)",
               "S (kVA)", "Power Factor", "I Total", "Isum", "In", "Ig", "I Unbalance"});
    SizeColumns(m_GridMeasure);

    m_GridFundamental->SetItemText(0, 0, QStringLiteral("Fundamental"));
    m_GridFundamental->SetItemText(0, 1, QStringLiteral("Total"));
    m_GridFundamental->SetItemText(0, 2, QStringLiteral("L 1"));
    m_GridFundamental->SetItemText(0, 3, QStringLiteral("L 2"));
    m_GridFundamental->SetItemText(0, 4, QStringLiteral("L 3"));
    SetColumn(m_GridFundamental, 0, {"Current", "P(kW)", "Q(kVar)", "S(kVA)", "Power Factor"});
    SizeColumns(m_GridFundamental);

    // Opens the gate in ArrangeControls, which until now has ignored resize events.
    m_bGridReady = 1;
}

void CDlgStatusORVI3600::CreateChart() {
    // A starting value only: UpdateGrids sets the kind from the wiring code before the constructor
    // ends.
    m_Chart.m_nKind = 0;
    m_Chart.Create(this, QRect(0, 0, 280, 280), 102);
    // Placed here and not earlier because ArrangeControls stops half way, before the two lower
    // grids, as long as the chart does not report id 102.
    ArrangeControls(width());
}

// Copies the three blocks first and works only from these copies. The selection is read again on
// every call, so a new choice of feeder shows at the next tick.
void CDlgStatusORVI3600::UpdateGrids() {
    using Rec = Feeder3600Record;
    using Fund = FeederFundamental3600Record;
    const int device = ClampDeviceIndex(m_nDevice);
    const int d = FeederIndex(g_wSelectFeeder[device]);
    const auto feeder = Copy3600Record<Feeder3600Record>(device, Feeder3600FirstRegister(d));
    const auto energy = Copy3600Record<FeederEnergy3600Record>(device, FeederEnergy3600FirstRegister(d));
    const auto fund = Copy3600Record<FeederFundamental3600Record>(device, FeederFundamental3600FirstRegister(d));

    const uint16_t wiring = feeder.WiringCode();
    const uint16_t state = feeder.State();
    CGridCtrl* common = m_GridCommon;
    common->BeginUpdate();
    common->SetItemText(1, 1, QString::number(d + 1));
    common->SetItemText(2, 1, QString::fromLatin1(Wiring3600LiveText(wiring)));
    // The bits run against the row order: R is bit 3, S bit 2 and T bit 1, while bit 0 is the
    // operate state. A state of 9 (binary 1001) shows Occur for R, Not Occur for S and T, and Use.
    const int occurBits[3] = {3, 2, 1};  // R, S, T
    for (int k = 0; k < 3; ++k)
        common->SetItemText(3 + k, 1, (state >> occurBits[k]) & 1 ? QStringLiteral("Occur") : QStringLiteral("Not Occur"));
    common->SetItemText(6, 1, (state & 1) ? QStringLiteral("Use") : QStringLiteral("Not Use"));
    common->EndUpdate();

    CGridCtrl* m = m_GridMeasure;
    m->BeginUpdate();
    // Column 1 is filled only for quantities with a total. The two phase rows and the THD and TDD
    // rows stay empty there, just as rows 11 to 15 have no values under L1 to L3.
    m->SetItemText(1, 1, Text3(feeder.Float(Rec::VOLTAGE_TOTAL)));
    m->SetItemText(3, 1, Text3(feeder.Float(Rec::CURRENT_TOTAL)));
    m->SetItemText(7, 1, Kilo3(feeder.Float(Rec::ACTIVE_POWER_TOTAL)));
    m->SetItemText(8, 1, Kilo3(feeder.Float(Rec::REACTIVE_POWER_TOTAL)));
    m->SetItemText(9, 1, Kilo3(feeder.Float(Rec::APPARENT_POWER_TOTAL)));
    m->SetItemText(10, 1, Text3(feeder.Float(Rec::POWER_FACTOR_TOTAL)));
    m->SetItemText(11, 1, Text3(feeder.Float(Rec::I_TOTAL)));
    m->SetItemText(12, 1, Text3(feeder.Float(Rec::ISUM)));
    m->SetItemText(13, 1, Text3(feeder.Float(Rec::IN)));
    m->SetItemText(14, 1, Text3(feeder.Float(Rec::IG)));
    m->SetItemText(15, 1, Text3(feeder.Float(Rec::I_UNBALANCE)));
    for (int p = 0; p < 3; ++p) {
        const int c = 2 + p;
        // A float takes two registers, so the phases of a group lie at +0, +2 and +4, and go to
        // columns 2, 3 and 4.
        const int o = 2 * p;
        m->SetItemText(1, c, Text3(feeder.Float(Rec::VOLTAGE + o)));
        m->SetItemText(2, c, Text3(feeder.Float(Rec::VV_ANGLE + o)));
        m->SetItemText(3, c, Text3(feeder.Float(Rec::CURRENT + o)));
        m->SetItemText(4, c, Text3(feeder.Float(Rec::VI_ANGLE + o)));
        m->SetItemText(5, c, Text3(feeder.Float(Rec::CURRENT_THD + o)));
        m->SetItemText(6, c, Text3(feeder.Float(Rec::CURRENT_TDD + o)));
        m->SetItemText(7, c, Kilo3(feeder.Float(Rec::ACTIVE_POWER + o)));
        m->SetItemText(8, c, Kilo3(feeder.Float(Rec::REACTIVE_POWER + o)));
        m->SetItemText(9, c, Kilo3(feeder.Float(Rec::APPARENT_POWER + o)));
        m->SetItemText(10, c, Text3(feeder.Float(Rec::POWER_FACTOR + o)));
    }
    m->EndUpdate();

    CGridCtrl* e = m_GridEnergy;
    e->BeginUpdate();
    // The block holds three groups of five counters: total, this month, last month. Group 1 with k
    // = 2 is counter 7 and lands in row 3, column 2, which is "Import kVarh" of "This Month".
    for (int g = 0; g < 3; ++g)
        for (int k = 0; k < 5; ++k)
            e->SetItemText(1 + k, 1 + g, QString::fromStdString(orvi::FormatScaled(energy.Counter(5 * g + k), 10, 3)));
    e->EndUpdate();

    // Columns Total, L1, L2, L3: the total sits at +6 of each group.
    CGridCtrl* f = m_GridFundamental;
    f->BeginUpdate();
    const int groups[5] = {Fund::CURRENT, Fund::ACTIVE_POWER, Fund::REACTIVE_POWER, Fund::APPARENT_POWER,
                           Fund::POWER_FACTOR};
    for (int row = 0; row < 5; ++row) {
        // Rows 1 to 3 are P, Q and S, whose labels are in kilo units; current and power factor are
        // shown unscaled.
        const bool kilo = row >= 1 && row <= 3;
        for (int col = 0; col < 4; ++col) {
            // The phases come first in the block but the total comes first on screen. Column index
            // 0 therefore reads +6, and indexes 1 to 3 read +0, +2 and +4.
            const int offset = groups[row] + (col == 0 ? 6 : 2 * (col - 1));
            const float v = fund.Float(offset);
            f->SetItemText(1 + row, 1 + col, kilo ? Kilo3(v) : Text3(v));
        }
    }
    f->EndUpdate();

    for (int p = 0; p < 3; ++p) {
        // The chart gets the floats unrounded; the three decimals apply only to the grid texts.
        m_Chart.m_fVolt[p] = feeder.Float(Rec::VOLTAGE + 2 * p);
        m_Chart.m_fCurr[p] = feeder.Float(Rec::CURRENT + 2 * p);
        m_Chart.m_fCurrAngle[p] = feeder.Float(Rec::VI_ANGLE + 2 * p);
        // The chart stores voltage angles as 16-bit words, unlike its current angles, so the float
        // has to be converted.
        m_Chart.m_wVoltAngle[p] = orvi::VoltAngleToWord(feeder.Float(Rec::VV_ANGLE + 2 * p));
    }
    m_Chart.m_nKind = ChartKind(wiring);
    m_Chart.update();

    for (CGridCtrl* grid : {m_GridCommon, m_GridMeasure, m_GridEnergy, m_GridFundamental}) grid->Refresh();
}

// The heights add up downwards: a for the feeder grid, b for the measurement grid and c for the
// energy grid, so the fundamental grid starts at a + b + c. An early return leaves the controls
// below it where they were.
void CDlgStatusORVI3600::ArrangeControls(int width) {
    if (!m_bGridReady) return;
    if (m_GridCommon == nullptr) return;
    // Every grid at least as large as it needs to show all its rows and columns.
    const int a = std::max(m_GridCommon->GetRowCount() * m_GridCommon->GetRowHeight(0) - 1,
                           m_GridCommon->FullSize().height());
    m_GridCommon->setGeometry(0, 0, std::max(width, m_GridCommon->FullSize().width()), a);

    if (m_GridMeasure == nullptr) return;
    const int w = std::max(ColumnsWidth(m_GridMeasure) + 6, m_GridMeasure->FullSize().width());
    const int b = std::max(m_GridMeasure->GetRowCount() * m_GridMeasure->GetRowHeight(1) + 6,
                           m_GridMeasure->FullSize().height());
    m_GridMeasure->setGeometry(0, a, w, b);

    // Before Create has given the chart its id there is nothing to place beside the measurement
    // grid, and the layout ends here.
    if (m_Chart.GetDlgCtrlID() != 102) return;
    // Only the position changes; the chart keeps the 280 x 280 size from CreateChart.
    m_Chart.move(w, a);

    if (m_GridEnergy == nullptr) return;
    const int left = m_GridEnergy->x();
    const int right = ColumnsWidth(m_GridEnergy) + 4;
    const int c = std::max(m_GridEnergy->GetRowCount() * m_GridEnergy->GetRowHeight(1) + 6,
                           m_GridEnergy->FullSize().height());
    m_GridEnergy->setGeometry(left, a + b, std::max(right - left, m_GridEnergy->FullSize().width()), c);

    if (m_GridFundamental == nullptr) return;
    const QSize fundamental = m_GridFundamental->FullSize();
    m_GridFundamental->setGeometry(
        0, a + b + c, std::max(ColumnsWidth(m_GridFundamental), fundamental.width()),
        std::max(m_GridFundamental->GetRowCount() * m_GridFundamental->GetRowHeight(1) + 6, fundamental.height()));
}

// Only the width is passed on, since the heights come from the grids' own rows. One non-zero
// dimension is enough for a new layout, and with a width of 0 the FullSize minimums still apply.
void CDlgStatusORVI3600::resizeEvent(QResizeEvent* event) {
    CDeviceView::resizeEvent(event);
    // A 0 x 0 size (minimised) leaves the controls where they are.
    if (event->size().width() > 0 || event->size().height() > 0) ArrangeControls(event->size().width());
}
