#include "store/detail/preparestatement.h"

#include "store/detail/sqlerror.h"
#include "store/error.h"
#include "store/statements.h"

#include <QSqlQuery>

namespace store::detail {

void prepareOn(const FileKey& file, QSqlQuery& query, const Statement& statement) {
    try {
        prepareStatement(query, statement);
    } catch (const Error&) {
        if (query.lastError().isValid()) // the store rejected the text, not a parameter
            throw failureOn(file, query.lastError());
        throw;
    }
}

} // namespace store::detail
