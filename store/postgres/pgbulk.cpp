// Whole imports into a dictionary on a PostgreSQL server.
#include "store/postgres/pgbulk.h"

#include "store/detail/sqlerror.h"
#include "store/error.h"
#include "store/noterow.h"
#include "store/postgres/pglink.h"
#include "store/postgres/pgsql.h"
#include "store/serveraddress.h"
#include "store/statements.h"

#include <QSet>
#include <QSqlError>

#include <libpq-fe.h>

#include <atomic>
#include <charconv>

namespace store::detail {
namespace {

// A full group binds 256 values for maxcon and 512 for a word table, which has two columns.
constexpr int RowsPerInsert = 256;
// The place of maxcon in m_rows; the word tables stand before it, each at its language's code.
constexpr std::size_t ConceptTable = 6;
// A COPY's rows are sent once this many bytes are held: few enough statements that their
// round trips do not count, little memory for the seven tables together.
constexpr std::size_t CopyBytes = 1 << 20;
constexpr std::size_t WaitingCopies = 4;

// The server's message on the connection, as Qt SQL's errors are told.
Error serverError(PGconn* conn, const char* message = nullptr) {
    return sqlError(QSqlError(QString(),
                              QString::fromUtf8(message ? message : PQerrorMessage(conn)),
                              QSqlError::StatementError));
}

// One COPY of `rows` (in the text format) by `copy`. Throws Error; the connection is then out of
// the COPY, its transaction failed.
void runCopy(PGconn* conn, const QByteArray& copy, const std::string& rows) {
    // The server answers PGRES_COPY_IN when it is ready for rows. With any other status no COPY
    // was begun, so there is nothing to end before throwing.
    PGresult* r = PQexec(conn, copy.constData());
    const bool copying = PQresultStatus(r) == PGRES_COPY_IN;
    PQclear(r);
    if (!copying)
        throw serverError(conn);
    const bool sent = PQputCopyData(conn, rows.data(), static_cast<int>(rows.size())) == 1;
    // Ended either way; rows that did not all go are refused by the server.
    const bool ended = PQputCopyEnd(conn, sent ? nullptr : "the rows did not all go") == 1;
    // libpq takes no new command until PQgetResult() has returned null, so the results are read to
    // the end even after a failure. The first message is kept, as a copy, because PQclear() frees
    // the result's own text.
    QByteArray failure;
    while (PGresult* result = PQgetResult(conn)) {
        const ExecStatusType status = PQresultStatus(result);
        if (status != PGRES_COMMAND_OK && failure.isEmpty())
            failure = PQresultErrorMessage(result);
        PQclear(result);
        // Without this exit the loop might not end, as PQgetResult() can go on returning the same
        // COPY status.
        if (status == PGRES_COPY_IN || status == PGRES_COPY_BOTH) // the connection is broken
            break;
    }
    // A COPY that could not be ended may leave no failed result to read, so the connection's own
    // message is taken instead.
    if (!ended && failure.isEmpty())
        failure = PQerrorMessage(conn);
    if (!failure.isEmpty())
        throw serverError(conn, failure.constData());
}

void appendNumber(std::string& out, std::int64_t n) {
    // The longest 64-bit value has 20 characters with its sign, so to_chars() cannot run out of
    // room; it writes no NUL, hence the explicit end.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    out.append(digits, end);
}

} // namespace

RowInserter::RowInserter(const QSqlDatabase& db, const Language* l) : m_db(db), m_l(l) {}

// The values are held flat, as number, word, number, word for a word table and as numbers alone
// for maxcon, where `word` is ignored. flush() binds them in this same order.
void RowInserter::add(const QVariant& number, const QVariant& word) {
    m_values << number;
    if (m_l)
        m_values << word;
    if (++m_rows == RowsPerInsert)
        flush();
}

// Prepares the statement for a full group at the first one and reuses it for those that follow.
QSqlQuery& RowInserter::full() {
    if (!m_prepared) {
        if (!m_full.prepare(pgsql::copyInsert(m_l, RowsPerInsert)))
            throw sqlError(m_full.lastError());
        m_prepared = true;
    }
    return m_full;
}

// Sends a full group by the reused statement and a smaller one by a statement prepared for its
// size. Of 600 rows, add() sends 256 twice and the caller's last flush() sends the other 88, so
// that call must not be left out.
void RowInserter::flush() {
    if (m_rows == 0)
        return;
    QSqlQuery& q = m_rows == RowsPerInsert ? full() : m_rest;
    if (m_rows != RowsPerInsert && !q.prepare(pgsql::copyInsert(m_l, m_rows)))
        throw sqlError(q.lastError());
    for (const QVariant& v : m_values)
        q.addBindValue(v);
    if (!q.exec())
        throw sqlError(q.lastError());
    m_values.clear();
    m_rows = 0;
}

CopyRows::CopyRows(PGconn* conn, const QString& copy, QString table, bool numbered,
                   WorkThread* sender)
    : m_conn(conn), m_copy(copy.toUtf8()), m_table(std::move(table)), m_numbered(numbered),
      m_sender(sender) {
    // The buffer is sent only after a whole row, so it can pass CopyBytes by part of a row; the
    // extra room usually spares a reallocation then.
    m_buffer.reserve(CopyBytes + 4096);
}

// Appends one field, with a tab before it unless it is the row's first. Escaping keeps a tab or
// newline in the text from being read as the end of the field or row: an "a", a tab and a "b" are
// written as a, backslash, t, b.
void CopyRows::field(std::string_view text) {
    if (!m_fieldStart)
        m_buffer.push_back('\t');
    m_fieldStart = false;
    // Runs without anything to escape are appended whole.
    std::size_t from = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char escaped = 0;
        switch (text[i]) {
        case '\\':
            escaped = '\\';
            break;
        case '\t':
            escaped = 't';
            break;
        case '\n':
            escaped = 'n';
            break;
        case '\r':
            escaped = 'r';
            break;
        case '\0':
            // Cuts off the whole unfinished row, a number already written included. The complete
            // rows before it stay, and the next add() begins a clean row.
            m_buffer.resize(m_rowStart); // the row is not added
            m_fieldStart = true;
            throw Error(QStringLiteral("A word for the table %1 holds a NUL character, which a "
                                       "PostgreSQL database cannot store: \"%2\"")
                            .arg(m_table,
                                 QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))
                                     .replace(QChar(0), QLatin1String("\\0"))));
        default:
            continue;
        }
        m_buffer.append(text.data() + from, i - from);
        m_buffer.push_back('\\');
        m_buffer.push_back(escaped);
        from = i + 1;
    }
    m_buffer.append(text.data() + from, text.size() - from);
}

