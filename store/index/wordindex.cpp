// Building a word index from its table and keeping it up to date.
#include "store/index/wordindex.h"

#include "store/index/foldedtext.h"
#include "store/index/parallel.h"
#include "store/index/primaryweights.h"
#include "store/index/sortkeys.h"

#include <unicode/ucol.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <future>
#include <limits>
#include <span>
#include <stdexcept>
#include <thread>
#include <tuple>

namespace store::detail {
namespace {

constexpr std::int32_t NullConcept = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t ProgressStep = 65536;

// One row as read from the table; `usable` is false for a value the index cannot hold.
struct RawRow {
    std::int64_t rowid = 0;
    std::int32_t conceptId = NullConcept;
    bool nullWord = true;
    std::string_view word;
};

// A sort entry during a build: the first twelve bytes of a key as two big-endian numbers decide
// most comparisons alone; equal ones are finished by the collator or the bytes. Sixteen bytes
// in all: a sort holds two arrays of them, and a build's peak of memory is there.
struct Entry {
    std::uint64_t head;
    std::uint32_t tail;
    std::uint32_t id;
};
static_assert(sizeof(Entry) == 16);

// A function object rather than a function, so that the sorts compare inline.
struct ByKeyThenId {
    bool operator()(const Entry& a, const Entry& b) const {
        if (a.head != b.head)
            return a.head < b.head;
        if (a.tail != b.tail)
            return a.tail < b.tail;
        return a.id < b.id;
    }
};

std::uint64_t bigEndian(std::string_view bytes) {
    std::uint64_t p = 0;
    for (std::size_t i = 0; i < 8; ++i)
        p = (p << 8) | (i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u);
    return p;
}

int compareBytes(std::string_view a, std::string_view b) {
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// An array of `n` values whose pages the system gives only as they are written (a vector
// would write zeros to all of them first, on one thread), then looked into by an Array.
template <typename T> class Unfilled {
public:
    explicit Unfilled(std::size_t n = 0) : m_values(new T[n]), m_size(n) {}
    std::size_t size() const { return m_size; }
    T* data() { return m_values.get(); }
    const T* data() const { return m_values.get(); }
    T& operator[](std::size_t i) { return m_values[i]; }
    const T& operator[](std::size_t i) const { return m_values[i]; }
    template <typename Container> Array<Container> array() const {
        return Array<Container>(m_values.get(), m_size, m_values);
    }

private:
    std::shared_ptr<T[]> m_values;
    std::size_t m_size;
};

// Sorts [begin, end) by `less` as sortByKey below does, on one thread: a bucket of many elements
// is dealt into smaller ones by the next bits of its keys, through `spare` (room for as many),
// until they are few (words share their first letters, so the first deal leaves most of its
// buckets empty).
template <typename T, typename Key, typename Less>
void sortBucket(T* begin, T* end, const Key& key, const Less& less, T* spare) {
    constexpr std::size_t Few = 128, MostBuckets = 4096;
    const auto n = static_cast<std::size_t>(end - begin);
    if (n <= Few) {
        std::sort(begin, end, less);
        return;
    }
    std::uint64_t lo = ~std::uint64_t(0), hi = 0;
    for (const T* t = begin; t != end; ++t) {
        lo = std::min(lo, key(*t));
        hi = std::max(hi, key(*t));
    }
    if (lo == hi) { // the keys tell them apart no further
        std::sort(begin, end, less);
        return;
    }
    // About eight elements a bucket if the keys were spread evenly.
    const std::size_t buckets = std::clamp<std::size_t>(std::bit_ceil(n / 8), 16, MostBuckets);
    int shift = 0;
    while (((hi - lo) >> shift) >= buckets)
        ++shift;
    std::array<std::uint32_t, MostBuckets + 1> at;
    std::fill(at.begin(), at.begin() + static_cast<std::ptrdiff_t>(buckets) + 1, 0);
    for (const T* t = begin; t != end; ++t)
        ++at[((key(*t) - lo) >> shift) + 1];
    for (std::size_t b = 1; b <= buckets; ++b)
        at[b] += at[b - 1];
    std::array<std::uint32_t, MostBuckets> next;
    std::copy(at.begin(), at.begin() + static_cast<std::ptrdiff_t>(buckets), next.begin());
    for (const T* t = begin; t != end; ++t)
        spare[next[(key(*t) - lo) >> shift]++] = *t;
    std::copy(spare, spare + n, begin);
    for (std::size_t b = 0; b < buckets; ++b)
        if (at[b + 1] - at[b] > 1)
            sortBucket(begin + at[b], begin + at[b + 1], key, less, spare);
}

// Sorts `v` by `less`, a strict total order in which an element of a smaller key(), an unsigned
// 64-bit number, always comes first. The elements are dealt into buckets by the top bits of
// their keys' distance from the least (on the workers, a piece of `v` each), then each bucket is
// sorted on its own, the workers taking the next run of buckets: one pass over the elements
// instead of a merge per doubling of sorted runs, and every worker busy throughout.
//
// Each thread that sorts buckets first calls `makeOnSorted()`, then the function it returns with
// (begin, end) of each bucket it has sorted, while the bucket is still in its cache; elements
// equal under `less` but for what a bucket cannot tell apart are always in one bucket.
template <typename Values, typename Key, typename Less, typename MakeOnSorted>
void sortByKey(Values& v, const Key& key, const Less& less, const MakeOnSorted& makeOnSorted) {
    using T = std::remove_reference_t<decltype(*v.data())>;
    constexpr std::size_t Buckets = std::size_t(1) << 16;
    const std::size_t n = v.size();
    const int pieces = piecesFor(n, 65536);
    if (pieces <= 1) {
        std::sort(v.data(), v.data() + n, less);
        if (n)
            makeOnSorted()(v.data(), v.data() + n);
        return;
    }
    std::uint64_t lo = ~std::uint64_t(0), hi = 0;
    for (const T& t : std::span(v.data(), n)) {
        lo = std::min(lo, key(t));
        hi = std::max(hi, key(t));
    }
    int shift = 0;
    while (((hi - lo) >> shift) >= Buckets)
        ++shift;
    auto bucketOf = [&](const T& t) { return static_cast<std::size_t>((key(t) - lo) >> shift); };
    // Each piece's place in each bucket: counted, then the pieces one after the other.
    std::vector<std::vector<std::uint32_t>> at(static_cast<std::size_t>(pieces));
    runPieces(pieces, [&](int p) {
        std::vector<std::uint32_t>& count = at[static_cast<std::size_t>(p)];
        count.assign(Buckets, 0);
        for (std::size_t i = pieceBegin(n, pieces, p); i < pieceBegin(n, pieces, p + 1); ++i)
            ++count[bucketOf(v[i])];
    });
    std::vector<std::size_t> bucketBegin(Buckets + 1);
    std::size_t running = 0;
    for (std::size_t b = 0; b < Buckets; ++b) {
        bucketBegin[b] = running;
        for (auto& count : at) {
            const std::uint32_t c = count[b];
            count[b] = static_cast<std::uint32_t>(running);
            running += c;
        }
    }
    bucketBegin[Buckets] = n;
    Unfilled<T> out(n); // its pages come on the workers, as they are written
    runPieces(pieces, [&](int p) {
        std::vector<std::uint32_t>& next = at[static_cast<std::size_t>(p)];
        for (std::size_t i = pieceBegin(n, pieces, p); i < pieceBegin(n, pieces, p + 1); ++i)
            out[next[bucketOf(v[i])]++] = v[i];
    });
    // Runs of whole buckets of about equal size, more than there are workers.
    std::vector<std::size_t> runs{0};
    const std::size_t share = std::max<std::size_t>(n / (std::size_t(pieces) * 8), 1);
    for (std::size_t b = 1; b < Buckets; ++b)
        if (bucketBegin[b] - bucketBegin[runs.back()] >= share)
            runs.push_back(b);
    runs.push_back(Buckets);
    std::atomic<std::size_t> nextRun{0};
    runPieces(pieces, [&](int) {
        auto onSorted = makeOnSorted();
        for (std::size_t r; (r = nextRun++) + 1 < runs.size();)
            for (std::size_t b = runs[r]; b < runs[r + 1]; ++b) {
                T* const begin = out.data() + bucketBegin[b];
                T* const end = out.data() + bucketBegin[b + 1];
                if (end - begin > 1) // what was dealt out of `v` is room to deal it again
                    sortBucket(begin, end, key, less, v.data() + bucketBegin[b]);
                if (end != begin)
                    onSorted(begin, end);
            }
    });
    if constexpr (std::is_same_v<Values, Unfilled<T>>) {
        v = std::move(out);
    } else {
        runPieces(pieces, [&](int p) {
            std::copy(out.data() + pieceBegin(n, pieces, p),
                      out.data() + pieceBegin(n, pieces, p + 1),
                      v.data() + pieceBegin(n, pieces, p));
        });
    }
}

template <typename Values, typename Key, typename Less>
void sortByKey(Values& v, const Key& key, const Less& less) {
    sortByKey(v, key, less, [] { return [](auto*, auto*) {}; });
}

// The display position of every row id (the display order's inverse), made on the workers.
Unfilled<std::uint32_t> positionsOf(const Ids& order) {
    Unfilled<std::uint32_t> position(order.size());
    const int pieces = piecesFor(order.size(), 65536);
    runPieces(pieces, [&](int p) {
        for (auto pos = static_cast<std::uint32_t>(pieceBegin(order.size(), pieces, p));
             pos < pieceBegin(order.size(), pieces, p + 1); ++pos)
            position[order[pos]] = pos;
    });
    return position;
}

// Sorts the entries by head, tail and row id. Each thread that sorts calls `makeSettle()` once,
// then the function it returns with (begin, end) of every run of two or more entries of equal
// heads and tails, to put them in their final order while they are in its cache.
template <typename MakeSettle>
void sortEntries(Unfilled<Entry>& entries, const MakeSettle& makeSettle) {
    sortByKey(
        entries, [](const Entry& e) { return e.head; }, ByKeyThenId(),
        [&] {
            return [settle = makeSettle()](Entry* begin, Entry* end) mutable {
                for (Entry* i = begin; i != end;) {
                    Entry* j = i + 1;
                    while (j != end && j->head == i->head && j->tail == i->tail)
                        ++j;
                    if (j - i > 1)
                        settle(i, j);
                    i = j;
                }
            };
        });
}

// While an index is built its large buffers come straight from the system and go back to it
// when freed; left to itself, glibc raises this threshold after the first large free, and each
// later build's buffers then stay in the heap. Between builds a keystroke's large blocks (the
// hit list's rows in the grid, a scan's bits) come from the heap instead: a fresh mapping each
// time costs page faults and, with the workers running, a flush on every processor when it goes.
class LargeBlocksMapped {
public:
    LargeBlocksMapped() { change(+1); }
    ~LargeBlocksMapped() { change(-1); }
    Q_DISABLE_COPY_MOVE(LargeBlocksMapped)

private:
    static void change([[maybe_unused]] int by) {
#if defined(__GLIBC__)
        static std::mutex mutex;
        static int building = 0;
        const std::lock_guard lock(mutex);
        building += by;
        const bool mapped = building > 0;
        if (mapped && by < 0)
            return; // another build still runs
        mallopt(M_MMAP_THRESHOLD, mapped ? 128 << 10 : 32 << 20);
        mallopt(M_TRIM_THRESHOLD, mapped ? 128 << 10 : 32 << 20);
#endif
    }
};

void setBit(std::vector<std::uint64_t>& bits, std::size_t i) {
    bits[i >> 6] |= std::uint64_t(1) << (i & 63);
}

// Puts the sorted `add` into the sorted `v`, each after the elements not above it: a binary
// search for each, then the runs of `v` moved up from the back, each once. Gives, for each
// element of `add`, how many of `v`'s elements precede it.
template <typename Less>
std::vector<std::size_t> insertSorted(std::vector<std::uint32_t>& v,
                                      const std::vector<std::uint32_t>& add, Less less) {
    std::vector<std::size_t> at(add.size());
    std::size_t from = 0;
    for (std::size_t i = 0; i < add.size(); ++i)
        from = at[i] = static_cast<std::size_t>(
            std::upper_bound(v.begin() + static_cast<std::ptrdiff_t>(from), v.end(), add[i], less) -
            v.begin());
    std::size_t end = v.size();
    if (v.capacity() < end + add.size()) // room for the next few thousand rows as well
        v.reserve(end + add.size() + end / 64 + 64);
    v.resize(end + add.size());
    for (std::size_t i = add.size(); i-- > 0;) {
        std::copy_backward(v.begin() + static_cast<std::ptrdiff_t>(at[i]),
                           v.begin() + static_cast<std::ptrdiff_t>(end),
                           v.begin() + static_cast<std::ptrdiff_t>(end + i + 1));
        v[at[i] + i] = add[i];
        end = at[i];
    }
    return at;
}

} // namespace

// Rows read from one part of the table, folded and given the heads of their sort keys.
struct WordIndex::Chunk {
    std::string words;
    std::vector<std::uint32_t> wordEnd;
    std::vector<std::int32_t> conceptId;
    std::vector<std::uint32_t> nulls; // chunk-local ids of rows without a word
    std::string folded;
    std::vector<std::uint32_t> foldEnd;
    std::vector<std::uint64_t> heads;   // of the sort keys, first eight bytes; 0 without a word
    std::vector<std::uint32_t> tails;   // the next four bytes
    std::vector<std::uint32_t> differs; // chunk-local ids of words unequal to their folded form
    std::string differing;              // those words, once prepared (the others are let go)
    std::vector<std::uint32_t> differingEnd;
    bool prepared = false;
    SortKeys keys;
    std::int64_t lastRowid = 0;

