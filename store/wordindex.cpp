// Building a word index from its table and keeping it up to date.
#include "wordindex.h"

#include "foldedtext.h"
#include "parallel.h"
#include "sortkeys.h"
#include "sqlitecall.h"

#include <sqlite3.h>

#include <algorithm>
#include <limits>

namespace store::detail {
namespace {

constexpr std::int32_t NullConcept = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t ProgressStep = 65536;

// One row as read from the table; `usable` is false for a value the index cannot hold.
struct RawRow {
    // The default conceptId doubles as the marker for a null concept, so a real concept of that
    // value has to be refused by readRow.
    std::int64_t rowid = 0;
    std::int32_t conceptId = NullConcept;
    bool nullWord = true;
    // A view into memory that SQLite owns, good only until the statement steps on. Both readers
    // copy the bytes before they ask for the next row.
    std::string_view word;
};

// Fills the row from columns 0 to 2 in the order readQuery selects them. One false ends the whole
// read for both callers, since an index lacking a row would give wrong answers.
bool readRow(sqlite3_stmt* st, RawRow& row) {
    row.rowid = sqlite3_column_int64(st, 0);
    switch (sqlite3_column_type(st, 1)) {
    case SQLITE_NULL:
        row.conceptId = NullConcept;
        break;
    case SQLITE_INTEGER: {
        const std::int64_t v = sqlite3_column_int64(st, 1);
        // The lowest 32-bit value is refused as well, being the null marker: -2147483647 is taken,
        // -2147483648 is not.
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
        // The text is fetched before its length, so the byte count is that of the UTF-8 form just
        // returned.
        row.word = std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(st, 2)));
        return true;
    }
    default:
        return false; // numbers sort before all texts, blobs after: leave those tables to SQL
    }
}

// The order by rowid lets ids, handed out in reading order, follow the rowids; the tie-breaks of
// the sorts rest on that. With onlyNew the query has one parameter, the highest rowid already
// read.
QString readQuery(const Language& l, bool onlyNew) {
    return QStringLiteral("SELECT rowid, connect, %1 FROM %2%3 ORDER BY rowid")
        .arg(l.column(), l.tableName(), onlyNew ? QStringLiteral(" WHERE rowid > ?") : QString());
}

// A sort entry: the key's first eight bytes, big-endian, decide most comparisons alone.
struct Entry {
    std::uint64_t prefix;
    // Not owned: it points into the sort keys or the folded text, which must neither move nor go
    // away while entries are being sorted.
    const char* key;
    std::uint32_t length;
    std::uint32_t id;
    std::string_view bytes() const { return {key, length}; }
};

// Packs the bytes so that comparing integers compares the text: "ab" gives 0x6162000000000000.
// Short keys are filled with zeros, so a key and the same key with a NUL behind it tie here and
// need the full comparison.
std::uint64_t prefixOf(std::string_view bytes) {
    std::uint64_t p = 0;
    for (std::size_t i = 0; i < 8; ++i)
        p = (p << 8) | (i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u);
    return p;
}

Entry entryOf(std::string_view key, std::uint32_t id) {
    return Entry{prefixOf(key), key.data(), static_cast<std::uint32_t>(key.size()), id};
}

int compareBytes(std::string_view a, std::string_view b) {
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Sorts in pieces on the workers, then merges the pieces pairwise.
template <typename T, typename Less> void parallelSort(std::vector<T>& v, Less less) {
    // The comparison runs on several workers at once, so it may only read what it captures. It
    // should also leave no ties, because std::sort does not keep the order of equal elements.
    int pieces = piecesFor(v.size(), 65536);
    // The test is zero only for a power of two (or 0). Six pieces go to 5 and then 4, where 4 & 3
    // is 0.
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
    // With 4 pieces, the first round merges 0 with 1 and 2 with 3, the second merges the two
    // halves. Each merge writes to the same range of the buffer that it reads from v, so the
    // workers never overlap.
    for (int width = 1; width < pieces; width *= 2) {
        const int merges = pieces / (2 * width);
        runPieces(merges, [&](int m) {
            const std::size_t a = bounds[2 * width * m], b = bounds[2 * width * m + width],
                              c = bounds[2 * width * (m + 1)];
            std::merge(v.begin() + static_cast<std::ptrdiff_t>(a),
                       v.begin() + static_cast<std::ptrdiff_t>(b),
                       v.begin() + static_cast<std::ptrdiff_t>(b),
                       v.begin() + static_cast<std::ptrdiff_t>(c),
                       buffer.begin() + static_cast<std::ptrdiff_t>(a), less);
        });
        // The merges covered the whole vector, so the buffer is complete and becomes the input of
        // the next round; the bounds stay true as they are positions.
        v.swap(buffer);
    }
}

// Bit 70 is bit 6 of element 1. The element must exist already; addRow appends it before setting a
// bit.
void setBit(std::vector<std::uint64_t>& bits, std::size_t i) {
    bits[i >> 6] |= std::uint64_t(1) << (i & 63);
}

} // namespace

