#pragma once

#include "store/detail/workthread.h"
#include "store/language.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

struct pg_conn;

namespace store {
struct NoteRow;
}

namespace store::detail {

/// Rows into one table through Qt SQL (a word table, or maxcon when `l` is null), sent a few
/// hundred at a time, each group one statement, in the order they were added: a copy's writes
/// to a file.
class RowInserter final {
public:
    RowInserter(const QSqlDatabase& db, const Language* l);
    void add(const QVariant& number, const QVariant& word = {});
    /// Sends the rows still held. Throws Error.
    void flush();

private:
    QSqlQuery& full();
    QSqlDatabase m_db;
    const Language* m_l;
    QSqlQuery m_full{m_db}, m_rest{m_db};
    bool m_prepared = false;
    QVariantList m_values;
    int m_rows = 0;
};

/// Rows into one table of a PostgreSQL database through `COPY ... FROM STDIN` in its text
/// format, held until about a megabyte is there and then sent as one COPY: the bulk writes to a
/// server. Every value is escaped for the format (backslash, tab, newline, carriage return);
/// a value holding a NUL character is refused, as the server stores none. Uses the libpq
/// connection alone, so it may run on a thread of its own while nothing else uses it.
class CopyRows final {
public:
    /// `copy`: the COPY statement (pgsql::copyIn()), `table` its table for messages;
    /// `numbered`: the statement's last column is the rowid, 1, 2, ... in the order of add().
    /// With `sender`, the COPYs run on it (and flush() only hands them over): nothing else may
    /// use the connection until it is drained. Without, they run at once.
    CopyRows(pg_conn* conn, const QString& copy, QString table, bool numbered = false,
             WorkThread* sender = nullptr);
    void add(std::int64_t number);
    void add(std::int64_t number, std::string_view utf8);
    /// A row of values as Qt SQL reads them (null as null, anything else as its text);
    /// `word` only for a word table.
    void add(const QVariant& number, const QVariant* word);
    /// Sends the rows still held. Throws Error.
    void flush();

private:
    void field(std::string_view text);
    void nullField();
    void endRow();
    pg_conn* m_conn;
    QByteArray m_copy;
    QString m_table;
    bool m_numbered;
    WorkThread* m_sender;
    std::int64_t m_rowid = 0;
    std::string m_buffer;
    std::size_t m_rowStart = 0; // where the row being added begins in m_buffer
    bool m_fieldStart = true;
};

/// BulkWriter's work on a PostgreSQL database: one transaction that holds maxcon's lock (as New
/// word takes it) and every word table's insert lock from the start, the rows sent in groups,
/// a notification of every table at commit so the other clients take the new words in. The
/// rows go by COPY, sent on a thread of their own while the caller reads on (a failure there is
/// thrown by a later call); into tables it made, the indexes are built at commit.
class ServerBulk final {
public:
    /// `create`: the database holds none of the seven tables, which are made in the
    /// transaction; else it holds all seven. Throws Error.
    ServerBulk(const QString& uri, bool create);
    ~ServerBulk();
    ServerBulk(const ServerBulk&) = delete;
    ServerBulk& operator=(const ServerBulk&) = delete;

    std::int64_t highestConceptInUse();
    void addWord(const Language& l, std::int64_t conceptNumber, std::string_view utf8);
    void addConcept(std::int64_t number);
    void noteRepeatedConcept(std::int64_t number);
    void renumberProvisional(std::int64_t base);
    std::array<std::int64_t, 6> removeRepeatedWords();
    std::array<std::int64_t, 6> highestRowids();
    std::int64_t removeWords(const Language& l, const std::vector<std::int64_t>& numbers,
                             std::int64_t upTo, bool later);
    void addNotes(const std::vector<NoteRow>& notes);
    void removeNotes(const std::vector<std::int64_t>& numbers);
    void commit(const std::function<void()>& between);

private:
    void flush();
    void release(); // rolls back what is not committed and closes the connection
    void run(const QString& sql);
    QString m_name, m_what;
    QSqlDatabase m_db;
    pg_conn* m_conn = nullptr;
    std::array<std::unique_ptr<CopyRows>, 7> m_rows; // the six languages, then maxcon
    std::unique_ptr<CopyRows> m_repeated;
    std::unique_ptr<WorkThread> m_sender; // runs the COPYs
    bool m_active = false, m_create = false;
    bool m_removed = false; // rows removed: the clients read the tables afresh
};

} // namespace store::detail