    std::size_t rows() const { return conceptId.size(); }
    std::string_view word(std::size_t i) const {
        const std::uint32_t b = i ? wordEnd[i - 1] : 0;
        return {words.data() + b, wordEnd[i] - b};
    }
    std::string_view foldedWord(std::size_t i) const {
        const std::uint32_t b = i ? foldEnd[i - 1] : 0;
        return {folded.data() + b, foldEnd[i] - b - 1};
    }

    // Adds one row; false when the index cannot hold it.
    bool add(const RawRow& row) {
        if (words.size() + row.word.size() > std::numeric_limits<std::uint32_t>::max() / 8)
            return false;
        if (row.nullWord)
            nulls.push_back(static_cast<std::uint32_t>(conceptId.size()));
        conceptId.push_back(row.conceptId);
        words.append(row.word);
        wordEnd.push_back(static_cast<std::uint32_t>(words.size()));
        lastRowid = row.rowid;
        return true;
    }

    // Folds the words and makes the heads of their sort keys.
    void prepare() {
        folded.reserve(words.size() + rows() + 64);
        foldEnd.reserve(rows());
        heads.resize(rows());
        tails.resize(rows());
        std::size_t nextNull = 0;
        for (std::size_t i = 0; i < rows(); ++i) {
            const bool isNull = nextNull < nulls.size() && nulls[nextNull] == i;
            nextNull += isNull;
            const std::string_view w = word(i);
            const std::size_t at = folded.size();
            appendFolded(folded, w);
            if (std::string_view(folded.data() + at, folded.size() - at) != w) {
                differs.push_back(static_cast<std::uint32_t>(i));
                differing.append(w);
                differingEnd.push_back(static_cast<std::uint32_t>(differing.size()));
            }
            folded.push_back('\0'); // no folded pattern holds a NUL, so no match spans rows
            foldEnd.push_back(static_cast<std::uint32_t>(folded.size()));
            if (!isNull)
                std::tie(heads[i], tails[i]) = keys.head(w);
        }
        std::string().swap(words); // only the differing words are kept from here on
        std::vector<std::uint32_t>().swap(wordEnd);
        prepared = true;
    }

