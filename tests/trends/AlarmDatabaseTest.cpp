// The alarm database: table names, time bounds, alarm names, cell conversion and
// the reader's refusal of files that are no readable Access database.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "trends/AlarmDatabase.h"
#include "trends/TrendTestSupport.h"

namespace {

using namespace orvi;
namespace fs = std::filesystem;

// The index counts from zero and the name from one, padded to at least two digits: 8 gives 09 and
// 99 gives 100. Indexes outside 0 to 199 fall back to the first table's name, so -1 and 200 are
// checked as well as both ends.
TEST(AlarmDatabaseNames, TablesBoundsAndAlarmNames) {
    EXPECT_EQ(AlarmTableName(0), "ORVI_DEVICE_01");
    EXPECT_EQ(AlarmTableName(8), "ORVI_DEVICE_09");
    EXPECT_EQ(AlarmTableName(99), "ORVI_DEVICE_100");
    EXPECT_EQ(AlarmTableName(199), "ORVI_DEVICE_200");
    EXPECT_EQ(AlarmTableName(-1), "ORVI_DEVICE_01");
    EXPECT_EQ(AlarmTableName(200), "ORVI_DEVICE_01");

    // The time is packed as decimal pairs, year without its century first: 24, 03, 05, 00, 00
    // reads as 2403050000. Later times therefore give larger numbers, and a period can be tested
    // with plain comparisons.
    EXPECT_EQ(AlarmTimeNumber(2024, 3, 5, 0, 0), 2403050000u);
    EXPECT_EQ(AlarmTimeNumber(2024, 3, 7, 23, 59), 2403072359u);

    // The name is cut from the digit pairs with no calendar check. 101000000 has nine digits, so
    // it counts as 01 01 00 00 00, and 4294967295 comes out as month 94, day 96.
    EXPECT_EQ(AlarmWaveName(2403050907u), "2024-03-05_09-07");
    EXPECT_EQ(AlarmWaveName(101000000u), "2001-01-00_00-00");
    EXPECT_EQ(AlarmWaveName(4294967295u), "2042-94-96_72-95");
}

TEST(AlarmDatabaseNames, CellConversion) {
    struct Case {
        const char* text;
        // The largest value the column can hold; the rounded number is compared with it, not the
        // text.
        uint32_t max;
        bool ok;
        uint32_t value;
    };
    // Rounding comes before the range check, with ties going to the even neighbour: 65535.4
    // becomes 65535 and fits, 65535.5 becomes 65536 and is refused, and -0.4 becomes 0 and is
    // accepted while -1 is not.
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
        {"-0.4", 0xFFFFu, true, 0},                  // rounds to 0
        {"1.5", 0xFFFFu, true, 2},                   // ties to even
        {"2.5", 0xFFFFu, true, 2},
        {"9.8000", 0xFFFFu, true, 10},               // Currency as the reader prints it
        {"12.25", 0xFFFFu, true, 12},                // a Single with its fraction
        {"65535.4", 0xFFFFu, true, 65535},
        {"65535.5", 0xFFFFu, false, 0},              // rounds past the column's width
        {"2403050907.4", 0xFFFFFFFFu, true, 2403050907u},
        {"4294967295.6", 0xFFFFFFFFu, false, 0},
        {"1e3", 0xFFFFu, true, 1000},
        {"12abc", 0xFFFFu, false, 0},
        {" 12", 0xFFFFu, false, 0},
        {"nan", 0xFFFFu, false, 0},
        {"inf", 0xFFFFu, false, 0},
    };
    for (const Case& c : cases) {
        // A marker value that no case expects: a refused text must leave the output as it was, so
        // 77 has to survive.
        uint32_t v = 77;
        EXPECT_EQ(ParseAlarmNumber(c.text, c.max, v), c.ok) << c.text;
        EXPECT_EQ(v, c.ok ? c.value : 77u) << c.text;
    }
}

// Rows as mdb-export prints a table (written by hand: no tool can make an Access
// file here): Currency with four decimals, Single and Double with fractions.
std::vector<std::vector<std::string>> ExportRows(const std::string& csv) {
    std::vector<std::vector<std::string>> rows;
    size_t pos = csv.find('\n') + 1;  // the header line
    while (pos < csv.size()) {
        // A last line without a newline gives npos here; substr then stops at the end of the text,
        // and pos is set to the size to end the loop.
        const size_t end = csv.find('\n', pos);
        const std::string line = csv.substr(pos, end - pos);
        pos = end == std::string::npos ? csv.size() : end + 1;
        std::vector<std::string> cells;
        size_t c = 0;
        // Splits at every comma and knows no quoting, so a cell must not contain one. An empty
        // cell between two commas is kept, which holds the columns in place.
        for (size_t comma; (comma = line.find(',', c)) != std::string::npos; c = comma + 1)
            cells.push_back(line.substr(c, comma - c));
        // What follows the last comma, pushed even when empty.
        cells.push_back(line.substr(c));
        rows.push_back(cells);
    }
    return rows;
}

// The outcome of one search: badColumn and badTime mean something only when ended is true, and
// rows is then empty.
struct Searched {
    std::vector<AlarmRow> rows;
    bool ended = false;
    int badColumn = 0;
    uint32_t badTime = 0;
};