// The parts of a build that run over all rows at once.
struct WordIndex::Builder {
    // Folds every word into m_folded / m_foldStart, in pieces on the workers.
    static void fold(WordIndex& x) {
        const std::size_t n = x.rowCount();
        const int pieces = piecesFor(n);
        std::vector<std::string> parts(static_cast<std::size_t>(pieces));
        std::vector<std::vector<std::uint32_t>> lengths(static_cast<std::size_t>(pieces));
        // Each worker writes only to its own string and its own lengths. The starts can't be known
        // until all earlier pieces are done, so they are summed up afterwards.
        runPieces(pieces, [&](int p) {
            std::string& out = parts[static_cast<std::size_t>(p)];
            std::vector<std::uint32_t>& len = lengths[static_cast<std::size_t>(p)];
            const std::size_t b = pieceBegin(n, pieces, p), e = pieceBegin(n, pieces, p + 1);
            out.reserve(x.m_wordStart[e] - x.m_wordStart[b] + (e - b));
            len.reserve(e - b);
            for (std::size_t id = b; id < e; ++id) {
                const std::size_t before = out.size();
                appendFolded(out, x.wordBytes(static_cast<std::uint32_t>(id)));
                out.push_back('\0'); // no folded pattern holds a NUL, so no match spans rows
                len.push_back(static_cast<std::uint32_t>(out.size() - before));
            }
        });
        std::size_t total = 0;
        for (const std::string& part : parts)
            total += part.size();
        x.m_folded.clear();
        x.m_folded.reserve(total);
        // Starts with 0 and gets one more per row, so there is always one start more than rows.
        // Folded texts of 2 and 0 bytes have lengths 3 and 1 with their NULs, which gives 0, 3, 4.
        x.m_foldStart.assign(1, 0);
        x.m_foldStart.reserve(n + 1);
        for (int p = 0; p < pieces; ++p) {
            x.m_folded += parts[static_cast<std::size_t>(p)];
            for (std::uint32_t len : lengths[static_cast<std::size_t>(p)])
                x.m_foldStart.push_back(x.m_foldStart.back() + len);
            // Swapping with an empty string gives the memory back at once, which clear() need not
            // do, so the folded text is not held twice in full.
            std::string().swap(parts[static_cast<std::size_t>(p)]);
        }
    }

