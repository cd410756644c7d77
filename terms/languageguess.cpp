/*
 * Guesses the language of a text from small fixed clues, without a dictionary. languageScores()
 * cuts the text into tokens and adds up points per language; likeliestLanguage() turns the six
 * numbers into one language or none. They are tied together by position alone: the same index must
 * mean the same language in the clue table, in the score array and in store::languages().
 */
#include "terms/languageguess.h"

#include "terms/tokens.h"

#include <QSet>

namespace terms {
namespace {

// Both texts are UTF-8 and are compared with folded tokens, so an entry must be folded too or it
// would not match; empty letters add no points.
struct Clues {
    store::LanguageCode code;
    const char* words;   // folded, spaced
    const char* letters; // folded
};

// Words that are frequent in one language and rare in the others' EU texts; a word common to
// two ("de", "en", "is") counts for both.
const Clues clues[] = {
    {store::LanguageCode::EN,
     "the of and to in is for on that by with be are as this from which at or an it not shall "
     "has have its their been were was",
     ""},
    {store::LanguageCode::FR,
     "le la les des du et est une un pour dans que qui sur par au aux pas ce sont être été ou "
     "avec leur cette ces",
     "çèêàùâîôûëïœ"},
    {store::LanguageCode::DE,
     "der die das und ist nicht des den dem ein eine einer eines mit von zu für auf im sich auch "
     "werden wird sind oder bei nach über",
     "ß"},
    {store::LanguageCode::HU,
     "a az és hogy nem is egy meg van volt már csak mint kell vagy ez azt el de szerint által "
     "pedig valamint illetve",
     "őű"},
    {store::LanguageCode::NL,
     "de het een en van is dat op te voor met zijn niet aan bij door ook worden wordt deze die "
     "naar om",
     ""},
    {store::LanguageCode::PL,
     "i w z na się nie do że jest to o jak po przez oraz dla od który które są jego jej ich "
     "lub przy",
     "łąęśźżćń"},
};

} // namespace

std::array<int, 6> languageScores(QStringView text) {
    // Built on the first call and kept, so later calls only look words up.
    static const auto sets = [] {
        std::array<QSet<QString>, 6> s;
        for (std::size_t l = 0; l < 6; ++l)
            for (const QString& w : QString::fromUtf8(clues[l].words).split(u' '))
                s[l].insert(w);
        return s;
    }();
    std::array<int, 6> scores{};
    for (const Token& t : tokenize(text)) {
        for (std::size_t l = 0; l < 6; ++l) {
            // Word and letter points add up: "że" gives Polish 2 as a listed word and 1 for its ż,
            // 3 in all.
            if (sets[l].contains(t.folded))
                scores[l] += 2;
            for (const QChar c : QString::fromUtf8(clues[l].letters))
                scores[l] += static_cast<int>(t.folded.count(c));
            // The Dutch clue is a pair of letters, which the single-character loop above cannot
            // count; "zijn" thus scores 2 + 1.
            if (clues[l].code == store::LanguageCode::NL)
                scores[l] += static_cast<int>(t.folded.count(QLatin1String("ij")));
        }
    }
    // The catalogue's order is EN, FR, DE, HU, NL, PL, as the clues are.
    return scores;
}

const store::Language* likeliestLanguage(const std::array<int, 6>& scores) {
    std::size_t best = 0;
    bool shared = false;
    for (std::size_t l = 1; l < scores.size(); ++l) {
        if (scores[l] > scores[best]) {
            best = l;
            // A higher score ends an earlier tie: with 4, 4, 0, 6, 0, 0 the tie at 4 is dropped
            // and the fourth language wins.
            shared = false;
        } else if (scores[l] == scores[best]) {
            shared = true;
        }
    }
    if (scores[best] <= 0 || shared)
        return nullptr;
    return &store::languages().at(best);
}

} // namespace terms
