/*
 * Runs a fixed series of read queries over a dictionary, in a file or on a server, and turns what
 * they return into findings with a count and a few samples. checkDictionary opens the connection
 * and sends most queries through collect, which adds a finding only if its count is above zero;
 * checkWordText does the same for tests made on the raw bytes of each word. Damage or a missing
 * table ends the check early, as the later queries rely on both being in order. The remaining
 * queries run between one begin and one commit. Database failures are thrown as errors, and
 * checkDictionary puts the name of the file or server in front of those raised once it is open.
 */
#include "store/dictionarycheck.h"

#include "store/connection.h"
#include "store/copy.h"
#include "store/detail/sqlerror.h"
#include "store/error.h"
#include "store/index/foldedtext.h"
#include "store/language.h"
#include "store/postgres/pgsql.h"
#include "store/sqlite/storesql.h"
#include "store/statements.h"

#include <QSet>
#include <QSqlDriver>
#include <QSqlQuery>

#include <algorithm>
#include <functional>

namespace store {

namespace sql = detail::sql;
namespace {

// Limits the samples only: counting goes on after the fifth.
constexpr int SampleCount = 5;

// The checks read a file or a server alike, through Qt SQL.
using Row = QSqlQuery;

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
    // Without `weight` each returned row counts as one. With it, a single row can stand for many:
    // a row holding 12 gives a count of 12 and one sample, and a row holding 0 leaves no finding.
    QSqlQuery q(db);
    q.setForwardOnly(true);
    prepareStatement(q, s);
    if (!q.exec())
        throw detail::sqlError(q.lastError());
    CheckFinding f{what, 0, {}};
    while (q.next()) {
        f.count += weight ? weight(q) : 1;
        if (f.samples.size() < SampleCount)
            f.samples << sample(q);
    }
    // next() returns false at the end of the rows and on a failure alike, so the error is looked
    // at here; otherwise a read broken off halfway would pass for a complete one.
    if (q.lastError().isValid())
        throw detail::sqlError(q.lastError());
    if (f.count > 0)
        out << f;
}

QString conceptSample(const Row& r) {
    return r.value(0).isNull() ? QStringLiteral("a row without concept number")
                               : QStringLiteral("concept %1").arg(columnText(r, 0));
}

// A word's bytes as a sample shows them: its characters, and each byte that is not part of a
// whole UTF-8 character as \xHH.
QString shownBytes(const QByteArray& bytes) {
    QString shown;
    for (qsizetype i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // The first byte tells how long the character should be. Bytes 80 to C1 and those from F5
        // up cannot begin one, so they get 0 and are shown as hex.
        const qsizetype length = b < 0x80                 ? 1
                                 : b >= 0xC2 && b <= 0xDF ? 2
                                 : b >= 0xE0 && b <= 0xEF ? 3
                                 : b >= 0xF0 && b <= 0xF4 ? 4
                                                          : 0;
        // This view may reach past the end of a word cut off inside a character. It is read only
        // after the length test below has passed, so that test must stay first.
        const std::string_view sequence(bytes.constData() + i, static_cast<std::size_t>(length));
        if (length > 0 && i + length <= bytes.size() && detail::wellFormedUtf8(sequence)) {
            shown += detail::textOfUtf8(sequence);
            i += length;
        } else {
            shown +=
                QStringLiteral("\\x") + QString::number(b, 16).toUpper().rightJustified(2, u'0');
            // Only one byte is skipped, so a good character right after a bad byte is still shown:
            // the bytes 41 C3 42 become A\xC3B.
            ++i;
        }
    }
    return shown;
}

bool hasControl(const QString& word) {
    // The category covers U+0000 to U+001F and U+007F to U+009F, so a tab or line break inside a
    // word counts too.
    return std::any_of(word.begin(), word.end(),
                       [](QChar c) { return c.category() == QChar::Other_Control; });
}

// The words of one language that are no UTF-8 and those that hold control characters (which
// no terminal, window or XML file shows as they are).
void checkWordText(const QSqlDatabase& db, const Language& l, QList<CheckFinding>& out) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    prepareStatement(q, statement(StatementId::ListWordBytes, &l));
    if (!q.exec())
        throw detail::sqlError(q.lastError());
    CheckFinding illFormed{QStringLiteral("words that are not UTF-8 (%1)").arg(l.name()), 0, {}};
    CheckFinding controls{
        QStringLiteral("words holding control characters (%1)").arg(l.name()), 0, {}};
    while (q.next()) {
        // Taken as bytes, since converting to a QString first would lose the malformed sequences
        // this check looks for.
        const QByteArray bytes = q.value(2).toByteArray();
        const std::string_view view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        const bool wellFormed = detail::wellFormedUtf8(view);
        const QString word = detail::textOfUtf8(view);
        // A word lands in one finding at most, and being malformed comes first: its text is not
        // searched for control characters.
        CheckFinding* f = !wellFormed ? &illFormed : hasControl(word) ? &controls : nullptr;
        if (!f)
            continue;
        // The count before the increment decides: 0 to 4 add a sample, and from the sixth word on
        // only the number grows.
        if (f->count++ < SampleCount)
            f->samples << QStringLiteral("%1 row %2, %3: '%4'")
                              .arg(l.tableName(), columnText(q, 0),
                                   q.value(1).isNull()
                                       ? QStringLiteral("no concept number")
                                       : QStringLiteral("concept %1").arg(columnText(q, 1)),
                                   shownBytes(bytes));
    }
    if (q.lastError().isValid())
        throw detail::sqlError(q.lastError());
    for (const CheckFinding& f : {illFormed, controls})
        if (f.count > 0)
            out << f;
}

} // namespace

