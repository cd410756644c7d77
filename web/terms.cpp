/*
 * Finds dictionary terms in a text and answers with JSON (api()) or with an HTML page around a
 * form (page()). Both first refuse a body type they cannot read; then read() gathers text,
 * language and targets into an Asked, and m_matchers calls back when the matcher of that language
 * is ready. The answer is built inside the function given to `answer`, so an exception thrown late
 * still becomes a response. The callback may run after the handler has returned: it holds copies
 * of what it needs, and the TermsRoute must live until then.
 */
#include "web/terms.h"

#include "web/escape.h"
#include "web/json.h"
#include "web/lookup.h"
#include "web/params.h"
#include "web/termsmatchers.h"

#include "common/json.h"
#include "terms/languageguess.h"

#include <QStringDecoder>

namespace web {

// What a request asks: the text, its language (given or guessed), the translations' languages.
struct TermsRoute::Asked {
    QString text;
    // Tells a `text` that was sent empty from one that was not sent.
    bool hasText = false;
    // Null when no language was named and the text is blank; api() and page() test it before they
    // use it.
    const store::Language* language = nullptr;
    bool guessed = false;
    // In the order first named, without duplicates.
    QList<const store::Language*> targets;
};

namespace {

const char* const Json = "application/json; charset=utf-8";
const char* const Html = "text/html; charset=utf-8";

HttpResponse respond(int status, const char* type, QByteArray body) {
    return HttpResponse{status, type, std::move(body), {{"Cache-Control", "no-store"}}};
}

// The address of the result matters: read() drops repeated targets and page() marks the form's
// choices by comparing pointers, so findLanguage() has to hand out the same objects as
// store::languages().
const store::Language* languageNamed(const QString& code, const char* parameter) {
    const store::Language* l = store::findLanguage(code);
    if (!l)
        throw BadRequest(QStringLiteral("%1 must be one of en, fr, de, hu, nl, pl")
                             .arg(QLatin1String(parameter)));
    return l;
}

QString tagOf(const store::Language& l) {
    return QString::fromLatin1(l.codeText).toLower();
}

// A POST's body: its media type (lower-case) and charset, if it names one.
std::pair<QByteArray, QByteArray> mediaTypeOf(const HttpRequest& r) {
    // `Text/Plain; Charset="UTF-8"` gives "text/plain" and "utf-8". Other parameters are passed
    // over, and of two charsets the last counts.
    const QList<QByteArray> parts = r.header("content-type").split(';');
    QByteArray charset;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray p = parts.at(i).trimmed().toLower();
        if (p.startsWith("charset="))
            charset = p.mid(8).replace('"', "");
    }
    return {parts.value(0).trimmed().toLower(), charset};
}

bool isForm(const std::pair<QByteArray, QByteArray>& type) {
    return type.first == "application/x-www-form-urlencoded" &&
           (type.second.isEmpty() || type.second == "utf-8");
}

// Unlike a form, plain text must name its charset: "text/plain" alone is answered with 415.
bool isPlainText(const std::pair<QByteArray, QByteArray>& type) {
    return type.first == "text/plain" && type.second == "utf-8";
}

// A POST whose body is of neither type read here: 415.
std::optional<HttpResponse> unsupported(const HttpRequest& r, bool api) {
    // GET and HEAD bring their fields in the query, so their media type is not looked at. An empty
    // result tells the caller to go on.
    if (r.method != HttpRequest::Method::Post) {
        return std::nullopt;
    }
    const auto type = mediaTypeOf(r);
    if (isForm(type) || isPlainText(type))
        return std::nullopt;
    const QString message = QStringLiteral("A POST here takes application/x-www-form-urlencoded "
                                           "or text/plain; charset=utf-8");
    return api ? respond(415, Json, errorJson(message))
               : respond(415, Html,
                         "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\">"
                         "<title>Unsupported Media Type</title></head><body><p>" +
                             html(message) + "</p></body></html>");
}

// The request's fields: the query's, then a form body's; a plain-text body is the text.
QList<std::pair<QString, QString>> fieldsOf(const HttpRequest& r) {
    // The query's fields stand first and fieldOf() takes the first match, so in a POST to
    // "/terms?lang=hu" the query's lang beats the form's. The `to` fields of both add up.
    QList<std::pair<QString, QString>> fields = r.query;
    if (r.method != HttpRequest::Method::Post)
        return fields;
    const auto type = mediaTypeOf(r);
    if (isForm(type))
        return fields + decodeForm(r.body);
    // Whatever is not a form is read as plain text from here on, which holds because the callers
    // ask unsupported() first. A `text` in the query would hide the body from fieldOf(), hence the
    // refusal.
    for (const auto& [name, value] : fields)
        if (name == QLatin1String("text"))
            throw BadRequest(QStringLiteral("text is the body: name it not in the query too"));
    // Stateless makes a sequence cut off at the body's end an error instead of a state kept for a
    // next call. The decoding happens in the conversion to QString, so hasError() must be asked
    // after it.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(r.body);
    if (utf8.hasError())
        throw BadRequest(QStringLiteral("text must be UTF-8"));
    fields.append({QStringLiteral("text"), text});
    return fields;
}

QString fieldOf(const QList<std::pair<QString, QString>>& fields, const QString& name,
                bool* present = nullptr) {
    // The first field of that name counts. `present` is set either way, so the caller need not
    // initialise it.
    for (const auto& [key, value] : fields)
        if (key == name) {
            if (present)
                *present = true;
            return value;
        }
    if (present)
        *present = false;
    return QString();
}

// The text's terms. The stemmer remembers the stems of every word it met; the texts' words are
// let go once there are many, so a server that reads text after text stays its size.
std::vector<terms::Occurrence> findIn(TermsReady& ready, const QString& text) {
    constexpr qsizetype MostRemembered = 200'000;
    // The stemmer may be null; the answers then report that there are no stems.
    std::vector<terms::Occurrence> found = ready.matcher.find(text, ready.stemmer.get());
    // Tested after the search, so a single text can take the store past the mark; its words are
    // then dropped before the next text.
    if (ready.stemmer && ready.stemmer->known().size() > MostRemembered)
        ready.stemmer->forget();
    return found;
}

} // namespace

