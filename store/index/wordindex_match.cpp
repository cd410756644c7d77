// Answering the statements from a word index: every row, the rows matching a LIKE pattern, the
// rows of a concept; always in display order.
#include "store/index/wordindex.h"

#include "store/index/accents.h"
#include "store/index/compoundindex.h"
#include "store/index/foldedtext.h"
#include "store/index/parallel.h"
#include "store/index/trigrams.h"
#include "store/index/wordscan.h"

#include <unicode/ucol.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <limits>

namespace store::detail {
namespace {

constexpr std::int32_t NullConcept = std::numeric_limits<std::int32_t>::min();
// A scan's pieces cost nothing of their own, so it takes several per thread to even them out.
constexpr int ScanPiecesPerWorker = 3;
// The bytes of kept words from which a search among them is shared by the workers.
constexpr std::size_t SharedScanFrom = std::size_t(1) << 18;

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

// Whether `count` rows of `rows` stay a set of bits (found in display order as they are read)
// rather than a list sorted at once.
bool manyAsBits(std::size_t count, std::size_t rows) {
    return count >= 2048 && count * 256 >= rows;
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

// Calls `run(first, rows)` for each run of 64 words from b, in order, with one bit per word of
// [first, first + 64) in [b, e) that holds the byte `c` (not NUL); the words laid out as
// forEachContaining() reads them. A letter typed alone is in most words: instead of a search
// from each hit to the next and a look-up of the word holding it, the piece's bytes are compared
// sixteen at a time into one bit per byte, and each word tests the bits of its span, without a
// branch a processor could guess wrong.
template <class Run>
void forEachRunHoldingByte(const char* bytes, const std::uint32_t* start, std::size_t b,
                           std::size_t e, char c, Run&& run) {
    const std::size_t base = start[b], size = start[e] - base;
    const char* const p = bytes + base;
    std::vector<std::uint64_t> is((size + 63) / 64 + 1, 0);
    std::size_t at = 0;
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi8(c);
    for (; at + 16 <= size; at += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
        const auto m = static_cast<std::uint64_t>(
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, wanted))));
        is[at >> 6] |= m << (at & 63);
    }
#endif
    for (; at < size; ++at)
        if (p[at] == c)
            is[at >> 6] |= std::uint64_t(1) << (at & 63);
    for (std::size_t first = b; first < e; first += 64) {
        const std::size_t last = std::min(e, first + 64);
        std::uint64_t rows = 0;
        for (std::size_t i = first; i < last; ++i) {
            // The word and its NUL: bytes [lo, hi), never empty, in bit words from..to.
            const std::size_t lo = start[i] - base, hi = start[i + 1] - base;
            const std::size_t from = lo >> 6, to = (hi - 1) >> 6;
            const std::uint64_t head = is[from] & (~std::uint64_t(0) << (lo & 63));
            const std::uint64_t tailBits = ~std::uint64_t(0) >> (63 - ((hi - 1) & 63));
            const std::uint64_t one = std::uint64_t(0) - std::uint64_t(from == to);
            std::uint64_t holds = (head & (tailBits | ~one)) | (is[to] & tailBits & ~one);
            for (std::size_t w = from + 1; w < to; ++w) // a word longer than 64 bytes
                holds |= is[w];
            rows |= std::uint64_t(holds != 0) << (i - first);
        }
        run(first, rows);
    }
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
    if (manyAsBits(count, rowCount())) {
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
    if (!manyAsBits(positions.size(), n)) {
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
    // Distinct, and as many as fromBits() keeps as bits: no need to count them again.
    Selection s;
    s.marks = std::make_shared<RowMarks>(RowMarks::Over::Positions, std::move(bits),
                                         positions.size(), m_order);
    return s;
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

std::shared_ptr<const FoundParts> WordIndex::recentContaining(std::string_view needle) const {
    const std::lock_guard lock(m_recentMutex);
    std::shared_ptr<const FoundParts> best;
    for (const RecentScan& r : m_recent)
        if (needle.find(r.needle) != std::string_view::npos &&
            (!best || r.found->size() < best->size()))
            best = r.found;
    return best;
}

void WordIndex::keepRecent(std::string_view needle, FoundParts found) const {
    const std::lock_guard lock(m_recentMutex);
    keepNewest(
        m_recent,
        RecentScan{std::string(needle), std::make_shared<const FoundParts>(std::move(found))},
        RecentScans, RecentMemory, [](const RecentScan& r) { return r.found->memory(); });
}

void WordIndex::forgetRecent() {
    const std::lock_guard lock(m_recentMutex);
    m_recent.clear();
}

// The rows whose folded word contains `needle` and, when `verify` is given, matches it as a
// whole pattern. An empty needle looks at every row that has a word. The words containing the
// last few needles are kept, copied together in the parts the scan had: one that contains a
// kept needle (the next letter typed) is looked for in that needle's words only.
Selection WordIndex::containing(std::string_view needle, std::string_view verify) const {
    const std::size_t n = rowCount();
    if (needle.find('\0') != std::string_view::npos)
        needle = {}; // the rows' separators would match: look at each row on its own
    // Rows that contain this many or fewer are kept; more would narrow the next search little.
    const std::size_t keepAtMost = std::max<std::size_t>(n / 8, 4096);
    const bool keepNone = needle.empty();
    // With the rows of each run of three characters at hand, a text of three characters or
    // more is found from its runs' rows.
    if (!keepNone && compoundIndex())
        if (const std::shared_ptr<const Trigrams> t = trigrams()) {
            std::vector<std::uint32_t> sure, unsure;
            if (t->candidates(needle, sure, unsure))
                return holding(*t, std::move(sure), std::move(unsure), needle, verify);
        }
    const std::shared_ptr<const FoundParts> kept = keepNone ? nullptr : recentContaining(needle);
    const int parts = kept ? static_cast<int>(kept->parts.size())
                           : piecesFor(m_folded.size(), 1 << 18, ScanPiecesPerWorker);
    FoundParts found;
    found.parts.resize(static_cast<std::size_t>(parts));
    std::vector<std::uint64_t> bits((n + 63) / 64, 0);
    // Words are copied only while all parts together have copied no more than are kept: a
    // text found in most rows (a letter or two) costs the scan and no copy of every word.
    std::atomic<std::size_t> copied{0};
    std::atomic<bool> tooMany{keepNone};
    // One letter alone: its rows' bits first, and their words copied only when they are few
    // enough to keep (a letter is mostly in too many words to copy any).
    const bool byteBits = !kept && needle.size() == 1 && verify.empty();
    // Each part is a run of row ids from a multiple of 64, so no two mark the same word of bits.
    auto scanPart = [&](int p) {
        FoundWords& mine = found.parts[static_cast<std::size_t>(p)];
        auto take = [&](std::size_t id, std::string_view word) {
            if (!tooMany.load(std::memory_order_relaxed)) {
                mine.add(static_cast<std::uint32_t>(id), word);
                // Told to the others every 1024 words, so the count is no shared hot spot.
                if (mine.size() % 1024 == 0 &&
                    copied.fetch_add(1024, std::memory_order_relaxed) + 1024 > keepAtMost)
                    tooMany.store(true, std::memory_order_relaxed);
            }
            if (verify.empty() || likeFoldedUtf8(verify, word))
                mark(bits, id);
        };
        if (kept) {
            const FoundWords& k = kept->parts[static_cast<std::size_t>(p)];
            if (k.size())
                forEachContaining(k.bytes.data(), k.start.data(), 0, k.size(), needle,
                                  [&](std::size_t i) { take(k.ids[i], k.word(i)); });
            return;
        }
        const std::size_t b = pieceBegin(bits.size(), parts, p) * 64;
        const std::size_t e = std::min(n, pieceBegin(bits.size(), parts, p + 1) * 64);
        auto takeRow = [&](std::size_t id) {
            take(id, foldedBytes(static_cast<std::uint32_t>(id)));
        };
        if (b >= e)
            return;
        if (needle.empty()) {
            for (std::size_t id = b; id < e; ++id)
                if (!isNull(static_cast<std::uint32_t>(id)))
                    takeRow(id);
            return;
        }
        if (byteBits) {
            forEachRunHoldingByte(m_folded.data(), m_foldStart.data(), b, e, needle[0],
                                  [&](std::size_t first, std::uint64_t rows) {
                                      bits[first >> 6] |= rows; // b is a multiple of 64
                                  });
        } else {
            forEachContaining(m_folded.data(), m_foldStart.data(), b, e, needle, takeRow);
        }
    };
    auto copyPart = [&](int p) { // the words of the rows a part marked, in the order of their ids
        FoundWords& mine = found.parts[static_cast<std::size_t>(p)];
        const std::size_t b = pieceBegin(bits.size(), parts, p);
        const std::size_t e = pieceBegin(bits.size(), parts, p + 1);
        for (std::size_t w = b; w < e; ++w)
            for (std::uint64_t v = bits[w]; v; v &= v - 1) {
                const auto id = static_cast<std::uint32_t>((w << 6) + std::countr_zero(v));
                mine.add(id, foldedBytes(id));
            }
    };
    // A kept needle's words are mostly few: the workers share them only when they are many.
    if (!kept || kept->memory() >= SharedScanFrom)
        runPieces(parts, scanPart);
    else
        for (int p = 0; p < parts; ++p)
            scanPart(p);
    if (byteBits) {
        std::size_t count = 0;
        for (const std::uint64_t w : bits)
            count += static_cast<std::size_t>(std::popcount(w));
        if (count <= keepAtMost) {
            runPieces(parts, copyPart);
            keepRecent(needle, std::move(found));
        }
        if (!manyAsBits(count, n))
            return fromBits(RowMarks::Over::RowIds, std::move(bits));
        Selection s; // as fromBits() would keep them, without counting them again
        s.marks =
            std::make_shared<RowMarks>(RowMarks::Over::RowIds, std::move(bits), count, m_order);
        return s;
    }
    if (!tooMany.load() && found.size() <= keepAtMost)
        keepRecent(needle, std::move(found));
    return fromBits(RowMarks::Over::RowIds, std::move(bits));
}

std::shared_ptr<const Trigrams> WordIndex::trigrams() const {
    const std::lock_guard lock(m_trigramMutex);
    const std::size_t n = rowCount();
    // Rows added since are searched one by one: made again when they are many. A table with
    // too many runs to number is searched word by word.
    if (!m_trigramsTooMany &&
        (!m_trigrams || n - m_trigrams->rows() > m_trigrams->rows() / 8 + 4096)) {
        m_trigrams = Trigrams::build(m_folded.data(), m_foldStart.data(), n);
        m_trigramsTooMany = !m_trigrams;
    }
    return m_trigrams;
}

// The rows that hold `needle`: `sure`, the rows of `unsure` whose words do, and the rows added
// since `t` was made that do; of those, the ones matching `verify` when given.
Selection WordIndex::holding(const Trigrams& t, std::vector<std::uint32_t> sure,
                             std::vector<std::uint32_t> unsure, std::string_view needle,
                             std::string_view verify) const {
    const std::size_t n = rowCount();
    auto matches = [&](std::uint32_t id) {
        return verify.empty() || likeFoldedUtf8(verify, foldedBytes(id));
    };
    if (!verify.empty())
        sure.erase(std::remove_if(sure.begin(), sure.end(),
                                  [&](std::uint32_t id) { return !matches(id); }),
                   sure.end());
    // Each unsure row's word read from wherever it lies: the workers share many.
    const int pieces = piecesFor(unsure.size(), 4096);
    std::vector<std::vector<std::uint32_t>> held(static_cast<std::size_t>(pieces));
    runPieces(pieces, [&](int p) {
        const std::size_t b = pieceBegin(unsure.size(), pieces, p),
                          e = pieceBegin(unsure.size(), pieces, p + 1);
        for (std::size_t i = b; i < e; ++i) {
            // The places of later words, then those words, fetched while this one is matched.
            if (i + 16 < e)
                __builtin_prefetch(&m_foldStart[unsure[i + 16]]);
            if (i + 8 < e)
                __builtin_prefetch(m_folded.data() + m_foldStart[unsure[i + 8]]);
            if (foldedBytes(unsure[i]).find(needle) != std::string_view::npos && matches(unsure[i]))
                held[static_cast<std::size_t>(p)].push_back(unsure[i]);
        }
    });
    std::vector<std::uint32_t> ids = std::move(sure);
    for (const std::vector<std::uint32_t>& h : held) {
        const auto middle = static_cast<std::ptrdiff_t>(ids.size());
        ids.insert(ids.end(), h.begin(), h.end());
        std::inplace_merge(ids.begin(), ids.begin() + middle, ids.end());
    }
    if (t.rows() < n)
        forEachContaining(m_folded.data(), m_foldStart.data(), t.rows(), n, needle,
                          [&](std::size_t id) {
                              if (matches(static_cast<std::uint32_t>(id)))
                                  ids.push_back(static_cast<std::uint32_t>(id));
                          });
    std::vector<std::uint64_t> bits((n + 63) / 64, 0);
    for (const std::uint32_t id : ids)
        mark(bits, id);
    if (ids.size() <= 256)
        return fromBits(RowMarks::Over::RowIds, std::move(bits));
    // More are found in display order only as far as they are read: a page of 50 of a few
    // hundred spread over the order takes a walk of part of it, not of the whole.
    Selection s;
    s.marks =
        std::make_shared<RowMarks>(RowMarks::Over::RowIds, std::move(bits), ids.size(), m_order);
    return s;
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
