#pragma once

#include "tools/db/writers.h"

namespace tools::db {

/// Writes OmegaT's tab-separated glossary: one line per pair of a word of `source` and a word
/// of `target` of the same concept (every synonym with every synonym), source TAB target, UTF-8,
/// LF; no header, no concept number. A tab or line break within a word is written as a space,
/// a source word beginning with '#' (which OmegaT would take for a comment) after a space.
/// The third column, OmegaT's comment, holds the concept's notes and those of its source words
/// (joined by "; "), when it has any.
ExportCounts writeOmegaT(QIODevice& out, store::ConceptReader& reader,
                         const store::Language& source, const store::Language& target,
                         Progress& progress, const ConceptNotes& notes = {});

/// Writes the tab-separated lines StarDict's tabfile and similar tools read: one line per word
/// of the first of `languages` (the headword), TAB, the words of the others in the concept (with
/// one other language joined by "; ", with several each line "xx: ..." and the lines joined by
/// StarDict's `\n`); a backslash is written `\\`, a tab or line break within a word as a space.
/// Concepts without a headword or without a translation are left out.
ExportCounts writeTabfile(QIODevice& out, store::ConceptReader& reader,
                          const QList<const store::Language*>& languages, Progress& progress);

} // namespace tools::db
