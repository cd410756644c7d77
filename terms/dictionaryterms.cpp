/*
 * Copies one language's word list into a matcher: column 1 of each row is the word, column 0 the
 * concept it is added with, and a word that is blank once trimmed is skipped.
 */
#include "terms/dictionaryterms.h"

#include "store/resultset.h"
#include "store/statements.h"

namespace terms {

void addDictionaryWords(TermMatcher& matcher, store::Connection& connection,
                        const store::Language& language) {
    store::ResultSet rows(&connection);
    rows.setStatement(store::listLanguageWords(language));
    rows.open();
    for (int row = 0; row < rows.rowCount(); ++row) {
        const QString word = rows.value(row, 1);
        if (!word.trimmed().isEmpty())
            matcher.add(word, rows.value(row, 0));
    }
}

} // namespace terms
