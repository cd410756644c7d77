#pragma once

#include "tools/db/progress.h"

#include "store/conceptreader.h"
#include "store/language.h"

#include <QIODevice>
#include <QList>

namespace tools::db {

/// What an export wrote.
struct ExportCounts {
    qint64 concepts = 0;
    std::array<qint64, 6> words{};
};

/// Writes every concept `reader` gives as TBX: the 2008 style (`martif`, TBX-Basic data
/// categories), or TBX v3 (`tbx`, TBX-Basic) when `version3`. Entry ids are `idPrefix` and the
/// number ("c12", "IATE-84").
ExportCounts writeTbx(QIODevice& out, store::ConceptReader& reader,
                      const QList<const store::Language*>& languages, bool version3,
                      const QString& title, Progress& progress,
                      const QString& idPrefix = QStringLiteral("c"));

/// Writes every concept as one line of CSV (comma, CRLF, UTF-8 with BOM, as spreadsheets read it)
/// or TSV (tab, LF, UTF-8): a header `id` and the language tags, synonyms joined by '|', fields
/// quoted where they hold the delimiter, a quote or a line break.
ExportCounts writeDelimited(QIODevice& out, store::ConceptReader& reader,
                            const QList<const store::Language*>& languages, bool tabs,
                            Progress& progress);

} // namespace tools::db
