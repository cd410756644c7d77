// Copying a whole dictionary between a file and a PostgreSQL database, either way.
#include "store/copy.h"

#include "store/bulkwriter.h"
#include "store/detail/sqlerror.h"
#include "store/error.h"
#include "store/language.h"
#include "store/postgres/pgbulk.h"
#include "store/postgres/pglink.h"
#include "store/postgres/pgsql.h"
#include "store/serveraddress.h"
#include "store/sqlite/storesql.h"
#include "store/statements.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

namespace store {
namespace {

// Passed to the WorkThread that begin() makes for a server target; four of them come to about 4
// MB.
constexpr std::size_t WaitingCopies = 4; // a megabyte each

// Asks the driver, not the address, so one test serves the source and the target once they are
// open.
bool isPostgres(const QSqlDatabase& db) {
    return db.driver()->dbmsType() == QSqlDriver::PostgreSQL;
}

void run(const QSqlDatabase& db, const QString& sql) {
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw detail::sqlError(q.lastError());
}

// Runs on files as well as on servers, so the text countRows() gives must stay SQL that both
// engines accept. An empty table still yields one row, holding 0; no row at all counts as a
// failure.
qint64 count(const QSqlDatabase& db, const QString& table) {
    QSqlQuery q(db);
    if (!q.exec(detail::pgsql::countRows(table)) || !q.next())
        throw detail::sqlError(q.lastError());
    return q.value(0).toLongLong();
}

// The six language tables in catalogue order, then maxcon. begin() takes its locks in this order,
// so two copies into one database ask for them in the same sequence.
QStringList tables() {
    QStringList out;
    for (const Language& l : languages())
        out << l.tableName();
    return out << QStringLiteral("maxcon");
}

// The target side: a file made or opened through a connection, or a database on a server.
class Target final {
public:
    // Opens the target but starts no transaction; begin() does that.
    Target(const QString& where, bool create) : m_where(where) {
        if (isServerAddress(where)) {
            const ServerAddress address = ServerAddress::parse(where);
            // A name that is not empty marks a server target: onServer() and the destructor go by
            // it. For a file it stays empty, and the Connection in m_file owns the database.
            m_name = QStringLiteral("lexandor-copy-target");
            m_db = detail::openServer(m_name, address, !create);
            m_what = address.describe();
            return;
        }
        m_what = where;
        if (create) {
            createDictionaryFile(where); // never over an existing file
            // Set only once the file has been made, so undo() cannot remove one that was there
            // before.
            m_made = true;
        } else if (!QFileInfo::exists(where)) {
            throw Error(
                QStringLiteral("There is no dictionary %1 (--create makes one)").arg(where));
        }
        m_file = std::make_unique<Connection>(QStringLiteral("copy-target"));
        m_file->setFilePath(where);
        try {
            m_file->ensureOpen();
        } catch (...) {
            // The destructor does not run for an object whose constructor throws, so a file just
            // made has to be removed here.
            undo();
            throw;
        }
        m_db = m_file->database();
    }
    ~Target() {
        // The sender goes first, as its COPYs use the connection closed below.
        m_sender.reset();
        if (!m_name.isEmpty()) {
            m_db.close();
            // Qt wants no QSqlDatabase copy left when a connection is removed from its registry,
            // so this one is emptied first.
            m_db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_name);
        }
    }
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;

