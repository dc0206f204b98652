/*
 * Builds the column tables for the 3100 status pages and loads the register data their cells
 * print. A load function copies one device's registers into a plain struct, and each cell is a
 * small function that turns that struct and a grid row into text, so no cell reads a register
 * itself. Field arrays pair a heading with a formatter, the Add helpers turn them into columns,
 * and each page's two Make functions string the columns together for an input grid and a feeder
 * grid. The page constructors hand both tables to the grid base class. Two families run side by
 * side, one on Status3100Data and one on StatusSimple3100Data.
 */
#include "status/DlgStatusAllORVI3100_Pages.h"

#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/Formatting.h"

namespace {

const QColor LABEL_BK(240, 240, 240);
const QColor GREY_BK(228, 228, 228);
// Indexed by phase group minus one, as is PHASE_GROUP below, so the two arrays must keep the same
// order.
const QColor PHASE_BK[3] = {QColor(255, 223, 234), QColor(255, 236, 170), QColor(218, 220, 245)};
const char* const PHASE_GROUP[3] = {"A / AB", "B / CA", "C / BC"};

const char* const WIRE_SAMPLE = "3P3W(3CT)";
// Sample text for ordinary readings. The demand and energy columns take the longer WIDE_SAMPLE
// instead, since their figures can have more digits.
const char* const VALUE_SAMPLE = "00000.00";
const char* const WIDE_SAMPLE = "0000000000.00";

using orvi::FormatHundredths;
using orvi::FormatInteger;
using orvi::FormatTenths;

// Forces a group into 1..3, so that group - 1 is a valid index into the three-element phase
// arrays: 0 becomes 1, 7 becomes 3, and 2 stays 2.
int ClampGroup(int group) { return group < 1 ? 1 : (group > 3 ? 3 : group); }

// Takes the grid row, not the feeder index, so it needs no minus one: row 1 gives "#1", which is
// the feeder at index 0.
QString FeederLabel(int row) { return QStringLiteral("#%1").arg(row); }

// ---------------------------------------------------------------------------
// Full view mode

using D = Status3100Data;
using Col = StatusColumn<D>;
using InputText = std::string (*)(const D&);
using FeederText = std::string (*)(const D&, int i);
using FeederPhaseText = std::string (*)(const Feeder3100Phase&);

// The three field structs differ only in what their formatter takes. That type is what selects the
// matching Value overload, so a field array needs no further tag to say whether it reads the
// input, a feeder or a feeder's phase.
struct InputField { const char* heading; InputText text; };
struct FeederField { const char* heading; FeederText text; };
struct FeederPhaseField { const char* heading; FeederPhaseText text; };

// The Value overloads wrap a plain formatter into the one cell signature that the columns use.
// This one ignores the row, because the input grid has a single data row.
std::function<StatusCell(const D&, int)> Value(InputText text) {
    return [text](const D& d, int) { return StatusCell(text(d)); };
}
// Grid row r shows feeder r (index r - 1).
std::function<StatusCell(const D&, int)> Value(FeederText text) {
    // The row must be at least 1: row 1 reads index 0, while row 0 would give index -1.
    return [text](const D& d, int row) { return StatusCell(text(d, row - 1)); };
}
// The group is 1-based and is not checked here, so callers pass 1..3. Group 2 reads phases[1] of
// the input.
std::function<StatusCell(const D&, int)> Value(std::string (*text)(const Input3100Phase&), int group) {
    return [text, group](const D& d, int) { return StatusCell(text(d.input.phases[group - 1])); };
}
// Both numbers are 1-based and both are shifted: row 5 with group 3 reads feeders[4].phases[2].
std::function<StatusCell(const D&, int)> Value(FeederPhaseText text, int group) {
    return [text, group](const D& d, int row) { return StatusCell(text(d.feeders[row - 1].phases[group - 1])); };
}

// The input and the feeders have their own wiring text functions, so a code must go through the
// one for its side. Both codes come from setting registers, not from the measured records.
std::string InputWire(const D& d) { return Wiring3100InputText(d.inputWiring); }
std::string FeederWire(const D& d, int i) { return Wiring3100FeederText(d.feederWiring[i]); }

// Input totals (registers 204-216). The power factor is signed like every other one.
const InputField INPUT_TOTALS[] = {
    {"A", [](const D& d) { return FormatHundredths(d.input.totalCurrent); }},
    {"W", [](const D& d) { return FormatInteger(d.input.totalW); }},
    {"VAR", [](const D& d) { return FormatInteger(d.input.totalVar); }},
    {"VA", [](const D& d) { return FormatInteger(d.input.totalVa); }},
    {"PF", [](const D& d) { return FormatHundredths(static_cast<int16_t>(d.input.powerFactor)); }},
    {"V Unbal", [](const D& d) { return FormatHundredths(d.input.voltageUnbalance); }},
    {"A Unbal", [](const D& d) { return FormatHundredths(d.input.currentUnbalance); }},
    {"THD", [](const D& d) { return FormatHundredths(d.input.thd); }},
    {"In", [](const D& d) { return FormatInteger(d.input.neutralCurrent); }},
};
// These are shown with WIDE_SAMPLE, unlike the totals above, and so they form their own array,
// which AddFields takes in a separate call with its own group caption.
const InputField INPUT_DEMAND[] = {
    {"Forecast W", [](const D& d) { return FormatInteger(d.input.forecastW); }},
    {"Standard W", [](const D& d) { return FormatInteger(d.input.standardW); }},
    {"Now      W", [](const D& d) { return FormatInteger(d.input.nowW); }},
    {"Max W", [](const D& d) { return FormatInteger(d.input.maxW); }},
};
// The simple page picks entries from this array by position (0, 1, 4 and 6), so an entry inserted
// or moved here changes what that page shows. There is no "V Unbal" here, which puts "THD" at 6,
// against 7 in INPUT_TOTALS.
const FeederField FEEDER_TOTALS[] = {
    {"A", [](const D& d, int i) { return FormatHundredths(d.feeders[i].totalCurrent); }},
    {"W", [](const D& d, int i) { return FormatInteger(d.feeders[i].totalW); }},
    {"VAR", [](const D& d, int i) { return FormatInteger(d.feeders[i].totalVar); }},
    {"VA", [](const D& d, int i) { return FormatInteger(d.feeders[i].totalVa); }},
    {"PF", [](const D& d, int i) { return FormatHundredths(d.feeders[i].powerFactor); }},
    {"A Unbal", [](const D& d, int i) { return FormatHundredths(d.feeders[i].currentUnbalance); }},
    {"THD", [](const D& d, int i) { return FormatHundredths(d.feeders[i].thd); }},
    {"In", [](const D& d, int i) { return FormatInteger(d.feeders[i].leakage); }},
};
// The simple page picks 0, 1, 2, 7 and 8 from here by position, so the order matters as it does
// for the totals. This array has 9 entries where the input's phase rows have 11, so the two grids'
// phase columns do not line up one to one.
const FeederPhaseField FEEDER_PHASE[] = {
    {"V", [](const Feeder3100Phase& p) { return FormatHundredths(p.voltage); }},
    {"A", [](const Feeder3100Phase& p) { return FormatHundredths(p.current); }},
    {"W", [](const Feeder3100Phase& p) { return FormatInteger(p.w); }},
    {"VAR", [](const Feeder3100Phase& p) { return FormatInteger(p.var); }},
    {"VA", [](const Feeder3100Phase& p) { return FormatInteger(p.va); }},
    {"A Unbal", [](const Feeder3100Phase& p) { return FormatHundredths(p.currentUnbalance); }},
    {"Phase", [](const Feeder3100Phase& p) { return FormatHundredths(p.phaseAngle); }},
    {"PF", [](const Feeder3100Phase& p) { return FormatHundredths(p.powerFactor); }},
    {"THD", [](const Feeder3100Phase& p) { return FormatHundredths(p.thd); }},
};

// Energy counters are formatted in tenths, unlike currents and voltages, which are in hundredths.
// The index k is one of the record's named counter constants.
std::string InputEnergy(const D& d, int k) { return FormatTenths(d.inputEnergy.counters[k]); }
std::string FeederEnergy(const D& d, int i, int k) { return FormatTenths(d.feederEnergy[i].counters[k]); }

// Columns 0 and 1 of every 3100 grid: the row label and the wiring text.
void AddInputHead(std::vector<Col>& cols, const char* label) {
    // A column is filled by position: heading, group, background, sample, row label function, cell
    // function. The label column gives the fifth and leaves the sixth empty; data columns do the
    // reverse. The lambda keeps only the label pointer, so the label must outlive the table, as
    // the string literals passed here do.
    cols.push_back(Col{"NUM", {}, LABEL_BK, {}, [label](int) { return QString::fromLatin1(label); }, {}});
    cols.push_back(Col{"Wire", {}, GREY_BK, WIRE_SAMPLE, {}, Value(&InputWire)});
}
void AddFeederHead(std::vector<Col>& cols) {
    // FeederLabel already has the signature of a row label function, so it is passed directly. The
    // same function labels the feeder grid of the Simple Data page.
    cols.push_back(Col{"NUM", {}, LABEL_BK, {}, &FeederLabel, {}});
    cols.push_back(Col{"Wire", {}, GREY_BK, WIRE_SAMPLE, {}, Value(&FeederWire)});
}

// Appends one column for each field in the half-open range [begin, end); an empty range adds
// nothing. It serves both InputField and FeederField, because Value is overloaded on the type of
// f->text. The columns copy the function pointer and do not refer back to the array, so a caller
// may pass a local array.
template <class Field>
void AddFields(std::vector<Col>& cols, const Field* begin, const Field* end, const char* group, const QColor& bk,
               const char* sample) {
    for (const Field* f = begin; f != end; ++f) cols.push_back(Col{f->heading, group, bk, sample, {}, Value(f->text)});
}

// Adds the 11 input columns of one phase. Without a caption the group text is empty, which suits a
// page that shows a single phase; the background colour still tells the phases apart. The group
// must already be within 1..3.
void AddInputPhase(std::vector<Col>& cols, int group, bool withCaption) {
    for (const Input3100PhaseRow& f : INPUT_3100_PHASE_ROWS)
        cols.push_back(Col{f.heading, withCaption ? PHASE_GROUP[group - 1] : "", PHASE_BK[group - 1], VALUE_SAMPLE, {},
                           Value(f.text, group)});
}
// Feeder counterpart of AddInputPhase, with 9 columns per phase. Here the cell function also uses
// the row, to find the feeder.
void AddFeederPhase(std::vector<Col>& cols, int group, bool withCaption) {
    for (const FeederPhaseField& f : FEEDER_PHASE)
        cols.push_back(Col{f.heading, withCaption ? PHASE_GROUP[group - 1] : "", PHASE_BK[group - 1], VALUE_SAMPLE, {},
                           Value(f.text, group)});
}

// Energy columns: heading, group, counter index.
struct EnergyColumn { const char* heading; const char* group; int counter; };

// The list may be a temporary built in the call, so nothing in the finished columns may point into
// the vector itself.
void AddInputEnergy(std::vector<Col>& cols, const std::vector<EnergyColumn>& energies) {
    for (const EnergyColumn& e : energies) {
        // The counter is copied out so that the lambda holds a plain int. Capturing the loop
        // reference by reference would leave the cell reading a list that is gone by the time the
        // grid is drawn.
        const int k = e.counter;
        cols.push_back(Col{e.heading, e.group, GREY_BK, WIDE_SAMPLE, {},
                           [k](const D& d, int) { return StatusCell(InputEnergy(d, k)); }});
    }
}
void AddFeederEnergy(std::vector<Col>& cols, const std::vector<EnergyColumn>& energies) {
    for (const EnergyColumn& e : energies) {
        // Copied for the same reason as in AddInputEnergy. The cell then combines the fixed
        // counter with the row: row 2 reads counter k of feederEnergy[1].
        const int k = e.counter;
        cols.push_back(Col{e.heading, e.group, GREY_BK, WIDE_SAMPLE, {},
                           [k](const D& d, int row) { return StatusCell(FeederEnergy(d, row - 1, k)); }});
    }
}

// Builds the list on the first call and returns the same one afterwards. The three KWH entries
// must stay first, as the simple page takes just the first three.
const std::vector<EnergyColumn>& FeederEnergyColumns() {
    static const std::vector<EnergyColumn> columns = {
        {"Sum", "KWH", FeederEnergyRecord::KWH_SUM},       {"This", "KWH", FeederEnergyRecord::KWH_THIS_MONTH},
        {"Last", "KWH", FeederEnergyRecord::KWH_LAST_MONTH}, {"Sum", "KVARh", FeederEnergyRecord::KVARH_SUM},
        {"This", "KVARh", FeederEnergyRecord::KVARH_THIS_MONTH}, {"Last", "KVARh", FeederEnergyRecord::KVARH_LAST_MONTH},
        {"Sum", "KVAh", FeederEnergyRecord::KVAH_SUM},     {"This", "KVAh", FeederEnergyRecord::KVAH_THIS_MONTH},
        {"Last", "KVAh", FeederEnergyRecord::KVAH_LAST_MONTH},
    };
    return columns;
}

Status3100Table InputTable(std::vector<Col> cols) {
    Status3100Table t;
    // One data row below row 0. Cell functions of the input grid ignore the row number, so only
    // the count matters here.
    t.rows = 2;
    t.columns = std::move(cols);
    return t;
}
Status3100Table FeederTable(std::vector<Col> cols) {
    Status3100Table t;
    // One row more than there are feeders, because feeder data starts at row 1. The last row,
    // FEEDER_COUNT_3100, therefore reads the last index, FEEDER_COUNT_3100 - 1.
    t.rows = FEEDER_COUNT_3100 + 1;
    t.columns = std::move(cols);
    return t;
}

// ---------------------------------------------------------------------------
// Simple view mode

using SD = StatusSimple3100Data;
using SCol = StatusColumn<SD>;

const QColor SIMPLE_TOTAL_BK(255, 236, 170);
const QColor SIMPLE_PHASE_BK[3] = {QColor(228, 228, 228), QColor(255, 223, 234), QColor(218, 220, 245)};

// The same pairing of heading and formatter as in the full view, but over the records of the
// Simple block. Value and the Add helpers are typed for Status3100Data, so the page that uses
// these structs builds its columns itself.
struct SimpleInputField { const char* heading; std::string (*text)(const Simple3100Record&); };
struct SimpleFeederField { const char* heading; std::string (*text)(const SimpleFeeder3100Record&); };
struct SimpleFeederPhaseField { const char* heading; std::string (*text)(const SimpleFeeder3100Phase&); };

const SimpleInputField SIMPLE_INPUT_TOTALS[] = {
    {"A", [](const Simple3100Record& r) { return FormatHundredths(r.totalCurrent); }},
    {"W", [](const Simple3100Record& r) { return FormatInteger(r.totalW); }},
    {"VAR", [](const Simple3100Record& r) { return FormatInteger(r.totalVar); }},
    {"VA", [](const Simple3100Record& r) { return FormatInteger(r.totalVa); }},
    {"PF", [](const Simple3100Record& r) { return FormatHundredths(r.powerFactor); }},
    {"V Unbal", [](const Simple3100Record& r) { return FormatHundredths(r.voltageUnbalance); }},
    {"A Unbal", [](const Simple3100Record& r) { return FormatHundredths(r.currentUnbalance); }},
    {"THD", [](const Simple3100Record& r) { return FormatHundredths(r.thd); }},
    {"In", [](const Simple3100Record& r) { return FormatInteger(r.leakage); }},
};
// Each column shows its own quantity, scaled as the live view shows it: "PF" the
// power factor (b+11, signed), "A Unbal" the current unbalance (b+10); currents,
// unbalances and THDs in hundredths like the input's, the leakage in whole mA
// like the input's.
const SimpleFeederField SIMPLE_FEEDER_TOTALS[] = {
    {"A", [](const SimpleFeeder3100Record& r) { return FormatHundredths(r.totalCurrent); }},
    {"W", [](const SimpleFeeder3100Record& r) { return FormatInteger(r.totalW); }},
    {"VAR", [](const SimpleFeeder3100Record& r) { return FormatInteger(r.totalVar); }},
    {"VA", [](const SimpleFeeder3100Record& r) { return FormatInteger(r.totalVa); }},
    {"PF", [](const SimpleFeeder3100Record& r) { return FormatHundredths(r.powerFactor); }},
    {"A Unbal", [](const SimpleFeeder3100Record& r) { return FormatHundredths(r.currentUnbalance); }},
    {"THD", [](const SimpleFeeder3100Record& r) { return FormatHundredths(r.thd); }},
    {"In", [](const SimpleFeeder3100Record& r) { return FormatInteger(r.leakage); }},
};
// Phase C's "THD" would be register b+44, the next feeder's wiring code: that
// cell stays blank.
const SimpleFeederPhaseField SIMPLE_FEEDER_PHASE[] = {
    {"A", [](const SimpleFeeder3100Phase& p) { return FormatHundredths(p.current); }},
    {"W", [](const SimpleFeeder3100Phase& p) { return FormatInteger(p.w); }},
    {"Phase", [](const SimpleFeeder3100Phase& p) { return FormatHundredths(p.phaseAngle); }},
    {"PF", [](const SimpleFeeder3100Phase& p) { return FormatHundredths(p.powerFactor); }},
    {"THD", [](const SimpleFeeder3100Phase& p) { return FormatHundredths(p.powerThd); }},
};
// Counts from 0: "A", "W", "Phase", "PF", "THD". It must follow any change of order in that array,
// or the wrong column of phase C would go blank.
constexpr int SIMPLE_FEEDER_THD = 4;  // index in SIMPLE_FEEDER_PHASE
const char* const SIMPLE_FEEDER_GROUP[3] = {"R", "S", "T"};

}  // namespace

