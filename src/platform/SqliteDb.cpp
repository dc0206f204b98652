/*
 * Wraps a SQLite connection and its prepared statements in objects that release them on
 * destruction and report failures as SqliteError. SqliteDb::Prepare compiles the text and hands
 * over a SqliteStatement, which is bound, stepped and read by column; Exec and QueryInt do the
 * whole round themselves. Both classes can be moved but not copied, and a moved-from object holds
 * null, so each handle is released once. A statement also keeps the connection pointer, without
 * owning it, to fetch error messages.
 */
#include "platform/SqliteDb.h"

#include <sqlite3.h>

#include <utility>

namespace orvi {

namespace {
std::string ErrorWhat(int code, const std::string& message) {
    return std::string(SqliteCodeName(code)) + "[" + std::to_string(code) + "]: " + message;
}
}  // namespace

SqliteError::SqliteError(int code, const std::string& message)
    : std::runtime_error(ErrorWhat(code, message)), m_nCode(code), m_strMessage(message) {}

const char* SqliteCodeName(int code) {
    // The position in the table is the result code, so the order must not change.
    static const char* const kNames[] = {
        "SQLITE_OK",       "SQLITE_ERROR",    "SQLITE_INTERNAL", "SQLITE_PERM",     "SQLITE_ABORT",
        "SQLITE_BUSY",     "SQLITE_LOCKED",   "SQLITE_NOMEM",    "SQLITE_READONLY", "SQLITE_INTERRUPT",
        "SQLITE_IOERR",    "SQLITE_CORRUPT",  "SQLITE_NOTFOUND", "SQLITE_FULL",     "SQLITE_CANTOPEN",
        "SQLITE_PROTOCOL", "SQLITE_EMPTY",    "SQLITE_SCHEMA",   "SQLITE_TOOBIG",   "SQLITE_CONSTRAINT",
        "SQLITE_MISMATCH", "SQLITE_MISUSE",   "SQLITE_NOLFS",    "SQLITE_AUTH",     "SQLITE_FORMAT",
        "SQLITE_RANGE",    "SQLITE_NOTADB",   "SQLITE_NOTICE",   "SQLITE_WARNING",
    };
    // These codes lie outside the table and must be tested before the mask below, which would turn
    // 1000 into 232.
    if (code == SQLITE_DB_NOT_OPEN) return "CPPSQLITE_ERROR";
    if (code == SQLITE_ROW) return "SQLITE_ROW";
    if (code == SQLITE_DONE) return "SQLITE_DONE";
    // The low byte of an extended code is its primary code: 517 & 0xFF is 5, "SQLITE_BUSY".
    const int primary = code & 0xFF;
    if (primary >= 0 && primary < static_cast<int>(std::size(kNames))) return kNames[primary];
    return "UNKNOWN_ERROR";
}

// ---- statement ----

SqliteStatement::~SqliteStatement() { Finalize(); }

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)), m_stmt(std::exchange(other.m_stmt, nullptr)) {}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept {
    if (this != &other) {
        // Releases the statement held so far, which would leak once the pointer is overwritten.
        Finalize();
        m_db = std::exchange(other.m_db, nullptr);
        m_stmt = std::exchange(other.m_stmt, nullptr);
    }
    return *this;
}

void SqliteStatement::Check(int rc) const {
    if (rc != SQLITE_OK) throw SqliteError(rc, m_db != nullptr ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc));
}

void SqliteStatement::BindInt(int index, int64_t value) {
    if (m_stmt == nullptr) throw SqliteError(SQLITE_DB_NOT_OPEN, "Statement not prepared");
    // SQLite refuses to bind while a run is under way, so bind before the first Step or after
    // Reset; otherwise Check throws.
    Check(sqlite3_bind_int64(m_stmt, index, value));
}

void SqliteStatement::BindDouble(int index, double value) {
    if (m_stmt == nullptr) throw SqliteError(SQLITE_DB_NOT_OPEN, "Statement not prepared");
    Check(sqlite3_bind_double(m_stmt, index, value));
}

void SqliteStatement::BindText(int index, std::string_view value) {
    if (m_stmt == nullptr) throw SqliteError(SQLITE_DB_NOT_OPEN, "Statement not prepared");
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's text need not outlive this
    // call.
    Check(sqlite3_bind_text(m_stmt, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT));
}

void SqliteStatement::BindNull(int index) {
    if (m_stmt == nullptr) throw SqliteError(SQLITE_DB_NOT_OPEN, "Statement not prepared");
    Check(sqlite3_bind_null(m_stmt, index));
}