    void release() {
        std::string().swap(folded);
        std::vector<std::uint32_t>().swap(foldEnd);
        std::string().swap(differing);
        std::vector<std::uint32_t>().swap(differingEnd);
        std::vector<std::uint64_t>().swap(heads);
        std::vector<std::uint32_t>().swap(tails);
    }
};

namespace {

constexpr std::int64_t RowsPerChunk = 65536;
constexpr std::int64_t ReadInPartsFrom = 150000;

// Whether a table is large enough for the table of primary weights: a small one is read in less
// time than that takes to make.
bool largeForTheTable(const TableSignature& signature) {
    return signature.rows >= ReadInPartsFrom || fineSplitting();
}

// Adds a row to the last of `chunks`, or a new one when that holds RowsPerChunk rows; `onFull`
// gets each chunk as soon as it is full, so that its raw words can go. False when the index
// cannot hold the row.
template <typename ChunkT, typename OnRows, typename OnFull>
bool addToChunks(std::vector<ChunkT>& chunks, const RawRow& row, OnRows& onRows, OnFull& onFull) {
    if (chunks.empty() || static_cast<std::int64_t>(chunks.back().rows()) >= RowsPerChunk) {
        if (!chunks.empty())
            onFull(chunks.back());
        chunks.emplace_back();
        chunks.back().words.reserve(RowsPerChunk * 20);
        chunks.back().wordEnd.reserve(RowsPerChunk);
        chunks.back().conceptId.reserve(RowsPerChunk);
    }
    if (!chunks.back().add(row))
        return false;
    if (chunks.back().rows() % 4096 == 0)
        onRows(4096);
    return true;
}

// A row read elsewhere, as the index reads it from SQLite; false for a value it cannot hold.
bool fromTableRow(const WordIndex::TableRow& in, RawRow& row) {
    row.rowid = in.rowid;
    switch (in.conceptKind) {
    case WordIndex::TableRow::Concept::Null:
        row.conceptId = NullConcept;
        break;
    case WordIndex::TableRow::Concept::Integer:
        if (in.conceptId <= NullConcept || in.conceptId > std::numeric_limits<std::int32_t>::max())
            return false;
        row.conceptId = static_cast<std::int32_t>(in.conceptId);
        break;
    case WordIndex::TableRow::Concept::Other:
        return false;
    }
    row.nullWord = in.nullWord;
    row.word = in.nullWord ? std::string_view() : in.word;
    return true;
}

} // namespace

// A build in three steps, each over all rows at once: the rows read into chunks (folded, the
// heads of their sort keys made), the chunks assembled into the index's arrays, and the orders
// sorted. Rows added later are appended one by one.
struct WordIndex::Reading {
    // A large table's heads wait for the table of primary weights, which is made meanwhile.
    static SortKeys::Table tableFor(const TableSignature& signature) {
        return largeForTheTable(signature) ? SortKeys::Table::Wait : SortKeys::Table::IfMade;
    }