TermsRoute::TermsRoute(store::Connection& connection, Lookup& lookup)
    : m_lookup(lookup), m_matchers(std::make_unique<TermsMatchers>(connection)) {}

// Defined here, where termsmatchers.h is included, because a unique_ptr can delete only a complete
// type.
TermsRoute::~TermsRoute() = default;

// Turns the request into an Asked or throws BadRequest. `typed` is true for the page; the API
// leaves line breaks alone, because the positions in its answer refer to the text as the client
// sent it.
TermsRoute::Asked TermsRoute::read(const HttpRequest& r, bool typed) const {
    Asked a;
    const QList<std::pair<QString, QString>> fields = fieldsOf(r);
    a.text = fieldOf(fields, QStringLiteral("text"), &a.hasText);
    if (typed) // a form sends its line breaks as CR LF: the text as it was typed
        a.text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // Counts UTF-16 units, as the form's maxlength does, and comes after the line breaks are
    // shortened, so a text that just fits the form is not refused for its added CRs.
    if (a.text.size() > MaxTermsTextLength)
        throw BadRequest(
            QStringLiteral("text may be at most %1 characters long").arg(MaxTermsTextLength));
    if (a.text.contains(QChar(u'\0')))
        throw BadRequest(QStringLiteral("text may not hold a NUL character"));
    const QString lang = fieldOf(fields, QStringLiteral("lang"));
    // A named language wins over a guess. A blank text is not guessed: without `lang` it leaves
    // the language null for the caller to handle.
    if (!lang.isEmpty()) {
        a.language = languageNamed(lang, "lang");
    } else if (!a.text.trimmed().isEmpty()) {
        a.language = terms::likeliestLanguage(terms::languageScores(a.text));
        if (!a.language)
            throw BadRequest(
                QStringLiteral("the text's language cannot be told: name it with lang"));
        a.guessed = true;
    }
    // to=de&to=&to=hu&to=de gives German, then Hungarian: the empty value is skipped and the
    // repeated one dropped.
    for (const auto& [name, value] : fields)
        if (name == QLatin1String("to") && !value.isEmpty())
            if (const store::Language* l = languageNamed(value, "to"); !a.targets.contains(l))
                a.targets << l;
    return a;
}

void TermsRoute::api(const HttpRequest& r, const Answer& answer) {
    if (std::optional<HttpResponse> refused = unsupported(r, true)) {
        // The function refers to a local, so `answer` has to call it before returning, as the one
        // made in Site::handle() does.
        answer([&] { return *refused; });
        return;
    }
    // A BadRequest from here or from the two checks below goes to Site::handle() before `answer`
    // has been called, so the request gets one reply.
    const Asked a = read(r, false);
    // An empty "text=" counts as sent: with a `lang` it goes on to the matcher, without one it is
    // refused next.
    if (!a.hasText)
        throw BadRequest(QStringLiteral("text is missing"));
    if (!a.language) // an empty text, and no language named
        throw BadRequest(QStringLiteral("text is empty"));
    // A null `ready` must come with the exception that explains it. Rethrowing it inside the
    // function given to `answer` lets Site make a response of it.
    m_matchers->whenReady(*a.language,
                          [this, a, answer](TermsReady* ready, std::exception_ptr failure) {
                              answer([&] {
                                  if (!ready)
                                      std::rethrow_exception(failure);
                                  return apiAnswer(a, *ready);
                              });
                          });
}

