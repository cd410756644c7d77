// Building a word index from its table and keeping it up to date.
#include "store/detail/wordindex.h"

#include "store/detail/foldedtext.h"
#include "store/detail/parallel.h"
#include "store/detail/sortkeys.h"
#include "store/detail/sqlitecall.h"
#include "store/detail/storesql.h"

#include <sqlite3.h>
#include <unicode/ucol.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <atomic>
#include <bit>
#include <limits>
#include <stdexcept>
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

bool readRow(sqlite3_stmt* st, RawRow& row) {
    row.rowid = sqlite3_column_int64(st, 0);
    switch (sqlite3_column_type(st, 1)) {
    case SQLITE_NULL:
        row.conceptId = NullConcept;
        break;
    case SQLITE_INTEGER: {
        const std::int64_t v = sqlite3_column_int64(st, 1);
        if (v <= NullConcept || v > std::numeric_limits<std::int32_t>::max())
            return false;
        row.conceptId = static_cast<std::int32_t>(v);
        break;
    }
    default:
        return false; // a concept stored as text, real or blob: SQL decides what it means
    }
    switch (sqlite3_column_type(st, 2)) {
    case SQLITE_NULL:
        row.nullWord = true;
        row.word = {};
        return true;
    case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
        row.nullWord = false;
        row.word = std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(st, 2)));
        return true;
    }
    default:
        return false; // numbers sort before all texts, blobs after: leave those tables to SQL
    }
}

// A sort entry during a build: the first eight bytes of a key, big-endian, decide most
// comparisons alone; equal heads are finished by the collator.
#pragma pack(push, 4)
struct Entry {
    std::uint64_t head;
    std::uint32_t id;
};
#pragma pack(pop)
static_assert(sizeof(Entry) == 12);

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

// Sorts in pieces on the workers, then merges the pieces pairwise, each merge cut into parts
// that the workers share. `less` must be a strict total order (no two elements equal).
template <typename T, typename Less> void parallelSort(std::vector<T>& v, Less less) {
    int pieces = piecesFor(v.size(), 65536);
    while (pieces & (pieces - 1))
        --pieces; // a power of two, so the merges pair up
    if (pieces <= 1) {
        std::sort(v.begin(), v.end(), less);
        return;
    }
    std::vector<std::size_t> bounds;
    for (int p = 0; p <= pieces; ++p)
        bounds.push_back(pieceBegin(v.size(), pieces, p));
    runPieces(pieces, [&](int p) {
        std::sort(v.begin() + static_cast<std::ptrdiff_t>(bounds[p]),
                  v.begin() + static_cast<std::ptrdiff_t>(bounds[p + 1]), less);
    });
    std::vector<T> buffer(v.size());
    for (int width = 1; width < pieces; width *= 2) {
        const int merges = pieces / (2 * width);
        const int parts = pieces / merges; // every worker busy in every round
        runPieces(merges * parts, [&](int task) {
            const int m = task / parts, part = task % parts;
            const T* a = v.data() + bounds[2 * width * m];
            const T* b = v.data() + bounds[2 * width * m + width];
            const T* c = v.data() + bounds[2 * width * (m + 1)];
            const std::size_t na = static_cast<std::size_t>(b - a);
            // This part merges a's elements [i0, i1) with b's below the same bounds.
            const std::size_t i0 = pieceBegin(na, parts, part),
                              i1 = pieceBegin(na, parts, part + 1);
            auto cut = [&](std::size_t i) {
                return i >= na ? c : std::lower_bound(b, c, a[i], less);
            };
            const T* j0 = part == 0 ? b : cut(i0);
            const T* j1 = part + 1 == parts ? c : cut(i1);
            T* out = buffer.data() + bounds[2 * width * m] + i0 + static_cast<std::size_t>(j0 - b);
            std::merge(a + i0, a + i1, j0, j1, out, less);
        });
        v.swap(buffer);
    }
}

// Large blocks straight from the system and back to it when freed: left to itself, glibc raises
// this threshold after the first large free, and each later build's buffers then stay in the
// heap.
void mapLargeBlocks() {
#if defined(__GLIBC__)
    static const bool mapped = mallopt(M_MMAP_THRESHOLD, 1 << 17) != 0;
    (void)mapped;
#endif
}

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

