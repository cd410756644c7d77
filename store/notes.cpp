/*
 * Reads a dictionary's notes through Qt SQL, either all of them grouped by concept number or those
 * of one concept on a connection the caller already has. Both readers look for the notes table in
 * the list of tables first, so a dictionary without one gives an empty result rather than a failed
 * statement. The two fixed lists of note kinds are here as well.
 */
#include "store/notes.h"

#include "store/copy.h"
#include "store/detail/sqlerror.h"
#include "store/error.h"
#include "store/statements.h"

#include <QSqlQuery>

namespace store {
namespace {

// Compares the listed table names exactly, case included, and stops at the first match.
bool hasNotes(Connection& c) {
    c.ensureOpen();
    QSqlQuery q(c.database());
    prepareStatement(q, statement(StatementId::ListTables));
    if (!q.exec())
        throw detail::sqlError(q.lastError());
    while (q.next())
        if (q.value(0).toString() == QLatin1String("notes"))
            return true;
    return false;
}

} // namespace

const QStringList& noteKinds() {
    static const QStringList kinds = {QStringLiteral("subjectField"), QStringLiteral("definition"),
                                      QStringLiteral("note")};
    return kinds;
}

const QStringList& wordNoteKinds() {
    static const QStringList kinds = {QStringLiteral("reliabilityCode"), QStringLiteral("termType"),
                                      QStringLiteral("administrativeStatus")};
    return kinds;
}

QHash<qint64, QList<Note>> readAllNotes(const QString& where) {
    Connection c(QStringLiteral("notes"));
    pointAt(c, where);
    QHash<qint64, QList<Note>> out;
    if (!hasNotes(c))
        return out;
    QSqlQuery q(c.database());
    q.setForwardOnly(true);
    prepareStatement(q, statement(StatementId::ListNotes));
    if (!q.exec())
        throw detail::sqlError(q.lastError());
    // Column 0 picks the concept's list; columns 1 to 4 fill Note in the order its fields are
    // declared, so the statement and the struct must change together.
    while (q.next())
        out[q.value(0).toLongLong()] << Note{q.value(1).toString(), q.value(2).toString(),
                                             q.value(3).toString(), q.value(4).toString()};
    return out;
}

QList<Note> notesOfConcept(Connection& connection, qint64 number) {
    QList<Note> out;
    if (!hasNotes(connection))
        return out;
    QSqlQuery q(connection.database());
    q.setForwardOnly(true);
    prepareStatement(q, statement(StatementId::ListNotesOfConcept));
    q.addBindValue(number);
    if (!q.exec())
        throw detail::sqlError(q.lastError());
    while (q.next())
        out << Note{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                    q.value(3).toString()};
    return out;
}

} // namespace store
