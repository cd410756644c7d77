// Answering the statements from a word index: every row, the rows matching a LIKE pattern, the
// rows of a concept; always in display order.
#include "store/detail/wordindex.h"

#include "store/accents.h"
#include "store/detail/foldedtext.h"
#include "store/detail/parallel.h"

#include <unicode/ucol.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace store::detail {
namespace {

constexpr std::int32_t NullConcept = std::numeric_limits<std::int32_t>::min();
// A scan's pieces cost nothing of their own, so it takes several per thread to even them out.
constexpr int ScanPiecesPerWorker = 3;

bool isWildcard(char c) {
    return c == '%' || c == '_';
}

// The longest run of the pattern without wildcards: every matching word contains it.
std::string_view longestLiteral(std::string_view p) {
    std::string_view best;
    std::size_t i = 0;
    while (i < p.size()) {
        while (i < p.size() && isWildcard(p[i]))
            ++i;
        const std::size_t b = i;
        while (i < p.size() && !isWildcard(p[i]))
            ++i;
        if (i - b > best.size())
            best = p.substr(b, i - b);
    }
    return best;
}

void mark(std::vector<std::uint64_t>& bits, std::size_t id) {
    bits[id >> 6] |= std::uint64_t(1) << (id & 63);
}

// One bit per row, marked on the workers: `scan(piece, begin, end, bits)` marks rows of
// [begin, end).
// The pieces start at multiples of 64 rows, so no two write the same word of the one set.
template <class Scan>
std::vector<std::uint64_t> markRows(std::size_t rows, int pieces, const Scan& scan) {
    const std::size_t words = (rows + 63) / 64;
    std::vector<std::uint64_t> bits(words, 0);
    runPieces(pieces, [&](int p) {
        const std::size_t b = pieceBegin(words, pieces, p) * 64;
        const std::size_t e = std::min(rows, pieceBegin(words, pieces, p + 1) * 64);
        if (b < e)
            scan(p, b, e, bits);
    });
    return bits;
}

// The next place in [at, end) where `needle` (two bytes or more) starts: sixteen places at a
// time, by its first and last byte, then the bytes between.
const char* find(const char* at, const char* end, std::string_view needle) {
    const std::size_t n = needle.size();
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi8(needle.front());
    const __m128i last = _mm_set1_epi8(needle.back());
    while (end - at >= static_cast<std::ptrdiff_t>(n + 15)) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + n - 1));
        auto hits = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
        while (hits) {
            const int i = std::countr_zero(hits);
            if (std::memcmp(at + i + 1, needle.data() + 1, n - 2) == 0)
                return at + i;
            hits &= hits - 1;
        }
        at += 16;
    }
#endif
    const void* found =
        memmem(at, static_cast<std::size_t>(end - at), needle.data(), needle.size());
    return static_cast<const char*>(found);
}

// Sorts distinct display positions: by their bytes from the lowest (four counting passes, those
// where all share the byte skipped), much quicker than comparisons for the thousands of rows a
// short prefix selects; a few are left to std::sort.
void sortPositions(std::vector<std::uint32_t>& v) {
    if (v.size() < 512) {
        std::sort(v.begin(), v.end());
        return;
    }
    std::vector<std::uint32_t> scratch(v.size());
    for (int shift = 0; shift < 32; shift += 8) {
        std::size_t count[257] = {};
        for (const std::uint32_t x : v)
            ++count[((x >> shift) & 0xFF) + 1];
        if (std::find(std::begin(count) + 1, std::end(count), v.size()) != std::end(count))
            continue; // every position has the same byte here
        for (int b = 0; b < 256; ++b)
            count[b + 1] += count[b];
        for (const std::uint32_t x : v)
            scratch[count[(x >> shift) & 0xFF]++] = x;
        v.swap(scratch);
    }
}

} // namespace

Selection WordIndex::all() const {
    Selection s;
    s.order = m_order;
    s.begin = 0;
    s.end = m_order ? m_order->size() : 0;
    return s;
}

