/*
 * Reduces words to 64-bit hashes and answers lookups from those, keeping no word text. Loading
 * fills one vector with concept-and-word keys and another with word keys paired with concept
 * numbers, then sorts both, since lookups bisect them. A lookup by word takes its candidates from
 * the pairs and confirms each against the concept-and-word keys.
 */
#include "tools/db/existingwords.h"

#include "store/accents.h"

#include <QHash>

#include <algorithm>
#include <functional>

namespace tools::db {
namespace {

std::uint64_t mix(std::uint64_t x) { // a 64-bit finaliser (splitmix64)
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// A word of a language in a concept, and a word of a language in any concept: hashed by two
// functions that have nothing to do with each other.
std::uint64_t presentKey(std::int64_t number, const store::Language& l, std::string_view folded) {
    // Concept 5 with language code 2 mixes 42; codes 0 to 7 keep one concept's values apart from
    // the next one's.
    return std::hash<std::string_view>{}(folded) ^
           mix(static_cast<std::uint64_t>(number) * 8 + static_cast<std::uint64_t>(l.code));
}

std::uint64_t indexKey(const store::Language& l, std::string_view folded) {
    return mix(qHashBits(folded.data(), folded.size(), 0x5eed) +
               static_cast<std::uint64_t>(l.code));
}

} // namespace

void ExistingWords::load(store::ConceptReader& reader) {
    store::ConceptWords c;
    while (reader.next(c))
        for (const store::Language& l : store::languages())
            for (const QString& w : c.words[static_cast<std::size_t>(l.code)]) {
                const std::string folded = store::caseFolded(w.toStdString());
                m_present.push_back(presentKey(c.number, l, folded));
                if (isMergeLanguage(l))
                    m_index.emplace_back(indexKey(l, folded), c.number);
            }
    std::sort(m_present.begin(), m_present.end());
    std::sort(m_index.begin(), m_index.end());
    // Two words of a concept that fold alike give equal pairs, which sorting has made adjacent;
    // repeats in m_present do not disturb a binary search.
    m_index.erase(std::unique(m_index.begin(), m_index.end()), m_index.end());
}

void ExistingWords::add(std::int64_t number, const store::Language& l, std::string_view folded) {
    m_presentAdded.insert(presentKey(number, l, folded));
    if (isMergeLanguage(l) && !has(number, l, folded))
        m_indexAdded.emplace(indexKey(l, folded), number);
}

void ExistingWords::conceptsOf(const store::Language& l, std::string_view folded,
                               std::vector<std::int64_t>& out) const {
    const std::uint64_t key = indexKey(l, folded);
    // No number sorts before INT64_MIN, so this lands on the first pair with the key.
    const auto first = std::lower_bound(m_index.begin(), m_index.end(),
                                        std::pair<std::uint64_t, std::int64_t>(key, INT64_MIN));
    const auto add = [&](std::int64_t number) {
        // The whole of `out` is searched, so numbers the caller already had there are not appended
        // again.
        if (has(number, l, folded) && std::find(out.begin(), out.end(), number) == out.end())
            out.push_back(number);
    };
    for (auto it = first; it != m_index.end() && it->first == key; ++it)
        add(it->second);
    const auto [from, to] = m_indexAdded.equal_range(key);
    for (auto it = from; it != to; ++it)
        add(it->second);
}

bool ExistingWords::has(std::int64_t number, const store::Language& l,
                        std::string_view folded) const {
    const std::uint64_t key = presentKey(number, l, folded);
    // A miss is certain, as equal words give equal keys; a hit can be a collision.
    return std::binary_search(m_present.begin(), m_present.end(), key) ||
           m_presentAdded.count(key) > 0;
}

} // namespace tools::db
