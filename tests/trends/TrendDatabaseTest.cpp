// The monthly trend files: where they are, their table, writing and reading back
// across months, and failures that must be reported, not lost or crashed on.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <map>
#include <stop_token>
#include <utility>
#include <vector>

#include "TrendTestSupport.h"
#include "trends/TrendDatabase.h"
#include "trends/TrendRecording.h"

using namespace orvi;
using namespace trendtest;

namespace {

// Writes trend samples through WriteTrendRecord and SaveTrendsIfDue, then opens the resulting
// month files on a separate connection to see what was stored. Paths such as "Trend/03/2405.db"
// are relative, so the tests depend on the working directory the base fixture sets up. A row's
// time is one number, day * 1000000 + hhmmss, while year and month come from the file name alone.
// The later tests read the files back through QueryTrendSeries and SearchTrendMonths, and one
// exercises the SQLite wrapper underneath.
class TrendDatabaseTest : public TempDirTest {
protected:
    DeviceRecord Meter3600() {
        DeviceRecord r;
        r.nType = DEV_3600;
        r.nTrend = 1;
        return r;
    }
};

TEST_F(TrendDatabaseTest, FirstSampleCreatesMonthFileWithTrendTable) {
    TrendSaveFailure failure;
    ASSERT_TRUE(WriteTrendRecord(2, Meter3600(), 0, Utc(2024, 5, 1, 0, 0, 5), &failure)) << failure.strMessage;
    // Folder names count devices from 1 and are padded to two digits, so device index 2 lands in
    // "03"; the file name is the two-digit year and month.
    const auto file = std::filesystem::path("Trend/03/2405.db");
    ASSERT_TRUE(std::filesystem::is_regular_file(file));
    EXPECT_EQ(TrendDatabase::MonthFile(2, 2024, 5), file);
    EXPECT_EQ(TrendDatabase::DeviceFolder(199), std::filesystem::path("Trend/200"));

    // The read-only mode keeps this check from creating or changing the file it is meant to judge.
    SqliteDb db;
    db.Open(file, 1000, SqliteDb::Mode::ReadOnly);
    EXPECT_EQ(db.QueryInt("select count(*) from sqlite_master"), 1);  // table "Trend" alone
    SqliteStatement info = db.Prepare("PRAGMA table_info(Trend)");
    std::vector<std::pair<std::string, std::string>> columns;
    while (info.Step()) columns.emplace_back(info.ColumnText(1), info.ColumnText(2));
    // Time and Feeder plus a hundred data columns make 102, so DataNN sits at index NN + 1. The
    // checks below take both sides of each change of type.
    ASSERT_EQ(columns.size(), 102u);
    EXPECT_EQ(columns[0], std::make_pair(std::string("Time"), std::string("NUMERIC")));
    EXPECT_EQ(columns[1], std::make_pair(std::string("Feeder"), std::string("NUMERIC")));
    EXPECT_EQ(columns[2], std::make_pair(std::string("Data01"), std::string("NUMERIC")));
    EXPECT_EQ(columns[82], std::make_pair(std::string("Data81"), std::string("NUMERIC")));
    // The declared text is compared, not how SQLite stores values: for SQLite, NUMERIC(14,1) has
    // the same affinity as NUMERIC. The eleven columns Data82 to Data92 carry it, at indexes 83 to
    // 93.
    EXPECT_EQ(columns[83], std::make_pair(std::string("Data82"), std::string("NUMERIC(14,1)")));
    EXPECT_EQ(columns[93], std::make_pair(std::string("Data92"), std::string("NUMERIC(14,1)")));
    EXPECT_EQ(columns[94], std::make_pair(std::string("Data93"), std::string("NUMERIC")));
    EXPECT_EQ(columns[100], std::make_pair(std::string("Data99"), std::string("NUMERIC")));
    EXPECT_EQ(columns[101], std::make_pair(std::string("Data100"), std::string("NUMERIC")));
    // Day 1 at 00:00:05 gives 1 * 1000000 + 5; there is no leading zero because the value is a
    // number.
    EXPECT_EQ(db.QueryInt("select Time from Trend"), 1000005);
}

TEST_F(TrendDatabaseTest, MonthBoundaryOpensNewFileAndQuerySpansBoth) {
    const auto meter = Meter3600();
    struct Sample { std::chrono::system_clock::time_point t; uint16_t value; };
    const Sample samples[] = {
        {Utc(2024, 5, 31, 11, 0, 0), 1},   // before the period
        {Utc(2024, 5, 31, 12, 0, 0), 2},   // first second of the period
        {Utc(2024, 5, 31, 23, 59, 59), 3},
        {Utc(2024, 6, 1, 0, 0, 5), 4},
        {Utc(2024, 6, 1, 0, 0, 10), 5},    // the period's end: excluded
    };
    for (const Sample& s : samples) {
        // Data01 is taken from register 0, so changing the register before each write gives each
        // sample its own recognisable value.
        WriteRegister(0, 0, s.value);
        ASSERT_TRUE(WriteTrendRecord(0, meter, 0, s.t));
    }
    EXPECT_TRUE(std::filesystem::is_regular_file("Trend/01/2405.db"));
    EXPECT_TRUE(std::filesystem::is_regular_file("Trend/01/2406.db"));

    TrendDatabase june;
    june.Open("Trend/01/2406.db");
    // The upper bound 99999999 lies above the largest possible time, 31235959, so the whole month
    // is returned. Both June samples are in the file; the one at 00:00:10 is left out later by the
    // query, not by the writer.
    const auto rows = june.SelectRows(0, 0, 99999999);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].nTime, 1000005);

    // The start is included and the end is not. Since times restart with each month, the two
    // bounds can't be compared with each other: the start is 31120000 in May but the end is
    // 1000010 in June.
    const auto points = QueryTrendSeries(0, 0, 0, Utc(2024, 5, 31, 12, 0, 0), Utc(2024, 6, 1, 0, 0, 10));
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0].nMonth, 5);
    EXPECT_EQ(points[0].nTime, 31120000);
    EXPECT_DOUBLE_EQ(points[0].dValue, 2);
    EXPECT_EQ(points[1].nTime, 31235959);
    EXPECT_DOUBLE_EQ(points[1].dValue, 3);
    EXPECT_EQ(points[2].nYear, 2024);
    EXPECT_EQ(points[2].nMonth, 6);
    EXPECT_EQ(points[2].nTime, 1000005);
    EXPECT_DOUBLE_EQ(points[2].dValue, 4);

    // A month without a file in the middle of a period is skipped.
    const auto wide = QueryTrendSeries(0, 0, 0, Utc(2024, 3, 1, 0, 0, 0), Utc(2024, 8, 1, 0, 0, 0));
    // March, April and July have no file, so the wide period returns the five samples of May and
    // June.
    EXPECT_EQ(wide.size(), 5u);
    // Another feeder or an unknown column gives nothing.
    EXPECT_TRUE(QueryTrendSeries(0, 1, 0, Utc(2024, 5, 1, 0, 0, 0), Utc(2024, 7, 1, 0, 0, 0)).empty());
    // Columns count from 0, so 99 is Data100 and 100 is the first index past the table. The answer
    // is an empty list, not an exception.
    EXPECT_TRUE(QueryTrendSeries(0, 0, 100, Utc(2024, 5, 1, 0, 0, 0), Utc(2024, 7, 1, 0, 0, 0)).empty());
}