// Unbalances, angle, power factor and power THD in hundredths, like the Simple
// block's and every feeder's: a phase's unbalance or THD of some tens of per
// cent is a real reading, not hundreds.
const Input3100PhaseRow INPUT_3100_PHASE_ROWS[11] = {
    {"Vp", "Vp", [](const Input3100Phase& p) { return FormatHundredths(p.vp); }},
    {"V Line", "V Line", [](const Input3100Phase& p) { return FormatHundredths(p.vLine); }},
    {"I", "I", [](const Input3100Phase& p) { return FormatHundredths(p.current); }},
    {"W", "W", [](const Input3100Phase& p) { return FormatInteger(p.w); }},
    {"VAR", "VAR", [](const Input3100Phase& p) { return FormatInteger(p.var); }},
    {"VA", "VA", [](const Input3100Phase& p) { return FormatInteger(p.va); }},
    {"V Unbalance", "Volt Unbalance", [](const Input3100Phase& p) { return FormatHundredths(p.voltageUnbalance); }},
    {"A Unbalance", "Current Unbalance", [](const Input3100Phase& p) { return FormatHundredths(p.currentUnbalance); }},
    {"Phase", "Phase", [](const Input3100Phase& p) { return FormatHundredths(p.phaseAngle); }},
    {"PF", "Power factor", [](const Input3100Phase& p) { return FormatHundredths(p.powerFactor); }},
    {"Power THD", "Power THD", [](const Input3100Phase& p) { return FormatHundredths(p.powerThd); }},
};

