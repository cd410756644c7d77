/*
 * Runs one statement on a connection and holds the rows it selected until the set is closed.
 * open() first asks the in-memory word index for the rows and falls back to fetchRows(), which
 * runs the statement as SQL; either way they arrive as a RowSource that value() reads from. The
 * statement must be given before open() and while the set is closed. Columns, rows, count and
 * current row change together, between aboutToChange() and changed().
 */
#include "store/resultset.h"

#include "store/connection.h"
#include "store/detail/indexcache.h"
#include "store/detail/indexedrows.h"
#include "store/detail/preparestatement.h"
#include "store/detail/rowsource.h"
#include "store/detail/sqlerror.h"
#include "store/error.h"
#include "store/postgres/pglink.h"
#include "store/statements.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace store {

ResultSet::ResultSet(Connection* connection, QObject* parent)
    : QObject(parent), m_connection(connection) {}

ResultSet::~ResultSet() = default;

Connection* ResultSet::connection() const {
    return m_connection.data();
}

// Closing first means listeners hear of the change while the old connection is still set, and no
// rows of the old connection stay readable. The statement is kept for the next open().
void ResultSet::setConnection(Connection* connection) {
    close();
    m_connection = connection;
}

void ResultSet::clearRows() {
    m_columns.clear();
    m_rows.reset();
    m_rowCount = 0;
    m_currentRow = -1;
}

void ResultSet::close() {
    if (!m_open)
        return;
    // Emitted while m_open is still true, so a listener can read the old rows one last time.
    emit aboutToChange();
    m_open = false;
    clearRows();
    emit changed();
}

void ResultSet::setStatement(const Statement& statement) {
    if (m_open)
        throw Error(QStringLiteral("Cannot change the statement of an open result set"));
    m_statement = statement;
    m_hasStatement = true;
}

void ResultSet::open() {
    if (m_open)
        return;
    if (!m_connection)
        throw Error(QStringLiteral("The result set has no connection to the dictionary"));
    if (!m_hasStatement)
        throw Error(QStringLiteral("The result set has no statement"));
    if (!m_connection->isOpen() && !m_connection->server()) // start while the connection opens
        detail::prepareIndexedRows(m_connection->filePath(), m_statement);
    m_connection->ensureOpen();

    // The result is gathered in locals: when any of these steps throws, the members are untouched,
    // no signal has gone out and the set stays closed.
    QStringList columns;
    std::shared_ptr<const detail::RowSource> rows =
        detail::indexedRows(m_connection->state(), m_statement, columns);
    // A null source means the index does not answer this statement, so it runs as SQL.
    if (!rows)
        rows = fetchRows(columns);
    const int count = rows->rowCount();

    emit aboutToChange();
    m_columns = std::move(columns);
    m_rows = std::move(rows);
    m_rowCount = count;
    m_currentRow = count > 0 ? 0 : -1;
    m_open = true;
    // The signals come after every member is set, since a listener may read the set at once.
    // currentRowChanged follows even for an empty result, with -1.
    emit changed();
    emit opened();
    emit currentRowChanged(m_currentRow);
}

// Runs the statement in SQL and fetches every row.
std::shared_ptr<const detail::RowSource> ResultSet::fetchRows(QStringList& columns) {
    const detail::FileKey& file = m_connection->state()->file();
    QSqlQuery query(m_connection->database());
    query.setForwardOnly(true);
    // On a server a statement without parameters goes as it is: one round trip where a
    // prepared one takes three (New word reads the highest concept holding a lock).
    bool ran = false;
    detail::ServerLink* server = m_connection->state()->server();
    // A write transaction begun just before goes first (New word: its lock with the read).
    const QStringList beginning = server ? server->takeBeginning() : QStringList();
    // Without a server this is false, so on a file every statement is prepared, with or without
    // parameters.
    const bool plain = server && parameterValues(m_statement).isEmpty();
    if (plain && !beginning.isEmpty())
        return server->selectAfter(beginning, statementText(m_statement, Engine::Postgres),
                                   columns);
    if (plain) {
        ran = query.exec(statementText(m_statement, Engine::Postgres));
    } else {
        // A statement with parameters is prepared and cannot share its trip with the beginning.
        // The transaction must still start before it, so the beginning is sent by itself first.
        if (!beginning.isEmpty() && !query.exec(beginning.join(QLatin1String("; "))))
            throw detail::failureOn(file, query.lastError());
        detail::prepareOn(file, query, m_statement);
        ran = query.exec();
    }
    if (!ran)
        throw detail::failureOn(file, query.lastError());

    columns.clear();
    const QSqlRecord record = query.record();
    for (int c = 0; c < record.count(); ++c)
        columns << record.fieldName(c);
    // One flat list, row after row: with 3 columns, the cell at row 2, column 1 is number 2 * 3 +
    // 1 = 7. The column count passed on below is needed to tell the rows apart.
    std::vector<QString> cells;
    while (query.next()) {
        for (int c = 0; c < columns.size(); ++c) {
            const QVariant v = query.value(c);
            cells.push_back(v.isNull() ? QString() : v.toString());
        }
    }
    // next() returns false both at the end and on a failure, so without this test a broken read
    // would pass for a short result.
    if (query.lastError().isValid())
        throw detail::failureOn(file, query.lastError());
    query.finish(); // release the read lock at once: other connections may want to write
    return detail::fetchedRows(std::move(cells), static_cast<int>(columns.size()));
}

QString ResultSet::columnName(int column) const {
    return m_open && column >= 0 && column < m_columns.size() ? m_columns.at(column) : QString();
}

// A closed set has columnCount() 0, so the loop does not run and the answer is -1. When two
// columns share a name, the first one is found.
int ResultSet::columnIndex(const QString& name) const {
    for (int c = 0; c < columnCount(); ++c)
        if (m_columns.at(c).compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

QString ResultSet::value(int row, int column) const {
    if (!m_open || row < 0 || row >= m_rowCount || column < 0 || column >= m_columns.size())
        return QString();
    return m_rows->value(row, column);
}

// A row out of range is ignored, not moved to the nearest one, and choosing the current row again
// emits nothing.
void ResultSet::setCurrentRow(int row) {
    if (!m_open || row < 0 || row >= m_rowCount || row == m_currentRow)
        return;
    m_currentRow = row;
    emit currentRowChanged(row);
}

} // namespace store
