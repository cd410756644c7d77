/*
 * Turns failing SQLite result codes into thrown SqliteFailure values, so callers need not test
 * codes. A statement is prepared by its constructor, bound, stepped with next() until that returns
 * false, and finalised by its destructor. Columns are read through get() while a row is current.
 */
#include "store/sqlite/sqlitecall.h"

#include <sqlite3.h>

namespace store::detail {

bool SqliteFailure::isBusy() const {
    // Extended codes keep their primary code in the low byte: SQLITE_BUSY_SNAPSHOT is 517, and 517
    // & 0xFF gives 5, SQLITE_BUSY.
    const int primary = code & 0xFF;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

SqliteFailure failureOf(sqlite3* handle, int code) {
    return SqliteFailure{code,
                         QString::fromUtf8(handle ? sqlite3_errmsg(handle) : sqlite3_errstr(code))};
}

SqliteStatement::SqliteStatement(sqlite3* handle, const QString& sql) : m_handle(handle) {
    const QByteArray text = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(handle, text.constData(), static_cast<int>(text.size()),
                                      &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        // The destructor does not run when the constructor throws; finalising a null statement
        // does nothing.
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throw failureOf(handle, rc);
    }
}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(m_stmt);
}

bool SqliteStatement::next() {
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    throw failureOf(m_handle, rc);
}

void SqliteStatement::bindInt64(int index, std::int64_t value) {
    const int rc = sqlite3_bind_int64(m_stmt, index, value);
    if (rc != SQLITE_OK)
        throw failureOf(m_handle, rc);
}

// SQLite wants the length in bytes, two per UTF-16 unit, and SQLITE_TRANSIENT makes it copy the
// text, which may then go before the step.
void SqliteStatement::bindText16(int index, const QString& text) {
    // As the Qt driver binds a text: UTF-16, so SQLite converts it exactly as for a statement.
    const int rc = sqlite3_bind_text16(m_stmt, index, text.utf16(),
                                       static_cast<int>(text.size() * 2), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        throw failureOf(m_handle, rc);
}

QString SqliteStatement::columnName(int column) const {
    return QString::fromUtf8(sqlite3_column_name(m_stmt, column));
}

void sqliteExec(sqlite3* handle, const char* sql) {
    const int rc = sqlite3_exec(handle, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw failureOf(handle, rc);
}

} // namespace store::detail