QList<CheckFinding> checkDictionary(const QString& path) {
    Connection connection(QStringLiteral("check"));
    pointAt(connection, path);
    // Stands outside the try block, so a failure to open reaches the caller with its own message,
    // without the "Cannot check" prefix.
    connection.ensureOpen();
    const QSqlDatabase handle = connection.database();
    const bool server = handle.driver()->dbmsType() == QSqlDriver::PostgreSQL;
    QList<CheckFinding> out;
    try {
        // A sound file answers with the row "ok", which weighs 0, so its finding is dropped
        // although a sample was taken. Any other row weighs 1 and is reported.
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

        // Begun only after the early returns above, so none of them leaves a transaction open.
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
                    return QStringLiteral("%1: '%2' %3 times")
                        .arg(conceptSample(s), columnText(s, 1), columnText(s, 2));
                },
                out);
            collect(handle, statement(StatementId::ListEmptyWords, &l),
                    QStringLiteral("empty words (%1)").arg(l.name()), conceptSample, out);
            // The number comes from the row's first column by way of the weight. There is no place
            // to name, so the sample is an empty string, removed before returning.
            collect(
                handle, statement(StatementId::CountUnnumberedWords, &l),
                QStringLiteral("words without a concept number (%1)").arg(l.name()),
                [](const Row&) { return QString(); }, out,
                [](const Row& s) { return s.value(0).toLongLong(); });
            checkWordText(handle, l, out);
        }
        collect(
            handle, statement(StatementId::ListSingleLanguageConcepts),
            QStringLiteral("concepts with words in one language only"),
            [](const Row& s) {
                return QStringLiteral("concept %1 (%2 only)")
                    .arg(columnText(s, 0), columnText(s, 1));
            },
            out);
        run(handle, QString::fromLatin1(sql::Commit));
    } catch (const Error& e) {
        throw Error(QStringLiteral("Cannot check %1: %2")
                        .arg(server ? connection.server()->describe() : connection.filePath(),
                             e.message()));
    }
    // Comparing with QString() matches empty strings as well as null ones, so a finding that has
    // only a number ends up with an empty sample list.
    for (CheckFinding& f : out)
        f.samples.removeAll(QString());
    return out;
}

} // namespace store