    // Folds the chunks read on one thread and makes their keys, on the workers.
    static void prepareAll(const Language& l, const TableSignature& signature,
                           std::vector<Chunk>& out) {
        for (Chunk& c : out)
            c.keys.open(l.locale, tableFor(signature)); // here: it may throw
        const int pieces = piecesFor(out.size(), 1);
        runPieces(pieces, [&](int p) {
            for (std::size_t i = pieceBegin(out.size(), pieces, p);
                 i < pieceBegin(out.size(), pieces, p + 1); ++i)
                out[i].prepare();
        });
    }

    // Reads the whole table with `readPart` on the caller's thread into chunks, then prepares
    // them on the workers. False when the index cannot hold a value.
    static bool readWhole(const Language& l, const TableSignature& signature,
                          const ReadProgressFn& progress, const PartReaderFn& readPart,
                          std::vector<Chunk>& out) {
        std::int64_t done = 0;
        auto onRows = [&](std::int64_t rows) {
            done += rows;
            if (progress)
                progress(done, signature.rows);
        };
        auto onFull = [](Chunk&) {};
        RawRow raw;
        if (!readPart(std::numeric_limits<std::int64_t>::min(),
                      std::numeric_limits<std::int64_t>::max(), [&](const TableRow& row) {
                          return fromTableRow(row, raw) && addToChunks(out, raw, onRows, onFull);
                      }))
            return false;
        prepareAll(l, signature, out);
        return true;
    }

    // The same with a reader of rows from elsewhere, each part on a worker.
    static bool readInParts(const Language& l, const TableSignature& signature,
                            const ReadProgressFn& progress, const PartReaderFn& readPart, int parts,
                            std::vector<Chunk>& out) {
        return readParts(
            l, signature, progress, parts, out,
            [&](int, std::int64_t lo, std::int64_t hi, auto& chunks, auto& onRows, auto& onFull) {
                RawRow raw;
                return readPart(lo, hi, [&](const TableRow& row) {
                    return fromTableRow(row, raw) && addToChunks(chunks, raw, onRows, onFull);
                });
            });
    }

    // Runs `readPart(part, lo, hi, chunks, onRows, onFull)` for runs of rowids that together
    // cover the table, one on each worker, each preparing its chunks as they fill; the caller's
    // thread takes the first run and reports the progress. False when a part failed or the
    // parts do not add up to the table.
    template <typename ReadPart>
    static bool readParts(const Language& l, const TableSignature& signature,
                          const ReadProgressFn& progress, int parts, std::vector<Chunk>& out,
                          const ReadPart& readPart) {
        std::vector<std::vector<Chunk>> pieces(static_cast<std::size_t>(parts));
        std::vector<char> ok(static_cast<std::size_t>(parts), 0);
        std::atomic<std::int64_t> done{0};
        const std::int64_t span = signature.maxRowid;
        const std::thread::id caller = std::this_thread::get_id();
        runPieces(parts, [&](int p) {
            const auto i = static_cast<std::size_t>(p);
            const std::int64_t lo =
                p == 0 ? std::numeric_limits<std::int64_t>::min() : span * p / parts + 1;
            const std::int64_t hi =
                p + 1 == parts ? std::numeric_limits<std::int64_t>::max() : span * (p + 1) / parts;
            try {
                auto prepare = [&](Chunk& c) {
                    c.keys.open(l.locale, tableFor(signature));
                    c.prepare();
                };
                auto onRows = [&](std::int64_t rows) {
                    done += rows;
                    if (progress && std::this_thread::get_id() == caller)
                        progress(done.load(), signature.rows);
                };
                ok[i] = readPart(p, lo, hi, pieces[i], onRows, prepare);
                for (Chunk& c : pieces[i])
                    if (!c.prepared)
                        prepare(c);
            } catch (...) {
                ok[i] = 0;
            }
        });
        if (!std::all_of(ok.begin(), ok.end(), [](char c) { return c != 0; }))
            return false;
        for (auto& piece : pieces)
            for (Chunk& c : piece)
                out.push_back(std::move(c));
        return consistent(out, signature);
    }

