/*
 * Turns the parameters of a request into checked values, and a checked query back into a link.
 * pageQuery builds on searchQuery and adds what the page alone needs. A value that breaks its rule
 * throws BadRequest with a message for the user, while an empty parameter counts as absent.
 * pageLink writes the same names the parsers read, so its links come back as the same page.
 */
#include "web/params.h"

#include "web/escape.h"

namespace web {
namespace {

// Where the character that begins at `i` ends: a surrogate pair is one character.
qsizetype nextCharacter(QStringView text, qsizetype i) {
    // Half a pair standing alone counts as one character. The result is at least i + 1, so the
    // loops that use it come to an end.
    return i + 1 < text.size() && text[i].isHighSurrogate() && text[i + 1].isLowSurrogate() ? i + 2
                                                                                            : i + 1;
}

// The first `n` characters of `text`, no pair cut in half.
QString leftCharacters(const QString& text, qsizetype n) {
    qsizetype end = 0;
    for (; n > 0 && end < text.size(); --n)
        end = nextCharacter(text, end);
    return text.left(end);
}

const store::Language& languageParameter(const HttpRequest& r, const QString& name,
                                         const store::Language& fallback) {
    bool present = false;
    const QString code = r.parameter(name, &present);
    if (!present || code.isEmpty())
        return fallback;
    if (const store::Language* l = store::findLanguage(code))
        return *l;
    // The code comes from the request and may be long, so the message quotes its first 20
    // characters at most.
    throw BadRequest(QStringLiteral("Unknown language \"%1\" for %2: use en, fr, de, hu, nl or pl")
                         .arg(leftCharacters(code, 20), name));
}

// A whole number in [low, high] written in decimal digits only.
int numberParameter(const HttpRequest& r, const QString& name, int fallback, int low, int high,
                    const QString& rule) {
    bool present = false;
    const QString text = r.parameter(name, &present);
    if (!present || text.isEmpty())
        return fallback;
    // Ten digits fit easily into 64 bits, so parsing can't overflow and the range test decides:
    // 2147483648 parses but is above an int. Checking the digits first refuses forms that
    // toLongLong would take, such as "+5" or " 5".
    bool ok = text.size() <= 10;
    for (const QChar c : text)
        ok = ok && c >= u'0' && c <= u'9';
    const qlonglong n = ok ? text.toLongLong(&ok) : 0;
    if (!ok || n < low || n > high)
        throw BadRequest(QStringLiteral("%1 must be %2").arg(name, rule));
    return static_cast<int>(n);
}

} // namespace

qsizetype characterCount(QStringView text) {
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); i = nextCharacter(text, i))
        ++n;
    return n;
}

QString codeOf(const store::Language& l) {
    return QString::fromLatin1(l.codeText).toLower();
}

SearchQuery searchQuery(const HttpRequest& r) {
    SearchQuery q;
    // The address of the returned reference is kept in the query, so languageParameter and its
    // fallback must refer to catalogue entries, not to temporaries.
    q.language =
        &languageParameter(r, QStringLiteral("lang"), store::language(store::LanguageCode::EN));
    const QString mode = r.parameter(QStringLiteral("mode"));
    if (mode.isEmpty() || mode == u"term")
        q.mode = SearchMode::Term;
    else if (mode == u"compound")
        q.mode = SearchMode::Compound;
    else
        throw BadRequest(QStringLiteral("mode must be term or compound"));
    q.text = r.parameter(QStringLiteral("q"));
    if (characterCount(q.text) > MaxTextLength)
        throw BadRequest(
            QStringLiteral("The search text is longer than %1 characters").arg(MaxTextLength));
    q.offset = numberParameter(r, QStringLiteral("offset"), 0, 0, 2147483647,
                               QStringLiteral("a whole number from 0"));
    q.limit = numberParameter(r, QStringLiteral("limit"), DefaultLimit, 1, MaxLimit,
                              QStringLiteral("a whole number from 1 to %1").arg(MaxLimit));
    return q;
}

PageQuery pageQuery(const HttpRequest& r) {
    PageQuery p;
    p.search = searchQuery(r);
    // The page has a fixed length and overrides a limit in the address. searchQuery has checked it
    // by then, so a bad limit is still refused.
    p.search.limit = DefaultLimit;
    // Tested here because the target has no default: left null, it means no translations. The
    // fallback passed below is therefore not reached.
    if (!r.parameter(QStringLiteral("to")).isEmpty())
        p.target = &languageParameter(r, QStringLiteral("to"), *p.search.language);
    const QString picked = r.parameter(QStringLiteral("concept"));
    if (!picked.isEmpty())
        p.picked = conceptNumber(picked);
    return p;
}

int conceptNumber(const QString& text) {
    // Eleven characters hold a minus and ten digits, as in -2147483648. Unlike numberParameter
    // this accepts negative numbers, but not a minus alone.
    bool ok = !text.isEmpty() && text.size() <= 11;
    for (qsizetype i = 0; i < text.size() && ok; ++i)
        ok = (text[i] >= u'0' && text[i] <= u'9') || (i == 0 && text[i] == u'-' && text.size() > 1);
    const qlonglong n = ok ? text.toLongLong(&ok) : 0;
    if (!ok || n < -2147483647 - 1 || n > 2147483647)
        throw BadRequest(QStringLiteral("A concept is a whole number"));
    return static_cast<int>(n);
}

QByteArray pageLink(const PageQuery& q) {
    QByteArray out = "/";
    auto add = [&](const char* name, const QString& value) {
        // The first parameter follows the bare "/" and gets "?", later ones "&": English, "tax"
        // and offset 50 give /?lang=en&q=tax&offset=50. Term mode and offset 0 are left out, being
        // what the parser assumes.
        out += (out.size() == 1 ? "?" : "&") + QByteArray(name) + '=' + queryComponent(value);
    };
    const store::Language& l = *q.search.language;
    add("lang", codeOf(l));
    if (q.search.mode == SearchMode::Compound)
        add("mode", QStringLiteral("compound"));
    add("q", q.search.text);
    if (q.target)
        add("to", codeOf(*q.target));
    if (q.search.offset > 0)
        add("offset", QString::number(q.search.offset));
    if (q.picked)
        add("concept", QString::number(*q.picked));
    return out;
}

} // namespace web
