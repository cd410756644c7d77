#pragma once

#include <QString>

namespace store {

/// The folder where the word indexes of large dictionaries are saved between runs, so that a
/// second start on the same unchanged file has its languages at once:
/// `$XDG_CACHE_HOME/lexandor`, else `~/.cache/lexandor`; empty when saving is switched off
/// (environment `LEXANDOR_INDEX_CACHE=off`). Never beside or inside the dictionary.
QString savedIndexFolder();

/// Removes every saved index (the next start reads its languages afresh); the number removed.
int clearSavedIndexes();

} // namespace store
