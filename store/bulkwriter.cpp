/*
 * Writes an import into a dictionary in one transaction, and makes new, empty dictionary files.
 * For a server address the calls are passed on to ServerBulk and none of the SQLite state is set
 * up. For a file, added rows collect in Pipeline::filling, go to the writing thread in batches and
 * reach the tables through writeRow(). Both threads use the one SQLite handle, so methods that
 * query or change the tables directly call flush() first, which puts the queued rows in place and
 * leaves the thread idle. commit() ends the transaction; a file's writer destroyed before that
 * rolls it back.
 */
#include "store/bulkwriter.h"

#include "store/detail/indexcache.h"
#include "store/detail/workthread.h"
#include "store/error.h"
#include "store/postgres/pgbulk.h"
#include "store/serveraddress.h"
#include "store/sqlite/sqlitecall.h"
#include "store/sqlite/storesql.h"
#include "store/statements.h"

#include <QFile>
#include <QSet>

#include <sqlite3.h>

#include <vector>

namespace store {

namespace sql = detail::sql;
namespace {

using detail::SqliteFailure;
using detail::SqliteStatement;

Error failed(const QString& path, const SqliteFailure& f) {
    return Error(QStringLiteral("Cannot write the dictionary file %1: %2").arg(path, f.message));
}

QByteArray utf8Text(const Statement& s) {
    return statementText(s).toUtf8();
}

// The temporary UTF-8 array lives until the whole expression ends, so the pointer stays valid
// during the call.
void exec(sqlite3* handle, const Statement& s) {
    detail::sqliteExec(handle, utf8Text(s).constData());
}

// Gives 0 when the query has no row; a NULL result reads as 0 too, which is how SQLite converts it
// to an integer.
std::int64_t highestOn(sqlite3* handle) {
    SqliteStatement st(handle, statementText(statement(StatementId::ReadHighestConceptInUse)));
    return st.next() ? sqlite3_column_int64(st.get(), 0) : 0;
}

} // namespace

// Values 0 to 5 are language codes: addWord() casts the code to a RowKind, and writeRow() casts it
// back and uses it as the index into m_addWord. The named kinds must stay clear of that range.
enum class BulkWriter::RowKind : std::uint8_t { Concept = 6, RepeatedConcept = 7 };

// Rows handed to the writing thread in batches; a few batches at most wait, so memory stays
// bounded however fast the source is read.
struct BulkWriter::Pipeline {
    // Four waiting batches come to 4 x 16384 = 65536 rows, besides the batch being filled and the
    // one being written.
    static constexpr std::size_t BatchRows = 16384;
    static constexpr std::size_t MaxWaiting = 4;
    struct Row {
        RowKind kind;
        std::int64_t number;
        // Positions rather than pointers, since `text` may move in memory as it grows or is handed
        // over. After the words "ab" and "cde" the rows hold (0, 2) and (2, 3).
        std::size_t offset, length; // of the word in `text`
    };
    struct Batch {
        std::vector<Row> rows;
        std::string text;
    };
    Batch filling;
    detail::WorkThread writer{MaxWaiting};
};

void createDictionaryFile(const QString& path) {
    QFile file(path);
    // NewOnly makes the test for an existing file and the creation one step, so past this point
    // the file is this call's own and the error path may remove it. SQLite takes the empty file as
    // an empty database.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw Error(QStringLiteral("Cannot create the dictionary file %1: %2")
                        .arg(path, file.exists() ? QStringLiteral("it exists already")
                                                 : file.errorString()));
    file.close();
    sqlite3* handle = nullptr;
    try {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &handle, SQLITE_OPEN_READWRITE,
                            nullptr) != SQLITE_OK)
            throw detail::failureOf(handle, SQLITE_CANTOPEN);
        detail::sqliteExec(handle, sql::BeginRead);
        for (const Language& l : languages())
            exec(handle, statement(StatementId::CreateWordTable, &l));
        exec(handle, statement(StatementId::CreateConceptTable));
        detail::sqliteExec(handle, sql::Commit);
        if (sqlite3_close(handle) != SQLITE_OK)
            throw detail::failureOf(handle, SQLITE_IOERR);
    } catch (const SqliteFailure& f) {
        // After a failed open the handle may be null or may still need closing; sqlite3_close()
        // accepts both. It comes before the removal because some platforms refuse to delete an
        // open file.
        sqlite3_close(handle);
        QFile::remove(path);
        QFile::remove(path + QStringLiteral("-journal")); // of the file just made, so ours
        throw Error(
            QStringLiteral("Cannot create the dictionary file %1: %2").arg(path, f.message));
    }
}

