#include "trends/TrendDatabase.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <thread>

#include "comm/Defs.h"
#include "platform/Clock.h"

namespace orvi {

namespace {

std::array<std::string, TREND_COLUMNS> MakeColumnNames() {
    std::array<std::string, TREND_COLUMNS> names;
    names[0] = "Time";
    names[1] = "Feeder";
    for (int k = 1; k <= TREND_DATA_COLUMNS; ++k) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "Data%02d", k);
        names[k + 1] = buf;
    }
    return names;
}

const std::array<std::string, TREND_COLUMNS>& ColumnNames() {
    static const auto names = MakeColumnNames();
    return names;
}

std::string MakeCreateStatement() {
    std::string sql = "create table Trend ( ";
    for (int c = 0; c < TREND_COLUMNS; ++c) {
        if (c > 0) sql += ", ";
        const int k = c - 1;  // Data number for c >= 2
        const char* type = (c >= 2 && k >= 82 && k <= 92) ? "NUMERIC(14,1)" : "NUMERIC";
        sql += "`" + ColumnNames()[c] + "` " + type;
    }
    sql += " )";
    return sql;
}

std::string MakeInsertStatement() {
    std::string sql = "insert into Trend VALUES ( ";
    for (int c = 1; c <= TREND_COLUMNS; ++c) {
        if (c > 1) sql += ",";
        sql += '?';
        sql += std::to_string(c);
    }
    sql += " )";
    return sql;
}

std::string MakeSelectRowsStatement() {
    std::string sql = "select * from Trend where Time >= ?1 and Time < ?2 and Feeder = ?3 order by Time asc";
    return sql;
}

}  // namespace

std::filesystem::path TrendDatabase::DeviceFolder(int device) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", ClampDeviceIndex(device) + 1);
    return std::filesystem::path(TREND_FOLDER) / buf;
}

std::filesystem::path TrendDatabase::MonthFile(int device, int year, int month) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d%02d.db", ((year % 100) + 100) % 100, month);
    return DeviceFolder(device) / buf;
}

int32_t TrendDatabase::TimeValue(const std::tm& local) {
    return local.tm_mday * 1000000 + local.tm_hour * 10000 + local.tm_min * 100 + local.tm_sec;
}

const char* TrendDatabase::ColumnName(int column) {
    if (column < 0 || column >= TREND_COLUMNS) return nullptr;
    return ColumnNames()[column].c_str();
}

const std::string& TrendDatabase::CreateStatement() {
    static const std::string sql = MakeCreateStatement();
    return sql;
}

void TrendDatabase::Open(const std::filesystem::path& file, int busyTimeoutMs, SqliteDb::Mode mode) {
    Close();
    m_db.Open(file, busyTimeoutMs, mode);
}

void TrendDatabase::Close() {
    Rollback();
    m_insert.Finalize();
    m_db.Close();
}

bool TrendDatabase::TrendTableExists() {
    SqliteStatement stmt = m_db.Prepare("select count(*) from sqlite_master where type='table' and name=?1");
    stmt.BindText(1, "Trend");
    return stmt.Step() && stmt.ColumnInt(0) > 0;
}

void TrendDatabase::CreateTrendTable() { m_db.Exec(CreateStatement()); }

void TrendDatabase::BeginWrite() {
    m_db.Exec("PRAGMA synchronous = '0'");
    m_db.Exec("BEGIN IMMEDIATE TRANSACTION");
    m_bInTransaction = true;
}

void TrendDatabase::InsertRow(const TrendRow& row) {
    if (!m_insert.IsValid()) {
        static const std::string sql = MakeInsertStatement();
        m_insert = m_db.Prepare(sql);
    }
    m_insert.Reset();
    m_insert.BindInt(1, row.nTime);
    m_insert.BindInt(2, row.nFeeder);
    // Values go in as their texts: the columns' NUMERIC affinity stores them as
    // integers or reals, as the texts read.
    for (int k = 0; k < TREND_DATA_COLUMNS; ++k) m_insert.BindText(k + 3, row.strData[k]);
    m_insert.Step();
    m_insert.Reset();
}

void TrendDatabase::Commit() {
    m_insert.Finalize();
    m_db.Exec("END TRANSACTION");
    m_bInTransaction = false;
}

void TrendDatabase::Rollback() noexcept {
    m_insert.Finalize();
    if (!m_bInTransaction) return;
    m_bInTransaction = false;
    try {
        m_db.Exec("ROLLBACK TRANSACTION");
    } catch (const SqliteError&) {
        // The transaction is gone already (SQLite rolled it back on the error).
    }
}