// Has the same headings in the same order as INPUT_3100_PHASE_ROWS, but its formatters read the
// Simple block's phase struct. Keep the two in step, so that the same quantity stands in the same
// place in both views.
const Phase3100Row<Simple3100Phase> SIMPLE_3100_PHASE_ROWS[11] = {
    {"Vp", "Vp", [](const Simple3100Phase& p) { return FormatHundredths(p.phaseVoltage); }},
    {"V Line", "V Line", [](const Simple3100Phase& p) { return FormatHundredths(p.lineVoltage); }},
    {"I", "I", [](const Simple3100Phase& p) { return FormatHundredths(p.current); }},
    {"W", "W", [](const Simple3100Phase& p) { return FormatInteger(p.w); }},
    {"VAR", "VAR", [](const Simple3100Phase& p) { return FormatInteger(p.var); }},
    {"VA", "VA", [](const Simple3100Phase& p) { return FormatInteger(p.va); }},
    {"V Unbalance", "Volt Unbalance", [](const Simple3100Phase& p) { return FormatHundredths(p.voltageUnbalance); }},
    {"A Unbalance", "Current Unbalance", [](const Simple3100Phase& p) { return FormatHundredths(p.currentUnbalance); }},
    {"Phase", "Phase", [](const Simple3100Phase& p) { return FormatHundredths(p.phaseAngle); }},
    {"PF", "Power factor", [](const Simple3100Phase& p) { return FormatHundredths(p.powerFactor); }},
    {"Power THD", "Power THD", [](const Simple3100Phase& p) { return FormatHundredths(p.powerThd); }},
};