std::int64_t highestConceptInUse(Connection& connection) {
    connection.ensureOpen();
    try {
        return highestOn(connection.state()->handle());
    } catch (const SqliteFailure& f) {
        throw Error(f.message);
    }
}

BulkWriter::BulkWriter(const QString& path, bool fresh)
    : m_connection(QStringLiteral("import")), m_fresh(fresh) {
    // With a server, m_connection stays unopened and m_handle, m_pipeline and m_active keep their
    // initial values, so a method must test m_server before it uses them.
    if (isServerAddress(path)) {
        m_server = std::make_unique<detail::ServerBulk>(path, fresh);
        return;
    }
    m_connection.setFilePath(path);
    m_connection.ensureOpen();
    m_handle = m_connection.state()->handle();
    try {
        // The tables are checked before the write transaction begins, so a file that is no whole
        // dictionary is refused without waiting for its write lock.
        QSet<QString> tables;
        SqliteStatement list(m_handle, statementText(statement(StatementId::ListTables)));
        while (list.next())
            tables << QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(list.get(), 0)));
        QStringList wanted;
        for (const Language& l : languages())
            wanted << l.tableName();
        wanted << QStringLiteral("maxcon");
        for (const QString& t : wanted)
            if (!tables.contains(t))
                throw Error(QStringLiteral("%1 is not a whole dictionary: it has no table %2")
                                .arg(m_connection.filePath(), t));
        // A fresh file is removed when the import fails, so it needs no journal to undo it.
        if (fresh) {
            // SQLite does not change its journal mode or sync level inside a transaction, so both
            // are set ahead of BeginWrite.
            detail::sqliteExec(m_handle, sql::NoJournal);
            detail::sqliteExec(m_handle, sql::NoSync);
        }
        detail::sqliteExec(m_handle, sql::LargeCache);
        detail::sqliteExec(m_handle, sql::BeginWrite);
        // Tells the destructor that there is a transaction to roll back; commit() clears it only
        // after the COMMIT has succeeded.
        m_active = true;
    } catch (const SqliteFailure& f) {
        throw failed(m_connection.filePath(), f);
    }
    m_pipeline = std::make_unique<Pipeline>();
}

BulkWriter::~BulkWriter() {
    // A batch in progress still uses the prepared statements and the handle, so those are released
    // only once the thread is gone.
    m_pipeline.reset(); // the writing thread ends first
    m_addWord = {};
    m_addConcept.reset();
    m_noteRepeated.reset();
    if (!m_active)
        return;
    // The result is ignored: after an error such as a full disk SQLite may have rolled back by
    // itself, and a destructor has nobody to report to.
    sqlite3_exec(m_handle, sql::Rollback, nullptr, nullptr, nullptr);
    // A write that failed midway (a full disk) can leave the journal hot, the file grown, for
    // the next writer to put right. The first read after the rollback plays it back here, where
    // the file can be written, so that readers meet the file as it was.
    if (!m_fresh)
        sqlite3_exec(m_handle, utf8Text(statement(StatementId::ListTables)).constData(), nullptr,
                     nullptr, nullptr);
}

void BulkWriter::run(const Statement& s) {
    try {
        exec(m_handle, s);
    } catch (const SqliteFailure& f) {
        throw failed(m_connection.filePath(), f);
    }
}

// Prepares the statement on first use and keeps it in `slot` for later rows. Only writeRow() calls
// this, so the slots belong to the writing thread until it has been drained or ended.
SqliteStatement& BulkWriter::prepared(std::unique_ptr<SqliteStatement>& slot, const Statement& s) {
    if (!slot) {
        try {
            slot = std::make_unique<SqliteStatement>(m_handle, statementText(s));
        } catch (const SqliteFailure& f) {
            throw failed(m_connection.filePath(), f);
        }
    }
    return *slot;
}

std::int64_t BulkWriter::highestConceptInUse() {
    if (m_server)
        return m_server->highestConceptInUse();
    // Rows still queued count as well, so they must be in the tables before the query runs.
    flush();
    try {
        return highestOn(m_handle);
    } catch (const SqliteFailure& f) {
        throw failed(m_connection.filePath(), f);
    }
}

void BulkWriter::queue(RowKind kind, std::int64_t number, std::string_view utf8) {
    Pipeline& p = *m_pipeline;
    // The offset is the text's size before the append: with 10 bytes held, a 4-byte word gets
    // offset 10 and length 4. The bytes are copied, so the caller's view need only last for this
    // call.
    p.filling.rows.push_back({kind, number, p.filling.text.size(), utf8.size()});
    p.filling.text.append(utf8);
    if (p.filling.rows.size() >= Pipeline::BatchRows)
        handOver();
}

