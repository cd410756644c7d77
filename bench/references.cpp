/*
 * Times two yardsticks for searching one language's word column: SQL left to SQLite itself, and a
 * linear scan over case-folded text in memory. The SQL reference holds one read-only connection
 * for its lifetime and prepares its statements anew in each measurement. The scan reads the table
 * once at construction, closes the database and afterwards works only on its own buffer and
 * offsets. Both return elapsed milliseconds and hand the number of matches back through a
 * reference parameter.
 */
#include "bench/references.h"

#include <QFile>

#include <sqlite3.h>

#include <chrono>
#include <cstring>
#include <stdexcept>

namespace bench {
namespace {

double since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

sqlite3* openReadOnly(const QString& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK)
        throw std::runtime_error("cannot open " + path.toStdString());
    return db;
}

} // namespace

PlainSqlReference::PlainSqlReference(const QString& path) : m_db(openReadOnly(path)) {}

PlainSqlReference::~PlainSqlReference() {
    sqlite3_close(m_db);
}

double PlainSqlReference::measure(const store::Language& l, const QString& pattern,
                                  long long& count) {
    const QByteArray p = pattern.toUtf8();
    // Identifiers cannot be bound in SQL, so column and table go into the text; only the pattern
    // is a parameter.
    const QByteArray rows = QStringLiteral("SELECT connect, %1 FROM %2 WHERE %1 LIKE ? ORDER BY %1")
                                .arg(l.column(), l.tableName())
                                .toUtf8();
    const QByteArray counting = QStringLiteral("SELECT count(*) FROM %2 WHERE %1 LIKE ?")
                                    .arg(l.column(), l.tableName())
                                    .toUtf8();
    // Building the SQL stays outside the measured time; preparing, stepping and finalizing both
    // statements fall inside it.
    const auto t0 = std::chrono::steady_clock::now();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(m_db, rows.constData(), -1, &st, nullptr);
    // SQLITE_STATIC makes SQLite read the bytes in place, so p has to outlive both statements.
    sqlite3_bind_text(st, 1, p.constData(), static_cast<int>(p.size()), SQLITE_STATIC);
    for (int i = 0; i < 30 && sqlite3_step(st) == SQLITE_ROW; ++i)
        (void)sqlite3_column_text(st, 1);
    sqlite3_finalize(st);
    sqlite3_prepare_v2(m_db, counting.constData(), -1, &st, nullptr);
    sqlite3_bind_text(st, 1, p.constData(), static_cast<int>(p.size()), SQLITE_STATIC);
    // -1 marks a count that could not be read, as 0 is a valid result.
    count = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
    sqlite3_finalize(st);
    return since(t0);
}

ScanReference::ScanReference(const QString& path, const store::Language& l) {
    sqlite3* db = openReadOnly(path);
    sqlite3_stmt* st = nullptr;
    const QByteArray sql =
        QStringLiteral("SELECT %1 FROM %2").arg(l.column(), l.tableName()).toUtf8();
    sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
        const QString w = QString::fromUtf8(
            reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), sqlite3_column_bytes(st, 0));
        // Taken before the word is appended, so word i spans m_start[i] up to m_start[i + 1].
        // Words of 3 and 5 bytes give the offsets 0, 3, 8.
        m_start.push_back(m_folded.size());
        m_folded += w.toCaseFolded().toStdString();
    }
    // The closing offset ends the last word; for an empty table it is the only entry and the scan
    // loop does not run.
    m_start.push_back(m_folded.size());
    sqlite3_finalize(st);
    sqlite3_close(db);
}

double ScanReference::measure(const QString& text, bool compound, long long& count) const {
    const std::string needle = text.toCaseFolded().toStdString();
    std::size_t first[30];
    const auto t0 = std::chrono::steady_clock::now();
    count = 0;
    const char* base = m_folded.data();
    for (std::size_t i = 0; i + 1 < m_start.size(); ++i) {
        const char* w = base + m_start[i];
        const std::size_t n = m_start[i + 1] - m_start[i];
        // The length test comes first so that memcmp never reads past a word shorter than the
        // needle.
        const bool hit =
            compound ? memmem(w, n, needle.data(), needle.size()) != nullptr
                     : n >= needle.size() && std::memcmp(w, needle.data(), needle.size()) == 0;
        if (hit) {
            // The array holds 30 indexes, while the count goes on to the end.
            if (count < 30)
                first[count] = i;
            ++count;
        }
    }
    const double t = since(t0);
    volatile std::size_t keep = count > 0 ? first[0] : 0; // the rows are used
    (void)keep;
    return t;
}

} // namespace bench