// What the reader does with each fetched row.
Searched Search(const std::vector<std::vector<std::string>>& table, uint32_t from, uint32_t to) {
    Searched s;
    for (const auto& cells : table) {
        // The views point into the strings of cells, which outlive this pass of the loop.
        const std::vector<std::string_view> views(cells.begin(), cells.end());
        AlarmRow row;
        int bad = 0;
        const AlarmRowStatus status = ParseAlarmRow(views, from, to, row, &bad);
        if (status == AlarmRowStatus::OutsidePeriod) continue;
        if (status == AlarmRowStatus::Bad) {
            s.ended = true;
            s.badColumn = bad;
            // The time is taken from the row even though its status is Bad, since the problem text
            // names the alarm by it.
            s.badTime = row.aTime;
            // Rows gathered before the bad one are dropped too, so a stopped search never hands
            // back a partial result.
            s.rows.clear();
            return s;
        }
        s.rows.push_back(row);
    }
    return s;
}

TEST(AlarmDatabaseRows, FractionsRoundAndOnlyThePeriodIsRead) {
    const std::string header = "a_time,v1,v2,v3,v4,v5,v6,v7,v8,v9,v10,v11,v12,v13,v14,v15,v16\n";
    // Thirteen cells; with the three written before it in each row they make the sixteen values
    // after a_time.
    const std::string tail = ",1,2,3,4,5,6,7,8,9,10,11,12,13";
    const std::string csv = header +
                            "2403040800,1.0000,2,3" + tail + "\n" +           // the day before
                            "2403050907,9.8000,12.25,30.5" + tail + "\n" +   // Currency, Single, a tie
                            "2403051200,0.0000,65535.4,1e2" + tail + "\n" +
                            "2403080000,oops,,-5" + tail + "\n";             // bad, but after the period
    const auto table = ExportRows(csv);
    // The last row lies after the upper bound, so its unreadable cells must not matter: the period
    // is judged before the values.
    const Searched s = Search(table, 2403050000u, 2403072359u);
    EXPECT_FALSE(s.ended);
    ASSERT_EQ(s.rows.size(), 2u);
    EXPECT_EQ(s.rows[0].aTime, 2403050907u);
    EXPECT_EQ(s.rows[0].values[0], 10);
    EXPECT_EQ(s.rows[0].values[1], 12);
    // 30.5 is a tie and goes to the even 30, whereas 9.8 above simply rounds up to 10.
    EXPECT_EQ(s.rows[0].values[2], 30);
    EXPECT_EQ(s.rows[0].values[15], 13);
    EXPECT_EQ(s.rows[1].values[1], 65535);
    EXPECT_EQ(s.rows[1].values[2], 100);

    // The same bad row inside the period ends the search, naming the table.
    const Searched all = Search(table, 2403050000u, 2403082359u);
    EXPECT_TRUE(all.ended);
    EXPECT_TRUE(all.rows.empty());
    // Column 0 is a_time, so "oops" in v1 is column 1.
    EXPECT_EQ(all.badColumn, 1);
    EXPECT_EQ(AlarmValueProblemText(AlarmTableName(0), all.badTime, all.badColumn),
              "The alarm search stopped: table ORVI_DEVICE_01 holds a value that is not a whole number of its "
              "column's width (alarm 2024-03-08_00-00, column 1).");
    // A value past the column's width, or a missing column, ends it too.
    for (const std::string& line : {std::string("2403050907,65536") + tail + ",1,1", std::string("2403050907,1,2")}) {
        SCOPED_TRACE(line);
        // The first line has all sixteen values, so only 65536 can stop it; the second holds just
        // two values after the time.
        EXPECT_TRUE(Search(ExportRows(header + line + "\n"), 2403050000u, 2403072359u).ended);
    }
}

class AlarmDatabaseFiles : public trendtest::TempDirTest {};

TEST_F(AlarmDatabaseFiles, UnreadableFilesGiveNoRows) {
    fs::create_directories("DB");
    const fs::path file = AlarmDatabasePath();
    EXPECT_EQ(file.generic_string(), "DB/ORVI.mdb");

    auto write = [&](const std::string& bytes) {
        // remove_all also clears a folder left at this path, which would keep the stream from
        // opening. The temporary stream closes at the end of the next statement, so the bytes are
        // on file before the reader looks.
        fs::remove_all(file);
        std::ofstream(file, std::ios::binary) << bytes;
    };
    std::string garbage;
    // A fixed pattern, the same on every run; as 131 is odd, each 256 bytes hold every byte value
    // once.
    for (int i = 0; i < 3 * 4096; ++i) garbage += static_cast<char>((i * 131 + 7) & 0xFF);
    // The first page of a Jet 4 file with nothing behind its signature.
    std::string jetHead(4096 * 2, '\0');
    const char sig[] = "\x00\x01\x00\x00Standard Jet DB\x00\x01";
    // The length is given because the signature contains zero bytes that would end a C string; the
    // -1 leaves out the literal's own terminator. Equal lengths keep jetHead at two pages.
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
        // Starts with three rows so that the check below shows a failed read empties the vector.
        // The bounds span every uint32_t time, so the period cannot be why nothing is returned.
        std::vector<AlarmRow> rows(3);
        EXPECT_FALSE(db.ReadAlarms(0, 0, 0xFFFFFFFFu, rows)) << c.what;
        EXPECT_TRUE(rows.empty()) << c.what;
    }
}

}  // namespace
