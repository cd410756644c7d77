/*
 * Builds the JSON answers by appending to a byte array. Keys and punctuation are written here as
 * literals, while free text goes through common::appendJson, which has to supply the quotes
 * because none are written around it. The functions share no state, so each call depends on its
 * arguments alone.
 */
#include "web/json.h"

#include "web/params.h"

#include "common/json.h"

namespace web {
namespace {

// A concept as a JSON number: only decimal digits (the store's integers) go out unquoted.
QByteArray conceptValue(const QString& conceptText) {
    // Written from the parsed number, not the text, so "007" goes out as 7, as JSON allows no
    // leading zeros. Empty text or a number too large for 64 bits gives null.
    bool ok = false;
    const qlonglong n = conceptText.toLongLong(&ok);
    return ok ? QByteArray::number(n) : QByteArray("null");
}

} // namespace

QByteArray searchJson(const SearchResult& result) {
    // The total counts all matches, while the rows are one page of them, so it can exceed the
    // length of the array.
    QByteArray out = "{\"total\": " + QByteArray::number(result.total) + ", \"rows\": [";
    for (qsizetype i = 0; i < result.rows.size(); ++i) {
        const Hit& h = result.rows[i];
        out += i ? ", {\"concept\": " : "{\"concept\": ";
        out += conceptValue(h.conceptText);
        out += ", \"word\": ";
        common::appendJson(out, h.word);
        out += '}';
    }
    return out + "]}";
}

QByteArray conceptJson(int conceptId, const std::array<QStringList, 6>& words,
                       const QList<store::Note>& notes) {
    QByteArray out = "{\"concept\": " + QByteArray::number(conceptId) + ", \"words\": {";
    bool firstLanguage = true;
    for (const store::Language& l : store::languages()) {
        out += firstLanguage ? "\"" : ", \"";
        firstLanguage = false;
        // The code goes out unescaped, so it must hold no quote or backslash. A language without
        // words still gets its key, with an empty array.
        out += codeOf(l).toLatin1() + "\": [";
        // Found by the language's code, not by its place in the loop, just as Lookup::conceptWords
        // fills the array.
        const QStringList& list = words[static_cast<std::size_t>(l.code)];
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (i)
                out += ", ";
            common::appendJson(out, list[i]);
        }
        out += ']';
    }
    out += '}';
    // Without notes the key is left out altogether rather than sent as an empty array.
    if (!notes.isEmpty()) {
        out += ", \"notes\": [";
        for (qsizetype i = 0; i < notes.size(); ++i) {
            out += i ? ", {\"language\": " : "{\"language\": ";
            if (notes[i].language.isEmpty())
                out += "null";
            else
                common::appendJson(out, notes[i].language);
            out += ", \"word\": ";
            if (notes[i].word.isEmpty())
                out += "null";
            else
                common::appendJson(out, notes[i].word);
            out += ", \"kind\": ";
            common::appendJson(out, notes[i].kind);
            out += ", \"text\": ";
            common::appendJson(out, notes[i].text);
            out += '}';
        }
        out += ']';
    }
    return out + '}';
}

QByteArray errorJson(const QString& message) {
    QByteArray out = "{\"error\": ";
    common::appendJson(out, message);
    return out + '}';
}

} // namespace web
