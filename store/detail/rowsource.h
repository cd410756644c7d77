#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace store {
class Connection;
struct Statement;
} // namespace store

namespace store::detail {

/// The rows of an open result set, however they were obtained.
class RowSource {
public:
    virtual ~RowSource() = default;
    virtual int rowCount() const = 0;
    /// The value at (row, column) as text; row and column are in range.
    virtual QString value(int row, int column) const = 0;
};

/// Rows fetched from SQL, held as text, row after row.
std::shared_ptr<const RowSource> fetchedRows(std::vector<QString> cells, int columns);

/// Before `connection` opens for `statement`: when the word index of its language will answer
/// it, starts what can be done ahead (prepareFirstStatement()).
void prepareIndexedRows(const Connection& connection, const Statement& statement);

/// Runs the statement from the word index of its language when the indexes answer it (the word
/// lists ListLanguageWords, SearchWords, ListTranslations, ListWordsForEnlargement, and the
/// concept lookup FindConceptOfWord) and the index is usable; fills `columns` with the result's
/// column names. Returns nullptr when the statement is to run in SQL. The rows are those SQL would
/// give, in the same order. Throws Error for a concept text that is no number and when the file is
/// locked.
std::shared_ptr<const RowSource> indexedRows(Connection& connection, const Statement& statement,
                                             QStringList& columns);

} // namespace store::detail
