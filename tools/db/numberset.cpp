/*
 * Adds numbers to a set held as a paged bitmap, with a hash set for those outside the bitmap's
 * range; both feed one count.
 */
#include "tools/db/numberset.h"

#include <limits>

namespace tools::db {

bool NumberSet::insert(std::int64_t n) {
    if (n < 1 || n > std::numeric_limits<std::int32_t>::max()) {
        const bool added = m_others.insert(n).second;
        m_count += added;
        return added;
    }
    const auto page = static_cast<std::size_t>(n / PageNumbers);
    if (page >= m_pages.size())
        m_pages.resize(page + 1);
    if (!m_pages[page])
        m_pages[page] = std::make_unique<std::uint64_t[]>(PageWords); // zeroed
    // For 5000 this is page 1, word 14 (904 / 64) and bit 8.
    std::uint64_t& word = m_pages[page][static_cast<std::size_t>(n % PageNumbers) / 64];
    const std::uint64_t bit = std::uint64_t{1} << (n % 64);
    if (word & bit)
        return false;
    word |= bit;
    ++m_count;
    return true;
}

} // namespace tools::db