void BulkWriter::handOver() {
    Pipeline& p = *m_pipeline;
    // The job owns its batch, so the caller can fill the next one without sharing any row or text
    // with the writing thread.
    p.writer.push([this, batch = std::move(p.filling)] {
        for (const Pipeline::Row& r : batch.rows)
            writeRow(r.kind, r.number, std::string_view(batch.text).substr(r.offset, r.length));
    });
    // A moved-from batch is valid but its contents are unspecified, so it is replaced by an empty
    // one.
    p.filling = {};
}

// Hands over the rows still filling and waits until every row is written.
void BulkWriter::flush() {
    if (!m_pipeline->filling.rows.empty())
        handOver();
    m_pipeline->writer.drain();
}

// Runs on the writing thread, inside the transaction the constructor began. In each of the
// statements parameter 1 is the concept number; only a word has a parameter 2.
void BulkWriter::writeRow(RowKind kind, std::int64_t number, std::string_view utf8) {
    sqlite3_stmt* s = nullptr;
    switch (kind) {
    case RowKind::Concept:
        s = prepared(m_addConcept, statement(StatementId::AddConcept)).get();
        break;
    case RowKind::RepeatedConcept:
        // The table for repeated concepts is made when the first one arrives. The flag is set here
        // on the writing thread and read by removeRepeatedWords() after flush(), so it needs no
        // lock.
        if (!m_repeated) {
            run(statement(StatementId::CreateRepeatedConcepts));
            m_repeated = true;
        }
        s = prepared(m_noteRepeated, statement(StatementId::NoteRepeatedConcept)).get();
        break;
    default: {
        const Language& l = language(static_cast<LanguageCode>(kind));
        s = prepared(m_addWord[static_cast<std::size_t>(kind)], statement(StatementId::AddWord, &l))
                .get();
        // SQLITE_STATIC spares a copy: the bytes lie in the batch, which outlives the step below.
        // The length is passed because the word is not NUL-terminated there.
        sqlite3_bind_text(s, 2, utf8.data(), static_cast<int>(utf8.size()), SQLITE_STATIC);
    }
    }
    sqlite3_bind_int64(s, 1, number);
    const int rc = sqlite3_step(s);
    // Reset whatever the outcome, so the statement can be bound again for the next row; the step's
    // own result is kept in `rc` for the check.
    sqlite3_reset(s);
    if (rc != SQLITE_DONE)
        throw failed(m_connection.filePath(), detail::failureOf(m_handle, rc));
}

void BulkWriter::addWord(const Language& l, std::int64_t conceptNumber, std::string_view utf8) {
    if (m_server)
        return m_server->addWord(l, conceptNumber, utf8);
    queue(static_cast<RowKind>(l.code), conceptNumber, utf8);
}

void BulkWriter::addConcept(std::int64_t number) {
    if (m_server)
        return m_server->addConcept(number);
    queue(RowKind::Concept, number);
}

void BulkWriter::noteRepeatedConcept(std::int64_t number) {
    if (m_server)
        return m_server->noteRepeatedConcept(number);
    queue(RowKind::RepeatedConcept, number);
}

void BulkWriter::renumberProvisional(std::int64_t base) {
    if (m_server)
        return m_server->renumberProvisional(base);
    // Provisional rows may still be queued, and would keep their negative numbers if they were
    // written after the update. With base 500, number -3 becomes 503 in the word tables and in
    // maxcon alike.
    flush();
    try {
        auto renumber = [&](const Statement& s) {
            SqliteStatement st(m_handle, statementText(s));
            st.bindInt64(1, base);
            st.next();
        };
        for (const Language& l : languages())
            renumber(statement(StatementId::RenumberWords, &l));
        renumber(statement(StatementId::RenumberConcepts));
    } catch (const SqliteFailure& f) {
        throw failed(m_connection.filePath(), f);
    }
}

std::array<std::int64_t, 6> BulkWriter::removeRepeatedWords() {
    if (m_server)
        return m_server->removeRepeatedWords();
    flush();
    std::array<std::int64_t, 6> removed{};
    // Without a noted concept the table of them was never made, so the statements below would have
    // nothing to read.
    if (!m_repeated)
        return removed;
    for (const Language& l : languages()) {
        run(statement(StatementId::CollectRepeatedWords, &l));
        run(statement(StatementId::IndexRepeatedWords));
        run(statement(StatementId::RemoveRepeatedWords, &l));
        // Holds the count of the latest completed delete, insert or update only, so it is read
        // before another one runs.
        removed[static_cast<std::size_t>(l.code)] = sqlite3_changes64(m_handle);
        // Dropped in each round so that the next language can collect its own rows afresh.
        run(statement(StatementId::DropRepeatedWords));
    }
    return removed;
}

