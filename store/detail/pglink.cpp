// A connection to a shared dictionary on PostgreSQL: opening it, hearing of other clients'
// inserts, and keeping the word indexes up to date over the network.
#include "store/detail/pglink.h"

#include "store/detail/indexcache.h"
#include "store/detail/pgsql.h"
#include "store/detail/sqlerror.h"
#include "store/detail/sqlitecall.h"
#include "store/detail/storesql.h"
#include "store/detail/wordindex.h"
#include "store/error.h"
#include "store/progress.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdlib>
#include <limits>
#include <map>

namespace store::detail {
namespace {

// One index per database and language, shared by this process's connections; `version` moves
// whenever one of them hears of (or makes) an insert into the table.
struct Shared {
    std::weak_ptr<WordIndex> index;
    std::uint64_t version = 1;
};

Shared& shared(const QString& key, const Language& l) {
    static std::map<QString, Shared> registry;
    return registry[key + u'\n' + QLatin1String(l.codeText)];
}

const Language* languageOfTable(const QString& table) {
    for (const Language& l : languages())
        if (table.compare(l.tableName(), Qt::CaseInsensitive) == 0)
            return &l;
    return nullptr;
}

PGconn* connOf(const QSqlDatabase& db) {
    const QVariant v = db.driver()->handle();
    if (!v.isValid() ||
        (qstrcmp(v.typeName(), "PGconn*") != 0 && qstrcmp(v.typeName(), "pg_conn*") != 0))
        throw Error(QStringLiteral("The PostgreSQL driver gave no connection handle"));
    return *static_cast<PGconn* const*>(v.constData());
}

// A failed libpq call: the connection lost, or a statement the server refused (SQL then runs
// the statement and reports it).
struct ServerFailure {
    bool lost = false;
};

// One libpq result, cleared when it goes.
class Result final {
public:
    Result(PGconn* conn, PGresult* r) : m_r(r) {
        const ExecStatusType s = PQresultStatus(r);
        if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) {
            PQclear(r);
            throw ServerFailure{PQstatus(conn) != CONNECTION_OK};
        }
    }
    ~Result() { PQclear(m_r); }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    PGresult* get() const { return m_r; }
    int rows() const { return PQntuples(m_r); }
    bool isNull(int row, int column) const { return PQgetisnull(m_r, row, column); }
    const char* text(int row, int column) const { return PQgetvalue(m_r, row, column); }
    std::int64_t number(int row, int column) const {
        return isNull(row, column) ? 0 : std::strtoll(text(row, column), nullptr, 10);
    }

private:
    PGresult* m_r;
};

Result exec(PGconn* conn, const QString& sql) {
    return Result(conn, PQexec(conn, sql.toUtf8().constData()));
}

// Rows read from the server are handed to the word index through a table of the same shape in
// an SQLite database of no file, so the index reads them as it reads data.mdb.
class Mirror final {
public:
    explicit Mirror(const Language& l) {
        if (sqlite3_open_v2(":memory:", &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            nullptr) != SQLITE_OK)
            throw ServerFailure{};
        sqliteExec(m_db, QStringLiteral("CREATE TABLE %1 (connect INTEGER, %2 TEXT)")
                             .arg(l.tableName(), l.column())
                             .toUtf8()
                             .constData());
        sqliteExec(m_db, "BEGIN");
        m_insert = std::make_unique<SqliteStatement>(
            m_db, QStringLiteral("INSERT INTO %1 (rowid, connect, %2) VALUES (?, ?, ?)")
                      .arg(l.tableName(), l.column()));
    }
    ~Mirror() {
        m_insert.reset();
        sqlite3_close(m_db);
    }
    Mirror(const Mirror&) = delete;
    Mirror& operator=(const Mirror&) = delete;

