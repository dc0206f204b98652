/*
 * Keeps feeder trend rows in SQLite files, one per device and month, and reads them back for
 * plotting. A writer opens a month file, creates the table if it is absent, then calls BeginWrite,
 * InsertRow for each row, and Commit or Rollback. A row's Time holds day and clock time, while
 * year and month come from the file name, so a period is split at month borders into one bounded
 * read per file. QueryTrendSeries reads one series file by file on the calling thread;
 * SearchTrendMonths reads many series with a small pool of threads that share a mutex, a condition
 * variable and a stop source.
 */
#include "trends/TrendDatabase.h"

#include <sqlite3.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <limits>
#include <thread>

#include "comm/Defs.h"
#include "platform/Clock.h"

namespace orvi {

namespace {

// Data numbers start at 1 and follow two fixed columns, so DataNN sits at index NN + 1: Data01 at
// 2, Data82 at 83. The create, insert and select statements all rely on this order.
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

// The static is built once, even when several search threads ask for it first, and lives to the
// end of the program, so pointers into its strings stay valid.
const std::array<std::string, TREND_COLUMNS>& ColumnNames() {
    static const auto names = MakeColumnNames();
    return names;
}

std::string MakeCreateStatement() {
    std::string sql = "create table Trend ( ";
    for (int c = 0; c < TREND_COLUMNS; ++c) {
        if (c > 0) sql += ", ";
        const int k = c - 1;  // Data number for c >= 2
        // SQLite gives both type names NUMERIC affinity and ignores the (14,1), so values are not
        // rounded to one decimal.
        const char* type = (c >= 2 && k >= 82 && k <= 92) ? "NUMERIC(14,1)" : "NUMERIC";
        sql += "`" + ColumnNames()[c] + "` " + type;
    }
    sql += " )";
    return sql;
}

// The parameters are numbered from 1 in column order, giving "?1,?2,...", so InsertRow binds Time
// to 1, Feeder to 2 and the data from 3 on.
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

// The upper bound is exclusive, so adjoining periods share no row. The star returns the columns in
// the order of the create statement, which SelectRows reads by position.
std::string MakeSelectRowsStatement() {
    std::string sql = "select * from Trend where Time >= ?1 and Time < ?2 and Feeder = ?3 order by Time asc";
    return sql;
}

}  // namespace

// Folder names count from 1 and have at least two digits: device index 0 gives "01".
std::filesystem::path TrendDatabase::DeviceFolder(int device) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", ClampDeviceIndex(device) + 1);
    return std::filesystem::path(TREND_FOLDER) / buf;
}

// March 2024 gives "2403.db". The added 100 keeps the remainder from being negative; years a
// century apart share a name.
std::filesystem::path TrendDatabase::MonthFile(int device, int year, int month) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d%02d.db", ((year % 100) + 100) % 100, month);
    return DeviceFolder(device) / buf;
}

// Packs day, hour, minute and second into decimal digits: the 5th at 14:07:09 becomes 5140709. The
// values rise with time within a month, and the largest, 31235959, fits in 32 bits.
int32_t TrendDatabase::TimeValue(const std::tm& local) {
    return local.tm_mday * 1000000 + local.tm_hour * 10000 + local.tm_min * 100 + local.tm_sec;
}

// Takes an index over all columns, Time being 0, whereas the series functions count data columns
// from 0 and add 2. An index out of range gives null.
const char* TrendDatabase::ColumnName(int column) {
    if (column < 0 || column >= TREND_COLUMNS) return nullptr;
    return ColumnNames()[column].c_str();
}

const std::string& TrendDatabase::CreateStatement() {
    static const std::string sql = MakeCreateStatement();
    return sql;
}

void TrendDatabase::Open(const std::filesystem::path& file, int busyTimeoutMs, SqliteDb::Mode mode, bool oneThread) {
    Close();
    m_db.Open(file, busyTimeoutMs, mode, oneThread);
}

// The insert statement belongs to the connection, so it is finalized before the connection closes.
// Rows not yet committed are rolled back.
void TrendDatabase::Close() {
    Rollback();
    m_insert.Finalize();
    m_db.Close();
}

