#pragma once
// Trend recording: a sample of every device whose trend flag is set, at its trend
// cycle, appended to the device's monthly trend database. The main frame's trend
// timer (21401, every 3 s) calls SaveTrendsIfDue.

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "comm/DeviceRecord.h"
#include "trends/TrendDatabase.h"

namespace orvi {

constexpr int TIMER_TREND_ID = 21401;
constexpr int TREND_MIN_CYCLE_SECONDS = 5;
// Feeders the register blocks hold: feeder rows beyond these are not written.
constexpr int TREND_MAX_FEEDERS_3500 = 54;
constexpr int TREND_MAX_FEEDERS_3100 = 99;

// Registers 2364-2387 of a 3500 or 3512 meter: four groups of six registers, each
// two 32-bit values (high word first) and one field holding the group's registers
// 4 and 5 as they are (register 4 the low half).
struct Trend3500InputRecord {
    uint32_t fields[12];
};
using Trend3500InputBlock = std::array<uint16_t, 24>;
constexpr int REG_TREND_3500_INPUT = 2364;

Trend3500InputRecord SwapTrend3500InputRecord(Trend3500InputBlock block);
Trend3500InputRecord SwapTrend3500InputRecord(int device, int firstRegister = REG_TREND_3500_INPUT);

// The rows of one sample of a device from its slot of the register image: a
// motor monitor one row (Feeder 100), a 3500/3512/3100 its input row and one row
// per feeder (feeder count clamped to 0 and the block limit), a 3600 its input
// row, any other type none. Time is left 0; Data100 is the online flag.
std::vector<TrendRow> BuildTrendRows(int device, int type, int feederCount, bool online);

struct TrendWriteOptions {
    int busyTimeoutMs = TREND_BUSY_TIMEOUT_MS;
};

// What went wrong with one device's sample: the text the user is shown,
// "에러발생 : " followed by the database error.
struct TrendSaveFailure {
    int nDevice = 0;
    std::string strMessage;
};

// Writes one sample of the device, stamped with the local time of sampleTime, into
// its month file (folder and file created when missing), all rows in one
// transaction. Returns false and fills failure when a database operation failed;
// then no row of the sample is kept.
bool WriteTrendRecord(int device, const DeviceRecord& record, int feederCount,
                      std::chrono::system_clock::time_point sampleTime, TrendSaveFailure* failure = nullptr,
                      const TrendWriteOptions& options = {});

// The trend cycle of a record in seconds: nTrendMin x 60 + nTrendSec, at least 5.
int64_t TrendCycleSeconds(const DeviceRecord& record);

// One tick of the trend timer: creates "Trend" when missing; for each device below
// deviceCount (none when the count is above 200) whose nTrend is 1 and whose cycle
// has passed since lastTrendTimes[i] (rounded to the nearest second, wall time
// from orvi::Now()), stores that time in lastTrendTimes[i] and writes a sample
// stamped with now. Returns the devices whose sample failed.
std::vector<TrendSaveFailure> SaveTrendsIfDue(const DeviceRecord* devices, int deviceCount, const int* feederCounts,
                                              std::chrono::system_clock::time_point* lastTrendTimes,
                                              std::chrono::system_clock::time_point now,
                                              const TrendWriteOptions& options = {});

}  // namespace orvi
