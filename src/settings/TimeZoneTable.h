#pragma once
// The 38 SNTP time zones of the 3500, 3512 and 3600 main settings pages.

#include <span>
#include <string_view>

namespace orvi {

struct TimeZoneTable {
    static constexpr int kCount = 38;
    static constexpr int kUnknownMinutesIndex = 29;  // "UTC +09:00 KR"

    static std::span<const char* const> Labels();
    static std::span<const int> Minutes();

    // The index whose minutes equal the register value; 29 when none does.
    static int IndexOfMinutes(int minutes);
    // The minutes of the label; those of index 0 (-720) when no label equals the text.
    static int MinutesOfLabel(std::string_view label);
};

}  // namespace orvi
