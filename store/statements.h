#pragma once

#include "store/engine.h"
#include "store/language.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

class QSqlQuery;

namespace store {

/// Every statement the program issues. Windows name one of these with its parameters;
/// the statement text itself lives only in statements.cpp.
enum class StatementId {
    ListLanguageWords,       ///< (L): connect and word of every row of L, by word
    SearchWords,             ///< (L, pattern): connect and word of L's words LIKE pattern, by word
    ListTranslations,        ///< (L, concept text): L's words of a concept, by word
    FetchConceptWord,        ///< (L, concept text): L's words of a concept, no order
    ListWordsForEnlargement, ///< (L): every word of L with its concept, by word
    FindConceptOfWord,       ///< (L, word): connect of L's rows whose word equals the word
    FindConceptOfListedWord, ///< (L, word, concept text): connect of the listed row, if still so
    ReadHighestConcept,      ///< (): highest concept in maxcon and the word tables, 0 if none
    RecordConcept,           ///< (number): adds a row to maxcon
    InsertWord,              ///< (L, concept text, word): adds a row to L's table
    ReadHighestEnglishConcept, ///< (): max(connect) of engl, named MaxOfConnect

    // Making, filling, checking and reading whole dictionaries (the command-line tools). The
    // bulk statements are run by the store's bulk writer and readers, which bind their values
    // by position as each entry says.
    CreateWordTable,         ///< (L): L's word table with its two columns
    CreateConceptTable,      ///< (): maxcon with its one column
    CreateConceptIndex,      ///< (L): the index of L's concept numbers
    ListTables,              ///< (): the lower-case names of the file's tables
    ReadHighestConceptInUse, ///< (): the highest number in maxcon or in any word table
    AddWord,                 ///< (L; concept, word): adds a row to L's table
    AddConcept,              ///< (; number): adds a row to maxcon
    RenumberWords,           ///< (L; base): L's provisional numbers -k become base + k
    RenumberConcepts,        ///< (; base): the same in maxcon
    CreateRepeatedConcepts,  ///< (): the connection's own list of concepts met more than once
    NoteRepeatedConcept,     ///< (; number): adds a number to that list
    CollectRepeatedWords,    ///< (L): the words of those concepts, in a table of the connection
    IndexRepeatedWords,      ///< (): indexes them by concept and word
    RemoveRepeatedWords, ///< (L): removes every row whose word its concept has in an earlier row
    DropRepeatedWords,   ///< (): drops the collected words
    ListWordsByConcept,  ///< (L): concept number and word of L's numbered words, by number
    CountNumberedWords,  ///< (L): how many rows ListWordsByConcept gives
    SearchWordsWithoutAccents,  ///< (L, pattern): as SearchWords, letters compared without accents
    CheckIntegrity,             ///< (): SQLite's own integrity check, "ok" when sound
    ListConceptsAboveRecorded,  ///< (): concept numbers of the word tables above maxcon's highest
    ListRepeatedWords,          ///< (L): concept, word and count of words repeated within a concept
    ListEmptyWords,             ///< (L): concepts of L's rows whose word is null or blank
    CountUnnumberedWords,       ///< (L): how many of L's rows have no concept number
    ListSingleLanguageConcepts, ///< (): concept and language of concepts with words in one only
    ListWordBytes,              ///< (L): rowid, concept and word (its bytes) of L's rows, by rowid

    // Corrections of stored words (lexandor-db edit, remove, move), each row named by its rowid.
    ListRowsOfWord,   ///< (L, word): rowid, connect and word of L's rows equal to it, by rowid
    ReadWordRow,      ///< (L; rowid): connect and word of one row
    SetWordText,      ///< (L; word, rowid): a row's word changed in place
    SetWordConcept,   ///< (L; concept, rowid): a row moved to another concept
    RemoveWordRow,    ///< (L; rowid): a row removed
    CountConceptRows, ///< (; number seven times): rows of maxcon and every word table with it

    // An import that brings a newer release of a source over the dictionary made of it.
    ReadHighestRowid, ///< (L): the highest rowid of L's table, 0 when empty
    /// (L; concepts, rowid): removes the rows of those concepts up to a rowid (the rows there
    /// before the import). SQLite binds one concept number, PostgreSQL an array of them
    /// ("{4,9}").
    RemoveEarlierWords,
    RemoveLaterWords, ///< (L; concepts, rowid): the same for the rows after that rowid

