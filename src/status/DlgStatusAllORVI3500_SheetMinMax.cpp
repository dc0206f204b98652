/*
 * Lays out the minimum and maximum page as one fixed table and reads the single record behind it.
 * The label and value factories work on the same row numbers, so each name column and the value
 * column beside it must keep the same order. Interval 0 of the record feeds the left half and
 * interval 1 the right half, with a blank column between them.
 */
#include "status/DlgStatusAllORVI3500_SheetMinMax.h"

#include <array>

#include "platform/Formatting.h"

namespace {

constexpr int ROWS = 10;  // heading row and nine value rows

const QColor HEADING_BK(255, 201, 14);
const QColor PRESENT_NAME_BK(184, 218, 250);
const QColor PRESENT_VALUE_BK(218, 236, 252);
const QColor GAP_BK(255, 255, 255);
const QColor LAST_NAME_BK(255, 236, 170);
const QColor LAST_VALUE_BK(255, 243, 202);

const char* const PRESENT_GROUP = "Present Interval :    Voltage";
const char* const LAST_GROUP = "Last Interval :    Voltage";
const char* const TEMP_GROUP = " : Temp";
const char* const VALUE_SAMPLE = "0000000.00";

// Entry n labels row n + 1 and must follow the order of the phaseVoltage array: average, minimum
// and maximum of one phase, then the next. Row 5, for example, takes index 4, "V2 Min".
const std::array<const char*, 9> PHASE_LABELS = {
    "V1 Average  ", "V1 Min", "V1 Max", "V2 Average  ", "V2 Min", "V2 Max", "V3 Average  ", "V3 Min", "V3 Max",
};
// Same order rule as above, for the lineVoltage array.
const std::array<const char*, 9> LINE_LABELS = {
    "V1-2 Average  ", "V1-2 Min", "V1-2 Max", "V2-3 Average  ", "V2-3 Min",
    "V2-3 Max",       "V3-1 Average  ", "V3-1 Min", "V3-1 Max",
};

using Column = StatusColumn<MinMaxRecord>;

// Labels of rows 1 to 9 from a table of nine.
std::function<QString(int)> Labels(const std::array<const char*, 9>& labels) {
    // Capturing by reference works because both label tables are file-level constants that live as
    // long as the program; a local array passed here would dangle.
    return [&labels](int row) { return QString::fromLatin1(labels[row - 1]); };
}

// The temperature labels of rows 1 to 3; the rows below stay empty.
std::function<QString(int)> TempLabels(const char* average) {
    // Just the pointer is kept, so the text must outlive the table, as the string literals passed
    // by MakeGridTable do.
    return [average](int row) {
        switch (row) {
            case 1: return QString::fromLatin1(average);
            case 2: return QStringLiteral("Min");
            case 3: return QStringLiteral("Max");
            default: return QString();
        }
    };
}

// The nine voltages of an interval, unsigned, in hundredths of a volt.
std::function<StatusCell(const MinMaxRecord&, int)> Voltages(int interval, bool line) {
    // Row 0 is the heading, so a row of 1 to 9 maps to index 0 to 8; any other row would read
    // outside the arrays. A raw 23012 stands for 230.12 V.
    return [interval, line](const MinMaxRecord& rec, int row) {
        const MinMaxInterval& in = rec.intervals[interval];
        const uint32_t raw = line ? in.lineVoltage[row - 1] : in.phaseVoltage[row - 1];
        return StatusCell(orvi::FormatHundredths(raw));
    };
}

// Temperature average, minimum and maximum of an interval in rows 1 to 3, signed,
// in tenths of a degree; nothing below.
std::function<StatusCell(const MinMaxRecord&, int)> Temperatures(int interval) {
    return [interval](const MinMaxRecord& rec, int row) {
        const MinMaxInterval& in = rec.intervals[interval];
        // The rows must match TempLabels. The grid has nine value rows because of the voltages, so
        // rows 4 to 9 get an empty cell here.
        switch (row) {
            case 1: return StatusCell(orvi::FormatTenths(in.temperatureAverage));
            case 2: return StatusCell(orvi::FormatTenths(in.temperatureMinimum));
            case 3: return StatusCell(orvi::FormatTenths(in.temperatureMaximum));
            default: return StatusCell();
        }
    };
}

}  // namespace

StatusGridTable<MinMaxRecord> CDlgStatusAllORVI3500_SheetMinMax::MakeGridTable() {
    StatusGridTable<MinMaxRecord> table;
    table.rows = ROWS;
    table.listMode = false;
    table.fixedBk = HEADING_BK;
    // Thirteen columns: six for the present interval, the gap, and six for the last one. Each half
    // pairs names with phase voltages, line voltages and temperatures, and the number given to
    // Voltages and Temperatures selects the interval.
    table.columns = {
        Column{"Name", PRESENT_GROUP, PRESENT_NAME_BK, {}, Labels(PHASE_LABELS), {}},
        Column{"Value", PRESENT_GROUP, PRESENT_VALUE_BK, VALUE_SAMPLE, {}, Voltages(0, false)},
        Column{"Name", PRESENT_GROUP, PRESENT_NAME_BK, {}, Labels(LINE_LABELS), {}},
        Column{"Value", PRESENT_GROUP, PRESENT_VALUE_BK, VALUE_SAMPLE, {}, Voltages(0, true)},
        Column{"Name", TEMP_GROUP, PRESENT_NAME_BK, {}, TempLabels("Average    "), {}},
        Column{"Value", TEMP_GROUP, PRESENT_VALUE_BK, VALUE_SAMPLE, {}, Temperatures(0)},
        Column{"          ", {}, GAP_BK, "            ", {}, {}},
        Column{"Name", LAST_GROUP, LAST_NAME_BK, {}, Labels(PHASE_LABELS), {}},
        Column{"Value", LAST_GROUP, LAST_VALUE_BK, VALUE_SAMPLE, {}, Voltages(1, false)},
        Column{"Name", LAST_GROUP, LAST_NAME_BK, {}, Labels(LINE_LABELS), {}},
        Column{"Value", LAST_GROUP, LAST_VALUE_BK, VALUE_SAMPLE, {}, Voltages(1, true)},
        Column{"Name", TEMP_GROUP, LAST_NAME_BK, {}, TempLabels("Average   "), {}},
        Column{"Value", TEMP_GROUP, LAST_VALUE_BK, VALUE_SAMPLE, {}, Temperatures(1)},
    };
    return table;
}

CDlgStatusAllORVI3500_SheetMinMax::CDlgStatusAllORVI3500_SheetMinMax(QWidget* parent)
    : CStatusGridPage<MinMaxRecord>(TIMER_STATUSALL_MINMAX, MakeGridTable(), std::nullopt, 0, parent) {}

MinMaxRecord CDlgStatusAllORVI3500_SheetMinMax::LoadData(int device) const {
    // One read covers both intervals, so the two halves are filled from the same record.
    return ReadRecord(SwapMinMaxRecord, device, REG_3500_MINMAX);
}