// A database file can exist without the table; the readers take that as a month without rows, not
// as an error.
bool TrendDatabase::TrendTableExists() {
    SqliteStatement stmt = m_db.Prepare("select count(*) from sqlite_master where type='table' and name=?1");
    stmt.BindText(1, "Trend");
    return stmt.Step() && stmt.ColumnInt(0) > 0;
}

// The statement has no "if not exists", so it fails on a file that already has the table;
// TrendTableExists tells beforehand.
void TrendDatabase::CreateTrendTable() { m_db.Exec(CreateStatement()); }

// With synchronous off, a commit does not wait for the disk. SQLite does not let this setting
// change inside a transaction, so it comes first. IMMEDIATE takes the write lock here, so a
// conflict with another writer shows before any row is inserted, and the flag is set only once the
// transaction has begun.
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
    // SQLite refuses new bindings on a statement that has been stepped and not reset.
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
    // If this throws, the flag stays set, so a later Rollback or Close still ends the transaction.
    m_db.Exec("END TRANSACTION");
    m_bInTransaction = false;
}

// May be called at any time: without an open transaction it only drops the prepared insert. The
// flag is cleared first, so a failed rollback is not tried again.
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
        // A table with fewer data columns is read as far as it goes; the remaining texts keep
        // their initial value.
        for (int k = 0; k < TREND_DATA_COLUMNS && k + 2 < stmt.ColumnCount(); ++k) row.strData[k] = stmt.ColumnText(k + 2);
        rows.push_back(std::move(row));
    }
    return rows;
}

