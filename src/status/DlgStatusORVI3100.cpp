/*
 * Shows the input or one feeder of a meter as two grids and a phasor diagram, refreshed by a
 * timer. Tables of rows pair each name with a function that formats one field; BuildLayout takes
 * the names from them and the Fill methods the texts, which keeps labels and values in step. A
 * tick compares the View Mode and the global feeder selection with the layout shown, rebuilds when
 * they call for another one, then reads the records and passes the texts to Show. BuildLayout has
 * to run before the matching Fill method, which does nothing on a grid of another shape.
 */
#include "status/DlgStatusORVI3100.h"

#include <algorithm>
#include <QResizeEvent>

#include <array>
#include <string>
#include <vector>

#include "app/AppGlobals.h"
#include "app/MainFrameAccess.h"
#include "app/ViewKinds.h"
#include "comm/DeviceState.h"
#include "controls/ColGroup.h"
#include "platform/GridCtrl.h"
#include "status/DlgStatusAllORVI3100_Pages.h"
#include "platform/Formatting.h"
#include "records/RecordConverters.h"
#include "controls/CtlColor.h"

namespace {

using orvi::FormatHundredths;
using orvi::FormatInteger;
using orvi::FormatTenths;

constexpr int REG_REVERSE_PHASE = 16;  // bit 15: the meter sees a reverse phase sequence
// BuildLayout puts this text in row 1 of the value columns so that AutoSize leaves room for real
// values; the next fill overwrites it.
const char* const WIDTH_SAMPLE = "                 ";  // 17 blanks

const QColor VALUES_HEAD_BK(127, 127, 127);
const QColor VALUES_BK(228, 228, 228);
// Indexed by phase, which in the phase grid is the column divided by 2: columns 4 and 5 take entry
// 2.
const QColor PHASE_HEAD_BK[3] = {QColor(255, 128, 192), QColor(255, 201, 14), QColor(63, 72, 204)};
const QColor PHASE_BK[3] = {QColor(255, 223, 234), QColor(255, 236, 170), QColor(218, 220, 245)};

// The names label the energy counters by position: entry k belongs to counters[k]. The list needs
// exactly Energy::COUNT names, or the texts no longer match the rows of the grid.
const char* const INPUT_ENERGY_NAMES[] = {
    "KWH Sum",   "KWH Yesterday",    "KWH Today",        "KWH This Month", "KWH Last Month", "KVARh Sum",
    "KVARh This Month", "KVARh Last Month", "KVAh Sum", "KVAh This Month", "KVAh Last Month",
};
// Feeders have no Yesterday and Today counters, so this list has 9 names against the input's 11.
const char* const FEEDER_ENERGY_NAMES[] = {
    "KWH Sum",  "KWH This Month", "KWH Last Month", "KVARh Sum",       "KVARh This Month",
    "KVARh Last Month", "KVAh Sum", "KVAh This Month", "KVAh Last Month",
};

// One row of a value or phase column: its name and how it shows its record.
template <class Rec>
struct Row {
    // Layouts keep this pointer for the life of the program, so it has to be a string literal or
    // other static text.
    const char* name;
    // A plain function pointer, so the lambdas in the tables can't capture anything; all they show
    // comes from the record passed in.
    std::string (*text)(const Rec&);
};

// R: Row<Rec> or a shared row type with the same name and text members.
template <class R, size_t N, class Rec>
std::vector<std::string> Texts(const R (&rows)[N], const Rec& rec) {
    // Keeps the order of the table, so text i belongs to the name at index i.
    std::vector<std::string> texts;
    for (const R& row : rows) texts.push_back(row.text(rec));
    return texts;
}

// Rows 1 and 2 of every value column: the feeder number and the wiring text.
const char* const HEAD_NAMES[] = {"Feeder Number", "Type"};

// These 13 rows follow the two head rows and come before the energy counters. The cast in the
// power factor row makes raw 65436 into -100, shown as minus one in hundredths. Leakage is read
// from neutralCurrent.
const Row<Input3100Record> INPUT_FULL_VALUES[] = {
    {"Total Current", [](const Input3100Record& r) { return FormatHundredths(r.totalCurrent); }},
    {"Total W", [](const Input3100Record& r) { return FormatInteger(r.totalW); }},
    {"Total VAR", [](const Input3100Record& r) { return FormatInteger(r.totalVar); }},
    {"Total VA", [](const Input3100Record& r) { return FormatInteger(r.totalVa); }},
    {"Volt Unbalance", [](const Input3100Record& r) { return FormatHundredths(r.voltageUnbalance); }},
    {"Current Unbalance", [](const Input3100Record& r) { return FormatHundredths(r.currentUnbalance); }},
    // The average power factor is signed, like every other power factor.
    {"PF Average", [](const Input3100Record& r) { return FormatHundredths(static_cast<int16_t>(r.powerFactor)); }},
    {"THD Average", [](const Input3100Record& r) { return FormatHundredths(r.thd); }},
    {"Leakage Current", [](const Input3100Record& r) { return FormatInteger(r.neutralCurrent); }},
    {"Forecast   W", [](const Input3100Record& r) { return FormatInteger(r.forecastW); }},
    {"Standard   W", [](const Input3100Record& r) { return FormatInteger(r.standardW); }},
    {"Now        W", [](const Input3100Record& r) { return FormatInteger(r.nowW); }},
    {"Max Demand W", [](const Input3100Record& r) { return FormatInteger(r.maxW); }},
};
// These 8 rows must keep the order wanted on screen, since both the names and the texts are taken
// from this one table.
const Row<Feeder3100Record> FEEDER_FULL_VALUES[] = {
    {"Current", [](const Feeder3100Record& r) { return FormatHundredths(r.totalCurrent); }},
    {"W", [](const Feeder3100Record& r) { return FormatInteger(r.totalW); }},
    {"VAR", [](const Feeder3100Record& r) { return FormatInteger(r.totalVar); }},
    {"VA", [](const Feeder3100Record& r) { return FormatInteger(r.totalVa); }},
    {"Current Unbalance", [](const Feeder3100Record& r) { return FormatHundredths(r.currentUnbalance); }},
    {"PF Average", [](const Feeder3100Record& r) { return FormatHundredths(r.powerFactor); }},
    {"THD Average", [](const Feeder3100Record& r) { return FormatHundredths(r.thd); }},
    // whole mA, like the input's and the Status All pages' "In"
    {"Leakage Current", [](const Feeder3100Record& r) { return FormatInteger(r.leakage); }},
};
// Feeders have their own phase table of 9 rows, while the input layouts use tables declared
// outside this file.
const Row<Feeder3100Phase> FEEDER_FULL_PHASE[] = {
    {"V", [](const Feeder3100Phase& p) { return FormatHundredths(p.voltage); }},
    {"I", [](const Feeder3100Phase& p) { return FormatHundredths(p.current); }},
    {"W", [](const Feeder3100Phase& p) { return FormatInteger(p.w); }},
    {"VAR", [](const Feeder3100Phase& p) { return FormatInteger(p.var); }},
    {"VA", [](const Feeder3100Phase& p) { return FormatInteger(p.va); }},
    {"Current Unbalance", [](const Feeder3100Phase& p) { return FormatHundredths(p.currentUnbalance); }},
    {"Phase", [](const Feeder3100Phase& p) { return FormatHundredths(p.phaseAngle); }},
    {"Power factor", [](const Feeder3100Phase& p) { return FormatHundredths(p.powerFactor); }},
    {"Power THD", [](const Feeder3100Phase& p) { return FormatHundredths(p.thd); }},
};

// The Simple records are packed to 16 bits: each row reads its field by value.
const Row<Simple3100Record> INPUT_SIMPLE_VALUES[] = {
    {"Total Current", [](const Simple3100Record& r) { return FormatHundredths(r.totalCurrent); }},
    {"Total W", [](const Simple3100Record& r) { return FormatInteger(r.totalW); }},
    {"Total VAR", [](const Simple3100Record& r) { return FormatInteger(r.totalVar); }},
    {"Total VA", [](const Simple3100Record& r) { return FormatInteger(r.totalVa); }},
    {"Volt Unbalance", [](const Simple3100Record& r) { return FormatHundredths(r.voltageUnbalance); }},
    {"Current Unbalance", [](const Simple3100Record& r) { return FormatHundredths(r.currentUnbalance); }},
    {"PF Average", [](const Simple3100Record& r) { return FormatHundredths(r.powerFactor); }},
    {"THD Average", [](const Simple3100Record& r) { return FormatHundredths(r.thd); }},
    {"Leakage Current", [](const Simple3100Record& r) { return FormatInteger(r.leakage); }},
};

// As many rows as FEEDER_FULL_VALUES, so the two feeder layouts have value grids of equal height
// and differ in row count only in the phase grid.
const Row<SimpleFeeder3100Record> FEEDER_SIMPLE_VALUES[] = {
    {"Current", [](const SimpleFeeder3100Record& r) { return FormatHundredths(r.totalCurrent); }},
    {"W", [](const SimpleFeeder3100Record& r) { return FormatInteger(r.totalW); }},
    {"VAR", [](const SimpleFeeder3100Record& r) { return FormatInteger(r.totalVar); }},
    {"VA", [](const SimpleFeeder3100Record& r) { return FormatInteger(r.totalVa); }},
    {"Current Unbalance", [](const SimpleFeeder3100Record& r) { return FormatHundredths(r.currentUnbalance); }},
    {"PF Average", [](const SimpleFeeder3100Record& r) { return FormatHundredths(r.powerFactor); }},
    {"THD Average", [](const SimpleFeeder3100Record& r) { return FormatHundredths(r.thd); }},
    // whole mA, like the input's leakage
    {"Leakage Current", [](const SimpleFeeder3100Record& r) { return FormatInteger(r.leakage); }},
};
// There is no voltage row: FillFeederSimple takes the voltages for the diagram from the input
// record instead.
const Row<SimpleFeeder3100Phase> FEEDER_SIMPLE_PHASE[] = {
    {"Current", [](const SimpleFeeder3100Phase& p) { return FormatHundredths(p.current); }},
    {"W", [](const SimpleFeeder3100Phase& p) { return FormatInteger(p.w); }},
    {"Phase", [](const SimpleFeeder3100Phase& p) { return FormatHundredths(p.phaseAngle); }},
    {"Power factor", [](const SimpleFeeder3100Phase& p) { return FormatHundredths(p.powerFactor); }},
    {"Power THD", [](const SimpleFeeder3100Phase& p) { return FormatHundredths(p.powerThd); }},
};
// Counts from 0 within the table, so it is row 5 of the grid. It has to change with the table if a
// row is added or moved before it.
constexpr size_t FEEDER_SIMPLE_THD = 4;  // row of "Power THD" in FEEDER_SIMPLE_PHASE

// The name at index i belongs to grid row i + 1, because row 0 holds the headings.
struct LayoutInfo {
    std::vector<const char*> values;  // names of rows 1.. of m_GridValues
    std::vector<const char*> phase;   // names of rows 1.. of m_GridPhase
    std::array<const char*, 3> captions;
};

// The value column: the head rows, the record's own rows, then the energy counters.
template <class Rec, size_t NV, size_t NE>
std::vector<const char*> ValueNames(const Row<Rec> (&rows)[NV], const char* const (&energies)[NE]) {
    // Has to append in the same order as ValueTexts: head rows, record rows, energy counters. A
    // difference would put values beside the wrong names without any error.
    std::vector<const char*> names(std::begin(HEAD_NAMES), std::end(HEAD_NAMES));
    for (const Row<Rec>& row : rows) names.push_back(row.name);
    names.insert(names.end(), std::begin(energies), std::end(energies));
    return names;
}

template <class R, size_t N>
std::vector<const char*> PhaseNames(const R (&rows)[N]) {
    std::vector<const char*> names;
    for (const R& row : rows) names.push_back(row.name);
    return names;
}

// The table is built on the first call and shared by all views after that. Its entries are indexed
// by the Layout value, so they must stay in the order of the enum: input Full, feeder Full, input
// Simple, feeder Simple.
const LayoutInfo& Info(CDlgStatusORVI3100::Layout layout) {
    static const LayoutInfo infos[4] = {
        {ValueNames(INPUT_FULL_VALUES, INPUT_ENERGY_NAMES), PhaseNames(INPUT_3100_PHASE_ROWS), {"  A", "  B", "  C"}},
        {ValueNames(FEEDER_FULL_VALUES, FEEDER_ENERGY_NAMES), PhaseNames(FEEDER_FULL_PHASE), {"  A", "  B", "  C"}},
        {ValueNames(INPUT_SIMPLE_VALUES, INPUT_ENERGY_NAMES), PhaseNames(SIMPLE_3100_PHASE_ROWS), {"  A", "  B", "  C"}},
        {ValueNames(FEEDER_SIMPLE_VALUES, FEEDER_ENERGY_NAMES), PhaseNames(FEEDER_SIMPLE_PHASE),
         {"  A / AB", "  B / CA", "  C / BC"}},
    };
    return infos[layout];
}

// One more than the names, for the heading row. The full input has 2 + 13 + 11 = 26 names and so
// 27 rows.
int RowsOf(const std::vector<const char*>& names) { return static_cast<int>(names.size()) + 1; }

// Any View Mode other than 0 counts as Simple, and any selection other than 0 as a feeder. A
// selection of 0xFFFF therefore gets a feeder layout, and FeederIndex then turns it into feeder 1.
CDlgStatusORVI3100::Layout LayoutFor(int viewMode, int selection) {
    const bool feeder = selection != 0;
    if (viewMode == 0) return feeder ? CDlgStatusORVI3100::FEEDER_FULL : CDlgStatusORVI3100::INPUT_FULL;
    return feeder ? CDlgStatusORVI3100::FEEDER_SIMPLE : CDlgStatusORVI3100::INPUT_SIMPLE;
}

// Text i goes to row i + 1, below the headings. Nothing here checks the row count; the Fill
// methods do that through HasLayout before they get this far.
void WriteColumn(CGridCtrl* grid, int col, const std::vector<std::string>& texts) {
    for (size_t i = 0; i < texts.size(); ++i)
        grid->SetItemText(static_cast<int>(i) + 1, col, QString::fromStdString(texts[i]));
}

// Puts one caption over a Name column and the Value column to its right; first is the Name column.
void AddPairGroup(CGridCtrl* grid, uint32_t first, const char* caption) {
    const uint32_t cols[2] = {first, first + 1};
    AddColGroup(grid, cols, 2, QString::fromLatin1(caption));
}

// Called after the column groups are added. The heading row is made higher from the height
// AutoSize gave it, so the order matters: a row measured at 20 becomes 45.
void FinishWithGroups(CGridCtrl* grid) {
    grid->AutoSize();
    grid->SetRowHeight(0, 2 * grid->GetRowHeight(0) + 5);
    grid->Refresh();
}

// The texts of the value column: feeder number, wiring, the record's rows and
// the energy counters in tenths.
template <class Rec, size_t N, class Energy>
std::vector<std::string> ValueTexts(std::string number, std::string wiring, const Row<Rec> (&rows)[N],
                                    const Rec& rec, const Energy& energy) {
    // Gives 2 + N + Energy::COUNT texts, which has to equal the number of names ValueNames made
    // for the same layout.
    std::vector<std::string> texts = {std::move(number), std::move(wiring)};
    for (const Row<Rec>& row : rows) texts.push_back(row.text(rec));
    for (int k = 0; k < Energy::COUNT; ++k) texts.push_back(FormatTenths(energy.counters[k]));
    return texts;
}

// One phase as a fill shows it: the texts of its value column and the raw
// hundredths of voltage, current and current angle for the diagram.
struct PhaseShown {
    // Written from row 1 downwards, so it needs one text per row of the layout's phase table; a
    // blank text clears its cell.
    std::vector<std::string> texts;
    uint32_t volt;
    uint32_t curr;
    uint16_t angle;
};

// Writes the value column, the three phase columns and the diagram of a fill.
void Show(CGridCtrl* gridValues, CGridCtrl* gridPhase, CChart& chart, const std::vector<std::string>& values,
          const std::array<PhaseShown, 3>& phases, int kind) {
    // Each grid's cells are written between BeginUpdate and EndUpdate, and both grids are
    // refreshed only once all texts are in.
    gridValues->BeginUpdate();
    WriteColumn(gridValues, 1, values);
    gridValues->EndUpdate();
    gridPhase->BeginUpdate();
    for (int p = 0; p < 3; ++p) {
        // Phase p has its values in column 2p + 1, so the three phases write columns 1, 3 and 5
        // and leave the names beside them alone.
        WriteColumn(gridPhase, 2 * p + 1, phases[p].texts);
        // The diagram takes real units, not hundredths: a raw voltage of 22000 becomes 220.0.
        chart.m_fVolt[p] = static_cast<float>(phases[p].volt / 100.0);
        chart.m_fCurr[p] = static_cast<float>(phases[p].curr / 100.0);
        chart.m_fCurrAngle[p] = static_cast<float>(phases[p].angle / 100.0);
    }
    gridPhase->EndUpdate();
    gridValues->Refresh();
    gridPhase->Refresh();
    // Set before update(), which only schedules the repaint, so the diagram is drawn with the new
    // kind and the new values together.
    chart.m_nKind = kind;
    chart.update();
}

}  // namespace

