#pragma once

#include "store/language.h"

#include <QString>

namespace store::detail::sql {

// The store's own SQL, beside the program's statements in statements.cpp: the check made when a
// file is opened, the transactions, and the reads that keep the word indexes.

/// How many of the dictionary's seven tables the file holds (one row, one number).
extern const char* const CountDictionaryTables;
/// A read transaction (SQLite's deferred BEGIN) and a write transaction, which takes the write
/// lock at once.
extern const char* const BeginRead;
extern const char* const BeginWrite;
extern const char* const Commit;
extern const char* const Rollback;
/// A savepoint inside a transaction already open: released into it, or rolled back alone.
extern const char* const Savepoint;
extern const char* const ReleaseSavepoint;
extern const char* const RollbackToSavepoint;
/// Moves whenever another connection commits to the file.
extern const char* const DataVersion;
extern const char* const JournalMode;
/// A file made for an import and removed when it fails needs no journal and no waiting for the
/// disk; a large import wants a larger page cache.
extern const char* const NoJournal;
extern const char* const NoSync;
extern const char* const LargeCache;
/// Reads the file through a memory mapping as far as SQLite allows (a read-only handle's).
extern const char* const MapWholeFile;
/// One bound text, handed back exactly as SQLite hands it to a function such as LIKE.
extern const char* const EchoText;

/// max(rowid) and count(*) of a language's table: two statements, since each alone is answered
/// cheaply (from the last page, from the smallest b-tree).
QString highestRowid(const Language& l);
QString rowCount(const Language& l);
/// The row of `table` with the bound rowid, every column: what the file kept of a row just added.
QString rowByRowid(const QString& table);
/// The page number of the root of a language's table (one row; none when there is no table).
QString rootPage(const Language& l);
/// No rows; the concept and word columns' names as the table spells them.
QString columnNames(const Language& l);
/// How many indexes of a language's table hold both its concept and its word column (one
/// row): with one, SQL may read the table through it, in its order rather than by rowid.
QString coveringIndexes(const Language& l);

/// Which rows of a language's table a read takes: all, those after a bound rowid, or those
/// between two bound rowids (both included).
enum class RowRange { All, After, Between };
/// rowid, connect and the word of the rows in `range`, by rowid.
QString tableRows(const Language& l, RowRange range);

} // namespace store::detail::sql
