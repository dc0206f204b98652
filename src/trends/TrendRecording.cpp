/*
 * Turns the raw 16-bit registers of a device into rows of text columns and appends them to the
 * device's month database. The work has two stages: TakeTrendSample copies the register ranges a
 * device type needs, and BuildTrendRows later decodes that copy, so the rows do not change with
 * the live registers. The ranges copied and the registers decoded must agree for each type,
 * because a register that was not copied reads as 0. SaveTrendsIfDue runs both stages in the
 * calling thread, while TrendRecorder takes finished samples through a queue and writes them on
 * its worker.
 */
#include "trends/TrendRecording.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "comm/ByteOrder.h"
#include "comm/DeviceState.h"
#include "platform/Clock.h"
#include "platform/Formatting.h"
#include "records/RecordConverters.h"
#include "trends/WriteFailures.h"

namespace orvi {

namespace {

constexpr const char* kErrorPrefix = "에러발생 : ";

// The first register is the high half: 0x0001 and 0x0002 give 0x00010002, which is 65538.
uint32_t HighFirst(uint16_t first, uint16_t second) {
    return (static_cast<uint32_t>(first) << 16) | second;
}

// Texts of the row values, all in the C locale.
std::string Int(int64_t v) { return FormatInteger(v); }
std::string Scaled(int64_t raw, int divisor, int decimals) { return FormatScaled(raw, divisor, decimals); }
std::string Fixed(double v, int decimals) { return FormatFixed(v, decimals); }
// Bit 0 is the lowest, so Bit(0x0100, 8) gives 1 and Bit(0x0100, 7) gives 0.
std::string Bit(uint16_t reg, int k) { return Int((reg >> k) & 1); }

// Data numbers are 1-based as the columns are named.
void Set(TrendRow& row, int dataNumber, std::string text) { row.strData[dataNumber - 1] = std::move(text); }

// A run of neighbouring columns of a row, each the text of one field of a record.
template <class Rec>
using Column = std::string (*)(const Rec&);

// N comes from the table, so the table's length alone sets how many columns are written: 8 entries
// from column 1 fill Data01-08. An entry inserted in the middle moves all later ones by a column.
template <class Rec, size_t N>
void SetColumns(TrendRow& row, int firstDataNumber, const Column<Rec> (&columns)[N], const Rec& rec) {
    for (size_t k = 0; k < N; ++k) Set(row, firstDataNumber + static_cast<int>(k), columns[k](rec));
}

// The energy counters in tenths, from Data81 on.
template <class Energy>
void SetEnergy(TrendRow& row, const Energy& e) {
    // Counter k goes to Data81 + k. More than 19 counters would reach Data100, which
    // BuildTrendRows overwrites with the online flag.
    for (int k = 0; k < Energy::COUNT; ++k) Set(row, 81 + k, Scaled(e.counters[k], 10, 1));
}

std::string Hundredths(int64_t raw) { return Scaled(raw, 100, 2); }

// The order of the entries is the order of the columns. Leakage is in tenths here, while the 3100
// feeder table writes it unscaled.
const Column<Feeder3500Record> FEEDER_3500_TOTALS[] = {  // Data01-08
    [](const Feeder3500Record& f) { return Scaled(f.leakage, 10, 1); },
    [](const Feeder3500Record& f) { return Hundredths(f.totalCurrent); },
    [](const Feeder3500Record& f) { return Int(f.totalW); },
    [](const Feeder3500Record& f) { return Int(f.totalVar); },
    [](const Feeder3500Record& f) { return Int(f.totalVa); },
    [](const Feeder3500Record& f) { return Hundredths(f.powerFactor); },
    [](const Feeder3500Record& f) { return Hundredths(f.currentUnbalance); },
    [](const Feeder3500Record& f) { return Hundredths(f.thd); },
};
// Ten entries in a stride of 20: the phases fill Data21-30, 41-50 and 61-70, and the ten columns
// after each are not set.
const Column<Feeder3500Phase> FEEDER_3500_PHASE[] = {  // 20 columns a phase from Data21
    [](const Feeder3500Phase& p) { return Hundredths(p.voltage); },
    [](const Feeder3500Phase& p) { return Hundredths(p.current); },
    [](const Feeder3500Phase& p) { return Int(p.w); },
    [](const Feeder3500Phase& p) { return Int(p.var); },
    [](const Feeder3500Phase& p) { return Int(p.va); },
    [](const Feeder3500Phase& p) { return Hundredths(p.voltageUnbalance); },
    [](const Feeder3500Phase& p) { return Hundredths(p.currentUnbalance); },
    [](const Feeder3500Phase& p) { return Hundredths(p.phaseAngle); },
    [](const Feeder3500Phase& p) { return Hundredths(p.powerFactor); },
    [](const Feeder3500Phase& p) { return Hundredths(p.thd); },
};

// Eleven entries in a stride of 15: the phases fill Data21-31, 36-46 and 51-61, which ends before
// the totals at Data66.
const Column<Input3100Phase> INPUT_3100_PHASE[] = {  // 15 columns a phase from Data21
    [](const Input3100Phase& p) { return Hundredths(p.vp); },
    [](const Input3100Phase& p) { return Hundredths(p.vLine); },
    [](const Input3100Phase& p) { return Hundredths(p.current); },
    [](const Input3100Phase& p) { return Int(p.w); },
    [](const Input3100Phase& p) { return Int(p.var); },
    [](const Input3100Phase& p) { return Int(p.va); },
    [](const Input3100Phase& p) { return Hundredths(p.voltageUnbalance); },
    [](const Input3100Phase& p) { return Hundredths(p.currentUnbalance); },
    [](const Input3100Phase& p) { return Hundredths(p.phaseAngle); },
    [](const Input3100Phase& p) { return Hundredths(p.powerFactor); },
    [](const Input3100Phase& p) { return Hundredths(p.powerThd); },
};
const Column<Input3100Record> INPUT_3100_TOTALS[] = {  // Data66-78
    [](const Input3100Record& in) { return Hundredths(in.totalCurrent); },
    [](const Input3100Record& in) { return Int(in.totalW); },
    [](const Input3100Record& in) { return Int(in.totalVar); },
    [](const Input3100Record& in) { return Int(in.totalVa); },
    [](const Input3100Record& in) { return Hundredths(in.powerFactor); },
    [](const Input3100Record& in) { return Hundredths(in.voltageUnbalance); },
    [](const Input3100Record& in) { return Hundredths(in.currentUnbalance); },
    [](const Input3100Record& in) { return Hundredths(in.thd); },
    [](const Input3100Record& in) { return Hundredths(in.neutralCurrent); },
    [](const Input3100Record& in) { return Int(in.forecastW); },
    [](const Input3100Record& in) { return Int(in.standardW); },
    [](const Input3100Record& in) { return Int(in.nowW); },
    [](const Input3100Record& in) { return Int(in.maxW); },
};

// Nine entries, so the phases fill Data01-09, 21-29 and 41-49. There is no voltage unbalance
// column as in the 3500 table, so the columns after the fifth do not line up between the two.
const Column<Feeder3100Phase> FEEDER_3100_PHASE[] = {  // 20 columns a phase from Data01
    [](const Feeder3100Phase& p) { return Hundredths(p.voltage); },
    [](const Feeder3100Phase& p) { return Hundredths(p.current); },
    [](const Feeder3100Phase& p) { return Int(p.w); },
    [](const Feeder3100Phase& p) { return Int(p.var); },
    [](const Feeder3100Phase& p) { return Int(p.va); },
    [](const Feeder3100Phase& p) { return Hundredths(p.currentUnbalance); },
    [](const Feeder3100Phase& p) { return Hundredths(p.phaseAngle); },
    [](const Feeder3100Phase& p) { return Hundredths(p.powerFactor); },
    [](const Feeder3100Phase& p) { return Hundredths(p.thd); },
};
const Column<Feeder3100Record> FEEDER_3100_TOTALS[] = {  // Data61-68
    [](const Feeder3100Record& f) { return Hundredths(f.totalCurrent); },
    [](const Feeder3100Record& f) { return Int(f.totalW); },
    [](const Feeder3100Record& f) { return Int(f.totalVar); },
    [](const Feeder3100Record& f) { return Int(f.totalVa); },
    [](const Feeder3100Record& f) { return Hundredths(f.currentUnbalance); },
    [](const Feeder3100Record& f) { return Hundredths(f.powerFactor); },
    [](const Feeder3100Record& f) { return Hundredths(f.thd); },
    [](const Feeder3100Record& f) { return Int(f.leakage); },
};

// Builds the single row of a motor monitor from three separate register ranges: status, physical
// values and the pair at 320. The block sizes match the counts TakeTrendSample copies for these
// types.
TrendRow MotorRow(const TrendRegisters& r) {
    const MotorStatusRecord st = SwapMotorStatusRecord(r.Block<68>(REG_MOTOR_STATUS));
    const MotorPhysicalFloatRecord ph = SwapMotorPhysicalFloatRecord(r.Block<104>(REG_MOTOR_PHYSICAL));
    const auto diag = r.Block<2>(320);

    TrendRow row;
    row.nFeeder = TREND_FEEDER_MOTOR;
    const float firstFloats[] = {st.voltageAB, st.voltageBC, st.voltageCA, st.currentA, st.currentB, st.currentC};
    for (int k = 0; k < 6; ++k) Set(row, 1 + k, Fixed(firstFloats[k], 2));
    // Widened to double before the multiplication, so the factor of 1000 adds no float rounding;
    // 0.0125 comes out as 12.50.
    Set(row, 7, Fixed(static_cast<double>(st.leakageCurrent) * 1000.0, 2));
    Set(row, 8, Fixed(st.voltageImbalance, 2));
    Set(row, 9, Fixed(st.currentImbalance, 2));
    Set(row, 10, Int(static_cast<int32_t>(st.runningTime)));
    Set(row, 11, Scaled(st.totalWhr, 1000, 3));
    Set(row, 12, Scaled(st.todayWhr, 1000, 3));
    Set(row, 13, Fixed(st.activePower, 2));
    Set(row, 14, Fixed(st.reactivePower, 2));
    Set(row, 15, Fixed(st.frequency, 2));
    Set(row, 16, Fixed(st.powerFactor, 2));
    Set(row, 17, Int(st.thermalCapacity));
    Set(row, 18, Int(st.loadRatio));
    Set(row, 19, Bit(st.motorStatus, 0));

    // One word holds three single bits and two 4-bit numbers. For 0x8123, Data21-25 become 1, 1,
    // 0, 2 and 3.
    const uint16_t state = ph.deviceState;
    Set(row, 21, Bit(state, 15));
    Set(row, 22, Bit(state, 8));
    Set(row, 23, Bit(state, 11));
    Set(row, 24, Int((state >> 4) & 0xF));
    Set(row, 25, Int(state & 0xF));
    // Thirteen values for Data26-38. The loop bound below is written out, so it has to change
    // together with this list.
    const float diagFloats[] = {ph.gain,          ph.pfactor,       ph.phaseAngle,    ph.rmsVal[0], ph.rmsVal[1],
                                ph.rmsVal[2],     ph.rmsVal[3],     ph.rmsVal[4],     ph.rmsVal[5], ph.balanceVal[0],
                                ph.balanceVal[1], ph.activePower,   ph.signalFrequency};
    for (int k = 0; k < 13; ++k) Set(row, 26 + k, Fixed(diagFloats[k], 1));
    Set(row, 41, Fixed(ph.nRunsTotal, 1));
    for (int k = 0; k < 7; ++k) Set(row, 42 + k, Fixed(ph.thdBuf[k], 1));
    Set(row, 49, Int(ph.tzrCommStatus));
    Set(row, 50, Int(static_cast<int32_t>(ph.totalWatchLine)));
    Set(row, 51, Int(static_cast<int32_t>(ph.totalWatchLoad)));
    Set(row, 52, Int(static_cast<int32_t>(ph.totalElectricalFlt)));
    Set(row, 53, Int(static_cast<int32_t>(ph.totalMechanicalFlt)));
    // Registers 320 and 321 together hold one float, which is written as a whole number.
    Set(row, 61, Int(TruncateToInt32(SwapWordsToFloat(diag[0], diag[1]))));
    return row;
}

// Builds the input row of a 3500 or 3512 from the low registers and the four groups decoded by
// SwapTrend3500InputRecord.
TrendRow Input3500Row(const TrendRegisters& r) {
    const auto regs = r.Block<63>(0);
    const Trend3500InputRecord in = SwapTrend3500InputRecord(r.Block<24>(REG_TREND_3500_INPUT));
    TrendRow row;
    row.nFeeder = TREND_FEEDER_INPUT;
    Set(row, 1, Int(regs[0]));
    // The register is signed: 65526 is read as -10 and written as -1.0. Without the cast it would
    // show as 6552.6.
    Set(row, 2, Scaled(static_cast<int16_t>(regs[1]), 10, 1));
    Set(row, 3, Scaled(regs[2], 100, 1));
    // Bit k of this word goes to Data(11 + k): 0 to Data11, 4 to Data15, 7-9 to Data18-20 and
    // 10-12 to Data21-23. The bits between are skipped and their columns are not set.
    const uint16_t flags = regs[8];
    Set(row, 11, Bit(flags, 0));
    Set(row, 15, Bit(flags, 4));
    for (int k = 0; k < 3; ++k) Set(row, 18 + k, Bit(flags, 7 + k));
    for (int k = 0; k < 3; ++k) Set(row, 21 + k, Bit(flags, 10 + k));
    // Group g starts at Data41, 51, 61 or 71 and sets four columns from three fields, since the
    // third field carries two 16-bit values.
    for (int g = 0; g < 4; ++g) {
        const int col = 41 + 10 * g;
        // The low half is the group's register 4 and the high half its register 5. With 0x00640032
        // the two columns get 50 and 100 hundredths, 0.50 and 1.00.
        const uint32_t packed = in.fields[3 * g + 2];
        Set(row, col, Scaled(in.fields[3 * g], 100, 2));
        Set(row, col + 1, Scaled(in.fields[3 * g + 1], 100, 2));
        Set(row, col + 2, Scaled(packed & 0xFFFF, 100, 2));
        Set(row, col + 3, Scaled(packed >> 16, 100, 2));
    }
    return row;
}

// Feeder i counts from 0, its row number from 1. The index must be below the sample's
// nFeederCount: the registers of later feeders were not copied and would decode as zeros.
TrendRow Feeder3500Row(const TrendRegisters& r, int i) {
    const Feeder3500Record f = SwapFeeder3500Record(r.Block<64>(Feeder3500FirstRegister(i)));
    const FeederEnergyRecord e = SwapFeederEnergyRecord(r.Block<18>(FeederEnergy3500FirstRegister(i)));
    TrendRow row;
    row.nFeeder = i + 1;
    SetColumns(row, 1, FEEDER_3500_TOTALS, f);
    for (int p = 0; p < 3; ++p) SetColumns(row, 21 + 20 * p, FEEDER_3500_PHASE, f.phases[p]);
    SetEnergy(row, e);
    return row;
}

// Builds the input row of a 3100 from three views of the sample: single low registers, the decoded
// input block and the input's energy counters.
TrendRow Input3100Row(const TrendRegisters& r) {
    const auto regs = r.Block<120>(0);
    const Input3100Record in = Decode3100Block(r.Block<110>(REG_3100_INPUT_BLOCK));
    const InputEnergyRecord e = SwapInputEnergyRecord(r.Block<22>(REG_3100_INPUT_ENERGY));
    TrendRow row;
    row.nFeeder = TREND_FEEDER_INPUT;
    Set(row, 1, Scaled(static_cast<int16_t>(regs[8]), 10, 1));
    Set(row, 2, Scaled(static_cast<int16_t>(regs[9]), 10, 1));
    Set(row, 3, Scaled(regs[10], 100, 2));
    // All 16 bits of register 16 fill Data05-20, right up to the first phase column at Data21.
    for (int k = 0; k < 16; ++k) Set(row, 5 + k, Bit(regs[16], k));
    for (int p = 0; p < 3; ++p) SetColumns(row, 21 + 15 * p, INPUT_3100_PHASE, in.phases[p]);
    SetColumns(row, 66, INPUT_3100_TOTALS, in);
    SetEnergy(row, e);
    return row;
}

// Unlike the 3500 feeder row, the phases come first, from Data01, and the totals follow at
// Data61-68. The rule for i is the same as in Feeder3500Row.
TrendRow Feeder3100Row(const TrendRegisters& r, int i) {
    const Feeder3100Record f = SwapFeeder3100Record(r.Block<60>(Feeder3100FirstRegister(i)));
    const FeederEnergyRecord e = SwapFeederEnergyRecord(r.Block<18>(FeederEnergy3100FirstRegister(i)));
    TrendRow row;
    row.nFeeder = i + 1;
    for (int p = 0; p < 3; ++p) SetColumns(row, 1 + 20 * p, FEEDER_3100_PHASE, f.phases[p]);
    SetColumns(row, 61, FEEDER_3100_TOTALS, f);
    SetEnergy(row, e);
    return row;
}

// Builds the input row of a 3600, whose 32-bit values have the low word first, the opposite of
// HighFirst.
TrendRow Input3600Row(const TrendRegisters& r) {
    const auto a = r.Block<86>(0);
    const auto b = r.Block<50>(90);
    auto le = [](uint16_t lo, uint16_t hi) { return LowWordFirstU32(lo, hi); };
    // Takes a register number, not an index: b starts at register 90, so fle(110) reads b[20] and
    // b[21]. The float is divided by 100 before it is formatted.
    auto fle = [&](int reg) { return static_cast<double>(LowWordFirstFloat(b[reg - 90], b[reg - 89])) / 100.0; };
    TrendRow row;
    row.nFeeder = TREND_FEEDER_INPUT;
    Set(row, 1, Int(a[0]));
    // The 32 bits are read as signed, so two registers of 0xFFFF give -1.
    Set(row, 2, Int(static_cast<int32_t>(le(a[2], a[3]))));
    Set(row, 3, Scaled(le(a[4], a[5]), 100, 1));
    Set(row, 4, Scaled(le(a[6], a[7]), 100, 1));
    for (int k = 0; k < 16; ++k) Set(row, 11 + k, Bit(a[12], k));
    // A float that is not a number is written as 0.
    for (int k = 0; k < 5; ++k) Set(row, 41 + k, Fixed(fle(90 + 2 * k), 2));
    // A float takes two registers, hence the step of 2: this run reads registers 100-109 and the
    // next one 110-127.
    for (int k = 0; k < 5; ++k) Set(row, 51 + k, Fixed(fle(100 + 2 * k), 2));
    for (int k = 0; k < 9; ++k) Set(row, 61 + k, Fixed(fle(110 + 2 * k), 2));
    return row;
}

}  // namespace

// Takes the registers six at a time, three fields a group, so group g fills fields 3g to 3g + 2.
Trend3500InputRecord SwapTrend3500InputRecord(Trend3500InputBlock block) {
    Trend3500InputRecord rec{};
    for (int g = 0; g < 4; ++g) {
        const uint16_t* r = block.data() + 6 * g;
        rec.fields[3 * g] = HighFirst(r[0], r[1]);
        rec.fields[3 * g + 1] = HighFirst(r[2], r[3]);
        // Not HighFirst here: register 4 has to stay in the low half, since Input3500Row splits
        // the field again and would otherwise swap its last two columns of the group.
        rec.fields[3 * g + 2] = static_cast<uint32_t>(r[4]) | (static_cast<uint32_t>(r[5]) << 16);
    }
    return rec;
}

// Reads the live registers of the device, not a sample's copy.
Trend3500InputRecord SwapTrend3500InputRecord(int device, int firstRegister) {
    return SwapTrend3500InputRecord(CopyBlock<24>(device, firstRegister));
}

// Adds one range to the sample. The buffer gets its full size first, because CopyRegisters writes
// straight into it.
void TrendRegisters::Copy(int device, int start, int count) {
    // Reached with 0 when a device has no feeders; their registers then read as 0.
    if (count <= 0) return;
    Range range{start, std::vector<uint16_t>(static_cast<size_t>(count))};
    CopyRegisters(device, start, count, range.regs.data());
    m_ranges.push_back(std::move(range));
}

// Looks through the ranges in the order they were copied, so the earlier one wins where two
// overlap. A range of 2 from 320 holds 320 and 321; for 322 the offset is 2 and the search goes
// on.
uint16_t TrendRegisters::Register(int reg) const {
    for (const Range& range : m_ranges) {
        if (reg >= range.start && reg - range.start < static_cast<int>(range.regs.size()))
            return range.regs[static_cast<size_t>(reg - range.start)];
    }
    return 0;
}

// Copies the registers the row builders of this type will read. A builder that starts using
// another register needs it added here too, or its column silently shows 0.
TrendTickSample TakeTrendSample(int device, int type, int feederCount, std::chrono::system_clock::time_point time) {
    TrendTickSample sample;
    // The parameter is replaced as well, so the flag and every copy below use the same clamped
    // index that is stored.
    sample.nDevice = device = ClampDeviceIndex(device);
    sample.nType = type;
    sample.time = time;
    // The flag is a single value read on its own. Relaxed order ties it to no other data, so it
    // may be from a slightly different moment than the registers.
    sample.bOnline = g_nConnectState[device].load(std::memory_order_relaxed) == CONN_ONLINE;
    TrendRegisters& r = sample.registers;
    switch (type) {
    case DEV_5000:
    case DEV_5200:
        r.Copy(device, REG_MOTOR_STATUS, 68);
        r.Copy(device, REG_MOTOR_PHYSICAL, 104);
        r.Copy(device, 320, 2);
        break;
    case DEV_3500:
    case DEV_3512: {
        // The clamped count is kept in the sample because BuildTrendRows loops up to it, so no row
        // is built for a feeder that was not copied. With the limit of 54, 60 becomes 54 and -1
        // becomes 0.
        const int n = sample.nFeederCount = std::clamp(feederCount, 0, TREND_MAX_FEEDERS_3500);
        r.Copy(device, 0, 63);
        r.Copy(device, REG_TREND_3500_INPUT, 24);
        // One range for all feeders, which relies on their blocks lying 64 registers apart without
        // gaps; the energy blocks likewise lie 18 apart.
        r.Copy(device, Feeder3500FirstRegister(0), 64 * n);
        r.Copy(device, FeederEnergy3500FirstRegister(0), 18 * n);
        break;
    }
    case DEV_3100: {
        const int n = sample.nFeederCount = std::clamp(feederCount, 0, TREND_MAX_FEEDERS_3100);
        // The first register of feeder n is one past the last feeder wanted, so it serves as the
        // count from register 0. The energy range below uses the same trick, less its own start.
        r.Copy(device, 0, Feeder3100FirstRegister(n));
        r.Copy(device, REG_3100_INPUT_ENERGY, FeederEnergy3100FirstRegister(n) - REG_3100_INPUT_ENERGY);
        break;
    }
    case DEV_3600:
        // Spans both blocks of Input3600Row, 0-85 and 90-139.
        r.Copy(device, 0, 140);
        break;
    // Another type gives a sample without registers, from which BuildTrendRows makes no rows.
    default:
        break;
    }
    return sample;
}

// Works on the sample alone and touches no live registers, so it can run long after the tick and
// on another thread.
std::vector<TrendRow> BuildTrendRows(const TrendTickSample& sample) {
    const TrendRegisters& r = sample.registers;
    std::vector<TrendRow> rows;
    switch (sample.nType) {
    case DEV_5000:
    case DEV_5200:
        rows.push_back(MotorRow(r));
        break;
    case DEV_3500:
    case DEV_3512:
        rows.push_back(Input3500Row(r));
        for (int i = 0; i < sample.nFeederCount; ++i) rows.push_back(Feeder3500Row(r, i));
        break;
    case DEV_3100:
        rows.push_back(Input3100Row(r));
        for (int i = 0; i < sample.nFeederCount; ++i) rows.push_back(Feeder3100Row(r, i));
        break;
    case DEV_3600:
        rows.push_back(Input3600Row(r));
        break;
    default:
        break;
    }
    // Done last and for each row, so the online flag holds the final column whatever a builder put
    // there.
    for (TrendRow& row : rows) row.strData[TREND_DATA_COLUMNS - 1].assign(1, sample.bOnline ? '1' : '0');
    return rows;
}

// The sample's time is left at the epoch, since rows built here carry none. The caller's flag
// replaces the one read from the connection state.
std::vector<TrendRow> BuildTrendRows(int device, int type, int feederCount, bool online) {
    TrendTickSample sample = TakeTrendSample(device, type, feederCount, {});
    sample.bOnline = online;
    return BuildTrendRows(sample);
}

// Writes all rows of the sample in one transaction. Only a SqliteError is turned into a failure
// and false; another exception passes on to the caller.
bool WriteTrendSample(const TrendTickSample& sample, TrendSaveFailure* failure, const TrendWriteOptions& options) {
    const int device = ClampDeviceIndex(sample.nDevice);
    std::error_code ec;
    std::filesystem::create_directories(TrendDatabase::DeviceFolder(device), ec);  // a failure shows at the open

    // The file and the rows' stamp come from the same local time of the sample, not of the write:
    // a sample taken at 23:59:59 on 31 January still goes to January's file when written in
    // February.
    const std::tm local = LocalTime(sample.time);
    const int32_t time = TrendDatabase::TimeValue(local);
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 mean January 2024.
    const auto file = TrendDatabase::MonthFile(device, local.tm_year + 1900, local.tm_mon + 1);

    TrendDatabase db;
    try {
        db.Open(file, options.busyTimeoutMs);
        // A month's first sample meets a new file, so the table has to exist before the first
        // insert.
        if (!db.TrendTableExists()) db.CreateTrendTable();
        db.BeginWrite();
        for (TrendRow& row : BuildTrendRows(sample)) {
            row.nTime = time;
            db.InsertRow(row);
        }
        db.Commit();
        db.Close();
        return true;
    } catch (const SqliteError& e) {
        db.Close();  // rolls the open transaction back: no row of this sample is kept
        // The caller may pass null when the result alone is enough.
        if (failure != nullptr) {
            failure->nDevice = device;
            failure->strCause = SqliteCodeName(e.Code());
            failure->strMessage = std::string(kErrorPrefix) + e.what();
        }
        return false;
    }
}

// The registers are copied at the time of the call; sampleTime only sets the stamp and the month
// file.
bool WriteTrendRecord(int device, const DeviceRecord& record, int feederCount,
                      std::chrono::system_clock::time_point sampleTime, TrendSaveFailure* failure,
                      const TrendWriteOptions& options) {
    return WriteTrendSample(TakeTrendSample(device, record.nType, feederCount, sampleTime), failure, options);
}

int64_t TrendCycleSeconds(const DeviceRecord& record) {
    // Widened before the multiplication, so large minutes do not overflow int. 1 min 30 s gives
    // 90, while 0 min 2 s gives 2 and is raised to 5 below.
    const int64_t cycle = static_cast<int64_t>(record.nTrendMin) * 60 + record.nTrendSec;
    return std::max<int64_t>(cycle, TREND_MIN_CYCLE_SECONDS);
}

std::vector<TrendTickSample> TakeDueTrendSamples(const DeviceRecord* devices, int deviceCount, const int* feederCounts,
                                             std::chrono::system_clock::time_point* lastTrendTimes,
                                             std::chrono::system_clock::time_point now) {
    std::vector<TrendTickSample> samples;
    if (devices == nullptr || lastTrendTimes == nullptr) return samples;
    // A count that is too large is treated as none and not cut to the limit; a negative one ends
    // the loop at once.
    if (deviceCount > MAX_DEVICE) deviceCount = 0;
    for (int i = 0; i < deviceCount; ++i) {
        const DeviceRecord& rec = devices[i];
        if (rec.nTrend != 1) continue;
        // The cycle is measured on this clock, read per device, while now is only the stamp of the
        // samples.
        const auto wall = Now();
        const double diff = std::chrono::duration<double>(wall - lastTrendTimes[i]).count();
        // Rounds halves away from zero. With a cycle of 60 s, 59.6 s counts as 60 and is due, 59.4
        // s counts as 59 and is not. After the clock is set back the difference is negative and
        // the device waits until the clock catches up.
        const int64_t elapsed = static_cast<int64_t>(diff < 0 ? diff - 0.5 : diff + 0.5);
        if (elapsed < TrendCycleSeconds(rec)) continue;
        // Stored before anything is written, so a sample that fails later is not retried; the
        // device comes up again after a full cycle.
        lastTrendTimes[i] = wall;
        // Without feeder counts a device gets 0 feeders, hence its input row alone.
        const int feeders = feederCounts != nullptr ? feederCounts[i] : 0;
        samples.push_back(TakeTrendSample(i, rec.nType, feeders, now));
    }
    return samples;
}

// The samples of all due devices are taken before the first is written, so a slow database does
// not delay the later copies. A device that fails does not stop the rest.
std::vector<TrendSaveFailure> SaveTrendsIfDue(const DeviceRecord* devices, int deviceCount, const int* feederCounts,
                                              std::chrono::system_clock::time_point* lastTrendTimes,
                                              std::chrono::system_clock::time_point now,
                                              const TrendWriteOptions& options) {
    std::vector<TrendSaveFailure> failures;
    std::error_code ec;
    std::filesystem::create_directories(TREND_FOLDER, ec);  // a failure shows at the open
    for (const TrendTickSample& sample : TakeDueTrendSamples(devices, deviceCount, feederCounts, lastTrendTimes, now)) {
        TrendSaveFailure failure;
        if (!WriteTrendSample(sample, &failure, options)) failures.push_back(std::move(failure));
    }
    return failures;
}

// ---- the recorder's worker ----

TrendRecorder::TrendRecorder(TrendWriteOptions options, size_t capacity)
    : m_options(options), m_nCapacity(std::max<size_t>(capacity, 1)), m_thread([this] { Run(); }) {}

// Setting the flag under the lock keeps the worker from missing the wake-up between testing its
// condition and going to sleep. The join returns once the worker has emptied the queue.
TrendRecorder::~TrendRecorder() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_bStop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

// Waits for the lock only, not for a database write. The failure is reported after the lock is
// released, and sample is still intact there because it is moved only on the path that returns
// true.
bool TrendRecorder::Post(TrendTickSample sample) {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_queue.size() < m_nCapacity) {
            m_queue.push_back(std::move(sample));
            m_wake.notify_one();
            return true;
        }
    }
    WriteFailures().Failed(WrittenFile::TrendDatabase, sample.nDevice, "queue full",
                           std::string(kErrorPrefix) + "trend samples are dropped: the trend database does not keep up");
    return false;
}

