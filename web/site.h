#pragma once

#include "web/http.h"
#include "web/terms.h"

#include <QByteArray>
#include <QHash>
#include <QString>

namespace web {

class Lookup;

/// The web lookup's routes, over a Lookup; every route reads, none writes:
/// - `/`: the page (renderPage) for the state in its query;
/// - `/api/search?lang=&mode=&q=&offset=&limit=` and `/api/concept/N`: JSON (json.h);
/// - `/terms` and `/api/terms`: the terms of a text (terms.h);
/// - `/static/…`: the page's style sheet, script and pictures, compiled in (no request path
///   ever reaches the file system).
/// GET and HEAD only (405 otherwise), and POST to the terms' routes; 400 with a message for a
/// refused parameter, 404 for any other path, 500 when the dictionary cannot be read (the
/// details go to stderr).
class Site final {
public:
    explicit Site(Lookup& lookup);

    /// Answers through `reply`: at once, or (the terms of a text) once the work it waits for is
    /// done.
    void handle(const HttpRequest& request, const HttpReply& reply);

    /// The paths that take POST, and the most their bodies may hold.
    static QList<QByteArray> postPaths();
    static qint64 maxBodyBytes();

    /// The headers every response carries: a Content-Security-Policy that allows only this
    /// server's own script, style and pictures, and no framing; nosniff; no referrer.
    static HttpHeaders securityHeaders();

private:
    HttpResponse route(const HttpRequest& r);
    static HttpResponse failure(const HttpRequest& r, const std::exception_ptr& e);
    HttpResponse page(const HttpRequest& r);
    HttpResponse apiSearch(const HttpRequest& r);
    HttpResponse apiConcept(const QString& number);

    struct Asset {
        QByteArray contentType;
        QByteArray bytes;
    };
    Lookup& m_lookup;
    TermsRoute m_terms;
    QHash<QString, Asset> m_assets; ///< by request path
};

} // namespace web