CDlgStatusORVI3100::CDlgStatusORVI3100(QWidget* parent) : CDeviceView(VIEW_STATUS_3100, parent) {
    WhitePageCtlColor(this);
    m_GridValues = new CGridCtrl(this);
    m_GridValues->setObjectName("IDC_GRID_VALUES");
    m_GridPhase = new CGridCtrl(this);
    m_GridPhase->setObjectName("IDC_GRID_PHASE");
    m_timer.setInterval(STATUS_3100_PERIOD_MS);
    // With this as the context object, the connection ends with the view. NotifyRedrawn follows
    // every tick, whether it rebuilt the layout or only changed texts.
    connect(&m_timer, &QTimer::timeout, this, [this] {
        OnTimer(TIMER_STATUS_3100);
        NotifyRedrawn();
    });
    // Comes last, because it needs both grids and starts the timer that was set up above.
    OnInitialUpdate();
}

CDlgStatusORVI3100::~CDlgStatusORVI3100() {
    m_timer.stop();
    // Puts the selection back to the input. OnInitialUpdate reads the same entry, so a view opened
    // later for this device starts with the input unless a feeder is chosen first.
    g_wSelectFeeder[m_nDevice] = 0;
}

// Selection 1 gives 0, the last feeder gives FEEDER_COUNT_3100 - 1, and one past it gives 0 again.
// Selection 0 gives 0 too, but Fill sends that to the input methods and never gets here with it.
int CDlgStatusORVI3100::FeederIndex(uint16_t selection) {
    return (selection >= 1 && selection <= FEEDER_COUNT_3100) ? selection - 1 : 0;
}

