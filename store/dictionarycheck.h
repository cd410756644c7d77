#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace store {

/// One kind of fault a check found: what it is, how many, and the first few places.
struct CheckFinding {
    QString what;        ///< "the same word twice in one concept (German)"
    qint64 count = 0;    ///< how many rows or concepts
    QStringList samples; ///< up to five, e.g. "concept 12: 'Rat'"
};

/// Checks the dictionary at `path` without changing it: SQLite's integrity check, the seven
/// tables, concept numbers above the highest in maxcon (New word could hand them out again),
/// the same word twice in one concept, empty words, words without a concept number, words that
/// are not UTF-8 or hold control characters (samples name the table, row and concept), and
/// concepts with words in one language only. An empty list means nothing was found.
/// Throws Error when the file cannot be opened or read.
QList<CheckFinding> checkDictionary(const QString& path);

} // namespace store
