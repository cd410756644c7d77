#pragma once

#include "web/http.h"

#include "store/language.h"

#include <functional>
#include <memory>

namespace store {
class Connection;
}

namespace web {

class Lookup;
class TermsMatchers;
struct TermsReady;

/// The most characters (UTF-16 units, as a browser counts) of a text whose terms are asked for.
/// A GET must also stay within the server's request cap (16 KiB), which a text of many letters
/// beyond ASCII, percent-encoded, reaches first; a POST carries the text in its body.
constexpr int MaxTermsTextLength = 8000;
/// The most a POST's body to the terms' routes may hold: the longest text of any letters
/// percent-encoded (each UTF-16 unit at most nine bytes) and the other fields.
constexpr qint64 MaxTermsBodyBytes = 80 * 1024;

/// The terms of a text, as `lexandor-db terms` finds them (terms/termmatcher.h: longest term
/// first, on word boundaries, letter case ignored, inflected forms through Hunspell's stems):
/// - `/api/terms?lang=&to=&to=…&text=`, or POST with those fields in an
///   `application/x-www-form-urlencoded` body, or with the text as a `text/plain; charset=utf-8`
///   body and the other fields in the query: JSON, {"lang": "hu", "guessed": false, "stems": true,
///   "terms": [{"start": 3, "end": 23, "text": "…", "word": "…", "exact": true, "concepts":
///   [{"concept": 2, "translations": {"en": ["…"]}}]}]}; start and end count UTF-16 units, as
///   JavaScript's strings do. Without `lang` the language is guessed from the text's common words
///   and letters ("guessed": true).
/// - `/terms?…` (GET, or POST as above): the same as a page, a plain form without script that
///   posts: the text with its terms marked, each linked to its row in a table of the terms and
///   their translations.
/// Each language's words are read and their stems worked out at its first request, and again
/// once the dictionary has changed, on a worker thread (termsmatchers.h): the answer waits for
/// that, the server does not. A POST of another type is answered 415.
class TermsRoute final {
public:
    /// Makes a response and sends it, with the site's answers to what `make` throws.
    using Answer = std::function<void(const std::function<HttpResponse()>& make)>;

    TermsRoute(store::Connection& connection, Lookup& lookup);
    ~TermsRoute();
    TermsRoute(const TermsRoute&) = delete;
    TermsRoute& operator=(const TermsRoute&) = delete;

    /// Both answer through `answer`, at once or once the language's matcher is ready; both throw
    /// BadRequest, or store::Error, before they hand anything on.
    void api(const HttpRequest& r, const Answer& answer);
    void page(const HttpRequest& r, const Answer& answer);

    struct Asked;

private:
    /// `typed`: the text came from the form, line breaks as CR LF.
    Asked read(const HttpRequest& r, bool typed) const;
    HttpResponse apiAnswer(const Asked& a, TermsReady& ready);
    QByteArray found(const Asked& a, TermsReady& ready);

    Lookup& m_lookup;
    std::unique_ptr<TermsMatchers> m_matchers;
};

} // namespace web
