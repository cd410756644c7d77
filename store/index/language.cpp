/*
 * Keeps the language rows in one static array, reached by enum value as an index or by a linear
 * search on the code text.
 */
#include "store/index/language.h"

namespace store {

const std::array<Language, 6>& languages() {
    // Rows must follow the order of LanguageCode: language() uses PL, value 5, directly as index
    // 5.
    static const std::array<Language, 6> catalogue{{
        {LanguageCode::EN, "EN", "engl", "English", 0, "en"},
        {LanguageCode::FR, "FR", "fren", "French", 0, "fr"},
        {LanguageCode::DE, "DE", "germ", "German", 0, "de"},
        {LanguageCode::HU, "HU", "hung", "Hungarian", 0, "hu"},
        {LanguageCode::NL, "NL", "neth", "Dutch", 0, "nl"},
        {LanguageCode::PL, "PL", "pols", "Polish", 238, "pl"},
    }};
    return catalogue;
}

const Language& language(LanguageCode code) {
    return languages()[static_cast<std::size_t>(code)];
}

const Language* findLanguage(const QString& codeText) {
    for (const Language& l : languages())
        if (codeText.compare(QLatin1String(l.codeText), Qt::CaseInsensitive) == 0)
            return &l;
    return nullptr;
}

} // namespace store
