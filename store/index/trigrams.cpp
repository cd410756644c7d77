// The rows holding each run of three characters: counted, then listed, on the workers, each
// worker over a run of rows of its own, so that every run's rows come out in order.
#include "store/index/trigrams.h"

#include "store/index/compoundindex.h"

#include "store/index/parallel.h"
#include "store/index/wordscan.h"

#include <algorithm>
#include <limits>
#include <map>

namespace store {
namespace {
bool g_compoundIndex = false;
}

void setCompoundIndex(bool on) {
    g_compoundIndex = on;
}

bool compoundIndex() {
    return g_compoundIndex;
}

namespace detail {
namespace {

// The code point at `p` of well-formed UTF-8; returns the next character's place.
const char* nextChar(const char* p, char32_t& c) {
    const auto b = [p](int i) { return static_cast<char32_t>(static_cast<unsigned char>(p[i])); };
    if (b(0) < 0x80) {
        c = b(0);
        return p + 1;
    }
    if (b(0) < 0xE0) {
        c = ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
        return p + 2;
    }
    if (b(0) < 0xF0) {
        c = ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
        return p + 3;
    }
    c = ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
    return p + 4;
}

constexpr std::uint32_t NoRow = std::numeric_limits<std::uint32_t>::max();

// The first place in [from, to) (in order) not below `id`: a few steps, then galloping, so
// that lists alike in length and a short one against a long one both cost little.
std::size_t characters(std::string_view utf8) {
    return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

const std::uint32_t* seek(const std::uint32_t* from, const std::uint32_t* to, std::uint32_t id) {
    for (int i = 0; i < 4; ++i, ++from)
        if (from == to || *from >= id)
            return from;
    std::size_t step = 1;
    while (from + step < to && from[step] < id) {
        from += step;
        step *= 2;
    }
    return std::lower_bound(from, std::min(from + step + 1, to), id);
}

} // namespace

struct TrigramBuilder {
    // The 63 characters most common in the words get letters of their own.
    static void chooseLetters(Trigrams& t, const char* bytes, const std::uint32_t* start,
                              std::size_t rows) {
        const int pieces = piecesFor(rows, 65536);
        std::vector<std::map<char32_t, std::size_t>> counts(static_cast<std::size_t>(pieces));
        runPieces(pieces, [&](int p) {
            std::array<std::size_t, 0x800> low{}; // most characters: no map look-up
            std::map<char32_t, std::size_t>& high = counts[static_cast<std::size_t>(p)];
            const char* at = bytes + start[pieceBegin(rows, pieces, p)];
            const char* const end = bytes + start[pieceBegin(rows, pieces, p + 1)];
            for (char32_t c = 0; at < end;) {
                at = nextChar(at, c);
                if (c < low.size())
                    ++low[c];
                else
                    ++high[c];
            }
            for (char32_t c = 1; c < low.size(); ++c)
                if (low[c])
                    high[c] += low[c];
        });
        std::map<char32_t, std::size_t> all;
        for (const auto& m : counts)
            for (const auto& [c, n] : m)
                all[c] += n;
        std::vector<std::pair<std::size_t, char32_t>> byCount;
        for (const auto& [c, n] : all)
            byCount.emplace_back(n, c);
        std::sort(byCount.begin(), byCount.end(), [](const auto& a, const auto& b) {
            return a.first != b.first ? a.first > b.first : a.second < b.second;
        });
        t.m_ascii.fill(static_cast<std::uint8_t>(Trigrams::Other));
        for (std::size_t i = 0; i < byCount.size() && i < Trigrams::Other; ++i) {
            const char32_t c = byCount[i].second;
            if (c < 128)
                t.m_ascii[c] = static_cast<std::uint8_t>(i);
            else
                t.m_others.emplace_back(c, static_cast<std::uint8_t>(i));
        }
        std::sort(t.m_others.begin(), t.m_others.end());
    }