    // Adds the rows of a result (rowid, connect, word); the highest rowid added so far.
    std::int64_t add(const Result& r) {
        sqlite3_stmt* st = m_insert->get();
        for (int i = 0; i < r.rows(); ++i) {
            m_last = r.number(i, 0);
            sqlite3_bind_int64(st, 1, m_last);
            if (r.isNull(i, 1)) {
                sqlite3_bind_null(st, 2);
            } else {
                // A concept that is no integer goes in as text: the index then leaves the table
                // to SQL, as it does in a file.
                char* end = nullptr;
                const long long v = std::strtoll(r.text(i, 1), &end, 10);
                if (*r.text(i, 1) && end && !*end)
                    sqlite3_bind_int64(st, 2, v);
                else
                    sqlite3_bind_text(st, 2, r.text(i, 1), -1, SQLITE_TRANSIENT);
            }
            if (r.isNull(i, 2))
                sqlite3_bind_null(st, 3);
            else
                sqlite3_bind_text(st, 3, r.text(i, 2), PQgetlength(r.get(), i, 2),
                                  SQLITE_TRANSIENT);
            m_insert->next();
            sqlite3_reset(st);
            ++m_rows;
        }
        return m_last;
    }
    sqlite3* handle() {
        if (!sqlite3_get_autocommit(m_db))
            sqliteExec(m_db, "COMMIT");
        return m_db;
    }
    std::int64_t rows() const { return m_rows; }
    std::int64_t last() const { return m_last; }

private:
    sqlite3* m_db = nullptr;
    std::unique_ptr<SqliteStatement> m_insert;
    std::int64_t m_rows = 0, m_last = 0;
};

TableSignature signatureOf(PGconn* conn, const Language& l) {
    const Result r = exec(conn, pgsql::signature(l));
    return TableSignature{r.number(0, 1), r.number(0, 0)};
}

// Reads the whole table within the caller's snapshot: half the progress, the build the rest.
std::shared_ptr<WordIndex> readWhole(PGconn* conn, const Language& l,
                                     const TableSignature& signature) {
    const ReadProgressHandler& handler = readProgressHandler();
    auto report = [&](std::int64_t done) {
        if (handler)
            handler(ReadProgress{&l, done, 2 * signature.rows});
    };
    report(0);
    Mirror mirror(l);
    exec(conn, pgsql::declareRows(l));
    for (;;) {
        const Result r = exec(conn, QString::fromLatin1(pgsql::FetchRows));
        if (r.rows() == 0)
            break;
        mirror.add(r);
        report(mirror.rows());
    }
    const TableSignature read{mirror.last(), mirror.rows()};
    if (read != signature)
        throw ServerFailure{}; // cannot be within one snapshot
    return WordIndex::build(mirror.handle(), l, read, [&](std::int64_t done, std::int64_t) {
        report(signature.rows + done);
    });
}

// The rows after the index's highest rowid, merged in; false when the index cannot take them.
bool appendAfter(PGconn* conn, const Language& l, WordIndex& index) {
    const QByteArray after = QByteArray::number(index.signature().maxRowid);
    const char* values[] = {after.constData()};
    const Result r(conn, PQexecParams(conn, pgsql::rowsAfter(l).toUtf8().constData(), 1, nullptr,
                                      values, nullptr, nullptr, 0));
    if (r.rows() == 0)
        return true;
    Mirror mirror(l);
    mirror.add(r);
    const TableSignature grown{mirror.last(), index.signature().rows + mirror.rows()};
    return index.appendNewRows(mirror.handle(), grown);
}

Error lostError() {
    return Error(QStringLiteral("The connection to the dictionary server was lost; Lexandor "
                                "connects again at the next step"));
}

// libpq's message as one sentence or a few: its lines joined, the severity dropped.
QString firstLines(const QString& text) {
    QStringList lines;
    for (QString line : text.split(u'\n', Qt::SkipEmptyParts)) {
        line = line.simplified().replace(QLatin1String("FATAL: "), QString());
        if (line.isEmpty())
            continue;
        if (!lines.isEmpty() && !lines.back().endsWith(u'.') && !lines.back().endsWith(u'?'))
            lines.back() += u'.';
        lines << line;
    }
    return lines.join(u' ');
}

} // namespace

