#pragma once

#include "store/language.h"
#include "store/serveraddress.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>

#include <memory>

namespace store {
namespace detail {
class ConnectionState;
}

/// One connection to the dictionary file `data.mdb` in the working directory, or to the file
/// setFile() names, or to the PostgreSQL database that `--database`, `lexandor.conf` or
/// setServer() names (serveraddress.h).
///
/// Closed when made; the first statement that needs it calls ensureOpen(), and it then stays open
/// until it is destroyed. The file name is resolved against the working directory at that moment.
/// The file is opened shared: other connections and programs may use it at the same time; a
/// writer waits up to busyTimeoutMs() for a lock instead of failing at once.
/// A missing file is never created. Should the file be deleted, or another put in its place, while
/// the connection is open, the next statement outside a transaction lets it go and opens the file
/// by that name again (or fails as a missing file does), so nothing is ever saved into a file
/// that is no longer the dictionary. A file SQLite could open for reading only is opened again
/// once it can be written.
class Connection final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Connection)

public:
    /// `role` names the connection ("main", "enlargement") in messages and in Qt's registry.
    explicit Connection(const QString& role, QObject* parent = nullptr);
    ~Connection() override;

    /// Opens the connection unless it is open. Throws Error with a message for the user when the
    /// file is missing, not a dictionary or unreadable; the connection then stays closed and the
    /// next call tries again. The file is left exactly as it was. A connection to a server that
    /// was lost (the server stopped or restarted) is opened again here.
    void ensureOpen();
    bool isOpen() const;

    /// The Qt database of this connection (valid only while open).
    QSqlDatabase database() const;

    /// The file name the connection opens, relative to the working directory: "data.mdb" unless
    /// the program was started on another file.
    static QString fileName();
    /// Names another dictionary file (absolute, or relative to the working directory) for the
    /// connections opened from now on; an empty name restores "data.mdb".
    static void setFileName(const QString& name);

    /// Opens `path` instead of fileName() (the command-line tools name their dictionary); takes
    /// effect at the next open. An empty path restores fileName().
    void setFilePath(const QString& path) { m_path = path; }
    /// Opens the PostgreSQL database `address` names instead of any file (the command-line tools
    /// name their database); std::nullopt goes back to the file. Takes effect at the next open.
    void setServer(const std::optional<ServerAddress>& address) { m_server = address; }
    /// The server this connection opens: setServer()'s, else (when no file was named) that of
    /// `--database` or lexandor.conf; std::nullopt for a file. Throws Error as configuredServer().
    std::optional<ServerAddress> server() const;
    /// The file this connection opens, as an absolute path.
    QString filePath() const;
    /// Opens the file read-only: SQLite refuses every write on this connection; on a server,
    /// every transaction of the session is read-only and the server refuses writes. Takes effect
    /// at the next open.
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool isReadOnly() const { return m_readOnly; }

    /// A number that stays the same until another connection or program commits a change to
    /// the file (SQLite's data version; this connection's own writes do not move it) or a table
    /// read afresh in the background replaces the index the word lists were answered from, or
    /// until this process hears of (or finds) a change to the server's word tables, so that
    /// what was read before may be kept. Opens the connection if needed; throws Error as
    /// ensureOpen() does, or when the file cannot be read.
    qint64 dataVersion();

    /// How long a statement waits for another program's lock, in milliseconds (default 5000).
    static int busyTimeoutMs();
    static void setBusyTimeoutMs(int ms);

    /// The store's own bookkeeping for this connection while it is open (for the store only).
    detail::ConnectionState* state() const { return m_state.get(); }

signals:
    /// Emitted each time the connection (re)opens its file, so readers can drop what they kept.
    void opened();
    /// Another program changed the words of `language` in the file, and a large table was read
    /// afresh in the background: lists of it read before are out of date and may run again.
    /// (A smaller table is read at the next statement itself, which then sees the change.)
    void wordsChanged(const store::Language* language);

private:
    bool fileChanged() const;
    void close();

    QString m_name;
    QString m_path;
    std::optional<ServerAddress> m_server;
    bool m_readOnly = false;
    bool m_open = false;
    std::unique_ptr<detail::ConnectionState> m_state;
    // dataVersion(): what it last saw, and the number it gave.
    qint64 m_seenDataVersion = -1;
    std::uint64_t m_seenRenewals = 0;
    qint64 m_version = 0;
};

} // namespace store