// Reverse phase changes the kind only in Full mode and only for codes 4, 5 and 7. Code 4 with
// reverse set gives 7 in Full but 4 in Simple; a code not listed gives 1 in either case.
int CDlgStatusORVI3100::FeederChartKind(int wiringCode, bool reverse, bool simple) {
    switch (wiringCode) {
        case 5: return (!simple && reverse) ? 8 : 0;
        case 4:
        case 7: return (!simple && reverse) ? 7 : 4;
        default: return 1;
    }
}

// Folds every nonzero mode into 1, so OnTimer sees a change only when the view really moves
// between Full and Simple.
int CDlgStatusORVI3100::CurrentViewMode() const { return MainFrameViewMode(m_nDevice) != 0 ? 1 : 0; }

// Starts the diagram with zero values. ArrangeControls looks for the id 102 given here before it
// places the diagram.
void CDlgStatusORVI3100::CreateChart() {
    m_Chart.Create(this, QRect(0, 0, 220, 220), 102);
    m_Chart.m_nKind = 0;
    for (int p = 0; p < 3; ++p) {
        m_Chart.m_fVolt[p] = 0;
        m_Chart.m_fCurr[p] = 0;
        m_Chart.m_fCurrAngle[p] = 0;
    }
}

void CDlgStatusORVI3100::OnInitialUpdate() {
    CreateChart();
    m_nViewMode = CurrentViewMode();
    // This selection decides the first layout, so it is read before BuildLayout and the same value
    // goes to Fill.
    m_nFeeder = g_wSelectFeeder[m_nDevice];
    BuildLayout(LayoutFor(m_nViewMode, m_nFeeder));
    Fill(m_nViewMode, m_nFeeder);
    ArrangeControls();
    // Started last, so the first tick finds a built layout to compare with.
    m_timer.start();
}