bool SqliteStatement::Step() {
    if (m_stmt == nullptr) throw SqliteError(SQLITE_DB_NOT_OPEN, "Statement not prepared");
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // Copied before the reset, because a further SQLite call may overwrite the connection's
    // message. The reset ends the failed run, so the statement can be stepped again.
    const std::string message = sqlite3_errmsg(m_db);
    sqlite3_reset(m_stmt);
    throw SqliteError(rc, message);
}

void SqliteStatement::Reset() {
    // The return code is ignored because it only repeats the error of the last run, which Step has
    // already thrown.
    if (m_stmt != nullptr) sqlite3_reset(m_stmt);
}

int SqliteStatement::ColumnCount() const { return m_stmt != nullptr ? sqlite3_column_count(m_stmt) : 0; }

int64_t SqliteStatement::ColumnInt(int column) const {
    return m_stmt != nullptr ? sqlite3_column_int64(m_stmt, column) : 0;
}

double SqliteStatement::ColumnDouble(int column) const {
    return m_stmt != nullptr ? sqlite3_column_double(m_stmt, column) : 0.0;
}

std::string SqliteStatement::ColumnText(int column) const {
    if (m_stmt == nullptr) return {};
    const unsigned char* text = sqlite3_column_text(m_stmt, column);
    if (text == nullptr) return {};
    // The length is asked for after sqlite3_column_text, since that call may convert the value and
    // change its size. Using it keeps zero bytes inside the text. SQL NULL gives "" above, so only
    // ColumnIsNull tells the two apart.
    return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(m_stmt, column)));
}

bool SqliteStatement::ColumnIsNull(int column) const {
    return m_stmt == nullptr || sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

void SqliteStatement::Finalize() {
    if (m_stmt != nullptr) sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
    m_db = nullptr;
}

// ---- connection ----

SqliteDb::~SqliteDb() { Close(); }

SqliteDb::SqliteDb(SqliteDb&& other) noexcept : m_db(std::exchange(other.m_db, nullptr)) {}

SqliteDb& SqliteDb::operator=(SqliteDb&& other) noexcept {
    if (this != &other) {
        Close();
        m_db = std::exchange(other.m_db, nullptr);
    }
    return *this;
}

void SqliteDb::Open(const std::filesystem::path& file, int busyTimeoutMs, Mode mode, bool oneThread) {
    // The old connection is gone even if the new open fails; m_db is set only on success, so a
    // failure leaves the object closed.
    Close();
    int flags = SQLITE_OPEN_READONLY;
    if (mode == Mode::ReadWrite) flags = SQLITE_OPEN_READWRITE;
    if (mode == Mode::ReadWriteCreate) flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    if (oneThread) flags |= SQLITE_OPEN_NOMUTEX;
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(file.string().c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually returns a handle even when opening fails. The message belongs to that
        // handle, so it is copied before the close.
        const std::string message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        throw SqliteError(rc, message);
    }
    m_db = db;
    sqlite3_busy_timeout(m_db, busyTimeoutMs);
}

void SqliteDb::Close() {
    if (m_db == nullptr) return;
    // Statements still alive belong to their owners; close_v2 defers the close
    // until they are finalized.
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

void SqliteDb::RequireOpen() const {
    if (m_db == nullptr) throw SqliteError(SQLITE_DB_NOT_OPEN, "Database not open");
}

SqliteStatement SqliteDb::Prepare(std::string_view sql) {
    RequireOpen();
    sqlite3_stmt* stmt = nullptr;
    // The length is passed, so sql needs no terminator. Only the first statement in the text is
    // compiled and the rest is ignored. Text holding nothing but blanks or comments succeeds with
    // a null statement, on which Step then throws.
    const int rc = sqlite3_prepare_v2(m_db, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        throw SqliteError(rc, sqlite3_errmsg(m_db));
    }
    return SqliteStatement(m_db, stmt);
}

void SqliteDb::Exec(std::string_view sql) {
    // A statement that meets a changed schema is prepared and run once more.
    for (int attempt = 0;; ++attempt) {
        SqliteStatement stmt = Prepare(sql);
        try {
            while (stmt.Step()) {
            }
            return;
        } catch (const SqliteError& e) {
            // Only the first schema error is retried; a second one, or any other error, goes to
            // the caller. The old statement is finalized at the end of each pass, before Prepare
            // runs again.
            if (e.Code() != SQLITE_SCHEMA || attempt > 0) throw;
        }
    }
}

int64_t SqliteDb::QueryInt(std::string_view sql) {
    SqliteStatement stmt = Prepare(sql);
    // A result of 0 can also mean no row or a NULL column. The statement is finalized on return,
    // which ends its read.
    return stmt.Step() ? stmt.ColumnInt(0) : 0;
}

std::string SqliteDb::ErrorText() const {
    return m_db != nullptr ? sqlite3_errmsg(m_db) : std::string("Database not open");
}

}  // namespace orvi