    static bool consistent(const std::vector<Chunk>& chunks, const TableSignature& signature) {
        std::int64_t rows = 0, last = 0;
        for (const Chunk& c : chunks) {
            if (c.rows() == 0)
                continue;
            if (c.lastRowid <= last && rows > 0)
                return false;
            rows += static_cast<std::int64_t>(c.rows());
            last = c.lastRowid;
        }
        return rows == signature.rows && last == signature.maxRowid;
    }
};

struct WordIndex::Assembling {
    // Copies the chunks' rows into the index, in rowid order, on the workers a chunk each, each
    // chunk's memory handed back as soon as it is copied; keeps a word itself only where it
    // differs from its folded form. The index's arrays are taken unfilled, so that their pages
    // come only as the rows move in: the rows are held about once.
    static void assemble(WordIndex& x, std::vector<Chunk>& chunks, Unfilled<Entry>& entries) {
        struct Place {
            std::size_t row = 0, folded = 0, differing = 0, differingBytes = 0, entry = 0;
        };
        std::vector<Place> at(chunks.size() + 1);
        for (std::size_t i = 0; i < chunks.size(); ++i) {
            const Chunk& c = chunks[i];
            at[i + 1] =
                Place{at[i].row + c.rows(), at[i].folded + c.folded.size(),
                      at[i].differing + c.differs.size(), at[i].differingBytes + c.differing.size(),
                      at[i].entry + c.rows() - c.nulls.size()};
        }
        const Place all = at.back();
        const std::size_t n = all.row;
        std::vector<std::uint64_t> nulls((n + 63) / 64, 0), differs((n + 63) / 64, 0);
        for (std::size_t i = 0; i < chunks.size(); ++i) {
            for (std::uint32_t r : chunks[i].nulls)
                setBit(nulls, at[i].row + r);
            for (std::uint32_t r : chunks[i].differs)
                setBit(differs, at[i].row + r);
        }
        Unfilled<char> folded(all.folded), words(all.differingBytes);
        Unfilled<std::uint32_t> foldStart(n + 1), wordStart(all.differing + 1);
        Unfilled<std::int32_t> concepts(n);
        entries = Unfilled<Entry>(all.entry); // filled as the chunks go
        foldStart[0] = 0;
        wordStart[0] = 0;
        const int pieces = piecesFor(chunks.size(), 1);
        runPieces(pieces, [&](int p) {
            for (std::size_t i = pieceBegin(chunks.size(), pieces, p);
                 i < pieceBegin(chunks.size(), pieces, p + 1); ++i) {
                Chunk& c = chunks[i];
                const Place& to = at[i];
                // Each part handed back as soon as it is copied, so that the workers' chunks
                // under way are held twice for as little as they can be.
                const std::size_t rows = c.rows();
                std::copy(c.folded.begin(), c.folded.end(), folded.data() + to.folded);
                std::string().swap(c.folded);
                for (std::size_t r = 0; r < rows; ++r)
                    foldStart[to.row + r + 1] =
                        static_cast<std::uint32_t>(to.folded + c.foldEnd[r]);
                std::vector<std::uint32_t>().swap(c.foldEnd);
                std::copy(c.conceptId.begin(), c.conceptId.end(), concepts.data() + to.row);
                std::vector<std::int32_t>().swap(c.conceptId);
                std::copy(c.differing.begin(), c.differing.end(), words.data() + to.differingBytes);
                std::string().swap(c.differing);
                for (std::size_t k = 0; k < c.differingEnd.size(); ++k)
                    wordStart[to.differing + k + 1] =
                        static_cast<std::uint32_t>(to.differingBytes + c.differingEnd[k]);
                std::vector<std::uint32_t>().swap(c.differingEnd);
                std::size_t nextNull = 0, e = to.entry;
                for (std::size_t r = 0; r < rows; ++r) {
                    if (nextNull < c.nulls.size() && c.nulls[nextNull] == r) {
                        ++nextNull;
                        continue;
                    }
                    entries[e++] =
                        Entry{c.heads[r], c.tails[r], static_cast<std::uint32_t>(to.row + r)};
                }
                c.release();
            }
        });
        x.m_folded = folded.array<std::string>();
        x.m_foldStart = foldStart.array<std::vector<std::uint32_t>>();
        x.m_concept = concepts.array<std::vector<std::int32_t>>();
        x.m_words = words.array<std::string>();
        x.m_wordStart = wordStart.array<std::vector<std::uint32_t>>();
        x.m_null = std::move(nulls);
        x.m_differs = std::move(differs);
        x.countDiffering();
    }
};

struct WordIndex::Sorting {
    // The display order: rows without a word first, then by sort key, bytes, rowid. The first
    // twelve bytes of the keys' primary level order most rows; what is still equal (a long
    // beginning in common, or words apart only in accents or case) is ordered by the collator
    // itself, on the worker that sorted it, each with a collator of its own.
    static void display(WordIndex& x, Unfilled<Entry>& entries, const Language& l) {
        std::atomic<bool> failed{false};
        sortEntries(entries, [&] {
            UErrorCode status = U_ZERO_ERROR;
            std::shared_ptr<UCollator> collator(ucol_open(l.locale, &status), ucol_close);
            if (U_FAILURE(status)) {
                failed = true;
                collator.reset();
            } else {
                ucol_setStrength(collator.get(), UCOL_TERTIARY); // as the ordering collation
            }
            return [&x, collator](Entry* begin, Entry* end) {
                if (!collator)
                    return;
                std::sort(begin, end, [&](const Entry& a, const Entry& b) {
                    const std::string_view wa = x.wordBytes(a.id), wb = x.wordBytes(b.id);
                    UErrorCode st = U_ZERO_ERROR;
                    const UCollationResult c =
                        ucol_strcollUTF8(collator.get(), wa.data(), static_cast<int32_t>(wa.size()),
                                         wb.data(), static_cast<int32_t>(wb.size()), &st);
                    if (c != UCOL_EQUAL)
                        return c == UCOL_LESS;
                    if (const int byBytes = compareBytes(wa, wb))
                        return byBytes < 0;
                    return a.id < b.id; // ids follow rowids
                });
            };
        });
        if (failed)
            throw std::runtime_error("no collation for the word order");

        const std::size_t n = x.rowCount();
        std::vector<std::uint32_t> order(n);
        std::size_t nulls = 0;
        for (std::uint32_t id = 0; id < n; ++id)
            if (x.isNull(id))
                order[nulls++] = id;
        const int ps = piecesFor(entries.size());
        runPieces(ps, [&](int p) {
            for (std::size_t i = pieceBegin(entries.size(), ps, p);
                 i < pieceBegin(entries.size(), ps, p + 1); ++i)
                order[nulls + i] = entries[i].id;
        });
        x.m_nullWords = nulls;
        x.m_order = std::make_shared<const Ids>(std::move(order));
    }

