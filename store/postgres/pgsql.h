#pragma once

#include "store/language.h"

#include <QString>
#include <QStringList>

namespace store {
struct Statement;
}

namespace store::detail::pgsql {

// PostgreSQL's SQL text, in one place: the program's statements where SQLite's text does not do
// for PostgreSQL, and the store's own (the check of a database being opened, the locks, the
// notifications, the reads that keep the word indexes, the tables of a new dictionary).
//
// The words are ordered by PostgreSQL's ICU collation of the language ("de-x-icu": the ICU
// order at tertiary strength, equal words by their bytes), exactly as the in-memory index
// orders them; equality without regard to case is the ICU collation lexnocase_xx that
// createTables() makes. Every table has a column rowid (an identity) that keeps the order in
// which rows were added, as SQLite's rowid does.

/// The PostgreSQL text of a program statement.
QString statementText(const Statement& s);

/// How many of the seven tables the database's schemas on the search path hold.
extern const char* const CountDictionaryTables;
/// The channel every insert notifies, with the table's name as payload.
extern const char* const Channel;
extern const char* const Begin;
extern const char* const BeginSnapshot; ///< a read-only transaction that sees one state
/// Makes every later transaction of the session read-only: the server refuses any write on it.
extern const char* const ReadOnlySession;
extern const char* const Commit;
extern const char* const Rollback;
/// Taken by New word: one client at a time reads and records the highest concept number.
extern const char* const LockConcepts;
/// A write transaction that takes that lock at once, in one round trip.
extern const char* const BeginWrite;
/// Taken by every insert into a table: rows become visible in the order of their rowids, so
/// that a client reading "the rows after the last it saw" never misses one.
QString lockForInsert(const QString& table);
/// An insert (one row, by VALUES) that fails with a division by zero when the table did not keep
/// the row (a rule or trigger of the database's own took it), so that nothing is committed.
QString checkedInsert(const QString& insert);
/// The notification of an insert into `table` (a name of the catalogue, never outside input).
QString notify(const QString& table);
/// What follows a table's name in the notification of rows changed in place or removed.
extern const char* const ChangedSuffix;
/// The notification that rows of `table` were changed or removed: the clients read it afresh.
QString notifyChanged(const QString& table);
/// Several statements in one round trip to the server, in order.
QString together(const QStringList& statements);

/// count(*), max(rowid) and the table's stamp, one row: the bitwise exclusive or of a hash of
/// each row's rowid and xmin (the transaction that wrote that version of the row), which moves
/// with every row changed in place, removed or added by anyone.
QString signature(const Language& l);
/// rowid, connect, the word and the row's part of the stamp of the rows after a rowid ($1), by
/// rowid.
QString rowsAfter(const Language& l);
/// How many rows of a language's table were changed in place or removed by anyone, as the
/// server's statistics have counted them so far (cheap, a moment behind the commits), one row.
QString changesCounted(const Language& l);
/// The notification payload by which a client says it changed or removed rows of `table`.
QString changedPayload(const QString& table);
/// rowid, connect and the word of the rows lo <= rowid <= hi by rowid, in COPY's text format.
QString copyRows(const Language& l, qint64 lo, qint64 hi);
/// This transaction's snapshot, for other sessions to read in the same state.
extern const char* const ExportSnapshot;
/// A read-only transaction in the state of snapshot `id` (as ExportSnapshot gave it).
QString beginInSnapshot(const QString& id);

/// A cursor `name` of the open transaction over `query`, and the next `rows` rows of it.
QString declareCursor(const QString& name, const QString& query);
QString fetchFrom(const QString& name, int rows);

// Copying a whole dictionary between the engines (the same texts on both).
/// connect and the word of a language's table in the order the rows were added.
QString copyWords(const Language& l);
/// maxcon's numbers (in the order they were added, where the engine keeps it).
QString copyConcepts(bool postgres);
/// An insert of `rows` rows at once into a word table (connect, word) or maxcon (`l` null).
QString copyInsert(const Language* l, int rows);
/// How many rows a table holds.
QString countRows(const QString& table);
/// The read transaction of the copy's source: one state of the whole dictionary.
QString beginCopySource(bool postgres);

/// COPY ... FROM STDIN (text format) of rows into a word table (connect, the word and, with
/// `withRowid`, the rowid) or maxcon (`l` null).
QString copyIn(const Language* l, bool withRowid);
/// The same into the list of concepts met more than once (CreateRepeatedConcepts).
extern const char* const CopyRepeatedConcepts;
/// Memory for the index builds of a bulk transaction (the server's default is small).
extern const char* const BulkMemory;

/// The statements that make the seven tables and their collations in an empty database, then
/// their indexes; createTables() both. A bulk load into tables it made runs createBareTables(),
/// gives the rows their rowids itself and runs finishNewTables() before its commit: the indexes
/// built at once (much quicker than row by row), the rowid identities moved past every row.
QStringList createBareTables();
QStringList createIndexes();
QStringList finishNewTables();
QStringList createTables();

} // namespace store::detail::pgsql
