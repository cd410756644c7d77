/*
 * Maps language tags, header cells and command-line lists onto the six dictionary languages. Both
 * lookups scan a small table and return the address of what store::language gives for the matching
 * code, so callers can compare languages by pointer. The two list parsers build on these lookups
 * and throw UsageError for an entry they cannot place, so a bad option ends in a message rather
 * than a skipped language.
 */
#include "tools/db/languagetags.h"

#include "tools/db/errors.h"

#include <QRegularExpression>

namespace tools::db {
namespace {

// Entries must be lower case, because languageOfTag compares them with a lower-cased subtag.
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

// Entries must be case-folded and in composed form (NFC), since languageOfName brings the cell to
// that form before comparing.
struct Name {
    const char* name; // UTF-8
    store::LanguageCode code;
};

// The six languages' names in English and in their own language.
const Name names[] = {
    {"english", store::LanguageCode::EN},   {"german", store::LanguageCode::DE},
    {"deutsch", store::LanguageCode::DE},   {"french", store::LanguageCode::FR},
    {"français", store::LanguageCode::FR},  {"francais", store::LanguageCode::FR},
    {"hungarian", store::LanguageCode::HU}, {"magyar", store::LanguageCode::HU},
    {"dutch", store::LanguageCode::NL},     {"nederlands", store::LanguageCode::NL},
    {"polish", store::LanguageCode::PL},    {"polski", store::LanguageCode::PL},
};

// Cuts at whichever separator comes first: "en-GB" is cut at 2 and gives "en", and "de_AT-x" is
// cut at the underscore and gives "de". Without a separator the whole text counts, trimmed and
// lower-cased.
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

const store::Language* languageOfName(const QString& cell, bool* conflict) {
    // Group 1 is a single word of letters, group 2 the optional tag in brackets. The Unicode
    // option lets the blanks include a no-break space, which spreadsheets often contain.
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*(\\p{L}+)\\s*(?:[(\\[]\\s*([A-Za-z]{2,3}(?:[-_][A-Za-z0-9]{2,8})*)"
                       "\\s*[)\\]])?\\s*$"),
        QRegularExpression::UseUnicodePropertiesOption);
    if (conflict)
        *conflict = false;
    // Composing first turns a c followed by a combining cedilla into one letter; left apart, the
    // mark is not a letter and "français" would fail the pattern.
    const QRegularExpressionMatch m = pattern.match(cell.normalized(QString::NormalizationForm_C));
    if (!m.hasMatch())
        return nullptr;
    const QString name = m.captured(1).toCaseFolded();
    for (const Name& n : names) {
        if (name != QString::fromUtf8(n.name))
            continue;
        const store::Language* l = &store::language(n.code);
        // A tag of a language outside the six conflicts as well: for "English (es)" the tag lookup
        // gives nullptr, which differs from English.
        if (m.hasCaptured(2) && languageOfTag(m.captured(2)) != l) {
            if (conflict)
                *conflict = true;
            return nullptr;
        }
        return l;
    }
    return nullptr;
}

bool looksLikeLanguageTag(const QString& text) {
    static const QRegularExpression tag(QStringLiteral("^[A-Za-z]{2,3}([-_][A-Za-z0-9]{2,8})*$"));
    const QString t = text.trimmed();
    // "id" fits the pattern of two letters but heads the column of concept numbers, so it is
    // excluded in any letter case.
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

QList<const store::Language*> parseLanguageList(const QString& list) {
    QList<const store::Language*> out;
    // Empty parts are skipped and repeats collapse to the first mention: "en,,de,EN-GB" gives en,
    // de.
    for (const QString& part : list.split(u',', Qt::SkipEmptyParts)) {
        const store::Language* l = languageOfTag(part);
        if (!l)
            throw UsageError(QStringLiteral("'%1' in --languages is none of the dictionary's "
                                            "languages en, de, fr, hu, nl, pl")
                                 .arg(part.trimmed()));
        if (!out.contains(l))
            out << l;
    }
    // Reached for an empty list or one of commas only.
    if (out.isEmpty())
        throw UsageError(QStringLiteral("--languages names no language"));
    return out;
}

QStringList parseColumnList(const QString& list) {
    QStringList out;
    // Empty parts are kept here, unlike in parseLanguageList, because an entry's position says
    // which column it describes. An empty entry then fails the check below, so "id,,en" throws; a
    // column to leave out needs "-".
    for (const QString& part : list.split(u',')) {
        const QString column = part.trimmed();
        if (column.compare(QLatin1String("id"), Qt::CaseInsensitive) != 0 &&
            column != QLatin1String("-") && !languageOfTag(column) && !languageOfName(column))
            throw UsageError(QStringLiteral("'%1' in --columns is none of id, - (a column left "
                                            "out) and the languages en, de, fr, hu, nl, pl")
                                 .arg(column));
        // The entry is stored as text, trimmed but not resolved to a language, so whoever uses the
        // list has to look it up again.
        out << column;
    }
    return out;
}

} // namespace tools::db