    // The folded order, with the same entries: by folded bytes, then row id, kept as display
    // positions (a prefix's rows are then marked by position at once). The entries are sorted by
    // the first twelve bytes, and what is still equal by the bytes themselves, on the workers.
    static void folded(WordIndex& x, Unfilled<Entry>& entries) {
        const std::size_t n = x.rowCount();
        const int pieces = piecesFor(n, 65536);
        std::vector<std::size_t> first(static_cast<std::size_t>(pieces) + 1, 0);
        for (int p = 0; p < pieces; ++p) {
            std::size_t words = 0;
            for (std::size_t id = pieceBegin(n, pieces, p); id < pieceBegin(n, pieces, p + 1); ++id)
                words += !x.isNull(static_cast<std::uint32_t>(id));
            first[static_cast<std::size_t>(p) + 1] = first[static_cast<std::size_t>(p)] + words;
        }
        if (entries.size() != first.back())
            entries = Unfilled<Entry>(first.back());
        runPieces(pieces, [&](int p) {
            std::size_t k = first[static_cast<std::size_t>(p)];
            for (std::size_t id = pieceBegin(n, pieces, p); id < pieceBegin(n, pieces, p + 1); ++id)
                if (!x.isNull(static_cast<std::uint32_t>(id))) {
                    const std::string_view f = x.foldedBytes(static_cast<std::uint32_t>(id));
                    entries[k++] =
                        Entry{bigEndian(f),
                              static_cast<std::uint32_t>(
                                  bigEndian(f.substr(std::min<std::size_t>(8, f.size()))) >> 32),
                              static_cast<std::uint32_t>(id)};
                }
        });
        sortEntries(entries, [&] {
            return [&x](Entry* begin, Entry* end) {
                std::sort(begin, end, [&](const Entry& p, const Entry& q) {
                    if (const int c = compareBytes(x.foldedBytes(p.id), x.foldedBytes(q.id)))
                        return c < 0;
                    return p.id < q.id;
                });
            };
        });
        Unfilled<std::uint32_t> position = positionsOf(*x.m_order);
        Unfilled<std::uint32_t> byFolded(entries.size());
        const int copies = piecesFor(entries.size(), 65536);
        runPieces(copies, [&](int p) {
            for (std::size_t i = pieceBegin(entries.size(), copies, p);
                 i < pieceBegin(entries.size(), copies, p + 1); ++i)
                byFolded[i] = position[entries[i].id];
        });
        x.m_byFolded = byFolded.array<std::vector<std::uint32_t>>();
    }

