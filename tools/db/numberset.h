#pragma once

#include <cstdint>
#include <memory>
#include <unordered_set>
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

} // namespace tools::db
