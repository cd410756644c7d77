#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <thread>

/// Another program holding the file's exclusive lock until it goes: nobody else reads or writes.
class ExclusiveLock final {
public:
    explicit ExclusiveLock(const QString& file);
    ~ExclusiveLock();
    ExclusiveLock(const ExclusiveLock&) = delete;
    ExclusiveLock& operator=(const ExclusiveLock&) = delete;

private:
    QString m_name;
};

/// While it lives, anyone who opens the named pipe at `path` for reading (and so would wait for
/// a writer without end) is let go at once by a writer, and that is recorded: a test of "does not
/// wait on the pipe" checks released() instead of timing the call. Does nothing for an empty
/// path.
class PipeReleaser final {
public:
    explicit PipeReleaser(const QByteArray& path);
    ~PipeReleaser();
    PipeReleaser(const PipeReleaser&) = delete;
    PipeReleaser& operator=(const PipeReleaser&) = delete;

    /// Whether somebody had the pipe open for reading.
    bool released() const { return m_released; }

private:
    std::atomic<bool> m_done{false}, m_released{false};
    std::thread m_thread;
};

/// While it lives, this thread meets the file system as an ordinary user (nobody) would, so
/// read-only files and folders are read-only even to a test run as root (whose rights override
/// file modes). Does nothing when not run as root.
class AsOrdinaryUser final {
public:
    AsOrdinaryUser();
    ~AsOrdinaryUser();
    AsOrdinaryUser(const AsOrdinaryUser&) = delete;
    AsOrdinaryUser& operator=(const AsOrdinaryUser&) = delete;

private:
    bool m_switched = false;
};

/// Breaks the b-tree page of `table` in the SQLite file at `path` (its page header's type byte),
/// so that every read of that table finds the file damaged while the rest reads as before.
void damageTable(const QString& path, const QString& table);

/// PRAGMA integrity_check of the file: "ok" when it is sound.
QString integrityCheck(const QString& path);

/// The peak resident memory of this process so far, in MiB.
qint64 peakMemoryMiB();
