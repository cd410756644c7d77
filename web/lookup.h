#pragma once

#include "store/language.h"
#include "store/notes.h"
#include "store/resultset.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <list>
#include <memory>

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
///
/// The hit lists of the last searches with many hits (the short texts of search-as-you-type,
/// which many users type alike, and the next pages of a list) are kept open and read again,
/// and the answers to the last searches kept, until another program changes the file or the
/// file is replaced.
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
    /// The concept's notes (definitions, subject fields), in the order they were added; none
    /// while the file cannot be read (the words still come from memory).
    QList<store::Note> conceptNotes(int conceptId);

    /// The connection the lookups run on.
    store::Connection& connection() { return m_connection; }

    /// Reads every language once (and makes the store's Compound index where it is on), so the
    /// first searches are as quick as the later ones.
    void warmUp();

    /// Hit lists kept at most, and the fewest hits a list must have to be kept.
    static constexpr int KeptLists = 256;
    static constexpr int KeptFrom = 500;
    /// The most the kept answers hold, in bytes near enough.
    static constexpr qsizetype KeptAnswerBytes = qsizetype(32) << 20;

private:
    store::ResultSet& hitList(const store::Language& l, const QString& pattern);
    void keepAnswer(const QString& key, const SearchResult& result);
    void followTheFile();
    void forget();

    store::Connection& m_connection;
    store::ResultSet m_words;
    bool m_ignoreAccents;
    // The kept hit lists, the last used first, by language and pattern.
    using Kept = std::list<std::pair<QString, std::unique_ptr<store::ResultSet>>>;
    Kept m_kept;
    QHash<QString, Kept::iterator> m_keptByKey;
    std::unique_ptr<store::ResultSet> m_fresh; ///< the last list, when too short to keep
    // The kept answers, the last used first, by language, page and pattern.
    struct Answer {
        QString key;
        SearchResult result;
        qsizetype bytes;
    };
    std::list<Answer> m_answers;
    QHash<QString, std::list<Answer>::iterator> m_answerByKey;
    qsizetype m_answerBytes = 0;
    qint64 m_keptVersion = -1; ///< the file's data version they were read at
    QMetaObject::Connection m_reopened;
};

} // namespace web
