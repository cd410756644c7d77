#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace store::detail {

/// The next place in [at, end) where `needle` (two bytes or more) starts, or nullptr: sixteen
/// places at a time by its first, second and last byte (which are the whole of a three-byte
/// text, the most common length typed), then the bytes between.
inline const char* findText(const char* at, const char* end, std::string_view needle) {
    const std::size_t n = needle.size();
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi8(needle[0]);
    const __m128i second = _mm_set1_epi8(needle[1]);
    const __m128i last = _mm_set1_epi8(needle[n - 1]);
    while (end - at >= static_cast<std::ptrdiff_t>(n + 15)) {
        const auto* p = reinterpret_cast<const __m128i*>(at);
        const __m128i a = _mm_cmpeq_epi8(_mm_loadu_si128(p), first);
        const __m128i b =
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1)), second);
        const __m128i c =
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + n - 1)), last);
        auto hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_and_si128(a, b), c)));
        while (hits) {
            const int i = std::countr_zero(hits);
            if (n <= 3 || std::memcmp(at + i + 2, needle.data() + 2, n - 3) == 0)
                return at + i;
            hits &= hits - 1;
        }
        at += 16;
    }
#endif
    return static_cast<const char*>(
        memmem(at, static_cast<std::size_t>(end - at), needle.data(), needle.size()));
}

/// Calls `hit(i)`, in order, for each word i in [b, e) that contains `needle` (not empty, no
/// NUL). The words lie one after the other in `bytes`, each followed by a NUL (so no match
/// spans two); word i begins at start[i], and start[e] is where the words after e begin.
template <class Hit>
void forEachContaining(const char* bytes, const std::uint32_t* start, std::size_t b, std::size_t e,
                       std::string_view needle, Hit&& hit) {
    const char* at = bytes + start[b];
    const char* const end = bytes + start[e];
    std::size_t i = b;
    while (at < end) {
        const char* found =
            needle.size() == 1 ? static_cast<const char*>(
                                     std::memchr(at, needle[0], static_cast<std::size_t>(end - at)))
                               : findText(at, end, needle);
        if (!found)
            return;
        const auto offset = static_cast<std::uint32_t>(found - bytes);
        // The word holding the match: gallop forward from the last one.
        std::size_t step = 1;
        while (i + step < e && start[i + step] <= offset) {
            i += step;
            step *= 2;
        }
        i = static_cast<std::size_t>(
                std::upper_bound(start + i, start + std::min(i + step, e) + 1, offset) - start) -
            1;
        hit(i);
        ++i;
        at = bytes + start[i];
    }
}

/// Words found holding a text: their row ids, in order, and a copy of their folded words laid
/// out as forEachContaining() reads them, so that a longer text holding this one (the next
/// letter typed) is looked for in one small contiguous buffer.
struct FoundWords {
    std::vector<std::uint32_t> ids;
    std::string bytes;
    std::vector<std::uint32_t> start{0};

    void add(std::uint32_t id, std::string_view folded) {
        ids.push_back(id);
        bytes.append(folded);
        bytes.push_back('\0');
        start.push_back(static_cast<std::uint32_t>(bytes.size()));
    }
    std::size_t size() const { return ids.size(); }
    /// What they hold in memory, near enough.
    std::size_t memory() const { return bytes.size() + 8 * ids.size(); }
    std::string_view word(std::size_t k) const {
        return {bytes.data() + start[k], start[k + 1] - start[k] - 1};
    }
};

/// Words found holding a text, in the parts of the scan that found them: each part holds a run
/// of row ids of its own, from a multiple of 64, so the parts of the next scan among them can
/// mark one set of bits per row at once.
struct FoundParts {
    std::vector<FoundWords> parts;

    std::size_t size() const {
        std::size_t n = 0;
        for (const FoundWords& p : parts)
            n += p.size();
        return n;
    }
    std::size_t memory() const {
        std::size_t n = 0;
        for (const FoundWords& p : parts)
            n += p.memory();
        return n;
    }
};

/// Adds `entry` to the last texts `kept` (the oldest first) unless its text is there already;
/// the oldest go first, so that at most `most` remain, with at most `budget` of `size` in all.
template <class Entry, class Size>
void keepNewest(std::vector<Entry>& kept, Entry entry, std::size_t most, std::size_t budget,
                Size size) {
    for (const Entry& k : kept)
        if (k.needle == entry.needle)
            return;
    std::size_t total = size(entry);
    for (const Entry& k : kept)
        total += size(k);
    while (!kept.empty() && (kept.size() >= most || total > budget)) {
        total -= size(kept.front());
        kept.erase(kept.begin());
    }
    kept.push_back(std::move(entry));
}

} // namespace store::detail