    // The write transaction, the tables made or found empty, the locks other clients honour.
    void begin(bool create) {
        const bool pg = isPostgres(m_db);
        run(m_db, QString::fromLatin1(pg ? detail::pgsql::Begin : detail::sql::BeginWrite));
        // Set at once, so that undo() rolls back whatever fails from here on.
        m_open = true;
        if (pg)
            run(m_db, QString::fromLatin1(detail::pgsql::BulkMemory));
        if (pg && create) {
            // Counted inside the transaction: if anything fails later, the rollback takes the
            // tables made below away again.
            QSqlQuery q(m_db);
            if (!q.exec(QString::fromLatin1(detail::pgsql::CountDictionaryTables)) || !q.next())
                throw detail::sqlError(q.lastError());
            if (q.value(0).toInt() != 0)
                throw Error(QStringLiteral("The %1 already holds dictionary tables; --create makes "
                                           "them in a database without them")
                                .arg(m_what));
            for (const QString& sql : detail::pgsql::createBareTables())
                run(m_db, sql);
            // Two later steps depend on this: Rows numbers the words itself, and commit() runs
            // finishNewTables().
            m_madeTables = true;
        }
        // On a server each table is locked before it is counted, so a client that honours the lock
        // cannot add rows between the check and the copy. A file made by the constructor needs no
        // count.
        for (const QString& table : tables()) {
            if (pg)
                run(m_db, table == QLatin1String("maxcon")
                              ? QString::fromLatin1(detail::pgsql::LockConcepts)
                              : detail::pgsql::lockForInsert(table));
            if (!m_made && count(m_db, table) != 0)
                throw Error(QStringLiteral("%1 already holds rows in %2; copy fills an empty "
                                           "dictionary only (lexandor-db import adds to one)")
                                .arg(m_what, table));
        }
        if (pg) // from here on the rows' COPYs have the connection
            m_sender = std::make_unique<detail::WorkThread>(WaitingCopies);
    }
    void commit(const std::function<void()>& between) {
        // The order matters: new tables are finished and the notifications issued inside the
        // transaction, so a failure in either still leaves everything to be rolled back. `between`
        // runs before each finishing statement.
        if (m_madeTables)
            for (const QString& sql : detail::pgsql::finishNewTables()) {
                between();
                run(m_db, sql);
            }
        if (isPostgres(m_db)) // the other clients read the new rows
            for (const QString& table : tables())
                run(m_db, detail::pgsql::notify(table));
        run(m_db, QString::fromLatin1(detail::sql::Commit));
        // Cleared only after the commit has succeeded; a failed one leaves both flags to undo().
        // With m_made cleared, a later undo() keeps the finished file.
        m_open = false;
        m_made = false;
    }
    // May be called twice, as happens when a server copy fails in the middle of a table: the flags
    // are cleared on the way, so the second call finds nothing to do.
    void undo() {
        m_sender.reset(); // the connection is this thread's again
        if (m_open) {
            QSqlQuery q(m_db);
            q.exec(QString::fromLatin1(detail::sql::Rollback));
            m_open = false;
        }
        if (m_made) {
            // The handle copy goes before the Connection, whose destructor takes the database out
            // of Qt's registry; the file is removed after it is closed.
            if (m_file) // the connection's last user goes with it
                m_db = QSqlDatabase();
            m_file.reset();
            QFile::remove(m_where);
            m_made = false;
        }
    }
    const QSqlDatabase& db() const { return m_db; }
    bool onServer() const { return !m_name.isEmpty(); }

    // `step`, a write into the target; its failure names the target, as a read's names nothing
    // (the source's failures say which file or server they are).
    template <typename Step> void write(Step&& step) {
        try {
            // Only Error gets the prefix, as in "data.mdb: message"; other exceptions pass through
            // unchanged.
            step();
        } catch (const Error& e) {
            throw Error(QStringLiteral("%1: %2").arg(m_what, e.message()));
        }
    }

    // One table's rows: by COPY onto a server, sent while the source is read on (numbered
    // here in tables made here), in groups of inserts into a file.
    class Rows final {
    public:
        // A null `l` stands for maxcon. No sender means a file, so begin() must have run before a
        // Rows is made.
        Rows(const Target& to, const Language* l) : m_sender(to.m_sender.get()) {
            if (!m_sender) {
                m_file = std::make_unique<detail::RowInserter>(to.m_db, l);
                return;
            }
            // maxcon has no language, so it is not numbered even in tables made here.
            const bool numbered = l && to.m_madeTables;
            m_server = std::make_unique<detail::CopyRows>(
                detail::connectionHandle(to.m_db), detail::pgsql::copyIn(l, numbered),
                l ? l->tableName() : QStringLiteral("maxcon"), numbered, m_sender);
        }
        void add(const QVariant& number, const QVariant* word) {
            if (m_server)
                m_server->add(number, word);
            else
                m_file->add(number, word ? *word : QVariant());
        }
        void flush() {
            if (!m_server)
                return m_file->flush();
            // Needed after the last add(): the rows still held are handed on, and the sender must
            // be done before this thread uses the connection for the next table, the notes or the
            // commit.
            m_server->flush();
            m_sender->drain();
        }

