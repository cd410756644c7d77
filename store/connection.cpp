#include "store/connection.h"

#include "store/detail/indexcache.h"
#include "store/detail/sqlerror.h"
#include "store/error.h"
#include "store/postgres/pglink.h"
#include "store/postgres/pgsql.h"
#include "store/serveraddress.h"
#include "store/sqlite/damage.h"
#include "store/sqlite/dictionaryfile.h"
#include "store/sqlite/lockwait.h"
#include "store/sqlite/storesql.h"
#include "store/sqlite/unicodetext.h"

#include <QDir>
#include <QFile>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace store {
namespace {

QString g_fileName;

// Qt's registry holds one database per name, so the object's address in hexadecimal keeps two live
// connections of the same role apart: role main at address 0x7f10 gives lexandor-main-7f10.
QString uniqueName(const QString& role, const void* self) {
    return QStringLiteral("lexandor-%1-%2").arg(role).arg(reinterpret_cast<quintptr>(self), 0, 16);
}

sqlite3* handleOf(const QSqlDatabase& db) {
    const QVariant v = db.driver()->handle();
    // The variant holds the pointer under its type name. That is compared first, because the cast
    // below would read any other content as a sqlite3 pointer.
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        throw Error(QStringLiteral("The SQLite driver gave no database handle"));
    return *static_cast<sqlite3* const*>(v.constData());
}

void checkHoldsDictionary(QSqlDatabase& db, const detail::FileKey& file) {
    QSqlQuery q(db);
    if (!q.exec(QString::fromLatin1(detail::sql::CountDictionaryTables))) {
        const Error e = detail::failureOn(file, q.lastError());
        // For a damaged file the message of failureOn() stands as it is; another failure is
        // wrapped with the path.
        if (detail::isDamaged(file))
            throw e;
        throw Error(
            QStringLiteral("Cannot read the dictionary file %1: %2").arg(file.path, e.message()));
    }
    if (!q.next() || q.value(0).toInt() == 0)
        throw Error(QStringLiteral("%1 holds no Lexandor dictionary: none of the tables engl, "
                                   "fren, germ, hung, neth, pols and maxcon is in it")
                        .arg(file.path));
}

} // namespace

Connection::Connection(const QString& role, QObject* parent)
    : QObject(parent), m_name(uniqueName(role, this)) {
    setObjectName(role);
}