QSqlDatabase openServer(const QString& name, const ServerAddress& address, bool requireTables) {
    if (QSqlDatabase::contains(name) &&
        QSqlDatabase::database(name, false).driverName() != QLatin1String("QPSQL"))
        QSqlDatabase::removeDatabase(name);
    QSqlDatabase db = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false)
                                                   : QSqlDatabase::addDatabase("QPSQL", name);
    if (!db.isValid())
        throw Error(QStringLiteral("The PostgreSQL driver for Qt is not installed (Debian "
                                   "package libqt6sql6-psql)"));
    db.setHostName(address.host);
    db.setPort(address.port);
    db.setDatabaseName(address.dbname);
    db.setUserName(address.user);
    db.setPassword(QString());
    QString options = address.connectOptions();
    bool timeout = false;
    for (const auto& option : address.options)
        timeout = timeout || option.first == QLatin1String("connect_timeout");
    if (!timeout) // a server that does not answer is reported, not waited for
        options +=
            QLatin1String(options.isEmpty() ? "" : ";") + QStringLiteral("connect_timeout=10");
    db.setConnectOptions(options + QStringLiteral(";application_name='Lexandor'"));
    const QString what = address.describe();
    if (!db.open()) {
        const QString why = firstLines(db.lastError().databaseText());
        db.close();
        QString hint;
        if (why.contains(QLatin1String("no password supplied")))
            hint = QStringLiteral("; put the password in ~/.pgpass (or the file PGPASSFILE "
                                  "names) or in the service file");
        throw Error(QStringLiteral("Cannot connect to the dictionary server (%1): %2%3")
                        .arg(what, why, hint));
    }
    if (!requireTables)
        return db;
    QSqlQuery q(db);
    if (!q.exec(QString::fromLatin1(pgsql::CountDictionaryTables)) || !q.next()) {
        const QString why = firstLines(q.lastError().databaseText());
        db.close();
        throw Error(QStringLiteral("Cannot read the dictionary (%1): %2").arg(what, why));
    }
    if (q.value(0).toInt() == 0) {
        db.close();
        throw Error(QStringLiteral("The %1 holds no Lexandor dictionary: none of the tables "
                                   "engl, fren, germ, hung, neth, pols and maxcon is in it")
                        .arg(what));
    }
    return db;
}

