#pragma once

#include "store/connection.h"
#include "store/language.h"

#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>

namespace store {

namespace detail {
class SqliteStatement;
}

/// One concept of a dictionary with all its words: per language (catalogue order), in the
/// order they were added.
struct ConceptWords {
    std::int64_t number = 0;
    std::array<QStringList, 6> words;
    /// Of those, the words a file holds as bytes that are not well-formed UTF-8: read with a
    /// U+FFFD for each bad byte, as everything else in the store reads them.
    std::array<int, 6> illFormed{};
};

/// The words of one concept in language `l`, in the word list's order (as ListTranslations
/// gives them), read in SQL through the file's concept index rather than by reading the whole
/// language into memory as a result set does: quicker for a few concepts of a large dictionary.
/// Throws Error.
QStringList wordsOfConcept(Connection& connection, const Language& l, const QString& conceptText);

/// Reads a whole dictionary concept by concept, in the order of the concept numbers, in one read
/// transaction (a program adding words meanwhile does not show half its words). Rows without a
/// concept number or without a word are left out. Holds one concept in memory at a time (and
/// on a server a batch of rows per language).
class ConceptReader final {
public:
    /// Opens the dictionary at `path`: a file, or a database a PostgreSQL URI names (see
    /// isServerAddress()). Throws Error.
    explicit ConceptReader(const QString& path);
    ~ConceptReader();
    ConceptReader(const ConceptReader&) = delete;
    ConceptReader& operator=(const ConceptReader&) = delete;

    /// The next concept into `out`; false at the end. Throws Error.
    bool next(ConceptWords& out);

    /// The rows next() hands out in all, counted when the read began, and those read so far:
    /// how far a reader has got.
    qint64 rows() const { return m_rows; }
    qint64 rowsRead() const { return m_rowsRead; }

    struct Cursor;

private:
    void openOnServer();
    Connection m_connection;
    std::array<std::unique_ptr<Cursor>, 6> m_cursors;
    qint64 m_rows = 0, m_rowsRead = 0;
    bool m_inServerTransaction = false;
};

} // namespace store