void CDlgStatusORVI3100::OnTimer(int id) {
    if (id != TIMER_STATUS_3100) return;
    const int v = CurrentViewMode();
    const int s = g_wSelectFeeder[m_nDevice];
    // Only the step between input and feeder counts, not the number: going from feeder 3 to 7
    // keeps the layout, going from 0 to 3 builds a new one.
    if (v != m_nViewMode || (s == 0) != (m_nFeeder == 0)) {
        m_nViewMode = v;
        m_nFeeder = s;
        BuildLayout(LayoutFor(v, s));
        Fill(v, s);
        ArrangeControls();
        // Another layout: the window scrolls to all of it.
        setMinimumSize(0, 0);
        UpdateContentSize();
        return;
    }
    // The layout still fits, so only the number is stored and the texts are written again, at
    // every tick even if nothing has changed.
    m_nFeeder = s;
    Fill(v, s);
}

void CDlgStatusORVI3100::Fill(int viewMode, int selection) {
    // Uses the same LayoutFor as the callers of BuildLayout, so the same mode and selection always
    // lead to the layout that was built for them.
    switch (LayoutFor(viewMode, selection)) {
        case INPUT_FULL: FillInputFull(); break;
        case FEEDER_FULL: FillFeederFull(); break;
        case INPUT_SIMPLE: FillInputSimple(); break;
        case FEEDER_SIMPLE: FillFeederSimple(); break;
    }
}

