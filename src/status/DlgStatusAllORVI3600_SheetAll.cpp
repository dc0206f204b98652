/*
 * Builds the 3600's table of all feeders and copies the two register blocks each feeder needs, its
 * record and its energy counters. Cells are read straight from the raw registers by offset, and
 * nearly every column also carries a test that compares those registers between two refreshes.
 * Load produces the data that both the cell functions and these tests work on, with feeder i shown
 * in row i + 1.
 */
#include "status/DlgStatusAllORVI3600_SheetAll.h"

#include "platform/Formatting.h"

namespace {

using Data = StatusAll3600Data;
using Column = StatusColumn<Data>;
using Rec = Feeder3600Record;

constexpr int ROWS = Data::FEEDERS + 1;  // heading row and one row per feeder

const char* const WIRE_SAMPLE = "3P3W(3CT)";
const char* const VALUE_SAMPLE = "00000.00";
const char* const ENERGY_SAMPLE = "0000000000.00";

// The order is that of the counters: the five headings repeat for each of the three groups below,
// so counter 5 * g + k belongs to group g and heading k.
const char* const ENERGY_HEADINGS[5] = {"Import kWh", "Export kWh", "Import kVarh", "Export kVarh", "kVAh"};
const char* const ENERGY_GROUPS[3] = {"Total Energy", "This Month Energy", "Last Month Energy"};
const char* const PHASE_GROUPS[3] = {"L 1", "L 2", "L 3"};

// A float of row r's feeder at a register offset, "%.2f" without scaling.
std::function<StatusCell(const Data&, int)> FloatAt(int offset) {
    // The offset counts registers within the feeder's record, and each float takes two of them.
    return [offset](const Data& data, int row) {
        return StatusCell(orvi::FormatFixed(data.feeders[static_cast<size_t>(row - 1)].Float(offset), 2));
    };
}

// Energy counter k of row r's feeder, 0.1 units, "%.2f".
std::function<StatusCell(const Data&, int)> EnergyAt(int k) {
    // Here k is a counter index, not a register offset. A raw 12345 is 1234.5 units and shows as
    // "1234.50".
    return [k](const Data& data, int row) {
        return StatusCell(orvi::FormatScaled(data.energy[static_cast<size_t>(row - 1)].Counter(k), 10, 2));
    };
}

// Whether registers offset and offset + 1 of row r's block (the feeder record or
// the energy counters) are the same in both refreshes.
template <auto Block>
std::function<bool(const Data&, const Data&, int)> SameAt(int offset) {
    // Comparing the raw 32 bits instead of the floats lets an unchanged NaN count as the same,
    // which a float comparison would never do. The block is a template argument, so one function
    // serves both arrays.
    return [offset](const Data& now, const Data& last, int row) {
        const auto& a = (now.*Block)[static_cast<size_t>(row - 1)];
        const auto& b = (last.*Block)[static_cast<size_t>(row - 1)];
        return a.U32(offset) == b.U32(offset);
    };
}
constexpr auto FEEDERS = &Data::feeders;
constexpr auto ENERGY = &Data::energy;

// Text and comparison get the same offset; if they differed, a changed value could be reported as
// unchanged.
Column Value(const char* heading, const QString& group, int offset) {
    return Column{heading, group, {}, VALUE_SAMPLE, {}, FloatAt(offset), SameAt<FEEDERS>(offset)};
}

}  // namespace