ServerLink::ServerLink(const QSqlDatabase& db, QString key)
    : m_db(db), m_conn(connOf(db)), m_key(std::move(key)) {
    if (sqlite3_open_v2(":memory:", &m_echo, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        throw Error(QStringLiteral("Cannot open SQLite in memory"));
    QSqlDriver* driver = m_db.driver();
    if (!driver->subscribeToNotification(QString::fromLatin1(pgsql::Channel))) {
        sqlite3_close(m_echo);
        throw Error(QStringLiteral("Cannot listen for other clients' changes: %1")
                        .arg(firstLines(driver->lastError().databaseText())));
    }
    // Heard while the program waits for the user; alive() takes those that came meanwhile.
    m_listener = QObject::connect(driver, &QSqlDriver::notification, driver,
                                  [this](const QString& name, QSqlDriver::NotificationSource source,
                                         const QVariant& payload) {
                                      if (name == QLatin1String(pgsql::Channel) &&
                                          source != QSqlDriver::SelfSource)
                                          heard(payload.toString());
                                  });
}

ServerLink::~ServerLink() {
    QObject::disconnect(m_listener);
    sqlite3_close(m_echo);
}

void ServerLink::heard(const QString& table) {
    if (const Language* l = languageOfTable(table))
        ++shared(m_key, *l).version;
}

bool ServerLink::alive() {
    if (PQstatus(m_conn) != CONNECTION_OK)
        return false;
    // Twice: a server that went away may have sent a last message before closing.
    PQconsumeInput(m_conn) && PQconsumeInput(m_conn);
    while (PGnotify* n = PQnotifies(m_conn)) {
        if (n->be_pid != PQbackendPID(m_conn))
            heard(QString::fromUtf8(n->extra));
        PQfreemem(n);
    }
    return PQstatus(m_conn) == CONNECTION_OK;
}

bool ServerLink::inTransaction() const {
    return PQtransactionStatus(m_conn) != PQTRANS_IDLE;
}

std::uint64_t ServerLink::insertsHeard() const {
    std::uint64_t sum = 0;
    for (const Language& l : languages())
        sum += shared(m_key, l).version;
    return sum;
}

void ServerLink::noteWrite(const Language& l) {
    ++shared(m_key, l).version;
}

// Checks the table as a file is checked: the same rows as the index, or more of them.
std::shared_ptr<WordIndex> ServerLink::checkedIndex(const Language& l,
                                                    std::shared_ptr<WordIndex> index) {
    exec(m_conn, QString::fromLatin1(pgsql::BeginSnapshot));
    try {
        const TableSignature signature = signatureOf(m_conn, l);
        if (!index || index->signature() != signature) {
            const bool grown = index && index->usable() &&
                               signature.rows > index->signature().rows &&
                               signature.maxRowid > index->signature().maxRowid;
            if (!(grown && appendAfter(m_conn, l, *index) && index->signature() == signature))
                index = readWhole(m_conn, l, signature);
        }
        exec(m_conn, QString::fromLatin1(pgsql::Commit));
    } catch (...) {
        if (PQstatus(m_conn) == CONNECTION_OK)
            PQclear(PQexec(m_conn, pgsql::Rollback));
        throw;
    }
    return index;
}

std::shared_ptr<const WordIndex> ServerLink::freshIndex(const Language& l) {
    if (!indexedLookups() || inTransaction())
        return nullptr;
    if (!alive())
        throw lostError();
    Binding& b = m_bindings[static_cast<std::size_t>(l.code)];
    Shared& s = shared(m_key, l);
    try {
        std::shared_ptr<WordIndex> index = s.index.lock();
        if (!(b.index && b.index == index && b.version == s.version)) {
            const std::uint64_t version = s.version;
            // Listening since it last saw this index: only the rows after it are new.
            const bool heardAll =
                b.index && b.index == index && index->usable() && appendAfter(m_conn, l, *index);
            if (!heardAll) {
                index = checkedIndex(l, index);
                s.index = index;
            }
            b = Binding{index, version};
        }
        return index->usable() ? index : nullptr;
    } catch (const ServerFailure& f) {
        b = Binding{};
        if (f.lost || PQstatus(m_conn) != CONNECTION_OK)
            throw lostError();
        return nullptr; // SQL runs the statement and reports what is wrong
    } catch (const SqliteFailure&) {
        b = Binding{};
        return nullptr;
    }
}

void ServerLink::runInsert(QSqlQuery& insert, const QString& table) {
    const bool own = !inTransaction();
    auto run = [&](QSqlQuery& q, const QString& text) {
        if (!(text.isEmpty() ? q.exec() : q.exec(text)))
            throw sqlError(q.lastError());
    };
    QSqlQuery q(m_db);
    try {
        // Inside a write transaction maxcon is locked already (WriteTransaction).
        if (own)
            run(q,
                pgsql::together({QString::fromLatin1(pgsql::Begin), pgsql::lockForInsert(table)}));
        else if (table != QLatin1String("maxcon"))
            run(q, pgsql::lockForInsert(table));
        run(insert, QString());
        if (insert.numRowsAffected() != 1) // a rule or trigger of the database's own took it
            throw Error(QStringLiteral("The dictionary did not keep the row just added to %1; "
                                       "nothing was saved")
                            .arg(table));
        run(q, own ? pgsql::together({pgsql::notify(table), QString::fromLatin1(pgsql::Commit)})
                   : pgsql::notify(table));
    } catch (...) {
        if (own && PQstatus(m_conn) == CONNECTION_OK && inTransaction())
            PQclear(PQexec(m_conn, pgsql::Rollback));
        throw;
    }
}

} // namespace store::detail
