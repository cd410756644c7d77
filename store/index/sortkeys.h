#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct UCollator;

namespace store::detail {

class PrimaryWeights;

/// ICU sort keys of words in one language, at the strength the lists order by (tertiary), and
/// the heads of them that a build orders most words by.
class SortKeys final {
public:
    SortKeys() = default;
    ~SortKeys();
    SortKeys(SortKeys&& other) noexcept;
    SortKeys& operator=(SortKeys&&) = delete;
    SortKeys(const SortKeys&) = delete;
    SortKeys& operator=(const SortKeys&) = delete;

    /// Whether open() waits for the locale's table of primary weights to be made (worth it
    /// before many heads) or takes it only if it has been made.
    enum class Table { IfMade, Wait };

    /// Opens the collator of an ICU locale ("hu"), and its table of primary weights as `table`
    /// says (PrimaryWeights::of). Throws std::runtime_error when ICU has no such collator.
    void open(const char* locale, Table table = Table::IfMade);

    /// The collation's comparison of two UTF-8 words (-1, 0, 1), from their keys.
    int compare(std::string_view a, std::string_view b);

    /// The first twelve bytes of the primary level of a word's sort key as two big-endian
    /// numbers (padded with zeros, which no weight holds): most words are ordered by these alone;
    /// of two words with unequal heads, the smaller head is the earlier word. Words of equal heads
    /// are for the collation to order. Written from the table of primary weights where it can
    /// be, else by ICU, read straight from the UTF-8 and only as far as needed.
    std::pair<std::uint64_t, std::uint32_t> head(std::string_view utf8);

private:
    std::string keyOf(std::string_view utf8);
    // Generates the incremental key of `utf8` into `out`, at most `limit` bytes; its length.
    std::size_t part(std::string_view utf8, std::uint8_t* out, std::size_t limit);
    std::size_t write(std::string_view utf8, std::string& out);
    int32_t toUtf16(std::string_view utf8);

    UCollator* m_collator = nullptr;
    std::shared_ptr<const PrimaryWeights> m_primaries;
    std::vector<char16_t> m_utf16;
};

} // namespace store::detail