// An empty queue is not enough: the worker takes a sample out before writing it, and m_bBusy
// covers that time.
void TrendRecorder::WaitIdle() {
    std::unique_lock<std::mutex> lock(m_lock);
    m_idle.wait(lock, [this] { return m_queue.empty() && !m_bBusy; });
}

// The lock is held except while a sample is written, so queue and flags change only under it.
void TrendRecorder::Run() {
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        m_wake.wait(lock, [this] { return m_bStop || !m_queue.empty(); });
        // A stop with samples still queued does not end the loop; they are written first.
        if (m_queue.empty()) break;  // stopping, and everything queued is written
        TrendTickSample sample = std::move(m_queue.front());
        m_queue.pop_front();
        // Set under the same lock as the pop, so WaitIdle cannot see an empty queue and an idle
        // worker in between.
        m_bBusy = true;
        // Options are settled per sample, so a write already running when the stop comes keeps its
        // full time-out. The minimum keeps a shorter configured one: 200 ms stays 200.
        TrendWriteOptions options = m_options;
        // At shutdown a locked database is not waited for long.
        if (m_bStop) options.busyTimeoutMs = std::min(options.busyTimeoutMs, TREND_SHUTDOWN_BUSY_TIMEOUT_MS);
        // Released for the write, so Post can go on queueing while the database is slow or locked.
        lock.unlock();

        TrendSaveFailure failure;
        if (WriteTrendSample(sample, &failure, options))
            WriteFailures().Succeeded(WrittenFile::TrendDatabase, sample.nDevice);
        else
            WriteFailures().Failed(WrittenFile::TrendDatabase, failure.nDevice, failure.strCause, failure.strMessage);

        // Taken again before the flag changes, and the wait at the top of the loop needs it held.
        lock.lock();
        m_bBusy = false;
        if (m_queue.empty()) m_idle.notify_all();
    }
    m_bBusy = false;
    m_idle.notify_all();
}

}  // namespace orvi