// Writes one entry for a hit, not for an occurrence: a stretch of text that matches two dictionary
// words gives two entries with the same start and end.
HttpResponse TermsRoute::apiAnswer(const Asked& a, TermsReady& h) {
    QByteArray out = "{\"lang\": ";
    common::appendJson(out, tagOf(*a.language));
    out += a.guessed ? ", \"guessed\": true" : ", \"guessed\": false";
    out += h.stemmer ? ", \"stems\": true" : ", \"stems\": false";
    out += ", \"terms\": [";
    // Kept across both loops, so the commas are right whichever occurrence has the first hit. At
    // the end it tells whether the list stayed empty.
    bool first = true;
    for (const terms::Occurrence& o : findIn(h, a.text)) {
        for (const terms::TermHit& hit : o.hits) {
            out += first ? "\n {\"start\": " : ",\n {\"start\": ";
            first = false;
            // Positions are UTF-16 units and `end` is exclusive: start 4 and end 7 stand for the
            // three units from index 4.
            out += QByteArray::number(o.start) + ", \"end\": " + QByteArray::number(o.end) +
                   ", \"text\": ";
            common::appendJson(out, a.text.mid(o.start, o.end - o.start));
            out += ", \"word\": ";
            common::appendJson(out, h.matcher.word(hit.term));
            out += hit.exact ? ", \"exact\": true" : ", \"exact\": false";
            out += ", \"concepts\": [";
            const QStringList& concepts = h.matcher.concepts(hit.term);
            for (qsizetype c = 0; c < concepts.size(); ++c) {
                // A concept that is no number is written as null with an empty list for each
                // target, without a look-up, so the entry keeps its shape.
                bool number = false;
                const int conceptId = concepts.at(c).toInt(&number);
                out += c ? ", {\"concept\": " : "{\"concept\": ";
                out += number ? QByteArray::number(conceptId) : QByteArray("null");
                out += ", \"translations\": {";
                for (qsizetype t = 0; t < a.targets.size(); ++t) {
                    out += t ? ", " : "";
                    common::appendJson(out, tagOf(*a.targets.at(t)));
                    out += ": [";
                    const QStringList words =
                        number ? m_lookup.words(*a.targets.at(t), conceptId) : QStringList();
                    for (qsizetype w = 0; w < words.size(); ++w) {
                        out += w ? ", " : "";
                        common::appendJson(out, words.at(w));
                    }
                    out += "]";
                }
                out += "}}";
            }
            out += "]}";
        }
    }
    out += first ? "]}\n" : "\n]}\n";
    return respond(200, Json, out);
}

// The text with its terms marked, and the table of them with their translations.
QByteArray TermsRoute::found(const Asked& a, TermsReady& h) {
    const std::vector<terms::Occurrence> found = findIn(h, a.text);
    QByteArray marked = "<p class=\"marked\">";
    QByteArray rows;
    // End of the text copied so far. Occurrences must come in text order without overlap, or
    // pieces would be repeated. In "a red house" with an occurrence from 2 to 5, the loop copies
    // "a ", marks "red" and goes on from 5.
    qsizetype at = 0;
    int n = 0;
    for (const terms::Occurrence& o : found) {
        ++n;
        const QByteArray id = "term-" + QByteArray::number(n);
        marked += html(QStringView(a.text).mid(at, o.start - at)) + "<a href=\"#" + id +
                  "\"><mark>" + html(QStringView(a.text).mid(o.start, o.end - o.start)) +
                  "</mark></a>";
        at = o.end;
        for (std::size_t k = 0; k < o.hits.size(); ++k) {
            const terms::TermHit& hit = o.hits[k];
            // The link in the marked text leads to the first row of its occurrence. Rows of
            // further hits get no id, since an id may stand only once in a page.
            rows += "<tr" + (k == 0 ? " id=\"" + id + "\"" : QByteArray()) + "><td>" +
                    html(QStringView(a.text).mid(o.start, o.end - o.start)) + "</td><td>" +
                    html(h.matcher.word(hit.term)) + (hit.exact ? "" : " (inflected)") + "</td>";
            for (const store::Language* t : std::as_const(a.targets)) {
                QStringList words;
                // Several concepts of one word can share a translation; it is listed once, where
                // it first came up.
                for (const QString& c : h.matcher.concepts(hit.term)) {
                    bool number = false;
                    const int conceptId = c.toInt(&number);
                    if (number)
                        for (const QString& w : m_lookup.words(*t, conceptId))
                            if (!words.contains(w))
                                words << w;
                }
                rows += "<td lang=\"" + tagOf(*t).toLatin1() + "\">" +
                        html(words.join(QLatin1String("; "))) + "</td>";
            }
            rows += "</tr>";
        }
    }
    // The rest after the last occurrence, or the whole text when nothing was found.
    marked += html(QStringView(a.text).mid(at)) + "</p>";
    // n counts occurrences, not rows: one occurrence with two hits adds 1 to n and two rows to the
    // table.
    QByteArray result = "<h2>" + QByteArray::number(n) + (n == 1 ? " term" : " terms") + " in " +
                        html(a.language->name()) + (a.guessed ? " (guessed)" : "") +
                        (h.stemmer ? "" : ", exact matches only") + "</h2>" + marked +
                        "<table><thead><tr><th scope=\"col\">In the text</th><th scope=\"col\">"
                        "Dictionary word</th>";
    for (const store::Language* t : std::as_const(a.targets))
        result += "<th scope=\"col\">" + html(t->name()) + "</th>";
    return result + "</tr></thead><tbody>" + rows + "</tbody></table>";
}

