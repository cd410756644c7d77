#pragma once

#include "store/connection.h"
#include "store/language.h"
#include "terms/termmatcher.h"

namespace terms {

/// Adds every word of `language` in the dictionary `connection` is aimed at, with its concept,
/// to `matcher` (read through the store's word list, from its index of the language). Throws
/// store::Error.
void addDictionaryWords(TermMatcher& matcher, store::Connection& connection,
                        const store::Language& language);

} // namespace terms