void CDlgStatusORVI3100::BuildLayout(Layout layout) {
    const LayoutInfo& info = Info(layout);
    const int valueRows = RowsOf(info.values);
    const int phaseRows = RowsOf(info.phase);

    QFont f = font();
    const int size = MainFrameFontSize();
    // A size of 0 or less keeps the view's own font. The font is set before the AutoSize calls,
    // which measure the texts with it.
    if (size > 0) f.setPointSize(size);
    m_GridValues->setFont(f);
    m_GridPhase->setFont(f);

    // Empties both grids first, since the new layout can have another number of rows and nothing
    // of the old one may remain.
    m_GridValues->DeleteAllItems();
    m_GridPhase->DeleteAllItems();

    struct Setup { CGridCtrl* grid; int rows; int cols; };
    // Both grids get the same settings and differ only in size: one Name and Value pair for the
    // totals, three pairs for the phases.
    for (const Setup& s : {Setup{m_GridValues, valueRows, 2}, Setup{m_GridPhase, phaseRows, 6}}) {
        s.grid->SetGridBkColor(Qt::white);
        s.grid->SetRowCount(s.rows);
        s.grid->SetColumnCount(s.cols);
        s.grid->SetFixedRowCount(1);
        s.grid->SetListMode(false);
    }

    m_GridValues->BeginUpdate();
    for (int r = 0; r < valueRows; ++r)
        for (int c = 0; c < 2; ++c) {
            m_GridValues->SetItemBkColour(r, c, r == 0 ? VALUES_HEAD_BK : VALUES_BK);
            // Adds the read-only bit to the state the cell already has, so its other state bits
            // survive.
            m_GridValues->SetItemState(r, c, m_GridValues->GetItemState(r, c) | GVIS_READONLY);
        }
    m_GridValues->SetItemText(0, 0, QStringLiteral("Name"));
    m_GridValues->SetItemText(0, 1, QStringLiteral("Value"));
    for (int r = 1; r < valueRows; ++r) m_GridValues->SetItemText(r, 0, QString::fromLatin1(info.values[r - 1]));
    // Has to be in place before AutoSize, because the value column is still empty at this point
    // and would come out too narrow.
    m_GridValues->SetItemText(1, 1, QString::fromLatin1(WIDTH_SAMPLE));
    m_GridValues->EndUpdate();
    m_GridValues->AutoSize();

    m_GridPhase->BeginUpdate();
    for (int r = 0; r < phaseRows; ++r)
        for (int c = 0; c < 6; ++c) {
            m_GridPhase->SetItemBkColour(r, c, r == 0 ? PHASE_HEAD_BK[c / 2] : PHASE_BK[c / 2]);
            m_GridPhase->SetItemState(r, c, m_GridPhase->GetItemState(r, c) | GVIS_READONLY);
        }
    for (int p = 0; p < 3; ++p) {
        m_GridPhase->SetItemText(0, 2 * p, QStringLiteral("Name"));
        m_GridPhase->SetItemText(0, 2 * p + 1, QStringLiteral("Value"));
        // The names are repeated for each phase, so every pair of columns can be read on its own.
        for (int r = 1; r < phaseRows; ++r)
            m_GridPhase->SetItemText(r, 2 * p, QString::fromLatin1(info.phase[r - 1]));
        m_GridPhase->SetItemText(1, 2 * p + 1, QString::fromLatin1(WIDTH_SAMPLE));
    }
    m_GridPhase->EndUpdate();
    m_GridPhase->AutoSize();

    AddPairGroup(m_GridValues, 0, " Total");
    FinishWithGroups(m_GridValues);
    // The captions depend on the layout: only the Simple feeder names the line pairs as well, such
    // as A / AB.
    for (int p = 0; p < 3; ++p) AddPairGroup(m_GridPhase, 2 * p, info.captions[p]);
    FinishWithGroups(m_GridPhase);

    // From here on ArrangeControls may work; before that it would measure grids that have no rows
    // or columns yet.
    m_bGridReady = 1;
    ++m_nLayoutBuilds;
}

