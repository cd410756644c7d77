#include "store/dictionarycheck.h"

#include "store/connection.h"
#include "store/detail/indexcache.h"
#include "store/detail/sqlitecall.h"
#include "store/detail/storesql.h"
#include "store/error.h"
#include "store/language.h"
#include "store/statements.h"

#include <QSet>

#include <sqlite3.h>

#include <functional>

namespace store {

namespace sql = detail::sql;
namespace {

constexpr int SampleCount = 5;

QString columnText(sqlite3_stmt* s, int column) {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, column)),
                             sqlite3_column_bytes(s, column));
}

// Runs a statement and turns each row into a sample; the finding counts rows (or `weight`).
void collect(sqlite3* handle, const Statement& s, const QString& what,
             const std::function<QString(sqlite3_stmt*)>& sample, QList<CheckFinding>& out,
             const std::function<qint64(sqlite3_stmt*)>& weight = {}) {
    detail::SqliteStatement st(handle, statementText(s));
    CheckFinding f{what, 0, {}};
    while (st.next()) {
        f.count += weight ? weight(st.get()) : 1;
        if (f.samples.size() < SampleCount)
            f.samples << sample(st.get());
    }
    if (f.count > 0)
        out << f;
}

QString conceptSample(sqlite3_stmt* s) {
    return sqlite3_column_type(s, 0) == SQLITE_NULL
               ? QStringLiteral("a row without concept number")
               : QStringLiteral("concept %1").arg(columnText(s, 0));
}

} // namespace

QList<CheckFinding> checkDictionary(const QString& path) {
    Connection connection(QStringLiteral("check"));
    connection.setFilePath(path);
    connection.ensureOpen();
    sqlite3* handle = connection.state()->handle();
    QList<CheckFinding> out;
    try {
        collect(
            handle, statement(StatementId::CheckIntegrity), QStringLiteral("damage to the file"),
            [](sqlite3_stmt* s) { return columnText(s, 0); }, out,
            [](sqlite3_stmt* s) { return columnText(s, 0) == QLatin1String("ok") ? 0 : 1; });
        if (!out.isEmpty())
            return out; // a damaged file can answer nothing else reliably

        QSet<QString> tables;
        {
            detail::SqliteStatement st(handle, statementText(statement(StatementId::ListTables)));
            while (st.next())
                tables << columnText(st.get(), 0);
        }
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

        detail::sqliteExec(handle, sql::BeginRead);
        collect(
            handle, statement(StatementId::ListConceptsAboveRecorded),
            QStringLiteral("concepts numbered above the highest number in maxcon"),
            [](sqlite3_stmt* s) { return QStringLiteral("concept %1").arg(columnText(s, 0)); },
            out);
        for (const Language& l : languages()) {
            collect(
                handle, statement(StatementId::ListRepeatedWords, &l),
                QStringLiteral("the same word twice in one concept (%1)").arg(l.name()),
                [](sqlite3_stmt* s) {
                    return QStringLiteral("%1: '%2' %3 times")
                        .arg(conceptSample(s), columnText(s, 1), columnText(s, 2));
                },
                out);
            collect(handle, statement(StatementId::ListEmptyWords, &l),
                    QStringLiteral("empty words (%1)").arg(l.name()), conceptSample, out);
            collect(
                handle, statement(StatementId::CountUnnumberedWords, &l),
                QStringLiteral("words without a concept number (%1)").arg(l.name()),
                [](sqlite3_stmt*) { return QString(); }, out,
                [](sqlite3_stmt* s) { return sqlite3_column_int64(s, 0); });
        }
        collect(
            handle, statement(StatementId::ListSingleLanguageConcepts),
            QStringLiteral("concepts with words in one language only"),
            [](sqlite3_stmt* s) {
                return QStringLiteral("concept %1 (%2 only)")
                    .arg(columnText(s, 0), columnText(s, 1));
            },
            out);
        detail::sqliteExec(handle, sql::Commit);
    } catch (const detail::SqliteFailure& f) {
        throw Error(QStringLiteral("Cannot check %1: %2").arg(connection.filePath(), f.message));
    }
    for (CheckFinding& f : out)
        f.samples.removeAll(QString());
    return out;
}

} // namespace store