    // The display order, from the ICU sort keys of every word.
    static void order(WordIndex& x) {
        const std::size_t n = x.rowCount();
        const int pieces = piecesFor(n, 16384);
        std::vector<SortKeys> keys(static_cast<std::size_t>(pieces));
        for (SortKeys& k : keys)
            k.open(x.language().locale); // here, not on a worker: it may throw
        runPieces(pieces, [&](int p) {
            SortKeys& k = keys[static_cast<std::size_t>(p)];
            const std::size_t b = pieceBegin(n, pieces, p), e = pieceBegin(n, pieces, p + 1);
            // Null words get an empty key too: keys are fetched by their number within the piece,
            // id - b, and skipping a row would shift all that follow.
            for (std::size_t id = b; id < e; ++id)
                k.add(x.isNull(static_cast<std::uint32_t>(id))
                          ? std::string_view()
                          : x.wordBytes(static_cast<std::uint32_t>(id)));
        });
        std::vector<std::uint32_t> nulls;
        std::vector<Entry> entries;
        entries.reserve(n);
        for (int p = 0; p < pieces; ++p) {
            const std::size_t b = pieceBegin(n, pieces, p), e = pieceBegin(n, pieces, p + 1);
            for (std::size_t id = b; id < e; ++id) {
                const auto i = static_cast<std::uint32_t>(id);
                if (x.isNull(i))
                    nulls.push_back(i);
                else
                    entries.push_back(entryOf(keys[static_cast<std::size_t>(p)].key(id - b), i));
            }
        }
        // The sort key decides first, then the word's own bytes for words the collation holds
        // equal, then the id. displayLess in appendNewRows must keep to the same order.
        parallelSort(entries, [&](const Entry& a, const Entry& b) {
            if (a.prefix != b.prefix)
                return a.prefix < b.prefix;
            if (const int c = compareBytes(a.bytes(), b.bytes()))
                return c < 0;
            if (const int c = compareBytes(x.wordBytes(a.id), x.wordBytes(b.id)))
                return c < 0;
            return a.id < b.id; // ids follow rowids
        });
        // Freed only now, since the entries pointed into these keys during the sort. From here on
        // only their ids may be used.
        std::vector<SortKeys>().swap(keys);

        auto order = std::make_shared<std::vector<std::uint32_t>>();
        order->reserve(n);
        // Null words come first, in rowid order, and m_nullWords tells how many, so the real words
        // start at that position.
        order->insert(order->end(), nulls.begin(), nulls.end());
        for (const Entry& e : entries)
            order->push_back(e.id);
        x.m_nullWords = nulls.size();
        x.m_order = std::move(order);
    }

    // Sorts the rows by folded text, leaving null words out. It needs fold() for the text and
    // order() for m_nullWords, from which it reckons the size to reserve.
    static void folded(WordIndex& x) {
        const std::size_t n = x.rowCount();
        std::vector<Entry> entries;
        entries.reserve(n - x.m_nullWords);
        for (std::uint32_t id = 0; id < n; ++id)
            if (!x.isNull(id))
                entries.push_back(entryOf(x.foldedBytes(id), id));
        parallelSort(entries, [&](const Entry& a, const Entry& b) {
            if (a.prefix != b.prefix)
                return a.prefix < b.prefix;
            if (const int c = compareBytes(a.bytes(), b.bytes()))
                return c < 0;
            return a.id < b.id;
        });
        x.m_byFolded.clear();
        x.m_byFolded.reserve(entries.size());
        for (const Entry& e : entries)
            x.m_byFolded.push_back(e.id);
    }

    // The inverse of the display order: an order of 2, 0, 1 gives the positions 1, 2, 0 for the
    // ids 0, 1, 2.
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
            // Flipping the sign bit makes unsigned order match signed order: -1 becomes 0x7FFFFFFF
            // and 0 becomes 0x80000000. With the position in the low half, one integer comparison
            // sorts by concept and then by display order. Rows without a concept are left out.
            if (c != NullConcept)
                keyed.push_back((std::uint64_t(static_cast<std::uint32_t>(c) ^ 0x80000000u) << 32) |
                                pos);
        }
        parallelSort(keyed, std::less<std::uint64_t>());
        x.m_byConcept.clear();
        x.m_byConcept.reserve(keyed.size());
        // The cast keeps the low 32 bits, the display position, which leads back to the row id.
        for (std::uint64_t k : keyed)
            x.m_byConcept.push_back(order[static_cast<std::uint32_t>(k)]);
    }

    // Adds one row read from the table; false when the index cannot hold it.
    static bool addRow(WordIndex& x, const RawRow& row) {
        const std::size_t id = x.m_concept.size();
        // The starts are 32-bit, and the limit of 2147483647 bytes keeps well inside that. Tested
        // before anything is appended, so a refused row leaves no trace.
        if (x.m_words.size() + row.word.size() > std::numeric_limits<std::uint32_t>::max() / 2)
            return false;
        x.m_concept.push_back(row.conceptId);
        // Ids 0, 64, 128 and so on open a new element of 64 null bits.
        if ((id & 63) == 0)
            x.m_null.push_back(0);
        if (row.nullWord)
            setBit(x.m_null, id);
        x.m_words.append(row.word);
        // The end of this word is the start of the next. This relies on the leading 0 that build()
        // puts in; a null word adds no bytes, so its start and end are equal.
        x.m_wordStart.push_back(static_cast<std::uint32_t>(x.m_words.size()));
        return true;
    }
};

