#pragma once
// The program's clocks: wall time (replaceable in tests) and a monotonic
// millisecond counter for intervals.

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>

namespace orvi {

using WallClock = std::function<std::chrono::system_clock::time_point()>;

// Current wall time; tests install a fixed clock with SetWallClock.
std::chrono::system_clock::time_point Now();
void SetWallClock(WallClock clock);  // an empty function restores the system clock

// Broken-down local time of a wall time (the C library's local time zone).
std::tm LocalTime(std::chrono::system_clock::time_point t);

// Milliseconds of a monotonic clock, for intervals.
uint64_t TickMs();

}  // namespace orvi