// The empty field() call writes only the separator. The null mark is appended directly, since
// field() would double its backslash and the server would then read it as text.
void CopyRows::nullField() {
    field({});
    m_buffer.append("\\N");
}

// Ends the row and sends the buffer once it is full. The rowid is counted here, not when the row
// begins, so a row refused by field() uses up no number.
void CopyRows::endRow() {
    if (m_numbered) {
        m_buffer.push_back('\t');
        appendNumber(m_buffer, ++m_rowid);
    }
    m_buffer.push_back('\n');
    m_fieldStart = true;
    if (m_buffer.size() >= CopyBytes)
        flush();
    // Taken after the possible flush(), which empties the buffer: the next row then begins at 0.
    m_rowStart = m_buffer.size();
}

void CopyRows::add(std::int64_t number) {
    appendNumber(m_buffer, number);
    endRow();
}

void CopyRows::add(std::int64_t number, std::string_view utf8) {
    appendNumber(m_buffer, number);
    // The number was appended without field(), so this must be told for field() to put a tab
    // before the word.
    m_fieldStart = false;
    field(utf8);
    endRow();
}

// A null `word` pointer means the table has no such column and writes nothing, while a null value
// behind the pointer writes a null field.
void CopyRows::add(const QVariant& number, const QVariant* word) {
    for (const QVariant* v : {&number, word}) {
        if (!v)
            continue;
        if (v->isNull())
            nullField();
        else {
            const QByteArray text = v->toString().toUtf8();
            field(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
        }
    }
    endRow();
}

void CopyRows::flush() {
    if (m_buffer.empty())
        return;
    // The full text is swapped out for a newly reserved buffer, so rows can be added here while
    // the sender still works on the old ones. The buffer is empty before the COPY runs, so rows of
    // a failed COPY are not held for another try.
    std::string rows;
    rows.reserve(CopyBytes + 4096);
    rows.swap(m_buffer);
    m_rowStart = 0;
    if (m_sender)
        m_sender->push(
            [conn = m_conn, copy = m_copy, rows = std::move(rows)] { runCopy(conn, copy, rows); });
    else
        runCopy(m_conn, m_copy, rows);
}

// Opens a connection of its own and, in one transaction, makes the tables or checks that they are
// there, then takes the locks. The sender is started last, because the steps before it use the
// connection from this thread.
ServerBulk::ServerBulk(const QString& uri, bool create) {
    // Gives each object a connection name of its own in Qt's registry, also when several are made
    // at once on different threads.
    static std::atomic<int> opened{0};
    const ServerAddress address = ServerAddress::parse(uri);
    m_what = address.describe();
    m_name = QStringLiteral("lexandor-import-%1").arg(++opened);
    m_db = openServer(m_name, address, !create);
    m_create = create;
    try {
        m_conn = connectionHandle(m_db);
        run(QString::fromLatin1(pgsql::Begin));
        m_active = true;
        run(QString::fromLatin1(pgsql::BulkMemory));
        if (create) {
            QSqlQuery q(m_db);
            if (!q.exec(QString::fromLatin1(pgsql::CountDictionaryTables)) || !q.next())
                throw sqlError(q.lastError());
            if (q.value(0).toInt() != 0)
                throw Error(QStringLiteral("The %1 already holds dictionary tables; --create makes "
                                           "them in a database without them (leave --create out "
                                           "to add to them)")
                                .arg(m_what));
            for (const QString& sql : pgsql::createBareTables())
                run(sql);
        } else {
            QSqlQuery q(m_db);
            if (!q.exec(pgsql::statementText(statement(StatementId::ListTables))))
                throw sqlError(q.lastError());
            QSet<QString> tables;
            while (q.next())
                tables << q.value(0).toString();
            QStringList wanted;
            for (const Language& l : languages())
                wanted << l.tableName();
            for (const QString& t : wanted << QStringLiteral("maxcon"))
                if (!tables.contains(t))
                    throw Error(
                        QStringLiteral("The %1 is not a whole dictionary: it has no table %2")
                            .arg(m_what, t));
        }
        // maxcon first, as New word takes it: a client's New word waits for the import and
        // then numbers its concept above every number the import recorded.
        run(QString::fromLatin1(pgsql::LockConcepts));
        for (const Language& l : languages())
            run(pgsql::lockForInsert(l.tableName()));
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the transaction
        // and connection are given up here.
        release();
        throw;
    }
    // From here on the connection is shared with the sender: this thread must drain it before
    // running a statement.
    m_sender = std::make_unique<WorkThread>(WaitingCopies);
    // Into tables made here, the rows are numbered as the identity would number them.
    for (const Language& l : languages())
        m_rows[static_cast<std::size_t>(l.code)] = std::make_unique<CopyRows>(
            m_conn, pgsql::copyIn(&l, create), l.tableName(), create, m_sender.get());
    m_rows[ConceptTable] = std::make_unique<CopyRows>(
        m_conn, pgsql::copyIn(nullptr, false), QStringLiteral("maxcon"), false, m_sender.get());
}

ServerBulk::~ServerBulk() {
    release();
}

// Ends the sender, rolls back an open transaction, drops the rows still held and closes the
// connection, in that order. After a commit m_active is false and only the closing is left.
void ServerBulk::release() {
    m_sender.reset(); // the connection is this thread's again
    if (m_active) {   // before the prepared inserts go, which a failed transaction keeps
        QSqlQuery q(m_db);
        q.exec(QString::fromLatin1(pgsql::Rollback));
        m_active = false;
    }
    m_rows = {};
    m_repeated.reset();
    if (m_db.isValid()) {
        m_db.close();
        // Qt wants no QSqlDatabase or query left on a connection when it is removed, so the member
        // is replaced by an empty one first.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
}

void ServerBulk::run(const QString& sql) {
    QSqlQuery q(m_db);
    if (!q.exec(sql))
        throw sqlError(q.lastError());
}

// Hands over the rows held for each table and waits until the sender is done. The methods that
// read or change tables call this first, both to have the connection to themselves and so that
// their statements see the rows added so far.
void ServerBulk::flush() {
    for (const auto& rows : m_rows)
        rows->flush();
    if (m_repeated)
        m_repeated->flush();
    m_sender->drain();
}

std::int64_t ServerBulk::highestConceptInUse() {
    flush();
    QSqlQuery q(m_db);
    if (!q.exec(pgsql::statementText(statement(StatementId::ReadHighestConceptInUse))) || !q.next())
        throw sqlError(q.lastError());
    return q.value(0).toLongLong();
}

void ServerBulk::addWord(const Language& l, std::int64_t conceptNumber, std::string_view utf8) {
    m_rows[static_cast<std::size_t>(l.code)]->add(conceptNumber, utf8);
}

void ServerBulk::addConcept(std::int64_t number) {
    m_rows[ConceptTable]->add(number);
}

void ServerBulk::noteRepeatedConcept(std::int64_t number) {
    if (!m_repeated) {
        // Draining is enough here: the new table does not depend on rows still held, but the
        // connection must be idle before this thread uses it.
        m_sender->drain();
        run(pgsql::statementText(statement(StatementId::CreateRepeatedConcepts)));
        // Made with the table at the first repeated number, so a null m_repeated also tells
        // removeRepeatedWords() that there is nothing to do.
        m_repeated =
            std::make_unique<CopyRows>(m_conn, QString::fromLatin1(pgsql::CopyRepeatedConcepts),
                                       QString(), false, m_sender.get());
    }
    m_repeated->add(number);
}

void ServerBulk::renumberProvisional(std::int64_t base) {
    // The updates reach only rows already in the tables, so those still held must go first.
    flush();
    auto renumber = [&](const Statement& s) {
        QSqlQuery q(m_db);
        if (!q.prepare(pgsql::statementText(s)))
            throw sqlError(q.lastError());
        q.addBindValue(QVariant::fromValue<qint64>(base));
        if (!q.exec())
            throw sqlError(q.lastError());
    };
    for (const Language& l : languages())
        renumber(statement(StatementId::RenumberWords, &l));
    renumber(statement(StatementId::RenumberConcepts));
}

std::array<std::int64_t, 6> ServerBulk::removeRepeatedWords() {
    flush();
    std::array<std::int64_t, 6> removed{};
    // With no repeated concept noted, the table the statements below would need was not made; the
    // counts stay zero.
    if (!m_repeated)
        return removed;
    // One round for each language: collect, index, remove, drop. The collected set is dropped
    // before the next language makes its own.
    for (const Language& l : languages()) {
        run(pgsql::statementText(statement(StatementId::CollectRepeatedWords, &l)));
        run(pgsql::statementText(statement(StatementId::IndexRepeatedWords)));
        QSqlQuery q(m_db);
        if (!q.exec(pgsql::statementText(statement(StatementId::RemoveRepeatedWords, &l))))
            throw sqlError(q.lastError());
        removed[static_cast<std::size_t>(l.code)] = q.numRowsAffected();
        run(pgsql::statementText(statement(StatementId::DropRepeatedWords)));
    }
    return removed;
}

std::array<std::int64_t, 6> ServerBulk::highestRowids() {
    flush();
    std::array<std::int64_t, 6> out{};
    for (const Language& l : languages()) {
        QSqlQuery q(m_db);
        if (!q.exec(pgsql::statementText(statement(StatementId::ReadHighestRowid, &l))) ||
            !q.next())
            throw sqlError(q.lastError());
        // A null result is read as 0.
        out[static_cast<std::size_t>(l.code)] = q.value(0).toLongLong();
    }
    return out;
}

std::int64_t ServerBulk::removeWords(const Language& l, const std::vector<std::int64_t>& numbers,
                                     std::int64_t upTo, bool later) {
    flush();
    QStringList list;
    for (const std::int64_t n : numbers)
        list << QString::number(n);
    QSqlQuery q(m_db);
    if (!q.prepare(pgsql::statementText(statement(
            later ? StatementId::RemoveLaterWords : StatementId::RemoveEarlierWords, &l))))
        throw sqlError(q.lastError());
    // The numbers go as one array parameter, so the statement is the same for any count: 3, 8 and
    // 12 become {3,8,12}, and an empty list becomes {}.
    q.addBindValue(u'{' + list.join(u',') + u'}');
    q.addBindValue(QVariant::fromValue<qint64>(upTo));
    if (!q.exec())
        throw sqlError(q.lastError());
    // Stays set once any call has removed a row; commit() then sends the notification that makes
    // other clients check the table rather than only read on from their last row.
    m_removed = m_removed || q.numRowsAffected() > 0;
    return q.numRowsAffected();
}

void ServerBulk::addNotes(const std::vector<NoteRow>& notes) {
    flush();
    run(pgsql::statementText(statement(StatementId::CreateNotesTable)));
    QSqlQuery q(m_db);
    if (!q.prepare(pgsql::statementText(statement(StatementId::AddNote))))
        throw sqlError(q.lastError());
    // The statement is prepared once and run for each note. Values are bound by position, number,
    // language, word, kind, text, and binding starts again at the first after each exec().
    for (const NoteRow& n : notes) {
        q.addBindValue(QVariant::fromValue<qint64>(n.number));
        for (const QString* text : {&n.language, &n.word, &n.kind, &n.text}) // '', not NULL
            q.addBindValue(text->isNull() ? QStringLiteral("") : *text);
        if (!q.exec())
            throw sqlError(q.lastError());
    }
}

void ServerBulk::removeNotes(const std::vector<std::int64_t>& numbers) {
    flush();
    QSqlQuery tables(m_db);
    if (!tables.exec(pgsql::statementText(statement(StatementId::ListTables))))
        throw sqlError(tables.lastError());
    bool have = false;
    while (tables.next())
        have = have || tables.value(0).toString() == QLatin1String("notes");
    // Returning here matters, as a delete from a table that does not exist would fail, and
    // PostgreSQL then refuses the rest of the transaction.
    if (!have)
        return;
    QSqlQuery q(m_db);
    if (!q.prepare(pgsql::statementText(statement(StatementId::RemoveNotesOfConcept))))
        throw sqlError(q.lastError());
    for (const std::int64_t n : numbers) {
        q.addBindValue(QVariant::fromValue<qint64>(n));
        if (!q.exec())
            throw sqlError(q.lastError());
    }
}

// Sends the last rows, finishes tables made here, queues the notifications and commits. If a step
// or `between` throws, the transaction stays open for the destructor to roll back.
void ServerBulk::commit(const std::function<void()>& between) {
    flush();
    if (m_create)
        for (const QString& sql : pgsql::finishNewTables()) {
            // Called before each finishing statement, which gives the caller a turn between steps
            // that may take long.
            if (between)
                between();
            run(sql);
        }
    // Heard at commit: the other clients read the new rows at their next statement.
    for (const Language& l : languages())
        run(m_removed ? pgsql::notifyChanged(l.tableName()) : pgsql::notify(l.tableName()));
    run(pgsql::notify(QStringLiteral("maxcon")));
    run(QString::fromLatin1(pgsql::Commit));
    // Cleared only once the commit has succeeded, so that release() does not try to roll it back.
    m_active = false;
}

} // namespace store::detail
