/*
 * Runs a private PostgreSQL cluster for the tests and fills databases in it. The first call of
 * shared() takes init() through making the folder, the password, initdb, the password file and the
 * start, and later calls return the same server. Server commands go through run(), which changes
 * user when the test is root, while SQL goes through withDatabase(), which opens a fresh
 * connection per call. The port, folder and password are fixed once init() has succeeded, so
 * stop() and start() can be repeated on the same data.
 */
#include "tests/support/pgserver.h"
#include "tests/support/fixture.h"

#include "store/language.h"
#include "store/postgres/pgsql.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>
#include <QUuid>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace {

const QString binaries = QStringLiteral("/usr/lib/postgresql/15/bin");

QString bin(const char* name) {
    return binaries + u'/' + QLatin1String(name);
}

// A port nobody listens on right now (the kernel's choice of a free one).
int freePort() {
    // Binding to port 0 lets the kernel choose, and getsockname tells what it chose. The socket is
    // closed again before the server binds, so the port is only likely to be free; 0 means that no
    // port was found.
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(s);
    return port;
}

bool writeFile(const QString& path, const QByteArray& bytes, QFileDevice::Permissions mode) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() &&
           f.setPermissions(mode);
}

// Opens a connection to one database as the test login, hands it to `f` and closes it again. No
// password is set here: libpq takes it from the file PGPASSFILE names, so useWrongPassword()
// decides whether this succeeds. Throws when the connection does not open and passes on what `f`
// throws.
template <typename F> void withDatabase(const QString& uriDb, int port, F&& f) {
    // A fresh name per call keeps nested or repeated calls from replacing each other's connection
    // in Qt's registry.
    const QString name = QStringLiteral("pgserver-%1").arg(QUuid::createUuid().toString());
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(QStringLiteral("127.0.0.1"));
        db.setPort(port);
        db.setDatabaseName(uriDb);
        db.setUserName(QStringLiteral("lexandor"));
        if (!db.open())
            throw std::runtime_error(db.lastError().text().toStdString());
        try {
            f(db);
        } catch (...) {
            db.close();
            throw;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

void runSql(QSqlQuery& q, const QString& sql) {
    if (!q.exec(sql))
        throw std::runtime_error((sql + ": " + q.lastError().text()).toStdString());
}

// Held in a function so that both shared() and the exit routine, a lambda without captures, can
// reach the one pointer.
std::unique_ptr<PgServer>& instance() {
    static std::unique_ptr<PgServer> server;
    return server;
}

} // namespace

PgServer* PgServer::shared(QString* why, bool* missing) {
    if (missing)
        *missing = false;
    if (!QFileInfo(bin("initdb")).isExecutable() || !QFileInfo(bin("pg_ctl")).isExecutable()) {
        if (missing)
            *missing = true;
        *why = QStringLiteral("PostgreSQL 15 is not installed (%1/initdb is missing): "
                              "tools/ensure-packages.sh installs it")
                   .arg(binaries);
        return nullptr;
    }
    // The pointer is set only after init() succeeds, so a failed start leaves it null and the next
    // call tries again from the beginning.
    std::unique_ptr<PgServer>& server = instance();
    if (!server) {
        std::unique_ptr<PgServer> s(new PgServer);
        if (!s->init(why))
            return nullptr;
        server = std::move(s);
        qAddPostRoutine([] { instance().reset(); }); // stopped before the application goes
    }
    return server.get();
}

// As root, every server command runs as the unprivileged user postgres.
QString PgServer::run(const QStringList& command, bool* ok) const {
    QStringList args = command;
    QString program = args.takeFirst();
    // For example, "pg_ctl stop" becomes "runuser -u postgres -- pg_ctl stop"; the "--" keeps the
    // options that follow for the server's command.
    if (::geteuid() == 0) {
        args = QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"),
                           program} +
               args;
        program = QStringLiteral("runuser");
    }
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    *ok = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return QString::fromLocal8Bit(p.readAll());
}