Connection::~Connection() {
    m_state.reset();
    if (QSqlDatabase::contains(m_name)) {
        {
            // The inner block ends the life of db before removeDatabase(), since Qt wants no copy
            // in use when a name is removed.
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
}

QString Connection::fileName() {
    return g_fileName.isEmpty() ? QStringLiteral("data.mdb") : g_fileName;
}

void Connection::setFileName(const QString& name) {
    g_fileName = name;
}

int Connection::busyTimeoutMs() {
    return detail::lockTimeoutMs();
}

void Connection::setBusyTimeoutMs(int ms) {
    detail::setLockTimeoutMs(ms);
}

bool Connection::isOpen() const {
    return m_open;
}

QSqlDatabase Connection::database() const {
    // The false keeps Qt from opening the database by itself, which would go round the checks of
    // ensureOpen().
    return QSqlDatabase::database(m_name, false);
}

QString Connection::filePath() const {
    return QDir::current().absoluteFilePath(m_path.isEmpty() ? fileName() : m_path);
}

// The file by its name is another one now (deleted, or another put in its place), or SQLite
// opened it for reading only and it can be written now; and no transaction is open.
bool Connection::fileChanged() const {
    // SQLite leaves autocommit mode while a transaction is open. The file is then kept even if its
    // name now means another, as a switch would split the transaction.
    if (!m_state || m_state->server() || !sqlite3_get_autocommit(m_state->handle()))
        return false;
    const detail::FileKey& file = m_state->file();
    const detail::FileKey now = detail::fileKeyOf(file.path);
    if (now.device != file.device || now.inode != file.inode)
        return true;
    // A connection meant to be read-only stays as it is. AT_EACCESS asks for the effective user,
    // whose rights decide when the file is opened again.
    return !m_readOnly && sqlite3_db_readonly(m_state->handle(), "main") == 1 &&
           ::faccessat(AT_FDCWD, QFile::encodeName(file.path).constData(), W_OK, AT_EACCESS) == 0;
}

void Connection::close() {
    m_state.reset();
    m_seenDataVersion = -1; // the next connection's numbers start anew
    m_seenRenewals = 0;
    QSqlDatabase db = database();
    db.close();
    m_open = false;
}

qint64 Connection::dataVersion() {
    ensureOpen();
    if (detail::ServerLink* server = m_state->server()) { // ensureOpen() took in what was heard
        server->lookForChanges();
        return static_cast<qint64>(server->insertsHeard());
    }
    QSqlQuery query(database());
    if (!query.exec(QString::fromLatin1(detail::sql::DataVersion)) || !query.next()) {
        // A change another program left unfinished, which this connection cannot take back:
        // nothing it could read has changed meanwhile, and the word lists answer from memory.
        if (query.lastError().nativeErrorCode() == QString::number(SQLITE_READONLY_ROLLBACK))
            return m_version;
        throw detail::failureOn(m_state->file(), query.lastError());
    }
    // SQLite's number tells only of commits; a large table read afresh after one replaces its
    // index later, and the lists answered meanwhile from the old one are out of date too.
    const qint64 dataVersion = query.value(0).toLongLong();
    const std::uint64_t renewals = m_state->renewals();
    if (dataVersion != m_seenDataVersion || renewals != m_seenRenewals) {
        m_seenDataVersion = dataVersion;
        m_seenRenewals = renewals;
        ++m_version;
    }
    return m_version;
}

std::optional<ServerAddress> Connection::server() const {
    if (m_server)
        return m_server;
    // A file named on purpose (by a tool, or the program started on it) wins over lexandor.conf.
    return m_path.isEmpty() && g_fileName.isEmpty() ? configuredServer() : std::nullopt;
}

void Connection::ensureOpen() {
    if (m_open && m_state->alive() && !fileChanged()) {
        // A program stopped while writing to the file: this connection cannot take its
        // unfinished change back itself.
        if (m_readOnly && !m_state->server())
            detail::takeBackUnfinishedChange(m_state->file().path);
        return;
    }
    // A deleted or replaced file is let go: what is saved must go to the file by that name. A
    // server that went away is connected to afresh, and the tables are checked again.
    if (m_open)
        close();
    if (const std::optional<ServerAddress> server = this->server()) {
        QSqlDatabase db = detail::openServer(m_name, *server);
        try {
            m_state = std::make_unique<detail::ConnectionState>(
                std::make_unique<detail::ServerLink>(db, server->key()));
            QSqlQuery q(db);
            if (m_readOnly && !q.exec(QString::fromLatin1(detail::pgsql::ReadOnlySession)))
                throw detail::sqlError(q.lastError());
        } catch (...) {
            m_state.reset();
            db.close();
            throw;
        }
        m_open = true;
        emit opened();
        return;
    }
    const QString path = filePath();
    detail::checkDictionaryFile(path);
    if (m_readOnly)
        detail::takeBackUnfinishedChange(path);

    if (QSqlDatabase::contains(m_name) &&
        QSqlDatabase::database(m_name, false).driverName() != QLatin1String("QSQLITE"))
        QSqlDatabase::removeDatabase(m_name);
    QSqlDatabase db = QSqlDatabase::contains(m_name) ? QSqlDatabase::database(m_name, false)
                                                     : QSqlDatabase::addDatabase("QSQLITE", m_name);
    if (!db.isValid())
        throw Error(QStringLiteral("The SQLite driver for Qt is not installed"));
    detail::openExistingFile(db, path, m_readOnly, detail::lockTimeoutMs());
    try {
        sqlite3* handle = handleOf(db);
        // Full result codes: a folder that cannot take the journal is told from a read-only file.
        sqlite3_extended_result_codes(handle, 1);
        detail::setLockWait(handle, detail::lockTimeoutMs());
        detail::registerTextFunctions(handle);
        const detail::FileKey file = detail::fileKeyOf(path);
        checkHoldsDictionary(db, file);
        m_state = std::make_unique<detail::ConnectionState>(handle, file);
        m_state->onWordsRenewed([this](const Language& l) { emit wordsChanged(&l); });
    } catch (...) {
        db.close();
        throw;
    }
    m_open = true;
    emit opened();
}

} // namespace store
