/*
 * Examines a dictionary with a series of queries and returns the faults as findings.
 * checkDictionary() opens its own connection, and collect() turns the rows of a query into at most
 * one finding with a count and sample texts. The order matters: damage or a missing table ends the
 * check early, since the later queries depend on both. The remaining queries run between one begin
 * and one commit, so their results describe the same state.
 */
#include "store/dictionarycheck.h"

#include "store/connection.h"
#include "store/copy.h"
#include "store/detail/pgsql.h"
#include "store/detail/sqlerror.h"
#include "store/detail/storesql.h"
#include "store/error.h"
#include "store/language.h"
#include "store/statements.h"

#include <QSet>
#include <QSqlDriver>
#include <QSqlQuery>

#include <functional>

namespace store {

namespace sql = detail::sql;
namespace {

constexpr int SampleCount = 5;

// The checks read a file or a server alike, through Qt SQL.
using Row = QSqlQuery;

// A null column comes back as an empty text, so callers that must tell null apart test the value
// itself.
QString columnText(const Row& r, int column) {
    return r.value(column).toString();
}

void run(const QSqlDatabase& db, const QString& sql) {
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw detail::sqlError(q.lastError());
}

// Runs a statement and turns each row into a sample; the finding counts rows (or `weight`).
void collect(const QSqlDatabase& db, const Statement& s, const QString& what,
             const std::function<QString(const Row&)>& sample, QList<CheckFinding>& out,
             const std::function<qint64(const Row&)>& weight = {}) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    prepareStatement(q, s);
    if (!q.exec())
        throw detail::sqlError(q.lastError());
    // The count covers the whole result while the samples stop at SampleCount: 12 repeated words
    // give count 12 and five samples. A row of weight 0 can still leave a sample, which does no
    // harm when the total stays 0, as the finding is then dropped.
    CheckFinding f{what, 0, {}};
    while (q.next()) {
        f.count += weight ? weight(q) : 1;
        if (f.samples.size() < SampleCount)
            f.samples << sample(q);
    }
    // next() returns false at the end of the rows and on a failure alike; without this test a read
    // that broke off would pass for a complete one.
    if (q.lastError().isValid())
        throw detail::sqlError(q.lastError());
    if (f.count > 0)
        out << f;
}

// Takes the concept number from column 0, so the statements it is used with must select that
// first. Null is worded separately, as it would otherwise read as "concept " with nothing after
// it.
QString conceptSample(const Row& r) {
    return r.value(0).isNull() ? QStringLiteral("a row without concept number")
                               : QStringLiteral("concept %1").arg(columnText(r, 0));
}

} // namespace

QList<CheckFinding> checkDictionary(const QString& path) {
    Connection connection(QStringLiteral("check"));
    pointAt(connection, path);
    // Opened before the try block, so a failure to open keeps its own message without the "Cannot
    // check" prefix.
    connection.ensureOpen();
    const QSqlDatabase handle = connection.database();
    const bool server = handle.driver()->dbmsType() == QSqlDriver::PostgreSQL;
    QList<CheckFinding> out;
    try {
        // A sound file answers with the single row "ok", which weighs 0 and so yields no finding;
        // another text counts 1 and becomes a sample.
        collect(
            handle, statement(StatementId::CheckIntegrity), QStringLiteral("damage to the file"),
            [](const Row& s) { return columnText(s, 0); }, out,
            [](const Row& s) { return columnText(s, 0) == QLatin1String("ok") ? 0 : 1; });
        if (!out.isEmpty())
            return out; // a damaged file can answer nothing else reliably

        QSet<QString> tables;
        {
            QSqlQuery q(handle);
            prepareStatement(q, statement(StatementId::ListTables));
            if (!q.exec())
                throw detail::sqlError(q.lastError());
            while (q.next())
                tables << columnText(q, 0);
        }
        // Built by hand instead of through collect(), because the fault here is the absence of a
        // row. With "pols" and "maxcon" absent, the count is 2 and both names are listed.
        CheckFinding missing{QStringLiteral("tables missing"), 0, {}};
        for (const QString& t :
             {QStringLiteral("engl"), QStringLiteral("fren"), QStringLiteral("germ"),
              QStringLiteral("hung"), QStringLiteral("neth"), QStringLiteral("pols"),
              QStringLiteral("maxcon")})
            if (!tables.contains(t)) {
                ++missing.count;
                missing.samples << t;
            }
        if (missing.count > 0) {
            out << missing;
            return out; // the other checks read every table
        }

        run(handle, detail::pgsql::beginCopySource(server)); // one state of the whole dictionary
        collect(
            handle, statement(StatementId::ListConceptsAboveRecorded),
            QStringLiteral("concepts numbered above the highest number in maxcon"),
            [](const Row& s) { return QStringLiteral("concept %1").arg(columnText(s, 0)); }, out);
        for (const Language& l : languages()) {
            collect(
                handle, statement(StatementId::ListRepeatedWords, &l),
                QStringLiteral("the same word twice in one concept (%1)").arg(l.name()),
                [](const Row& s) {
                    // The three texts go into one arg() call, which fills the places in a single
                    // pass, so a word that itself contains "%3" is shown unchanged. A result reads
                    // "concept 12: 'Rat' 2 times".
                    return QStringLiteral("%1: '%2' %3 times")
                        .arg(conceptSample(s), columnText(s, 1), columnText(s, 2));
                },
                out);
            collect(handle, statement(StatementId::ListEmptyWords, &l),
                    QStringLiteral("empty words (%1)").arg(l.name()), conceptSample, out);
            // This statement does the counting itself: its column 0 is the weight, so a row
            // holding 7 gives a count of 7, and 0 gives no finding. There is no place to name,
            // hence the blank sample.
            collect(
                handle, statement(StatementId::CountUnnumberedWords, &l),
                QStringLiteral("words without a concept number (%1)").arg(l.name()),
                [](const Row&) { return QString(); }, out,
                [](const Row& s) { return s.value(0).toLongLong(); });
        }
        collect(
            handle, statement(StatementId::ListSingleLanguageConcepts),
            QStringLiteral("concepts with words in one language only"),
            [](const Row& s) {
                return QStringLiteral("concept %1 (%2 only)")
                    .arg(columnText(s, 0), columnText(s, 1));
            },
            out);
        // Ends the transaction begun before the concept checks; a failure here is reported like
        // that of a query.
        run(handle, QString::fromLatin1(sql::Commit));
    } catch (const Error& e) {
        // Puts the server's description or the file path in front of the message, so the user can
        // tell which dictionary failed.
        throw Error(QStringLiteral("Cannot check %1: %2")
                        .arg(server ? connection.server()->describe() : connection.filePath(),
                             e.message()));
    }
    // Drops the blank samples left by the word counts, so a finding may have a count above zero
    // and an empty sample list.
    for (CheckFinding& f : out)
        f.samples.removeAll(QString());
    return out;
}

} // namespace store