    private:
        detail::WorkThread* m_sender;
        std::unique_ptr<detail::RowInserter> m_file;
        std::unique_ptr<detail::CopyRows> m_server;
    };

private:
    QString m_where, m_what, m_name;
    std::unique_ptr<Connection> m_file;
    QSqlDatabase m_db;
    std::unique_ptr<detail::WorkThread> m_sender; // runs a server's COPYs
    bool m_made = false, m_open = false, m_madeTables = false;
};

// Source and target may be different engines, so each side asks for its own text of the same
// statement.
QString textFor(const QSqlDatabase& db, StatementId id) {
    return statementText(statement(id), isPostgres(db) ? Engine::Postgres : Engine::Sqlite);
}

// The notes table, where the source has one: made in the target and filled in the same
// transaction, in the order of the source.
void copyNotes(const QSqlDatabase& in, const QSqlDatabase& out) {
    QSqlQuery tables(in);
    if (!tables.exec(textFor(in, StatementId::ListTables)))
        throw detail::sqlError(tables.lastError());
    bool have = false;
    while (tables.next())
        have = have || tables.value(0).toString() == QLatin1String("notes");
    if (!have)
        return;
    run(out, textFor(out, StatementId::CreateNotesTable));
    QSqlQuery rows(in);
    rows.setForwardOnly(true);
    if (!rows.exec(textFor(in, StatementId::ListNotes)))
        throw detail::sqlError(rows.lastError());
    QSqlQuery add(out);
    if (!add.prepare(textFor(out, StatementId::AddNote)))
        throw detail::sqlError(add.lastError());
    while (rows.next()) {
        // Five columns are carried over. The first is bound as it is, even when null; a null in
        // the other four becomes an empty string.
        for (int i = 0; i < 5; ++i)
            add.addBindValue(i == 0 || !rows.value(i).isNull() ? rows.value(i)
                                                               : QVariant(QStringLiteral("")));
        if (!add.exec())
            throw detail::sqlError(add.lastError());
    }
    // next() returns false at the end and on a failed read alike; only lastError() tells a broken
    // read from a complete one.
    if (rows.lastError().isValid())
        throw detail::sqlError(rows.lastError());
}

} // namespace

void pointAt(Connection& connection, const QString& where) {
    if (isServerAddress(where)) {
        connection.setServer(ServerAddress::parse(where));
    } else {
        // Connection::server() prefers a server set earlier to a path, so it has to be cleared for
        // the path to count.
        connection.setServer(std::nullopt);
        connection.setFilePath(where);
    }
}

CopyCounts copyDictionary(const QString& source, const QString& target, bool create,
                          const CopyProgress& progress) {
    if (!isServerAddress(source) && !QFileInfo::exists(source))
        throw Error(QStringLiteral("There is no dictionary %1").arg(source));
    Connection from(QStringLiteral("copy-source"));
    pointAt(from, source);
    from.setReadOnly(!isServerAddress(source));
    from.ensureOpen();
    const QSqlDatabase in = from.database();
    const bool pgSource = isPostgres(in);
    // Begun before the counting, so that the total and the rows read later come from the same
    // transaction.
    run(in, detail::pgsql::beginCopySource(pgSource));

    CopyCounts counts;
    // Made only after the source has opened, so a bad source leaves no new file behind.
    Target to(target, create);
    try {
        // Both run across all seven tables; notes are not counted.
        qint64 total = 0, done = 0;
        for (const QString& table : tables())
            total += count(in, table);
        to.write([&] { to.begin(create); });
        auto copy = [&](const QString& select, const Language* l, qint64& copied) {
            QSqlQuery q(in);
            q.setForwardOnly(true);
            if (!q.exec(select))
                throw detail::sqlError(q.lastError());
            Target::Rows insert(to, l);
            try {
                while (q.next()) {
                    const QVariant word = l ? q.value(1) : QVariant();
                    // Only the write is wrapped: a failed read of `q` must not be reported under
                    // the target's name.
                    to.write([&] { insert.add(q.value(0), l ? &word : nullptr); });
                    ++copied;
                    // With 10,000 rows this reports at 4096 and 8192; the call after the commit
                    // gives the final 10,000.
                    if (++done % 4096 == 0 && progress)
                        progress(done, total);
                }
                if (q.lastError().isValid())
                    throw detail::sqlError(q.lastError());
                to.write([&] { insert.flush(); });
            } catch (...) {
                // On a server, before the inserts' prepared statements go, which a failed
                // transaction would not let go; a file is undone once they have gone.
                if (to.onServer())
                    to.undo();
                throw;
            }
        };
        for (const Language& l : languages())
            copy(detail::pgsql::copyWords(l), &l, counts.words[static_cast<std::size_t>(l.code)]);
        copy(detail::pgsql::copyConcepts(pgSource), nullptr, counts.concepts);
        copyNotes(in, to.db());
        to.write([&] {
            to.commit([&] { // the indexes of new tables take a while
                if (progress)
                    progress(done, total);
            });
        });
        if (progress)
            progress(total, total);
    } catch (...) {
        // By now the inserters have been destroyed by unwinding, so a file can be closed and
        // removed. The source's transaction ends after that.
        to.undo();
        run(in, QString::fromLatin1(detail::sql::Rollback));
        throw;
    }
    run(in, QString::fromLatin1(detail::sql::Commit));
    return counts;
}

} // namespace store