std::uint32_t RowMarks::id(std::size_t n) const {
    const std::lock_guard lock(m_mutex);
    const Ids& order = *m_order;
    while (m_listed.size() <= n) {
        if (m_over == Over::Positions) {
            const std::size_t w = m_walked++;
            for (std::uint64_t v = m_bits[w]; v; v &= v - 1)
                m_listed.push_back(order[(w << 6) + static_cast<std::size_t>(std::countr_zero(v))]);
        } else if (const std::uint32_t id = order[m_walked++]; (m_bits[id >> 6] >> (id & 63)) & 1) {
            m_listed.push_back(id);
        }
    }
    return m_listed[n];
}

// Few rows are listed and sorted by display position at once; more stay a set of bits whose
// rows are found in display order as they are read.
Selection WordIndex::fromBits(RowMarks::Over over, std::vector<std::uint64_t> bits) const {
    std::size_t count = 0;
    for (const std::uint64_t w : bits)
        count += static_cast<std::size_t>(std::popcount(w));
    if (count >= 2048 && count * 256 >= rowCount()) {
        Selection s;
        s.marks = std::make_shared<RowMarks>(over, std::move(bits), count, m_order);
        return s;
    }
    if (count == 0)
        return Selection();
    if (over == RowMarks::Over::RowIds)
        return inDisplayOrder(bits, count);
    const Ids& order = *m_order;
    std::vector<std::uint32_t> ids;
    ids.reserve(count);
    for (std::size_t w = 0; w < bits.size(); ++w)
        for (std::uint64_t v = bits[w]; v; v &= v - 1) {
            const std::size_t bit = (w << 6) + static_cast<std::size_t>(std::countr_zero(v));
            ids.push_back(order[bit]);
        }
    Selection s;
    s.ids = std::move(ids); // already in display order
    return s;
}

// Rows marked by id, put in display order: a few hundred each found in the folded order, which
// holds every row with a word by its folded bytes and then its id; more by walking the whole
// display order on the workers, each a piece of it. No positions by id need to be kept.
Selection WordIndex::inDisplayOrder(const std::vector<std::uint64_t>& bits,
                                    std::size_t count) const {
    const Ids& order = *m_order;
    if (count <= 256) {
        std::vector<std::uint32_t> positions;
        bool found = true;
        for (std::size_t w = 0; w < bits.size() && found; ++w)
            for (std::uint64_t v = bits[w]; v && found; v &= v - 1) {
                const auto id = static_cast<std::uint32_t>((w << 6) + std::countr_zero(v));
                const std::string_view f = foldedBytes(id);
                const auto at = std::partition_point(
                    m_byFolded.begin(), m_byFolded.end(), [&](std::uint32_t pos) {
                        const std::uint32_t other = order[pos];
                        const int c = foldedBytes(other).compare(f);
                        return c < 0 || (c == 0 && other < id);
                    });
                found = !isNull(id) && at != m_byFolded.end() && order[*at] == id;
                positions.push_back(found ? *at : 0);
            }
        if (found) // else a row without a word: walked for below
            return atPositions(std::move(positions));
    }
    const std::size_t n = order.size();
    const int pieces = piecesFor(n, 131072);
    std::vector<std::vector<std::uint32_t>> found(static_cast<std::size_t>(pieces));
    runPieces(pieces, [&](int p) {
        std::vector<std::uint32_t>& ids = found[static_cast<std::size_t>(p)];
        for (std::size_t pos = pieceBegin(n, pieces, p); pos < pieceBegin(n, pieces, p + 1); ++pos)
            if (const std::uint32_t id = order[pos]; (bits[id >> 6] >> (id & 63)) & 1)
                ids.push_back(id);
    });
    Selection s;
    s.ids.reserve(count);
    for (const auto& ids : found)
        s.ids.insert(s.ids.end(), ids.begin(), ids.end());
    return s;
}

Selection WordIndex::atPositions(std::vector<std::uint32_t> positions) const {
    // A few thousand positions are sorted; more are marked in a set of bits, which costs a
    // pass over n / 64 words but no sort (a Term run of 60 000 rows at a million words takes a
    // tenth of the time so).
    const std::size_t n = rowCount();
    if (positions.size() < 2048 || positions.size() * 256 < n) {
        sortPositions(positions);
        const Ids& order = *m_order;
        for (std::uint32_t& pos : positions)
            pos = order[pos];
        Selection s;
        s.ids = std::move(positions);
        return s;
    }
    std::vector<std::uint64_t> bits((n + 63) / 64, 0); // a prefix's rows are one stretch of
    for (const std::uint32_t pos : positions)          // the display order
        mark(bits, pos);
    return fromBits(RowMarks::Over::Positions, std::move(bits));
}