    // The concept order: rows by concept, then display position; rows without a concept are
    // left out. Every row is keyed by (concept biased to sort as unsigned, position), so that
    // those without one sort first, in one stretch cut off after the sort.
    static void concepts(WordIndex& x) {
        const Ids& order = *x.m_order;
        const std::size_t n = order.size();
        Unfilled<std::uint64_t> keyed(n);
        const int pieces = piecesFor(n, 65536);
        runPieces(pieces, [&](int p) {
            for (auto pos = static_cast<std::uint32_t>(pieceBegin(n, pieces, p));
                 pos < pieceBegin(n, pieces, p + 1); ++pos)
                keyed[pos] = (std::uint64_t(static_cast<std::uint32_t>(x.m_concept[order[pos]]) ^
                                            0x80000000u)
                              << 32) |
                             pos;
        });
        sortByKey(
            keyed, [](std::uint64_t k) { return k; }, std::less<std::uint64_t>());
        static_assert((static_cast<std::uint32_t>(NullConcept) ^ 0x80000000u) == 0);
        const std::size_t none = static_cast<std::size_t>(
            std::lower_bound(keyed.data(), keyed.data() + n, std::uint64_t(1) << 32) -
            keyed.data());
        Unfilled<std::uint32_t> byConcept(n - none);
        const int copies = piecesFor(n - none, 65536);
        runPieces(copies, [&](int p) {
            for (std::size_t i = pieceBegin(n - none, copies, p);
                 i < pieceBegin(n - none, copies, p + 1); ++i)
                byConcept[i] = order[static_cast<std::uint32_t>(keyed[none + i])];
        });
        x.m_byConcept = byConcept.array<std::vector<std::uint32_t>>();
    }
};

struct WordIndex::Appending {
    // Adds one row read from the table, folded; false when the index cannot hold it.
    static bool addRow(WordIndex& x, const RawRow& row) {
        const std::size_t id = x.m_concept.size();
        if (x.m_folded.size() + row.word.size() > std::numeric_limits<std::uint32_t>::max() / 4)
            return false;
        x.m_concept.change([&](auto& v) { v.push_back(row.conceptId); });
        if ((id & 63) == 0) {
            x.m_null.change([](auto& v) { v.push_back(0); });
            x.m_differs.change([](auto& v) { v.push_back(0); });
            const auto before = static_cast<std::uint32_t>(x.m_wordStart.size() - 1);
            x.m_differingBefore.change([&](auto& v) { v.push_back(before); });
        }
        if (row.nullWord)
            x.m_null.change([&](auto& v) { setBit(v, id); });
        bool differs = false;
        x.m_folded.change([&](std::string& folded) {
            const std::size_t at = folded.size();
            appendFolded(folded, row.word);
            differs = std::string_view(folded.data() + at, folded.size() - at) != row.word;
            folded.push_back('\0');
        });
        if (differs) {
            x.m_differs.change([&](auto& v) { setBit(v, id); });
            x.m_words.change([&](std::string& w) { w.append(row.word); });
            const auto end = static_cast<std::uint32_t>(x.m_words.size());
            x.m_wordStart.change([&](auto& v) { v.push_back(end); });
        }
        const auto end = static_cast<std::uint32_t>(x.m_folded.size());
        x.m_foldStart.change([&](auto& v) { v.push_back(end); });
        return true;
    }
};

void WordIndex::countDiffering() {
    std::vector<std::uint32_t> differingBefore(m_differs.size());
    std::uint32_t before = 0;
    for (std::size_t w = 0; w < m_differs.size(); ++w) {
        differingBefore[w] = before;
        before += static_cast<std::uint32_t>(std::popcount(m_differs[w]));
    }
    m_differingBefore = std::move(differingBefore);
}

namespace {

// The language's table of primary weights, made for a large table on a thread of its own while
// the first rows are read.
std::future<void> primaryWeightsMeanwhile(const Language& l, const TableSignature& signature) {
    if (!largeForTheTable(signature))
        return {};
    return std::async(std::launch::async, [&l] { PrimaryWeights::of(l.locale); });
}

} // namespace

int WordIndex::partsToRead(const TableSignature& signature) {
    const std::int64_t inPartsFrom = fineSplitting() ? 64 : ReadInPartsFrom;
    return signature.rows >= inPartsFrom
               ? piecesFor(static_cast<std::size_t>(signature.rows), 32768, 4)
               : 1;
}

std::shared_ptr<WordIndex> WordIndex::build(const Language& l, const TableSignature& signature,
                                            QString conceptColumn, QString wordColumn, int parts,
                                            const PartReaderFn& readPart,
                                            const ReadProgressFn& progress,
                                            const std::function<void()>& readDone) {
    const LargeBlocksMapped mapped;
    const auto weights = primaryWeightsMeanwhile(l, signature);
    std::shared_ptr<WordIndex> x = unbuilt(l, signature);
    x->m_conceptColumn = std::move(conceptColumn);
    x->m_wordColumn = std::move(wordColumn);
    if (progress)
        progress(0, signature.rows);
    std::vector<Chunk> chunks;
    if (!(parts > 1 && Reading::readInParts(l, signature, progress, readPart, parts, chunks))) {
        chunks.clear(); // in one go, on the caller's thread
        if (!Reading::readWhole(l, signature, progress, readPart, chunks)) {
            if (readDone)
                readDone();
            return unbuilt(l, signature);
        }
    }
    if (readDone)
        readDone();
    return finish(std::move(x), chunks, progress);
}

std::shared_ptr<WordIndex> WordIndex::unbuilt(const Language& l, const TableSignature& signature) {
    std::shared_ptr<WordIndex> x(new WordIndex);
    x->m_language = &l;
    x->m_signature = signature;
    return x;
}

std::shared_ptr<WordIndex> WordIndex::finish(std::shared_ptr<WordIndex> x,
                                             std::vector<Chunk>& chunks,
                                             const ReadProgressFn& progress) {
    const Language& l = *x->m_language;
    std::int64_t rows = 0, maxRowid = 0;
    for (const Chunk& c : chunks) {
        rows += static_cast<std::int64_t>(c.rows());
        if (c.rows())
            maxRowid = c.lastRowid;
    }
    x->m_signature = TableSignature{maxRowid, rows};
    Unfilled<Entry> entries;
#if defined(__GLIBC__)
    malloc_trim(0); // the closed readers' page caches, before the index takes its arrays
#endif
    Assembling::assemble(*x, chunks, entries);
    chunks.clear();
#if defined(__GLIBC__)
    malloc_trim(0); // what the chunks held, before the sorts take theirs
#endif
    Sorting::display(*x, entries, l);
    Sorting::folded(*x, entries);
    entries = Unfilled<Entry>();
    Sorting::concepts(*x);
    x->m_usable = true;
#if defined(__GLIBC__)
    malloc_trim(0); // the workers' arenas keep what the build freed: hand it back
#endif
    if (progress)
        progress(rows, rows);
    return x;
}

bool WordIndex::appendRows(const std::vector<TableRow>& rows, const TableSignature& signature) {
    if (!m_usable)
        return false;
    forgetRecent(); // the rows kept for a text lack the new rows
    const std::size_t oldCount = rowCount();
    // Check first, change nothing until every new row is known to fit.
    std::vector<RawRow> raw(rows.size());
    std::int64_t maxRowid = m_signature.maxRowid;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!fromTableRow(rows[i], raw[i]) || raw[i].rowid <= maxRowid)
            return false;
        maxRowid = raw[i].rowid;
    }
    if (rows.size() > oldCount / 4 + 64 ||
        static_cast<std::int64_t>(oldCount + rows.size()) != signature.rows ||
        maxRowid != signature.maxRowid)
        return false; // rows were removed as well (the old ids no longer hold), or so many
                      // were added that reading afresh is as quick
    for (const RawRow& row : raw)
        if (!Appending::addRow(*this, row))
            return false;
    const std::size_t n = rowCount();
    if (n == oldCount) {
        m_signature = signature;
        return true;
    }

