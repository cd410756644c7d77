#pragma once

#include <QString>

namespace tools::db {

/// A file being made beside its final place: a fresh empty file `.NAME.<hex>.partial` in the
/// same folder, locked (flock) while this lives and removed with the SQLite journal of that name
/// unless it is placed. Placing renames it into place, so a reader never sees half a file. Made,
/// it first removes what a killed job left for the same target: files of that pattern that are
/// this user's own and that nobody holds the lock of.
class PendingFile final {
public:
    /// Throws Failure when the folder cannot take the file.
    explicit PendingFile(const QString& target);
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    /// The temporary name (an empty file there at first).
    const QString& path() const { return m_path; }
    /// Flushes the file to the disk and renames it to the target. Without `replace`, an
    /// existing target is never replaced, even one that appeared meanwhile; a journal left at
    /// the target's name by a dictionary that is gone is removed first, so that it is not rolled
    /// into the new file. Throws Failure.
    void place(bool replace);

private:
    QString m_target, m_path;
    int m_lock = -1; // the open file holding the lock
    bool m_placed = false;
};

/// Renames `from` to `to` unless `to` exists (atomically where the file system can). Returns
/// false when `to` exists; throws Failure on other errors.
bool renameNoReplace(const QString& from, const QString& to);

/// Writes a file's data and its folder's entry to the disk. Throws Failure.
void syncToDisk(const QString& path);

} // namespace tools::db