// Shows refused input within the page, with the form for another try, where api() lets the
// exception go to Site. The form is built before the matcher is asked for, because both outcomes
// need it.
void TermsRoute::page(const HttpRequest& r, const Answer& answer) {
    if (std::optional<HttpResponse> refused = unsupported(r, false)) {
        answer([&] { return *refused; });
        return;
    }
    QByteArray refusal;
    Asked a;
    try {
        a = read(r, true);
    } catch (const BadRequest& e) {
        refusal = "<p class=\"error\" role=\"alert\">" + html(e.message()) + "</p>";
        a = Asked{};
        try {
            // Reads the fields anew, since read() threw without handing back its result, and cuts
            // the text to what the form allows. fieldsOf() can throw again for the same reason,
            // such as a body that is not UTF-8; the form is then empty.
            a.text = fieldOf(fieldsOf(r), QStringLiteral("text")).left(MaxTermsTextLength);
        } catch (const BadRequest&) { // not even the text can be shown again
        }
    }
    // The form: the text, its language (or a guess), the languages to translate into.
    QByteArray form =
        "<form method=\"post\" action=\"/terms\"><p><label for=\"text\">Text</label><br>"
        "<textarea id=\"text\" name=\"text\" rows=\"8\" cols=\"80\" maxlength=\"" +
        QByteArray::number(MaxTermsTextLength) +
        "\" spellcheck=\"false\" aria-describedby=\"text-note\">" + html(a.text) +
        "</textarea><br><small id=\"text-note\">At most " + QByteArray::number(MaxTermsTextLength) +
        " characters.</small></p><p><label for=\"lang\">Language of the text</label> "
        "<select id=\"lang\" name=\"lang\"><option value=\"\">guess</option>";
    // A guessed language is not preselected: the form stays on "guess", so the next text is
    // guessed afresh.
    for (const store::Language& l : store::languages())
        form += "<option value=\"" + tagOf(l).toLatin1() + "\"" +
                (&l == a.language && !a.guessed ? " selected" : "") + ">" + html(l.name()) +
                "</option>";
    form += "</select></p><fieldset><legend>Translate into</legend>";
    // Browsers send a `to` field for each ticked box and nothing for the others; read() collects
    // them as targets.
    for (const store::Language& l : store::languages()) {
        const QByteArray id = "to-" + tagOf(l).toLatin1();
        form += "<input type=\"checkbox\" name=\"to\" id=\"" + id + "\" value=\"" +
                tagOf(l).toLatin1() + "\"" + (a.targets.contains(&l) ? " checked" : "") +
                "><label for=\"" + id + "\">" + html(l.name()) + "</label> ";
    }
    form += "</fieldset><p><button type=\"submit\">Find the terms</button></p></form>";
    // Holds the form by value, because it may be called after page() has returned.
    const auto pageWith = [form](int status, const QByteArray& result) {
        return respond(status, Html,
                       "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\">"
                       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                       "<title>Terms in a text – Lexandor</title><link rel=\"stylesheet\" "
                       "href=\"/static/lexandor.css\"></head><body><main><h1>Terms in a text</h1>" +
                           form + result +
                           "<p><a href=\"/\">Look a word up</a></p></main></body></html>");
    };
    // A first visit has neither text nor language and gets the form alone with 200; a refusal gets
    // 400. An empty text stops here even with a named language, unlike in api().
    if (!refusal.isEmpty() || !a.language || a.text.isEmpty()) {
        answer([&] { return pageWith(refusal.isEmpty() ? 200 : 400, refusal); });
        return;
    }
    // A failure from here on is rethrown and answered by Site::failure(), without the form.
    m_matchers->whenReady(
        *a.language, [this, a, answer, pageWith](TermsReady* ready, std::exception_ptr failure) {
            answer([&] {
                if (!ready)
                    std::rethrow_exception(failure);
                return pageWith(200, found(a, *ready));
            });
        });
}

} // namespace web
