/*
 * Reads one device's alarm rows for a period out of an Access database through mdbtools.
 * ReadAlarms opens the file, binds the columns of the device's table to text buffers and passes
 * each fetched row to ParseAlarmRow, which checks every number with ParseAlarmNumber. Rows outside
 * the period are skipped, while an unusable value inside it ends the search with a message.
 */
#include "trends/AlarmDatabase.h"

#include <mdbtools.h>

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>
#include <system_error>

#include "comm/Defs.h"

namespace orvi {

std::filesystem::path AlarmDatabasePath() {
    return std::filesystem::path(ALARM_DB_FOLDER) / ALARM_DB_FILE;
}

// Table numbers start at 1: device 0 reads ORVI_DEVICE_01, and device 199 gives ORVI_DEVICE_200,
// since %02d only sets a minimum width.
std::string AlarmTableName(int device) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "ORVI_DEVICE_%02d", ClampDeviceIndex(device) + 1);
    return buf;
}

// Packs the time as decimal digits YYMMDDhhmm: 5 March 2024, 14:07 gives 2403051407.
uint32_t AlarmTimeNumber(int year, int month, int day, int hour, int minute) {
    return static_cast<uint32_t>(year % 100) * 100000000u + static_cast<uint32_t>(month) * 1000000u +
           static_cast<uint32_t>(day) * 10000u + static_cast<uint32_t>(hour) * 100u + static_cast<uint32_t>(minute);
}

// Takes the digits apart again: 2403051407 gives "2024-03-05_14-07".
std::string AlarmWaveName(uint32_t aTime) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "20%02u-%02u-%02u_%02u-%02u", (aTime / 100000000u) % 100u,
                  (aTime / 1000000u) % 100u, (aTime / 10000u) % 100u, (aTime / 100u) % 100u, aTime % 100u);
    return buf;
}

bool ParseAlarmNumber(std::string_view text, uint32_t maxValue, uint32_t& value) {
    // The whole cell must be one number; the reader prints no blanks around it.
    std::string number(text);
    // std::from_chars accepts only a point as decimal separator, so a cell printed as "12,0" is
    // read as "12.0".
    std::replace(number.begin(), number.end(), ',', '.');
    if (number.empty() || !(std::isdigit(static_cast<unsigned char>(number[0])) || number[0] == '-' ||
                            number[0] == '.'))
        return false;
    double v = 0;
    const char* first = number.data();
    const char* last = number.data() + number.size();
    const auto r = std::from_chars(first, last, v, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != last || !std::isfinite(v)) return false;
    // Ties go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. The range is tested after
    // rounding: with a maximum of 65535, 65535.4 passes and 65535.5 does not. On failure value
    // stays untouched.
    const double rounded = std::nearbyint(v);  // the default rounding: to nearest, ties to even
    if (rounded < 0.0 || rounded > static_cast<double>(maxValue)) return false;
    value = static_cast<uint32_t>(rounded);
    return true;
}

AlarmRowStatus ParseAlarmRow(const std::vector<std::string_view>& cells, uint32_t from, uint32_t to, AlarmRow& row,
                             int* badColumn) {
    row = AlarmRow{};
    // The time is checked first, so a bad value in a row outside the period cannot stop the
    // search. Both limits are inclusive, and a row with an unreadable time counts as outside.
    if (cells.empty() || !ParseAlarmNumber(cells[0], 0xFFFFFFFFu, row.aTime) || row.aTime < from || row.aTime > to)
        return AlarmRowStatus::OutsidePeriod;
    for (int c = 1; c <= ALARM_VALUE_COLUMNS; ++c) {
        uint32_t v = 0;
        // A missing cell is treated like an unreadable one. Cell 0 is the time, so column c lands
        // in values[c - 1]; row.aTime is already set and can name the alarm in the message.
        if (static_cast<size_t>(c) >= cells.size() || !ParseAlarmNumber(cells[static_cast<size_t>(c)], 0xFFFFu, v)) {
            if (badColumn != nullptr) *badColumn = c;
            return AlarmRowStatus::Bad;
        }
        row.values[static_cast<size_t>(c - 1)] = static_cast<uint16_t>(v);
    }
    return AlarmRowStatus::InPeriod;
}