TEST_F(TrendDatabaseTest, LockedDatabaseFailsWholeSampleAndReportsIt) {
    DeviceRecord meter;
    meter.nType = DEV_3500;
    const auto t = Utc(2024, 5, 10, 8, 0, 0);
    // A feeder count of 2 gives three rows for one sample, which is what makes a partly written
    // sample possible.
    ASSERT_TRUE(WriteTrendRecord(0, meter, 2, t));  // creates the file: 3 rows

    SqliteDb holder;
    holder.Open("Trend/01/2405.db", 0);
    // The exclusive transaction holds the write lock, so another connection to this file can't
    // start writing until it ends.
    holder.Exec("BEGIN EXCLUSIVE TRANSACTION");
    TrendSaveFailure failure;
    EXPECT_FALSE(WriteTrendRecord(0, meter, 2, t + std::chrono::seconds(5), &failure, {50}));
    EXPECT_EQ(failure.nDevice, 0);
    // The reported text is a fixed prefix followed by the error's name, its SQLite code in
    // brackets and SQLite's own message.
    EXPECT_EQ(failure.strMessage, "에러발생 : SQLITE_BUSY[5]: database is locked");
    holder.Exec("END TRANSACTION");
    // The lock has to be gone before the rows are counted, or the count itself would fail as busy.
    holder.Close();

    TrendDatabase db;
    db.Open("Trend/01/2405.db");
    // Three rows are those of the first sample. Four or five would mean that the failed sample had
    // been stored in part.
    EXPECT_EQ(db.Db().QueryInt("select count(*) from Trend"), 3);  // nothing of the failed sample
}

