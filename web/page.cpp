/*
 * Builds the search page as one HTML string from a PageView whose lookups are already done;
 * nothing here asks the dictionary. renderPage puts the sections together: the search form, then
 * either the error or the hits, translations and concept, and last the form for terms in a text.
 * The page keeps its state in the URL: form fields and links use the parameter names that the
 * request parser reads, so it works without a script. Words, notes and request text go through
 * html() on their way into the markup.
 */
#include "web/page.h"

#include "web/escape.h"
#include "web/terms.h"

namespace web {
namespace {

// A flag; `alt` names its language where the flag stands for it alone.
QByteArray flagImage(const store::Language& l, const char* cssClass, const QString& alt = {}) {
    // The class decides the size: "flag small" gives 24 by 16, plain "flag" 40 by 26. Stating
    // width and height lets the browser reserve the space before the image arrives. An empty alt
    // marks the flag as decoration, for places where the language's name follows as text.
    const bool small = QByteArray(cssClass).contains("small");
    return "<img class=\"" + QByteArray(cssClass) + "\" src=\"/static/flag-" +
           codeOf(l).toLatin1() + ".png\" width=\"" + (small ? "24" : "40") + "\" height=\"" +
           (small ? "16" : "26") + "\" alt=\"" + html(alt) + "\">";
}

// One of the two rows of six flags: radio buttons named `name`, the flag and code as label.
QByteArray flagChoice(const char* name, const char* legend, const store::Language* chosen) {
    // `name` is both the radio group and the prefix of the ids, so the two rows can stand on one
    // page: English is lang-en in one and to-en in the other.
    QByteArray out = "<fieldset class=\"flags\" id=\"" + QByteArray(name) + "-choice\"><legend>" +
                     legend + "</legend>";
    for (const store::Language& l : store::languages()) {
        const QByteArray id = QByteArray(name) + '-' + codeOf(l).toLatin1();
        // `chosen` is compared by address, so it must point into store::languages(); a copy of a
        // Language would leave the row unchecked. Null checks no button, and the browser then
        // sends no such parameter. The visible code is hidden from screen readers because the
        // flag's alt text already gives the name.
        out += "<input type=\"radio\" name=\"" + QByteArray(name) + "\" id=\"" + id +
               "\" value=\"" + codeOf(l).toLatin1() + "\" data-name=\"" + html(l.name()) + "\"" +
               (&l == chosen ? " checked" : "") + "><label for=\"" + id + "\" title=\"" +
               html(l.name()) + "\">" + flagImage(l, "flag", l.name()) +
               "<span aria-hidden=\"true\">" + l.codeText + "</span></label>";
    }
    return out + "</fieldset>";
}

QByteArray modeChoice(SearchMode mode) {
    // The values must stay the words that searchQuery accepts for mode, "term" and "compound";
    // another one would be answered as a bad request.
    auto option = [&](const char* value, const char* label, bool checked) {
        return QByteArray("<input type=\"radio\" name=\"mode\" id=\"mode-") + value +
               "\" value=\"" + value + "\"" + (checked ? " checked" : "") + "><label for=\"mode-" +
               value + "\">" + label + "</label>";
    };
    return "<fieldset class=\"modes\" id=\"mode-choice\"><legend>Match</legend>" +
           option("term", "Term", mode == SearchMode::Term) +
           option("compound", "Compound terms", mode == SearchMode::Compound) + "</fieldset>";
}

QByteArray searchForm(const PageQuery& q) {
    // A GET form, so a search is an address that can be kept and shared. It has no field for
    // offset or concept: a new search starts at the first hit with nothing picked. The browser
    // counts maxlength in UTF-16 units and the server counts a surrogate pair as one character, so
    // the field is never the looser of the two.
    return "<form id=\"search\" method=\"get\" action=\"/\" role=\"search\">" +
           flagChoice("lang", "Search in", q.search.language) +
           "<div class=\"box\"><label for=\"q\">Search text</label>"
           "<input type=\"search\" id=\"q\" name=\"q\" value=\"" +
           html(q.search.text) + "\" maxlength=\"" + QByteArray::number(MaxTextLength) +
           "\" autocomplete=\"off\" autocapitalize=\"off\" spellcheck=\"false\" autofocus "
           "placeholder=\"Type a term\" aria-controls=\"hits\">"
           "<button type=\"submit\">Search</button></div>" +
           modeChoice(q.search.mode) + flagChoice("to", "Translate into", q.target) + "</form>";
}

QByteArray hitList(const PageView& v) {
    const PageQuery& q = v.query;
    const SearchResult& r = v.hits;
    QByteArray out = "<section class=\"hits\" aria-labelledby=\"hits-title\">"
                     "<h2 id=\"hits-title\"><span id=\"total\">" +
                     QByteArray::number(r.total) + "</span> " + (r.total == 1 ? "hit" : "hits") +
                     "</h2>";
    // Numbers the list by place in the whole result: with offset 50 the first row shown is 51.
    out += "<ol id=\"hits\" start=\"" + QByteArray::number(q.search.offset + 1) + "\">";
    for (int i = 0; i < r.rows.size(); ++i) {
        const Hit& h = r.rows[i];
        // The link repeats the current search and page with this row's concept picked. The copy
        // brings along an earlier pick, so a row without a concept number, whose empty text fails
        // toInt, has to clear it.
        PageQuery picked = q;
        bool ok = false;
        const int conceptId = h.conceptText.toInt(&ok);
        picked.picked = ok ? std::optional<int>(conceptId) : std::nullopt;
        // html() is needed on top of pageLink, which joins its parameters with "&", a character
        // that must be escaped inside an attribute.
        out += "<li><a class=\"hit" + QByteArray(i == v.currentRow ? " current" : "") +
               "\" href=\"" + html(QString::fromLatin1(pageLink(picked))) + "\" data-concept=\"" +
               html(h.conceptText) + "\"" + (i == v.currentRow ? " aria-current=\"true\"" : "") +
               ">" + html(h.word) + "</a></li>";
    }
    out += "</ol>";
    // The pager: the rows shown and links to the pages before and after.
    const int first = r.rows.isEmpty() ? 0 : q.search.offset + 1;
    // Also the offset of the next page. Offset 100 with 50 rows shows 101–150, and the next page
    // starts at 150.
    const int last = q.search.offset + static_cast<int>(r.rows.size());
    out += "<nav class=\"pager\" aria-label=\"Pages of hits\">";
    PageQuery page = q;
    // Links to other pages drop the picked concept. They carry no limit either, since pageQuery
    // sets the page's own.
    page.picked.reset();
    if (q.search.offset > 0) {
        // Stops at 0 when the offset is no multiple of the limit: offset 30 with limit 50 goes
        // back to 0, not to -20.
        page.search.offset = std::max(0, q.search.offset - q.search.limit);
        out += "<a id=\"prev\" rel=\"prev\" href=\"" + html(QString::fromLatin1(pageLink(page))) +
               "\">Previous</a>";
    }
    out += "<span id=\"shown\">" +
           (r.total == 0 ? QByteArray("No hits")
                         : QByteArray::number(first) + "–" + QByteArray::number(last) + " of " +
                               QByteArray::number(r.total)) +
           "</span>";
    // Of 120 hits, offset 50 with 50 rows gives last = 100 and a link; offset 100 with 20 rows
    // gives 120 and none.
    if (last < r.total) {
        page.search.offset = last;
        out += "<a id=\"next\" rel=\"next\" href=\"" + html(QString::fromLatin1(pageLink(page))) +
               "\">Next</a>";
    }
    return out + "</nav></section>";
}

QByteArray translationPanel(const PageView& v) {
    QByteArray out = "<section class=\"translations\" id=\"translations-panel\" "
                     "aria-live=\"polite\"><h2 id=\"translations-title\">";
    const store::Language* to = v.query.target;
    // currentRow has to be negative or a valid index into hits.rows. The pointer refers into the
    // view, which outlives this call.
    const Hit* current = v.currentRow >= 0 ? &v.hits.rows[v.currentRow] : nullptr;
    if (!to)
        out += "Translations</h2><p id=\"translations-note\">Choose a flag under "
               "“Translate into” to see the translations of the current hit.</p>";
    else if (!current)
        out += html(to->name()) + "</h2><p id=\"translations-note\">No hit to translate.</p>";
    else
        out += flagImage(*to, "flag small") + html(to->name()) +
               "</h2><p id=\"translations-note\">for <q>" + html(current->word) + "</q></p>";
    // The list is written even when there is nothing to translate, so the element with this id is
    // present in all three cases above.
    out += "<ul id=\"translations\">";
    for (const QString& w : v.translations)
        out += "<li>" + html(w) + "</li>";
    return out + "</ul></section>";
}

QByteArray conceptPanel(const PageView& v) {
    QByteArray out = "<section class=\"concept\" id=\"concept-panel\"";
    // Without a picked concept the panel is still written, hidden and empty, with the same ids as
    // the full one.
    if (!v.pickedWords)
        return out + " hidden><h2 id=\"concept-title\"></h2><div id=\"concept-notes\"></div>"
                     "<dl id=\"concept\"></dl></section>";
    // Reads query.picked without a test: whoever fills pickedWords must have set it too.
    out += "><h2 id=\"concept-title\">Concept " + QByteArray::number(*v.query.picked) + "</h2>";
    // A note as the concept view shows it: "definition: text", of the concept or a language.
    const auto notesOf = [&](const QString& language) {
        QByteArray notes;
        for (const store::Note& n : v.pickedNotes)
            if (n.language == language)
                notes += "<p class=\"note\"><span class=\"note-kind\">" +
                         html(n.word.isEmpty() ? n.kind
                                               : n.kind + QStringLiteral(" (") + n.word + u')') +
                         ":</span> " + html(n.text) + "</p>";
        return notes;
    };
    out += "<div id=\"concept-notes\">" + notesOf(QString()) + "</div><dl id=\"concept\">";
    for (const store::Language& l : store::languages()) {
        out += "<dt>" + flagImage(l, "flag small") + html(l.name()) + "</dt><dd><ul>";
        // The language's code is the index, so the enum's values must run from 0 to 5 to match the
        // array of six.
        for (const QString& w : (*v.pickedWords)[static_cast<std::size_t>(l.code)])
            out += "<li>" + html(w) + "</li>";
        // Notes are matched by exact text, so the catalogue's code is put in lower case first.
        out += "</ul>" + notesOf(QString::fromLatin1(l.codeText).toLower()) + "</dd>";
    }
    return out + "</dl></section>";
}

// Terms in a text: a form that posts to /terms (its answer a page of its own); the script
// answers it in place, the terms marked in the text and translated into the page's language.
QByteArray termsPanel(const PageView& v) {
    QByteArray out =
        "<section class=\"terms\" id=\"terms-panel\" aria-labelledby=\"terms-title\">"
        "<h2 id=\"terms-title\">Terms in a text</h2>"
        "<form id=\"terms-form\" method=\"post\" action=\"/terms\">"
        "<label for=\"terms-text\">Paste a paragraph: its dictionary words are marked, with "
        "their translations into the language chosen under “Translate into”</label>"
        "<textarea id=\"terms-text\" name=\"text\" rows=\"4\" maxlength=\"" +
        QByteArray::number(MaxTermsTextLength) +
        "\" spellcheck=\"false\" aria-describedby=\"terms-note\"></textarea>"
        "<div class=\"terms-row\"><label for=\"terms-lang\">Language of the text</label>"
        "<select id=\"terms-lang\" name=\"lang\"><option value=\"\">guess</option>";
    for (const store::Language& l : store::languages())
        out += "<option value=\"" + codeOf(l).toLatin1() + "\">" + html(l.name()) + "</option>";
    out += "</select>";
    // The “Translate into” buttons belong to the search form and are not sent with this one, so
    // the chosen language travels in a hidden field. With none chosen, the field is left out.
    if (v.query.target)
        out += "<input type=\"hidden\" name=\"to\" value=\"" + codeOf(*v.query.target).toLatin1() +
               "\">";
    out += "<button type=\"submit\" id=\"terms-submit\">Find the terms</button></div>"
           "<small id=\"terms-note\">At most " +
           QByteArray::number(MaxTermsTextLength) +
           " characters.</small></form>"
           "<p class=\"error\" id=\"terms-error\" role=\"alert\" hidden></p>"
           "<div id=\"terms-result\" aria-live=\"polite\"></div></section>";
    return out;
}

} // namespace

QByteArray renderPage(const PageView& v) {
    QByteArray out =
        "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\">"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
        "<title>Lexandor: EU terminology in six languages</title>"
        "<link rel=\"stylesheet\" href=\"/static/lexandor.css\">"
        "<link rel=\"icon\" href=\"/static/eu-flag.png\">"
        "<script src=\"/static/lexandor.js\" defer></script></head>"
        "<body data-limit=\"" +
        QByteArray::number(DefaultLimit) +
        "\"><header><img class=\"logo\" src=\"/static/eu-flag.png\" width=\"47\" height=\"30\" "
        "alt=\"\"><h1>Lexandor</h1><p>EU terminology in English, French, German, Hungarian, "
        "Dutch and Polish</p></header><main>" +
        searchForm(v.query);
    // A refused request still gets the form, filled in from the query, so the user can correct it.
    // The result sections are left out, since there was no search to show.
    if (!v.error.isEmpty()) {
        out += "<p class=\"error\" id=\"error\" role=\"alert\">" + html(v.error) + "</p>";
    } else {
        // The same element as in the error case, but hidden and empty, so the id exists on a page
        // without an error too.
        out += "<p class=\"error\" id=\"error\" role=\"alert\" hidden></p>";
        out += "<div class=\"results\">" + hitList(v) + "<div class=\"side\">" +
               translationPanel(v) + conceptPanel(v) + "</div></div>";
    }
    out += termsPanel(v);
    out += "</main><footer><p><a href=\"/terms\">Terms in a text</a>: every dictionary word of a "
           "pasted paragraph.</p><p>The same search as JSON: <code>/api/search?lang=…&amp;mode=…"
           "&amp;q=…</code>; a concept: <code>/api/concept/N</code>.</p></footer></body></html>";
    return out;
}

} // namespace web
