#include "store/connection.h"

#include "store/detail/dictionaryfile.h"
#include "store/detail/indexcache.h"
#include "store/detail/sqlerror.h"
#include "store/detail/storesql.h"
#include "store/detail/unicodetext.h"
#include "store/error.h"

#include <QDir>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <sqlite3.h>

namespace store {
namespace {

int g_busyTimeoutMs = 5000;
QString g_fileName;

QString uniqueName(const QString& role, const void* self) {
    return QStringLiteral("lexandor-%1-%2").arg(role).arg(reinterpret_cast<quintptr>(self), 0, 16);
}

sqlite3* handleOf(const QSqlDatabase& db) {
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        throw Error(QStringLiteral("The SQLite driver gave no database handle"));
    return *static_cast<sqlite3* const*>(v.constData());
}

void checkHoldsDictionary(QSqlDatabase& db, const QString& path) {
    QSqlQuery q(db);
    if (!q.exec(QString::fromLatin1(detail::sql::CountDictionaryTables)))
        throw Error(QStringLiteral("Cannot read the dictionary file %1: %2")
                        .arg(path, detail::sqlError(q.lastError()).message()));
    if (!q.next() || q.value(0).toInt() == 0)
        throw Error(QStringLiteral("%1 holds no Lexandor dictionary: none of the tables engl, "
                                   "fren, germ, hung, neth, pols and maxcon is in it")
                        .arg(path));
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
    return g_busyTimeoutMs;
}

void Connection::setBusyTimeoutMs(int ms) {
    g_busyTimeoutMs = ms;
}

bool Connection::isOpen() const {
    return m_open;
}

QSqlDatabase Connection::database() const {
    return QSqlDatabase::database(m_name, false);
}

QString Connection::filePath() const {
    return QDir::current().absoluteFilePath(m_path.isEmpty() ? fileName() : m_path);
}

void Connection::ensureOpen() {
    if (m_open)
        return;
    const QString path = filePath();
    detail::checkDictionaryFile(path);

    QSqlDatabase db = QSqlDatabase::contains(m_name) ? QSqlDatabase::database(m_name, false)
                                                     : QSqlDatabase::addDatabase("QSQLITE", m_name);
    if (!db.isValid())
        throw Error(QStringLiteral("The SQLite driver for Qt is not installed"));
    // mode=rw: open an existing file for reading and writing, never create one; mode=ro: read.
    db.setDatabaseName(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) +
                       (m_readOnly ? QStringLiteral("?mode=ro") : QStringLiteral("?mode=rw")));
    db.setConnectOptions(
        QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(g_busyTimeoutMs));
    if (!db.open()) {
        const Error e = detail::sqlError(db.lastError());
        db.close();
        throw Error(
            QStringLiteral("Cannot open the dictionary file %1: %2").arg(path, e.message()));
    }
    try {
        detail::registerTextFunctions(handleOf(db));
        checkHoldsDictionary(db, path);
        m_state = std::make_unique<detail::ConnectionState>(handleOf(db), detail::fileKeyOf(path));
    } catch (...) {
        db.close();
        throw;
    }
    m_open = true;
    emit opened();
}

} // namespace store
