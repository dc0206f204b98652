/*
 * Names the hundred data columns of the trend tables for five kinds of row and works out which
 * groups and points a selection can offer. A device type and feeder lead through For to one of the
 * constant tables; Offered turns that table into the list to show, and FindColumn turns a chosen
 * name back into a column index. The group functions give the rows of the group grid, where row 1
 * stands for feeder 0, so row and feeder number differ by one. Nothing here holds changing state.
 */
#include "trends/TrendPointNames.h"

#include <cstdio>
#include <strings.h>

#include "comm/Defs.h"

namespace orvi {

// A name's place in the array is its column: index i is Data(i+1), so "Freq" at index 14 is
// Data15. Inserting or removing a name shifts those after it and shows stored values under the
// wrong names. A shortened list would still compile and leave null pointers at the end, which the
// name comparisons cannot take. "activePower" (Data13) and "Active Power" (Data37) are separate
// points, since the comparison ignores case but not spaces.
const TrendPointTable TrendPointNames::Motor{
    "Volt A", "Volt B", "Volt C", "Curr A", "Curr B",  // Data01
    "Curr C", "Curr G", "Imbalance Volt", "Imbalance Amp", "runningHour",  // Data06
    "total WattHR", "cur WattHR", "activePower", "reactivePower", "Freq",  // Data11
    "PF", "ThermalCapacity", "Load Ratio", "orvi Status Info", "Spare",  // Data16
    "TZR Alarm", "TZR Error", "TZR Warning", "TZR Moter", "TZR Mode",  // Data21
    "Gain", "Pfactor", "Phase angle", "rms_val[0]", "rms_val[1]",  // Data26
    "rms_val[2]", "rms_val[3]", "rms_val[4]", "rms_val[5]", "balance_val[0]",  // Data31
    "balance_val[1]", "Active Power", "SignalFrequency", "Spare", "Spare",  // Data36
    "Nruns", "thd_buf[0]", "thd_buf[3]", "thd_buf[5]", "thd_buf[7]",  // Data41
    "thd_buf[9]", "thd_buf[11]", "thd_buf[13]", "tzrCommStatus", "totalWatchLine",  // Data46
    "totalWatchLoad", "totalElectricalFlt", "totalMechanicalFlt", "Spare", "Spare",  // Data51
    "Spare", "Spare", "Spare", "Spare", "Spare",  // Data56
    "harmonsel index", "Spare", "Spare", "Spare", "Spare",  // Data61
    "Spare", "Spare", "Spare", "Spare", "Spare",  // Data66
    "Spare", "Spare", "Spare", "Spare", "Spare",  // Data71
    "Spare", "Spare", "Spare", "Spare", "Spare",  // Data76
    "Spare", "Spare", "Spare", "Spare", "Spare",  // Data81
    "Spare", "Spare", "Spare", "Spare", "Spare",  // Data86
    "Spare", "Spare", "Spare", "Spare", "Spare",  // Data91
    "Spare", "Spare", "Spare", "Spare", "OnLine",  // Data96
};

// The phases lie ten columns apart: "R V1" is Data51, "S V1" Data61 and "T V1" Data71. The Spare
// entries in between hold the later names at their columns and cannot be dropped.
const TrendPointTable TrendPointNames::Input3500{
    "operation Heartbit", "Temp", "Frequency", "Spare", "Spare",  // Data01
    "Spare", "Spare", "Spare", "Spare", "Spare",  // Data06
    "Di 1", "Spare", "Spare", "Spare", "Temp Alarm",  // Data11
    "Spare", "Spare", "R Swell", "S Swell", "T Swell",  // Data16
    "R Sag", "S Sag", "T Sag", "Spare", "Spare",  // Data21
    "Spare", "Spare", "Spare", "Spare", "Spare",  // Data26
    "Spare", "Spare", "Spare", "Spare", "Spare",  // Data31
    "Spare", "Spare", "Spare", "Spare", "Spare",  // Data36
    "Tot Ave(LN)", "Tot Ave(LL)", "Tot Unbal(LN)", "Tot Unbal(LL)", "Spare",  // Data41
    "Spare", "Spare", "Spare", "Spare", "Spare",  // Data46
    "R V1", "R V12", "R V Unbal1", "R V Unbal12", "Spare",  // Data51
    "Spare", "Spare", "Spare", "Spare", "Spare",  // Data56
    "S V1", "S V12", "S V Unbal1", "S V Unbal12", "Spare",  // Data61
    "Spare", "Spare", "Spare", "Spare", "Spare",  // Data66
    "T V1", "T V12", "T V Unbal1", "T V Unbal12", "Spare",  // Data71
    "Spare", "Spare", "Spare", "Spare", "Spare",  // Data76
    "Spare", "Spare", "Spare", "Spare", "Spare",  // Data81
    "Spare", "Spare", "Spare", "Spare", "Spare",  // Data86
    "Spare", "Spare", "Spare", "Spare", "Spare",  // Data91
    "Spare", "Spare", "Spare", "Spare", "OnLine",  // Data96
};

// Phases repeat every twenty columns here, from Data21, Data41 and Data61, with the same ten
// quantities in the same order. Unlike the other four tables this one ends in Spare, so no
// "OnLine" point is offered for these feeders.
const TrendPointTable TrendPointNames::Feeder3500{
    "Tot Leakage Current", "Tot Current", "Tot W", "Tot Var", "Tot Va",  // Data01
    "Tot PF Average", "Tot Cur Unbal", "Tot THD Ave", "Spare", "Spare",  // Data06
    "Spare", "Spare", "Spare", "Spare", "Spare",  // Data11
    "Spare", "Spare", "Spare", "Spare", "Spare",  // Data16
    "R V", "R Cur", "R W", "R Var", "R Va",  // Data21
    "R V Unbal", "R Cur Unbal", "R Phase", "R PF", "R THD",  // Data26
    "Spare", "Spare", "Spare", "Spare", "Spare",  // Data31
    "Spare", "Spare", "Spare", "Spare", "Spare",  // Data36
    "S V", "S Cur", "S W", "S Var", "S Va",  // Data41
    "S V Unbal", "S Cur Unbal", "S Phase", "S PF", "S THD",  // Data46
    "Spare", "Spare", "Spare", "Spare", "Spare",  // Data51
    "Spare", "Spare", "Spare", "Spare", "Spare",  // Data56
    "T V", "T Cur", "T W", "T Var", "T Va",  // Data61
    "T V Unbal", "T Cur Unbal", "T Phase", "T PF", "T THD",  // Data66
    "Spare", "Spare", "Spare", "Spare", "Spare",  // Data71
    "Spare", "Spare", "Spare", "Spare", "Spare",  // Data76
    "KWh sum", "KWh this Month", "KWh last Month", "KVARh sum", "KVARh this Month",  // Data81
    "KVARh last Month", "KVAh sum", "KVAh this Month", "KVAh last Month", "Spare",  // Data86
    "Spare", "Spare", "Spare", "Spare", "Spare",  // Data91
    "Spare", "Spare", "Spare", "Spare", "Spare",  // Data96
};

// Phases start fifteen columns apart, at Data21, Data36 and Data51. A name can sit in another
// column than in the feeder table: "KWh this Month" is Data84 here and Data82 in Feeder3100, so
// look a name up in the table that For gives for the row in hand.
const TrendPointTable TrendPointNames::Input3100{
    "Temp 1", "Temp 2", "Frequency", "Spare", "DI 1",  // Data01
    "DI 2", "DI 3", "DI 4", "Temp 1 Alarm", "Temp 2 Alarm",  // Data06
    "Interrupt", "Spare", "Spare", "Spare", "Spare",  // Data11
    "Spare", "Spare", "Spare", "Spare", "Spare",  // Data16
    "R V", "R Line", "R Cur", "R W", "R VAR",  // Data21
    "R VA", "R V Unbal", "R A Unbal", "R Phase", "R PF",  // Data26
    "R THD", "Spare", "Spare", "Spare", "Spare",  // Data31
    "S V", "S Line", "S Cur", "S W", "S VAR",  // Data36
    "S VA", "S V Unbal", "S A Unbal", "S Phase", "S PF",  // Data41
    "S THD", "Spare", "Spare", "Spare", "Spare",  // Data46
    "T V", "T Line", "T Cur", "T W", "T VAR",  // Data51
    "T VA", "T V Unbal", "T A Unbal", "T Phase", "T PF",  // Data56
    "T THD", "Spare", "Spare", "Spare", "Spare",  // Data61
    "Tot Cur", "Tot W", "Tot VAR", "Tot VA", "Tot PF",  // Data66
    "Tot V Unbal", "Tot A Unbal", "Tot THD", "ToT LeakageCur", "ToT ForecastPower",  // Data71
    "Tot StandardPower", "Tot NowPower", "Tot MaxPower", "Spare", "Spare",  // Data76
    "KWh sum", "KWh Yesterday", "KWh Today", "KWh this Month", "KWh last Month",  // Data81
    "KVARh this Month", "KVARh sum", "KVARh last Month", "KVAh sum", "KVAh this Month",  // Data86
    "KVAh last Month", "Spare", "Spare", "Spare", "Spare",  // Data91
    "Spare", "Spare", "Spare", "Spare", "OnLine",  // Data96
};

// The phase columns come first here, from Data01, Data21 and Data41, and the totals follow from
// Data61.
const TrendPointTable TrendPointNames::Feeder3100{
    "R V", "R Cur", "R W", "R VAR", "R VA",  // Data01
    "R A Unbal", "R Phase", "R PF", "R THD", "Spare",  // Data06
    "Spare", "Spare", "Spare", "Spare", "Spare",  // Data11
    "Spare", "Spare", "Spare", "Spare", "Spare",  // Data16
    "S V", "S Cur", "S W", "S VAR", "S VA",  // Data21
    "S A Unbal", "S Phase", "S PF", "S THD", "Spare",  // Data26
    "Spare", "Spare", "Spare", "Spare", "Spare",  // Data31
    "Spare", "Spare", "Spare", "Spare", "Spare",  // Data36
    "T V", "T Cur", "T W", "T VAR", "T VA",  // Data41
    "T A Unbal", "T Phase", "T PF", "T THD", "Spare",  // Data46
    "Spare", "Spare", "Spare", "Spare", "Spare",  // Data51
    "Spare", "Spare", "Spare", "Spare", "Spare",  // Data56
    "Tot Cur", "Tot W", "Tot VAR", "Tot VA", "Tot Ave A Unbal",  // Data61
    "Tot Ave PF", "Tot Ave THD", "Tot LeakageCur", "Spare", "Spare",  // Data66
    "Spare", "Spare", "Spare", "Spare", "Spare",  // Data71
    "Spare", "Spare", "Spare", "Spare", "Spare",  // Data76
    "KWh sum", "KWh this Month", "KWh last Month", "KVARh sum", "KVARh this Month",  // Data81
    "KVARh last Month", "KVAh sum", "KVAh this Month", "KVAh last Month", "Spare",  // Data86
    "Spare", "Spare", "Spare", "Spare", "Spare",  // Data91
    "Spare", "Spare", "Spare", "Spare", "OnLine",  // Data96
};

namespace {

// Both pointers must be non-null, terminated strings, as strcasecmp reads them without a check.
bool SameText(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

// Feeder rows of the group grid per meter type, fixed by the type.
int GroupFeederCount(int deviceType) {
    // A 3600 gets group rows although For has no table for it, so its rows are listed but offer no
    // points. A count of 0 means no rows at all, not even "Input".
    switch (deviceType) {
        case DEV_3500:
        case DEV_3512: return 54;
        case DEV_3100: return 99;
        case DEV_3600: return 72;
        default: return 0;
    }
}

// Keep these types in step with the Motor cases in For, or a monitor would get a meter's grid or
// none.
bool IsMotorType(int deviceType) { return deviceType == DEV_5000 || deviceType == DEV_5200; }

}  // namespace

const TrendPointTable* TrendPointNames::For(int deviceType, int feeder) {
    switch (deviceType) {
        case DEV_5000:
        case DEV_5200: return &Motor;
        case DEV_3500:
        // Only feeder 0 is told apart; any other number, even one beyond the meter's last feeder,
        // gets the feeder table, so range checks rest with the caller. The result points to a
        // static table and must not be freed.
        case DEV_3512: return feeder == 0 ? &Input3500 : &Feeder3500;
        case DEV_3100: return feeder == 0 ? &Input3100 : &Feeder3100;
        default: return nullptr;
    }
}

bool TrendPointNames::IsSpare(const char* name) { return SameText(name, "Spare"); }

int TrendPointNames::FindColumn(const TrendPointTable& table, const std::string& point) {
    // The index suits the column argument of TrendDatabase::SelectSeries, where 0 is Data01 too;
    // TrendDatabase::ColumnName counts Time and Feeder first and needs 2 more. Looking for "Spare"
    // finds the first unused column, 19 in Motor, rather than -1.
    for (int i = 0; i < TREND_POINT_COUNT; ++i)
        if (SameText(table[static_cast<size_t>(i)], point.c_str())) return i;
    return -1;
}

// Leaving out the spares breaks the link between list place and column: "Di 1" of Input3500 is
// fourth in this list but has column index 10. Map a choice back by its name with FindColumn.
std::vector<std::string> TrendPointNames::Offered(const TrendPointTable& table) {
    std::vector<std::string> names;
    for (const char* name : table)
        if (!IsSpare(name)) names.emplace_back(name);
    return names;
}

std::string TrendGroupHeading(int deviceType) { return IsMotorType(deviceType) ? "Name" : "Feeder"; }

std::vector<std::string> TrendGroupRows(int deviceType) {
    // The single row must exist so that group row 1 can lead to the Motor points.
    if (IsMotorType(deviceType)) return {""};
    const int feeders = GroupFeederCount(deviceType);
    if (feeders == 0) return {};
    // "Input" goes in first so that the index in this vector equals the feeder number: a 3500
    // gives 55 rows, with "#54 Feeder" at index 54.
    std::vector<std::string> rows{"Input"};
    for (int n = 1; n <= feeders; ++n) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "#%d Feeder", n);
        rows.emplace_back(buf);
    }
    return rows;
}

std::vector<std::string> TrendPointsForGroupRow(int deviceType, int groupRow) {
    if (groupRow <= 0) return {};
    // The heading takes row 0, so row 1 is feeder 0 and row 2 is feeder 1. A motor monitor's row 1
    // also passes feeder 0, which For ignores; the trend database keeps motor rows under feeder
    // 100, so this number is no key for reading them.
    const TrendPointTable* table = TrendPointNames::For(deviceType, groupRow - 1);
    return table ? TrendPointNames::Offered(*table) : std::vector<std::string>{};
}

}  // namespace orvi
