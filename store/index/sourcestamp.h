#pragma once

#include "store/index/wordindex.h"

#include <cstdint>

namespace store::detail {

// The values a saved index is checked against: plain numbers the store takes from its source
// (the file's state, the table's fingerprint), stored with the index and compared as they are.
// The index itself never reads the database.

/// What makes a dictionary file provably the one an index was built from: its identity, size
/// and modification time, its SQLite header's change counter and schema cookie, and the table's
/// row count and highest rowid (counted by loadSavedIndex()). Read while the caller's read
/// transaction keeps writers out (detail/filestamp.h).
struct SourceState {
    std::uint64_t device = 0, inode = 0, size = 0;
    std::int64_t mtimeNs = 0;
    std::uint32_t changeCounter = 0, schemaCookie = 0;
    TableSignature signature;
    /// False when nothing can prove the file unchanged: a write-ahead log (whose commits leave
    /// the header's change counter as it was), a file that cannot be read, a cache switched off.
    bool provable = false;
};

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

} // namespace store::detail