// Appends to the list without clearing it, so a caller can collect several months in one list.
// Year and month are passed in because the stored time lacks them.
void TrendDatabase::SelectSeries(int feeder, int column, int32_t from, int32_t to, int year, int month,
                                 std::vector<TrendPoint>& out) {
    const char* name = ColumnName(column + 2);
    // The null test alone is not enough: column -1 would become index 1 and select Feeder as the
    // value.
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

// Reads the half-open period from start to end in local time, oldest month first. A SqliteError is
// not caught here, so one failing file ends the whole query.
std::vector<TrendPoint> QueryTrendSeries(int device, int feeder, int column, std::chrono::system_clock::time_point start,
                                         std::chrono::system_clock::time_point end, int busyTimeoutMs) {
    std::vector<TrendPoint> points;
    if (end <= start) return points;
    const std::tm a = LocalTime(start);
    const std::tm b = LocalTime(end);
    // Months are counted from year 0, so year borders need no special case: March 2024 is 2024 *
    // 12 + 2 = 24290, and 24290 / 12 and 24290 % 12 + 1 give back 2024 and 3.
    const int first = (a.tm_year + 1900) * 12 + a.tm_mon;
    const int last = (b.tm_year + 1900) * 12 + b.tm_mon;
    // These two lie outside every packed time, which runs from 1000000 to 31235959, so a month
    // inside the period is read whole.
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
        // When start and end fall in the same month, both bounds apply to one file. An end at
        // midnight on the 1st gives 1000000, which matches no row of that month.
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

// SQLite calls this while another connection holds the lock. Returning 1 makes it try again;
// returning 0 makes the waiting statement fail as busy.
int OnBusy(void* context, int) {
    auto* wait = static_cast<BusyWait*>(context);
    if (wait->stop.stop_requested() || std::chrono::steady_clock::now() >= wait->deadline) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return 1;
}

// Builds its statement once and runs it on one month file after another. Each search thread has
// its own reader, so the members need no lock.
class MonthReader {
public:
    MonthReader(const TrendSearchRequest& request, std::stop_token stop) : m_request(request), m_stop(stop) {
        // One statement reads all series. Its value columns: the k-th column of
        // a row is the column of the k-th series of the row's feeder, so a row
        // has only the columns of its own series decoded.
        std::vector<std::vector<int>> columnsOf;  // per distinct feeder
        // For series (feeder 1, column 5), (2, 7) and (1, 9), the feeders are {1, 2}, their
        // columns {5, 9} and {7}, and the series' value columns 0, 0 and 1. Two value columns then
        // serve three series.
        for (const auto& s : request.series) {
            auto f = std::find(m_feeders.begin(), m_feeders.end(), s.nFeeder);
            if (f == m_feeders.end()) {
                m_feeders.push_back(s.nFeeder);
                columnsOf.emplace_back();
                f = m_feeders.end() - 1;
            }
            auto& columns = columnsOf[static_cast<size_t>(f - m_feeders.begin())];
            m_seriesColumn.push_back(static_cast<int>(columns.size()));
            columns.push_back(s.nColumn);
        }
        size_t width = 0;
        for (const auto& c : columnsOf) width = std::max(width, c.size());
        m_nValueColumns = static_cast<int>(width);
        // Column names come from our own table; feeders and bounds are bound.
        auto name = [](int column) { return std::string(TrendDatabase::ColumnName(column + 2)); };
        m_sql = "select Time, Feeder";
        for (size_t k = 0; k < width; ++k) {
            if (m_feeders.size() == 1) {
                m_sql += ", " + name(columnsOf[0][k]);
                continue;
            }
            // In that example the first value column is "case Feeder when ?4 then Data06 when ?5
            // then Data08 end". Parameters 1 to 3 are the row range and the start time, so feeders
            // start at 4. A feeder with no k-th column gets null there, which no series reads.
            m_sql += ", case Feeder";
            for (size_t f = 0; f < m_feeders.size(); ++f)
                if (k < columnsOf[f].size()) m_sql += " when ?" + std::to_string(f + 4) + " then " + name(columnsOf[f][k]);
            m_sql += " end";
        }
        // The feeder test first: most rows are other feeders', and are passed
        // over without their other columns being decoded.
        // Several feeders below 63 are tested as bits of one bound mask, which
        // costs less per row than an IN list (probed as a temporary index).
        m_nMaskParameter = 0;
        // The limit of 63 keeps the mask's sign bit clear. Feeders 1 and 2 give the mask 6, and
        // shifting it right by a row's feeder leaves bit 0 set just for those two.
        bool small = m_feeders.size() > 1;
        for (int f : m_feeders) small = small && f >= 0 && f < 63;
        m_sql += " from Trend where rowid > ?1 and rowid <= ?2 and ";
        if (small) {
            m_nMaskParameter = static_cast<int>(m_feeders.size()) + 4;
            m_sql += "(?" + std::to_string(m_nMaskParameter) + " >> Feeder) & 1";
        } else {
            m_sql += "Feeder in (";
            for (size_t f = 0; f < m_feeders.size(); ++f) m_sql += (f ? ",?" : "?") + std::to_string(f + 4);
            m_sql += ")";
        }
        m_sql += " and Time >= ?3";
        m_rows.resize(request.series.size());
        m_lastRows.assign(request.series.size(), 0);
    }

    // Reads one month into the series' row lists; false when stopped.
    bool Read(const std::filesystem::path& file, int32_t from, int32_t to, const std::vector<bool>& wanted) {
        for (size_t s = 0; s < m_rows.size(); ++s) {
            m_rows[s].clear();
            // Neighbouring months tend to be alike in size, so room for an eighth more than last
            // time saves regrowing: 80000 rows reserve 90000.
            m_rows[s].reserve(m_lastRows[s] + m_lastRows[s] / 8);
        }
        TrendDatabase db;
        db.Open(file, m_request.nBusyTimeoutMs, SqliteDb::Mode::ReadWrite, true);
        BusyWait wait{m_stop, std::chrono::steady_clock::now() + std::chrono::milliseconds(m_request.nBusyTimeoutMs)};
        // A connection has one busy handler, so this replaces any set while opening. It lets a
        // stop request cut short a wait for the lock.
        sqlite3_busy_handler(db.Db().Handle(), &OnBusy, &wait);
        // Pages are read through a memory map instead of being copied (reading
        // only: the map changes nothing in the file).
        db.Db().Exec("PRAGMA mmap_size = 4294967296");
        if (!db.TrendTableExists()) return true;
        const int64_t last = db.Db().QueryInt("select max(rowid) from Trend");
        SqliteStatement stmt = db.Db().Prepare(m_sql);
        int64_t mask = 0;
        for (size_t f = 0; f < m_feeders.size(); ++f) {
            stmt.BindInt(static_cast<int>(f) + 4, m_feeders[f]);
            if (m_nMaskParameter != 0) mask |= int64_t{1} << m_feeders[f];
        }
        if (m_nMaskParameter != 0) stmt.BindInt(m_nMaskParameter, mask);
        stmt.BindInt(3, from);
        bool done = false;
        // Rowids start at 1 and the lower bound is exclusive, so the first pass reads 1 to 32768
        // and the next goes on at 32769. Inserts name no rowid, so SQLite hands them out in the
        // order of writing.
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
                // Several series may share the row's feeder, and each takes its own value column.
                // Time and Feeder come first in the row, hence the 2 below.
                for (size_t s = 0; s < m_rows.size(); ++s) {
                    if (!wanted[s] || m_request.series[s].nFeeder != feeder) continue;
                    const double v = stmt.ColumnDouble(2 + m_seriesColumn[s]);
                    m_rows[s].push_back(TrendSample{time, static_cast<float>(v)});
                }
            }
        }
        // Leaving the row loop early keeps the statement active, and with it the read lock; the
        // reset releases it before the sorting.
        stmt.Reset();
        // A clock set back while recording leaves rows out of order: the rows of
        // the month still come in ascending time.
        for (auto& r : m_rows)
            if (!std::is_sorted(r.begin(), r.end(), [](const TrendSample& a, const TrendSample& b) { return a.nTime < b.nTime; }))
                std::stable_sort(r.begin(), r.end(), [](const TrendSample& a, const TrendSample& b) { return a.nTime < b.nTime; });
        return true;
    }

    // Hands over the rows of a completed Read and notes their counts for the next reservation. The
    // moved-from list gets one empty entry per series again, because Read indexes it by series.
    std::vector<std::vector<TrendSample>> TakeRows() {
        for (size_t s = 0; s < m_rows.size(); ++s) m_lastRows[s] = m_rows[s].size();
        auto rows = std::move(m_rows);
        m_rows.assign(m_request.series.size(), {});
        return rows;
    }

private:
    // A reference, so the request must outlive the reader. SearchTrendMonths joins its threads
    // before it returns, which ensures this.
    const TrendSearchRequest& m_request;
    std::stop_token m_stop;
    std::vector<int> m_feeders;
    std::vector<int> m_seriesColumn;  // value column of each series
    int m_nValueColumns = 0;
    int m_nMaskParameter = 0;  // parameter of the feeder mask, 0 without one
    std::string m_sql;
    std::vector<std::vector<TrendSample>> m_rows;
    std::vector<size_t> m_lastRows;  // rows of each series in the month read last
};

}  // namespace

