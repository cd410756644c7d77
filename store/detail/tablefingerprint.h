#pragma once

#include "store/language.h"

#include <cstdint>

struct sqlite3;

namespace store::detail {

/// What one word table holds, in a few numbers: its rows, its highest rowid and the sum of a
/// 64-bit hash of every row (its rowid and its record exactly as stored). Any change to the rows
/// (a word or a concept changed in place, a row removed and another given its rowid) changes the
/// sum; the same rows in another layout of pages do not.
///
/// Read from the table's b-tree pages in the file itself (no statement visits the rows), or,
/// where the file is not the whole truth (a write-ahead log) or its pages are not as expected,
/// from the rows through SQL, which costs more. The two ways give different sums: a fingerprint
/// compares only with one taken the same way.
struct TableFingerprint {
    enum class Method : std::uint8_t { None, Pages, Rows };
    Method method = Method::None;
    std::uint32_t schema = 0;        ///< the file's schema cookie (pages only)
    std::uint32_t changeCounter = 0; ///< the file's change counter (pages only)
    std::uint32_t rootPage = 0;      ///< the table's root page (pages only)
    std::int64_t rows = 0;
    std::int64_t maxRowid = 0;
    std::uint64_t sum = 0;
    /// The same over the rows up to the rowid asked for when it was taken.
    std::int64_t upTo = 0;
    std::int64_t rowsUpTo = 0;
    std::uint64_t sumUpTo = 0;
};

/// The fingerprint of `l`'s table as `handle` sees it, the rows up to `upTo` also on their own.
/// The caller holds a read transaction on `handle`, so the pages read are one state of the file.
/// Throws SqliteFailure when SQLite fails (a table gone, the file locked).
TableFingerprint fingerprintOf(sqlite3* handle, const Language& l, std::int64_t upTo);

/// Whether the file is provably as it was when `f` was taken from its pages: its change counter,
/// which every commit moves (without a write-ahead log), has not moved since. Cheap: the file's
/// header alone is read. The caller holds a read transaction on `handle`.
bool unchangedSince(sqlite3* handle, const TableFingerprint& f);

/// How a table went from `before` to `now`, where `now` was taken with upTo = before.maxRowid.
enum class TableChange { None, RowsAdded, Other };
TableChange changeBetween(const TableFingerprint& before, const TableFingerprint& now);

} // namespace store::detail
