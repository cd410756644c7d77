/*
 * Reads a dictionary concept by concept, by merging one cursor per language, each ordered by
 * concept number. The constructor opens a read transaction, adds up the row counts and places each
 * cursor on its first row; next() then gathers the words of the lowest number under the cursors
 * and moves past them. FileCursor and ServerCursor hide from next() whether the rows come from
 * SQLite or in batches from PostgreSQL. The destructor drops the cursors and ends the transaction.
 * wordsOfConcept() stands apart from this: it looks up one concept in one language on a connection
 * the caller supplies.
 */
#include "store/conceptreader.h"

#include "store/copy.h"
#include "store/detail/indexcache.h"
#include "store/detail/indexswitches.h"
#include "store/detail/sqlerror.h"
#include "store/error.h"
#include "store/index/foldedtext.h"
#include "store/postgres/pgsql.h"
#include "store/resultset.h"
#include "store/sqlite/sqlitecall.h"
#include "store/sqlite/storesql.h"
#include "store/statements.h"

#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

#include <limits>

namespace store {

namespace sql = detail::sql;

// One language's words, ordered by concept: the current row is the next one to hand out.
struct ConceptReader::Cursor {
    // number() and word() may be called only while this is false. Both kinds of cursor take their
    // first step on construction, so a new one is already on a row or at the end.
    bool atEnd = false;
    virtual ~Cursor() = default;
    virtual void step() = 0;
    virtual std::int64_t number() const = 0;
    /// The current row's word; `wellFormed` false when its bytes were not UTF-8.
    virtual QString word(bool& wellFormed) const = 0;
};

namespace {

// A file's: one statement stepped through.
struct FileCursor final : ConceptReader::Cursor {
    detail::SqliteStatement statement;
    FileCursor(sqlite3* handle, const QString& sql) : statement(handle, sql) { step(); }
    void step() override { atEnd = !statement.next(); }
    std::int64_t number() const override { return sqlite3_column_int64(statement.get(), 0); }
    QString word(bool& wellFormed) const override {
        // The length comes from the column, so a word with a NUL byte inside is not cut short; a
        // NULL word gives an empty view.
        const std::string_view bytes(
            reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 1)),
            static_cast<std::size_t>(sqlite3_column_bytes(statement.get(), 1)));
        // Judged on the raw bytes; the decoded word is returned either way, and the caller decides
        // what to do with the flag.
        wellFormed = detail::wellFormedUtf8(bytes);
        return detail::textOfUtf8(bytes);
    }
};

// A server's: a cursor of the read transaction, fetched a batch at a time, so memory holds a
// batch per language however large the dictionary.
struct ServerCursor final : ConceptReader::Cursor {
    static constexpr int BatchRows = 4096;
    QSqlQuery batch;
    QString fetch;
    int left = 0; // rows of the batch not yet stepped to
    ServerCursor(const QSqlDatabase& db, const QString& name, const QString& sql)
        : batch(db), fetch(detail::pgsql::fetchFrom(name, BatchRows)) {
        if (!batch.exec(detail::pgsql::declareCursor(name, sql)))
            throw detail::sqlError(batch.lastError());
        next();
        step();
    }
    void next() {
        if (!batch.exec(fetch))
            throw detail::sqlError(batch.lastError());
        left = batch.size();
    }
    void step() override {
        // Only a full batch can have more rows behind it. 10000 rows come as 4096, 4096 and 1808,
        // and the short batch ends the reading without another fetch; 8192 rows take a third,
        // empty fetch, which leaves `left` at 0 and sets atEnd.
        if (left == 0 && batch.size() == BatchRows)
            next();
        atEnd = left == 0 || !batch.next();
        if (!atEnd)
            --left;
    }
    std::int64_t number() const override { return batch.value(0).toLongLong(); }
    QString word(bool& wellFormed) const override { // the server holds UTF-8 only
        wellFormed = true;
        return batch.value(1).toString();
    }
};

} // namespace

QStringList wordsOfConcept(Connection& connection, const Language& l, const QString& conceptText) {
    connection.ensureOpen();
    if (!connection.server()) {
        // Read from the file's bytes, so a word that is no UTF-8 reads as the word lists (the
        // in-memory index) and the export read it, not as Qt's SQLite driver decodes it.
        const Statement s = listTranslations(l, conceptText);
        try {
            detail::SqliteStatement rows(connection.state()->handle(), statementText(s));
            rows.bindInt64(1, conceptNumberOrZero(conceptText));
            QStringList words;
            // Each row gives one entry, a NULL word a null string. The type is tested before the
            // text is read, since SQLite leaves it undefined after a conversion.
            while (rows.next())
                words
                    << (sqlite3_column_type(rows.get(), 0) == SQLITE_NULL
                            ? QString()
                            : detail::textOfUtf8(std::string_view(
                                  reinterpret_cast<const char*>(sqlite3_column_text(rows.get(), 0)),
                                  static_cast<std::size_t>(sqlite3_column_bytes(rows.get(), 0)))));
            return words;
        } catch (const detail::SqliteFailure& f) {
            throw Error(QStringLiteral("Cannot read the dictionary file %1: %2")
                            .arg(connection.filePath(), f.message));
        }
    }
    // The result set answers from the language's in-memory index unless told otherwise.
    struct InSql {
        // The earlier setting is put back on leaving the function, also when open() throws. Being
        // declared before `set`, this outlives it, so the switch stays off for as long as the
        // result set exists.
        bool was = detail::indexedLookups();
        InSql() { detail::setIndexedLookups(false); }
        ~InSql() { detail::setIndexedLookups(was); }
    } inSql;
    ResultSet set(&connection);
    set.setStatement(listTranslations(l, conceptText));
    set.open();
    QStringList words;
    for (int row = 0; row < set.rowCount(); ++row)
        words << set.value(row, 0);
    return words;
}

