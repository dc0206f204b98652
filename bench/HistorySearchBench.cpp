// The historical trend search over a year of one-minute samples of a 3500 with
// 54 feeders (55 rows a minute, twelve month files), ten series, against reading
// each file of the period once (`select count(*)` per file) with the same number
// of threads the search reads months with, each file opened the same way.
//
// The files are made once (HistoryFiles.h).
//
// After the benchmarks, seven interleaved rounds print the ratios the search
// must keep: ten series / count(*) per file, and ten series / one series.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

#include "HistoryFiles.h"
#include "trends/TrendDatabase.h"
#include "trends/TrendRecording.h"

namespace {

using bench::kYear;
using bench::PrepareFiles;

// 2023-01-01 00:00:00 to 2023-12-31 23:59:00 (the longest period the view takes
// within the year's files).
orvi::TrendSearchRequest Request(int series) {
    orvi::TrendSearchRequest r;
    r.nDevice = 0;
    r.nFirstMonth = kYear * 12;
    r.nLastMonth = kYear * 12 + 11;
    r.nFromBound = 1000000;
    r.nToBound = 31235900;
    const orvi::TrendSearchRequest::Series all[] = {{0, 0}, {1, 0}, {5, 1}, {12, 2}, {20, 0},
                                                    {27, 3}, {33, 1}, {41, 4}, {48, 0}, {54, 5}};
    for (int s = 0; s < series; ++s) r.series.push_back(all[s]);
    return r;
}

// What the view's sink does with the rows: copies them into its slot buffers.
struct Buffers {
    std::vector<float> value = std::vector<float>(10 * 550000);
    std::vector<int32_t> time = std::vector<int32_t>(10 * 550000);
    std::vector<uint16_t> ym = std::vector<uint16_t>(10 * 550000);
    std::vector<int> count = std::vector<int>(10);
};

size_t Search(int series, Buffers& b) {
    std::fill(b.count.begin(), b.count.end(), 0);
    size_t rows = 0;
    const auto outcome = orvi::SearchTrendMonths(
        Request(series), std::stop_token{}, [&](int s, int year, int month, const std::vector<orvi::TrendSample>& in) {
            const size_t base = static_cast<size_t>(s) * 550000;
            for (const auto& p : in) {
                if (b.count[s] >= 549999) return false;
                const size_t i = base + b.count[s]++;
                b.value[i] = p.fValue;
                b.time[i] = p.nTime;
                b.ym[i] = static_cast<uint16_t>((year - 2000) * 100 + month);
            }
            rows += in.size();
            return true;
        });
    if (!outcome.strError.empty()) std::fprintf(stderr, "search failed: %s\n", outcome.strError.c_str());
    return rows;
}

// The threads the search reads months with (a quarter of the cores, 1 to 4).
int SearchThreads() {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return std::clamp(static_cast<int>(cores / 4), 1, 4);
}

// count(*) of every month file, the files shared out to SearchThreads() threads
// one at a time as the search does.
int64_t CountEachFile() {
    std::atomic<int> next{1};
    std::atomic<int64_t> rows{0};
    {
        std::vector<std::jthread> pool;
        for (int t = 0; t < SearchThreads(); ++t)
            pool.emplace_back([&] {
                for (int month = next++; month <= 12; month = next++) {
                    orvi::SqliteDb db;
                    db.Open(orvi::TrendDatabase::MonthFile(0, kYear, month), 60000, orvi::SqliteDb::Mode::ReadWrite, true);
                    db.Exec("PRAGMA mmap_size = 4294967296");
                    rows += db.QueryInt("select count(*) from Trend");
                }
            });
    }
    return rows;
}

void BM_CountEachFileOfTheYear(benchmark::State& state) {
    PrepareFiles();
    int64_t rows = 0;
    for (auto _ : state) rows = CountEachFile();
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_CountEachFileOfTheYear)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SearchYear(benchmark::State& state) {
    PrepareFiles();
    Buffers b;
    size_t rows = 0;
    for (auto _ : state) rows = Search(static_cast<int>(state.range(0)), b);
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_SearchYear)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3);

double Seconds(const std::function<void()>& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Interleaved rounds, so a busy machine weighs on all alike; the ratio of each
// round, then their median and range.
void PrintRatios() {
    PrepareFiles();
    Buffers b;
    std::vector<double> toCount, toOne;
    for (int round = 0; round < 7; ++round) {
        const double count = Seconds([] { benchmark::DoNotOptimize(CountEachFile()); });
        const double ten = Seconds([&] { benchmark::DoNotOptimize(Search(10, b)); });
        const double one = Seconds([&] { benchmark::DoNotOptimize(Search(1, b)); });
        std::printf("round %d: count(*) per file %.3f s, ten series %.3f s, one series %.3f s\n", round + 1, count, ten,
                    one);
        toCount.push_back(ten / count);
        toOne.push_back(ten / one);
    }
    std::sort(toCount.begin(), toCount.end());
    std::sort(toOne.begin(), toOne.end());
    std::printf("historical search, ten series / count(*) per file in %d threads: median %.2f (%.2f-%.2f, at most 1.5)\n",
                SearchThreads(), toCount[3], toCount.front(), toCount.back());
    std::printf("ten / one series: median %.2f (%.2f-%.2f, at most 1.3)\n", toOne[3], toOne.front(), toOne.back());
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    std::printf("historical trend search of a year, 3500 with 54 feeders, against count(*) per month file in the "
                "search's threads\n");
    benchmark::RunSpecifiedBenchmarks();
    PrintRatios();
    benchmark::Shutdown();
    return 0;
}
