#pragma once
// The quantities that the real-time trend panels plot: the item texts of a panel's
// quantity list and the text of one quantity of one feeder (or of the 3100's
// incoming side) read from the device's slot of the register image. The plotted
// value is that text read back, so the chart shows the number rounded as shown.

#include <string>
#include <vector>

namespace orvi {

enum class TrendMeter { M3500, M3100, M3600 };

constexpr int TREND_FEEDERS_3500 = 54;  // also the 3600 view
constexpr int TREND_FEEDERS_3100 = 99;
constexpr int TREND_INPUT = 0;          // "feeder" number of the 3100's INPUT

// Items of the quantity list, in list order.
const std::vector<std::string>& TrendQuantityItems(TrendMeter meter);

// Text of the quantity (list index) for feeder 1..N, or TREND_INPUT on the 3100.
// An index outside the list, or a feeder the meter has not, gives "".
std::string TrendQuantityText(TrendMeter meter, int device, int quantity, int feeder);

// A text as a number in the C locale; an empty or non-numeric text gives 0.
double TrendTextValue(const std::string& text);

}  // namespace orvi