// The run of the folded order whose words equal `text`, or begin with it (`prefix`).
std::pair<std::size_t, std::size_t> WordIndex::foldedRange(std::string_view text,
                                                           bool prefix) const {
    const Ids& order = *m_order;
    auto head = [&](std::uint32_t pos) {
        const std::string_view f = foldedBytes(order[pos]);
        return prefix ? f.substr(0, text.size()) : f;
    };
    const auto lo = std::partition_point(m_byFolded.begin(), m_byFolded.end(),
                                         [&](std::uint32_t pos) { return head(pos) < text; });
    const auto hi = std::partition_point(lo, m_byFolded.end(),
                                         [&](std::uint32_t pos) { return head(pos) == text; });
    return {static_cast<std::size_t>(lo - m_byFolded.begin()),
            static_cast<std::size_t>(hi - m_byFolded.begin())};
}

std::shared_ptr<const std::vector<std::uint32_t>>
WordIndex::recentContaining(std::string_view needle) const {
    const std::lock_guard lock(m_recentMutex);
    std::shared_ptr<const std::vector<std::uint32_t>> best;
    for (const RecentScan& r : m_recent)
        if (needle.find(r.needle) != std::string_view::npos &&
            (!best || r.ids->size() < best->size()))
            best = r.ids;
    return best;
}

void WordIndex::keepRecent(std::string_view needle, std::vector<std::uint32_t> ids) const {
    const std::lock_guard lock(m_recentMutex);
    for (const RecentScan& r : m_recent)
        if (r.needle == needle)
            return;
    // The oldest go first: at most RecentScans texts and RecentRows rows in all.
    std::size_t rows = ids.size();
    for (const RecentScan& r : m_recent)
        rows += r.ids->size();
    while (!m_recent.empty() && (m_recent.size() >= RecentScans || rows > RecentRows)) {
        rows -= m_recent.front().ids->size();
        m_recent.erase(m_recent.begin());
    }
    m_recent.push_back(RecentScan{
        std::string(needle), std::make_shared<const std::vector<std::uint32_t>>(std::move(ids))});
}

void WordIndex::forgetRecent() {
    const std::lock_guard lock(m_recentMutex);
    m_recent.clear();
}

