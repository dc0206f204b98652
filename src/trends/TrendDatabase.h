#pragma once
// Monthly trend databases: one SQLite file per device and calendar month,
// "Trend/NN/YYMM.db" under the current directory, each with one table "Trend" of
// 102 columns: Time (DDHHMMSS of local time within the month), Feeder (0 the
// meter's input, n feeder n, 100 a motor monitor) and Data01 to Data100.

#include <array>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/SqliteDb.h"

namespace orvi {

constexpr int TREND_DATA_COLUMNS = 100;
constexpr int TREND_COLUMNS = TREND_DATA_COLUMNS + 2;
constexpr int TREND_FEEDER_INPUT = 0;
constexpr int TREND_FEEDER_MOTOR = 100;
constexpr int TREND_BUSY_TIMEOUT_MS = 60000;
constexpr const char* TREND_FOLDER = "Trend";

// One row: the sample time, the row's feeder and the 100 values as written
// (C-locale texts; "0" for every column a model leaves unused).
struct TrendRow {
    int32_t nTime = 0;
    int nFeeder = 0;
    std::array<std::string, TREND_DATA_COLUMNS> strData;

    TrendRow() { strData.fill("0"); }
};

// One value of a series read back, with the month its file holds.
struct TrendPoint {
    int nYear = 0;    // four digits
    int nMonth = 0;   // 1-12
    int32_t nTime = 0;
    double dValue = 0.0;
};

class TrendDatabase {
public:
    // "Trend/01" for device 0 ... "Trend/200" for device 199 (relative to the
    // current directory). An index outside 0..199 counts as 0.
    static std::filesystem::path DeviceFolder(int device);
    // "Trend/03/2405.db" for device 2, May 2024.
    static std::filesystem::path MonthFile(int device, int year, int month);
    // DDHHMMSS of a local time: 1st 00:00:05 gives 1000005.
    static int32_t TimeValue(const std::tm& local);
    // Column names by index: 0 "Time", 1 "Feeder", 2 "Data01" ... 101 "Data100";
    // nullptr outside.
    static const char* ColumnName(int column);
    // The statement that creates table "Trend".
    static const std::string& CreateStatement();

    void Open(const std::filesystem::path& file, int busyTimeoutMs = TREND_BUSY_TIMEOUT_MS,
              SqliteDb::Mode mode = SqliteDb::Mode::ReadWriteCreate);
    void Close();
    bool IsOpen() const { return m_db.IsOpen(); }

    bool TrendTableExists();
    void CreateTrendTable();

    // The writer's session: synchronous writes off for this connection, then an
    // immediate transaction; rows; then Commit. Rollback drops the rows written.
    void BeginWrite();
    void InsertRow(const TrendRow& row);
    void Commit();
    void Rollback() noexcept;

    // Rows of one feeder with from <= Time < to, in ascending time, values as
    // stored (SQLite's text of the stored number).
    std::vector<TrendRow> SelectRows(int feeder, int32_t from, int32_t to);

    // One column (0 = Data01 ... 99 = Data100) of one feeder with
    // from <= Time < to, in ascending time, appended to out with year and month.
    void SelectSeries(int feeder, int column, int32_t from, int32_t to, int year, int month,
                      std::vector<TrendPoint>& out);

    SqliteDb& Db() { return m_db; }

private:
    SqliteDb m_db;
    SqliteStatement m_insert;
    bool m_bInTransaction = false;
};

// The values of one column of a device's feeder over a period of local time
// [start, end), read from every month file the period touches (months without a
// file are skipped). Throws SqliteError on a damaged or locked file.
std::vector<TrendPoint> QueryTrendSeries(int device, int feeder, int column, std::chrono::system_clock::time_point start,
                                         std::chrono::system_clock::time_point end,
                                         int busyTimeoutMs = TREND_BUSY_TIMEOUT_MS);

}  // namespace orvi
