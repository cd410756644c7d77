// Whole imports into a dictionary on a PostgreSQL server.
#include "store/detail/pgbulk.h"

#include "store/detail/pglink.h"
#include "store/detail/pgsql.h"
#include "store/detail/sqlerror.h"
#include "store/error.h"
#include "store/serveraddress.h"
#include "store/statements.h"

#include <QSet>
#include <QSqlError>

#include <atomic>

namespace store::detail {
namespace {

// A group of exactly this many rows goes through the one statement RowInserter keeps prepared; a
// group of another size has to be prepared for itself.
constexpr int RowsPerInsert = 256;
// The slot after the six languages, whose codes index the same array directly and therefore have
// to stay within 0 to 5.
constexpr std::size_t ConceptTable = 6;

} // namespace

RowInserter::RowInserter(const QSqlDatabase& db, const Language* l) : m_db(db), m_l(l) {}

// Values are kept flat in the order of the placeholders: number, word, number, word for a word
// table, numbers alone for maxcon, where a word passed in is ignored. Of 600 rows, two groups of
// 256 leave from here and the last 88 wait for flush().
void RowInserter::add(const QVariant& number, const QVariant& word) {
    m_values << number;
    if (m_l)
        m_values << word;
    if (++m_rows == RowsPerInsert)
        flush();
}

// Prepared when the first full group is sent, then reused, so a small import never prepares it.
QSqlQuery& RowInserter::full() {
    if (!m_prepared) {
        if (!m_full.prepare(pgsql::copyInsert(m_l, RowsPerInsert)))
            throw sqlError(m_full.lastError());
        m_prepared = true;
    }
    return m_full;
}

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
    // Emptied only after the statement succeeded; when it throws, the rows are still held.
    m_values.clear();
    m_rows = 0;
}

