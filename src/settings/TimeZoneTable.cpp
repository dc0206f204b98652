/*
 * Translates between time zone labels and minutes from UTC by linear search over two parallel
 * constant tables, with a different fallback in each direction.
 */
#include "settings/TimeZoneTable.h"

namespace orvi {

namespace {
constexpr const char* kLabels[TimeZoneTable::kCount] = {
    "UTC -12:00", "UTC -11:00", "UTC -10:00", "UTC -09:30", "UTC -09:00", "UTC -08:00", "UTC -07:00",
    "UTC -06:00", "UTC -05:00", "UTC -04:00", "UTC -03:30", "UTC -03:00", "UTC -02:00", "UTC -01:00",
    "UTC  00:00", "UTC +01:00", "UTC +02:00", "UTC +03:00", "UTC +03:30", "UTC +04:00", "UTC +04:30",
    "UTC +05:00", "UTC +05:30", "UTC +05:45", "UTC +06:00", "UTC +06:30", "UTC +07:00", "UTC +08:00",
    "UTC +08:45", "UTC +09:00 KR", "UTC +09:30", "UTC +10:00", "UTC +10:30", "UTC +11:00", "UTC +12:00",
    "UTC +12:45", "UTC +13:00", "UTC +14:00",
};
// Entry i belongs to kLabels[i]: index 23 is "UTC +05:45", 5 * 60 + 45 = 345. Inserting a zone
// before index 29 also means moving kUnknownMinutesIndex.
constexpr int kMinutes[TimeZoneTable::kCount] = {
    -720, -660, -600, -570, -540, -480, -420, -360, -300, -240, -210, -180, -120, -60, 0, 60, 120, 180, 210,
    240,  270,  300,  330,  345,  360,  390,  420,  480,  525,  540,  570,  600,  630, 660, 720, 765, 780, 840,
};
}  // namespace

std::span<const char* const> TimeZoneTable::Labels() { return kLabels; }
std::span<const int> TimeZoneTable::Minutes() { return kMinutes; }

int TimeZoneTable::IndexOfMinutes(int minutes) {
    for (int i = 0; i < kCount; ++i)
        if (kMinutes[i] == minutes) return i;
    return kUnknownMinutesIndex;
}

int TimeZoneTable::MinutesOfLabel(std::string_view label) {
    for (int i = 0; i < kCount; ++i)
        if (label == kLabels[i]) return kMinutes[i];
    return kMinutes[0];
}

}  // namespace orvi