// ---------------------------------------------------------------------------

Status3100Data LoadStatus3100Data(int device) {
    // Fills a complete snapshot and returns it by value, so the cells of one snapshot go on
    // showing the values read here even if the registers change later.
    Status3100Data d;
    d.inputWiring = ReadRegister(device, REG_3100_MAIN_SETTING);
    // Each record is read with the converter that fits its layout and with its own first register;
    // the two must be changed together. The input block goes through Decode3100Block, while the
    // other records here have Swap functions.
    d.input = ReadRecord(Decode3100Block, device, REG_3100_INPUT_BLOCK);
    d.inputEnergy = ReadRecord(SwapInputEnergyRecord, device, REG_3100_INPUT_ENERGY);
    // Index i is 0-based and is the same in all three arrays, so the wiring, readings and energy
    // at one index belong to one feeder, which the grid shows in row i + 1.
    for (int i = 0; i < FEEDER_COUNT_3100; ++i) {
        d.feederWiring[i] = ReadRegister(device, FeederSetting3100FirstRegister(i));
        d.feeders[i] = ReadRecord(SwapFeeder3100Record, device, Feeder3100FirstRegister(i));
        d.feederEnergy[i] = ReadRecord(SwapFeederEnergyRecord, device, FeederEnergy3100FirstRegister(i));
    }
    return d;
}

