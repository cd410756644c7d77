/*
 * Puts together what a search for dictionary words in a text needs: the language's stemmer, then a
 * matcher filled with its words and built against that stemmer. A language whose stemmer cannot be
 * opened still gets a matcher, and one message tells so. The language value of a command-line
 * option is resolved here too.
 */
#include "tools/db/termsetup.h"

#include "terms/dictionaryterms.h"
#include "terms/savedstems.h"
#include "tools/db/languagetags.h"

#include <QSet>

#include <cstdio>

namespace tools::db {

std::unique_ptr<terms::Stemmer> stemmerFor(const store::Language& language, bool stems,
                                           const QString& command) {
    if (!stems)
        return nullptr;
    QString why;
    std::unique_ptr<terms::Stemmer> stemmer = terms::Stemmer::open(language.code, &why);
    static QSet<QString> told;
    if (!stemmer && !told.contains(language.column())) {
        told.insert(language.column());
        std::fprintf(stderr, "lexandor-db %s: %s: exact matches only in %s\n", qPrintable(command),
                     qPrintable(why), qPrintable(language.name()));
    }
    return stemmer;
}

std::unique_ptr<LanguageTerms> loadTerms(store::Connection& connection,
                                         const store::Language& language, bool stems,
                                         const QString& command) {
    auto out = std::make_unique<LanguageTerms>();
    // Only the address is kept, so the caller's language must outlive the result.
    out->language = &language;
    // The stemmer may be null from here on. The words must be in the matcher before it is built.
    out->stemmer = stemmerFor(language, stems, command);
    terms::addDictionaryWords(out->matcher, connection, language);
    terms::buildWithSavedStems(out->matcher, out->stemmer.get());
    return out;
}

const store::Language* languageOption(const CommandLine& cl, const QString& value,
                                      const QString& option) {
    const store::Language* l = languageOfTag(value);
    if (!l)
        cl.fail(QStringLiteral("--%1 '%2' is none of the languages en, de, fr, hu, nl, pl")
                    .arg(option, value));
    return l;
}

} // namespace tools::db
