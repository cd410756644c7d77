#include "store/command.h"

#include "store/connection.h"
#include "store/detail/indexcache.h"
#include "store/detail/preparestatement.h"
#include "store/detail/sqlerror.h"
#include "store/error.h"
#include "store/postgres/pglink.h"
#include "store/sqlite/storesql.h"
#include "store/transaction.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace store {
namespace {

// The table an insert adds its row to.
QString targetTable(const Statement& s) {
    return s.id == StatementId::InsertWord ? s.language->tableName() : QStringLiteral("maxcon");
}

// Reads the row just added back by its rowid: a trigger of the file's own may have ignored,
// removed or changed it, and a row the file did not keep must not be reported stored.
void confirmStored(Connection& c, const Statement& s, QSqlQuery& insert) {
    const detail::FileKey& file = c.state()->file();
    const QVariantList bound = insert.boundValues();
    const QVariant rowid = insert.lastInsertId();
    bool kept = insert.numRowsAffected() == 1 && rowid.isValid();
    if (kept) {
        QSqlQuery row(c.database());
        row.setForwardOnly(true);
        if (!row.prepare(detail::sql::rowByRowid(targetTable(s))))
            throw detail::failureOn(file, row.lastError());
        row.addBindValue(rowid);
        if (!row.exec())
            throw detail::failureOn(file, row.lastError());
        kept = row.next() && row.record().count() >= bound.size();
        for (int i = 0; kept && i < bound.size(); ++i)
            kept = row.value(i).toString() == bound.at(i).toString();
    }
    if (!kept)
        throw Error(QStringLiteral("The dictionary did not keep the row just added to %1 (a "
                                   "trigger or view of the file's own took it back); nothing was "
                                   "saved")
                        .arg(targetTable(s)));
}

} // namespace

void Command::execute(const Statement& statement) {
    if (!m_connection)
        throw Error(QStringLiteral("The command has no connection to the dictionary"));
    Connection& c = *m_connection;
    parameterValues(statement); // a parameter that does not convert fails before any lock
    c.ensureOpen();
    if (detail::ServerLink* server = c.state()->server()) {
        server->runInsert(statementText(statement, Engine::Postgres), parameterValues(statement),
                          targetTable(statement));
    } else {
        // The insert and its check are one write: all of it is in the file, or none.
        WriteTransaction write(c);
        QSqlQuery query(c.database());
        detail::prepareOn(c.state()->file(), query, statement);
        if (!query.exec())
            throw detail::failureOn(c.state()->file(), query.lastError());
        if (statement.id == StatementId::InsertWord || statement.id == StatementId::RecordConcept)
            confirmStored(c, statement, query);
        write.commit();
    }
    // The other connection sees the new row through the file's data version; this one needs
    // telling, and so does every index the two share.
    if (statement.id == StatementId::InsertWord && statement.language)
        c.state()->noteWrite(*statement.language);
}

} // namespace store