// Reads the whole table in one pass, then derives the orders from the rows in memory. The index
// keeps a pointer to the language, which must therefore outlive it.
std::shared_ptr<WordIndex> WordIndex::build(sqlite3* handle, const Language& l,
                                            const TableSignature& signature,
                                            const ReadProgressFn& progress) {
    std::shared_ptr<WordIndex> x(new WordIndex);
    x->m_language = &l;
    x->m_signature = signature;

    SqliteStatement st(handle, readQuery(l, false));
    x->m_conceptColumn = st.columnName(1);
    x->m_wordColumn = st.columnName(2);
    // The row count only sizes the reservations, and a negative one counts as 0. A wrong count
    // costs some regrowing or spare memory but no rows.
    const auto expected = static_cast<std::size_t>(std::max<std::int64_t>(signature.rows, 0));
    x->m_concept.reserve(expected);
    x->m_wordStart.reserve(expected + 1);
    x->m_words.reserve(expected * 18);
    x->m_wordStart.push_back(0);
    RawRow row;
    std::int64_t done = 0, maxRowid = 0;
    if (progress)
        progress(0, signature.rows);
    while (st.next()) {
        if (!readRow(st.get(), row) || !Builder::addRow(*x, row)) {
            // A fresh index is returned instead of the half-filled one, holding just the language
            // and the signature and not marked usable, so appendNewRows will refuse it.
            std::shared_ptr<WordIndex> unusable(new WordIndex);
            unusable->m_language = &l;
            unusable->m_signature = signature;
            return unusable;
        }
        maxRowid = row.rowid;
        if (++done % ProgressStep == 0 && progress)
            progress(done, signature.rows);
    }
    // What was really read replaces the signature passed in, because appendNewRows goes on from
    // this rowid and counts from these rows.
    x->m_signature = TableSignature{maxRowid, done};
    // The order of these steps matters: folded() needs the results of fold() and order(), while
    // positions() and concepts() both read the display order.
    Builder::fold(*x);
    Builder::order(*x);
    Builder::folded(*x);
    Builder::positions(*x);
    Builder::concepts(*x);
    x->m_usable = true;
    if (progress)
        progress(done, done);
    return x;
}

