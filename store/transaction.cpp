#include "store/transaction.h"

#include "store/connection.h"
#include "store/detail/sqlerror.h"
#include "store/detail/storesql.h"

#include <QSqlQuery>

namespace store {
namespace {

void run(Connection& c, const char* text) {
    QSqlQuery q(c.database());
    if (!q.exec(QString::fromLatin1(text)))
        throw detail::sqlError(q.lastError());
}

} // namespace

WriteTransaction::WriteTransaction(Connection& connection) : m_connection(&connection) {
    connection.ensureOpen();
    run(connection, detail::sql::BeginWrite);
    m_active = true;
}

WriteTransaction::~WriteTransaction() {
    if (m_active && m_connection) {
        QSqlQuery q(m_connection->database());
        q.exec(QString::fromLatin1(detail::sql::Rollback));
    }
}

void WriteTransaction::commit() {
    if (!m_active || !m_connection)
        return;
    run(*m_connection, detail::sql::Commit);
    m_active = false;
}

} // namespace store
