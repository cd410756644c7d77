#pragma once

#include "store/connection.h"

#include <QHash>
#include <QList>
#include <QString>

namespace store {

/// A note of a concept or of its words in one language: a definition, a subject field, a note
/// as a term base carries them. Kept in a table of its own beside the seven (`notes`), which
/// the windows and older programs do not read.
struct Note {
    QString language; ///< "en" ... for one language's words, empty for the whole concept
    QString word;     ///< the one word of that language it is about, empty for all
    QString kind;     ///< "definition", "subjectField", "note", "reliabilityCode", ...
    QString text;
    bool operator==(const Note&) const = default;
};

/// The kinds of note of a concept or language the program keeps, in the order it writes them.
/// A word's notes are of these or of wordNoteKinds().
const QStringList& noteKinds();
/// The kinds kept of a word only: "reliabilityCode", "termType", "administrativeStatus".
const QStringList& wordNoteKinds();

/// Every note of the dictionary at `where` (a file or a PostgreSQL URI) by concept, in the
/// order they were added; empty when it has no notes. Throws Error.
QHash<qint64, QList<Note>> readAllNotes(const QString& where);

/// The notes of one concept, read on `connection`; none when the dictionary has no notes.
/// Throws Error.
QList<Note> notesOfConcept(Connection& connection, qint64 number);

} // namespace store
