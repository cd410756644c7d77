#pragma once

#include "web/http.h"

#include "store/language.h"

#include <QMetaObject>

#include <array>
#include <memory>

namespace store {
class Connection;
}

namespace web {

class Lookup;

/// The most characters (UTF-16 units, as a browser counts) of a text whose terms are asked for.
/// The request as a whole must also stay within the server's request cap (16 KiB), which a
/// text of many letters beyond ASCII, percent-encoded, reaches first.
constexpr int MaxTermsTextLength = 8000;
/// The most the page's form takes: its request stays within the cap whatever the six languages'
/// letters (each at most six bytes percent-encoded).
constexpr int MaxTermsFormLength = 2500;

/// The terms of a text, as `lexandor-db terms` finds them (terms/termmatcher.h: longest term
/// first, on word boundaries, letter case ignored, inflected forms through Hunspell's stems):
/// - `/api/terms?lang=&to=&to=…&text=`: JSON, {"lang": "hu", "guessed": false, "stems": true,
///   "terms": [{"start": 3, "end": 23, "text": "…", "word": "…", "exact": true, "concepts":
///   [{"concept": 2, "translations": {"en": ["…"]}}]}]}; start and end count UTF-16 units, as
///   JavaScript's strings do. Without `lang` the language is guessed from the text's common words
///   and letters ("guessed": true).
/// - `/terms?…`: the same as a page, a plain form without script: the text with its terms
///   marked, each linked to its row in a table of the terms and their translations.
/// Each language's words are read and their stems worked out at its first request, and again
/// once the dictionary has changed.
class TermsRoute final {
public:
    TermsRoute(store::Connection& connection, Lookup& lookup);
    ~TermsRoute();
    TermsRoute(const TermsRoute&) = delete;
    TermsRoute& operator=(const TermsRoute&) = delete;

    HttpResponse api(const HttpRequest& r);
    HttpResponse page(const HttpRequest& r);

    struct Held;
    struct Asked;

private:
    Asked read(const HttpRequest& r) const;
    Held& held(const store::Language& l);

    store::Connection& m_connection;
    Lookup& m_lookup;
    std::array<std::unique_ptr<Held>, 6> m_held;
    qint64 m_version = -1;
    QMetaObject::Connection m_reopened;
};

} // namespace web
