#pragma once

#include "store/index/wordindex.h"

#include <functional>
#include <memory>

struct sqlite3;

namespace store::detail {

// A word index built from, and kept up to date with, a table of an SQLite file: the file's side
// of WordIndex's reader.

/// Opens another read-only handle on the same file for reading part of a table on a worker
/// thread, or gives nullptr when that is not safe (the table is then read on one handle).
using ReaderFn = std::function<sqlite3*()>;

/// Reads the table of `l` through `handle`, which the caller holds in a read transaction whose
/// state `signature` describes, into an index (not usable() as WordIndex::build() tells).
/// Throws on SQLite failure (the caller reports it or falls back to SQL). `openReader` lets
/// large tables be read in parts at once; every part must see the state `signature`
/// describes (the caller's read transaction keeps writers out meanwhile).
std::shared_ptr<WordIndex> buildFromFile(sqlite3* handle, const Language& l,
                                         const TableSignature& signature,
                                         const ReadProgressFn& progress,
                                         const ReaderFn& openReader = {});

/// Reads the rows added to the table since `index` was read (rowid above the last one read)
/// and merges them in. False when the table changed otherwise (rows removed), holds values the
/// index does not represent, or grew so much that reading it afresh is as quick: the caller then
/// builds a new index.
bool appendNewRows(WordIndex& index, sqlite3* handle, const TableSignature& signature);

} // namespace store::detail