// Tells the layouts apart by row counts alone. Both feeder layouts have 2 + 8 + 9 + 1 = 20 value
// rows, so the phase grid decides between them: 10 rows in Full, 6 in Simple. A table change that
// makes both counts equal for two layouts would break this check.
bool CDlgStatusORVI3100::HasLayout(Layout layout) const {
    const LayoutInfo& info = Info(layout);
    return m_GridValues->GetRowCount() == RowsOf(info.values) && m_GridPhase->GetRowCount() == RowsOf(info.phase);
}

void CDlgStatusORVI3100::FillInputFull() {
    // The method is public and can be called while another layout is shown; it then leaves the
    // grids as they are instead of writing values beside the wrong names.
    if (!HasLayout(INPUT_FULL)) return;
    const int device = ClampDeviceIndex(m_nDevice);
    const Input3100Record in = ReadRecord(Decode3100Block, device, REG_3100_INPUT_BLOCK);
    const InputEnergyRecord energy = ReadRecord(SwapInputEnergyRecord, device, REG_3100_INPUT_ENERGY);
    const uint16_t wiring = ReadRegister(device, REG_3100_MAIN_SETTING);

    std::array<PhaseShown, 3> phases;
    for (int p = 0; p < 3; ++p) {
        const Input3100Phase& ph = in.phases[p];
        phases[p] = {Texts(INPUT_3100_PHASE_ROWS, ph), ph.vp, ph.current, ph.phaseAngle};
    }
    // The input's diagram has kind 0 whatever its wiring code is; the code only affects the text
    // in row 2.
    Show(m_GridValues, m_GridPhase, m_Chart,
         ValueTexts("Input", Wiring3100InputText(wiring), INPUT_FULL_VALUES, in, energy), phases, 0);
}

