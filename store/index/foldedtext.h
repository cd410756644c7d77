#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace store::detail {

/// Appends the case-folded form of UTF-8 `text` to `out`, as UTF-8: each character folded on its
/// own (simple folding, so "_" still stands for one character), exactly as the store's LIKE
/// folds (unicodetext.cpp), straight from the UTF-8; ill-formed bytes read as U+FFFD, as
/// QString::fromUtf8 reads them.
void appendFolded(std::string& out, std::string_view utf8);

/// UTF-8 from the dictionary as text: the one decoding every read of a word uses (the word
/// lists, the translations read in SQL, the export), so a word that is not well-formed reads the
/// same everywhere, a U+FFFD for each byte that is not part of a whole character (as
/// QString::fromUtf8 reads it).
inline QString textOfUtf8(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

/// Whether `utf8` is well-formed UTF-8 (no stray, overlong or surrogate sequences).
bool wellFormedUtf8(std::string_view utf8);

/// The case-folded UTF-8 form of `text`.
std::string foldedUtf8(std::string_view utf8);

/// LIKE on folded UTF-8 texts: "%" any run of characters, "_" one character, everything else
/// itself. Both arguments must be well-formed UTF-8 (appendFolded's output always is).
bool likeFoldedUtf8(std::string_view pattern, std::string_view text);

} // namespace store::detail
