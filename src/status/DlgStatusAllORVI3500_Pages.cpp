/*
 * Builds the column tables of the 3500 and 3512 feeder pages and reads the data behind them. The
 * small factories return functions that turn the decoded data and a row number into one cell;
 * MakeGridTable collects them per page and model, and the constructor hands the table to
 * CStatusGridPage. LoadData fills the Feeders3500Data those functions read. Table and data must
 * agree: energies, export sums and state words are read just for the pages and model whose columns
 * show them, so a column added elsewhere would show zeros until LoadData's conditions follow.
 */
#include "status/DlgStatusAllORVI3500_Pages.h"

#include <string>
#include <vector>

#include "comm/DeviceState.h"
#include "platform/Formatting.h"
#include "status/StatusAllPage.h"

namespace {

using Data = Feeders3500Data;
using Column = StatusColumn<Data>;
using Value = std::function<StatusCell(const Data&, int)>;

const QColor HEADER_GREY(240, 240, 240);
const QColor TOTAL_GREY(228, 228, 228);
// Indexed by the same p (0 to 2) as the phases array of a feeder record and the group names below,
// so the three orders must stay in step.
const QColor PHASE_COLOURS[3] = {QColor(255, 223, 234), QColor(255, 236, 170), QColor(218, 220, 245)};
const QColor LEAKAGE_RED(255, 0, 0);

// The All page uses these names for both models; the second set replaces them just on the 3512's
// Simple page.
const char* const PHASE_GROUPS_3500[3] = {"L1 / L12", "L2 / L31", "L3 / L23"};
const char* const PHASE_GROUPS_3512_SIMPLE[3] = {"A / AB", "B / CA", "C / BC"};

const char* const SAMPLE_VALUE = "00000.00";
// One digit wider than SAMPLE_VALUE; used for the "Phase" column of the first phase on the All
// page.
const char* const SAMPLE_WIDE_PHASE = "000000.00";
const char* const SAMPLE_ENERGY = "0000000000.00";
const char* const SAMPLE_WIRE = "3P3W(3CT)";

// First register of the feeder state words (one word per feeder from register 9).
constexpr int REG_3500_STATE_BLOCK = 8;
// Register 8 plus one word for each of the 54 feeders, so the block ends at register 62. It is a
// template argument of CopyBlock and has to stay a compile-time constant.
constexpr int STATE_BLOCK_REGISTERS = 55;

// Row r (1-based) shows feeder r - 1.
const Feeder3500Record& FeederOf(const Data& d, int row) { return d.feeder[row - 1]; }

// The getter is a plain function pointer, so the lambdas passed in must capture nothing. It is
// copied into the returned function, which runs long after the table was built.
Value Hundredths(uint32_t (*get)(const Feeder3500Record&)) {
    return [get](const Data& d, int row) { return StatusCell(orvi::FormatHundredths(get(FeederOf(d, row)))); };
}
// Separate from Hundredths to keep the sign: a raw -95 returned as uint32_t would become
// 4294967201, while int16_t hands the formatter -95.
Value SignedHundredths(int16_t (*get)(const Feeder3500Record&)) {
    return [get](const Data& d, int row) { return StatusCell(orvi::FormatHundredths(get(FeederOf(d, row)))); };
}
// For the powers, which are shown as whole numbers without scaling and may be negative.
Value Integer(int32_t (*get)(const Feeder3500Record&)) {
    return [get](const Data& d, int row) { return StatusCell(orvi::FormatInteger(get(FeederOf(d, row)))); };
}

Value WiringText() {
    return [](const Data& d, int row) {
        return StatusCell(QString::fromLatin1(Wiring3500StatusAllText(FeederOf(d, row).wiringCode)));
    };
}

// "In": bits 0-14 of the leakage word in tenths of a mA, red once bit 15 (the
// meter's leakage flag) was seen; the colour is never set back. The 3512 keeps
// the same word as the 3500, and its live view shows it the same way.
Value Leakage() {
    // The default QColor() is Qt's invalid colour, so an unflagged cell names no colour of its
    // own. A word of 0x8019 holds 25 in its low bits, or 2.5 mA, and has bit 15 set, so its text
    // is red.
    return [](const Data& d, int row) {
        const Feeder3500Record& f = FeederOf(d, row);
        return StatusCell(orvi::FormatTenths(f.LeakageValue()), f.LeakageFlag() ? LEAKAGE_RED : QColor());
    };
}

// Bit counts from 0 at the low end of the feeder's state word. With the word 0x4001, bits 0 and 14
// give "1" and bit 15 gives "0".
Value StatusBit(int bit) {
    return [bit](const Data& d, int row) {
        return StatusCell(((d.status[row - 1] >> bit) & 1) != 0 ? "1" : "0");
    };
}

// Counter is an index into the feeder's energy counters, not a register number; AddEnergyColumns
// passes three consecutive ones per energy.
Value Energy(int counter) {
    return [counter](const Data& d, int row) {
        return StatusCell(orvi::FormatTenthsWide(d.energy[row - 1].counters[counter]));
    };
}

Value ExportKWh() {
    return [](const Data& d, int row) { return StatusCell(orvi::FormatTenthsWide(d.exportSum[row - 1].exportKWhSum)); };
}
Value ExportKVarh() {
    return [](const Data& d, int row) {
        return StatusCell(orvi::FormatTenthsWide(d.exportSum[row - 1].exportKVarhSum));
    };
}

// Row 0 is the heading row, so row 1 is the first feeder and reads "#1" although its array index
// is 0.
std::function<QString(int)> FeederLabel() {
    return [](int row) { return QStringLiteral("#%1").arg(row); };
}

// The one column here with a label function and no value function: its text depends on the row
// alone, not on the loaded data.
Column NumColumn() { return Column{"NUM", {}, HEADER_GREY, {}, FeederLabel(), {}}; }

// Fills the fields of StatusColumn by position and leaves the label function empty; a change in
// the order of that struct's fields must be followed here and in NumColumn.
Column Col(const char* heading, const QString& group, const QColor& colour, const char* sample, Value value) {
    return Column{QString::fromLatin1(heading), group, colour, QString::fromLatin1(sample), {}, std::move(value)};
}

// The columns "Wire" to "In" (and on the 3500 the status columns) of the All and
// Total pages; group: "Total" on the All page, none on the Total page.
void AddTotalColumns(std::vector<Column>& cols, Meter35 meter, const QString& group, const char* statusSample) {
    // Wire stays outside the group even on the All page, where the columns after it are placed
    // under "Total".
    cols.push_back(Col("Wire", {}, TOTAL_GREY, SAMPLE_WIRE, WiringText()));
    cols.push_back(Col("A", group, TOTAL_GREY, SAMPLE_VALUE, Hundredths([](const Feeder3500Record& f) { return f.totalCurrent; })));
    cols.push_back(Col("W", group, TOTAL_GREY, SAMPLE_VALUE, Integer([](const Feeder3500Record& f) { return f.totalW; })));
    cols.push_back(Col("VAR", group, TOTAL_GREY, SAMPLE_VALUE, Integer([](const Feeder3500Record& f) { return f.totalVar; })));
    cols.push_back(Col("VA", group, TOTAL_GREY, SAMPLE_VALUE, Integer([](const Feeder3500Record& f) { return f.totalVa; })));
    cols.push_back(Col("PF", group, TOTAL_GREY, SAMPLE_VALUE, SignedHundredths([](const Feeder3500Record& f) { return f.powerFactor; })));
    // The braces widen the field to the getter's return type and refuse to compile if the field
    // ever became a type that could lose values, such as a signed one.
    cols.push_back(Col("A Unbal", group, TOTAL_GREY, SAMPLE_VALUE,
                       Hundredths([](const Feeder3500Record& f) { return uint32_t{f.currentUnbalance}; })));
    cols.push_back(Col("THD", group, TOTAL_GREY, SAMPLE_VALUE, Hundredths([](const Feeder3500Record& f) { return uint32_t{f.thd}; })));
    cols.push_back(Col("In", group, TOTAL_GREY, SAMPLE_VALUE, Leakage()));
    // Must match LoadData, which reads the state words for the 3500 alone; on a 3512 these columns
    // would show "0" in every row.
    if (meter == Meter35::M3500) {
        cols.push_back(Col("CB", group, TOTAL_GREY, statusSample, StatusBit(0)));
        cols.push_back(Col("DI state", group, TOTAL_GREY, statusSample, StatusBit(14)));
        cols.push_back(Col("COM state", group, TOTAL_GREY, statusSample, StatusBit(15)));
    }
}

// "Sum", "This", "Last" of one energy (first counter of the three), and on the
// 3500 All page the export sum after them.
void AddEnergyColumns(std::vector<Column>& cols, const char* group, int first, Value exportSum) {
    const QString g = QString::fromLatin1(group);
    // Relies on the sum, this and last counters of an energy lying next to each other, in this
    // order, from index first.
    cols.push_back(Col("Sum", g, TOTAL_GREY, SAMPLE_ENERGY, Energy(first)));
    cols.push_back(Col("This", g, TOTAL_GREY, SAMPLE_ENERGY, Energy(first + 1)));
    cols.push_back(Col("Last", g, TOTAL_GREY, SAMPLE_ENERGY, Energy(first + 2)));
    // An empty std::function tests false, so callers pass Value() to leave the export column out.
    if (exportSum) cols.push_back(Col("Export Sum", g, TOTAL_GREY, SAMPLE_ENERGY, std::move(exportSum)));
}

// The ten columns of one phase (All page and phase pages).
void AddPhaseBlock(std::vector<Column>& cols, int p, const QString& group, const char* phaseSample) {
    const QColor& colour = PHASE_COLOURS[p];
    // Both p and the getter are captured by value because the returned functions outlive this
    // call; a reference to either would dangle by the first refresh.
    auto hundredths = [p](uint32_t (*get)(const Feeder3500Phase&)) -> Value {
        return [p, get](const Data& d, int row) {
            return StatusCell(orvi::FormatHundredths(get(FeederOf(d, row).phases[p])));
        };
    };
    auto integer = [p](int32_t (*get)(const Feeder3500Phase&)) -> Value {
        return [p, get](const Data& d, int row) {
            return StatusCell(orvi::FormatInteger(get(FeederOf(d, row).phases[p])));
        };
    };
    // Written out instead of using the hundredths helper, whose getter returns uint32_t: the power
    // factor reaches the formatter in its own type, so any sign it carries is kept.
    Value pf = [p](const Data& d, int row) {
        return StatusCell(orvi::FormatHundredths(FeederOf(d, row).phases[p].powerFactor));
    };
    cols.push_back(Col("V", group, colour, SAMPLE_VALUE, hundredths([](const Feeder3500Phase& x) { return x.voltage; })));
    cols.push_back(Col("A", group, colour, SAMPLE_VALUE, hundredths([](const Feeder3500Phase& x) { return x.current; })));
    cols.push_back(Col("W", group, colour, SAMPLE_VALUE, integer([](const Feeder3500Phase& x) { return x.w; })));
    cols.push_back(Col("VAR", group, colour, SAMPLE_VALUE, integer([](const Feeder3500Phase& x) { return x.var; })));
    cols.push_back(Col("VA", group, colour, SAMPLE_VALUE, integer([](const Feeder3500Phase& x) { return x.va; })));
    cols.push_back(Col("V Unbal", group, colour, SAMPLE_VALUE,
                       hundredths([](const Feeder3500Phase& x) { return uint32_t{x.voltageUnbalance}; })));
    cols.push_back(Col("A Unbal", group, colour, SAMPLE_VALUE,
                       hundredths([](const Feeder3500Phase& x) { return uint32_t{x.currentUnbalance}; })));
    cols.push_back(Col("Phase", group, colour, phaseSample,
                       hundredths([](const Feeder3500Phase& x) { return uint32_t{x.phaseAngle}; })));
    cols.push_back(Col("PF", group, colour, SAMPLE_VALUE, pf));
    cols.push_back(Col("THD", group, colour, SAMPLE_VALUE, hundredths([](const Feeder3500Phase& x) { return uint32_t{x.thd}; })));
}

// The five columns of one phase on the Simple page.
void AddShortPhaseBlock(std::vector<Column>& cols, int p, const QString& group) {
    // A reference is enough here because the colour is a file-level constant and Col copies it
    // into the column. The lambdas below still capture p by value, as they run after this function
    // has returned.
    const QColor& colour = PHASE_COLOURS[p];
    cols.push_back(Col("V", group, colour, SAMPLE_VALUE, [p](const Data& d, int row) {
        return StatusCell(orvi::FormatHundredths(FeederOf(d, row).phases[p].voltage));
    }));
    cols.push_back(Col("A", group, colour, SAMPLE_VALUE, [p](const Data& d, int row) {
        return StatusCell(orvi::FormatHundredths(FeederOf(d, row).phases[p].current));
    }));
    cols.push_back(Col("W", group, colour, SAMPLE_VALUE, [p](const Data& d, int row) {
        return StatusCell(orvi::FormatInteger(FeederOf(d, row).phases[p].w));
    }));
    cols.push_back(Col("PF", group, colour, SAMPLE_VALUE, [p](const Data& d, int row) {
        return StatusCell(orvi::FormatHundredths(FeederOf(d, row).phases[p].powerFactor));
    }));
    cols.push_back(Col("THD", group, colour, SAMPLE_VALUE, [p](const Data& d, int row) {
        return StatusCell(orvi::FormatHundredths(FeederOf(d, row).phases[p].thd));
    }));
}

// Gives 54 columns on the 3500: the number, 12 totals, 11 energies and 3 times 10 phase columns.
// The 3512 has 49, lacking the three status columns and the two export sums.
std::vector<Column> AllColumns(Meter35 meter) {
    const bool m3500 = meter == Meter35::M3500;
    std::vector<Column> cols{NumColumn()};
    AddTotalColumns(cols, meter, QStringLiteral("Total"), "OFF");
    AddEnergyColumns(cols, "KWH", FeederEnergyRecord::KWH_SUM, m3500 ? ExportKWh() : Value());
    AddEnergyColumns(cols, "KVARh", FeederEnergyRecord::KVARH_SUM, m3500 ? ExportKVarh() : Value());
    AddEnergyColumns(cols, "KVAh", FeederEnergyRecord::KVAH_SUM, Value());
    for (int p = 0; p < 3; ++p)
        AddPhaseBlock(cols, p, QString::fromLatin1(PHASE_GROUPS_3500[p]), p == 0 ? SAMPLE_WIDE_PHASE : SAMPLE_VALUE);
    return cols;
}

// Repeats five of the total columns instead of calling AddTotalColumns, which would also add the
// reactive and apparent power, unbalance, leakage and status columns. The result has 25 columns on
// the 3500 and 24 on the 3512, where the export sum is missing.
std::vector<Column> SimpleColumns(Meter35 meter) {
    const bool m3500 = meter == Meter35::M3500;
    const QString total = QStringLiteral("Total");
    std::vector<Column> cols{NumColumn()};
    cols.push_back(Col("Wire", {}, TOTAL_GREY, SAMPLE_WIRE, WiringText()));
    cols.push_back(Col("A", total, TOTAL_GREY, SAMPLE_VALUE, Hundredths([](const Feeder3500Record& f) { return f.totalCurrent; })));
    cols.push_back(Col("W", total, TOTAL_GREY, SAMPLE_VALUE, Integer([](const Feeder3500Record& f) { return f.totalW; })));
    cols.push_back(Col("PF", total, TOTAL_GREY, SAMPLE_VALUE, SignedHundredths([](const Feeder3500Record& f) { return f.powerFactor; })));
    cols.push_back(Col("THD", total, TOTAL_GREY, SAMPLE_VALUE, Hundredths([](const Feeder3500Record& f) { return uint32_t{f.thd}; })));
    AddEnergyColumns(cols, "KWH", FeederEnergyRecord::KWH_SUM, m3500 ? ExportKWh() : Value());
    const char* const* groups = m3500 ? PHASE_GROUPS_3500 : PHASE_GROUPS_3512_SIMPLE;
    for (int p = 0; p < 3; ++p) AddShortPhaseBlock(cols, p, QString::fromLatin1(groups[p]));
    return cols;
}

// The same columns as the totals of the All page, but without a group name and with the shorter
// sample "0" for the status columns.
std::vector<Column> TotalColumns(Meter35 meter) {
    std::vector<Column> cols{NumColumn()};
    AddTotalColumns(cols, meter, QString(), "0");
    return cols;
}

// p is 0 to 2. The page shows a single phase, so the group name is left empty; the number column
// makes it eleven columns in all.
std::vector<Column> PhaseColumns(int p) {
    std::vector<Column> cols{NumColumn()};
    AddPhaseBlock(cols, p, QString(), SAMPLE_VALUE);
    return cols;
}

}  // namespace