StatusSimple3100Data LoadStatusSimple3100Data(int device) {
    StatusSimple3100Data d;
    // Only the input's wiring is read from the settings here. A feeder's wiring code comes inside
    // its own record, so this loader has no feeder wiring array to fill.
    d.inputWiring = ReadRegister(device, REG_3100_MAIN_SETTING);
    d.input = ReadRecord(SwapSimple3100Record, device, REG_3100_SIMPLE_INPUT);
    for (int i = 0; i < FEEDER_COUNT_3100; ++i)
        d.feeders[i] = ReadRecord(SwapSimpleFeeder3100Record, device, SimpleFeeder3100FirstRegister(i));
    return d;
}

// "Status All    "

Status3100Table CDlgStatusAllORVI3100_SheetAll::MakeInputTable() {
    // The widest table: 2 head columns, 9 totals, 4 demand values, 11 energy counters and 3 times
    // 11 phase values make 59 columns.
    std::vector<Col> cols;
    AddInputHead(cols, "Input");
    AddFields(cols, std::begin(INPUT_TOTALS), std::end(INPUT_TOTALS), "Total", GREY_BK, VALUE_SAMPLE);
    AddFields(cols, std::begin(INPUT_DEMAND), std::end(INPUT_DEMAND), "Demand", GREY_BK, WIDE_SAMPLE);
    // Listed here rather than shared, because the input record also has yesterday and today
    // counters, which the feeder list lacks.
    AddInputEnergy(cols, {
        {"Sum", "KWH", InputEnergyRecord::KWH_SUM},           {"Yesterday", "KWH", InputEnergyRecord::KWH_YESTERDAY},
        {"Today", "KWH", InputEnergyRecord::KWH_TODAY},       {"This", "KWH", InputEnergyRecord::KWH_THIS_MONTH},
        {"Last", "KWH", InputEnergyRecord::KWH_LAST_MONTH},   {"Sum", "KVARh", InputEnergyRecord::KVARH_SUM},
        {"This", "KVARh", InputEnergyRecord::KVARH_THIS_MONTH}, {"Last", "KVARh", InputEnergyRecord::KVARH_LAST_MONTH},
        {"Sum", "KVAh", InputEnergyRecord::KVAH_SUM},         {"This", "KVAh", InputEnergyRecord::KVAH_THIS_MONTH},
        {"Last", "KVAh", InputEnergyRecord::KVAH_LAST_MONTH},
    });
    for (int g = 1; g <= 3; ++g) AddInputPhase(cols, g, true);
    return InputTable(std::move(cols));
}

