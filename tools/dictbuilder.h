#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace tools {

/// One word row of a word table; a concept of std::nullopt is stored as null.
struct WordRow {
    std::optional<int> conceptId;
    QString word;
    bool nullWord = false; ///< store null instead of the word
};

/// What a dictionary file holds: rows per word table code ("EN" ... "PL") and maxcon's numbers.
struct Source {
    QMap<QString, QList<WordRow>> words; ///< by language code, in insertion order
    QList<int> concepts;                 ///< rows of maxcon
    QMap<int, QString> fields; ///< subject field of each concept, where the text names one
};

/// Parses the plain-text source: UTF-8, tab-separated, '#' starts a comment line, the first other
/// line is the header naming the columns `id`, optionally `field`, and language codes (EN, DE,
/// ...). A cell may hold several words separated by '|' (synonyms); an empty cell holds none. Every
/// id is recorded in maxcon. Throws std::runtime_error naming the line on malformed input.
Source parseSource(const QString& text);

/// Reads and parses a source file. Throws std::runtime_error.
Source readSourceFile(const QString& path);

struct BuildOptions {
    bool overwrite = false;     ///< replace an existing file (the build's own copy only)
    bool conceptIndexes = true; ///< index `connect` of each word table
};

/// Writes a dictionary file: the seven tables with exactly their columns, then the rows.
/// The file is written next to `path` and renamed into place only when complete, so a failure
/// never leaves half a file. Refuses to replace an existing file unless `overwrite`.
/// Throws std::runtime_error.
void buildDictionary(const QString& path, const Source& source, const BuildOptions& options = {});

} // namespace tools
