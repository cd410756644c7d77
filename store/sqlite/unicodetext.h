#pragma once

#include <QString>

struct sqlite3;

namespace store::detail {

/// Registers the program's text functions on an open SQLite handle:
/// - `lexorder_xx` (xx = en, fr, de, hu, nl, pl): orders words the way a reader of that language
///   expects (ICU), letter case deciding only between otherwise equal words;
/// - `lexnocase_xx`: equality and comparison that ignore letter case, accents counting;
/// - `like(pattern, text[, escape])`: LIKE with "%" and "_" that ignores letter case for every
///   letter, not only ASCII;
/// - `lexunaccent(text)`: the text without accents and case-folded (accents.h).
/// They belong to this connection only: nothing stored in the file refers to them.
/// Throws Error when the handle refuses them.
void registerTextFunctions(sqlite3* handle);

/// Case-insensitive LIKE as the store's LIKE works: "%" any run, "_" one character,
/// `escape` (when not null) makes the next character literal.
bool likeMatch(const QString& pattern, const QString& text, QChar escape = QChar());

} // namespace store::detail