std::array<std::int64_t, 6> BulkWriter::highestRowids() {
    if (m_server)
        return m_server->highestRowids();
    // Otherwise rows added before this call could get rowids above the reported ones and pass for
    // later additions.
    flush();
    std::array<std::int64_t, 6> out{};
    try {
        for (const Language& l : languages()) {
            SqliteStatement st(m_handle,
                               statementText(statement(StatementId::ReadHighestRowid, &l)));
            if (st.next())
                out[static_cast<std::size_t>(l.code)] = sqlite3_column_int64(st.get(), 0);
        }
    } catch (const SqliteFailure& f) {
        throw failed(m_connection.filePath(), f);
    }
    return out;
}

std::int64_t BulkWriter::removeWords(const Language& l, const std::vector<std::int64_t>& numbers,
                                     std::int64_t upTo, bool later) {
    if (numbers.empty())
        return 0;
    if (m_server)
        return m_server->removeWords(l, numbers, upTo, later);
    flush();
    std::int64_t removed = 0;
    try {
        SqliteStatement st(
            m_handle,
            statementText(statement(
                later ? StatementId::RemoveLaterWords : StatementId::RemoveEarlierWords, &l)));
        for (const std::int64_t n : numbers) {
            // A statement that has been stepped must be reset before SQLite accepts new bindings.
            // A number listed twice finds no rows the second time and adds 0 to the count.
            sqlite3_reset(st.get());
            st.bindInt64(1, n);
            st.bindInt64(2, upTo);
            st.next();
            removed += sqlite3_changes64(m_handle);
        }
    } catch (const SqliteFailure& f) {
        throw failed(m_connection.filePath(), f);
    }
    return removed;
}

namespace {

bool hasNotesTable(sqlite3* handle) {
    SqliteStatement list(handle, statementText(statement(StatementId::ListTables)));
    while (list.next())
        if (qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(list.get(), 0)), "notes") ==
            0)
            return true;
    return false;
}

} // namespace

void BulkWriter::addNotes(const std::vector<NoteRow>& notes) {
    if (notes.empty())
        return;
    if (m_server)
        return m_server->addNotes(notes);
    flush();
    try {
        run(statement(StatementId::CreateNotesTable));
        SqliteStatement st(m_handle, statementText(statement(StatementId::AddNote)));
        for (const NoteRow& n : notes) {
            sqlite3_reset(st.get());
            st.bindInt64(1, n.number);
            st.bindText16(2, n.language);
            st.bindText16(3, n.word);
            st.bindText16(4, n.kind);
            st.bindText16(5, n.text);
            st.next();
        }
    } catch (const SqliteFailure& f) {
        throw failed(m_connection.filePath(), f);
    }
}

void BulkWriter::removeNotes(const std::vector<std::int64_t>& numbers) {
    if (numbers.empty())
        return;
    if (m_server)
        return m_server->removeNotes(numbers);
    flush();
    try {
        // The notes table is optional and the constructor does not ask for it; preparing a delete
        // on a missing table would fail, so its absence counts as nothing to remove.
        if (!hasNotesTable(m_handle))
            return;
        SqliteStatement st(m_handle, statementText(statement(StatementId::RemoveNotesOfConcept)));
        for (const std::int64_t n : numbers) {
            sqlite3_reset(st.get());
            st.bindInt64(1, n);
            st.next();
        }
    } catch (const SqliteFailure& f) {
        throw failed(m_connection.filePath(), f);
    }
}

void BulkWriter::commit(const std::function<void()>& between) {
    if (m_server)
        return m_server->commit(between);
    flush();
    // The thread is idle after flush(), so its statements can be finalized here, before the
    // indexes are made and the transaction ends.
    m_addWord = {};
    m_addConcept.reset();
    m_noteRepeated.reset();
    // Building an index once over the full table costs less than updating it with every added row.
    // If `between` throws, m_active is still set and the destructor rolls back.
    if (m_fresh)
        for (const Language& l : languages()) {
            if (between)
                between();
            run(statement(StatementId::CreateConceptIndex, &l));
        }
    try {
        detail::sqliteExec(m_handle, sql::Commit);
        m_active = false;
    } catch (const SqliteFailure& f) {
        throw failed(m_connection.filePath(), f);
    }
}

} // namespace store