Status3100Table CDlgStatusAllORVI3100_SheetAll::MakeFeederTable() {
    // Gives 46 columns: 2 head, 8 totals, 9 energy and 3 times 9 phase values. There are no demand
    // columns, so the columns after the totals stand at other positions than in the input grid.
    std::vector<Col> cols;
    AddFeederHead(cols);
    AddFields(cols, std::begin(FEEDER_TOTALS), std::end(FEEDER_TOTALS), "Total", GREY_BK, VALUE_SAMPLE);
    AddFeederEnergy(cols, FeederEnergyColumns());
    for (int g = 1; g <= 3; ++g) AddFeederPhase(cols, g, true);
    return FeederTable(std::move(cols));
}

// The feeder table goes first and the input table second. Both have the same type, so swapping
// them would still compile and would put each table in the other's grid. Both Make functions run
// before the base class is constructed, so they must not depend on the state of the page object.
CDlgStatusAllORVI3100_SheetAll::CDlgStatusAllORVI3100_SheetAll(QWidget* parent)
    : CStatusGridPage<Status3100Data>(TIMER_STATUSALL_ALL, MakeFeederTable(), MakeInputTable(), 3, parent) {
    m_bTakeSelectedDevice = true;
}

// "Status A / AB ", "Status B / CA ", "Status C / BC "

Status3100Table CDlgStatusAllORVI3100_SheetPhase::MakeInputTable(int group) {
    // Clamped here as well as in the constructor, because the constructor passes the raw group on
    // and this function can be called without a page.
    group = ClampGroup(group);
    std::vector<Col> cols;
    AddInputHead(cols, "Input");
    AddInputPhase(cols, group, false);
    return InputTable(std::move(cols));
}

// Must clamp in the same way as MakeInputTable, so that both grids of a page show the same phase.
// The result has 11 columns, against 13 in the input grid.
Status3100Table CDlgStatusAllORVI3100_SheetPhase::MakeFeederTable(int group) {
    group = ClampGroup(group);
    std::vector<Col> cols;
    AddFeederHead(cols);
    AddFeederPhase(cols, group, false);
    return FeederTable(std::move(cols));
}

// One class serves three pages, each with its own timer id: group 1 gets TIMER_STATUSALL_PHASE1
// and group 3 gets that plus 2, so the three ids must be consecutive. The clamp is repeated in
// each place because m_nGroup is set only after the base class has been built and cannot be used
// in its arguments.
CDlgStatusAllORVI3100_SheetPhase::CDlgStatusAllORVI3100_SheetPhase(int group, QWidget* parent)
    : CStatusGridPage<Status3100Data>(TIMER_STATUSALL_PHASE1 + ClampGroup(group) - 1, MakeFeederTable(group),
                                      MakeInputTable(group), 1, parent),
      m_nGroup(ClampGroup(group)) {}