void CDlgStatusORVI3100::FillFeederFull() {
    if (!HasLayout(FEEDER_FULL)) return;
    const int device = ClampDeviceIndex(m_nDevice);
    // Reads the selection again instead of using the one given to Fill, so a direct call also
    // shows the current feeder.
    const int d = FeederIndex(g_wSelectFeeder[device]);
    const Feeder3100Record fd = ReadRecord(SwapFeeder3100Record, device, Feeder3100FirstRegister(d));
    const FeederEnergyRecord energy = ReadRecord(SwapFeederEnergyRecord, device, FeederEnergy3100FirstRegister(d));
    const uint16_t wiring = ReadRegister(device, FeederSetting3100FirstRegister(d));
    const bool reverse = (ReadRegister(device, REG_REVERSE_PHASE) & 0x8000) != 0;

    std::array<PhaseShown, 3> phases;
    for (int p = 0; p < 3; ++p) {
        const Feeder3100Phase& ph = fd.phases[p];
        phases[p] = {Texts(FEEDER_FULL_PHASE, ph), ph.voltage, ph.current, ph.phaseAngle};
    }
    // The number shown is d + 1, the feeder really read: with a selection of 0xFFFF the grid says
    // 1, not 65535.
    Show(m_GridValues, m_GridPhase, m_Chart,
         ValueTexts(FormatInteger(d + 1), Wiring3100FeederText(wiring), FEEDER_FULL_VALUES, fd, energy), phases,
         FeederChartKind(wiring, reverse, false));
}

void CDlgStatusORVI3100::FillInputSimple() {
    if (!HasLayout(INPUT_SIMPLE)) return;
    const int device = ClampDeviceIndex(m_nDevice);
    const Simple3100Record in = ReadRecord(SwapSimple3100Record, device, REG_3100_SIMPLE_INPUT);
    // Energy counters and wiring come from the same registers as in Full mode; only the
    // measurement block is another one.
    const InputEnergyRecord energy = ReadRecord(SwapInputEnergyRecord, device, REG_3100_INPUT_ENERGY);
    const uint16_t wiring = ReadRegister(device, REG_3100_MAIN_SETTING);

    std::array<PhaseShown, 3> phases;
    for (int p = 0; p < 3; ++p) {
        const Simple3100Phase& ph = in.phases[p];
        phases[p] = {Texts(SIMPLE_3100_PHASE_ROWS, ph), ph.phaseVoltage, ph.current, ph.phaseAngle};
    }
    Show(m_GridValues, m_GridPhase, m_Chart,
         ValueTexts("Input", Wiring3100InputText(wiring), INPUT_SIMPLE_VALUES, in, energy), phases, 0);
}