// The rows whose folded word contains `needle` and, when `verify` is given, matches it as a
// whole pattern. An empty needle looks at every row that has a word. The rows containing the
// last few needles are kept: one that contains a kept needle (the next letter typed) is looked
// for among that needle's rows only.
Selection WordIndex::containing(std::string_view needle, std::string_view verify) const {
    const std::size_t n = rowCount();
    if (needle.find('\0') != std::string_view::npos)
        needle = {}; // the rows' separators would match: look at each row on its own
    // Rows that contain this many or fewer are kept; more would narrow the next search little.
    const std::size_t keepAtMost = std::max<std::size_t>(n / 8, 4096);
    if (!needle.empty())
        if (const auto candidates = recentContaining(needle)) {
            std::vector<std::uint64_t> bits((n + 63) / 64, 0);
            std::vector<std::uint32_t> found;
            for (const std::uint32_t id : *candidates) {
                const std::string_view word = foldedBytes(id);
                if (word.find(needle) == std::string_view::npos)
                    continue;
                found.push_back(id);
                if (verify.empty() || likeFoldedUtf8(verify, word))
                    mark(bits, id);
            }
            keepRecent(needle, std::move(found));
            return fromBits(RowMarks::Over::RowIds, std::move(bits));
        }
    const int pieces = piecesFor(m_folded.size(), 1 << 18, ScanPiecesPerWorker);
    std::vector<std::vector<std::uint32_t>> containers(static_cast<std::size_t>(pieces));
    const bool keepNone = needle.empty();
    auto scan = [&](int p, std::size_t b, std::size_t e, std::vector<std::uint64_t>& bits) {
        std::vector<std::uint32_t>& ids = containers[static_cast<std::size_t>(p)];
        auto take = [&](std::uint32_t id) {
            if (!keepNone && ids.size() <= keepAtMost)
                ids.push_back(id);
            if (verify.empty() || likeFoldedUtf8(verify, foldedBytes(id)))
                mark(bits, id);
        };
        if (needle.empty()) {
            for (std::size_t id = b; id < e; ++id)
                if (!isNull(static_cast<std::uint32_t>(id)))
                    take(static_cast<std::uint32_t>(id));
            return;
        }
        const char* const base = m_folded.data();
        const char* at = base + m_foldStart[b];
        const char* const end = base + m_foldStart[e];
        std::size_t id = b;
        while (at < end) {
            const char* found = needle.size() == 1
                                    ? static_cast<const char*>(std::memchr(
                                          at, needle[0], static_cast<std::size_t>(end - at)))
                                    : find(at, end, needle);
            if (!found)
                break;
            const auto offset = static_cast<std::uint32_t>(found - base);
            // The row holding the match: gallop forward from the last one.
            std::size_t step = 1;
            while (id + step < e && m_foldStart[id + step] <= offset) {
                id += step;
                step *= 2;
            }
            const auto from = m_foldStart.begin() + static_cast<std::ptrdiff_t>(id);
            const auto to =
                m_foldStart.begin() + static_cast<std::ptrdiff_t>(std::min(id + step, e) + 1);
            id =
                static_cast<std::size_t>(std::upper_bound(from, to, offset) - m_foldStart.begin()) -
                1;
            take(static_cast<std::uint32_t>(id));
            ++id;
            at = base + m_foldStart[id];
        }
    };
    std::vector<std::uint64_t> bits = markRows(n, pieces, scan);
    if (!keepNone) {
        std::vector<std::uint32_t> all; // by row id: the pieces are runs of ids in order
        bool tooMany = false;
        for (const auto& ids : containers) {
            if (all.size() + ids.size() > keepAtMost) {
                tooMany = true;
                break;
            }
            all.insert(all.end(), ids.begin(), ids.end());
        }
        if (!tooMany)
            keepRecent(needle, std::move(all));
    }
    return fromBits(RowMarks::Over::RowIds, std::move(bits));
}

Selection WordIndex::verified(std::vector<std::uint32_t> candidates,
                              std::string_view pattern) const {
    const Ids& order = *m_order;
    const int pieces = piecesFor(candidates.size(), 16384);
    std::vector<std::vector<std::uint32_t>> kept(static_cast<std::size_t>(pieces));
    runPieces(pieces, [&](int p) {
        const std::size_t b = pieceBegin(candidates.size(), pieces, p),
                          e = pieceBegin(candidates.size(), pieces, p + 1);
        for (std::size_t i = b; i < e; ++i)
            if (likeFoldedUtf8(pattern, foldedBytes(order[candidates[i]])))
                kept[static_cast<std::size_t>(p)].push_back(candidates[i]);
    });
    std::vector<std::uint32_t> positions;
    for (const auto& k : kept)
        positions.insert(positions.end(), k.begin(), k.end());
    return atPositions(std::move(positions));
}

