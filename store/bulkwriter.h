#pragma once

#include "store/connection.h"
#include "store/language.h"
#include "store/noterow.h"
#include "store/statements.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

struct sqlite3;

namespace store {

namespace detail {
class ServerBulk;
class SqliteStatement;
} // namespace detail

/// Makes a new dictionary file at `path` holding the seven empty tables (the word tables with
/// their two columns, maxcon with its one). Never replaces a file: throws Error when `path`
/// exists or cannot be written, and then leaves nothing behind.
void createDictionaryFile(const QString& path);

/// The highest concept number in use: in maxcon or in any word table, numbers held as text taken
/// as numbers; 0 when there is none. Runs on `connection` (opened if needed). Throws Error.
std::int64_t highestConceptInUse(Connection& connection);

/// A whole import into one dictionary file or PostgreSQL database, in one write transaction:
/// nothing is in it until commit(), and a writer destroyed uncommitted leaves it as it was. The
/// file's write lock (on a server: maxcon's lock, as New word takes it, and every table's insert
/// lock) is held from construction, so a running program's New word waits for the import and
/// then numbers its concept above every number the import recorded. Into a file the rows added
/// are written on a thread of the writer's own, batch by batch, while the caller reads on; a
/// failure there is thrown by the next call. On a server they go a few hundred per statement,
/// and the commit notifies the other clients.
class BulkWriter final {
public:
    /// Opens the dictionary at `path` (a file, or a database a PostgreSQL URI names: see
    /// isServerAddress()) and takes its write lock (a file's waiting up to
    /// Connection::busyTimeoutMs()). `fresh`: the file is one this process has just made with
    /// createDictionaryFile() and removes when the import fails; it is written without a
    /// journal, and its concept indexes are made at commit. On a server, `fresh` makes the seven
    /// tables in the transaction, in a database that holds none of them. Throws Error when the
    /// file or database is no dictionary, lacks one of the seven tables, or stays locked.
    BulkWriter(const QString& path, bool fresh);
    ~BulkWriter();
    BulkWriter(const BulkWriter&) = delete;
    BulkWriter& operator=(const BulkWriter&) = delete;

    /// highestConceptInUse() inside this transaction.
    std::int64_t highestConceptInUse();

    /// Adds a row to `l`'s table. Throws Error.
    void addWord(const Language& l, std::int64_t conceptNumber, std::string_view utf8);
    /// Adds a row to maxcon. Throws Error.
    void addConcept(std::int64_t number);

    /// Provisional (negative) numbers -k of words and maxcon become base + k.
    void renumberProvisional(std::int64_t base);

    /// Notes a concept that received words more than once, so that removeRepeatedWords()
    /// looks at it.
    void noteRepeatedConcept(std::int64_t number);
    /// Removes, among the noted concepts' rows, every row whose word the same concept has in an
    /// earlier row of the same table; returns how many per language (catalogue order).
    std::array<std::int64_t, 6> removeRepeatedWords();

    /// The highest rowid of each word table (catalogue order) inside this transaction: the rows
    /// added from now on come after it.
    std::array<std::int64_t, 6> highestRowids();
    /// Removes the rows of the concepts `numbers` in `l`'s table up to rowid `upTo` (`later`
    /// false: the rows there before) or after it (`later`); returns how many. On a server the
    /// commit then tells the other clients that the tables changed.
    std::int64_t removeWords(const Language& l, const std::vector<std::int64_t>& numbers,
                             std::int64_t upTo, bool later);

    /// Adds notes, making the notes table if the dictionary has none. Throws Error.
    void addNotes(const std::vector<NoteRow>& notes);
    /// Removes the notes of the concepts `numbers`, if the dictionary has notes. Throws Error.
    void removeNotes(const std::vector<std::int64_t>& numbers);

    /// Makes a fresh file's (or new tables') indexes and commits. `between` is called before each
    /// of those long steps: what it throws stops the commit, and the transaction is undone when
    /// the writer goes. Throws Error; the transaction is then undone.
    void commit(const std::function<void()>& between = {});

private:
    struct Pipeline;
    enum class RowKind : std::uint8_t; // a language's table (catalogue order), maxcon, ...
    void queue(RowKind kind, std::int64_t number, std::string_view utf8 = {});
    void flush();
    void handOver(); // the rows filling to the writing thread
    void writeRow(RowKind kind, std::int64_t number, std::string_view utf8);
    void run(const Statement& s);
    detail::SqliteStatement& prepared(std::unique_ptr<detail::SqliteStatement>& slot,
                                      const Statement& s);

    Connection m_connection;
    sqlite3* m_handle = nullptr;
    bool m_fresh = false;
    bool m_active = false;
    bool m_repeated = false;
    std::array<std::unique_ptr<detail::SqliteStatement>, 6> m_addWord;
    std::unique_ptr<detail::SqliteStatement> m_addConcept, m_noteRepeated;
    std::unique_ptr<Pipeline> m_pipeline;
    std::unique_ptr<detail::ServerBulk> m_server;
};

} // namespace store
