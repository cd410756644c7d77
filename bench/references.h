#pragma once

#include "store/language.h"

#include <QString>

#include <string>
#include <vector>

struct sqlite3;

namespace bench {

/// Reference (a): the statement a straightforward port would run, as the sqlite3 shell runs it:
/// SQLite's own LIKE and ordering, no function or collation of the program, the first screenful
/// of rows and then the count.
class PlainSqlReference final {
public:
    explicit PlainSqlReference(const QString& path);
    ~PlainSqlReference();
    PlainSqlReference(const PlainSqlReference&) = delete;
    PlainSqlReference& operator=(const PlainSqlReference&) = delete;

    /// Milliseconds for 30 rows and the count; `count` receives the count.
    double measure(const store::Language& l, const QString& pattern, long long& count);

private:
    sqlite3* m_db = nullptr;
};

/// Reference (b): a plain loop over one buffer holding the table's folded words, testing each
/// word with memmem (Compound) or a comparison of its beginning (Term); counts every match and
/// keeps the first 30. One thread, no index, no order.
class ScanReference final {
public:
    ScanReference(const QString& path, const store::Language& l);

    /// Milliseconds for one scan; `count` receives the matches.
    double measure(const QString& text, bool compound, long long& count) const;

private:
    std::string m_folded;
    std::vector<std::size_t> m_start;
};

} // namespace bench
