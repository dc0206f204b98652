// The alarm database: table names, time bounds, alarm names, cell conversion and
// the reader's refusal of files that are no readable Access database.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "trends/AlarmDatabase.h"
#include "trends/TrendTestSupport.h"

namespace {

using namespace orvi;
namespace fs = std::filesystem;

TEST(AlarmDatabaseNames, TablesBoundsAndAlarmNames) {
    EXPECT_EQ(AlarmTableName(0), "ORVI_DEVICE_01");
    EXPECT_EQ(AlarmTableName(8), "ORVI_DEVICE_09");
    EXPECT_EQ(AlarmTableName(99), "ORVI_DEVICE_100");
    EXPECT_EQ(AlarmTableName(199), "ORVI_DEVICE_200");
    EXPECT_EQ(AlarmTableName(-1), "ORVI_DEVICE_01");
    EXPECT_EQ(AlarmTableName(200), "ORVI_DEVICE_01");

    EXPECT_EQ(AlarmTimeNumber(2024, 3, 5, 0, 0), 2403050000u);
    EXPECT_EQ(AlarmTimeNumber(2024, 3, 7, 23, 59), 2403072359u);

    EXPECT_EQ(AlarmWaveName(2403050907u), "2024-03-05_09-07");
    EXPECT_EQ(AlarmWaveName(101000000u), "2001-01-00_00-00");
    EXPECT_EQ(AlarmWaveName(4294967295u), "2042-94-96_72-95");
}

TEST(AlarmDatabaseNames, CellConversion) {
    struct Case {
        const char* text;
        uint32_t max;
        bool ok;
        uint32_t value;
    };
    const Case cases[] = {
        {"2403050907", 0xFFFFFFFFu, true, 2403050907u},
        {"2403050907.00000000", 0xFFFFFFFFu, true, 2403050907u},  // a Double column
        {"2403050907,0", 0xFFFFFFFFu, true, 2403050907u},
        {"4294967295", 0xFFFFFFFFu, true, 4294967295u},
        {"4294967296", 0xFFFFFFFFu, false, 0},
        {"99999999999999999999999", 0xFFFFFFFFu, false, 0},
        {"65535", 0xFFFFu, true, 65535},
        {"65536", 0xFFFFu, false, 0},
        {"0", 0xFFFFu, true, 0},
        {"", 0xFFFFu, false, 0},  // a null cell
        {"-1", 0xFFFFu, false, 0},
        {"1.5", 0xFFFFu, false, 0},
        {"12abc", 0xFFFFu, false, 0},
        {" 12", 0xFFFFu, false, 0},
        {"1e3", 0xFFFFu, false, 0},
    };
    for (const Case& c : cases) {
        uint32_t v = 77;
        EXPECT_EQ(ParseAlarmNumber(c.text, c.max, v), c.ok) << c.text;
        EXPECT_EQ(v, c.ok ? c.value : 77u) << c.text;
    }
}

class AlarmDatabaseFiles : public trendtest::TempDirTest {};

TEST_F(AlarmDatabaseFiles, UnreadableFilesGiveNoRows) {
    fs::create_directories("DB");
    const fs::path file = AlarmDatabasePath();
    EXPECT_EQ(file.generic_string(), "DB/ORVI.mdb");

    auto write = [&](const std::string& bytes) {
        fs::remove_all(file);
        std::ofstream(file, std::ios::binary) << bytes;
    };
    std::string garbage;
    for (int i = 0; i < 3 * 4096; ++i) garbage += static_cast<char>((i * 131 + 7) & 0xFF);
    // The first page of a Jet 4 file with nothing behind its signature.
    std::string jetHead(4096 * 2, '\0');
    const char sig[] = "\x00\x01\x00\x00Standard Jet DB\x00\x01";
    jetHead.replace(0, sizeof sig - 1, sig, sizeof sig - 1);

    struct Case {
        const char* what;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"missing", [&] { fs::remove_all(file); }},
        {"empty", [&] { write(""); }},
        {"garbage", [&] { write(garbage); }},
        {"zeros", [&] { write(std::string(8192, '\0')); }},
        {"signature only", [&] { write(jetHead); }},
        {"a folder", [&] { fs::remove_all(file); fs::create_directories(file); }},
    };
    for (const Case& c : cases) {
        c.make();
        MdbAlarmDatabase db;
        std::vector<AlarmRow> rows(3);
        EXPECT_FALSE(db.ReadAlarms(0, 0, 0xFFFFFFFFu, rows)) << c.what;
        EXPECT_TRUE(rows.empty()) << c.what;
    }
}

}  // namespace