ConceptReader::ConceptReader(const QString& path) : m_connection(QStringLiteral("export")) {
    pointAt(m_connection, path);
    m_connection.setReadOnly(isServerAddress(path)); // the server then refuses any write
    m_connection.ensureOpen();
    if (m_connection.server()) {
        openOnServer();
        return;
    }
    sqlite3* handle = m_connection.state()->handle();
    try {
        // The counts and the cursors share one transaction, so they see the same state of the file
        // even if another program writes meanwhile.
        detail::sqliteExec(handle, sql::BeginRead);
        for (const Language& l : languages()) {
            const Statement count = statement(StatementId::CountNumberedWords, &l);
            detail::SqliteStatement rows(handle, statementText(count));
            m_rows += rows.next() ? sqlite3_column_int64(rows.get(), 0) : 0;
            m_cursors[static_cast<std::size_t>(l.code)] = std::make_unique<FileCursor>(
                handle, statementText(statement(StatementId::ListWordsByConcept, &l)));
        }
    } catch (const detail::SqliteFailure& f) {
        throw Error(QStringLiteral("Cannot read the dictionary file %1: %2")
                        .arg(m_connection.filePath(), f.message));
    }
}

void ConceptReader::openOnServer() {
    const QSqlDatabase db = m_connection.database();
    const auto run = [&](const QString& sql) {
        QSqlQuery q(db);
        if (!q.exec(sql))
            throw detail::sqlError(q.lastError());
        return q.next() ? q.value(0).toLongLong() : 0;
    };
    // The cursors live only as long as this transaction, and its snapshot keeps later batches in
    // step with the counts and with the other languages.
    run(QString::fromLatin1(detail::pgsql::BeginSnapshot));
    m_inServerTransaction = true;
    for (const Language& l : languages()) {
        m_rows += run(detail::pgsql::statementText(statement(StatementId::CountNumberedWords, &l)));
        // All the cursors are open at once on one connection, so each needs a name of its own,
        // made with the language's code.
        m_cursors[static_cast<std::size_t>(l.code)] = std::make_unique<ServerCursor>(
            db, QStringLiteral("lexandor_words_") + QLatin1String(l.codeText),
            detail::pgsql::statementText(statement(StatementId::ListWordsByConcept, &l)));
    }
}

ConceptReader::~ConceptReader() {
    // The cursors go first, so that their statements are finished while the connection is open and
    // before the transaction ends. Nothing was written, so the rollback merely ends the reading.
    m_cursors = {};
    if (m_inServerTransaction) {
        QSqlQuery q(m_connection.database());
        q.exec(QString::fromLatin1(detail::pgsql::Rollback));
    } else if (m_connection.isOpen() && !m_connection.server()) {
        sqlite3_exec(m_connection.state()->handle(), sql::Rollback, nullptr, nullptr, nullptr);
    }
}

// Relies on each cursor's rows coming in ascending order. With cursors at 4, 4 and 7, this call
// returns concept 4 with words from the first two and an empty list for the third, which stays at
// 7 for the next call.
bool ConceptReader::next(ConceptWords& out) {
    std::int64_t lowest = std::numeric_limits<std::int64_t>::max();
    bool any = false;
    for (const auto& c : m_cursors)
        if (!c->atEnd) {
            lowest = std::min(lowest, c->number());
            // A separate flag, because a concept could itself have the largest number that
            // `lowest` starts from.
            any = true;
        }
    if (!any)
        return false;
    out.number = lowest;
    try {
        for (std::size_t i = 0; i < m_cursors.size(); ++i) {
            Cursor& c = *m_cursors[i];
            // The caller may pass the same object again, so what the previous concept left is
            // cleared for each language, including those without a word here.
            out.words[i].clear();
            out.illFormed[i] = 0;
            while (!c.atEnd && c.number() == lowest) {
                ++m_rowsRead;
                bool wellFormed = true;
                const QString word = c.word(wellFormed);
                // Blank words count as rows read but are not handed out, so a concept with nothing
                // else still returns true, with empty lists.
                if (!word.trimmed().isEmpty()) {
                    out.words[i] << word;
                    out.illFormed[i] += !wellFormed;
                }
                c.step();
            }
        }
    } catch (const detail::SqliteFailure& f) {
        throw Error(QStringLiteral("Cannot read the dictionary file %1: %2")
                        .arg(m_connection.filePath(), f.message));
    }
    return true;
}

} // namespace store
