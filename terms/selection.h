#pragma once

#include "store/connection.h"
#include "store/language.h"
#include "terms/stemmer.h"
#include "terms/termmatcher.h"

#include <QString>

namespace terms {

/// Adds to `matcher` the dictionary words of `language` that may occur in `text`: those that
/// begin with a word of the text or, with `stemmer`, one of its stems (through the store's word
/// list, not a read of the whole language); a form that begins more than a few thousand words
/// brings those that equal it and those that go on with the text's next word. At most
/// `mostWords` of the text's words are asked about (-1: all). Throws store::Error.
void addWordsOfText(TermMatcher& matcher, store::Connection& connection,
                    const store::Language& language, QStringView text, Stemmer* stemmer,
                    int mostWords = -1);

/// The longest dictionary word of `language` found in `text` (as TermMatcher finds it: the most
/// words, then the most characters, the first of those; inflected forms too), for looking up a
/// selected sentence; empty when the text holds fewer than two words or no dictionary word.
/// Reads only the words addWordsOfText() reads. Throws store::Error.
QString longestTermIn(store::Connection& connection, const store::Language& language,
                      const QString& text);

} // namespace terms
