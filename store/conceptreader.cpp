#include "store/conceptreader.h"

#include "store/detail/indexcache.h"
#include "store/detail/sqlitecall.h"
#include "store/detail/storesql.h"
#include "store/error.h"
#include "store/resultset.h"
#include "store/statements.h"

#include <sqlite3.h>

#include <limits>

namespace store {

namespace sql = detail::sql;

// One language's words, ordered by concept: the current row is the next one to hand out.
struct ConceptReader::Cursor {
    detail::SqliteStatement statement;
    bool atEnd = false;
    Cursor(sqlite3* handle, const QString& sql) : statement(handle, sql) { step(); }
    void step() { atEnd = !statement.next(); }
    std::int64_t number() const { return sqlite3_column_int64(statement.get(), 0); }
    QString word() const {
        return QString::fromUtf8(
            reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 1)),
            sqlite3_column_bytes(statement.get(), 1));
    }
};

QStringList wordsOfConcept(Connection& connection, const Language& l, const QString& conceptText) {
    // The result set answers from the language's in-memory index unless told otherwise.
    struct InSql {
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
    m_connection.setFilePath(path);
    m_connection.ensureOpen();
    sqlite3* handle = m_connection.state()->handle();
    try {
        detail::sqliteExec(handle, sql::BeginRead);
        for (const Language& l : languages())
            m_cursors[static_cast<std::size_t>(l.code)] = std::make_unique<Cursor>(
                handle, statementText(statement(StatementId::ListWordsByConcept, &l)));
    } catch (const detail::SqliteFailure& f) {
        throw Error(QStringLiteral("Cannot read the dictionary file %1: %2")
                        .arg(m_connection.filePath(), f.message));
    }
}

ConceptReader::~ConceptReader() {
    m_cursors = {};
    if (m_connection.isOpen())
        sqlite3_exec(m_connection.state()->handle(), sql::Rollback, nullptr, nullptr, nullptr);
}

bool ConceptReader::next(ConceptWords& out) {
    std::int64_t lowest = std::numeric_limits<std::int64_t>::max();
    bool any = false;
    for (const auto& c : m_cursors)
        if (!c->atEnd) {
            lowest = std::min(lowest, c->number());
            any = true;
        }
    if (!any)
        return false;
    out.number = lowest;
    try {
        for (std::size_t i = 0; i < m_cursors.size(); ++i) {
            Cursor& c = *m_cursors[i];
            out.words[i].clear();
            while (!c.atEnd && c.number() == lowest) {
                const QString word = c.word();
                if (!word.trimmed().isEmpty())
                    out.words[i] << word;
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
