// The monthly trend files: where they are, their table, writing and reading back
// across months, and failures that must be reported, not lost or crashed on.

#include <gtest/gtest.h>

#include "TrendTestSupport.h"
#include "trends/TrendDatabase.h"
#include "trends/TrendRecording.h"

using namespace orvi;
using namespace trendtest;

namespace {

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
    const auto file = std::filesystem::path("Trend/03/2405.db");
    ASSERT_TRUE(std::filesystem::is_regular_file(file));
    EXPECT_EQ(TrendDatabase::MonthFile(2, 2024, 5), file);
    EXPECT_EQ(TrendDatabase::DeviceFolder(199), std::filesystem::path("Trend/200"));

    SqliteDb db;
    db.Open(file, 1000, SqliteDb::Mode::ReadOnly);
    EXPECT_EQ(db.QueryInt("select count(*) from sqlite_master"), 1);  // table "Trend" alone
    SqliteStatement info = db.Prepare("PRAGMA table_info(Trend)");
    std::vector<std::pair<std::string, std::string>> columns;
    while (info.Step()) columns.emplace_back(info.ColumnText(1), info.ColumnText(2));
    ASSERT_EQ(columns.size(), 102u);
    EXPECT_EQ(columns[0], std::make_pair(std::string("Time"), std::string("NUMERIC")));
    EXPECT_EQ(columns[1], std::make_pair(std::string("Feeder"), std::string("NUMERIC")));
    EXPECT_EQ(columns[2], std::make_pair(std::string("Data01"), std::string("NUMERIC")));
    EXPECT_EQ(columns[82], std::make_pair(std::string("Data81"), std::string("NUMERIC")));
    EXPECT_EQ(columns[83], std::make_pair(std::string("Data82"), std::string("NUMERIC(14,1)")));
    EXPECT_EQ(columns[93], std::make_pair(std::string("Data92"), std::string("NUMERIC(14,1)")));
    EXPECT_EQ(columns[94], std::make_pair(std::string("Data93"), std::string("NUMERIC")));
    EXPECT_EQ(columns[100], std::make_pair(std::string("Data99"), std::string("NUMERIC")));
    EXPECT_EQ(columns[101], std::make_pair(std::string("Data100"), std::string("NUMERIC")));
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
        WriteRegister(0, 0, s.value);
        ASSERT_TRUE(WriteTrendRecord(0, meter, 0, s.t));
    }
    EXPECT_TRUE(std::filesystem::is_regular_file("Trend/01/2405.db"));
    EXPECT_TRUE(std::filesystem::is_regular_file("Trend/01/2406.db"));

    TrendDatabase june;
    june.Open("Trend/01/2406.db");
    const auto rows = june.SelectRows(0, 0, 99999999);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].nTime, 1000005);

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
    EXPECT_EQ(wide.size(), 5u);
    // Another feeder or an unknown column gives nothing.
    EXPECT_TRUE(QueryTrendSeries(0, 1, 0, Utc(2024, 5, 1, 0, 0, 0), Utc(2024, 7, 1, 0, 0, 0)).empty());
    EXPECT_TRUE(QueryTrendSeries(0, 0, 100, Utc(2024, 5, 1, 0, 0, 0), Utc(2024, 7, 1, 0, 0, 0)).empty());
}

TEST_F(TrendDatabaseTest, LockedDatabaseFailsWholeSampleAndReportsIt) {
    DeviceRecord meter;
    meter.nType = DEV_3500;
    const auto t = Utc(2024, 5, 10, 8, 0, 0);
    ASSERT_TRUE(WriteTrendRecord(0, meter, 2, t));  // creates the file: 3 rows

    SqliteDb holder;
    holder.Open("Trend/01/2405.db", 0);
    holder.Exec("BEGIN EXCLUSIVE TRANSACTION");
    TrendSaveFailure failure;
    EXPECT_FALSE(WriteTrendRecord(0, meter, 2, t + std::chrono::seconds(5), &failure, {50}));
    EXPECT_EQ(failure.nDevice, 0);
    EXPECT_EQ(failure.strMessage, "에러발생 : SQLITE_BUSY[5]: database is locked");
    holder.Exec("END TRANSACTION");
    holder.Close();

    TrendDatabase db;
    db.Open("Trend/01/2405.db");
    EXPECT_EQ(db.Db().QueryInt("select count(*) from Trend"), 3);  // nothing of the failed sample
}

TEST_F(TrendDatabaseTest, UnusableFilesAreReportedPerDeviceOthersStillWritten) {
    // A folder where device 1's month file should be, and a damaged file for device 2.
    std::filesystem::create_directories("Trend/02/2405.db");
    std::filesystem::create_directories("Trend/03");
    { std::ofstream("Trend/03/2405.db", std::ios::binary) << std::string(4096, 'x'); }

    DeviceRecord devices[4];
    for (auto& d : devices) { d.nType = DEV_3600; d.nTrend = 1; d.nTrendMin = 0; d.nTrendSec = 5; }
    std::chrono::system_clock::time_point last[4];
    for (auto& l : last) l = m_now - std::chrono::seconds(10);
    const int feeders[4] = {};
    const auto failures = SaveTrendsIfDue(devices, 4, feeders, last, m_now);
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0].nDevice, 1);
    EXPECT_EQ(failures[0].strMessage.rfind("에러발생 : SQLITE_CANTOPEN[14]: ", 0), 0u) << failures[0].strMessage;
    EXPECT_EQ(failures[1].nDevice, 2);
    EXPECT_EQ(failures[1].strMessage.rfind("에러발생 : SQLITE_NOTADB[26]: ", 0), 0u) << failures[1].strMessage;
    EXPECT_TRUE(std::filesystem::is_regular_file("Trend/01/2405.db"));
    EXPECT_TRUE(std::filesystem::is_regular_file("Trend/04/2405.db"));
    EXPECT_EQ(last[1], m_now);  // the failed device waits a cycle, as the others
}

TEST_F(TrendDatabaseTest, WrapperBindsValuesVerbatimAndNamesErrors) {
    SqliteDb db;
    EXPECT_THROW(
        {
            try {
                db.Exec("select 1");
            } catch (const SqliteError& e) {
                EXPECT_STREQ(e.what(), "CPPSQLITE_ERROR[1000]: Database not open");
                throw;
            }
        },
        SqliteError);
    db.Open("x.db", 100);
    db.Exec("create table t (a TEXT)");
    const std::string hostile = "x'); drop table t; --";
    SqliteStatement ins = db.Prepare("insert into t values (?1)");
    ins.BindText(1, hostile);
    EXPECT_FALSE(ins.Step());
    ins.Finalize();
    SqliteStatement sel = db.Prepare("select a from t");
    ASSERT_TRUE(sel.Step());
    EXPECT_EQ(sel.ColumnText(0), hostile);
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