TEST_F(TrendDatabaseTest, UnusableFilesAreReportedPerDeviceOthersStillWritten) {
    // A folder where device 1's month file should be, and a damaged file for device 2.
    std::filesystem::create_directories("Trend/02/2405.db");
    // Device index 2 uses folder "03". SQLite notices a bad header when it first reads the file,
    // not when it opens it, so this failure comes at a later step than that of the folder in the
    // file's place.
    std::filesystem::create_directories("Trend/03");
    { std::ofstream("Trend/03/2405.db", std::ios::binary) << std::string(4096, 'x'); }

    DeviceRecord devices[4];
    for (auto& d : devices) { d.nType = DEV_3600; d.nTrend = 1; d.nTrendMin = 0; d.nTrendSec = 5; }
    std::chrono::system_clock::time_point last[4];
    // Ten seconds since the last save is past the cycle of 0 min 5 s set above, so all four
    // devices are due in this one call.
    for (auto& l : last) l = m_now - std::chrono::seconds(10);
    const int feeders[4] = {};
    const auto failures = SaveTrendsIfDue(devices, 4, feeders, last, m_now);
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0].nDevice, 1);
    // rfind with position 0 tests for a prefix. SQLite's own wording after the code is left open.
    EXPECT_EQ(failures[0].strMessage.rfind("에러발생 : SQLITE_CANTOPEN[14]: ", 0), 0u) << failures[0].strMessage;
    EXPECT_EQ(failures[1].nDevice, 2);
    EXPECT_EQ(failures[1].strMessage.rfind("에러발생 : SQLITE_NOTADB[26]: ", 0), 0u) << failures[1].strMessage;
    // Devices 0 and 3 stand before and after the two that fail, so both files exist only if a
    // failure doesn't end the loop over the devices.
    EXPECT_TRUE(std::filesystem::is_regular_file("Trend/01/2405.db"));
    EXPECT_TRUE(std::filesystem::is_regular_file("Trend/04/2405.db"));
    EXPECT_EQ(last[1], m_now);  // the failed device waits a cycle, as the others
}