// "Status Simple "

Status3100Table CDlgStatusAllORVI3100_SheetSimple::MakeInputTable() {
    std::vector<Col> cols;
    AddInputHead(cols, "#1");
    // Picks "A", "W", "PF" and "THD" by their position in INPUT_TOTALS. The array is local, which
    // is fine because AddFields copies the function pointers out of it.
    const InputField totals[] = {INPUT_TOTALS[0], INPUT_TOTALS[1], INPUT_TOTALS[4], INPUT_TOTALS[7]};
    AddFields(cols, std::begin(totals), std::end(totals), "Total", GREY_BK, VALUE_SAMPLE);
    AddInputEnergy(cols, {{"Sum", "KWH", InputEnergyRecord::KWH_SUM},
                          {"This", "KWH", InputEnergyRecord::KWH_THIS_MONTH},
                          {"Last", "KWH", InputEnergyRecord::KWH_LAST_MONTH}});
    const char* const captions[3] = {"A", "B", "C"};
    const int picks[] = {0, 2, 3, 9, 10};  // "Vp", "I", "W", "PF", "Power THD"
    // Parallel to picks: the entry at k replaces the longer heading of the row that picks[k]
    // selects, so "Vp" is shown as "V" and "Power THD" as "THD". Both arrays need the same five
    // entries, since the loop below runs to 5.
    const char* const headings[] = {"V", "A", "W", "PF", "THD"};
    for (int g = 1; g <= 3; ++g)
        for (int k = 0; k < 5; ++k)
            cols.push_back(Col{headings[k], captions[g - 1], PHASE_BK[g - 1], VALUE_SAMPLE, {},
                               Value(INPUT_3100_PHASE_ROWS[picks[k]].text, g)});
    return InputTable(std::move(cols));
}

Status3100Table CDlgStatusAllORVI3100_SheetSimple::MakeFeederTable() {
    std::vector<Col> cols;
    AddFeederHead(cols);
    // The same four quantities as in the input grid, but "THD" is at 6 here because the feeder
    // totals have no voltage unbalance.
    const FeederField totals[] = {FEEDER_TOTALS[0], FEEDER_TOTALS[1], FEEDER_TOTALS[4], FEEDER_TOTALS[6]};
    AddFields(cols, std::begin(totals), std::end(totals), "Total", GREY_BK, VALUE_SAMPLE);
    const std::vector<EnergyColumn>& energies = FeederEnergyColumns();
    // Passes a copy of the first three entries, the KWH sum, this month and last month. With 4
    // totals, 3 energies and 3 times 5 phase values after the head, both grids of this page have
    // 24 columns, with the same quantity at the same position.
    AddFeederEnergy(cols, {energies.begin(), energies.begin() + 3});
    const int picks[] = {0, 1, 2, 7, 8};  // "V", "A", "W", "PF", "THD"
    for (int g = 1; g <= 3; ++g)
        for (int k : picks)
            cols.push_back(Col{FEEDER_PHASE[k].heading, PHASE_GROUP[g - 1], PHASE_BK[g - 1], VALUE_SAMPLE, {},
                               Value(FEEDER_PHASE[k].text, g)});
    return FeederTable(std::move(cols));
}

// Uses the full Status3100Data although it shows few columns, so its values come from the same
// records as those of the Status All page.
CDlgStatusAllORVI3100_SheetSimple::CDlgStatusAllORVI3100_SheetSimple(QWidget* parent)
    : CStatusGridPage<Status3100Data>(TIMER_STATUSALL_SIMPLE, MakeFeederTable(), MakeInputTable(), 3, parent) {
    m_bTakeSelectedDevice = true;
}

// "Status Total  "

Status3100Table CDlgStatusAllORVI3100_SheetTotal::MakeInputTable() {
    // Totals only: 11 columns for the input and 10 for the feeders. The group caption is empty, as
    // all the columns after the head belong to one group.
    std::vector<Col> cols;
    AddInputHead(cols, "Input");
    AddFields(cols, std::begin(INPUT_TOTALS), std::end(INPUT_TOTALS), "", GREY_BK, VALUE_SAMPLE);
    return InputTable(std::move(cols));
}

Status3100Table CDlgStatusAllORVI3100_SheetTotal::MakeFeederTable() {
    std::vector<Col> cols;
    AddFeederHead(cols);
    AddFields(cols, std::begin(FEEDER_TOTALS), std::end(FEEDER_TOTALS), "", GREY_BK, VALUE_SAMPLE);
    return FeederTable(std::move(cols));
}

