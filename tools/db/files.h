#pragma once

#include <QString>

namespace tools::db {

/// A file being made beside its final place: a fresh name `.NAME.<hex>.partial` in the same
/// folder, removed with the SQLite journal of that name unless it is placed. Placing renames it
/// into place, so a reader never sees half a file. While it lives it holds a shared lock
/// (flock) on the folder; made when no other job holds one, it first removes what killed jobs
/// left for the same target: files of this user's named so.
class PendingFile final {
public:
    explicit PendingFile(const QString& target);
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    /// The temporary name (nothing exists there yet).
    const QString& path() const { return m_path; }
    /// Flushes the file to the disk and renames it to the target. Without `replace`, an
    /// existing target is never replaced, even one that appeared meanwhile; a journal left at
    /// the target's name by a dictionary that is gone is removed first, so that it is not rolled
    /// into the new file. Throws Failure.
    void place(bool replace);
    /// `message` with the temporary name told as the target's, the name the user gave.
    QString told(QString message) const { return message.replace(m_path, m_target); }

private:
    QString m_target, m_path;
    int m_folderLock = -1; // the open folder holding the shared lock
    bool m_placed = false;
};

/// Renames `from` to `to` unless `to` exists (atomically where the file system can). Returns
/// false when `to` exists; throws Failure on other errors.
bool renameNoReplace(const QString& from, const QString& to);

/// Whether both names lead to one file (the same device and inode, links followed): false when
/// either does not exist.
bool sameFile(const QString& a, const QString& b);

/// Writes a file's data and its folder's entry to the disk. Throws Failure.
void syncToDisk(const QString& path);

} // namespace tools::db