// The display positions after `added` went into the order before the old positions `at`:
// each old row moves up by the new rows placed before it, in one pass in id order.
void shiftPositions(std::vector<std::uint32_t>& position, const std::vector<std::size_t>& at,
                    const std::vector<std::uint32_t>& added) {
    const std::size_t old = position.size();
    if (at.size() == 1) {
        const auto first = static_cast<std::uint32_t>(at[0]);
        for (std::uint32_t& p : position)
            p += p >= first;
    } else if (!at.empty()) {
        for (std::uint32_t& p : position)
            p += static_cast<std::uint32_t>(std::upper_bound(at.begin(), at.end(), p) - at.begin());
    }
    if (position.capacity() < old + added.size())
        position.reserve(old + added.size() + old / 64 + 64);
    position.resize(old + added.size());
    for (std::size_t i = 0; i < added.size(); ++i)
        position[added[i]] = static_cast<std::uint32_t>(at[i] + i);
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
    std::vector<std::uint64_t> tails;   // the next eight bytes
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
    }
};

namespace {

constexpr std::int64_t RowsPerChunk = 65536;
constexpr std::int64_t ReadInPartsFrom = 150000;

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

// Reads rows lo <= rowid <= hi (all rows when hi < lo) into chunks of RowsPerChunk rows.
template <typename ChunkT, typename OnRows, typename OnFull>
bool readRows(sqlite3* handle, const Language& l, std::int64_t lo, std::int64_t hi,
              std::vector<ChunkT>& chunks, OnRows onRows, OnFull onFull) {
    const bool all = hi < lo;
    SqliteStatement st(handle,
                       sql::tableRows(l, all ? sql::RowRange::All : sql::RowRange::Between));
    if (!all) {
        st.bindInt64(1, lo);
        st.bindInt64(2, hi);
    }
    RawRow row;
    while (st.next())
        if (!readRow(st.get(), row) || !addToChunks(chunks, row, onRows, onFull))
            return false;
    return true;
}

} // namespace

// The parts of a build that run over all rows at once.
struct WordIndex::Builder {
    // Reads the whole table into chunks: in parts on the workers, each on a handle of its
    // own, when the table is large and the file allows it; else on `handle`. Folding and sort
    // keys are made on the workers either way. False when the index cannot hold a value.
    static bool read(sqlite3* handle, const Language& l, const TableSignature& signature,
                     const ReadProgressFn& progress, const ReaderFn& openReader,
                     std::vector<Chunk>& out) {
        std::atomic<std::int64_t> done{0};
        const std::int64_t inPartsFrom = fineSplitting() ? 64 : ReadInPartsFrom;
        const int parts = signature.rows >= inPartsFrom && openReader
                              ? piecesFor(static_cast<std::size_t>(signature.rows), 65536)
                              : 1;
        if (parts > 1 && readInParts(handle, l, signature, progress, openReader, parts, out))
            return true;
        out.clear(); // read in one go (a value the index cannot hold shows there too)
        if (!readRows(
                handle, l, 0, -1, out,
                [&](std::int64_t rows) {
                    done += rows;
                    if (progress)
                        progress(done.load(), signature.rows);
                },
                [](Chunk&) {})) // prepared below, on the workers
            return false;
        prepareAll(l, out);
        return true;
    }

    // Folds the chunks read on one thread and makes their keys, on the workers.
    static void prepareAll(const Language& l, std::vector<Chunk>& out) {
        for (Chunk& c : out)
            c.keys.open(l.locale); // here: it may throw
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
        prepareAll(l, out);
        return true;
    }