std::vector<TrendRow> TrendDatabase::SelectRows(int feeder, int32_t from, int32_t to) {
    static const std::string sql = MakeSelectRowsStatement();
    SqliteStatement stmt = m_db.Prepare(sql);
    stmt.BindInt(1, from);
    stmt.BindInt(2, to);
    stmt.BindInt(3, feeder);
    std::vector<TrendRow> rows;
    while (stmt.Step()) {
        TrendRow row;
        row.nTime = static_cast<int32_t>(stmt.ColumnInt(0));
        row.nFeeder = static_cast<int>(stmt.ColumnInt(1));
        for (int k = 0; k < TREND_DATA_COLUMNS && k + 2 < stmt.ColumnCount(); ++k) row.strData[k] = stmt.ColumnText(k + 2);
        rows.push_back(std::move(row));
    }
    return rows;
}

void TrendDatabase::SelectSeries(int feeder, int column, int32_t from, int32_t to, int year, int month,
                                 std::vector<TrendPoint>& out) {
    const char* name = ColumnName(column + 2);
    if (column < 0 || column >= TREND_DATA_COLUMNS || name == nullptr) return;
    // The column name comes from our own table; the values are bound.
    const std::string sql = std::string("select Time, ") + name +
                            " from Trend where Time >= ?1 and Time < ?2 and Feeder = ?3 order by Time asc";
    SqliteStatement stmt = m_db.Prepare(sql);
    stmt.BindInt(1, from);
    stmt.BindInt(2, to);
    stmt.BindInt(3, feeder);
    while (stmt.Step()) {
        TrendPoint p;
        p.nYear = year;
        p.nMonth = month;
        p.nTime = static_cast<int32_t>(stmt.ColumnInt(0));
        p.dValue = stmt.ColumnDouble(1);
        out.push_back(p);
    }
}

std::vector<TrendPoint> QueryTrendSeries(int device, int feeder, int column, std::chrono::system_clock::time_point start,
                                         std::chrono::system_clock::time_point end, int busyTimeoutMs) {
    std::vector<TrendPoint> points;
    if (end <= start) return points;
    const std::tm a = LocalTime(start);
    const std::tm b = LocalTime(end);
    const int first = (a.tm_year + 1900) * 12 + a.tm_mon;
    const int last = (b.tm_year + 1900) * 12 + b.tm_mon;
    constexpr int32_t kBeforeMonth = 0;
    constexpr int32_t kAfterMonth = 99999999;
    for (int m = first; m <= last; ++m) {
        const int year = m / 12;
        const int month = m % 12 + 1;
        const auto file = TrendDatabase::MonthFile(device, year, month);
        std::error_code ec;
        if (!std::filesystem::is_regular_file(file, ec)) continue;
        TrendDatabase db;
        db.Open(file, busyTimeoutMs, SqliteDb::Mode::ReadWrite);
        if (!db.TrendTableExists()) continue;
        const int32_t from = (m == first) ? TrendDatabase::TimeValue(a) : kBeforeMonth;
        const int32_t to = (m == last) ? TrendDatabase::TimeValue(b) : kAfterMonth;
        db.SelectSeries(feeder, column, from, to, year, month, points);
    }
    return points;
}

namespace {

// Rows read by one statement: short enough that a writer waiting for the
// reader's lock waits only milliseconds, and that a stop is seen at once.
constexpr int64_t SEARCH_CHUNK_ROWS = 32768;

// Waits for a lock in small steps until the time-out, or gives up at once when
// the search is stopped.
struct BusyWait {
    std::stop_token stop;
    std::chrono::steady_clock::time_point deadline;
};

int OnBusy(void* context, int) {
    auto* wait = static_cast<BusyWait*>(context);
    if (wait->stop.stop_requested() || std::chrono::steady_clock::now() >= wait->deadline) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return 1;
}

class MonthReader {
public:
    MonthReader(const TrendSearchRequest& request, std::stop_token stop) : m_request(request), m_stop(stop) {
        // One statement reads all series: the distinct feeders and columns.
        for (const auto& s : request.series) {
            if (std::find(m_feeders.begin(), m_feeders.end(), s.nFeeder) == m_feeders.end()) m_feeders.push_back(s.nFeeder);
            const auto c = std::find(m_columns.begin(), m_columns.end(), s.nColumn);
            m_seriesColumn.push_back(static_cast<int>(c - m_columns.begin()));
            if (c == m_columns.end()) m_columns.push_back(s.nColumn);
        }
        // Column names come from our own table; feeders and bounds are bound.
        m_sql = "select Time, Feeder";
        for (int c : m_columns) m_sql += std::string(", ") + TrendDatabase::ColumnName(c + 2);
        m_sql += " from Trend where rowid > ?1 and rowid <= ?2 and Time >= ?3 and Feeder in (";
        for (size_t f = 0; f < m_feeders.size(); ++f) m_sql += (f ? ",?" : "?") + std::to_string(f + 4);
        m_sql += ")";
        m_rows.resize(request.series.size());
    }

