#pragma once
// The point names of the trend database's columns Data01 to Data100, per table:
// the motor monitor row, the 3500/3512 input and feeder rows and the 3100 input
// and feeder rows (the 3600 has none). "Spare" marks a column that is never
// offered. Also the groups the point selection offers per device type and the
// mapping of a chosen group and point back to a feeder and a column.

#include <array>
#include <string>
#include <vector>

namespace orvi {

constexpr int TREND_POINT_COUNT = 100;
using TrendPointTable = std::array<const char*, TREND_POINT_COUNT>;

struct TrendPointNames {
    static const TrendPointTable Motor;
    static const TrendPointTable Input3500;
    static const TrendPointTable Feeder3500;
    static const TrendPointTable Input3100;
    static const TrendPointTable Feeder3100;

    // The table of a device type (DEV_*) and feeder (0 = input); nullptr for the
    // 3600 and unknown types. Motor monitors have one table whatever the feeder.
    static const TrendPointTable* For(int deviceType, int feeder);
    // True for "Spare" in any letter case.
    static bool IsSpare(const char* name);
    // The index (0 = Data01) of the first name equal to point without regard to
    // case; -1 when none.
    static int FindColumn(const TrendPointTable& table, const std::string& point);
    // The names a table offers, in table order, "Spare" left out.
    static std::vector<std::string> Offered(const TrendPointTable& table);
};

// The group grid of the point selection: its heading ("Name" or "Feeder") and
// its rows below the heading ("" for a motor monitor; "Input", "#1 Feeder" ...
// for a meter, as many feeders as the type has).
std::string TrendGroupHeading(int deviceType);
std::vector<std::string> TrendGroupRows(int deviceType);

// The points offered for group row groupRow (1 = the first row under the
// heading) of a device type; empty for the 3600 and for row 0.
std::vector<std::string> TrendPointsForGroupRow(int deviceType, int groupRow);

}  // namespace orvi
