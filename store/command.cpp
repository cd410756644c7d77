#include "store/command.h"

#include "store/connection.h"
#include "store/detail/indexcache.h"
#include "store/detail/sqlerror.h"
#include "store/error.h"

#include <QSqlQuery>

namespace store {

void Command::execute(const Statement& statement) {
    if (!m_connection)
        throw Error(QStringLiteral("The command has no connection to the dictionary"));
    m_connection->ensureOpen();
    QSqlQuery query(m_connection->database());
    prepareStatement(query, statement);
    if (!query.exec())
        throw detail::sqlError(query.lastError());
    // The other connection sees the new row through the file's data version; this one needs
    // telling, and so does every index the two share.
    if (statement.id == StatementId::InsertWord && statement.language && m_connection->state())
        m_connection->state()->noteWrite(*statement.language);
}

} // namespace store
