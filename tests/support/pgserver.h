#pragma once

#include "tools/dictbuilder.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

/// A throwaway PostgreSQL 15 cluster for one test executable: initdb into a temporary folder
/// (owned by the unprivileged user `postgres` when the tests run as root, since the server
/// refuses to run as root), listening on 127.0.0.1 on a free port and on a Unix socket in that
/// folder, password logins (scram-sha-256) with the password in a PGPASSFILE of mode 0600 that
/// the test's processes inherit. Stopped with `pg_ctl stop -m immediate` and its folder removed
/// when the executable ends, a watchdog doing the same should the executable die.
class PgServer final {
public:
    /// The cluster of this executable, started at the first call; nullptr when the server's
    /// binaries are missing (`why` then says so: the test skips) or it would not start (`why`
    /// holds the server's log: the test fails).
    static PgServer* shared(QString* why, bool* missing = nullptr);
    ~PgServer();
    PgServer(const PgServer&) = delete;
    PgServer& operator=(const PgServer&) = delete;

    int port() const { return m_port; }
    bool running() const { return m_running; }
    /// The login's password (for tests that check that no message shows it).
    QString password() const { return m_password; }
    QString user() const { return QStringLiteral("lexandor"); }
    /// postgresql://lexandor@127.0.0.1:PORT/DB (no password: it is in the password file).
    QString uri(const QString& db) const;
    /// The same database through the Unix socket in the cluster's folder.
    QString socketUri(const QString& db) const;
    /// The password file every process of the test uses (PGPASSFILE).
    QString passFile() const;
    /// Points PGPASSFILE at a file of a wrong password (true) or back at the right one.
    void useWrongPassword(bool wrong);

    /// A new database `name` (dropped first if it exists): empty, or with the seven tables made
    /// as `lexandor-db copy --create` makes them, filled with `source`'s rows. Throws.
    void createDatabase(const QString& name, bool withTables = true,
                        const tools::Source& source = {}) const;
    void createDatabase(const QString& name, const QString& source) const;

    /// Runs a query on a database through a connection of its own; values as text, null as
    /// "<null>". Throws.
    QList<QStringList> query(const QString& db, const QString& sql) const;
    void exec(const QString& db, const QString& sql) const;

    /// Stops the server at once (as a crash would) and starts it again on the same port.
    void stop();
    bool start(QString* why = nullptr);

private:
    PgServer() = default;
    bool init(QString* why);
    QString run(const QStringList& command, bool* ok) const;

    std::unique_ptr<QTemporaryDir> m_dir;
    int m_port = 0;
    QString m_password;
    bool m_running = false;
};

/// Skips the test when the server binaries are missing, fails it when the server will not start.
#define REQUIRE_PG_SERVER(server)                                                                  \
    QString pgWhy_;                                                                                \
    bool pgMissing_ = false;                                                                       \
    PgServer* server = PgServer::shared(&pgWhy_, &pgMissing_);                                     \
    if (!server && pgMissing_)                                                                     \
        QSKIP(qPrintable(pgWhy_));                                                                 \
    QVERIFY2(server, qPrintable(pgWhy_))
