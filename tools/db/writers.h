#pragma once

#include "tools/db/progress.h"

#include "store/conceptreader.h"
#include "store/language.h"
#include "store/notes.h"

#include <QFileDevice>
#include <QIODevice>
#include <QList>
#include <QXmlStreamWriter>

namespace tools::db {

/// The notes of a dictionary by concept (store::readAllNotes()).
using ConceptNotes = QHash<qint64, QList<store::Note>>;

/// What an export wrote.
struct ExportCounts {
    qint64 concepts = 0;
    std::array<qint64, 6> words{};
    /// Words holding characters TBX (XML 1.0) cannot hold, written with a space for each.
    qint64 changed = 0;
    /// Words the dictionary holds as bytes that are no UTF-8, written with U+FFFD for each bad one.
    qint64 illFormed = 0;
    QString firstChanged, firstIllFormed; ///< "concept 12 (en)"
};

/// Writes every concept `reader` gives as TBX: the 2008 style (`martif`, TBX-Basic data
/// categories), or TBX v3 (`tbx`, TBX-Basic) when `version3`. Entry ids are `idPrefix` and the
/// number ("c12", "IATE-84"). Throws OutputError when `out` cannot take the data.
ExportCounts writeTbx(QIODevice& out, store::ConceptReader& reader,
                      const QList<const store::Language*>& languages, bool version3,
                      const QString& title, Progress& progress,
                      const QString& idPrefix = QStringLiteral("c"),
                      const ConceptNotes& notes = {});

/// The notes as TBX writes them: <descrip type="definition">, <descrip type="subjectField">,
/// <descrip type="reliabilityCode">, <termNote type="termType"> and <termNote
/// type="administrativeStatus">, and <note>: of the entry (`language` empty), of a language
/// section (`word` empty) or of a term's.
void writeTbxNotes(QXmlStreamWriter& xml, const QList<store::Note>& notes, const QString& language,
                   const QString& word);

/// Writes every concept as one line of CSV (comma, CRLF, UTF-8 with BOM, as spreadsheets read it)
/// or TSV (tab, LF, UTF-8): a header `id` and the language tags, synonyms joined by '|', fields
/// quoted where they hold the delimiter, a quote or a line break. Throws OutputError.
ExportCounts writeDelimited(QIODevice& out, store::ConceptReader& reader,
                            const QList<const store::Language*>& languages, bool tabs,
                            Progress& progress, const ConceptNotes& notes = {});

/// Writes what `out` holds in its buffer. Throws OutputError naming the cause.
void flushFile(QFileDevice& out);

} // namespace tools::db
