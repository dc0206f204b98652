/*
 * Wall time comes from a replaceable function kept under a mutex, with the system clock as
 * fallback, while interval time comes from the steady clock, which SetWallClock does not touch.
 */
#include "platform/Clock.h"

#include <mutex>

namespace orvi {
namespace {
std::mutex g_clockLock;
WallClock g_clock;
}  // namespace

std::chrono::system_clock::time_point Now() {
    // The lock stays held while the installed function runs, so that function must not call Now or
    // SetWallClock.
    std::lock_guard<std::mutex> lock(g_clockLock);
    return g_clock ? g_clock() : std::chrono::system_clock::now();
}

void SetWallClock(WallClock clock) {
    std::lock_guard<std::mutex> lock(g_clockLock);
    g_clock = std::move(clock);
}

std::tm LocalTime(std::chrono::system_clock::time_point t) {
    const std::time_t tt = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    localtime_r(&tt, &tm);
    return tm;
}

uint64_t TickMs() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

}  // namespace orvi