// Takes in rows added behind the last rowid read, merging them into the sorted lists instead of
// sorting everything again. On false the caller can't go on with this index for the new signature.
bool WordIndex::appendNewRows(sqlite3* handle, const TableSignature& signature) {
    if (!m_usable)
        return false;
    const std::size_t oldCount = rowCount();
    // Read first, change nothing until every new row is known to fit.
    struct Staged {
        std::int32_t conceptId;
        bool nullWord;
        std::string word;
    };
    std::vector<Staged> staged;
    std::int64_t maxRowid = m_signature.maxRowid;
    {
        SqliteStatement st(handle, readQuery(*m_language, true));
        st.bindInt64(1, m_signature.maxRowid);
        RawRow row;
        while (st.next()) {
            // With 1000 old rows the bound is 314: as it is tested before adding, 315 new rows are
            // taken and the 316th ends the attempt.
            if (!readRow(st.get(), row) || staged.size() > oldCount / 4 + 64)
                return false; // odd values, or so many rows that reading afresh is as quick
            staged.push_back(Staged{row.conceptId, row.nullWord, std::string(row.word)});
            maxRowid = row.rowid;
        }
    }
    // With 100 old rows and 5 new ones the table must count 105; a count of 104 means that an old
    // row has gone.
    if (static_cast<std::int64_t>(oldCount + staged.size()) != signature.rows ||
        maxRowid != signature.maxRowid)
        return false; // rows were removed as well: the old ids no longer hold
    for (const Staged& s : staged) {
        RawRow row;
        row.conceptId = s.conceptId;
        row.nullWord = s.nullWord;
        row.word = s.word;
        if (!Builder::addRow(*this, row))
            return false;
    }
    const std::size_t n = rowCount();
    if (n == oldCount) {
        m_signature = signature;
        return true;
    }

    // Fold the new words (the folded text keeps one entry per row id, in id order).
    for (std::size_t id = oldCount; id < n; ++id) {
        appendFolded(m_folded, wordBytes(static_cast<std::uint32_t>(id)));
        m_folded.push_back('\0');
        m_foldStart.push_back(static_cast<std::uint32_t>(m_folded.size()));
    }

    // Merge the new rows into the display order: they sort by the collation like all others,
    // and after every equal old row since their rowids are higher.
    SortKeys keys;
    keys.open(m_language->locale);
    std::vector<std::uint32_t> added;
    for (std::size_t id = oldCount; id < n; ++id)
        added.push_back(static_cast<std::uint32_t>(id));
    // Must give the very order of Builder::order, or the binary search below would run over a list
    // not sorted by it. A null sorts before any word, and two nulls go by id.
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
    const std::vector<std::uint32_t>& old = *m_order;
    auto order = std::make_shared<std::vector<std::uint32_t>>();
    order->reserve(n);
    std::size_t at = 0;
    for (std::uint32_t id : added) {
        // The new ids are sorted, so each search can start where the last one ended. Old words a,
        // c, e with new b and d: a is copied and b added, then c and d, and the rest, e, after the
        // loop.
        const auto to =
            static_cast<std::size_t>(std::upper_bound(old.begin() + static_cast<std::ptrdiff_t>(at),
                                                      old.end(), id, displayLess) -
                                     old.begin());
        order->insert(order->end(), old.begin() + static_cast<std::ptrdiff_t>(at),
                      old.begin() + static_cast<std::ptrdiff_t>(to));
        order->push_back(id);
        at = to;
        if (isNull(id))
            ++m_nullWords;
    }
    order->insert(order->end(), old.begin() + static_cast<std::ptrdiff_t>(at), old.end());
    // The list is replaced, not changed, so whoever shares the old one still sees it whole. The
    // reference named old must not be used after this.
    m_order = std::move(order);
    // Each insertion shifts the rows behind it, so all positions are made anew, and before the
    // concept merge, which compares by them.
    Builder::positions(*this);

    // The folded order and the concept order take the new rows in the same way.
    std::vector<std::uint32_t> newWords;
    for (std::uint32_t id : added)
        if (!isNull(id))
            newWords.push_back(id);
    // The same order as Builder::folded, only without the prefix shortcut; std::merge needs both
    // lists sorted by it.
    auto foldedLess = [&](std::uint32_t a, std::uint32_t b) {
        if (const int c = compareBytes(foldedBytes(a), foldedBytes(b)))
            return c < 0;
        return a < b;
    };
    std::sort(newWords.begin(), newWords.end(), foldedLess);
    std::vector<std::uint32_t> byFolded(m_byFolded.size() + newWords.size());
    std::merge(m_byFolded.begin(), m_byFolded.end(), newWords.begin(), newWords.end(),
               byFolded.begin(), foldedLess);
    m_byFolded.swap(byFolded);

    std::vector<std::uint32_t> newConcepts;
    for (std::uint32_t id : added)
        if (m_concept[id] != NullConcept)
            newConcepts.push_back(id);
    // The old concept list is still sorted under the new positions, because the insertions did not
    // change the order of old rows among themselves.
    auto conceptLess = [&](std::uint32_t a, std::uint32_t b) {
        if (m_concept[a] != m_concept[b])
            return m_concept[a] < m_concept[b];
        return m_position[a] < m_position[b];
    };
    std::sort(newConcepts.begin(), newConcepts.end(), conceptLess);
    std::vector<std::uint32_t> byConcept(m_byConcept.size() + newConcepts.size());
    std::merge(m_byConcept.begin(), m_byConcept.end(), newConcepts.begin(), newConcepts.end(),
               byConcept.begin(), conceptLess);
    m_byConcept.swap(byConcept);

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

// Counts what is allocated, not what is filled, at 4 bytes per element and 8 for the null bits.
// The display order may be absent, as in an index that build() gave up on.
std::size_t WordIndex::memoryBytes() const {
    return m_words.capacity() + m_folded.capacity() +
           4 * (m_wordStart.capacity() + m_foldStart.capacity() + m_concept.capacity() +
                (m_order ? m_order->capacity() : 0) + m_position.capacity() +
                m_byFolded.capacity() + m_byConcept.capacity()) +
           8 * m_null.capacity();
}

} // namespace store::detail
