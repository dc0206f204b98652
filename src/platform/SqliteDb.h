#pragma once
// A small RAII layer over the SQLite 3 C API: one connection, prepared statements
// with bound parameters, and one error type that carries SQLite's code and message.
//
// SQL text handed to Exec and Prepare must be built from the program's own
// constants only; every value from outside goes in through a Bind call.

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace orvi {

// Code of an operation on a connection that is not open.
constexpr int SQLITE_DB_NOT_OPEN = 1000;

// A failed database operation. what() is "<code name>[<code>]: <message>", for
// example "SQLITE_BUSY[5]: database is locked".
class SqliteError : public std::runtime_error {
public:
    SqliteError(int code, const std::string& message);
    int Code() const { return m_nCode; }
    const std::string& Message() const { return m_strMessage; }

private:
    int m_nCode;
    std::string m_strMessage;
};

// Name of a primary SQLite result code ("SQLITE_BUSY"); 1000 is "CPPSQLITE_ERROR".
const char* SqliteCodeName(int code);

class SqliteStatement {
public:
    SqliteStatement() = default;
    SqliteStatement(sqlite3* db, sqlite3_stmt* stmt) : m_db(db), m_stmt(stmt) {}
    ~SqliteStatement();
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&& other) noexcept;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Parameters are numbered from 1.
    void BindInt(int index, int64_t value);
    void BindDouble(int index, double value);
    void BindText(int index, std::string_view value);
    void BindNull(int index);

    // One step: true while a result row is ready, false when the statement is done.
    bool Step();
    // Back to the start for another run; the bound values stay.
    void Reset();

    int ColumnCount() const;
    int64_t ColumnInt(int column) const;
    double ColumnDouble(int column) const;
    std::string ColumnText(int column) const;
    bool ColumnIsNull(int column) const;

    void Finalize();
    bool IsValid() const { return m_stmt != nullptr; }

private:
    void Check(int rc) const;
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
};

class SqliteDb {
public:
    enum class Mode { ReadWriteCreate, ReadWrite, ReadOnly };

    SqliteDb() = default;
    ~SqliteDb();
    SqliteDb(SqliteDb&& other) noexcept;
    SqliteDb& operator=(SqliteDb&& other) noexcept;
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;

    // Opens the file (closing a connection that was open) and sets the busy
    // time-out: a lock held by another connection is waited for up to that long.
    // oneThread: the connection is only ever used by the thread that opened it,
    // so SQLite leaves out its per-call locking.
    void Open(const std::filesystem::path& file, int busyTimeoutMs, Mode mode = Mode::ReadWriteCreate,
              bool oneThread = false);
    void Close();
    bool IsOpen() const { return m_db != nullptr; }

    // Prepares one statement. A statement that meets a changed schema while it
    // runs is prepared and run again by Exec.
    SqliteStatement Prepare(std::string_view sql);

    // Runs one statement that gives no rows (or whose rows are dropped).
    void Exec(std::string_view sql);

    // The first column of the first row of a query, as an integer (0 without a row).
    int64_t QueryInt(std::string_view sql);

    // SQLite's text for the last error of this connection.
    std::string ErrorText() const;

    sqlite3* Handle() const { return m_db; }

private:
    void RequireOpen() const;
    sqlite3* m_db = nullptr;
};

}  // namespace orvi
