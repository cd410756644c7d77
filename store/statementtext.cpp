// The statements' text for the engine at hand: SQLite's from the catalogue (statements.cpp),
// PostgreSQL's from its dialect (detail/pgsql.cpp), which falls back on SQLite's where the two
// are the same. Apart from the catalogue, so that the dialect can use the catalogue's names.
#include "store/statements.h"

#include "store/detail/sqlerror.h"
#include "store/error.h"
#include "store/postgres/pgsql.h"

#include <QSqlDriver>
#include <QSqlQuery>

namespace store {

QString statementText(const Statement& s, Engine engine) {
    return engine == Engine::Postgres ? detail::pgsql::statementText(s) : sqliteStatementText(s);
}

void prepareStatement(QSqlQuery& query, const Statement& s) {
    // Convert the parameters first: a concept text that is no number fails before the store runs.
    const QVariantList values = parameterValues(s);
    const bool postgres = query.driver() && query.driver()->dbmsType() == QSqlDriver::PostgreSQL;
    QString text;
    if (postgres)
        text = detail::pgsql::statementText(s);
    else if (s.id == StatementId::ReadHighestConcept) // the word tables the file holds
        text = sqliteStatementText(s, query.driver()->tables(QSql::Tables));
    else
        text = sqliteStatementText(s);
    if (!query.prepare(text))
        throw detail::sqlError(query.lastError());
    for (const QVariant& v : values)
        query.addBindValue(v);
}

} // namespace store
