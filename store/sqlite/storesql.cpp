// The store's own SQL text, in one place (the program's statements are in statements.cpp).
#include "store/sqlite/storesql.h"

namespace store::detail::sql {

const char* const CountDictionaryTables =
    "select count(*) from sqlite_master where type in ('table','view') and lower(name) in "
    "('engl','fren','germ','hung','neth','pols','maxcon')";
const char* const BeginRead = "BEGIN";
const char* const BeginWrite = "BEGIN IMMEDIATE";
const char* const Commit = "COMMIT";
const char* const Rollback = "ROLLBACK";
// The three savepoint statements must share one name, since SQLite finds the savepoint by it.
const char* const Savepoint = "SAVEPOINT lexandor_write";
const char* const ReleaseSavepoint = "RELEASE lexandor_write";
// Undoes the changes but leaves the savepoint open; a RELEASE is still needed to end it.
const char* const RollbackToSavepoint = "ROLLBACK TO lexandor_write";
const char* const DataVersion = "PRAGMA data_version";
const char* const JournalMode = "PRAGMA journal_mode";
const char* const EchoText = "SELECT ?";
// The size is in bytes: 2^40, or 1 TiB, which SQLite lowers to its own limit.
const char* const MapWholeFile = "PRAGMA mmap_size=1099511627776";
const char* const NoJournal = "PRAGMA journal_mode=OFF";
const char* const NoSync = "PRAGMA synchronous=OFF";
// A negative size counts KiB rather than pages: 65536 KiB is 64 MiB, whatever the page size.
const char* const LargeCache = "PRAGMA cache_size=-65536";

// An empty table still gives one row, holding NULL, which sqlite3_column_int64() reads as 0.
QString highestRowid(const Language& l) {
    return QStringLiteral("SELECT max(rowid) FROM %1").arg(l.tableName());
}

QString rowCount(const Language& l) {
    return QStringLiteral("SELECT count(*) FROM %1").arg(l.tableName());
}

QString rowByRowid(const QString& table) {
    return QStringLiteral("SELECT * FROM %1 WHERE rowid = ?").arg(table);
}

QString rootPage(const Language& l) {
    return QStringLiteral(
               "SELECT rootpage FROM sqlite_master WHERE type = 'table' AND lower(name) = '%1'")
        .arg(l.tableName().toLower());
}

// The names are known once the statement is prepared, so it need not be stepped.
QString columnNames(const Language& l) {
    return QStringLiteral("SELECT connect, %1 FROM %2 LIMIT 0").arg(l.column(), l.tableName());
}

// Grouping by index and counting distinct matches keeps an index that holds both columns (2) and
// drops one that holds only connect (1).
QString coveringIndexes(const Language& l) {
    return QStringLiteral(
               "SELECT count(*) FROM (SELECT il.name FROM pragma_index_list('%1') il, "
               "pragma_index_info(il.name) ii WHERE lower(ii.name) IN ('connect', "
               "lower('%2')) GROUP BY il.name HAVING count(DISTINCT lower(ii.name)) = 2)")
        .arg(l.tableName(), l.column());
}

// The order is spelled out because SQLite may otherwise scan a covering index in that index's
// order. After takes one bound rowid, Between the lower and then the upper.
QString tableRows(const Language& l, RowRange range) {
    QString where;
    switch (range) {
    case RowRange::All:
        break;
    case RowRange::After:
        where = QStringLiteral(" WHERE rowid > ?");
        break;
    case RowRange::Between:
        where = QStringLiteral(" WHERE rowid BETWEEN ? AND ?");
        break;
    }
    return QStringLiteral("SELECT rowid, connect, %1 FROM %2%3 ORDER BY rowid")
        .arg(l.column(), l.tableName(), where);
}

} // namespace store::detail::sql