// The switch has no default, so a compiler that checks enum switches can point out a page added
// without a timer. The return after it is reached just for a value outside the enum.
int CDlgStatusAllORVI3500_FeederPage::TimerIdOf(Page35 page) {
    switch (page) {
        case Page35::All: return TIMER_STATUSALL_ALL;
        case Page35::Simple: return TIMER_STATUSALL_SIMPLE;
        case Page35::Total: return TIMER_STATUSALL_TOTAL;
        case Page35::PhaseL1: return TIMER_STATUSALL_PHASE1;
        case Page35::PhaseL2: return TIMER_STATUSALL_PHASE2;
        case Page35::PhaseL3: return TIMER_STATUSALL_PHASE3;
    }
    return TIMER_STATUSALL_ALL;
}

StatusGridTable<Feeders3500Data> CDlgStatusAllORVI3500_FeederPage::MakeGridTable(Meter35 meter, Page35 page) {
    StatusGridTable<Data> table;
    // The heading row counts as a row: 55 on the 3500 and 13 on the 3512.
    table.rows = FeederCount(meter) + 1;
    table.listMode = true;
    switch (page) {
        case Page35::All: table.columns = AllColumns(meter); break;
        case Page35::Simple: table.columns = SimpleColumns(meter); break;
        case Page35::Total: table.columns = TotalColumns(meter); break;
        case Page35::PhaseL1: table.columns = PhaseColumns(0); break;
        case Page35::PhaseL2: table.columns = PhaseColumns(1); break;
        case Page35::PhaseL3: table.columns = PhaseColumns(2); break;
    }
    return table;
}

