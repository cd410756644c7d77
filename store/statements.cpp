// All statement text of the program, in one place.
//
// The statements keep the dictionary's own spelling (the case of table and column names, the two
// spaces in the Dutch word list). Where words are ordered or compared, they name the collation
// that the store registers on every connection (unicodetext.h): SQLite's own LIKE and NOCASE fold
// only ASCII, and "Ł" must sort and match with "ł". Equal words are kept in the order they were
// added (rowid), so the first row of a list never depends on the engine's sorting.
#include "store/statements.h"

#include "store/error.h"

#include <QStringList>

namespace store {
namespace {

const char* const listLanguageWordsText[] = {
    "select connect,EN from engl ORDER BY EN COLLATE lexorder_en, rowid",
    "select connect,FR from fren ORDER BY fr COLLATE lexorder_fr, rowid",
    "select connect,DE from germ ORDER BY de COLLATE lexorder_de, rowid",
    "select connect,HU from hung ORDER BY hu COLLATE lexorder_hu, rowid",
    "select connect,NL from neth ORDER BY nl COLLATE lexorder_nl, rowid",
    "select connect,PL from pols ORDER BY pl COLLATE lexorder_pl, rowid",
};

// The word list carries each row's concept after the word, so a pick takes the concept of the
// row clicked, not of the first row with the same word.
const char* const listWordsForEnlargementText[] = {
    "select EN, connect from engl order by EN COLLATE lexorder_en, rowid",
    "select FR, connect from fren order by FR COLLATE lexorder_fr, rowid",
    "select DE, connect from germ order by DE COLLATE lexorder_de, rowid",
    "select HU, connect from hung order by HU COLLATE lexorder_hu, rowid",
    "select NL, connect from neth  order by NL COLLATE lexorder_nl, rowid",
    "select PL, connect from pols order by PL COLLATE lexorder_pl, rowid",
};

// The highest concept numbers are taken as numbers: in a file whose columns hold text (the
// sqlite3 shell's CSV import makes them so) max() would otherwise find "9" above "10" and New
// word would hand out a number already in use.
const char* const readHighestEnglishConceptText =
    "SELECT Max(CAST(engl.Connect AS INTEGER)) AS MaxOfConnect\r\n"
    "FROM engl\r\n"
    "ORDER BY Max(CAST(engl.Connect AS INTEGER)) DESC";

// The highest concept number in use: the greatest of maxcon's and of every word table's, none at
// all counting as 0, so the first concept of an empty dictionary is 1 and a row lost from maxcon
// never lets a number in use be handed out again. Each table's highest is read through its
// concept index where it holds numbers; where it holds text, every value is taken as a number.
const char* const highestOfTable =
    "coalesce((SELECT CASE WHEN typeof(m) IN ('text', 'blob') "
    "THEN (SELECT max(CAST(connect AS INTEGER)) FROM {table}) ELSE CAST(m AS INTEGER) END "
    "FROM (SELECT max(connect) AS m FROM {table})), 0)";

QString highestConceptText(const QStringList& tables) {
    QStringList parts;
    for (const QString& table : tables)
        parts << QString::fromLatin1(highestOfTable).replace(QLatin1String("{table}"), table);
    return QStringLiteral("SELECT max(%1)").arg(parts.join(QLatin1String(", ")));
}

// maxcon, and the word tables the file holds (a file may lack some languages).
QStringList concernedTables(const QStringList& present) {
    QStringList tables = {QStringLiteral("maxcon")};
    for (const Language& l : languages())
        if (present.contains(l.tableName(), Qt::CaseInsensitive))
            tables << l.tableName();
    return tables;
}

std::size_t index(const Language* l) {
    Q_ASSERT(l);
    return static_cast<std::size_t>(l->code);
}

QString lower(const Language* l) {
    return QString::fromLatin1(l->codeText).toLower();
}

// Fills in the table, the word column and the collation suffix of a per-language statement.
QString perLanguage(const char* pattern, const Language* l) {
    return QString::fromLatin1(pattern)
        .replace(QLatin1String("{table}"), l->tableName())
        .replace(QLatin1String("{column}"), l->column())
        .replace(QLatin1String("{lang}"), lower(l));
}

// One select per word table, joined by UNION ALL; {table}, {column} and {code} filled in.
QString everyTable(const char* pattern) {
    QStringList parts;
    for (const Language& l : languages())
        parts << perLanguage(pattern, &l).replace(QLatin1String("{code}"), l.column());
    return parts.join(QLatin1String(" UNION ALL "));
}

// The statements that build, fill, check and read whole dictionaries. A concept number is
// compared as a number (CAST): files made by other programs may hold it as text.
QString bulkText(const Statement& s) {
    const Language* l = s.language;
    switch (s.id) {
    case StatementId::CreateWordTable:
        return perLanguage("CREATE TABLE {table} (connect INTEGER, {column} TEXT)", l);
    case StatementId::CreateConceptTable:
        return QStringLiteral("CREATE TABLE maxcon (connect INTEGER)");
    case StatementId::CreateConceptIndex:
        return perLanguage("CREATE INDEX {table}_connect ON {table} (connect)", l);
    case StatementId::ListTables:
        return QStringLiteral("SELECT lower(name) FROM sqlite_master WHERE type = 'table'");
    case StatementId::ReadHighestConceptInUse:
        return QStringLiteral("SELECT max(n) FROM (SELECT max(CAST(connect AS INTEGER)) AS n "
                              "FROM maxcon UNION ALL %1)")
            .arg(everyTable("SELECT max(CAST(connect AS INTEGER)) FROM {table}"));
    case StatementId::AddWord:
        return perLanguage("INSERT INTO {table} VALUES (?, ?)", l);
    case StatementId::AddConcept:
        return QStringLiteral("INSERT INTO maxcon VALUES (?)");
    case StatementId::RenumberWords:
        return perLanguage("UPDATE {table} SET connect = ? - connect WHERE connect < 0", l);
    case StatementId::RenumberConcepts:
        return QStringLiteral("UPDATE maxcon SET connect = ? - connect WHERE connect < 0");
    case StatementId::CreateRepeatedConcepts:
        return QStringLiteral(
            "CREATE TEMP TABLE IF NOT EXISTS lexandor_repeated (connect INTEGER PRIMARY KEY)");
    case StatementId::NoteRepeatedConcept:
        return QStringLiteral("INSERT OR IGNORE INTO temp.lexandor_repeated VALUES (?)");
    case StatementId::CollectRepeatedWords:
        return perLanguage("CREATE TEMP TABLE lexandor_words AS SELECT w.rowid AS rid, "
                           "w.connect AS connect, w.{column} AS word FROM {table} AS w "
                           "WHERE w.connect IN (SELECT connect FROM temp.lexandor_repeated)",
                           l);
    case StatementId::IndexRepeatedWords:
        return QStringLiteral(
            "CREATE INDEX temp.lexandor_words_key ON lexandor_words (connect, word, rid)");
    case StatementId::RemoveRepeatedWords:
        return perLanguage("DELETE FROM {table} WHERE rowid IN (SELECT a.rid FROM "
                           "temp.lexandor_words AS a WHERE EXISTS (SELECT 1 FROM "
                           "temp.lexandor_words AS b WHERE b.connect = a.connect AND "
                           "b.word = a.word AND b.rid < a.rid))",
                           l);
    case StatementId::DropRepeatedWords:
        return QStringLiteral("DROP TABLE temp.lexandor_words");
    case StatementId::ListWordsByConcept:
        return perLanguage("SELECT CAST(connect AS INTEGER), {column} FROM {table} "
                           "WHERE connect IS NOT NULL AND {column} IS NOT NULL "
                           "ORDER BY CAST(connect AS INTEGER), rowid",
                           l);
    case StatementId::CountNumberedWords:
        return perLanguage("SELECT count(*) FROM {table} "
                           "WHERE connect IS NOT NULL AND {column} IS NOT NULL",
                           l);
    case StatementId::SearchWordsWithoutAccents:
        return perLanguage("select connect,{column} from {table} where lexunaccent({column}) "
                           "like lexunaccent(?) ORDER BY {column} COLLATE lexorder_{lang}, rowid",
                           l);
    case StatementId::CheckIntegrity:
        return QStringLiteral("PRAGMA integrity_check");
    case StatementId::ListConceptsAboveRecorded:
        return QStringLiteral("SELECT DISTINCT n FROM (%1) WHERE n > (SELECT "
                              "coalesce(max(CAST(connect AS INTEGER)), 0) FROM maxcon) ORDER BY n")
            .arg(everyTable("SELECT CAST(connect AS INTEGER) AS n FROM {table}"));
    case StatementId::ListRepeatedWords:
        return perLanguage("SELECT connect, {column}, count(*) FROM {table} WHERE {column} IS "
                           "NOT NULL GROUP BY connect, {column} HAVING count(*) > 1 "
                           "ORDER BY CAST(connect AS INTEGER)",
                           l);
    case StatementId::ListEmptyWords:
        return perLanguage("SELECT connect FROM {table} WHERE {column} IS NULL OR "
                           "trim({column}) = '' ORDER BY CAST(connect AS INTEGER)",
                           l);
    case StatementId::CountUnnumberedWords:
        return perLanguage("SELECT count(*) FROM {table} WHERE connect IS NULL", l);
    case StatementId::ListWordBytes:
        return perLanguage("SELECT rowid, connect, CAST({column} AS BLOB) FROM {table} "
                           "WHERE {column} IS NOT NULL ORDER BY rowid",
                           l);
    case StatementId::ListSingleLanguageConcepts:
        return QStringLiteral("SELECT n, min(code) FROM (%1) GROUP BY n HAVING count(*) = 1 "
                              "ORDER BY n")
            .arg(everyTable("SELECT DISTINCT CAST(connect AS INTEGER) AS n, '{code}' AS code "
                            "FROM {table} WHERE connect IS NOT NULL AND trim({column}) <> ''"));
    case StatementId::ListRowsOfWord:
        return perLanguage("SELECT rowid, connect, {column} FROM {table} WHERE {column} = ? "
                           "COLLATE lexnocase_{lang} ORDER BY rowid",
                           l);
    case StatementId::ReadWordRow:
        return perLanguage("SELECT connect, {column} FROM {table} WHERE rowid = ?", l);
    case StatementId::SetWordText:
        return perLanguage("UPDATE {table} SET {column} = ? WHERE rowid = ?", l);
    case StatementId::SetWordConcept:
        return perLanguage("UPDATE {table} SET connect = ? WHERE rowid = ?", l);
    case StatementId::RemoveWordRow:
        return perLanguage("DELETE FROM {table} WHERE rowid = ?", l);
    case StatementId::CountConceptRows:
        return QStringLiteral("SELECT count(*) FROM (SELECT connect FROM maxcon WHERE connect = ? "
                              "UNION ALL %1) AS t")
            .arg(everyTable("SELECT connect FROM {table} WHERE connect = ?"));
    case StatementId::CreateNotesTable:
        return QStringLiteral(
            "CREATE TABLE IF NOT EXISTS notes (connect INTEGER, lang TEXT, word TEXT, "
            "kind TEXT, note TEXT)");
    case StatementId::AddNote:
        return QStringLiteral(
            "INSERT INTO notes (connect, lang, word, kind, note) VALUES (?, ?, ?, ?, ?)");
    case StatementId::ListNotes:
        return QStringLiteral("SELECT connect, lang, word, kind, note FROM notes "
                              "ORDER BY connect, rowid");
    case StatementId::ListNotesOfConcept:
        return QStringLiteral(
            "SELECT lang, word, kind, note FROM notes WHERE connect = ? ORDER BY rowid");
    case StatementId::RemoveNotesOfConcept:
        return QStringLiteral("DELETE FROM notes WHERE connect = ?");
    case StatementId::ReadHighestRowid:
        return perLanguage("SELECT coalesce(max(rowid), 0) FROM {table}", l);
    case StatementId::RemoveEarlierWords:
        return perLanguage("DELETE FROM {table} WHERE connect = ? AND rowid <= ?", l);
    case StatementId::RemoveLaterWords:
        return perLanguage("DELETE FROM {table} WHERE connect = ? AND rowid > ?", l);
    default:
        break;
    }
    Q_UNREACHABLE();
}

Statement make(StatementId id, const Language* l) {
    Statement s;
    s.id = id;
    s.language = l;
    return s;
}

} // namespace

Statement listLanguageWords(const Language& l) {
    return make(StatementId::ListLanguageWords, &l);
}

Statement searchWords(const Language& l, const QString& pattern) {
    Statement s = make(StatementId::SearchWords, &l);
    s.text = pattern;
    return s;
}

QString termPattern(const QString& text) {
    return text + u'%';
}

QString compoundPattern(const QString& text) {
    return u'%' + text + u'%';
}

Statement listTranslations(const Language& l, const QString& conceptText) {
    Statement s = make(StatementId::ListTranslations, &l);
    s.conceptText = conceptText;
    return s;
}

Statement fetchConceptWord(const Language& l, const QString& conceptText) {
    Statement s = make(StatementId::FetchConceptWord, &l);
    s.conceptText = conceptText;
    return s;
}

Statement listWordsForEnlargement(const Language& l) {
    return make(StatementId::ListWordsForEnlargement, &l);
}

Statement findConceptOfWord(const Language& l, const QString& word) {
    Statement s = make(StatementId::FindConceptOfWord, &l);
    s.text = word;
    return s;
}

Statement findConceptOfListedWord(const Language& l, const QString& word,
                                  const QString& conceptText) {
    Statement s = make(StatementId::FindConceptOfListedWord, &l);
    s.text = word;
    s.conceptText = conceptText;
    return s;
}

Statement readHighestConcept() {
    return make(StatementId::ReadHighestConcept, nullptr);
}

Statement recordConcept(int number) {
    Statement s = make(StatementId::RecordConcept, nullptr);
    s.number = number;
    return s;
}

Statement insertWord(const Language& l, const QString& conceptText, const QString& word) {
    Statement s = make(StatementId::InsertWord, &l);
    s.conceptText = conceptText;
    s.text = word;
    return s;
}

Statement readHighestEnglishConcept() {
    return make(StatementId::ReadHighestEnglishConcept, nullptr);
}

Statement statement(StatementId id, const Language* l) {
    return make(id, l);
}

Statement searchWordsWithoutAccents(const Language& l, const QString& pattern) {
    Statement s = make(StatementId::SearchWordsWithoutAccents, &l);
    s.text = pattern;
    return s;
}

Statement listRowsOfWord(const Language& l, const QString& word) {
    Statement s = make(StatementId::ListRowsOfWord, &l);
    s.text = word;
    return s;
}

QString sqliteStatementText(const Statement& s, const std::optional<QStringList>& tables) {
    switch (s.id) {
    case StatementId::ListLanguageWords:
        return QString::fromLatin1(listLanguageWordsText[index(s.language)]);
    case StatementId::SearchWords:
        return perLanguage("select connect,{column} from {table} where {column} like ? "
                           "ORDER BY {column} COLLATE lexorder_{lang}, rowid",
                           s.language);
    case StatementId::ListTranslations:
        return perLanguage("select {column} from {table} where connect = ? "
                           "ORDER BY {column} COLLATE lexorder_{lang}, rowid",
                           s.language);
    case StatementId::FetchConceptWord: // the bytes, decoded as the word lists decode them
        return perLanguage("select CAST({column} AS BLOB) AS {column} from {table} "
                           "where connect = ?",
                           s.language);
    case StatementId::ListWordsForEnlargement:
        return QString::fromLatin1(listWordsForEnlargementText[index(s.language)]);
    case StatementId::FindConceptOfWord:
        return perLanguage(
            "select connect from {table} where {column} = ? COLLATE lexnocase_{lang}", s.language);
    case StatementId::FindConceptOfListedWord:
        return perLanguage("select connect from {table} where connect = ? and {column} = ? "
                           "COLLATE lexnocase_{lang}",
                           s.language);
    case StatementId::ReadHighestConcept: {
        QStringList all;
        for (const Language& l : languages())
            all << l.tableName();
        return highestConceptText(concernedTables(tables ? *tables : all));
    }
    case StatementId::RecordConcept:
        return QStringLiteral("insert into maxcon values (?)");
    case StatementId::InsertWord:
        return perLanguage("insert into {table} values (?, ?)", s.language);
    case StatementId::ReadHighestEnglishConcept:
        return QString::fromLatin1(readHighestEnglishConceptText);
    default:
        return bulkText(s);
    }
}

// A null QString binds as SQL NULL; an empty word is stored and looked up as the empty text.
static QString nonNull(const QString& text) {
    return text.isNull() ? QStringLiteral("") : text;
}

// Characters as a reader counts them: a letter beyond the 16-bit range is one, not two.
static qsizetype characterCount(const QString& text) {
    qsizetype n = 0;
    for (const QChar c : text)
        n += !c.isLowSurrogate();
    return n;
}

// A concept as a list showed it: no concept matches nothing; a value that is no number is
// compared as the text the table holds.
static QVariant listedConcept(const QString& conceptText) {
    if (conceptText.isEmpty())
        return QVariant(QMetaType(QMetaType::Int));
    bool ok = false;
    const int number = conceptText.toInt(&ok);
    return ok ? QVariant(number) : QVariant(conceptText);
}

qint64 conceptNumberOrZero(const QString& conceptText) {
    return conceptText.isEmpty() ? 0 : toInt64(conceptText);
}

QVariantList parameterValues(const Statement& s) {
    QVariantList values;
    switch (s.id) {
    case StatementId::SearchWords:
    case StatementId::SearchWordsWithoutAccents:
    case StatementId::FindConceptOfWord:
    case StatementId::ListRowsOfWord:
        values << nonNull(s.text);
        break;
    case StatementId::ListTranslations:
    case StatementId::FetchConceptWord:
        values << conceptNumberOrZero(s.conceptText);
        break;
    case StatementId::FindConceptOfListedWord:
        values << listedConcept(s.conceptText) << nonNull(s.text);
        break;
    case StatementId::InsertWord:
        values << toInt32(s.conceptText) << nonNull(s.text);
        if (const qsizetype length = characterCount(s.text); length > MaxWordLength)
            throw Error(QStringLiteral("The word is %1 characters long, and a word can have at "
                                       "most %2; nothing was saved")
                            .arg(length)
                            .arg(MaxWordLength));
        break;
    case StatementId::RecordConcept:
        values << s.number;
        break;
    default:
        break;
    }
    return values;
}

} // namespace store