    // Reads one month into the series' row lists; false when stopped.
    bool Read(const std::filesystem::path& file, int32_t from, int32_t to, const std::vector<bool>& wanted) {
        for (auto& r : m_rows) r.clear();
        TrendDatabase db;
        db.Open(file, m_request.nBusyTimeoutMs, SqliteDb::Mode::ReadWrite);
        BusyWait wait{m_stop, std::chrono::steady_clock::now() + std::chrono::milliseconds(m_request.nBusyTimeoutMs)};
        sqlite3_busy_handler(db.Db().Handle(), &OnBusy, &wait);
        if (!db.TrendTableExists()) return true;
        const int64_t last = db.Db().QueryInt("select max(rowid) from Trend");
        SqliteStatement stmt = db.Db().Prepare(m_sql);
        for (size_t f = 0; f < m_feeders.size(); ++f) stmt.BindInt(static_cast<int>(f) + 4, m_feeders[f]);
        stmt.BindInt(3, from);
        const int columns = static_cast<int>(m_columns.size());
        std::vector<double> values(columns);
        bool done = false;
        for (int64_t low = 0; low < last && !done; low += SEARCH_CHUNK_ROWS) {
            if (m_stop.stop_requested()) return false;
            // A new lock time-out for each statement.
            wait.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_request.nBusyTimeoutMs);
            stmt.Reset();
            stmt.BindInt(1, low);
            stmt.BindInt(2, low + SEARCH_CHUNK_ROWS);
            while (stmt.Step()) {
                const auto time = static_cast<int32_t>(stmt.ColumnInt(0));
                if (time >= to) {
                    // Rows are written in time order: the period is done.
                    done = true;
                    break;
                }
                const int feeder = static_cast<int>(stmt.ColumnInt(1));
                for (int c = 0; c < columns; ++c) values[c] = std::numeric_limits<double>::quiet_NaN();
                for (size_t s = 0; s < m_rows.size(); ++s) {
                    if (!wanted[s] || m_request.series[s].nFeeder != feeder) continue;
                    double& v = values[m_seriesColumn[s]];
                    if (v != v) v = stmt.ColumnDouble(2 + m_seriesColumn[s]);
                    m_rows[s].push_back(TrendSample{time, static_cast<float>(v)});
                }
            }
        }
        stmt.Reset();
        // A clock set back while recording leaves rows out of order: the rows of
        // the month still come in ascending time.
        for (auto& r : m_rows)
            if (!std::is_sorted(r.begin(), r.end(), [](const TrendSample& a, const TrendSample& b) { return a.nTime < b.nTime; }))
                std::stable_sort(r.begin(), r.end(), [](const TrendSample& a, const TrendSample& b) { return a.nTime < b.nTime; });
        return true;
    }

    const std::vector<TrendSample>& Rows(size_t s) const { return m_rows[s]; }

private:
    const TrendSearchRequest& m_request;
    std::stop_token m_stop;
    std::vector<int> m_feeders;
    std::vector<int> m_columns;
    std::vector<int> m_seriesColumn;
    std::string m_sql;
    std::vector<std::vector<TrendSample>> m_rows;
};

}  // namespace

TrendSearchOutcome SearchTrendMonths(const TrendSearchRequest& request, std::stop_token stop, const TrendMonthSink& sink,
                                     const TrendSearchProgress& progress) {
    TrendSearchOutcome outcome;
    const int total = std::max(0, request.nLastMonth - request.nFirstMonth + 1);
    for (const auto& s : request.series)
        if (s.nColumn < 0 || s.nColumn >= TREND_DATA_COLUMNS) {
            outcome.strError = "no such column";
            return outcome;
        }
    std::vector<bool> wanted(request.series.size(), true);
    MonthReader reader(request, stop);
    constexpr int32_t kBeforeMonth = 0;
    constexpr int32_t kAfterMonth = 99999999;
    for (int i = 0; i < total; ++i) {
        if (stop.stop_requested()) {
            outcome.bStopped = true;
            return outcome;
        }
        const int m = request.nFirstMonth + i;
        const int year = m / 12;
        const int month = m % 12 + 1;
        const auto file = TrendDatabase::MonthFile(request.nDevice, year, month);
        std::error_code ec;
        const bool any = std::find(wanted.begin(), wanted.end(), true) != wanted.end();
        if (any && !request.series.empty() && std::filesystem::exists(file, ec)) {
            const int32_t from = m == request.nFirstMonth ? request.nFromBound : kBeforeMonth;
            const int32_t to = m == request.nLastMonth ? request.nToBound : kAfterMonth;
            try {
                if (!reader.Read(file, from, to, wanted)) {
                    outcome.bStopped = true;
                    return outcome;
                }
            } catch (const SqliteError& e) {
                if (stop.stop_requested()) {
                    outcome.bStopped = true;
                    return outcome;
                }
                outcome.strErrorFile = file.generic_string();
                outcome.strError = e.what();
                return outcome;
            }
            for (size_t s = 0; s < request.series.size(); ++s)
                if (wanted[s] && !reader.Rows(s).empty() && !sink(static_cast<int>(s), year, month, reader.Rows(s)))
                    wanted[s] = false;
        }
        if (progress) progress(i + 1, total);
    }
    return outcome;
}

}  // namespace orvi
