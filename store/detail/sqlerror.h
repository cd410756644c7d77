#pragma once

#include "store/error.h"

#include <QSqlError>

namespace store::detail {

struct FileKey;

/// Turns a QSqlError into the store's Error with a message a user can act on.
Error sqlError(const QSqlError& error);

/// The same for a failure on `file`, told by SQLite's result code: a damaged file (noted, so
/// nothing more is written to it), a full disk, a read-only file, a folder that cannot take the
/// journal, a file moved away while open; anything else as sqlError() tells it.
Error failureOn(const FileKey& file, const QSqlError& error);

} // namespace store::detail
