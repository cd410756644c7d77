#pragma once

#include "store/language.h"
#include "store/serveraddress.h"

#include <QMetaObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

struct pg_conn;
struct sqlite3;
class QSqlQuery;

namespace store::detail {

struct PipelineStep;
class RowSource;
class WordIndex;

/// Opens the QPSQL connection `name` to `address`, checks that the database holds the
/// dictionary and listens for the other clients' inserts. Throws Error with a message for the
/// user (never holding a password) when the server is not reachable, refuses the login, has no
/// such database or (`requireTables`) the database holds none of the seven tables; the connection
/// is then closed.
QSqlDatabase openServer(const QString& name, const ServerAddress& address,
                        bool requireTables = true);

/// The libpq connection under an open QPSQL connection (Qt's driver hands it out). Throws Error.
pg_conn* connectionHandle(const QSqlDatabase& db);

/// What the store keeps for one open connection to a PostgreSQL database: the libpq handle
/// under Qt's driver, the notifications of other clients' inserts, and per language the word
/// index it last found up to date. Indexes are shared by all connections of this process to
/// the same database.
///
/// An index is read whole (in one snapshot) when first needed and checked against the table's
/// row count, highest rowid and stamp (pgsql::signature) whenever this connection starts using
/// it (after a reconnect too); from then on a notification of an insert into its table makes
/// the next statement read the rows after the highest rowid it holds. Inserts lock their table
/// until they commit, so rows become visible in rowid order and none is missed. Rows changed in
/// place or removed by other clients are noticed from a notification "TABLE changed" at once,
/// from the server's statistics within a second or two, and from the stamp, taken at least
/// once a minute while the table is in use, in any case; the table is then read afresh.
class ServerLink final {
public:
    ServerLink(const QSqlDatabase& db, QString key);
    ~ServerLink();
    ServerLink(const ServerLink&) = delete;
    ServerLink& operator=(const ServerLink&) = delete;

    /// Takes in the notifications that have arrived; false when the connection is lost (the
    /// server went away or restarted).
    bool alive();
    /// A transaction is open, or begun and waiting for its first statement (beginWithNext()).
    bool inTransaction() const;
    /// Begins a write transaction that takes maxcon's lock together with its first statement,
    /// so that the lock is held for as few round trips as can be.
    void beginWithNext();
    /// The statements of a transaction begun but not yet sent, now to go first; empty when none.
    QStringList takeBeginning();
    /// A number that moves whenever this process hears of (or makes) an insert into one of the
    /// word tables of this database, or hears of or finds another change to one of them.
    std::uint64_t insertsHeard() const;
    /// Looks, at most once a second, whether the server's statistics count rows of a table in
    /// use changed in place or removed since it was read (and takes its stamp at least every
    /// minute), so that insertsHeard() moves and the next statement checks the table.
    void lookForChanges();

    /// As ConnectionState::freshIndex. Throws Error when the connection is lost meanwhile.
    std::shared_ptr<const WordIndex> freshIndex(const Language& l);
    /// Notes that this connection added rows to `l`'s table.
    void noteWrite(const Language& l);

    /// An SQLite handle of no file, on which the word indexes' helpers run.
    sqlite3* echoHandle() const { return m_echo; }

    /// Runs an insert into `table` (`sql` with `?` for each of `values`) so that the other
    /// clients see it in order and hear of it: in a transaction of its own (unless one is open)
    /// that locks the table, followed by a notification, all in one round trip to the server;
    /// the server itself checks that the row was kept, else nothing is committed. Inside an
    /// open transaction the insert goes with its commit (commit()). Throws Error; nothing is
    /// then added.
    void runInsert(const QString& sql, const QVariantList& values, const QString& table);
    /// Runs a query after `statements` in one round trip; its rows as text and its column
    /// names. Throws Error.
    std::shared_ptr<const RowSource> selectAfter(const QStringList& statements,
                                                 const QString& select, QStringList& columns);
    /// Commits the open transaction with its inserts and their notifications, in one round
    /// trip. Throws Error; the transaction is then rolled back.
    void commit();
    /// Rolls the open transaction back and forgets what was to go with its commit; false when
    /// the server had none to roll back.
    bool rolledBack();

private:
    struct Binding {
        std::shared_ptr<WordIndex> index;
        std::uint64_t version = 0;
    };
    void heard(const QString& payload);
    void look(const Language& l);
    std::shared_ptr<WordIndex> checkedIndex(const Language& l, std::shared_ptr<WordIndex> index);
    bool appendHeard(const Language& l, WordIndex& index);

    QSqlDatabase m_db;
    pg_conn* m_conn = nullptr;
    QString m_key;
    sqlite3* m_echo = nullptr;
    QMetaObject::Connection m_listener;
    std::array<Binding, 6> m_bindings;
    QStringList m_notifications;          ///< of the open transaction's inserts
    std::vector<PipelineStep> m_deferred; ///< the inserts to go with the commit
    QString m_refusedTable;               ///< the last of them, for the message
    QStringList m_beginning;              ///< of a transaction begun but not yet sent
};

} // namespace store::detail