StatusGridTable<StatusAll3600Data> CDlgStatusAllORVI3600_SheetAll::MakeGridTable() {
    StatusGridTable<Data> table;
    table.rows = ROWS;
    table.listMode = true;
    // The exact number of columns: the number, the wiring, 9 totals, 3 times 10 phase values and 3
    // times 5 energies.
    table.columns.reserve(56);
    // Needs no comparison function, as the label depends on the row alone.
    table.columns.push_back(Column{"NUM", {}, {}, {}, [](int row) { return QString("#%1").arg(row); }, {}});
    table.columns.push_back(Column{"Wire", "Type", {}, WIRE_SAMPLE, {}, [](const Data& data, int row) {
                                       const uint16_t code = data.feeders[static_cast<size_t>(row - 1)].WiringCode();
                                       return StatusCell(Wiring3600StatusAllText(code));
                                   },
                                   [](const Data& now, const Data& last, int row) {
                                       // The wiring code is compared itself, since it is a 16-bit
                                       // value and SameAt would also take in the register next to
                                       // it.
                                       const size_t i = static_cast<size_t>(row - 1);
                                       return now.feeders[i].WiringCode() == last.feeders[i].WiringCode();
                                   }});
    const QString total = QStringLiteral("Total");
    table.columns.push_back(Value("Voltage", total, Rec::VOLTAGE_TOTAL));
    table.columns.push_back(Value("Current", total, Rec::CURRENT_TOTAL));
    table.columns.push_back(Value("Current Total", total, Rec::I_TOTAL));
    table.columns.push_back(Value("Leak Current", total, Rec::IG));
    table.columns.push_back(Value("Current Unbal", total, Rec::I_UNBALANCE));
    table.columns.push_back(Value("P(W)", total, Rec::ACTIVE_POWER_TOTAL));
    table.columns.push_back(Value("Q(Var)", total, Rec::REACTIVE_POWER_TOTAL));
    table.columns.push_back(Value("S(VA)", total, Rec::APPARENT_POWER_TOTAL));
    table.columns.push_back(Value("PF Total", total, Rec::POWER_FACTOR_TOTAL));
    // The three phases of a quantity lie one after another as floats, so phase p is 2 * p
    // registers past the first one.
    for (int p = 0; p < 3; ++p) {
        const QString group = QString::fromLatin1(PHASE_GROUPS[p]);
        table.columns.push_back(Value("Volt", group, Rec::VOLTAGE + 2 * p));
        table.columns.push_back(Value("Cur", group, Rec::CURRENT + 2 * p));
        table.columns.push_back(Value("V-V Phage", group, Rec::VV_ANGLE + 2 * p));
        table.columns.push_back(Value("V-I Phage", group, Rec::VI_ANGLE + 2 * p));
        table.columns.push_back(Value("THD", group, Rec::CURRENT_THD + 2 * p));
        table.columns.push_back(Value("TDD", group, Rec::CURRENT_TDD + 2 * p));
        table.columns.push_back(Value("P", group, Rec::ACTIVE_POWER + 2 * p));
        table.columns.push_back(Value("Q", group, Rec::REACTIVE_POWER + 2 * p));
        table.columns.push_back(Value("S", group, Rec::APPARENT_POWER + 2 * p));
        table.columns.push_back(Value("PF", group, Rec::POWER_FACTOR + 2 * p));
    }
    for (int g = 0; g < 3; ++g) {
        const QString group = QString::fromLatin1(ENERGY_GROUPS[g]);
        // The cell takes a counter index and the comparison a register offset, twice as large
        // because a counter fills two registers. For g = 1 and k = 3, "Export kVarh" of this
        // month, that is counter 8 at offset 16.
        for (int k = 0; k < 5; ++k)
            table.columns.push_back(
                Column{ENERGY_HEADINGS[k], group, {}, ENERGY_SAMPLE, {}, EnergyAt(5 * g + k), SameAt<ENERGY>(2 * (5 * g + k))});
    }
    // Both blocks of a feeder as copied: a feeder whose registers all stayed is
    // passed over before any of its cells is looked at.
    table.rowSame = [](const Data& now, const Data& last, int row) {
        // Sufficient because all cells draw on these two blocks; a column fed from another member
        // of the data would need that member compared here too.
        const size_t i = static_cast<size_t>(row - 1);
        return now.feeders[i].regs == last.feeders[i].regs && now.energy[i].regs == last.energy[i].regs;
    };
    return table;
}

CDlgStatusAllORVI3600_SheetAll::CDlgStatusAllORVI3600_SheetAll(QWidget* parent)
    : CStatusGridPage<Data>(TIMER_STATUSALL_ALL, MakeGridTable(), std::nullopt, 0, parent) {
    m_bTakeSelectedDevice = true;
}

// Needs no page object, and LoadData simply forwards to it. Every feeder's two blocks are copied
// whole, as rowSame compares all their registers and not just the ones shown.
StatusAll3600Data CDlgStatusAllORVI3600_SheetAll::Load(int device) {
    Data data;
    for (int i = 0; i < Data::FEEDERS; ++i) {
        data.feeders[static_cast<size_t>(i)] = Copy3600Record<Feeder3600Record>(device, Feeder3600FirstRegister(i));
        data.energy[static_cast<size_t>(i)] =
            Copy3600Record<FeederEnergy3600Record>(device, FeederEnergy3600FirstRegister(i));
    }
    return data;
}

StatusAll3600Data CDlgStatusAllORVI3600_SheetAll::LoadData(int device) const { return Load(device); }
