#pragma once

#include <QString>

namespace controls {

/// The most characters of one value a control shows. Qt lays a text out in one piece, and a
/// word of hundreds of millions of characters overflows that; so cells, tooltips and edits show
/// at most this much (as much as the store takes for a word, so a word saved here shows whole).
constexpr qsizetype ShownLength = 4000;

/// `text` as a cell or tooltip shows it: whole when it fits, else its beginning and "…".
QString shownText(const QString& text);
/// `text` as an edit holds it: whole when it fits, else its beginning (a search for it still
/// finds the word).
QString shownBeginning(const QString& text);

} // namespace controls
