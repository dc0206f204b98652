#pragma once
// The alarm database of the VDK motor monitors: "DB/ORVI.mdb" under the current
// directory, an Access file with one table per device ("ORVI_DEVICE_01" for the
// first device). Column 0 (a_time) is the alarm time as the number yymmddHHMM,
// columns 1 to 16 are the alarm values. The file is only ever read.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace orvi {

constexpr const char* ALARM_DB_FOLDER = "DB";
constexpr const char* ALARM_DB_FILE = "ORVI.mdb";
constexpr int ALARM_VALUE_COLUMNS = 16;

struct AlarmRow {
    uint32_t aTime = 0;                                // yymmddHHMM
    std::array<uint16_t, ALARM_VALUE_COLUMNS> values{};  // columns 1 to 16
};

// "DB/ORVI.mdb", relative to the current directory.
std::filesystem::path AlarmDatabasePath();

// The table of a device index: "ORVI_DEVICE_%02d" with index + 1 (an index
// outside 0..199 reads as 0). Built from the number alone.
std::string AlarmTableName(int device);

// The number yymmddHHMM (year modulo 100).
uint32_t AlarmTimeNumber(int year, int month, int day, int hour, int minute);

// The alarm's name, "20yy-mm-dd_HH-MM", as its waveform files are named.
std::string AlarmWaveName(uint32_t aTime);

// A cell's text as the reader prints it (Currency as "9.8000", Single and Double
// with their fractions) converted to an unsigned number not above maxValue: a
// decimal number (optional sign, "." or "," as the point, optional exponent)
// rounded to the nearest integer, ties to even, as a conversion to an integer
// column does. False when it is no number or the rounded value does not fit (empty
// or null cells included).
bool ParseAlarmNumber(std::string_view text, uint32_t maxValue, uint32_t& value);

// One row's cells, columns 0 (a_time) to 16, converted. OutsidePeriod: a_time is
// not a number in from..to (the row is not looked at further); Bad: a value of the
// row does not convert (badColumn tells which).
enum class AlarmRowStatus { InPeriod, OutsidePeriod, Bad };
AlarmRowStatus ParseAlarmRow(const std::vector<std::string_view>& cells, uint32_t from, uint32_t to, AlarmRow& row,
                             int* badColumn = nullptr);

// The message for a row of the period that holds a value that does not convert.
std::string AlarmValueProblemText(const std::string& table, uint32_t aTime, int column);

// What the views need of the database.
class AlarmDatabase {
public:
    virtual ~AlarmDatabase() = default;
    // The rows of the device's table with from <= a_time <= to, in ascending
    // a_time (rows of equal a_time keep their table order). Only those rows are
    // converted: a row outside the period is never looked at beyond its a_time.
    // False, with no rows, when the file is missing or unreadable, the table is
    // missing or has fewer than 17 columns, or a value of columns 1 to 16 of a row
    // of the period does not convert; in that last case Problem() names the table.
    virtual bool ReadAlarms(int device, uint32_t from, uint32_t to, std::vector<AlarmRow>& rows) = 0;
    // What ended the last read, for the user; empty when there is nothing to say.
    virtual std::string Problem() const { return {}; }
};

// The database read from an Access file (read only).
class MdbAlarmDatabase : public AlarmDatabase {
public:
    explicit MdbAlarmDatabase(std::filesystem::path file = AlarmDatabasePath());
    bool ReadAlarms(int device, uint32_t from, uint32_t to, std::vector<AlarmRow>& rows) override;
    std::string Problem() const override { return m_problem; }

private:
    std::filesystem::path m_file;
    std::string m_problem;
};

}  // namespace orvi
