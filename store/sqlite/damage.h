#pragma once

#include "store/detail/filekey.h"

namespace store::detail {

/// Files found damaged in this run (SQLite said SQLITE_CORRUPT or SQLITE_NOTADB of them), by
/// name and identity: once a statement finds a file damaged, the program writes nothing more to
/// it until it ends, so a damaged file is never made worse. Reading goes on where it works. A
/// file put in its place (another inode) starts afresh.
void noteDamaged(const FileKey& file);
bool isDamaged(const FileKey& file);

/// Throws the damaged file's message when `file` was found damaged earlier in this run; called
/// before every write.
void refuseWritingIfDamaged(const FileKey& file);

/// Whether an SQLite result code (primary or extended) says the file is damaged.
bool isDamageCode(int code);

} // namespace store::detail
