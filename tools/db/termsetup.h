#pragma once

#include "store/connection.h"
#include "store/language.h"
#include "terms/stemmer.h"
#include "terms/termmatcher.h"
#include "tools/db/cli.h"

#include <QString>

#include <memory>

namespace tools::db {

/// One language's dictionary words ready for finding in texts, with the language's stemmer
/// (none when stems are not wanted or its Hunspell dictionary is not installed).
struct LanguageTerms {
    const store::Language* language = nullptr;
    std::unique_ptr<terms::Stemmer> stemmer;
    terms::TermMatcher matcher;
};

/// Reads `language`'s words from the dictionary and makes their matcher, with stems when
/// `stems` and the language's Hunspell dictionary is there; when it is not, says so on standard
/// error (once per language and run), `command` naming who speaks. Throws store::Error.
std::unique_ptr<LanguageTerms> loadTerms(store::Connection& connection,
                                         const store::Language& language, bool stems,
                                         const QString& command);

/// The stemmer of `language` when stems are wanted, saying once on standard error when there
/// is none.
std::unique_ptr<terms::Stemmer> stemmerFor(const store::Language& language, bool stems,
                                           const QString& command);

/// The language an option names; fails the command line (`--option 'x' is none of ...`) for
/// another.
const store::Language* languageOption(const CommandLine& cl, const QString& value,
                                      const QString& option);

} // namespace tools::db
