#pragma once
// Monthly trend databases: one SQLite file per device and calendar month,
// "Trend/NN/YYMM.db" under the current directory, each with one table "Trend" of
// 102 columns: Time (DDHHMMSS of local time within the month), Feeder (0 the
// meter's input, n feeder n, 100 a motor monitor) and Data01 to Data100.

#include <array>
#include <chrono>
#include <functional>
#include <stop_token>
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
              SqliteDb::Mode mode = SqliteDb::Mode::ReadWriteCreate, bool oneThread = false);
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

// One row of one series as the historical search reads it.
struct TrendSample {
    int32_t nTime = 0;
    float fValue = 0.0f;
};

// The historical search over a device's month files: months firstMonth to
// lastMonth (year * 12 + month - 1), the first read from `Time` fromBound on and
// the last up to (not including) toBound; one feeder and column (0 = Data01) per
// series.
struct TrendSearchRequest {
    struct Series {
        int nFeeder = 0;
        int nColumn = 0;
    };
    int nDevice = 0;
    int nFirstMonth = 0;
    int nLastMonth = 0;
    int32_t nFromBound = 0;
    int32_t nToBound = 0;
    std::vector<Series> series;
    int nBusyTimeoutMs = TREND_BUSY_TIMEOUT_MS;
};

struct TrendSearchOutcome {
    bool bStopped = false;          // the stop was requested before the end
    std::string strErrorFile;       // the file that failed, empty when none did
    std::string strError;           // SQLite's text of the failure
};

// Takes one month's rows of one series (ascending time); false when the series
// takes no further rows (it is then read no more).
using TrendMonthSink = std::function<bool(int series, int year, int month, const std::vector<TrendSample>& rows)>;
// Months done of months to do, after each month.
using TrendSearchProgress = std::function<void(int done, int total)>;

// Reads every month file of the period once for all series together, in the
// order the rows were written, and stops reading the last month at its first row
// at or past the end bound. A month without file or without table "Trend" is
// skipped. Files are opened read-write without create, so SQLite rolls back the
// journal a writer killed mid-transaction left behind; nothing else is written.
// The read runs in short statements so a writer waits for it only briefly, and
// checks the stop token between them (also while waiting for a lock). A failure
// ends the search with the file and SQLite's text.
TrendSearchOutcome SearchTrendMonths(const TrendSearchRequest& request, std::stop_token stop, const TrendMonthSink& sink,
                                     const TrendSearchProgress& progress = {});

// The values of one column of a device's feeder over a period of local time
// [start, end), read from every month file the period touches (months without a
// file are skipped). Throws SqliteError on a damaged or locked file.
std::vector<TrendPoint> QueryTrendSeries(int device, int feeder, int column, std::chrono::system_clock::time_point start,
                                         std::chrono::system_clock::time_point end,
                                         int busyTimeoutMs = TREND_BUSY_TIMEOUT_MS);

}  // namespace orvi
