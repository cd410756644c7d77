// All statement text of the program, in one place.
//
// The statements keep the dictionary's own spelling (the case of table and column names, the two
// spaces in the Dutch word list). Where words are ordered or compared, they name the collation
// that the store registers on every connection (unicodetext.h): SQLite's own LIKE and NOCASE fold
// only ASCII, and "Ł" must sort and match with "ł". Equal words are kept in the order they were
// added (rowid), so the first row of a list never depends on the engine's sorting.
#include "store/statements.h"

#include "store/detail/sqlerror.h"
#include "store/error.h"

#include <QSqlQuery>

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

const char* const listWordsForEnlargementText[] = {
    "select EN from engl order by EN COLLATE lexorder_en, rowid",
    "select FR from fren order by FR COLLATE lexorder_fr, rowid",
    "select DE from germ order by DE COLLATE lexorder_de, rowid",
    "select HU from hung order by HU COLLATE lexorder_hu, rowid",
    "select NL from neth  order by NL COLLATE lexorder_nl, rowid",
    "select PL from pols order by PL COLLATE lexorder_pl, rowid",
};

// The highest concept numbers are taken as numbers: in a file whose columns hold text (the
// sqlite3 shell's CSV import makes them so) max() would otherwise find "9" above "10" and New
// word would hand out a number already in use.
const char* const readHighestEnglishConceptText =
    "SELECT Max(CAST(engl.Connect AS INTEGER)) AS MaxOfConnect\r\n"
    "FROM engl\r\n"
    "ORDER BY Max(CAST(engl.Connect AS INTEGER)) DESC";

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

QString statementText(const Statement& s) {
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
    case StatementId::FetchConceptWord:
        return perLanguage("select {column} from {table} where connect = ?", s.language);
    case StatementId::ListWordsForEnlargement:
        return QString::fromLatin1(listWordsForEnlargementText[index(s.language)]);
    case StatementId::FindConceptOfWord:
        return perLanguage(
            "select connect from {table} where {column} = ? COLLATE lexnocase_{lang}", s.language);
    case StatementId::ReadHighestConcept:
        return QStringLiteral("SELECT max(CAST(connect AS INTEGER)) from maxcon");
    case StatementId::RecordConcept:
        return QStringLiteral("insert into maxcon values (?)");
    case StatementId::InsertWord:
        return perLanguage("insert into {table} values (?, ?)", s.language);
    case StatementId::ReadHighestEnglishConcept:
        return QString::fromLatin1(readHighestEnglishConceptText);
    }
    Q_UNREACHABLE();
}

// A null QString binds as SQL NULL; an empty word is stored and looked up as the empty text.
static QString nonNull(const QString& text) {
    return text.isNull() ? QStringLiteral("") : text;
}

int conceptNumberOrZero(const QString& conceptText) {
    return conceptText.isEmpty() ? 0 : toInt32(conceptText);
}

void prepareStatement(QSqlQuery& query, const Statement& s) {
    // Convert the parameters first: a concept text that is no number fails before the store runs.
    QVariantList values;
    switch (s.id) {
    case StatementId::SearchWords:
    case StatementId::FindConceptOfWord:
        values << nonNull(s.text);
        break;
    case StatementId::ListTranslations:
    case StatementId::FetchConceptWord:
        values << conceptNumberOrZero(s.conceptText);
        break;
    case StatementId::InsertWord:
        values << toInt32(s.conceptText) << nonNull(s.text);
        break;
    case StatementId::RecordConcept:
        values << s.number;
        break;
    default:
        break;
    }
    const QString text = statementText(s);
    if (!query.prepare(text))
        throw detail::sqlError(query.lastError());
    for (const QVariant& v : values)
        query.addBindValue(v);
}

} // namespace store