std::string AlarmValueProblemText(const std::string& table, uint32_t aTime, int column) {
    return "The alarm search stopped: table " + table + " holds a value that is not a whole number of its column's "
           "width (alarm " + AlarmWaveName(aTime) + ", column " + std::to_string(column) + ").";
}

namespace {

struct MdbCloser {
    void operator()(MdbHandle* h) const { mdb_close(h); }
};
struct TableFreer {
    void operator()(MdbTableDef* t) const { mdb_free_tabledef(t); }
};

constexpr int kColumns = 1 + ALARM_VALUE_COLUMNS;

}  // namespace

MdbAlarmDatabase::MdbAlarmDatabase(std::filesystem::path file) : m_file(std::move(file)) {}

// False with an empty m_problem means the file or table could not be used; a bad value also sets
// m_problem. In both cases rows stays empty, because the results are moved over only at the end.
bool MdbAlarmDatabase::ReadAlarms(int device, uint32_t from, uint32_t to, std::vector<AlarmRow>& rows) {
    rows.clear();
    m_problem.clear();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(m_file, ec)) return false;

    std::unique_ptr<MdbHandle, MdbCloser> mdb(mdb_open(m_file.c_str(), MDB_NOFLAGS));
    if (!mdb) return false;
    if (mdb_read_catalog(mdb.get(), MDB_TABLE) == nullptr) return false;
    std::string name = AlarmTableName(device);
    // Declared after mdb, so the table definition is freed before its handle is closed.
    std::unique_ptr<MdbTableDef, TableFreer> table(mdb_read_table_by_name(mdb.get(), name.data(), MDB_TABLE));
    if (!table) return false;
    mdb_read_columns(table.get());
    if (table->num_cols < static_cast<unsigned>(kColumns)) return false;
    mdb_rewind_table(table.get());

    // Each bound cell receives its text, cut to the handle's bind size.
    std::vector<std::vector<char>> cells(kColumns, std::vector<char>(MDB_BIND_SIZE + 1, '\0'));
    std::array<int, kColumns> lengths{};
    mdb_set_bind_size(mdb.get(), MDB_BIND_SIZE);
    // mdbtools counts columns from 1 and writes each fetched row into these buffers, so cells and
    // lengths must not be resized while rows are read.
    for (int c = 0; c < kColumns; ++c) mdb_bind_column(table.get(), c + 1, cells[c].data(), &lengths[c]);

    std::vector<AlarmRow> found;
    while (mdb_fetch_row(table.get())) {
        auto text = [&](int c) {
            const size_t n = std::min<size_t>(static_cast<size_t>(std::max(lengths[c], 0)), MDB_BIND_SIZE);
            return std::string_view(cells[c].data(), n);
        };
        std::vector<std::string_view> texts;
        // The views point into the bound buffers and hold only until the next fetch.
        for (int c = 0; c < kColumns; ++c) texts.push_back(text(c));
        AlarmRow row;
        int bad = 0;
        const AlarmRowStatus status = ParseAlarmRow(texts, from, to, row, &bad);
        if (status == AlarmRowStatus::OutsidePeriod) continue;
        if (status == AlarmRowStatus::Bad) {
            m_problem = AlarmValueProblemText(name, row.aTime, bad);
            return false;
        }
        found.push_back(row);
    }
    // Alarms with the same minute keep the order in which the table returned them.
    std::stable_sort(found.begin(), found.end(),
                     [](const AlarmRow& a, const AlarmRow& b) { return a.aTime < b.aTime; });
    rows = std::move(found);
    return true;
}

}  // namespace orvi