    // Calls `run(r, at)` for each run of three characters in the word of row `id` and the
    // character it begins at (a run the word holds twice comes twice).
    template <class Run>
    static void runsOf(const Trigrams& t, const char* bytes, const std::uint32_t* start,
                       std::size_t id, Run&& run) {
        const char* at = bytes + start[id];
        const char* const end = bytes + start[id + 1] - 1; // before the NUL
        std::size_t r = 0, chars = 0;
        for (char32_t c = 0; at < end; ++chars) {
            at = nextChar(at, c);
            r = ((r * Trigrams::Letters) + t.letter(c)) % Trigrams::Runs;
            if (chars >= 2)
                run(r, chars - 2);
        }
    }
};

unsigned Trigrams::letter(char32_t c) const {
    if (c < 128)
        return m_ascii[c];
    const auto it =
        std::lower_bound(m_others.begin(), m_others.end(), std::pair<char32_t, std::uint8_t>(c, 0));
    return it != m_others.end() && it->first == c ? it->second : Other;
}

std::shared_ptr<const Trigrams> Trigrams::build(const char* bytes, const std::uint32_t* start,
                                                std::size_t rows) {
    auto t = std::make_shared<Trigrams>();
    t->m_rows = rows;
    TrigramBuilder::chooseLetters(*t, bytes, start, rows);
    // Each piece counts its rows of every run, then lists them from where the pieces before it
    // end; a row is counted once per run however often its word holds it.
    const int pieces = piecesFor(rows, 65536);
    std::vector<std::vector<std::uint32_t>> at(static_cast<std::size_t>(pieces));
    auto pass = [&](bool list) {
        runPieces(pieces, [&](int p) {
            std::vector<std::uint32_t>& mine = at[static_cast<std::size_t>(p)];
            if (!list)
                mine.assign(Runs, 0);
            std::vector<std::uint32_t> last(Runs, NoRow), lastSlot(list ? Runs : 0);
            for (std::size_t id = pieceBegin(rows, pieces, p); id < pieceBegin(rows, pieces, p + 1);
                 ++id) {
                const auto row = static_cast<std::uint32_t>(id);
                TrigramBuilder::runsOf(*t, bytes, start, id, [&](std::size_t r, std::size_t pos) {
                    if (last[r] == row) {
                        if (list)
                            t->m_at[lastSlot[r]] = Many;
                        return;
                    }
                    last[r] = row;
                    if (!list) {
                        ++mine[r];
                        return;
                    }
                    const std::uint32_t slot = mine[r]++;
                    t->m_ids[slot] = row;
                    t->m_at[slot] = static_cast<std::uint8_t>(std::min<std::size_t>(pos, Many));
                    lastSlot[r] = slot;
                });
            }
        });
    };
    pass(false);
    t->m_begin.assign(Runs + 1, 0);
    std::uint64_t total = 0;
    for (std::size_t r = 0; r < Runs; ++r) {
        t->m_begin[r] = static_cast<std::uint32_t>(total);
        for (auto& counts : at) {
            const std::uint32_t n = counts[r];
            counts[r] = static_cast<std::uint32_t>(total); // where this piece's rows go
            total += n;
        }
        if (total > std::numeric_limits<std::uint32_t>::max())
            return nullptr;
    }
    t->m_begin[Runs] = static_cast<std::uint32_t>(total);
    t->m_ids.resize(total);
    t->m_at.resize(total);
    pass(true);
    return t;
}

// A row holds the text where its runs lie one after the other: each run found once in the word
// tells where the text would begin there, and the row is left out when two of them disagree. A
// run the word holds more than once, a rare letter the runs do not tell apart or a run the text
// holds twice leave the row to be matched. The rows of the last texts are kept: the next letter
// typed narrows them by its new run alone.
bool Trigrams::candidates(std::string_view needle, std::vector<std::uint32_t>& sure,
                          std::vector<std::uint32_t>& unsure) const {
    std::vector<Need> needs;
    bool told = true; // every letter of the text told apart
    std::size_t r = 0, chars = 0;
    for (const char *at = needle.data(), *end = at + needle.size(); at < end; ++chars) {
        char32_t c = 0;
        at = nextChar(at, c);
        const unsigned l = letter(c);
        told = told && l != Other;
        r = ((r * Letters) + l) % Runs;
        if (chars >= 2)
            needs.push_back(Need{r, static_cast<int>(chars - 2)});
    }
    sure.clear();
    unsure.clear();
    if (needs.empty())
        return false;
    auto size = [this](const Need& n) { return m_begin[n.run + 1] - m_begin[n.run]; };
    std::sort(needs.begin(), needs.end(), [&](const Need& a, const Need& b) {
        return size(a) != size(b) ? size(a) < size(b) : a.run < b.run;
    });
    for (std::size_t i = 1; i < needs.size(); ++i)
        told = told && needs[i].run != needs[i - 1].run;
    if (needs.size() == 1) { // one run alone, once or more in a word, is the text itself
        const auto [from, to] = rowsOf(needs[0].run);
        (told ? sure : unsure).assign(from, to);
        return true;
    }

    std::vector<Row> rows;
    if (const auto [kept, offset, length] = keptPart(needle); kept) {
        // The rows of a part of the text, where the text would begin in them; then the runs
        // that reach beyond that part.
        rows.reserve(kept->size());
        for (Row row : *kept) {
            if (row.begin != Unknown && (row.begin -= static_cast<std::int16_t>(offset)) < 0)
                continue;
            rows.push_back(row);
        }
        for (const Need& n : needs)
            if (n.offset < offset || n.offset + 3 > offset + length)
                narrow(rows, n);
    } else {
        // The rows of the rarest run, in pieces the workers share; each further run narrows them.
        const std::size_t first = m_begin[needs[0].run], count = m_begin[needs[0].run + 1] - first;
        const int pieces = piecesFor(count, 8192);
        std::vector<std::vector<Row>> parts(static_cast<std::size_t>(pieces));
        runPieces(pieces, [&](int p) {
            std::vector<Row>& mine = parts[static_cast<std::size_t>(p)];
            const std::size_t b = first + pieceBegin(count, pieces, p),
                              e = first + pieceBegin(count, pieces, p + 1);
            mine.reserve(e - b);
            for (std::size_t k = b; k < e; ++k) {
                const int begin = m_at[k] == Many ? Unknown : m_at[k] - needs[0].offset;
                if (m_at[k] == Many || begin >= 0)
                    mine.push_back(
                        Row{m_ids[k], static_cast<std::int16_t>(begin), m_at[k] == Many});
            }
            for (std::size_t i = 1; i < needs.size() && !mine.empty(); ++i)
                narrow(mine, needs[i]);
        });
        for (const std::vector<Row>& part : parts)
            rows.insert(rows.end(), part.begin(), part.end());
    }
    for (const Row& row : rows)
        (told && !row.unsure ? sure : unsure).push_back(row.id);
    keep(needle, std::move(rows));
    return true;
}

// Keeps of `rows` those that hold the run of `n` too, where it agrees.
void Trigrams::narrow(std::vector<Row>& rows, const Need& n) const {
    if (rows.empty())
        return;
    const std::uint32_t* const ids = m_ids.data();
    const std::uint32_t* const to = ids + m_begin[n.run + 1];
    const std::uint32_t* from = std::lower_bound(ids + m_begin[n.run], to, rows[0].id);
    std::size_t kept = 0;
    // Keeps the row if the run agrees with it, given where the run lies in its word.
    auto take = [&](const Row& row, std::uint8_t at) {
        Row next = row;
        if (at == Many) {
            next.unsure = true;
        } else {
            const int begin = at - n.offset;
            if (begin < 0 || (row.begin != Unknown && row.begin != begin))
                return;
            next.begin = static_cast<std::int16_t>(begin);
        }
        rows[kept++] = next;
    };
    if (static_cast<std::size_t>(to - from) <= 4 * rows.size()) {
        // Lists alike in length: walked side by side, each step moving the lower one on.
        std::size_t i = 0;
        const std::size_t count = rows.size();
        while (i < count && from < to) {
            const std::uint32_t a = rows[i].id, b = *from;
            if (a == b) {
                take(rows[i], m_at[static_cast<std::size_t>(from - ids)]);
                ++i;
                ++from;
            } else {
                i += a < b;
                from += b < a;
            }
        }
    } else {
        for (const Row& row : rows) { // a long list: galloped through
            from = seek(from, to, row.id);
            if (from == to)
                break;
            if (*from == row.id)
                take(row, m_at[static_cast<std::size_t>(from - ids)]);
        }
    }
    rows.resize(kept);
}

// The kept rows of the text of fewest rows that `needle` holds, where (in characters) it lies in
// the needle, and its length in characters.
std::tuple<std::shared_ptr<const std::vector<Trigrams::Row>>, int, int>
Trigrams::keptPart(std::string_view needle) const {
    const std::lock_guard lock(m_keptMutex);
    std::shared_ptr<const std::vector<Row>> best;
    int offset = 0, length = 0;
    for (const Kept& k : m_kept) {
        const std::size_t at = needle.find(k.needle);
        if (at == std::string_view::npos || (best && best->size() <= k.rows->size()))
            continue;
        best = k.rows;
        offset = static_cast<int>(characters(needle.substr(0, at)));
        length = static_cast<int>(characters(k.needle));
    }
    return {best, offset, length};
}

void Trigrams::keep(std::string_view needle, std::vector<Row> rows) const {
    const std::lock_guard lock(m_keptMutex);
    keepNewest(m_kept,
               Kept{std::string(needle), std::make_shared<const std::vector<Row>>(std::move(rows))},
               KeptTexts, KeptRows, [](const Kept& k) { return k.rows->size(); });
}

} // namespace detail
} // namespace store