    // Notes, definitions and subject fields: a table of their own beside the seven, which the
    // program's windows and older programs do not read.
    CreateNotesTable,   ///< (): notes (connect, lang, word, kind, note), made when first needed
    AddNote,            ///< (; concept, language tag or '', word or '', kind, text)
    ListNotes,          ///< (): concept, lang, word, kind and note of every note, by concept, rowid
    ListNotesOfConcept, ///< (; concept): lang, word, kind and note of a concept's, by rowid
    RemoveNotesOfConcept, ///< (; concept): removes one concept's notes
};

/// The longest word the store takes, in characters: well past any real term, and short enough
/// for every list to show it whole. InsertWord refuses a longer one.
constexpr qsizetype MaxWordLength = 4000;

/// A statement with its parameters, as a window hands it to a result set or a command.
/// Parameters are always bound, never pasted into the text.
struct Statement {
    StatementId id = StatementId::ReadHighestEnglishConcept;
    const Language* language = nullptr; ///< for the per-language statements
    QString text;                       ///< the pattern or the word
    QString conceptText;                ///< the concept text (decimal, empty = none)
    int number = 0;                     ///< RecordConcept's number
};

Statement listLanguageWords(const Language& l);
Statement searchWords(const Language& l, const QString& pattern);
Statement listTranslations(const Language& l, const QString& conceptText);
Statement fetchConceptWord(const Language& l, const QString& conceptText);
Statement listWordsForEnlargement(const Language& l);
Statement findConceptOfWord(const Language& l, const QString& word);
/// The concept of a row of the word list as the file holds it now: the rows of L with that word
/// and that concept (none when the row has gone or the list showed no concept).
Statement findConceptOfListedWord(const Language& l, const QString& word,
                                  const QString& conceptText);
Statement readHighestConcept();
Statement recordConcept(int number);
Statement insertWord(const Language& l, const QString& conceptText, const QString& word);
Statement readHighestEnglishConcept();
/// A statement that names only its language (or none): the bulk and checking statements.
Statement statement(StatementId id, const Language* l = nullptr);
Statement searchWordsWithoutAccents(const Language& l, const QString& pattern);
/// L's rows whose word equals `word` as Word Enlargement's lookup compares (letter case aside).
Statement listRowsOfWord(const Language& l, const QString& word);

/// The SearchWords pattern of a Term search (words that begin with `text`) and of a Compound
/// search (words that hold it anywhere). The text goes in unchanged: "%" and "_" typed by the
/// user stay wildcards, quotes are ordinary characters.
QString termPattern(const QString& text);
QString compoundPattern(const QString& text);

/// The SQL text of a statement for an engine (SQLite's with the program's Unicode collations,
/// PostgreSQL's with ICU collations).
QString statementText(const Statement& s, Engine engine = Engine::Sqlite);

/// SQLite's text of a statement: statementText() for Engine::Sqlite, and PostgreSQL's where the
/// two are the same. ReadHighestConcept's reads maxcon and the word tables among `tables` (the
/// names a file holds, which may lack some languages), all six when not given.
QString sqliteStatementText(const Statement& s, const std::optional<QStringList>& tables = {});

/// The values a statement binds, in order. Throws Error when a parameter does not convert (a
/// concept text that is not a number) and for a word longer than MaxWordLength.
QVariantList parameterValues(const Statement& s);

/// Prepares `query` with the statement's text for the query's engine and binds its parameters.
/// Throws Error when a parameter does not convert (a concept text that is not a number), for a
/// word longer than MaxWordLength, or when the store rejects the text.
void prepareStatement(QSqlQuery& query, const Statement& s);

/// The number a concept text stands for where an empty text means concept 0
/// (ListTranslations, FetchConceptWord). A lookup takes any 64-bit number, so a concept beyond
/// the 32-bit range that another program wrote still finds its words. Throws Error for a text
/// that is not a decimal integer.
qint64 conceptNumberOrZero(const QString& conceptText);

} // namespace store
