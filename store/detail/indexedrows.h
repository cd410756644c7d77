#pragma once

#include <QStringList>

#include <memory>

namespace store {
struct Statement;
} // namespace store

namespace store::detail {

class RowSource;
class ConnectionState;

/// Before a connection to the file at `path` (not yet open, not to a server) opens for
/// `statement`: when the word index of its language will answer it, starts what can be done
/// ahead (prepareFirstStatement()).
void prepareIndexedRows(const QString& path, const Statement& statement);

/// Runs the statement from the word index of its language when the indexes answer it (the word
/// lists ListLanguageWords, SearchWords, ListTranslations, ListWordsForEnlargement, and the
/// concept lookup FindConceptOfWord) and the index is usable; fills `columns` with the result's
/// column names. Returns nullptr when the statement is to run in SQL. The rows are those SQL would
/// give, in the same order. Throws Error for a concept text that is no number and when the file is
/// locked.
/// `state` is the open connection's (nullptr: the statement runs in SQL).
std::shared_ptr<const RowSource> indexedRows(ConnectionState* state, const Statement& statement,
                                             QStringList& columns);

} // namespace store::detail
