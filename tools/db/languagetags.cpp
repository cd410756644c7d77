/*
 * Translates between the language tags of sources and options and the dictionary's six languages.
 * languageOfTag() cuts a tag to its first subtag and looks that up in a fixed table, and
 * parseLanguageList() applies it to each part of a list. Languages are passed as pointers to what
 * store::language() returns, and are compared by address.
 */
#include "tools/db/languagetags.h"

#include "tools/db/errors.h"

#include <QRegularExpression>

namespace tools::db {
namespace {

// Tags here must be in lower case, because primarySubtag() lowers what they are compared with.
struct Alias {
    const char* tag;
    store::LanguageCode code;
};

// ISO 639-1 and both ISO 639-2 codes of the six languages.
const Alias aliases[] = {
    {"en", store::LanguageCode::EN},  {"eng", store::LanguageCode::EN},
    {"de", store::LanguageCode::DE},  {"deu", store::LanguageCode::DE},
    {"ger", store::LanguageCode::DE}, {"fr", store::LanguageCode::FR},
    {"fra", store::LanguageCode::FR}, {"fre", store::LanguageCode::FR},
    {"hu", store::LanguageCode::HU},  {"hun", store::LanguageCode::HU},
    {"nl", store::LanguageCode::NL},  {"nld", store::LanguageCode::NL},
    {"dut", store::LanguageCode::NL}, {"pl", store::LanguageCode::PL},
    {"pol", store::LanguageCode::PL},
};

// Cuts at whichever separator comes first: "de_AT" gives "de", and a tag without one is taken
// whole.
QString primarySubtag(const QString& tag) {
    qsizetype cut = tag.indexOf(u'-');
    if (const qsizetype underscore = tag.indexOf(u'_');
        underscore >= 0 && (cut < 0 || underscore < cut))
        cut = underscore;
    return (cut < 0 ? tag : tag.left(cut)).trimmed().toLower();
}

} // namespace

const store::Language* languageOfTag(const QString& tag) {
    const QString primary = primarySubtag(tag);
    for (const Alias& a : aliases)
        if (primary == QLatin1String(a.tag))
            return &store::language(a.code);
    return nullptr;
}

bool looksLikeLanguageTag(const QString& text) {
    static const QRegularExpression tag(QStringLiteral("^[A-Za-z]{2,3}([-_][A-Za-z0-9]{2,8})*$"));
    const QString t = text.trimmed();
    // The pattern judges form only, so unknown languages pass while "note" is too long. "id" would
    // fit as two letters and is ruled out by name.
    return tag.match(t).hasMatch() && t.compare(QLatin1String("id"), Qt::CaseInsensitive) != 0;
}

const QList<const store::Language*>& writingOrder() {
    using store::LanguageCode;
    static const QList<const store::Language*> order = {
        &store::language(LanguageCode::EN), &store::language(LanguageCode::DE),
        &store::language(LanguageCode::FR), &store::language(LanguageCode::HU),
        &store::language(LanguageCode::NL), &store::language(LanguageCode::PL)};
    return order;
}

QString tagOf(const store::Language& l) {
    return l.column().toLower();
}

// "en,,EN-GB,de" gives en and de: empty parts are skipped and a language named twice is kept once,
// at its first place. A part of blanks alone is not empty and throws, while "," leaves no parts
// and reaches the second error.
QList<const store::Language*> parseLanguageList(const QString& list) {
    QList<const store::Language*> out;
    for (const QString& part : list.split(u',', Qt::SkipEmptyParts)) {
        const store::Language* l = languageOfTag(part);
        if (!l)
            throw UsageError(QStringLiteral("'%1' in --languages is none of the dictionary's "
                                            "languages en, de, fr, hu, nl, pl")
                                 .arg(part.trimmed()));
        if (!out.contains(l))
            out << l;
    }
    if (out.isEmpty())
        throw UsageError(QStringLiteral("--languages names no language"));
    return out;
}

} // namespace tools::db
