#pragma once

#include <QString>

namespace tools::db {

/// A file being made beside its final place: a fresh name in the same folder, removed unless it
/// is placed. Placing renames it into place, so a reader never sees half a file.
class PendingFile final {
public:
    explicit PendingFile(const QString& target);
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    /// The temporary name (nothing exists there yet).
    const QString& path() const { return m_path; }
    /// Flushes the file to the disk and renames it to the target. Without `replace`, an
    /// existing target is never replaced, even one that appeared meanwhile. Throws Failure.
    void place(bool replace);

private:
    QString m_target, m_path;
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
