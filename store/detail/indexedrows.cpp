/*
 * Answers word-list statements from the in-memory word index instead of SQL. A statement's id
 * first decides which columns its rows show, then the connection supplies an up-to-date index, and
 * the id decides again which rows are selected from it. The result holds only row ids and reads
 * the texts from the index when asked. A null result at any step sends the statement to SQL.
 */
#include "store/detail/indexedrows.h"

#include "store/accents.h"
#include "store/detail/indexcache.h"
#include "store/detail/indexcounters.h"
#include "store/detail/rowsource.h"
#include "store/index/foldedtext.h"
#include "store/index/wordindex.h"
#include "store/sqlite/sqlitecall.h"
#include "store/sqlite/storesql.h"
#include "store/statements.h"

#include <sqlite3.h>

namespace store::detail {
namespace {

// Which columns a statement's rows have.
enum class Columns { ConceptAndWord, Word, Concept, WordAndConcept };

// Rows of a word index: the concept number, the word, or both.
class IndexedRows final : public RowSource {
public:
    IndexedRows(std::shared_ptr<const WordIndex> index, Selection rows, Columns columns)
        : m_index(std::move(index)), m_rows(std::move(rows)), m_columns(columns) {}
    int rowCount() const override { return static_cast<int>(m_rows.size()); }
    // For WordAndConcept, column 0 gives the word and column 1 the concept; with a single column
    // shown, the column number is not looked at.
    QString value(int row, int column) const override {
        const std::uint32_t id = m_rows.id(static_cast<std::size_t>(row));
        const bool isConcept = m_columns == Columns::Concept ||
                               (m_columns == Columns::ConceptAndWord && column == 0) ||
                               (m_columns == Columns::WordAndConcept && column == 1);
        return isConcept ? m_index->conceptText(id) : m_index->word(id);
    }

private:
    // Shared ownership keeps the index alive as long as the rows are in use, even after the
    // connection has moved on to a newer one; the ids in the selection mean something only in this
    // index.
    std::shared_ptr<const WordIndex> m_index;
    Selection m_rows;
    Columns m_columns;
};

// The pattern's UTF-8 text exactly as SQLite hands a bound text to LIKE.
std::string patternBytes(sqlite3* handle, const QString& pattern) {
    // Sending the text through SQLite leaves the conversion from UTF-16 to SQLite itself, so the
    // index is searched with the same bytes LIKE would see.
    SqliteStatement st(handle, QString::fromLatin1(sql::EchoText));
    st.bindText16(1, pattern);
    st.next();
    // The text is fetched before its byte count, so that the count is that of the UTF-8 form.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0));
    return std::string(text ? text : "",
                       static_cast<std::size_t>(sqlite3_column_bytes(st.get(), 0)));
}

} // namespace

// The cases must stay the same as those indexedRows() accepts, else a saved index is checked for
// nothing or a first statement loses its head start.
void prepareIndexedRows(const QString& path, const Statement& s) {
    switch (s.id) {
    case StatementId::ListLanguageWords:
    case StatementId::SearchWords:
    case StatementId::SearchWordsWithoutAccents:
    case StatementId::ListTranslations:
    case StatementId::ListWordsForEnlargement:
    case StatementId::FindConceptOfWord:
        if (s.language)
            prepareFirstStatement(path, *s.language);
        break;
    default:
        break;
    }
}

std::shared_ptr<const RowSource> indexedRows(ConnectionState* state, const Statement& s,
                                             QStringList& columns) {
    Columns shown = Columns::Word;
    std::int64_t conceptId = 0;
    switch (s.id) {
    case StatementId::ListLanguageWords:
    case StatementId::SearchWords:
    case StatementId::SearchWordsWithoutAccents:
        shown = Columns::ConceptAndWord;
        break;
    case StatementId::ListTranslations:
        // Converted before the connection and the index are looked at, so a bad number is reported
        // even when no index is available.
        conceptId = conceptNumberOrZero(s.conceptText); // a text that is no number fails first
        break;
    case StatementId::ListWordsForEnlargement:
        shown = Columns::WordAndConcept; // the word list carries each row's concept after it
        break;
    case StatementId::FindConceptOfWord:
        shown = Columns::Concept;
        break;
    default:
        return nullptr;
    }
    if (!state || !s.language)
        return nullptr;
    // An Error thrown here for a locked file passes on to the caller; null means the statement
    // belongs to SQL.
    const std::shared_ptr<const WordIndex> index = state->freshIndex(*s.language);
    if (!index)
        return nullptr;

    Selection rows;
    switch (s.id) {
    case StatementId::SearchWords:
        try { // a null pattern is bound as the empty text, as in SQL
            // Folded here because the pattern comes back from SQLite with its case unchanged.
            rows = index->matching(foldedUtf8(patternBytes(state->handle(), s.text)));
        } catch (const SqliteFailure&) {
            return nullptr;
        }
        break;
    case StatementId::SearchWordsWithoutAccents:
        try {
            std::string pattern;
            AccentFolder().append(pattern, patternBytes(state->handle(), s.text));
            rows = index->matchingWithoutAccents(pattern);
        } catch (const SqliteFailure&) {
            return nullptr;
        }
        break;
    case StatementId::ListTranslations:
        rows = index->withConcept(conceptId);
        break;
    case StatementId::FindConceptOfWord:
        // Order matters when several rows hold the same word, so an index that does not scan in
        // rowid order leaves the lookup to SQL.
        if (!index->scansInRowidOrder())
            return nullptr;
        try {
            rows = index->equalIgnoringCase(patternBytes(state->handle(), s.text));
        } catch (const SqliteFailure&) {
            return nullptr;
        }
        break;
    default:
        // The two full lists, ListLanguageWords and ListWordsForEnlargement, take every row and
        // differ only in their columns.
        rows = index->all();
        break;
    }
    // Touched only once the answer is certain, so a null return leaves the caller's list as it
    // was. The names go in the order that IndexedRows::value() numbers the columns.
    columns.clear();
    if (shown == Columns::ConceptAndWord || shown == Columns::Concept)
        columns << index->conceptColumn();
    if (shown != Columns::Concept)
        columns << index->wordColumn();
    if (shown == Columns::WordAndConcept)
        columns << index->conceptColumn();
    countIndexedAnswer();
    return std::make_shared<IndexedRows>(index, std::move(rows), shown);
}

} // namespace store::detail
