#include "command.h"

#include "connection.h"
#include "error.h"
#include "sqlerror.h"

#include <QSqlQuery>

namespace store {

void Command::execute(const Statement& statement) {
    if (!m_connection)
        throw Error(QStringLiteral("The command has no connection to the dictionary"));
    m_connection->ensureOpen();
    QSqlQuery query(m_connection->database());
    prepareStatement(query, statement);
    if (!query.exec())
        throw sqlError(query.lastError());
}

} // namespace store
