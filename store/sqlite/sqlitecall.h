#pragma once

#include <QString>

#include <cstdint>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace store::detail {

/// A failure of a direct SQLite call: its result code and the message SQLite gave.
struct SqliteFailure {
    int code = 0;
    QString message;
    /// The file is locked by another program (the statement may succeed a moment later).
    bool isBusy() const;
};

/// One prepared statement on a raw handle, finalised when it goes. Throws SqliteFailure.
class SqliteStatement final {
public:
    SqliteStatement(sqlite3* handle, const QString& sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    /// Steps once: true for a row, false when done. Throws SqliteFailure.
    bool next();
    sqlite3_stmt* get() const { return m_stmt; }
    void bindInt64(int index, std::int64_t value);
    void bindText16(int index, const QString& text);
    QString columnName(int column) const;

private:
    sqlite3* m_handle;
    sqlite3_stmt* m_stmt = nullptr;
};

/// Runs a statement without results ("BEGIN", "COMMIT"). Throws SqliteFailure.
void sqliteExec(sqlite3* handle, const char* sql);

/// The failure of the last call on `handle` that returned `code`.
SqliteFailure failureOf(sqlite3* handle, int code);

} // namespace store::detail