// Unlike the Status All and the two simple pages, this one leaves m_bTakeSelectedDevice alone, as
// the phase pages do.
CDlgStatusAllORVI3100_SheetTotal::CDlgStatusAllORVI3100_SheetTotal(QWidget* parent)
    : CStatusGridPage<Status3100Data>(TIMER_STATUSALL_TOTAL, MakeFeederTable(), MakeInputTable(), 1, parent) {}

// "Simple Data   "

StatusSimple3100Table CDlgStatusAllORVI3100_SheetSimpleTobrel::MakeInputTable() {
    std::vector<SCol> cols;
    cols.push_back(SCol{"NUM", {}, LABEL_BK, {}, [](int) { return QStringLiteral("Input"); }, {}});
    cols.push_back(SCol{"Wire", {}, SIMPLE_TOTAL_BK, WIRE_SAMPLE, {},
                        [](const SD& d, int) { return StatusCell(Wiring3100InputText(d.inputWiring)); }});
    for (const SimpleInputField& f : SIMPLE_INPUT_TOTALS) {
        // Copies the function pointer, so that the lambda carries just that and not the loop's
        // field reference.
        auto text = f.text;
        cols.push_back(SCol{f.heading, "Total", SIMPLE_TOTAL_BK, VALUE_SAMPLE, {},
                            [text](const SD& d, int) { return StatusCell(text(d.input)); }});
    }
    for (int g = 0; g < 3; ++g)
        for (const auto& f : SIMPLE_3100_PHASE_ROWS) {
            // Here g is 0-based, unlike the group of the full view helpers, so it indexes phases
            // and the colour array without a shift. With 2 head columns, 9 totals and 3 times 11
            // phase values, the table has 44 columns.
            auto text = f.text;
            cols.push_back(SCol{f.heading, PHASE_GROUP[g], SIMPLE_PHASE_BK[g], VALUE_SAMPLE, {},
                                [text, g](const SD& d, int) { return StatusCell(text(d.input.phases[g])); }});
        }
    StatusSimple3100Table t;
    t.rows = 2;
    t.columns = std::move(cols);
    return t;
}

StatusSimple3100Table CDlgStatusAllORVI3100_SheetSimpleTobrel::MakeFeederTable() {
    std::vector<SCol> cols;
    cols.push_back(SCol{"NUM", {}, LABEL_BK, {}, &FeederLabel, {}});
    // Takes the wiring code from the feeder's own record, not from a setting register as
    // FeederWire does.
    cols.push_back(SCol{"Wire", {}, SIMPLE_TOTAL_BK, WIRE_SAMPLE, {}, [](const SD& d, int row) {
                            return StatusCell(Wiring3100FeederText(d.feeders[row - 1].wiringCode));
                        }});
    for (const SimpleFeederField& f : SIMPLE_FEEDER_TOTALS) {
        auto text = f.text;
        cols.push_back(SCol{f.heading, "Total", SIMPLE_TOTAL_BK, VALUE_SAMPLE, {},
                            [text](const SD& d, int row) { return StatusCell(text(d.feeders[row - 1])); }});
    }
    for (int g = 0; g < 3; ++g)
        for (int k = 0; k < static_cast<int>(std::size(SIMPLE_FEEDER_PHASE)); ++k) {
            const SimpleFeederPhaseField& f = SIMPLE_FEEDER_PHASE[k];
            auto text = f.text;
            // Decided once per column while the table is built: true for just one of the 15 phase
            // columns, the one with g 2 and k 4. The column itself is kept, so each phase still
            // has five columns under its caption.
            const bool blank = g == 2 && k == SIMPLE_FEEDER_THD;
            cols.push_back(SCol{f.heading, SIMPLE_FEEDER_GROUP[g], SIMPLE_PHASE_BK[g], VALUE_SAMPLE, {},
                                [text, g, blank](const SD& d, int row) {
                                    // When blank is set, the formatter is not called at all, so
                                    // the value held for that field never reaches the grid.
                                    return StatusCell(blank ? std::string() : text(d.feeders[row - 1].phases[g]));
                                }});
        }
    StatusSimple3100Table t;
    t.rows = FEEDER_COUNT_3100 + 1;
    t.columns = std::move(cols);
    return t;
}

// The base is instantiated for StatusSimple3100Data here, so both tables must be of the simple
// type; a table of the full view would not compile in their place.
CDlgStatusAllORVI3100_SheetSimpleTobrel::CDlgStatusAllORVI3100_SheetSimpleTobrel(QWidget* parent)
    : CStatusGridPage<StatusSimple3100Data>(TIMER_STATUSALL_SIMPLE, MakeFeederTable(), MakeInputTable(), 3, parent) {
    m_bTakeSelectedDevice = true;
}
