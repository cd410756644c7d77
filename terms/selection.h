#pragma once

#include "store/connection.h"
#include "store/language.h"

#include <QString>

namespace terms {

/// The longest dictionary word of `language` found in `text` (as TermMatcher finds it: the most
/// words, then the most characters, the first of those; inflected forms too), for looking up a
/// selected sentence; empty when the text holds fewer than two words or no dictionary word.
/// Reads only the words that begin with a word of the text or with one of its stems (through
/// the store's word list), not the whole language; a form that begins more than a few thousand
/// words brings those that equal it and those that go on with the text's next word. Throws
/// store::Error.
QString longestTermIn(store::Connection& connection, const store::Language& language,
                      const QString& text);

} // namespace terms
