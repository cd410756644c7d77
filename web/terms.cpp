#include "web/terms.h"

#include "web/escape.h"
#include "web/lookup.h"
#include "web/params.h"

#include "common/json.h"
#include "store/connection.h"
#include "terms/dictionaryterms.h"
#include "terms/languageguess.h"
#include "terms/savedstems.h"
#include "terms/stemmer.h"
#include "terms/termmatcher.h"

namespace web {

// One language's matcher, kept until the dictionary changes.
struct TermsRoute::Held {
    std::unique_ptr<terms::Stemmer> stemmer;
    terms::TermMatcher matcher;
};

// What a request asks: the text, its language (given or guessed), the translations' languages.
struct TermsRoute::Asked {
    QString text;
    const store::Language* language = nullptr;
    bool guessed = false;
    QList<const store::Language*> targets;
};

namespace {

const char* const Json = "application/json; charset=utf-8";
const char* const Html = "text/html; charset=utf-8";

HttpResponse answer(int status, const char* type, QByteArray body) {
    return HttpResponse{status, type, std::move(body), {{"Cache-Control", "no-store"}}};
}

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

} // namespace

TermsRoute::TermsRoute(store::Connection& connection, Lookup& lookup)
    : m_connection(connection), m_lookup(lookup) {
    // A file replaced under its name: what was read of the old one goes.
    m_reopened = QObject::connect(&connection, &store::Connection::opened, [this] {
        for (auto& h : m_held)
            h.reset();
    });
}

TermsRoute::~TermsRoute() {
    QObject::disconnect(m_reopened);
}

TermsRoute::Asked TermsRoute::read(const HttpRequest& r) const {
    Asked a;
    a.text = r.parameter(QStringLiteral("text"));
    if (a.text.size() > MaxTermsTextLength)
        throw BadRequest(
            QStringLiteral("text may be at most %1 characters long").arg(MaxTermsTextLength));
    if (a.text.contains(QChar(u'\0')))
        throw BadRequest(QStringLiteral("text may not hold a NUL character"));
    const QString lang = r.parameter(QStringLiteral("lang"));
    if (!lang.isEmpty()) {
        a.language = languageNamed(lang, "lang");
    } else if (!a.text.trimmed().isEmpty()) {
        a.language = terms::likeliestLanguage(terms::languageScores(a.text));
        if (!a.language)
            throw BadRequest(
                QStringLiteral("the text's language cannot be told: name it with lang"));
        a.guessed = true;
    }
    for (const auto& [name, value] : r.query)
        if (name == QLatin1String("to") && !value.isEmpty())
            if (const store::Language* l = languageNamed(value, "to"); !a.targets.contains(l))
                a.targets << l;
    return a;
}

TermsRoute::Held& TermsRoute::held(const store::Language& l) {
    const qint64 version = m_connection.dataVersion();
    if (version != m_version) { // another program has written: the words read may be old
        for (auto& h : m_held)
            h.reset();
        m_version = version;
    }
    std::unique_ptr<Held>& h = m_held.at(static_cast<std::size_t>(&l - store::languages().data()));
    if (!h) {
        auto fresh = std::make_unique<Held>();
        fresh->stemmer = terms::Stemmer::open(l.code);
        terms::addDictionaryWords(fresh->matcher, m_connection, l);
        terms::buildWithSavedStems(fresh->matcher, fresh->stemmer.get());
        h = std::move(fresh);
    }
    return *h;
}

HttpResponse TermsRoute::api(const HttpRequest& r) {
    bool present = false;
    r.parameter(QStringLiteral("text"), &present);
    if (!present)
        throw BadRequest(QStringLiteral("text is missing"));
    const Asked a = read(r);
    if (!a.language) // an empty text, and no language named
        throw BadRequest(QStringLiteral("text is empty"));
    Held& h = held(*a.language);
    QByteArray out = "{\"lang\": ";
    common::appendJson(out, tagOf(*a.language));
    out += a.guessed ? ", \"guessed\": true" : ", \"guessed\": false";
    out += h.stemmer ? ", \"stems\": true" : ", \"stems\": false";
    out += ", \"terms\": [";
    bool first = true;
    for (const terms::Occurrence& o : h.matcher.find(a.text, h.stemmer.get())) {
        for (const terms::TermHit& hit : o.hits) {
            out += first ? "\n {\"start\": " : ",\n {\"start\": ";
            first = false;
            out += QByteArray::number(o.start) + ", \"end\": " + QByteArray::number(o.end) +
                   ", \"text\": ";
            common::appendJson(out, a.text.mid(o.start, o.end - o.start));
            out += ", \"word\": ";
            common::appendJson(out, h.matcher.word(hit.term));
            out += hit.exact ? ", \"exact\": true" : ", \"exact\": false";
            out += ", \"concepts\": [";
            const QStringList& concepts = h.matcher.concepts(hit.term);
            for (qsizetype c = 0; c < concepts.size(); ++c) {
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
    return answer(200, Json, out);
}

HttpResponse TermsRoute::page(const HttpRequest& r) {
    QByteArray form, result;
    int status = 200;
    Asked a;
    try {
        a = read(r);
    } catch (const BadRequest& e) {
        status = 400;
        result = "<p class=\"error\" role=\"alert\">" + html(e.message()) + "</p>";
        a = Asked{};
        a.text = r.parameter(QStringLiteral("text")).left(MaxTermsTextLength);
    }
    // The form: the text, its language (or a guess), the languages to translate into.
    form = "<form method=\"get\" action=\"/terms\"><p><label for=\"text\">Text</label><br>"
           "<textarea id=\"text\" name=\"text\" rows=\"8\" cols=\"80\" maxlength=\"" +
           QByteArray::number(MaxTermsFormLength) +
           "\" spellcheck=\"false\" "
           "aria-describedby=\"text-note\">" +
           html(a.text) + "</textarea><br><small id=\"text-note\">At most " +
           QByteArray::number(MaxTermsFormLength) +
           " characters here; <code>/api/terms</code> "
           "takes up to " +
           QByteArray::number(MaxTermsTextLength) +
           " within the server's 16 KiB request.</small></p><p><label for=\"lang\">Language of the "
           "text</label> "
           "<select id=\"lang\" name=\"lang\"><option value=\"\">guess</option>";
    for (const store::Language& l : store::languages())
        form += "<option value=\"" + tagOf(l).toLatin1() + "\"" +
                (&l == a.language && !a.guessed ? " selected" : "") + ">" + html(l.name()) +
                "</option>";
    form += "</select></p><fieldset><legend>Translate into</legend>";
    for (const store::Language& l : store::languages()) {
        const QByteArray id = "to-" + tagOf(l).toLatin1();
        form += "<input type=\"checkbox\" name=\"to\" id=\"" + id + "\" value=\"" +
                tagOf(l).toLatin1() + "\"" + (a.targets.contains(&l) ? " checked" : "") +
                "><label for=\"" + id + "\">" + html(l.name()) + "</label> ";
    }
    form += "</fieldset><p><button type=\"submit\">Find the terms</button></p></form>";

    if (status == 200 && a.language && !a.text.isEmpty()) {
        Held& h = held(*a.language);
        const std::vector<terms::Occurrence> found = h.matcher.find(a.text, h.stemmer.get());
        QByteArray marked = "<p class=\"marked\">";
        QByteArray rows;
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
                rows += "<tr" + (k == 0 ? " id=\"" + id + "\"" : QByteArray()) + "><td>" +
                        html(QStringView(a.text).mid(o.start, o.end - o.start)) + "</td><td>" +
                        html(h.matcher.word(hit.term)) + (hit.exact ? "" : " (inflected)") +
                        "</td>";
                for (const store::Language* t : std::as_const(a.targets)) {
                    QStringList words;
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
        marked += html(QStringView(a.text).mid(at)) + "</p>";
        result = "<h2>" + QByteArray::number(n) + (n == 1 ? " term" : " terms") + " in " +
                 html(a.language->name()) + (a.guessed ? " (guessed)" : "") +
                 (h.stemmer ? "" : ", exact matches only") + "</h2>" + marked +
                 "<table><thead><tr><th scope=\"col\">In the text</th><th scope=\"col\">"
                 "Dictionary word</th>";
        for (const store::Language* t : std::as_const(a.targets))
            result += "<th scope=\"col\">" + html(t->name()) + "</th>";
        result += "</tr></thead><tbody>" + rows + "</tbody></table>";
    }
    return answer(status, Html,
                  "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\">"
                  "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                  "<title>Terms in a text – Lexandor</title><link rel=\"stylesheet\" "
                  "href=\"/static/lexandor.css\"></head><body><main><h1>Terms in a text</h1>" +
                      form + result +
                      "<p><a href=\"/\">Look a word up</a></p></main></body></html>");
}

} // namespace web
