#pragma once

#include <QString>
#include <QStringView>

#include <vector>

namespace terms {

/// One word of a text: where it stands (UTF-16 offsets) and its folded form.
struct Token {
    qsizetype start = 0, end = 0;
    QString folded; ///< case-folded as the store's search folds, format characters left out
    QString plain;  ///< the word as written, format characters left out (what a stemmer reads)
};

/// The words of `text`: runs of letters, combining marks and digits, cut where the script
/// changes (Latin next to Cyrillic or Han is two words). Format characters (RTL and LTR marks,
/// soft hyphens, joiners) inside a run belong to it but are left out of its forms.
std::vector<Token> tokenize(QStringView text);

/// `text` case-folded per character, as the store's search compares words (QChar's simple
/// folding of each code point), format characters left out.
QString folded(QStringView text);

/// What stands between two words, as terms compare it: each run of white space one space,
/// format characters left out, everything else folded.
QString separatorForm(QStringView between);

/// Whether `text` holds a character no text of a dictionary may hold (NUL).
bool holdsNul(QStringView text);

} // namespace terms
