// A year of one-minute trend samples of a 3500 with 54 feeders (55 rows a
// minute, twelve month files of device 0), shared by the history benchmarks.
//
// The files are made once by the program's own writer (the recorder's rows and
// the trend database's insert) into a cache folder outside the source tree:
// $ORVI_BENCH_CACHE, else $HOME/.cache/orvi-bench. A month is made again only
// when its file was not finished. PrepareFiles makes the cache folder the
// current folder, where the month files are looked for.
#pragma once

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "comm/Defs.h"
#include "comm/DeviceState.h"
#include "trends/TrendDatabase.h"
#include "trends/TrendRecording.h"

namespace bench {

constexpr int kYear = 2023;
constexpr int kFeeders = 54;

namespace fs = std::filesystem;

inline fs::path CacheFolder() {
    if (const char* dir = std::getenv("ORVI_BENCH_CACHE"); dir != nullptr && *dir != 0) return fs::path(dir) / "history-3500-54";
    const char* home = std::getenv("HOME");
    return fs::path(home != nullptr ? home : "/tmp") / ".cache" / "orvi-bench" / "history-3500-54";
}

// A register image that gives every column a plausible value.
inline void FillImage() {
    for (int reg = 0; reg + 1 < 20000; reg += 2) {
        const float f = 100.0f + static_cast<float>((reg * 37) % 5000) * 0.37f;
        const auto bits = std::bit_cast<uint32_t>(f);
        WriteRegister(0, reg, static_cast<uint16_t>(bits >> 16));
        WriteRegister(0, reg + 1, static_cast<uint16_t>(bits & 0xFFFF));
    }
}

inline void MakeMonth(int month) {
    using namespace orvi;
    const fs::path file = TrendDatabase::MonthFile(0, kYear, month);
    const fs::path done = fs::path(file).concat(".done");
    if (fs::exists(done) && fs::exists(file)) return;
    fs::remove(file);
    std::fprintf(stderr, "making %s\n", file.c_str());
    std::vector<TrendRow> rows = BuildTrendRows(0, DEV_3500, kFeeders, true);
    TrendDatabase db;
    db.Open(file);
    db.CreateTrendTable();
    std::tm tm{};
    tm.tm_year = kYear - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = 1;
    const std::time_t begin = timegm(&tm);
    tm.tm_mon = month;
    const std::time_t end = timegm(&tm);
    long k = 0;
    for (std::time_t day = begin; day < end; day += 86400) {
        db.BeginWrite();
        for (std::time_t t = day; t < day + 86400; t += 60, ++k) {
            std::tm local{};
            gmtime_r(&t, &local);
            for (auto& row : rows) {
                row.nTime = TrendDatabase::TimeValue(local);
                // The first columns change every minute, as measurements do.
                for (int c = 0; c < 6; ++c)
                    row.strData[c] = std::to_string(200 + (k * (c + 3) + row.nFeeder * 7) % 400) + "." +
                                     std::to_string((k + c) % 10);
            }
            for (const auto& row : rows) db.InsertRow(row);
        }
        db.Commit();
    }
    db.Close();
    std::ofstream(done) << "ok\n";
}

inline void PrepareFiles() {
    static bool ready = false;
    if (ready) return;
    setenv("TZ", "UTC", 1);
    tzset();
    fs::create_directories(CacheFolder());
    fs::current_path(CacheFolder());
    fs::create_directories(orvi::TrendDatabase::DeviceFolder(0));
    FillImage();
    for (int month = 1; month <= 12; ++month) MakeMonth(month);
    ready = true;
}

}  // namespace bench
