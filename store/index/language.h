#pragma once

#include <QString>
#include <array>

namespace store {

/// The six languages of the dictionary, in catalogue order.
enum class LanguageCode { EN, FR, DE, HU, NL, PL };

/// One row of the fixed language catalogue.
struct Language {
    LanguageCode code;
    const char* codeText;    ///< "EN" ...; also the name of the word column
    const char* table;       ///< word table: "engl", "fren", ...
    const char* displayName; ///< "English", ...
    int gridCharset;    ///< font character set of the main window's lists: 238 for Polish, else 0
    const char* locale; ///< ICU locale whose collation orders the words

    QString column() const { return QString::fromLatin1(codeText); }
    QString tableName() const { return QString::fromLatin1(table); }
    QString name() const { return QString::fromLatin1(displayName); }
};

/// The catalogue: EN, FR, DE, HU, NL, PL.
const std::array<Language, 6>& languages();

/// The catalogue row of a code.
const Language& language(LanguageCode code);

/// Looks a language up by its code text, ignoring case ("en", "Pl"); nullptr when there is none.
const Language* findLanguage(const QString& codeText);

} // namespace store
