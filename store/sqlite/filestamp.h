#pragma once

#include "store/index/sourcestamp.h"

#include <QString>

struct sqlite3;

namespace store::detail {

/// The state of the dictionary file at `path` that `handle` has open, for the check of a saved
/// index: read through SQLite's own open file (its header) and the file system. Not provable
/// when saving is switched off, the file cannot be read, or it uses a write-ahead log.
SourceState sourceStateOf(sqlite3* handle, const QString& path);

} // namespace store::detail