    // The new rows go into each order where they belong: they sort by the collation like all
    // others, and after every equal old row since their ids are higher. A binary search places
    // each, and one pass moves the runs between: a few rows added to a million-row order cost
    // a few dozen comparisons and a copy, never a comparison per old row.
    SortKeys keys;
    keys.open(m_language->locale);
    std::vector<std::uint32_t> added;
    for (std::size_t id = oldCount; id < n; ++id)
        added.push_back(static_cast<std::uint32_t>(id));
    auto displayLess = [&](std::uint32_t a, std::uint32_t b) {
        const bool na = isNull(a), nb = isNull(b);
        if (na || nb)
            return na && (!nb || a < b);
        if (const int c = keys.compare(wordBytes(a), wordBytes(b)))
            return c < 0;
        if (const int c = compareBytes(wordBytes(a), wordBytes(b)))
            return c < 0;
        return a < b;
    };
    std::stable_sort(added.begin(), added.end(), displayLess);
    // Lists still reading the old order keep it (the new one is then a copy); else it takes
    // the rows where it is.
    std::shared_ptr<Ids> order = m_order.use_count() == 1 ? std::const_pointer_cast<Ids>(m_order)
                                                          : std::make_shared<Ids>(*m_order);
    std::vector<std::size_t> at;
    order->change([&](std::vector<std::uint32_t>& v) { at = insertSorted(v, added, displayLess); });
    for (std::uint32_t id : added)
        m_nullWords += isNull(id);
    m_order = std::move(order);
    // An old display position moves up by the new rows placed before it.
    auto shifted = [&at](std::uint32_t p) {
        return p +
               static_cast<std::uint32_t>(std::upper_bound(at.begin(), at.end(), p) - at.begin());
    };

    // The folded order and the concept order take the new rows in the same way; the folded
    // order's old positions move to where their rows are now.
    const Ids& now = *m_order;
    std::vector<std::uint32_t> newWords;
    for (std::size_t i = 0; i < added.size(); ++i)
        if (!isNull(added[i]))
            newWords.push_back(static_cast<std::uint32_t>(at[i] + i));
    auto foldedLess = [&](std::uint32_t a, std::uint32_t b) {
        if (const int c = compareBytes(foldedBytes(now[a]), foldedBytes(now[b])))
            return c < 0;
        return now[a] < now[b];
    };
    std::sort(newWords.begin(), newWords.end(), foldedLess);
    m_byFolded.change([&](std::vector<std::uint32_t>& v) {
        for (std::uint32_t& p : v)
            p = shifted(p);
        insertSorted(v, newWords, foldedLess);
    });

    std::vector<std::uint32_t> newConcepts;
    for (std::uint32_t id : added)
        if (m_concept[id] != NullConcept)
            newConcepts.push_back(id);
    // Rows of one concept are in display order; a row's position is found in the orders
    // (only rows sharing a concept need it, so no positions by id are kept).
    auto positionOf = [&](std::uint32_t id) -> std::size_t {
        if (isNull(id)) // the rows without a word come first, by id
            return static_cast<std::size_t>(
                std::lower_bound(now.begin(), now.begin() + m_nullWords, id) - now.begin());
        const std::string_view f = foldedBytes(id);
        const auto p =
            std::partition_point(m_byFolded.begin(), m_byFolded.end(), [&](std::uint32_t pos) {
                const int c = compareBytes(foldedBytes(now[pos]), f);
                return c < 0 || (c == 0 && now[pos] < id);
            });
        return *p;
    };
    auto conceptLess = [&](std::uint32_t a, std::uint32_t b) {
        if (m_concept[a] != m_concept[b])
            return m_concept[a] < m_concept[b];
        return positionOf(a) < positionOf(b);
    };
    std::sort(newConcepts.begin(), newConcepts.end(), conceptLess);
    m_byConcept.change(
        [&](std::vector<std::uint32_t>& v) { insertSorted(v, newConcepts, conceptLess); });

    m_signature = signature;
    return true;
}

QString WordIndex::word(std::uint32_t id) const {
    if (isNull(id))
        return QString();
    return textOfUtf8(wordBytes(id));
}

QString WordIndex::conceptText(std::uint32_t id) const {
    const std::int32_t c = m_concept[id];
    return c == NullConcept ? QString() : QString::number(c);
}

} // namespace store::detail
