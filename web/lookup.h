#pragma once

#include "store/language.h"
#include "store/resultset.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>

namespace store {
class Connection;
}

namespace web {

/// How a search text matches: from the word's start, or anywhere in it.
enum class SearchMode { Term, Compound };

struct Hit {
    QString conceptText; ///< decimal digits; empty for a row without one
    QString word;
};

struct SearchResult {
    int total = 0;   ///< every match, not only the rows returned
    QList<Hit> rows; ///< the requested page of them, in the language's order
};

/// The lookups the web pages and the API answer, through the same statements as the main
/// window: SearchWords with the Term or Compound pattern for the hit list (in the language's
/// order, matching without regard to letter case), ListTranslations for a concept's words in a
/// language. All on one connection, on the caller's thread. Store failures throw store::Error.
class Lookup final {
public:
    /// `ignoreAccents`: searches compare letters without their accents (SearchWordsWithoutAccents,
    /// as `lexandor-db lookup --ignore-accents`), in the same order.
    Lookup(store::Connection& connection, bool ignoreAccents);
    ~Lookup();
    Lookup(const Lookup&) = delete;
    Lookup& operator=(const Lookup&) = delete;

    /// The rows `offset` to `offset + limit` of the hit list for `text`, and their total.
    SearchResult search(const store::Language& l, SearchMode mode, const QString& text, int offset,
                        int limit);

    /// The words of `l` that carry the concept, in the language's order.
    QStringList words(const store::Language& l, int conceptId);

    /// The words of the concept in each language, in catalogue order.
    std::array<QStringList, 6> conceptWords(int conceptId);

    /// Reads every language once, so the first searches are as quick as the later ones.
    void warmUp();

private:
    store::ResultSet m_hits;
    store::ResultSet m_words;
    bool m_ignoreAccents;
};

} // namespace web