// TimerIdOf and MakeGridTable are static and take the constructor's parameters because they run
// before the base class exists, when m_meter and m_page are not yet set.
CDlgStatusAllORVI3500_FeederPage::CDlgStatusAllORVI3500_FeederPage(Meter35 meter, Page35 page, QWidget* parent)
    : CStatusGridPage<Feeders3500Data>(TimerIdOf(page), MakeGridTable(meter, page), std::nullopt, 0, parent),
      m_meter(meter),
      m_page(page) {
    m_bTakeSelectedDevice = page == Page35::All || page == Page35::Simple;
}

// Runs on the page's own meter and page, so each kind of page reads no more blocks than its table
// needs. Entries that are not read keep the zeros of the member initialisers, including feeders 13
// to 54 on a 3512.
Feeders3500Data CDlgStatusAllORVI3500_FeederPage::LoadData(int device) const {
    Data d;
    const bool m3500 = m_meter == Meter35::M3500;
    const bool energy = m_page == Page35::All || m_page == Page35::Simple;
    if (m3500 && (m_page == Page35::All || m_page == Page35::Total)) {
        const auto states = CopyBlock<STATE_BLOCK_REGISTERS>(device, REG_3500_STATE_BLOCK);
        // The block starts at register 8, one before the first state word, hence the 1: feeder
        // index 0 takes register 9 and index 53 takes register 62, the last word copied.
        for (int i = 0; i < FEEDERS_3500; ++i) d.status[i] = states[1 + i];
    }
    const int feeders = FeederCount(m_meter);
    for (int i = 0; i < feeders; ++i) {
        d.feeder[i] = ReadRecord(SwapFeeder3500Record, device, Feeder3500FirstRegister(i));
        if (energy) d.energy[i] = ReadRecord(SwapFeederEnergyRecord, device, FeederEnergy3500FirstRegister(i));
        // Export sums exist as columns just on the 3500's All and Simple pages, the same condition
        // under which the table builders add them.
        if (energy && m3500) d.exportSum[i] = ReadRecord(SwapExportSum, device, ExportSum3500FirstRegister(i));
    }
    return d;
}
