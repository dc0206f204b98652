#pragma once
// Trend recording: a sample of every device whose trend flag is set, at its trend
// cycle, appended to the device's monthly trend database. The main frame's trend
// timer (21401, every 3 s) calls SaveTrendsIfDue.

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "comm/Defs.h"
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

// Registers of a device copied from the register image: a few ranges, read
// back by register number (0 for a register not copied).
class TrendRegisters {
public:
    void Copy(int device, int start, int count);
    uint16_t Register(int reg) const;
    template <size_t N>
    std::array<uint16_t, N> Block(int start) const {
        std::array<uint16_t, N> block{};
        for (size_t k = 0; k < N; ++k) block[k] = Register(start + static_cast<int>(k));
        return block;
    }

private:
    struct Range {
        int start;
        std::vector<uint16_t> regs;
    };
    std::vector<Range> m_ranges;
};

// One sample of a device: the registers its rows are built from, copied on the
// trend tick, with what else the rows need. Written later, on any thread.
struct TrendTickSample {
    int nDevice = 0;
    int nType = 0;
    int nFeederCount = 0;  // clamped to 0 and the block limit
    bool bOnline = false;  // Data100
    std::chrono::system_clock::time_point time;
    TrendRegisters registers;
};

// Copies what a sample of the device needs from its slot of the register image
// (a few kilobytes; the online flag too).
TrendTickSample TakeTrendSample(int device, int type, int feederCount, std::chrono::system_clock::time_point time);

// The rows of one sample: a motor monitor one row (Feeder 100), a 3500/3512/3100
// its input row and one row per feeder, a 3600 its input row, any other type
// none. Time is left 0; Data100 is the online flag.
std::vector<TrendRow> BuildTrendRows(const TrendTickSample& sample);
// The same from the device's slot of the register image as it is now.
std::vector<TrendRow> BuildTrendRows(int device, int type, int feederCount, bool online);

struct TrendWriteOptions {
    int busyTimeoutMs = TREND_BUSY_TIMEOUT_MS;
};
// The busy time-out of the samples still queued when the recorder stops.
constexpr int TREND_SHUTDOWN_BUSY_TIMEOUT_MS = 1000;
// Samples the recorder keeps queued at most (two ticks of every device).
constexpr size_t TREND_QUEUE_CAPACITY = 2 * MAX_DEVICE;

// What went wrong with one device's sample: the text the user is shown,
// "에러발생 : " followed by the database error.
struct TrendSaveFailure {
    int nDevice = 0;
    std::string strCause;  // the SQLite code's name ("SQLITE_FULL")
    std::string strMessage;
};

// Writes one sample into its device's month file (folder and file created when
// missing), all rows in one transaction. Returns false and fills failure when a
// database operation failed; then no row of the sample is kept.
bool WriteTrendSample(const TrendTickSample& sample, TrendSaveFailure* failure = nullptr,
                      const TrendWriteOptions& options = {});

// Writes one sample of the device, stamped with the local time of sampleTime, into
// its month file (folder and file created when missing), all rows in one
// transaction. Returns false and fills failure when a database operation failed;
// then no row of the sample is kept.
bool WriteTrendRecord(int device, const DeviceRecord& record, int feederCount,
                      std::chrono::system_clock::time_point sampleTime, TrendSaveFailure* failure = nullptr,
                      const TrendWriteOptions& options = {});

// The trend cycle of a record in seconds: nTrendMin x 60 + nTrendSec, at least 5.
int64_t TrendCycleSeconds(const DeviceRecord& record);

// The sampling part of a trend tick: for each device below deviceCount (none
// when the count is above 200) whose nTrend is 1 and whose cycle has passed
// since lastTrendTimes[i] (rounded to the nearest second, wall time from
// orvi::Now()), stores that time in lastTrendTimes[i] and takes a sample stamped
// with now. Reads only the register image: no file is touched.
std::vector<TrendTickSample> TakeDueTrendSamples(const DeviceRecord* devices, int deviceCount, const int* feederCounts,
                                             std::chrono::system_clock::time_point* lastTrendTimes,
                                             std::chrono::system_clock::time_point now);

// One tick of the trend timer, written at once: creates "Trend" when missing; for each device below
// deviceCount (none when the count is above 200) whose nTrend is 1 and whose cycle
// has passed since lastTrendTimes[i] (rounded to the nearest second, wall time
// from orvi::Now()), stores that time in lastTrendTimes[i] and writes a sample
// stamped with now. Returns the devices whose sample failed.
std::vector<TrendSaveFailure> SaveTrendsIfDue(const DeviceRecord* devices, int deviceCount, const int* feederCounts,
                                              std::chrono::system_clock::time_point* lastTrendTimes,
                                              std::chrono::system_clock::time_point now,
                                              const TrendWriteOptions& options = {});

// Writes trend samples on a worker thread of its own, so the trend tick only
// copies registers. The worker alone opens the trend databases. A failed write
// goes to WriteFailures() (said once per device and cause until a sample of the
// device is written again). The queue holds at most capacity samples; a sample
// posted to a full queue is dropped and said. The destructor writes what is
// queued (waiting at most TREND_SHUTDOWN_BUSY_TIMEOUT_MS for a locked database)
// and joins the worker.
class TrendRecorder {
public:
    explicit TrendRecorder(TrendWriteOptions options = {}, size_t capacity = TREND_QUEUE_CAPACITY);
    ~TrendRecorder();
    TrendRecorder(const TrendRecorder&) = delete;
    TrendRecorder& operator=(const TrendRecorder&) = delete;

    // Queues a sample; false (and said) when the queue is full.
    bool Post(TrendTickSample sample);
    // Returns once every queued sample is written (or failed).
    void WaitIdle();

private:
    void Run();

    const TrendWriteOptions m_options;
    const size_t m_nCapacity;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<TrendTickSample> m_queue;
    bool m_bStop = false;
    bool m_bBusy = false;
    std::thread m_thread;  // last: started once the members above exist
};

}  // namespace orvi
