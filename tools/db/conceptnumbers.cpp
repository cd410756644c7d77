/*
 * Stores concept numbers compactly when fits() accepts them and in standard hash containers when
 * it does not. The set marks one bit a number in pages made on demand; the map probes a flat table
 * through slotOf(), which insert() also uses to move the entries when the table grows.
 */
#include "tools/db/conceptnumbers.h"

#include <algorithm>
#include <limits>

namespace tools::db {
namespace {

bool fits(std::int64_t n) {
    return n >= 1 && n <= std::numeric_limits<std::int32_t>::max();
}

} // namespace

bool NumberSet::insert(std::int64_t n) {
    if (!fits(n)) {
        const bool added = m_others.insert(n).second;
        m_count += added;
        return added;
    }
    // 5000 falls in page 1 at offset 904, so word 14, bit 8. Taking n % 64 directly gives the same
    // bit, as 4096 is a multiple of 64.
    const auto page = static_cast<std::size_t>(n / PageNumbers);
    if (page >= m_pages.size())
        m_pages.resize(page + 1);
    if (!m_pages[page])
        m_pages[page] = std::make_unique<std::uint64_t[]>(PageWords); // zeroed
    std::uint64_t& word = m_pages[page][static_cast<std::size_t>(n % PageNumbers) / 64];
    const std::uint64_t bit = std::uint64_t{1} << (n % 64);
    if (word & bit)
        return false;
    word |= bit;
    ++m_count;
    return true;
}

// The mask needs a power-of-two size, and the loop ends only because insert() keeps some slots
// empty.
std::size_t NumberMap::slotOf(std::uint32_t key) const {
    const std::size_t mask = m_slots.size() - 1;
    std::size_t i = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> 32) & mask;
    while (m_slots[i].first != 0 && m_slots[i].first != key)
        i = (i + 1) & mask;
    return i;
}

std::int64_t NumberMap::find(std::int64_t source) const {
    // A fitting source whose given number did not fit is in m_others, so a miss here goes on to
    // look there.
    if (fits(source) && !m_slots.empty())
        if (const std::uint32_t given = m_slots[slotOf(static_cast<std::uint32_t>(source))].second)
            return given;
    const auto it = m_others.find(source);
    return it == m_others.end() ? 0 : it->second;
}

void NumberMap::insert(std::int64_t source, std::int64_t given) {
    if (!fits(source) || !fits(given)) {
        m_others.emplace(source, given);
        return;
    }
    // Starts at 1024 slots, then doubles: the 769th entry takes it to 2048.
    if (4 * (m_used + 1) > 3 * m_slots.size()) {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> old(
            std::max<std::size_t>(1024, 2 * m_slots.size()));
        old.swap(m_slots);
        for (const auto& slot : old)
            if (slot.first != 0)
                m_slots[slotOf(slot.first)] = slot;
    }
    m_slots[slotOf(static_cast<std::uint32_t>(source))] = {static_cast<std::uint32_t>(source),
                                                           static_cast<std::uint32_t>(given)};
    ++m_used;
}

} // namespace tools::db
