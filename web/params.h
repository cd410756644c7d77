#pragma once

#include "web/http.h"
#include "web/lookup.h"

#include "store/language.h"

#include <QString>

#include <optional>
#include <stdexcept>

namespace web {

constexpr int MaxTextLength = 200; ///< characters (code points) of search text
constexpr int MaxLimit = 200;      ///< rows of one page of hits
constexpr int DefaultLimit = 50;

/// A request the site refuses with 400; the message says what to change.
class BadRequest : public std::runtime_error {
public:
    explicit BadRequest(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

/// What to search: `lang`, `mode`, `q`, `offset` and `limit` of a request.
struct SearchQuery {
    const store::Language* language = nullptr;
    SearchMode mode = SearchMode::Term;
    QString text;
    int offset = 0;
    int limit = DefaultLimit;
};

/// The page's state: the search, the translation language `to` and the picked `concept`.
struct PageQuery {
    SearchQuery search;
    const store::Language* target = nullptr;
    std::optional<int> picked; ///< the concept picked from the hits
};

/// Reads the search parameters; absent ones take their defaults (English, Term, empty text,
/// offset 0, DefaultLimit). Throws BadRequest for an unknown language or mode, a text longer
/// than MaxTextLength, an offset that is no whole number from 0, a limit outside 1..MaxLimit.
SearchQuery searchQuery(const HttpRequest& r);

/// Reads the page's parameters (those of searchQuery, the limit fixed at DefaultLimit, and `to`,
/// `concept`); an empty `to` or `concept` counts as absent. Throws BadRequest as searchQuery.
PageQuery pageQuery(const HttpRequest& r);

/// A concept number written in decimal. Throws BadRequest for anything else.
int conceptNumber(const QString& text);

/// The page's shareable address for a state ("/?lang=hu&q=ad%C3%B3&to=de"): parameters at their
/// defaults are left out.
QByteArray pageLink(const PageQuery& q);

/// The characters (code points) of `text`: a surrogate pair counts one.
qsizetype characterCount(QStringView text);

/// The lower-case code of a language ("en").
QString codeOf(const store::Language& l);

} // namespace web
