/*
 * Picks search texts by cutting random pieces out of sample words and counting how many of those
 * words each piece matches after case folding. For each combination of mode, length and accent it
 * gathers up to 150 distinct candidates and keeps the most and the least matching one. One
 * generator state runs through all combinations, so an extra draw anywhere changes the texts
 * chosen after it.
 */
#include "bench/texts.h"

#include <algorithm>

namespace bench {
namespace {

bool isAscii(const QString& s) {
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 128; });
}

} // namespace

// The sample must hold at least one word, because its size is the divisor in the random draw.
std::vector<SearchText> chooseTexts(const QStringList& sample, std::uint64_t seed) {
    QStringList folded;
    for (const QString& w : sample)
        folded << w.toCaseFolded();
    std::vector<SearchText> out;
    std::uint64_t state = seed;
    auto random = [&](int n) {
        // The result comes from the upper bits, as the low bits of such a generator repeat after
        // short periods.
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<int>((state >> 33) % static_cast<std::uint64_t>(n));
    };
    for (bool compound : {false, true})
        for (int length : TextLengths)
            for (bool accented : {false, true}) {
                // Candidates cut from random words; then the most and the least matching.
                QStringList candidates;
                // The limit on tries ends the search where fewer than 150 different texts exist,
                // as with single letters.
                for (int tries = 0; tries < 20000 && candidates.size() < 150; ++tries) {
                    const QString& w = sample.at(random(static_cast<int>(sample.size())));
                    if (w.size() < length)
                        continue;
                    // A word of 7 characters and a length of 5 allow the starts 0 to 2, hence
                    // random(3).
                    const int from = compound ? random(static_cast<int>(w.size()) - length + 1) : 0;
                    const QString t = w.mid(from, length);
                    if (t.startsWith(u' ') || t.endsWith(u' ') || isAscii(t) == accented)
                        continue;
                    if (!candidates.contains(t))
                        candidates << t;
                }
                if (candidates.isEmpty())
                    continue;
                int best = -1, least = -1;
                qsizetype bestCount = -1, leastCount = 0;
                for (int i = 0; i < candidates.size(); ++i) {
                    const QString f = candidates.at(i).toCaseFolded();
                    qsizetype count = 0;
                    for (const QString& w : folded)
                        count += compound ? w.contains(f) : w.startsWith(f);
                    if (count > bestCount) {
                        bestCount = count;
                        best = i;
                    }
                    if (least < 0 || count < leastCount) {
                        leastCount = count;
                        least = i;
                    }
                }
                out.push_back(SearchText{candidates.at(best), compound, true, accented});
                // With one candidate, or when all match equally often, both indexes are the first
                // one and the text is listed once, as common.
                if (least != best)
                    out.push_back(SearchText{candidates.at(least), compound, false, accented});
            }
    return out;
}

} // namespace bench