Selection WordIndex::matching(std::string_view p) const {
    const bool underscore = p.find('_') != std::string_view::npos;
    const bool percent = p.find('%') != std::string_view::npos;
    if (!underscore && !percent) { // the whole word, without regard to case
        const auto [lo, hi] = foldedRange(p, false);
        return atPositions({m_byFolded.begin() + static_cast<std::ptrdiff_t>(lo),
                            m_byFolded.begin() + static_cast<std::ptrdiff_t>(hi)});
    }
    std::size_t lead = 0, trail = 0;
    while (lead < p.size() && p[lead] == '%')
        ++lead;
    while (trail < p.size() - lead && p[p.size() - 1 - trail] == '%')
        ++trail;
    const std::string_view core = p.substr(lead, p.size() - lead - trail);
    if (core.empty()) { // "%": every row that has a word
        Selection s = all();
        s.begin = m_nullWords;
        return s;
    }
    const bool literal = core.find_first_of("%_") == std::string_view::npos;
    if (literal && lead == 0) { // "text%": a run of the folded order
        const auto [lo, hi] = foldedRange(core, true);
        return atPositions({m_byFolded.begin() + static_cast<std::ptrdiff_t>(lo),
                            m_byFolded.begin() + static_cast<std::ptrdiff_t>(hi)});
    }
    if (literal && trail > 0) // "%text%": a scan of the folded words
        return containing(core, core.find('\0') == std::string_view::npos ? std::string_view() : p);

    // Any other pattern: narrow by what every match must hold, then match each candidate.
    const std::size_t firstWildcard = p.find_first_of("%_");
    const std::string_view head = p.substr(0, firstWildcard);
    if (!head.empty()) {
        const auto [lo, hi] = foldedRange(head, true);
        return verified({m_byFolded.begin() + static_cast<std::ptrdiff_t>(lo),
                         m_byFolded.begin() + static_cast<std::ptrdiff_t>(hi)},
                        p);
    }
    return containing(longestLiteral(p), p);
}

Selection WordIndex::matchingWithoutAccents(std::string_view pattern) const {
    const std::lock_guard lock(m_unaccentedMutex);
    const std::size_t n = rowCount();
    AccentFolder folder;
    for (std::size_t id = m_unaccentedStart.size() - 1; id < n; ++id) {
        folder.append(m_unaccented, wordBytes(static_cast<std::uint32_t>(id)));
        m_unaccentedStart.push_back(static_cast<std::uint32_t>(m_unaccented.size()));
    }
    const int pieces = piecesFor(m_unaccented.size(), 1 << 18, ScanPiecesPerWorker);
    auto scan = [&](int, std::size_t b, std::size_t e, std::vector<std::uint64_t>& bits) {
        for (std::size_t id = b; id < e; ++id) {
            const std::string_view word(m_unaccented.data() + m_unaccentedStart[id],
                                        m_unaccentedStart[id + 1] - m_unaccentedStart[id]);
            if (!isNull(static_cast<std::uint32_t>(id)) && likeFoldedUtf8(pattern, word))
                mark(bits, id);
        }
    };
    return fromBits(RowMarks::Over::RowIds, markRows(n, pieces, scan));
}

Selection WordIndex::withConcept(std::int64_t conceptId) const {
    Selection s;
    if (conceptId <= NullConcept || conceptId > std::numeric_limits<std::int32_t>::max())
        return s;
    const auto c = static_cast<std::int32_t>(conceptId);
    const auto lo = std::partition_point(m_byConcept.begin(), m_byConcept.end(),
                                         [&](std::uint32_t id) { return m_concept[id] < c; });
    const auto hi = std::partition_point(lo, m_byConcept.end(),
                                         [&](std::uint32_t id) { return m_concept[id] == c; });
    s.ids.assign(lo, hi);
    return s;
}

Selection WordIndex::equalIgnoringCase(std::string_view word) const {
    Selection s;
    if (!m_scansInRowidOrder || !m_order)
        return s;
    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = ucol_open(m_language->locale, &status);
    if (U_FAILURE(status))
        return s;
    ucol_setStrength(collator, UCOL_SECONDARY);
    // The display order refines the secondary order, so the equal words are one run of it.
    auto compare = [&](std::uint32_t id) {
        const std::string_view w = wordBytes(id);
        UErrorCode st = U_ZERO_ERROR;
        return ucol_strcollUTF8(collator, w.data(), static_cast<int32_t>(w.size()), word.data(),
                                static_cast<int32_t>(word.size()), &st);
    };
    const Ids& order = *m_order;
    const auto first = order.begin() + static_cast<std::ptrdiff_t>(m_nullWords);
    const auto lo = std::partition_point(
        first, order.end(), [&](std::uint32_t id) { return compare(id) == UCOL_LESS; });
    const auto hi = std::partition_point(
        lo, order.end(), [&](std::uint32_t id) { return compare(id) == UCOL_EQUAL; });
    ucol_close(collator);
    s.ids.assign(lo, hi);
    std::sort(s.ids.begin(), s.ids.end()); // ids follow rowids
    return s;
}

} // namespace store::detail