    // Each worker reads one run of rowids on a handle of its own and prepares its chunks; the
    // caller's thread takes the first run on `handle` and reports the progress. False when a
    // handle could not be had, a part failed, or the parts do not add up to the table.
    static bool readInParts(sqlite3* handle, const Language& l, const TableSignature& signature,
                            const ReadProgressFn& progress, const ReaderFn& openReader, int parts,
                            std::vector<Chunk>& out) {
        std::vector<sqlite3*> readers(static_cast<std::size_t>(parts), nullptr);
        readers[0] = handle;
        bool opened = true;
        for (int p = 1; p < parts && opened; ++p)
            opened = (readers[static_cast<std::size_t>(p)] = openReader()) != nullptr;
        const bool read =
            opened && readParts(l, signature, progress, parts, out,
                                [&](int p, std::int64_t lo, std::int64_t hi, auto& chunks,
                                    auto& onRows, auto& onFull) {
                                    return readRows(readers[static_cast<std::size_t>(p)], l, lo, hi,
                                                    chunks, onRows, onFull);
                                });
        for (int p = 1; p < parts; ++p)
            if (readers[static_cast<std::size_t>(p)])
                sqlite3_close(readers[static_cast<std::size_t>(p)]);
        return read;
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
        runPieces(parts, [&](int p) {
            const auto i = static_cast<std::size_t>(p);
            const std::int64_t lo =
                p == 0 ? std::numeric_limits<std::int64_t>::min() : span * p / parts + 1;
            const std::int64_t hi =
                p + 1 == parts ? std::numeric_limits<std::int64_t>::max() : span * (p + 1) / parts;
            try {
                auto prepare = [&](Chunk& c) {
                    c.keys.open(l.locale);
                    c.prepare();
                };
                auto onRows = [&](std::int64_t rows) {
                    done += rows;
                    if (p == 0 && progress)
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

    // Copies the chunks' rows into the index, in rowid order, each chunk's memory handed back
    // as soon as it is copied; keeps a word itself only where it differs from its folded form.
    static void assemble(WordIndex& x, std::vector<Chunk>& chunks, std::vector<Entry>& entries,
                         std::vector<std::uint64_t>& tails) {
        std::size_t n = 0, folded = 0, differing = 0, differingBytes = 0, withWord = 0;
        for (const Chunk& c : chunks) {
            n += c.rows();
            folded += c.folded.size();
            differing += c.differs.size();
            differingBytes += c.differing.size();
            withWord += c.rows() - c.nulls.size();
        }
        // Reserved, not filled: pages are taken only as the chunks' rows move in, one chunk
        // after the other, each handed back at once, so the rows are held about once.
        x.m_folded.reserve(folded);
        x.m_foldStart.reserve(n + 1);
        x.m_concept.reserve(n);
        x.m_words.reserve(differingBytes);
        x.m_wordStart.reserve(differing + 1);
        entries.reserve(withWord);
        tails.reserve(n);
        x.m_foldStart.assign(1, 0);
        x.m_wordStart.assign(1, 0);
        x.m_null.assign((n + 63) / 64, 0);
        x.m_differs.assign((n + 63) / 64, 0);
        std::size_t firstId = 0;
        for (Chunk& c : chunks) {
            const auto foldBase = static_cast<std::uint32_t>(x.m_folded.size());
            const auto wordBase = static_cast<std::uint32_t>(x.m_words.size());
            x.m_folded.append(c.folded);
            for (std::uint32_t end : c.foldEnd)
                x.m_foldStart.push_back(foldBase + end);
            x.m_concept.insert(x.m_concept.end(), c.conceptId.begin(), c.conceptId.end());
            x.m_words.append(c.differing);
            for (std::uint32_t end : c.differingEnd)
                x.m_wordStart.push_back(wordBase + end);
            for (std::uint32_t i : c.nulls)
                setBit(x.m_null, firstId + i);
            for (std::uint32_t i : c.differs)
                setBit(x.m_differs, firstId + i);
            tails.insert(tails.end(), c.tails.begin(), c.tails.end());
            std::size_t nextNull = 0;
            for (std::size_t i = 0; i < c.rows(); ++i) {
                if (nextNull < c.nulls.size() && c.nulls[nextNull] == i) {
                    ++nextNull;
                    continue;
                }
                entries.push_back(Entry{c.heads[i], static_cast<std::uint32_t>(firstId + i)});
            }
            firstId += c.rows();
            c.release();
            std::vector<std::int32_t>().swap(c.conceptId);
            std::vector<std::uint64_t>().swap(c.tails);
        }
        x.countDiffering();
    }

    // The display order: rows without a word first, then by sort key, bytes, rowid. The heads
    // order most rows; each run of equal heads is then ordered by the next eight bytes of the
    // keys, and what is still equal by the collator itself, on the workers.
    static void display(WordIndex& x, std::vector<Entry>& entries,
                        const std::vector<std::uint64_t>& tails, const Language& l) {
        parallelSort(entries, [](const Entry& a, const Entry& b) {
            return a.head != b.head ? a.head < b.head : a.id < b.id;
        });
        std::vector<std::pair<std::size_t, std::size_t>> runs;
        for (std::size_t i = 0; i < entries.size();) {
            std::size_t j = i + 1;
            while (j < entries.size() && entries[j].head == entries[i].head)
                ++j;
            if (j - i > 1)
                runs.emplace_back(i, j);
            i = j;
        }
        std::atomic<std::size_t> nextRun{0};
        std::atomic<bool> failed{false};
        runPieces(piecesFor(entries.size(), 65536), [&](int) {
            UErrorCode status = U_ZERO_ERROR;
            UCollator* collator = ucol_open(l.locale, &status);
            if (U_FAILURE(status)) {
                failed = true;
                return;
            }
            ucol_setStrength(collator, UCOL_TERTIARY); // as the ordering collation
            auto less = [&](std::uint32_t a, std::uint32_t b) {
                const std::string_view wa = x.wordBytes(a), wb = x.wordBytes(b);
                UErrorCode st = U_ZERO_ERROR;
                const UCollationResult c =
                    ucol_strcollUTF8(collator, wa.data(), static_cast<int32_t>(wa.size()),
                                     wb.data(), static_cast<int32_t>(wb.size()), &st);
                if (c != UCOL_EQUAL)
                    return c == UCOL_LESS;
                if (const int byBytes = compareBytes(wa, wb))
                    return byBytes < 0;
                return a < b; // ids follow rowids
            };
            std::vector<std::uint32_t> ids;
            for (std::size_t r; (r = nextRun++) < runs.size();) {
                const auto [b, e] = runs[r];
                ids.clear();
                for (std::size_t i = b; i < e; ++i)
                    ids.push_back(entries[i].id);
                std::sort(ids.begin(), ids.end(), [&](std::uint32_t p, std::uint32_t q) {
                    return tails[p] != tails[q] ? tails[p] < tails[q] : p < q;
                });
                for (auto i = ids.begin(); i != ids.end();) {
                    auto j = i + 1;
                    while (j != ids.end() && tails[*j] == tails[*i])
                        ++j;
                    if (j - i > 1)
                        std::sort(i, j, less);
                    i = j;
                }
                for (std::size_t i = b; i < e; ++i)
                    entries[i].id = ids[i - b];
            }
            ucol_close(collator);
        });
        if (failed)
            throw std::runtime_error("no collation for the word order");

        const std::size_t n = x.rowCount();
        auto order = std::make_shared<std::vector<std::uint32_t>>(n);
        std::size_t nulls = 0;
        for (std::uint32_t id = 0; id < n; ++id)
            if (x.isNull(id))
                (*order)[nulls++] = id;
        const int ps = piecesFor(entries.size());
        runPieces(ps, [&](int p) {
            for (std::size_t i = pieceBegin(entries.size(), ps, p);
                 i < pieceBegin(entries.size(), ps, p + 1); ++i)
                (*order)[nulls + i] = entries[i].id;
        });
        x.m_nullWords = nulls;
        x.m_order = std::move(order);
    }

    // The folded order, with the same entries: by folded bytes, then row id.
    static void folded(WordIndex& x, std::vector<Entry>& entries) {
        const std::size_t n = x.rowCount();
        entries.clear();
        for (std::uint32_t id = 0; id < n; ++id)
            if (!x.isNull(id))
                entries.push_back(Entry{bigEndian(x.foldedBytes(id)), id});
        parallelSort(entries, [&](const Entry& a, const Entry& b) {
            if (a.head != b.head)
                return a.head < b.head;
            const std::string_view fa = x.foldedBytes(a.id), fb = x.foldedBytes(b.id);
            if (const int c = compareBytes(fa.substr(std::min<std::size_t>(8, fa.size())),
                                           fb.substr(std::min<std::size_t>(8, fb.size()))))
                return c < 0;
            return a.id < b.id;
        });
        x.m_byFolded.resize(entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i)
            x.m_byFolded[i] = entries[i].id;
    }

    static void positions(WordIndex& x) {
        const std::vector<std::uint32_t>& order = *x.m_order;
        x.m_position.assign(order.size(), 0);
        for (std::uint32_t pos = 0; pos < order.size(); ++pos)
            x.m_position[order[pos]] = pos;
    }

    static void concepts(WordIndex& x) {
        const std::vector<std::uint32_t>& order = *x.m_order;
        std::vector<std::uint64_t> keyed; // concept (biased to sort as unsigned), then position
        keyed.reserve(order.size());
        for (std::uint32_t pos = 0; pos < order.size(); ++pos) {
            const std::int32_t c = x.m_concept[order[pos]];
            if (c != NullConcept)
                keyed.push_back((std::uint64_t(static_cast<std::uint32_t>(c) ^ 0x80000000u) << 32) |
                                pos);
        }
        parallelSort(keyed, std::less<std::uint64_t>());
        x.m_byConcept.resize(keyed.size());
        for (std::size_t i = 0; i < keyed.size(); ++i)
            x.m_byConcept[i] = order[static_cast<std::uint32_t>(keyed[i])];
    }

    // Adds one row read from the table, folded; false when the index cannot hold it.
    static bool addRow(WordIndex& x, const RawRow& row) {
        const std::size_t id = x.m_concept.size();
        if (x.m_folded.size() + row.word.size() > std::numeric_limits<std::uint32_t>::max() / 4)
            return false;
        x.m_concept.push_back(row.conceptId);
        if ((id & 63) == 0) {
            x.m_null.push_back(0);
            x.m_differs.push_back(0);
            x.m_differingBefore.push_back(static_cast<std::uint32_t>(x.m_wordStart.size() - 1));
        }
        if (row.nullWord)
            setBit(x.m_null, id);
        const std::size_t at = x.m_folded.size();
        appendFolded(x.m_folded, row.word);
        if (std::string_view(x.m_folded.data() + at, x.m_folded.size() - at) != row.word) {
            setBit(x.m_differs, id);
            x.m_words.append(row.word);
            x.m_wordStart.push_back(static_cast<std::uint32_t>(x.m_words.size()));
        }
        x.m_folded.push_back('\0');
        x.m_foldStart.push_back(static_cast<std::uint32_t>(x.m_folded.size()));
        return true;
    }
};

void WordIndex::countDiffering() {
    m_differingBefore.resize(m_differs.size());
    std::uint32_t before = 0;
    for (std::size_t w = 0; w < m_differs.size(); ++w) {
        m_differingBefore[w] = before;
        before += static_cast<std::uint32_t>(std::popcount(m_differs[w]));
    }
}

std::shared_ptr<WordIndex> WordIndex::build(sqlite3* handle, const Language& l,
                                            const TableSignature& signature,
                                            const ReadProgressFn& progress,
                                            const ReaderFn& openReader) {
    std::shared_ptr<WordIndex> x = unbuilt(l, signature);
    {
        SqliteStatement names(handle, sql::columnNames(l));
        x->m_conceptColumn = names.columnName(0);
        x->m_wordColumn = names.columnName(1);
    }
    {
        SqliteStatement covering(handle, sql::coveringIndexes(l));
        x->m_scansInRowidOrder = covering.next() && sqlite3_column_int64(covering.get(), 0) == 0;
    }
    if (progress)
        progress(0, signature.rows);
    std::vector<Chunk> chunks;
    if (!Builder::read(handle, l, signature, progress, openReader, chunks))
        return unbuilt(l, signature);
    return finish(std::move(x), chunks, progress);
}

std::shared_ptr<WordIndex> WordIndex::build(const Language& l, const TableSignature& signature,
                                            QString conceptColumn, QString wordColumn, int parts,
                                            const PartReaderFn& readPart,
                                            const ReadProgressFn& progress) {
    std::shared_ptr<WordIndex> x = unbuilt(l, signature);
    x->m_conceptColumn = std::move(conceptColumn);
    x->m_wordColumn = std::move(wordColumn);
    if (progress)
        progress(0, signature.rows);
    std::vector<Chunk> chunks;
    if (!(parts > 1 && Builder::readInParts(l, signature, progress, readPart, parts, chunks))) {
        chunks.clear(); // in one go, on the caller's thread
        if (!Builder::readWhole(l, signature, progress, readPart, chunks))
            return unbuilt(l, signature);
    }
    return finish(std::move(x), chunks, progress);
}

std::shared_ptr<WordIndex> WordIndex::unbuilt(const Language& l, const TableSignature& signature) {
    mapLargeBlocks();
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
    std::vector<Entry> entries;
    std::vector<std::uint64_t> tails;
    Builder::assemble(*x, chunks, entries, tails);
    chunks.clear();
    Builder::display(*x, entries, tails, l);
    std::vector<std::uint64_t>().swap(tails);
    Builder::folded(*x, entries);
    std::vector<Entry>().swap(entries);
    Builder::positions(*x);
    Builder::concepts(*x);
    x->m_usable = true;
#if defined(__GLIBC__)
    malloc_trim(0); // the workers' arenas keep what the build freed: hand it back
#endif
    if (progress)
        progress(rows, rows);
    return x;
}

bool WordIndex::appendNewRows(sqlite3* handle, const TableSignature& signature) {
    if (!m_usable)
        return false;
    std::vector<TableRow> rows;
    std::vector<std::string> words; // the rows' words, kept until they are merged
    {
        SqliteStatement st(handle, sql::tableRows(*m_language, sql::RowRange::After));
        st.bindInt64(1, m_signature.maxRowid);
        RawRow row;
        while (st.next()) {
            if (!readRow(st.get(), row) || rows.size() > rowCount() / 4 + 64)
                return false; // odd values, or so many rows that reading afresh is as quick
            words.emplace_back(row.word);
            rows.push_back(TableRow{row.rowid,
                                    row.conceptId == NullConcept ? TableRow::Concept::Null
                                                                 : TableRow::Concept::Integer,
                                    row.conceptId,
                                    row.nullWord,
                                    {}});
        }
    }
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i].word = words[i];
    return appendRows(rows, signature);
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
        if (!Builder::addRow(*this, row))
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
    std::shared_ptr<std::vector<std::uint32_t>> order =
        m_order.use_count() == 1 ? std::const_pointer_cast<std::vector<std::uint32_t>>(m_order)
                                 : std::make_shared<std::vector<std::uint32_t>>(*m_order);
    const std::vector<std::size_t> at = insertSorted(*order, added, displayLess);
    for (std::uint32_t id : added)
        m_nullWords += isNull(id);
    m_order = std::move(order);
    shiftPositions(m_position, at, added);

    // The folded order and the concept order take the new rows in the same way.
    std::vector<std::uint32_t> newWords;
    for (std::uint32_t id : added)
        if (!isNull(id))
            newWords.push_back(id);
    auto foldedLess = [&](std::uint32_t a, std::uint32_t b) {
        if (const int c = compareBytes(foldedBytes(a), foldedBytes(b)))
            return c < 0;
        return a < b;
    };
    std::sort(newWords.begin(), newWords.end(), foldedLess);
    insertSorted(m_byFolded, newWords, foldedLess);

    std::vector<std::uint32_t> newConcepts;
    for (std::uint32_t id : added)
        if (m_concept[id] != NullConcept)
            newConcepts.push_back(id);
    auto conceptLess = [&](std::uint32_t a, std::uint32_t b) {
        if (m_concept[a] != m_concept[b])
            return m_concept[a] < m_concept[b];
        return m_position[a] < m_position[b];
    };
    std::sort(newConcepts.begin(), newConcepts.end(), conceptLess);
    insertSorted(m_byConcept, newConcepts, conceptLess);

    m_signature = signature;
    return true;
}

QString WordIndex::word(std::uint32_t id) const {
    if (isNull(id))
        return QString();
    const std::string_view w = wordBytes(id);
    return QString::fromUtf8(w.data(), static_cast<qsizetype>(w.size()));
}

QString WordIndex::conceptText(std::uint32_t id) const {
    const std::int32_t c = m_concept[id];
    return c == NullConcept ? QString() : QString::number(c);
}

} // namespace store::detail
