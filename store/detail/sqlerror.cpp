/*
 * Words database failures for the user in two layers. failureOn() judges a failure on a local file
 * by SQLite's numeric result code, which tells apart cases whose texts may read alike. Whatever
 * has no file path, no numeric code or no case of its own goes on to sqlError(), which knows only
 * the message text. The one state touched is the damage note, made through noteDamaged() before
 * the message is returned.
 */
#include "store/detail/sqlerror.h"

#include "store/detail/checkcommand.h"
#include "store/sqlite/damage.h"

#include "store/detail/filekey.h"

#include <QFileInfo>

#include <sqlite3.h>

#include <QRegularExpression>

namespace store::detail {

// Takes the database's own text, else the driver's, else a fixed sentence, so the message is never
// empty. The tests then run from top to bottom and the first match wins; a text that none knows is
// passed on, with its line breaks made spaces.
Error sqlError(const QSqlError& error) {
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.driverText().trimmed();
    if (text.isEmpty())
        text = QStringLiteral("The dictionary store failed");

    // PostgreSQL's words for the same failures, and for a server gone away.
    text.replace(QLatin1String("\n\t"), QLatin1String(" ")).replace(u'\n', u' ');
    static const QRegularExpression noRelation(
        QStringLiteral("^relation \"([^\"]+)\" does not exist"));
    static const QRegularExpression noColumn(QStringLiteral("^column \"([^\"]+)\" does not exist"));
    if (const auto m = noRelation.match(text); m.hasMatch())
        return Error(QStringLiteral("The dictionary has no table '%1'").arg(m.captured(1)));
    if (const auto m = noColumn.match(text); m.hasMatch())
        return Error(QStringLiteral("The dictionary has no column '%1'").arg(m.captured(1)));
    for (const char* lost : {"server closed the connection", "no connection to the server",
                             "terminating connection", "could not receive data from server",
                             "could not send data to server", "connection to server was lost"})
        if (text.contains(QLatin1String(lost)))
            return Error(QStringLiteral("The connection to the dictionary server was lost; "
                                        "Lexandor connects again at the next step (%1)")
                             .arg(text.simplified()));
    // The prefix is 15 characters long, so mid(15) leaves the name alone: "no such table: words"
    // gives words. The column prefix below has 16.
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

Error failureOn(const FileKey& file, const QSqlError& error) {
    if (file.path.isEmpty()) // a server's: its codes are SQLSTATEs, not SQLite's
        return sqlError(error);
    // An empty or non-numeric code leaves this false, and the text then has to decide.
    bool numbered = false;
    const int code = error.nativeErrorCode().toInt(&numbered);
    const QString text = error.databaseText().trimmed();
    const QString& path = file.path;
    // Tested ahead of the other codes, so a code that counts as damage is always noted, whatever
    // else it might match below.
    if (numbered && isDamageCode(code)) {
        noteDamaged(file);
        // This form of arg() fills all places in one pass, so a path that itself contains %2 is
        // kept as it is.
        return Error(QStringLiteral("The dictionary file %1 is damaged (%2); Lexandor reads what "
                                    "it still can but writes nothing more to it in this run. "
                                    "Check it with the command: %3")
                         .arg(path, text, checkCommand(path)));
    }
    if (!numbered)
        return sqlError(error);
    // Compares the whole extended code, so these special read-only cases must come before the
    // general test below, which would match them too.
    switch (code) {
    case SQLITE_FULL:
        return Error(QStringLiteral("There is no room left on the disk for the dictionary file "
                                    "%1; nothing was written (%2)")
                         .arg(path, text));
    case SQLITE_READONLY_DIRECTORY:
        return Error(QStringLiteral("The folder %1 cannot be written: while it saves, SQLite "
                                    "writes a journal file beside the dictionary file, so the "
                                    "folder must be writable too; nothing was saved (%2)")
                         .arg(QFileInfo(path).absolutePath(), text));
    case SQLITE_READONLY_ROLLBACK:
        return Error(QStringLiteral("The dictionary file %1 holds a change another program left "
                                    "unfinished when it stopped (%1-journal), which a program "
                                    "that only reads it cannot take back; it can be read again "
                                    "once a program that may write to it has opened it, for "
                                    "instance: %3 (%2)")
                         .arg(path, text, checkCommand(path)));
    case SQLITE_READONLY_DBMOVED:
        return Error(QStringLiteral("The dictionary file %1 was moved or deleted while Lexandor "
                                    "had it open; nothing was saved (%2)")
                         .arg(path, text));
    }
    // The low byte is the primary code: SQLITE_READONLY_DBMOVED is 1032, and 1032 & 0xFF is 8,
    // SQLITE_READONLY. SQLITE_READONLY_RECOVERY shares that byte but is left to sqlError().
    if ((code & 0xFF) == SQLITE_READONLY && code != SQLITE_READONLY_RECOVERY)
        return Error(QStringLiteral("The dictionary file %1 is read-only, so nothing can be "
                                    "saved to it (%2)")
                         .arg(path, text));
    // Covers the whole family of I/O errors: SQLITE_IOERR_FSYNC, 1034, also gives 10 here.
    if ((code & 0xFF) == SQLITE_IOERR)
        return Error(QStringLiteral("Reading or writing the dictionary file %1 failed (%2)")
                         .arg(path, text));
    return sqlError(error);
}

} // namespace store::detail
