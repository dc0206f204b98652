// Trend rows of every model from a prepared register image, written and read back,
// and the trend timer's choice of which devices are due.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>

#include "TrendTestSupport.h"
#include "trends/TrendRecording.h"

using namespace orvi;
using namespace trendtest;

namespace {

// One parameter set of TrendRowsTest: prepare fills the registers, then the rows written from them
// are compared with expected.
struct ModelCase {
    // Becomes part of the gtest test name, so it must be unique and hold only letters, digits or
    // underscores.
    const char* name;
    int type;
    int feederCount;
    bool online;
    std::function<void(int device)> prepare;
    // The 3500, 3512 and 3100 types give feederCount + 1 rows, since feeder 0 is the input. Motors
    // and the 3600 give one row whatever the count, and an unknown type gives none.
    int expectedRows;
    // feeder -> (Data number -> stored text); every other column must read "0".
    std::map<int, std::map<int, std::string>> expected;
};

// Values wider than 16 bits fill two registers, high word first. Scaling shows in the expected
// texts: 0.0125 becomes "12.5" in Data7 and 1234567 becomes "1234.567" in Data11.
void PrepareMotor(int d) {
    SetFloatHighFirst(d, 14, 231.52f);
    SetFloatHighFirst(d, 24, 12.25f);
    SetFloatHighFirst(d, 26, 0.0125f);  // x1000
    // Written as unsigned bits but expected as "-5" in Data10, so the pair has to be read as
    // signed.
    SetU32HighFirst(d, 34, static_cast<uint32_t>(-5));
    SetU32HighFirst(d, 36, 1234567);    // /1000
    WriteRegister(d, 57, 77);
    WriteRegister(d, 60, 0x0003);
    WriteRegister(d, 160, 0x8935);
    SetFloatHighFirst(d, 170, std::nanf(""));  // not in the row
    SetFloatHighFirst(d, 182, 2.5f);
    SetFloatHighFirst(d, 238, -7.5f);
    WriteRegister(d, 244, 9);
    SetU32HighFirst(d, 252, 0xFFFFFFFE);
    SetFloatHighFirst(d, 320, -3.7f);   // truncated toward zero
}

void Prepare3500(int d) {
    WriteRegister(d, 0, 42);
    WriteRegister(d, 1, 0xFFF1);        // -15 -> -1.5
    WriteRegister(d, 2, 6012);          // 60.12 -> "60.1"
    // Bit n lands in Data(11 + n), so bits 0, 4, 7 and 12 set Data11, Data15, Data18 and Data23.
    WriteRegister(d, 8, (1 << 0) | (1 << 4) | (1 << 7) | (1 << 12));
    // Writes 1, 2, 3, 4 as two high-first pairs: 1 * 65536 + 2 = 65538 gives "655.38" in Data61,
    // and 3 * 65536 + 4 = 196612 gives "1966.12" in Data62.
    for (int k = 0; k < 4; ++k) WriteRegister(d, 2376 + k, static_cast<uint16_t>(k + 1));
    WriteRegister(d, 2380, 150);
    WriteRegister(d, 2381, 7);
    // Feeder blocks are 64 registers apart starting at 2420, so feeder 2 begins at 2484. Feeder 1
    // stays unwritten and must come out as zeros.
    const int f1 = 2420 + 64;           // feeder 2
    WriteRegister(d, f1 + 1, 123);
    SetU32HighFirst(d, f1 + 2, 65536);
    SetU32HighFirst(d, f1 + 4, static_cast<uint32_t>(-2));
    WriteRegister(d, f1 + 10, 0xFFB5);  // -75 -> -0.75
    WriteRegister(d, f1 + 48 + 13, 0xFF9C);  // T phase PF -1.00
    SetU32HighFirst(d, f1 + 48 + 4, 4000);   // T W
    // The monthly energy blocks are 18 registers per feeder from 8000 on, so this is offset 16 of
    // the second block; 1005 reads back as "100.5" in Data89.
    SetU32HighFirst(d, 8000 + 18 + 16, 1005);  // feeder 2 KVAh last month
}

void Prepare3100(int d) {
    WriteRegister(d, 8, 0xFF38);        // -20.0
    WriteRegister(d, 10, 5999);
    // Bits 0 and 15 are the two ends of the word and set Data5 and Data20.
    WriteRegister(d, 16, 0x8001);
    SetU32HighFirst(d, 168 + 2, 38105); // S line voltage
    WriteRegister(d, 168 + 15, 0xFFCE); // S PF -0.50
    // The same raw value gave -0.50 for the S phase above; read unsigned it is 65486, hence
    // "654.86" in Data70.
    WriteRegister(d, 212, 0xFFCE);      // Tot PF is unsigned
    SetU32HighFirst(d, 224, static_cast<uint32_t>(-9));
    SetU32HighFirst(d, 8020, 12345);
    const int f = 230;                   // feeder 1
    SetU32HighFirst(d, f + 28 + 2, 501); // T current
    WriteRegister(d, f + 51, 0xFFFF);   // -0.01
    WriteRegister(d, f + 53, 65535);
    SetU32HighFirst(d, 8022 + 16, 77);
}

// This model stores the low word first, unlike the others, so registers 4 and 5 give 0x0001 *
// 65536 + 0x86A1 = 100001.
void Prepare3600(int d) {
    WriteRegister(d, 0, 7);
    WriteRegister(d, 2, 0xFFFE);        // s32le -2
    WriteRegister(d, 3, 0xFFFF);
    WriteRegister(d, 4, 0x86A1);        // u32le 100001 -> "1000.0"
    WriteRegister(d, 5, 0x0001);
    WriteRegister(d, 12, 0x8002);
    SetFloatLowFirst(d, 90, 23152.0f);
    // A NaN inside the row must be stored as "0"; the case table lists it explicitly as Data61.
    SetFloatLowFirst(d, 110, std::nanf(""));
    SetFloatLowFirst(d, 126, -50.0f);
    SetFloatLowFirst(d, 128, 999.0f);   // past Data69: not in the row
}

// The motor row is stored under feeder 100, the meter input rows under feeder 0. An empty column
// map, as for feeder 1 of meter3500, still demands a row whose columns all read "0".
const ModelCase kModels[] = {
    {"motor5200", DEV_5200, 3, true, PrepareMotor, 1,
     {{100, {{1, "231.52"}, {6, "12.25"}, {7, "12.5"}, {10, "-5"}, {11, "1234.567"}, {18, "77"}, {19, "1"},
             {21, "1"}, {22, "1"}, {23, "1"}, {24, "3"}, {25, "5"}, {26, "2.5"}, {48, "-7.5"}, {49, "9"},
             {53, "-2"}, {61, "-3"}, {100, "1"}}}}},
    {"meter3500", DEV_3500, 2, false, Prepare3500, 3,
     {{0, {{1, "42"}, {2, "-1.5"}, {3, "60.1"}, {11, "1"}, {15, "1"}, {18, "1"}, {23, "1"}, {61, "655.38"},
           {62, "1966.12"}, {63, "1.5"}, {64, "0.07"}}},
      {1, {}},
      {2, {{1, "12.3"}, {2, "655.36"}, {3, "-2"}, {6, "-0.75"}, {63, "4000"}, {69, "-1"}, {89, "100.5"}}}}},
    {"meter3512", DEV_3512, 2, true, Prepare3500, 3,
     {{0, {{1, "42"}, {2, "-1.5"}, {3, "60.1"}, {11, "1"}, {15, "1"}, {18, "1"}, {23, "1"}, {61, "655.38"},
           {62, "1966.12"}, {63, "1.5"}, {64, "0.07"}, {100, "1"}}},
      {1, {{100, "1"}}},
      {2, {{1, "12.3"}, {2, "655.36"}, {3, "-2"}, {6, "-0.75"}, {63, "4000"}, {69, "-1"}, {89, "100.5"},
           {100, "1"}}}}},
    {"meter3100", DEV_3100, 1, false, Prepare3100, 2,
     {{0, {{1, "-20"}, {3, "59.99"}, {5, "1"}, {20, "1"}, {37, "381.05"}, {45, "-0.5"}, {70, "654.86"},
           {78, "-9"}, {91, "1234.5"}}},
      {1, {{42, "5.01"}, {66, "-0.01"}, {68, "65535"}, {89, "7.7"}}}}},
    {"meter3600", DEV_3600, 5, true, Prepare3600, 1,
     {{0, {{1, "7"}, {2, "-2"}, {3, "1000"}, {12, "1"}, {26, "1"}, {41, "231.52"}, {61, "0"}, {69, "-0.5"},
           {100, "1"}}}}},
    {"unknownType", 9, 2, true, Prepare3500, 0, {}},
};

class TrendRowsTest : public TempDirTest, public ::testing::WithParamInterface<ModelCase> {};

// Runs the whole path: registers to rows, rows to the month file, then back through SelectRows.
// The total row count also catches rows of feeders that expected does not name.
TEST_P(TrendRowsTest, RowsOfOneSampleReadBackFromDatabase) {
    const ModelCase& c = GetParam();
    const int device = 4;
    c.prepare(device);
    // The connection state is a global that feeds Data100, so it has to be set before the record
    // is written.
    g_nConnectState[device] = c.online ? CONN_ONLINE : CONN_OFFLINE;
    DeviceRecord rec;
    rec.nType = c.type;
    TrendSaveFailure failure;
    ASSERT_TRUE(WriteTrendRecord(device, rec, c.feederCount, Utc(2024, 5, 9, 7, 6, 5), &failure))
        << failure.strMessage;

    TrendDatabase db;
    // Device indexes start at 0 and folders at 1, so device 4 writes to folder 05; 2405 is year
    // and month.
    db.Open("Trend/05/2405.db");
    EXPECT_EQ(db.Db().QueryInt("select count(*) from Trend"), c.expectedRows);
    for (const auto& [feeder, columns] : c.expected) {
        // The bounds cover any day and time, as the key is day, hour, minute and second: 9070605
        // is the 9th at 07:06:05.
        const auto rows = db.SelectRows(feeder, 0, 99999999);
        ASSERT_EQ(rows.size(), 1u) << "feeder " << feeder;
        EXPECT_EQ(rows[0].nTime, 9070605);
        for (int k = 1; k <= TREND_DATA_COLUMNS; ++k) {
            const auto it = columns.find(k);
            const std::string want = it != columns.end() ? it->second : (k == 100 && c.online ? "1" : "0");
            EXPECT_EQ(rows[0].strData[k - 1], want) << "feeder " << feeder << " Data" << k;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Models, TrendRowsTest, ::testing::ValuesIn(kModels),
                         [](const auto& info) { return std::string(info.param.name); });

// Counts are clamped to what the type can hold: 60 feeders on a 3512 give 54 + 1 = 55 rows, 150 on
// a 3100 give 99 + 1 = 100, and -4 leaves the input row alone.
TEST_F(TempDirTest, FeederCountIsBoundedByTheRegisterBlocks) {
    const struct { int type; int count; size_t rows; } cases[] = {
        {DEV_3512, 12, 13}, {DEV_3512, 60, 55}, {DEV_3100, 150, 100}, {DEV_3500, -4, 1}, {DEV_3500, 0, 1},
        {DEV_5000, 7, 1},   {DEV_3600, 7, 1},
    };
    for (const auto& c : cases) {
        const auto rows = BuildTrendRows(0, c.type, c.count, false);
        EXPECT_EQ(rows.size(), c.rows) << c.type << "/" << c.count;
        // Starts at 1 because the first row is not numbered alike for every type: a motor uses
        // feeder 100 there.
        for (size_t i = 1; i < rows.size(); ++i) EXPECT_EQ(rows[i].nFeeder, static_cast<int>(i));
    }
}

// Words 12 and 13 join as 1 * 65536 + 2 = 65538, but words 16 and 17 keep the low word first,
// since they hold two separate 16-bit values rather than one 32-bit number.
TEST(Trend3500Input, GroupsAreHighWordFirstWithPackedTail) {
    Trend3500InputBlock block{};
    block[12] = 1; block[13] = 2; block[14] = 3; block[15] = 4; block[16] = 0x1111; block[17] = 0x2222;
    const auto rec = SwapTrend3500InputRecord(block);
    EXPECT_EQ(rec.fields[6], 65538u);
    EXPECT_EQ(rec.fields[7], 196612u);
    EXPECT_EQ(rec.fields[8], 0x22221111u);
}

// ---- the trend timer ----

class SaveTrendsTest : public TempDirTest {
protected:
    // Looks at May 2024 only, so the test clock has to stay in that month. A device without a
    // month file counts as 0 rows.
    size_t RowsOf(int device) {
        const auto file = TrendDatabase::MonthFile(device, 2024, 5);
        if (!std::filesystem::exists(file)) return 0;
        TrendDatabase db;
        db.Open(file);
        return static_cast<size_t>(db.Db().QueryInt("select count(*) from Trend"));
    }
};

// A cycle of 0 in the table marks the case whose result, 120000000000 seconds, does not fit an
// int; the sum therefore has to be done in 64 bits.
TEST_F(SaveTrendsTest, CycleIsMinutesAndSecondsAtLeastFive) {
    const struct { int min; int sec; int cycle; } cases[] = {
        {0, 0, 5}, {1, 30, 90}, {0, 3, 5}, {-1, 0, 5}, {0, 7, 7}, {2000000000, 0, 0}};
    for (const auto& c : cases) {
        DeviceRecord r;
        r.nTrendMin = c.min;
        r.nTrendSec = c.sec;
        const int64_t want = c.cycle != 0 ? c.cycle : int64_t{2000000000} * 60;
        EXPECT_EQ(TrendCycleSeconds(r), want) << c.min << ":" << c.sec;
    }
}

// Elapsed time is rounded to whole seconds before it is compared with the 90 s cycle: 89.499 s
// counts as 89 and is too early, 89.5 s counts as 90. Row counts are cumulative over the ticks.
TEST_F(SaveTrendsTest, DeviceIsSampledOnceItsRoundedCycleHasPassed) {
    const auto start = m_now;
    DeviceRecord dev;
    dev.nType = DEV_3600;
    dev.nTrend = 1;
    dev.nTrendMin = 1;
    dev.nTrendSec = 30;
    std::chrono::system_clock::time_point last[1] = {start};
    const int feeders[1] = {0};
    const struct { int ms; size_t rows; } ticks[] = {
        {3000, 0}, {89000, 0}, {89499, 0}, {89500, 1},   // 89.5 s rounds to 90
        {92500, 1}, {178999, 1}, {179000, 2},             // the next cycle counts from 89.5 s
    };
    for (const auto& t : ticks) {
        SetNow(start + std::chrono::milliseconds(t.ms));
        EXPECT_TRUE(SaveTrendsIfDue(&dev, 1, feeders, last, m_now).empty());
        EXPECT_EQ(RowsOf(0), t.rows) << "at " << t.ms << " ms";
    }
    // The stored time is the moment of sampling, not the nominal due time, so the second sample
    // comes at 89.5 + 89.5 = 179 s.
    EXPECT_EQ(last[0], start + std::chrono::milliseconds(179000));
}

TEST_F(SaveTrendsTest, OnlyTrendFlagOneAndCountsUpTo200AreSampled) {
    std::vector<DeviceRecord> devices(201);
    // A cycle of 0:00 is raised to the 5 s minimum, and the last sample times below lie exactly 5
    // s back, so each flagged device is due.
    for (auto& d : devices) { d.nType = DEV_3600; d.nTrend = 1; d.nTrendMin = 0; d.nTrendSec = 0; }
    devices[1].nTrend = 0;
    devices[2].nTrend = 2;
    std::vector<std::chrono::system_clock::time_point> last(201, m_now - std::chrono::seconds(5));
    std::vector<int> feeders(201, 0);

    // A count above 200 skips the whole call instead of sampling the first 200, and the last times
    // stay untouched, so the next call still finds device 0 due.
    EXPECT_TRUE(SaveTrendsIfDue(devices.data(), 201, feeders.data(), last.data(), m_now).empty());
    EXPECT_FALSE(std::filesystem::exists("Trend/01"));
    EXPECT_TRUE(std::filesystem::is_directory("Trend"));

    EXPECT_TRUE(SaveTrendsIfDue(devices.data(), 10, feeders.data(), last.data(), m_now).empty());
    EXPECT_EQ(RowsOf(0), 1u);
    EXPECT_EQ(RowsOf(1), 0u);
    EXPECT_EQ(RowsOf(2), 0u);
    EXPECT_EQ(RowsOf(9), 1u);
    EXPECT_TRUE(std::filesystem::exists("Trend/10/2405.db"));
    // Device 10 is flagged and due too, but lies beyond the count of 10 passed in.
    EXPECT_FALSE(std::filesystem::exists("Trend/11"));
    // An unflagged device keeps its old time, while a sampled one moves to now.
    EXPECT_EQ(last[1], m_now - std::chrono::seconds(5));
    EXPECT_EQ(last[9], m_now);
}

}  // namespace