// Runs the sink and the progress function on the calling thread, without holding the mutex, so a
// slow sink does not block threads that are publishing results.
TrendSearchOutcome SearchTrendMonths(const TrendSearchRequest& request, std::stop_token stop, const TrendMonthSink& sink,
                                     const TrendSearchProgress& progress) {
    TrendSearchOutcome outcome;
    const int total = std::max(0, request.nLastMonth - request.nFirstMonth + 1);
    // Checked before any thread starts, because the reader makes a string straight from
    // ColumnName, which may be null, and would take column -1 for Feeder.
    for (const auto& s : request.series)
        if (s.nColumn < 0 || s.nColumn >= TREND_DATA_COLUMNS) {
            outcome.strError = "no such column";
            return outcome;
        }

    // Months are read by a few threads at once (each file by one of them, once)
    // and handed to the sink in month order; at most `window` months wait read.
    struct Month {
        bool ready = false;
        bool stopped = false;
        std::string errorFile, error;
        std::vector<std::vector<TrendSample>> rows;
    };
    std::vector<Month> months(static_cast<size_t>(total));
    std::vector<bool> wanted(request.series.size(), true);
    // A separate source lets the function end its threads after an error without touching the
    // caller's token. A stop by the caller is passed on by the callback below, which takes the
    // mutex so that its wake-up cannot fall between a waiter's test and its sleep.
    std::stop_source own;
    std::mutex mutex;
    std::condition_variable changed;
    std::stop_callback forward(stop, [&] {
        own.request_stop();
        std::lock_guard lock(mutex);
        changed.notify_all();
    });
    int next = 0;       // the next month a thread takes
    int delivered = 0;  // months handed to the sink
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // A quarter of the cores, from 1 to 4 threads and no more than there are months: 8 cores and
    // 12 months give 2 threads and a window of 4. With no months one thread starts and ends at
    // once.
    const int threads = std::clamp(static_cast<int>(cores / 4), 1, std::max(1, std::min(4, total)));
    const int window = 2 * threads;

    auto work = [&] {
        MonthReader reader(request, own.get_token());
        for (;;) {
            int i = 0;
            std::vector<bool> want;
            {
                std::unique_lock lock(mutex);
                // The window bounds memory: with 4, months 0 to 3 may be taken at first, and month
                // 4 waits until month 0 has been delivered.
                changed.wait(lock, [&] { return own.stop_requested() || next >= total || next < delivered + window; });
                if (own.stop_requested() || next >= total) return;
                i = next++;
                // Copied under the lock, since the delivering thread may drop a series meanwhile.
                // Rows read for a series dropped after this point are discarded on delivery.
                want = wanted;
            }
            Month result;
            const int m = request.nFirstMonth + i;
            const auto file = TrendDatabase::MonthFile(request.nDevice, m / 12, m % 12 + 1);
            std::error_code ec;
            // Once no series is wanted, files are no longer opened, but the months are still
            // marked ready, so delivery and progress run to the end.
            const bool any = std::find(want.begin(), want.end(), true) != want.end();
            if (any && std::filesystem::exists(file, ec)) {
                constexpr int32_t kBeforeMonth = 0;
                constexpr int32_t kAfterMonth = 99999999;
                const int32_t from = i == 0 ? request.nFromBound : kBeforeMonth;
                const int32_t to = i == total - 1 ? request.nToBound : kAfterMonth;
                try {
                    result.stopped = !reader.Read(file, from, to, want);
                    if (!result.stopped) result.rows = reader.TakeRows();
                } catch (const SqliteError& e) {
                    // A stop during a lock wait makes SQLite report busy; that counts as stopped,
                    // not as a failure of the file.
                    result.stopped = own.stop_requested();
                    if (!result.stopped) {
                        result.errorFile = file.generic_string();
                        result.error = e.what();
                    }
                }
            }
            std::lock_guard lock(mutex);
            result.ready = true;
            months[static_cast<size_t>(i)] = std::move(result);
            changed.notify_all();
        }
    };
    std::vector<std::jthread> pool;
    for (int t = 0; t < threads; ++t) pool.emplace_back(work);

    for (int i = 0; i < total; ++i) {
        Month month;
        {
            std::unique_lock lock(mutex);
            // Months may finish in any order, but this waits for month i. An error in a later
            // month is therefore reported after the earlier months have reached the sink.
            changed.wait(lock, [&] { return months[static_cast<size_t>(i)].ready || own.stop_requested(); });
            if (!months[static_cast<size_t>(i)].ready) month.stopped = true;
            else month = std::move(months[static_cast<size_t>(i)]);
        }
        if (month.stopped || stop.stop_requested()) {
            outcome.bStopped = true;
            break;
        }
        if (!month.error.empty()) {
            outcome.strErrorFile = month.errorFile;
            outcome.strError = month.error;
            break;
        }
        const int m = request.nFirstMonth + i;
        for (size_t s = 0; s < month.rows.size(); ++s) {
            if (!wanted[s] || month.rows[s].empty()) continue;
            // A sink returning false drops that series for the months still to come. This thread
            // alone changes the flags, so it reads them without the lock and takes it for the
            // write, which the workers' copying could otherwise meet.
            if (!sink(static_cast<int>(s), m / 12, m % 12 + 1, month.rows[s])) {
                std::lock_guard lock(mutex);
                wanted[s] = false;
            }
        }
        {
            // Moves the window on by one month and wakes threads waiting for room.
            std::lock_guard lock(mutex);
            delivered = i + 1;
            changed.notify_all();
        }
        if (progress) progress(i + 1, total);
    }
    {
        // Reached after normal completion, a stop and an error alike. Threads may still be reading
        // or waiting for room in the window, and the join below would wait for them, so they are
        // told to stop first.
        std::lock_guard lock(mutex);
        own.request_stop();
        changed.notify_all();
    }
    pool.clear();  // joins
    return outcome;
}

}  // namespace orvi
