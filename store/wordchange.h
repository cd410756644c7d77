#pragma once

#include "store/language.h"

#include <QString>

#include <optional>

namespace store {

/// A correction of one stored word: its text changed, the word removed, or moved to another
/// concept.
struct WordChange {
    enum class Kind { Edit, Remove, Move };
    Kind kind = Kind::Edit;
    const Language* language = nullptr;
    QString word;                    ///< as the user wrote it, compared as the search compares
    std::optional<qint64> conceptNo; ///< the concept it is a word of, when several have it
    QString newWord;                 ///< Edit: the word's new text
    qint64 toConcept = 0;            ///< Move: the concept it goes to
};

/// What a correction did, read back from the dictionary before its commit.
struct WordChangeDone {
    qint64 conceptNo = 0;    ///< the concept the word was a word of
    QString word;            ///< the word as it was stored
    int rows = 0;            ///< rows changed (more than one only where a concept held it twice)
    bool newConcept = false; ///< Move: the number was new and is now recorded in maxcon
};

/// Makes `change` in the dictionary at `where` (a file or a PostgreSQL URI) in one write
/// transaction: the word found by equality without regard to letter case as the search
/// compares (store::caseFolded; its exact spelling first), refused when several concepts have it
/// and `change.conceptNo` names none, when the result would hold a word twice in one concept, or
/// for a new word that is empty, holds a control character or is longer than MaxWordLength. Each
/// changed row is read back before the commit; on a server the other clients are told that the
/// table changed (they read it afresh). Throws Error with a message for the user; the dictionary is
/// then unchanged.
WordChangeDone changeWord(const QString& where, const WordChange& change);

} // namespace store