void CDlgStatusORVI3100::FillFeederSimple() {
    if (!HasLayout(FEEDER_SIMPLE)) return;
    const int device = ClampDeviceIndex(m_nDevice);
    const int d = FeederIndex(g_wSelectFeeder[device]);
    const SimpleFeeder3100Record fd = ReadRecord(SwapSimpleFeeder3100Record, device, SimpleFeeder3100FirstRegister(d));
    // Read only for its phase voltages, which the diagram needs and the feeder's Simple phases are
    // not shown to supply in their table.
    const Simple3100Record in = ReadRecord(SwapSimple3100Record, device, REG_3100_SIMPLE_INPUT);
    const FeederEnergyRecord energy = ReadRecord(SwapFeederEnergyRecord, device, FeederEnergy3100FirstRegister(d));
    const uint16_t wiring = ReadRegister(device, FeederSetting3100FirstRegister(d));

    std::array<PhaseShown, 3> phases;
    for (int p = 0; p < 3; ++p) {
        const SimpleFeeder3100Phase& ph = fd.phases[p];
        phases[p] = {Texts(FEEDER_SIMPLE_PHASE, ph), in.phases[p].phaseVoltage, ph.current, ph.phaseAngle};
    }
    // Phase C's THD would be register b+44, the next feeder's wiring code:
    // it stays blank, as on the Simple Data page.
    phases[2].texts[FEEDER_SIMPLE_THD].clear();
    // Reverse is passed as false without reading its register, since FeederChartKind ignores it in
    // Simple mode.
    Show(m_GridValues, m_GridPhase, m_Chart,
         ValueTexts(FormatInteger(d + 1), Wiring3100FeederText(wiring), FEEDER_SIMPLE_VALUES, fd, energy), phases,
         FeederChartKind(wiring, false, true));
}

void CDlgStatusORVI3100::ArrangeControls() {
    // A resize can arrive before the first layout is built, and then there is nothing to measure.
    if (m_GridValues == nullptr || !m_bGridReady) return;
    const int w0 = m_GridValues->GetColumnWidth(0);
    const int w1 = m_GridValues->GetColumnWidth(1);
    const int x = w0 + w1 + 5;
    const QPoint topLeft = m_GridValues->pos();
    // At least the size that shows every row and column (frames included).
    const QSize values = m_GridValues->FullSize();
    // Takes the larger of two sizes: one worked out from column widths and row heights with two
    // spare rows, and the grid's own full size. With columns of 120 and 80 at position 0 the first
    // width is 205.
    m_GridValues->setGeometry(
        topLeft.x(), topLeft.y(), std::max(x - topLeft.x(), values.width()),
        std::max((m_GridValues->GetRowCount() + 2) * m_GridValues->GetRowHeight(1) - topLeft.y(), values.height()));
    // QRect::right() is the last pixel inside the rectangle, so 1 is added to start the phase grid
    // just beside the value grid and not on top of its edge.
    const int right = std::max(x, m_GridValues->geometry().right() + 1);
    int phaseWidth = 5;
    for (int c = 0; c < m_GridPhase->GetColumnCount(); ++c) phaseWidth += m_GridPhase->GetColumnWidth(c);
    const QSize phase = m_GridPhase->FullSize();
    const int phaseHeight = std::max((m_GridPhase->GetRowCount() + 2) * m_GridPhase->GetRowHeight(1), phase.height());
    m_GridPhase->setGeometry(right, 0, std::max(phaseWidth, phase.width()), phaseHeight);
    const int x2 = right;
    // The diagram sits 2 pixels below the phase grid, so it moves up or down when a layout with
    // another number of phase rows is built.
    if (m_Chart.GetDlgCtrlID() == 102) m_Chart.setGeometry(x2, phaseHeight + 2, 220, 220);
}

void CDlgStatusORVI3100::resizeEvent(QResizeEvent* event) {
    // The base class handles the resize first; the grids are then placed again from their own
    // contents, not from the new window size.
    CDeviceView::resizeEvent(event);
    ArrangeControls();
}
