#include "store/detail/sqlerror.h"

namespace store::detail {

Error sqlError(const QSqlError& error) {
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.driverText().trimmed();
    if (text.isEmpty())
        text = QStringLiteral("The dictionary store failed");

    if (text.startsWith(QLatin1String("no such table: ")))
        return Error(QStringLiteral("The dictionary has no table '%1'").arg(text.mid(15)));
    if (text.startsWith(QLatin1String("no such column: ")))
        return Error(QStringLiteral("The dictionary has no column '%1'").arg(text.mid(16)));
    if (text.contains(QLatin1String("database is locked")))
        return Error(QStringLiteral("The dictionary is locked by another program; try again in a "
                                    "moment (%1)")
                         .arg(text));
    if (text.contains(QLatin1String("readonly database")))
        return Error(QStringLiteral("The dictionary file cannot be written (%1)").arg(text));
    return Error(text);
}

} // namespace store::detail
