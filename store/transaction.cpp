#include "store/transaction.h"

#include "store/connection.h"
#include "store/detail/indexcache.h"
#include "store/detail/sqlerror.h"
#include "store/postgres/pglink.h"
#include "store/postgres/pgsql.h"
#include "store/sqlite/damage.h"
#include "store/sqlite/storesql.h"

#include <QSqlQuery>

#include <sqlite3.h>

namespace store {
namespace {

void run(Connection& c, const char* text) {
    QSqlQuery q(c.database());
    if (!q.exec(QString::fromLatin1(text)))
        throw detail::failureOn(c.state()->file(), q.lastError());
}

} // namespace

WriteTransaction::WriteTransaction(Connection& connection) : m_connection(&connection) {
    connection.ensureOpen();
    if (detail::ServerLink* server = connection.state()->server()) {
        // The server's rows are not locked by a transaction as a file is: the lock that New
        // word and the imports need goes with the first statement, so that it is held for as
        // few round trips as can be.
        server->beginWithNext();
        m_active = true;
        return;
    }
    detail::refuseWritingIfDamaged(connection.state()->file());
    m_nested = !sqlite3_get_autocommit(connection.state()->handle());
    run(connection, m_nested ? detail::sql::Savepoint : detail::sql::BeginWrite);
    m_active = true;
}

WriteTransaction::~WriteTransaction() {
    if (!m_active || !m_connection || !m_connection->isOpen())
        return;
    if (detail::ServerLink* server = m_connection->state()->server()) {
        server->rolledBack();
        return;
    }
    QSqlQuery q(m_connection->database());
    if (m_nested) {
        q.exec(QString::fromLatin1(detail::sql::RollbackToSavepoint));
        q.exec(QString::fromLatin1(detail::sql::ReleaseSavepoint));
    } else {
        q.exec(QString::fromLatin1(detail::sql::Rollback));
    }
}

void WriteTransaction::commit() {
    if (!m_active || !m_connection)
        return;
    if (detail::ServerLink* server = m_connection->state()->server()) {
        server->commit(); // with the inserts and their notifications, in one round trip
    } else {
        run(*m_connection, m_nested ? detail::sql::ReleaseSavepoint : detail::sql::Commit);
    }
    m_active = false;
}

} // namespace store
