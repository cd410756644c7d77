#pragma once

#include "store/language.h"

#include <QStringView>

#include <array>

namespace terms {

/// How much a text looks like each language (catalogue order): two points for each of its words
/// that is among the language's commonest short words (articles, prepositions, conjunctions),
/// one for each letter only that language of the six writes (ő, ű: Hungarian; ł, ą, ę, ś, ź, ż,
/// ć, ń: Polish; ß: German; ç, è, ê, à, ù, â, î, ô, û, ë, ï, œ: French, ij: Dutch).
std::array<int, 6> languageScores(QStringView text);

/// The language of the highest score, nullptr when no score is above zero or the highest is
/// shared.
const store::Language* likeliestLanguage(const std::array<int, 6>& scores);

} // namespace terms