bool PgServer::init(QString* why) {
    // Under /tmp itself, which the user postgres can always reach (TMPDIR may be private).
    const QString base = ::geteuid() == 0 ? QStringLiteral("/tmp") : QDir::tempPath();
    m_dir = std::make_unique<QTemporaryDir>(base + QStringLiteral("/lexandor-pg-XXXXXX"));
    if (!m_dir->isValid()) {
        *why = QStringLiteral("Cannot make a temporary folder for the test server");
        return false;
    }
    const QDir dir(m_dir->path());
    m_password = QString::number(QRandomGenerator::global()->generate64(), 36);
    // initdb reads the password from this file, so it must exist before the folder is handed to
    // the user postgres below, who could not read a root-owned file of this mode.
    if (!writeFile(dir.filePath("pw"), m_password.toUtf8() + '\n',
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        *why = QStringLiteral("Cannot write the test server's password file");
        return false;
    }
    if (::geteuid() == 0)
        QProcess::execute(QStringLiteral("chown"),
                          {QStringLiteral("-R"), QStringLiteral("postgres:postgres"), dir.path()});
    bool ok = false;
    const QString out =
        run({bin("initdb"), QStringLiteral("-D"), dir.filePath("data"), QStringLiteral("-U"),
             user(), QStringLiteral("--pwfile"), dir.filePath("pw"),
             QStringLiteral("--auth=scram-sha-256"), QStringLiteral("-E"), QStringLiteral("UTF8"),
             QStringLiteral("--locale=C.UTF-8"), QStringLiteral("--no-sync")},
            &ok);
    // Removed whether or not initdb worked, since the cluster now keeps its own record of the
    // password.
    QFile::remove(dir.filePath("pw"));
    if (!ok) {
        *why = QStringLiteral("initdb failed: ") + out;
        return false;
    }
    // Writes the right password file and sets PGPASSFILE before anything connects. It comes after
    // the chown, so the file belongs to the user running the tests, whose processes read it.
    useWrongPassword(false);
    // Another process may take the port between freePort() and the server's own bind, so each
    // attempt picks a new one. `why` keeps the log of the last failure.
    for (int attempt = 0; attempt < 5; ++attempt) {
        m_port = freePort();
        if (start(why))
            break;
    }
    if (!m_running)
        return false;
    // Should this executable die, the server goes with it.
    QProcess::startDetached(
        QStringLiteral("sh"),
        {QStringLiteral("-c"),
         QStringLiteral("while kill -0 %1 2>/dev/null; do sleep 1; done; "
                        "%2 %3 stop -D '%4' -m immediate >/dev/null 2>&1; rm -rf '%5'")
             .arg(::getpid())
             .arg(::geteuid() == 0 ? QStringLiteral("runuser -u postgres --") : QString(),
                  bin("pg_ctl"), dir.filePath("data"), dir.path())});
    return true;
}

// The folder goes after this body, when m_dir is destroyed, so the server has stopped using it by
// then.
PgServer::~PgServer() {
    stop();
}

// pg_ctl waits up to 60 seconds for the server to accept connections, which stays within run()'s
// limit of 120. m_port is reused as it is, so URIs handed out earlier still hold after a restart.
// Durability is switched off for speed, as the data need not outlive the machine.
bool PgServer::start(QString* why) {
    const QDir dir(m_dir->path());
    bool ok = false;
    const QString options = QStringLiteral("-c listen_addresses=127.0.0.1 -p %1 -k %2 -c fsync=off "
                                           "-c full_page_writes=off -c max_connections=80 "
                                           "-c shared_buffers=32MB")
                                .arg(m_port)
                                .arg(dir.path());
    run({bin("pg_ctl"), QStringLiteral("start"), QStringLiteral("-w"), QStringLiteral("-t"),
         QStringLiteral("60"), QStringLiteral("-D"), dir.filePath("data"), QStringLiteral("-l"),
         dir.filePath("log"), QStringLiteral("-o"), options},
        &ok);
    m_running = ok;
    if (!ok && why) {
        QFile log(dir.filePath("log"));
        log.open(QIODevice::ReadOnly);
        *why = QStringLiteral("The test server did not start: ") + QString::fromUtf8(log.readAll());
    }
    return ok;
}

// Immediate mode skips the clean shutdown, so the next start() goes through crash recovery.
// Stopping twice does nothing the second time.
void PgServer::stop() {
    if (!m_running)
        return;
    bool ok = false;
    run({bin("pg_ctl"), QStringLiteral("stop"), QStringLiteral("-D"),
         QDir(m_dir->path()).filePath("data"), QStringLiteral("-m"), QStringLiteral("immediate"),
         QStringLiteral("-w")},
        &ok);
    m_running = false;
}

QString PgServer::uri(const QString& db) const {
    return QStringLiteral("postgresql://%1@127.0.0.1:%2/%3").arg(user()).arg(m_port).arg(db);
}

// The folder's slashes are encoded, "/tmp/a" as "%2Ftmp%2Fa", because the path stands in a query
// value. All four values go into one arg() call: chained calls would take the "%2" of "%2F" for a
// place marker.
QString PgServer::socketUri(const QString& db) const {
    return QStringLiteral("postgresql:///%1?host=%2&port=%3&user=%4")
        .arg(db, QString::fromLatin1(QUrl::toPercentEncoding(m_dir->path())),
             QString::number(m_port), user());
}

QString PgServer::passFile() const {
    return QDir(m_dir->path()).filePath("pgpass");
}

// The wrong password has a file of its own, so passFile() keeps naming the right one. The change
// reaches connections opened and processes started afterwards; open connections stay logged in.
void PgServer::useWrongPassword(bool wrong) {
    // libpq reads the file at every connection: "host:port:database:user:password".
    const QString file = wrong ? QDir(m_dir->path()).filePath("pgpass-wrong") : passFile();
    const QString password = wrong ? QStringLiteral("not-") + m_password : m_password;
    writeFile(file, QStringLiteral("*:*:*:%1:%2\n").arg(user(), password).toUtf8(),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    qputenv("PGPASSFILE", QFile::encodeName(file));
}

void PgServer::createDatabase(const QString& name, const QString& source) const {
    createDatabase(name, true, tools::parseSource(source));
}

void PgServer::createDatabase(const QString& name, bool withTables,
                              const tools::Source& source) const {
    // PostgreSQL cannot drop the database a session is connected to, so this goes through the
    // database postgres. FORCE ends other sessions still using the old one, and both statements
    // run outside a transaction, as the server demands.
    withDatabase(QStringLiteral("postgres"), m_port, [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        runSql(q, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
        runSql(q, QStringLiteral("CREATE DATABASE %1").arg(name));
    });
    if (!withTables)
        return;
    // Tables and rows go in as one transaction on a second connection. If a statement throws, the
    // connection closes without COMMIT and the new database stays empty.
    withDatabase(name, m_port, [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        runSql(q, QStringLiteral("BEGIN"));
        for (const QString& sql : store::detail::pgsql::createTables())
            runSql(q, sql);
        for (const store::Language& l : store::languages()) {
            QSqlQuery insert(db);
            insert.prepare(QStringLiteral("INSERT INTO %1 (connect, %2) VALUES (?, ?)")
                               .arg(l.tableName(), l.column()));
            // A language absent from the source gives an empty list, and its table stays empty.
            // Missing concept numbers and words are bound as typed nulls, which keeps a null word
            // apart from an empty one.
            for (const tools::WordRow& row : source.words.value(l.column())) {
                insert.addBindValue(row.conceptId ? QVariant(*row.conceptId)
                                                  : QVariant(QMetaType(QMetaType::Int)));
                insert.addBindValue(row.nullWord ? QVariant(QMetaType(QMetaType::QString))
                                                 : QVariant(row.word));
                if (!insert.exec())
                    throw std::runtime_error(insert.lastError().text().toStdString());
            }
        }
        QSqlQuery insert(db);
        insert.prepare(QStringLiteral("INSERT INTO maxcon VALUES (?)"));
        for (int c : source.concepts) {
            insert.addBindValue(c);
            if (!insert.exec())
                throw std::runtime_error(insert.lastError().text().toStdString());
        }
        runSql(q, QStringLiteral("COMMIT"));
    });
}

QList<QStringList> PgServer::query(const QString& dbName, const QString& sql) const {
    QList<QStringList> rows;
    withDatabase(dbName, m_port, [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        runSql(q, sql);
        // The rows are copied out here because the query is of no use once withDatabase() has
        // closed the connection.
        rows = rowsOf(q);
    });
    return rows;
}

void PgServer::exec(const QString& dbName, const QString& sql) const {
    withDatabase(dbName, m_port, [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        runSql(q, sql);
    });
}