TEST_F(TrendDatabaseTest, WrapperBindsValuesVerbatimAndNamesErrors) {
    SqliteDb db;
    // The inner handler checks the text and throws again, because EXPECT_THROW needs the exception
    // to leave the block to see its type.
    EXPECT_THROW(
        {
            try {
                db.Exec("select 1");
            } catch (const SqliteError& e) {
                // No connection exists yet, so the error comes from the wrapper itself and carries
                // a code of its own.
                EXPECT_STREQ(e.what(), "CPPSQLITE_ERROR[1000]: Database not open");
                throw;
            }
        },
        SqliteError);
    db.Open("x.db", 100);
    db.Exec("create table t (a TEXT)");
    // Pasted into the statement, the quote would end the literal and the rest would run as SQL.
    // Bound as a parameter, it has to come back byte for byte.
    const std::string hostile = "x'); drop table t; --";
    SqliteStatement ins = db.Prepare("insert into t values (?1)");
    // Parameters are numbered from 1, result columns from 0, as in SQLite's own interface.
    ins.BindText(1, hostile);
    // Step returns true when a row is ready; an insert has none, so false here means finished,
    // while a failure would throw.
    EXPECT_FALSE(ins.Step());
    ins.Finalize();
    SqliteStatement sel = db.Prepare("select a from t");
    ASSERT_TRUE(sel.Step());
    EXPECT_EQ(sel.ColumnText(0), hostile);
    // The select still stands on a row and so keeps its read open; finalizing ends that before the
    // next statement.
    sel.Finalize();
    try {
        db.Exec("select * from missing");
        FAIL() << "no error";
    } catch (const SqliteError& e) {
        EXPECT_EQ(e.Code(), 1);
        EXPECT_STREQ(e.what(), "SQLITE_ERROR[1]: no such table: missing");
    }
}

}  // namespace

namespace {

// A month file made by hand as the file layout describes it: the create
// statement and one quoted insert per row, not through our writer.
void HandMadeMonth(const std::filesystem::path& file, const std::vector<std::array<std::string, 5>>& rows) {
    // SQLite creates a missing file but not a missing folder.
    std::filesystem::create_directories(file.parent_path());
    std::string create = "create table Trend ( `Time` NUMERIC, `Feeder` NUMERIC";
    for (int k = 1; k <= 100; ++k) {
        char name[16];
        // "%02d" sets a minimum width, so the names run Data01 to Data99 and then Data100.
        std::snprintf(name, sizeof name, "Data%02d", k);
        create += std::string(", `") + name + "` " + (k >= 82 && k <= 92 ? "NUMERIC(14,1)" : "NUMERIC");
    }
    create += " )";
    SqliteDb db;
    db.Open(file, 1000);
    db.Exec(create);
    // Time, Feeder, Data01, Data02, Data03; the other columns '0'.
    for (const auto& r : rows) {
        std::string insert = "insert into Trend VALUES ( ";
        // The insert names no columns, so it must give all 102 values in table order. They are
        // quoted, but the NUMERIC columns turn text such as '31235900' into a number, so times
        // still compare and sort as numbers.
        for (int c = 0; c < 102; ++c) insert += (c ? ",'" : "'") + (c < 5 ? r[c] : std::string("0")) + "'";
        db.Exec(insert + " )");
    }
}

}  // namespace

