// Trend database: reading one series back over a month and over a year of
// one-minute samples of one device, and writing one sample of a 3500 with 54
// feeders (55 rows in one transaction).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "comm/DeviceState.h"
#include "trends/TrendDatabase.h"
#include "trends/TrendRecording.h"

namespace {

// Turns a calendar date into midnight UTC. struct tm counts years from 1900 and months from 0, so
// Utc(2023, 6, 1) stores 123 and 5. timegm reads the fields as UTC whatever the TZ setting is.
std::chrono::system_clock::time_point Utc(int y, int mo, int d) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    return std::chrono::system_clock::from_time_t(timegm(&tm));
}

// A year (2023) of one-minute input rows of device 0, one transaction per month.
void FillYear() {
    using namespace orvi;
    // Leaves 525600 rows (365 x 1440) spread over twelve month files. db lives for one pass, so
    // each month's object is destroyed before the next file is opened.
    for (int month = 1; month <= 12; ++month) {
        std::filesystem::create_directories(TrendDatabase::DeviceFolder(0));
        TrendDatabase db;
        db.Open(TrendDatabase::MonthFile(0, 2023, month));
        if (!db.TrendTableExists()) db.CreateTrendTable();
        db.BeginWrite();
        const auto begin = Utc(2023, month, 1);
        // The end is exclusive: it is the first minute of the next month, and December needs its
        // own case because month 13 does not exist.
        const auto end = month == 12 ? Utc(2024, 1, 1) : Utc(2023, month + 1, 1);
        TrendRow row;
        int k = 0;
        for (auto t = begin; t < end; t += std::chrono::minutes(1), ++k) {
            const std::time_t tt = std::chrono::system_clock::to_time_t(t);
            std::tm local{};
            // Gives UTC fields only because main sets TZ first; in another zone, rows near a
            // month's edge would carry a time of the neighbouring month.
            localtime_r(&tt, &local);
            row.nTime = TrendDatabase::TimeValue(local);
            row.strData[0] = std::to_string(k % 1000);
            // Cycles through 220.25 to 239.25. Entry 40 is the index that both query benchmarks
            // ask for.
            row.strData[40] = std::to_string(220 + k % 20) + ".25";
            db.InsertRow(row);
        }
        db.Commit();
    }
}

void BM_QueryMonth(benchmark::State& state) {
    size_t n = 0;
    for (auto _ : state) {
        // Covers June, 30 x 1440 = 43200 of the samples written by FillYear.
        const auto points = orvi::QueryTrendSeries(0, 0, 40, Utc(2023, 6, 1), Utc(2023, 7, 1));
        n = points.size();
        benchmark::DoNotOptimize(points.data());
    }
    state.counters["rows"] = static_cast<double>(n);
}

void BM_QueryYear(benchmark::State& state) {
    size_t n = 0;
    for (auto _ : state) {
        // The range spans all twelve month files, where BM_QueryMonth needs one.
        const auto points = orvi::QueryTrendSeries(0, 0, 40, Utc(2023, 1, 1), Utc(2024, 1, 1));
        n = points.size();
        benchmark::DoNotOptimize(points.data());
    }
    state.counters["rows"] = static_cast<double>(n);
}

// Writes to device 1, so the rows of device 0 that the queries read stay as FillYear left them.
void BM_WriteSample3500With54Feeders(benchmark::State& state) {
    DeviceRecord rec;
    rec.nType = DEV_3500;
    auto t = Utc(2025, 2, 1);
    for (auto _ : state) {
        // Moves the time on before each write, so no two samples of a run share a timestamp.
        t += std::chrono::seconds(5);
        if (!orvi::WriteTrendRecord(1, rec, 54, t)) state.SkipWithError("write failed");
    }
}

BENCHMARK(BM_QueryMonth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueryYear)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteSample3500With54Feeders)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("TZ", "UTC", 1);
    // localtime_r is not required to reread TZ, so the change is applied here.
    tzset();
    const auto old = std::filesystem::current_path();
    // The process id keeps runs going on at the same time in separate folders.
    const auto dir = std::filesystem::temp_directory_path() / ("trend_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    // Runs once, outside any timing, and whatever benchmark filter is given, since the arguments
    // are parsed afterwards.
    FillYear();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Leaves the temporary folder before deleting it, so the process does not stay in a removed
    // directory.
    std::filesystem::current_path(old);
    std::filesystem::remove_all(dir);
    return 0;
}
