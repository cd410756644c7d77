#pragma once

#include "store/index/sourcestamp.h"
#include "store/language.h"

#include <cstdint>

struct sqlite3;

namespace store::detail {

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
