#pragma once

#include <QSqlDatabase>
#include <QString>

namespace store::detail {

/// Checks the file named `path` before SQLite sees it, so that every wrong file gets a plain
/// message and nothing can block: only a regular file (after following links) is read, and it is
/// read without waiting (a named pipe, a device or a socket put in its place is refused, never
/// opened for reading). Nothing is created or changed. Throws Error with a message for the user:
/// missing, a link that leads nowhere, a folder, not a regular file, unreadable, empty, a
/// Microsoft Access database, or not an SQLite database.
void checkDictionaryFile(const QString& path);

/// Opens the existing file `path` on `db` (an SQLite database of Qt's): for reading and writing,
/// or only for reading. Never creates it: a file gone by the time SQLite opens it (removed after
/// the check above) is refused like a missing one. Throws Error; `db` is then closed.
void openExistingFile(QSqlDatabase& db, const QString& path, bool readOnly, int busyTimeoutMs);

/// Takes back a change another program left unfinished in the file `path` when it stopped (its
/// journal beside the file): a connection that only reads cannot, and fails every statement
/// until one that may write has opened the file. Done here on a handle of its own that may
/// write, as SQLite does at the first read of any such handle (the journal holds the pages as
/// they were before that change); nothing is waited for, and nothing happens when there is no
/// journal, a live program is still writing, or the file cannot be written.
void takeBackUnfinishedChange(const QString& path);

} // namespace store::detail
