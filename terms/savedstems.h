#pragma once

#include "store/language.h"
#include "terms/stemmer.h"
#include "terms/termmatcher.h"

#include <QString>

namespace terms {

/// Builds `matcher` with the stems of its terms' words (none without `stemmer`): those saved in
/// an earlier run taken from the user's cache, the others worked out (on several threads) and the
/// whole saved again. The saved stems are a fact of each word and the Hunspell dictionary, not of
/// any dictionary of Lexandor, so they hold whatever the dictionary: a file per language in the
/// folder `stems` of the saved indexes' folder (store::savedIndexFolder(); none when saving is
/// switched off), mode 0700 and its files 0600, read only when it and they are the user's own,
/// of the same Hunspell files, whole and unchanged (a checksum of every byte); otherwise the file
/// is replaced. The stemmer forgets what it remembered once the matcher is built.
void buildWithSavedStems(TermMatcher& matcher, Stemmer* stemmer);

/// The file the stems of `language` are saved in; empty when saving is switched off.
QString savedStemsFile(store::LanguageCode language);

/// Removes every file of saved stems; how many.
int clearSavedStems();

} // namespace terms