ServerBulk::ServerBulk(const QString& uri, bool create) {
    // Qt finds connections by name within the process, so the counter gives each import its own
    // and two at once never share one.
    static std::atomic<int> opened{0};
    const ServerAddress address = ServerAddress::parse(uri);
    m_what = address.describe();
    m_name = QStringLiteral("lexandor-import-%1").arg(++opened);
    // With `create` the tables are still to be made, so openServer() must not insist on finding
    // them.
    m_db = openServer(m_name, address, !create);
    // A constructor that throws gets no destructor call, so the catch below has to roll back and
    // close the connection itself.
    try {
        run(QString::fromLatin1(pgsql::Begin));
        m_active = true;
        if (create) {
            QSqlQuery q(m_db);
            if (!q.exec(QString::fromLatin1(pgsql::CountDictionaryTables)) || !q.next())
                throw sqlError(q.lastError());
            if (q.value(0).toInt() != 0)
                throw Error(QStringLiteral("The %1 already holds dictionary tables; --create makes "
                                           "them in a database without them (leave --create out "
                                           "to add to them)")
                                .arg(m_what));
            // PostgreSQL makes tables transactionally: an import that fails later takes them away
            // again with its rollback.
            for (const QString& sql : pgsql::createTables())
                run(sql);
        } else {
            // openServer() refuses only a database with none of the tables; here each one is
            // looked for, and the first missing one is named.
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
        release();
        throw;
    }
    for (const Language& l : languages())
        m_inserters[static_cast<std::size_t>(l.code)] = std::make_unique<RowInserter>(m_db, &l);
    m_inserters[ConceptTable] = std::make_unique<RowInserter>(m_db, nullptr);
}

ServerBulk::~ServerBulk() {
    release();
}

// May run twice: the second call finds no active transaction and no valid connection. After
// commit() it only closes.
void ServerBulk::release() {
    if (m_active) { // before the prepared inserts go, which a failed transaction keeps
        QSqlQuery q(m_db);
        q.exec(QString::fromLatin1(pgsql::Rollback));
        m_active = false;
    }
    // The inserters and the noting query hold the connection; they must go, and m_db be replaced
    // by an empty handle, before removeDatabase(), which otherwise finds the connection still in
    // use.
    m_inserters = {};
    m_noteRepeated.reset();
    if (m_db.isValid()) {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
}

void ServerBulk::run(const QString& sql) {
    QSqlQuery q(m_db);
    if (!q.exec(sql))
        throw sqlError(q.lastError());
}

// Must come before any statement that reads or changes the imported rows, since the server does
// not yet know those still held here.
void ServerBulk::flush() {
    for (const auto& inserter : m_inserters)
        inserter->flush();
}

std::int64_t ServerBulk::highestConceptInUse() {
    flush();
    QSqlQuery q(m_db);
    if (!q.exec(pgsql::statementText(statement(StatementId::ReadHighestConceptInUse))) || !q.next())
        throw sqlError(q.lastError());
    return q.value(0).toLongLong();
}

void ServerBulk::addWord(const Language& l, std::int64_t conceptNumber, std::string_view utf8) {
    m_inserters[static_cast<std::size_t>(l.code)]->add(
        QVariant::fromValue<qint64>(conceptNumber),
        QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

void ServerBulk::addConcept(std::int64_t number) {
    m_inserters[ConceptTable]->add(QVariant::fromValue<qint64>(number));
}

// The table for these numbers is made at the first one. From then on m_noteRepeated is set, which
// is also how removeRepeatedWords() knows there is something to do. Each number is sent at once,
// not grouped.
void ServerBulk::noteRepeatedConcept(std::int64_t number) {
    if (!m_noteRepeated) {
        run(pgsql::statementText(statement(StatementId::CreateRepeatedConcepts)));
        m_noteRepeated = std::make_unique<QSqlQuery>(m_db);
        if (!m_noteRepeated->prepare(
                pgsql::statementText(statement(StatementId::NoteRepeatedConcept))))
            throw sqlError(m_noteRepeated->lastError());
    }
    m_noteRepeated->addBindValue(QVariant::fromValue<qint64>(number));
    if (!m_noteRepeated->exec())
        throw sqlError(m_noteRepeated->lastError());
}

// Rows still held would miss the updates and keep their old numbers, hence the flush first. The
// same base is bound for the word tables and for maxcon, so words and concepts stay in step.
void ServerBulk::renumberProvisional(std::int64_t base) {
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

// Gives the number of rows removed per language, indexed by its code; all zero when no repeated
// concept was noted.
std::array<std::int64_t, 6> ServerBulk::removeRepeatedWords() {
    flush();
    std::array<std::int64_t, 6> removed{};
    if (!m_noteRepeated)
        return removed;
    for (const Language& l : languages()) {
        run(pgsql::statementText(statement(StatementId::CollectRepeatedWords, &l)));
        run(pgsql::statementText(statement(StatementId::IndexRepeatedWords)));
        QSqlQuery q(m_db);
        if (!q.exec(pgsql::statementText(statement(StatementId::RemoveRepeatedWords, &l))))
            throw sqlError(q.lastError());
        removed[static_cast<std::size_t>(l.code)] = q.numRowsAffected();
        // The index and drop statements name no language, so the collected words must be gone
        // before the next language collects its own.
        run(pgsql::statementText(statement(StatementId::DropRepeatedWords)));
    }
    return removed;
}

// The notifications are sent inside the transaction, so a rollback drops them together with the
// rows.
void ServerBulk::commit() {
    flush();
    // Heard at commit: the other clients read the new rows at their next statement.
    for (const Language& l : languages())
        run(pgsql::notify(l.tableName()));
    run(pgsql::notify(QStringLiteral("maxcon")));
    run(QString::fromLatin1(pgsql::Commit));
    // Cleared only once the commit succeeded; if anything above throws, release() still rolls
    // back.
    m_active = false;
}

} // namespace store::detail