// One pass per month for all series: two series of one feeder, a motor
// monitor's feeder 100, rows of a clock set back, the end of the period, a
// missing month and a month without table; progress counts every month.
TEST_F(TrendDatabaseTest, SearchReadsEachMonthOnceForAllSeries) {
    // The 23:58 row of feeder 3 is stored after its 23:59 row, yet the expected result has them in
    // time order. Feeder 4 is in no series, so a 99 in the result would mean a wrong feeder was
    // read.
    HandMadeMonth(TrendDatabase::MonthFile(0, 2024, 1), {{"31235900", "3", "1.5", "7", "0"},
                                                         {"31235800", "3", "1.25", "6", "0"},  // clock set back
                                                         {"31235900", "100", "9", "0", "44"},
                                                         {"31235900", "4", "99", "99", "99"}});
    HandMadeMonth(TrendDatabase::MonthFile(0, 2024, 3), {{"1000000", "3", "2.5", "8", "0"},
                                                         {"1000000", "100", "10", "0", "45"},
                                                         {"5000000", "3", "3.5", "9", "0"},
                                                         {"5000000", "100", "11", "0", "46"},
                                                         {"5000100", "3", "4.5", "10", "0"}});
    {
        SqliteDb db;
        std::filesystem::create_directories(TrendDatabase::DeviceFolder(0));
        db.Open(TrendDatabase::MonthFile(0, 2024, 4), 1000);
        db.Exec("create table Other (a)");
    }
    TrendSearchRequest request;
    // A month is counted as year * 12 + (month - 1): January 2024 is 24288 and April is 24291, so
    // subtracting two of them gives a distance in months even across a year.
    request.nFirstMonth = 2024 * 12 + 0;
    request.nLastMonth = 2024 * 12 + 3;
    // The lower bound, day 31 at 23:57:00, applies to the first month alone. Applied to March as
    // well, it would drop the row at 1000000.
    request.nFromBound = 31235700;
    request.nToBound = 99999999;
    // Each pair is a feeder and a column counted from 0: Data01 and Data02 of feeder 3, then
    // Data03 of feeder 100.
    request.series = {{3, 0}, {3, 1}, {100, 2}};
    // The first pass takes the last month whole. The second ends at day 5, 00:00:00 in March, and
    // leaves out the rows stamped exactly 5000000 because the end is exclusive.
    for (int32_t end : {99999999, 5000000}) {
        SCOPED_TRACE(end);
        request.nLastMonth = end == 5000000 ? 2024 * 12 + 2 : 2024 * 12 + 3;
        request.nToBound = end;
        // The month goes in front of the eight time digits, so January's 31235800 becomes
        // 131235800. Even December stays below the limit of a 32-bit int.
        std::map<int, std::vector<std::pair<int, float>>> got;  // series: (month * 100000000 + Time, value)
        std::vector<int> progress;
        const TrendSearchOutcome outcome = SearchTrendMonths(
            request, {},
            [&](int s, int year, int month, const std::vector<TrendSample>& rows) {
                EXPECT_EQ(year, 2024);
                for (const auto& r : rows) got[s].push_back({month * 100000000 + r.nTime, r.fValue});
                return true;
            },
            [&](int done, int total) {
                progress.push_back(done);
                EXPECT_EQ(total, request.nLastMonth - request.nFirstMonth + 1);
            });
        EXPECT_FALSE(outcome.bStopped);
        EXPECT_EQ(outcome.strError, "");
        const bool whole = end == 99999999;
        // These are the rows both passes must return; the rows from March 5 on are added for the
        // first pass alone.
        std::vector<std::pair<int, float>> s0 = {{131235800, 1.25f}, {131235900, 1.5f}, {301000000, 2.5f}};
        std::vector<std::pair<int, float>> s1 = {{131235800, 6}, {131235900, 7}, {301000000, 8}};
        std::vector<std::pair<int, float>> s2 = {{131235900, 44}, {301000000, 45}};
        if (whole) {
            s0.insert(s0.end(), {{305000000, 3.5f}, {305000100, 4.5f}});
            s1.insert(s1.end(), {{305000000, 9}, {305000100, 10}});
            s2.push_back({305000000, 46});
        }
        EXPECT_EQ(got[0], s0);
        EXPECT_EQ(got[1], s1);
        EXPECT_EQ(got[2], s2);
        // February has no file and April no Trend table, but both advance the progress, so it
        // still ends at the total.
        EXPECT_EQ(progress, whole ? (std::vector<int>{1, 2, 3, 4}) : (std::vector<int>{1, 2, 3}));
    }

    // A stop asked for before the start reads nothing and says so.
    std::stop_source stop;
    stop.request_stop();
    int calls = 0;
    const auto outcome = SearchTrendMonths(request, stop.get_token(), [&](int, int, int, const auto&) {
        ++calls;
        return true;
    });
    // The stop is reported through its own flag, so a caller can tell it from a search that found
    // no rows.
    EXPECT_TRUE(outcome.bStopped);
    EXPECT_EQ(calls, 0);
}
