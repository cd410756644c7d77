#pragma once

#include "store/language.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

namespace store::detail {

/// Rows into one table through Qt SQL (a word table, or maxcon when `l` is null), sent a few
/// hundred at a time, each group one statement, in the order they were added: the writes to a
/// server, and a copy's to a file.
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

/// BulkWriter's work on a PostgreSQL database: one transaction that holds maxcon's lock (as New
/// word takes it) and every word table's insert lock from the start, the rows sent in groups,
/// a notification of every table at commit so the other clients take the new words in.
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
    void commit();

private:
    void flush();
    void release(); // rolls back what is not committed and closes the connection
    void run(const QString& sql);
    QString m_name, m_what;
    QSqlDatabase m_db;
    std::array<std::unique_ptr<RowInserter>, 7> m_inserters; // the six languages, then maxcon
    std::unique_ptr<QSqlQuery> m_noteRepeated;
    bool m_active = false;
};

} // namespace store::detail
