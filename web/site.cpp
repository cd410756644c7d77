/*
 * Answers the requests of a dictionary lookup site. handle() sends the two terms addresses to
 * m_terms, whose answer may come later, and the rest through route(), which picks the page, a JSON
 * answer or an asset held in memory. Handlers mostly throw instead of building error answers, and
 * handle() has failure() turn the exception into a response, JSON under /api/ and HTML elsewhere.
 * The page differs: it shows a refused parameter itself.
 */
#include "web/site.h"

#include "web/escape.h"
#include "web/json.h"
#include "web/lookup.h"
#include "web/page.h"
#include "web/params.h"

#include "store/error.h"

#include <QFile>

#include <cstdio>

namespace web {
namespace {

const char* const Html = "text/html; charset=utf-8";
const char* const Json = "application/json; charset=utf-8";

// no-store keeps dictionary answers and errors out of caches; the assets in route() set a header
// of their own instead.
HttpResponse response(int status, const char* contentType, QByteArray body) {
    return HttpResponse{status, contentType, std::move(body), {{"Cache-Control", "no-store"}}};
}

HttpResponse plainPage(int status, const QString& message) {
    return response(status, Html,
                    "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>" +
                        reasonPhrase(status) +
                        "</title><link rel=\"stylesheet\" "
                        "href=\"/static/lexandor.css\"></head><body><main><h1>" +
                        reasonPhrase(status) + "</h1><p>" + html(message) +
                        "</p><p><a href=\"/\">Look a word up</a></p></main></body></html>");
}

// The trailing slash matters: "/api" alone counts as a page address and gets an HTML 404.
bool isApi(const QString& path) {
    return path.startsWith(QLatin1String("/api/"));
}

// The row of the current hit: the picked concept's, else the first.
int currentRowOf(const PageView& v) {
    if (v.hits.rows.isEmpty())
        return -1;
    // The picked concept need not be among these hits; then the first row is current. The
    // comparison is of texts: concept 12 matches a row that says "12", not "012".
    if (v.query.picked)
        for (int i = 0; i < v.hits.rows.size(); ++i)
            if (v.hits.rows[i].conceptText == QString::number(*v.query.picked))
                return i;
    return 0;
}

} // namespace

// Keeps a reference to `lookup`, which must outlive the Site. The assets are read once, here, so a
// missing resource stops the start with an exception instead of showing up later as a 404.
Site::Site(Lookup& lookup) : m_lookup(lookup), m_terms(lookup.connection(), lookup) {
    struct Entry {
        const char* path;
        const char* resource;
        const char* type;
    };
    static const Entry entries[] = {
        {"/static/lexandor.css", ":/web/assets/lexandor.css", "text/css; charset=utf-8"},
        {"/static/lexandor.js", ":/web/assets/lexandor.js", "text/javascript; charset=utf-8"},
        {"/static/eu-flag.png", ":/web/pictures/eu-flag.png", "image/png"},
        {"/static/flag-en.png", ":/web/pictures/flag-en.png", "image/png"},
        {"/static/flag-fr.png", ":/web/pictures/flag-fr.png", "image/png"},
        {"/static/flag-de.png", ":/web/pictures/flag-de.png", "image/png"},
        {"/static/flag-hu.png", ":/web/pictures/flag-hu.png", "image/png"},
        {"/static/flag-nl.png", ":/web/pictures/flag-nl.png", "image/png"},
        {"/static/flag-pl.png", ":/web/pictures/flag-pl.png", "image/png"},
    };
    for (const Entry& e : entries) {
        QFile file(QString::fromLatin1(e.resource));
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error(std::string("missing compiled-in resource ") + e.resource);
        m_assets.insert(QString::fromLatin1(e.path), Asset{e.type, file.readAll()});
    }
}

// default-src 'none' makes the browser block kinds of content not listed, such as fonts, and
// inline scripts and styles with them. form-action, base-uri and frame-ancestors are named because
// default-src does not cover them.
HttpHeaders Site::securityHeaders() {
    return {
        {"Content-Security-Policy",
         "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
         "connect-src 'self'; form-action 'self'; base-uri 'none'; frame-ancestors 'none'"},
        {"X-Content-Type-Options", "nosniff"},
        {"Referrer-Policy", "no-referrer"},
        {"X-Frame-Options", "DENY"},
        {"Cross-Origin-Opener-Policy", "same-origin"},
        {"Cross-Origin-Resource-Policy", "same-origin"},
    };
}

// Must agree with the addresses that handle() treats as terms: a path listed here alone would pass
// the screen and then get a 405 from route().
QList<QByteArray> Site::postPaths() {
    return {"/terms", "/api/terms"};
}

qint64 Site::maxBodyBytes() {
    return MaxTermsBodyBytes;
}

void Site::handle(const HttpRequest& r, const HttpReply& reply) {
    const bool terms = r.path == u"/api/terms" || r.path == u"/terms";
    const bool allowed = r.method == HttpRequest::Method::Get ||
                         r.method == HttpRequest::Method::Head ||
                         (terms && r.method == HttpRequest::Method::Post);
    // A method that the terms do not take goes to route() as well, for its 405.
    if (!terms || !allowed) {
        HttpResponse out;
        try {
            out = route(r);
        } catch (...) {
            out = failure(r, std::current_exception());
        }
        reply(std::move(out));
        return;
    }
    // The terms may wait for their matcher: the answer is made when it is ready, with the same
    // answers to failures.
    const TermsRoute::Answer answer = [r, reply](const std::function<HttpResponse()>& make) {
        // `r` and `reply` are captured by value because this may run after handle() has returned.
        // make() runs inside the try, so a matcher's late failure is answered like one thrown at
        // once.
        HttpResponse out;
        try {
            out = make();
        } catch (...) {
            out = failure(r, std::current_exception());
        }
        reply(std::move(out));
    };
    try {
        if (r.path == u"/api/terms")
            m_terms.api(r, answer);
        else
            m_terms.page(r, answer);
    } catch (...) {
        // Covers a handler that throws before it has called `answer`, as api() does when the text
        // is missing.
        reply(failure(r, std::current_exception()));
    }
}

// Rethrows to learn the exception's type. BadRequest is a std::runtime_error, so its clause must
// stand before that of std::exception, or a refused parameter would be answered with 500. Its
// message goes to the client; what the other two say goes to stderr, and the client gets a fixed
// sentence.
HttpResponse Site::failure(const HttpRequest& r, const std::exception_ptr& e) {
    QString message = QStringLiteral("The dictionary cannot be read just now");
    int status = 500;
    try {
        std::rethrow_exception(e);
    } catch (const BadRequest& bad) {
        status = 400;
        message = bad.message();
    } catch (const store::Error& error) {
        std::fprintf(stderr, "lexandor-serve: %s\n", error.what());
    } catch (const std::exception& other) {
        std::fprintf(stderr, "lexandor-serve: %s\n", other.what());
        message = QStringLiteral("Internal error");
    }
    return isApi(r.path) ? response(status, Json, errorJson(message)) : plainPage(status, message);
}

HttpResponse Site::route(const HttpRequest& r) {
    if (r.method != HttpRequest::Method::Get && r.method != HttpRequest::Method::Head) {
        HttpResponse out = isApi(r.path)
                               ? response(405, Json, errorJson("Only GET and HEAD are served"))
                               : plainPage(405, QStringLiteral("Only GET and HEAD are served."));
        out.headers.append(std::pair<QByteArray, QByteArray>("Allow", "GET, HEAD"));
        return out;
    }
    if (r.path == u"/")
        return page(r);
    if (r.path == u"/api/search")
        return apiSearch(r);
    // 13 is the length of "/api/concept/": "/api/concept/12" leaves "12", which conceptNumber()
    // checks.
    if (r.path.startsWith(QLatin1String("/api/concept/")))
        return apiConcept(r.path.mid(13));
    // An exact look-up in the table filled by the constructor. Clients may keep an asset for an
    // hour (3600 seconds), so a changed one can show late.
    const auto asset = m_assets.constFind(r.path);
    if (asset != m_assets.cend())
        return HttpResponse{
            200, asset->contentType, asset->bytes, {{"Cache-Control", "public, max-age=3600"}}};
    if (isApi(r.path))
        return response(404, Json, errorJson(QStringLiteral("No such address")));
    return plainPage(404, QStringLiteral("There is no page at this address."));
}

HttpResponse Site::page(const HttpRequest& r) {
    PageView v;
    try {
        v.query = pageQuery(r);
    } catch (const BadRequest& e) {
        // pageQuery() threw before the assignment, so the language is still null; English stands
        // in for the rendering.
        v.query.search.language = &store::language(store::LanguageCode::EN);
        v.error = e.message();
        return response(400, Html, renderPage(v));
    }
    const SearchQuery& s = v.query.search;
    v.hits = m_lookup.search(*s.language, s.mode, s.text, s.offset, s.limit);
    v.currentRow = currentRowOf(v);
    // Row -1 means there are no hits, and so no row to index.
    if (v.query.target && v.currentRow >= 0) {
        bool ok = false;
        const int conceptId = v.hits.rows[v.currentRow].conceptText.toInt(&ok);
        v.translations = m_lookup.words(*v.query.target, ok ? conceptId : 0);
    }
    // Read even when the picked concept is not among the hits, in which case currentRow stands on
    // the first row and the translations are that row's.
    if (v.query.picked) {
        v.pickedWords = m_lookup.conceptWords(*v.query.picked);
        v.pickedNotes = m_lookup.conceptNotes(*v.query.picked);
    }
    return response(200, Html, renderPage(v));
}

// A BadRequest passes through to handle(), which answers it with 400 and JSON.
HttpResponse Site::apiSearch(const HttpRequest& r) {
    const SearchQuery s = searchQuery(r);
    return response(200, Json,
                    searchJson(m_lookup.search(*s.language, s.mode, s.text, s.offset, s.limit)));
}

HttpResponse Site::apiConcept(const QString& number) {
    const int conceptId = conceptNumber(number);
    const std::array<QStringList, 6> words = m_lookup.conceptWords(conceptId);
    // One word in one of the six lists is enough for a 200. The notes are read just then, so a
    // concept with notes but no words gives 404.
    for (const QStringList& list : words)
        if (!list.isEmpty())
            return response(200, Json,
                            conceptJson(conceptId, words, m_lookup.conceptNotes(conceptId)));
    return response(404, Json,
                    errorJson(QStringLiteral("No word carries concept %1").arg(conceptId)));
}

} // namespace web
