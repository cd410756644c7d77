#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace bench {

/// A text typed into the search box, and what kind of text it is.
struct SearchText {
    QString text;
    bool compound = false; ///< searched anywhere in words, else at their beginning
    bool common = false;   ///< one of the texts that match most words, else one that matches few
    bool accented = false; ///< holds a letter beyond ASCII
};

/// Texts of 1, 2, 3, 5 and 10 characters cut from the language's own words, for each mode: the
/// most common and a rare one, without and with the language's own letters; chosen by how many
/// words of `sample` they match. Deterministic for a seed.
std::vector<SearchText> chooseTexts(const QStringList& sample, std::uint64_t seed);

/// The lengths the texts are chosen for.
inline constexpr int TextLengths[] = {1, 2, 3, 5, 10};

} // namespace bench
