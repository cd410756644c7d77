/*
 * Decides, for an updating import, which rows of each concept stay. load fingerprints the
 * dictionary's concepts and notes the highest rowids, written adds up the same kind of fingerprint
 * for incoming words, and finish compares the two and removes either the old or the new rows. The
 * order is load, then written for each word, then finish, because the noted rowids are what
 * separates old rows from new.
 */
#include "tools/db/sourceupdate.h"

#include <algorithm>
#include <functional>

namespace tools::db {
namespace {

// Spreads the bits, so that sums of shares from different word sets are unlikely to agree.
std::uint64_t mix(std::uint64_t x) { // splitmix64's finaliser
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// One word's share of a concept's fingerprint: a sum of these, so that the order in which the
// words come does not matter.
std::uint64_t share(const store::Language& l, std::string_view utf8) {
    // The language code goes in before mixing, so the same spelling in two languages gives
    // different shares. std::hash is only consistent within one run, so fingerprints must not be
    // stored.
    return mix(std::hash<std::string_view>{}(utf8) + static_cast<std::uint64_t>(l.code));
}

} // namespace

void SourceUpdate::load(store::ConceptReader& reader, store::BulkWriter& writer) {
    store::ConceptWords c;
    while (reader.next(c)) {
        std::uint64_t sum = 0;
        bool any = false;
        for (const store::Language& l : store::languages()) {
            if (!imported(l))
                continue;
            for (const QString& w : c.words[static_cast<std::size_t>(l.code)]) {
                sum += share(l, w.toStdString());
                any = true;
            }
        }
        // A concept with words only in languages not imported is left out, so exists says false
        // for it and finish counts it as added.
        if (any)
            m_existing.emplace_back(c.number, sum);
    }
    // The binary searches in exists and finish need this order.
    std::sort(m_existing.begin(), m_existing.end());
    m_before = writer.highestRowids();
}

bool SourceUpdate::exists(std::int64_t number) const {
    // With 0 as its second part, the pair sorts no later than any entry of that number, so the
    // search lands on it if there is one.
    const auto it = std::lower_bound(m_existing.begin(), m_existing.end(),
                                     std::pair<std::int64_t, std::uint64_t>(number, 0));
    return it != m_existing.end() && it->first == number;
}

void SourceUpdate::written(std::int64_t number, const store::Language& l, std::string_view utf8) {
    // Sums are compared, so a word passed twice for one concept counts twice and makes it look
    // changed.
    if (number > 0)
        m_written[number] += share(l, utf8);
}

std::vector<std::int64_t> SourceUpdate::carried() const {
    std::vector<std::int64_t> out;
    for (const auto& [number, sum] : m_written)
        out.push_back(number);
    return out;
}

SourceUpdate::Counts SourceUpdate::finish(store::BulkWriter& writer) {
    Counts counts;
    std::vector<std::int64_t> unchanged, replaced;
    for (const auto& [number, sum] : m_written) {
        const auto it = std::lower_bound(m_existing.begin(), m_existing.end(),
                                         std::pair<std::int64_t, std::uint64_t>(number, 0));
        if (it == m_existing.end() || it->first != number)
            ++counts.added;
        else if (it->second == sum)
            unchanged.push_back(number);
        else
            replaced.push_back(number);
    }
    std::vector<std::int64_t> pruned;
    if (m_prune)
        for (const auto& [number, sum] : m_existing)
            if (!m_written.count(number))
                pruned.push_back(number);
    counts.unchanged = static_cast<qint64>(unchanged.size());
    counts.replaced = static_cast<qint64>(replaced.size());
    counts.removed = static_cast<qint64>(pruned.size());
    std::sort(unchanged.begin(), unchanged.end());
    // Pruned concepts have no new rows, so removing their old rows along with those of the
    // replaced ones leaves them without words. The counts are taken before this merge.
    replaced.insert(replaced.end(), pruned.begin(), pruned.end());
    std::sort(replaced.begin(), replaced.end());
    for (const store::Language& l : store::languages()) {
        if (!imported(l))
            continue;
        const std::int64_t before = m_before[static_cast<std::size_t>(l.code)];
        // A concept written as it was keeps its rows (and their rowids): the new ones go.
        counts.laterRemoved[static_cast<std::size_t>(l.code)] =
            writer.removeWords(l, unchanged, before, true);
        writer.removeWords(l, replaced, before, false);
    }
    return counts;
}

} // namespace tools::db
