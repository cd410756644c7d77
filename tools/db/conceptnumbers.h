#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace tools::db {

/// A set of concept numbers: those of 1 to 2^31 - 1 as a bitmap in pages of 4096 numbers, each
/// page made when a number first falls in it, others (which no dictionary holds, but a source
/// may give) in a hash set. Concept numbers lie close together, so a set of millions takes a
/// few hundred kilobytes, and never more than 256 MiB however many there are.
class NumberSet final {
public:
    /// Adds `n`; whether it was not in the set yet.
    bool insert(std::int64_t n);
    bool empty() const { return m_count == 0; }

private:
    static constexpr std::int64_t PageNumbers = 4096;
    static constexpr std::size_t PageWords = PageNumbers / 64;
    std::vector<std::unique_ptr<std::uint64_t[]>> m_pages;
    std::unordered_set<std::int64_t> m_others;
    std::int64_t m_count = 0;
};

/// Source concept numbers and the numbers given them: those of 1 to 2^31 - 1 in a table of
/// 32-bit pairs (open addressing, at most three quarters full: about 11 bytes a number), others
/// in a hash map.
class NumberMap final {
public:
    /// The number given to `source`, or 0 when none is.
    std::int64_t find(std::int64_t source) const;
    /// Records `given` (1 to 2^31 - 1) for a `source` not recorded yet.
    void insert(std::int64_t source, std::int64_t given);

private:
    std::size_t slotOf(std::uint32_t key) const;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_slots; // key 0: empty
    std::size_t m_used = 0;
    std::unordered_map<std::int64_t, std::int64_t> m_others;
};

} // namespace tools::db
