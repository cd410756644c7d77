#pragma once

#include "store/index/array.h"
#include "store/index/language.h"

#include <QString>

#include <bit>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace store::detail {

/// Row ids or display positions, owned or in a saved index's mapped file.
using Ids = Array<std::vector<std::uint32_t>>;

struct FoundParts;
class Trigrams;

/// A set of rows as one bit per row id or per display position, with its count; its rows are
/// listed in display order only as far as they are read. A keystroke reads a few dozen rows, so
/// a set of half a million costs the scan that marked it and no sort.
///
/// Bits by display position are walked 64 positions at a time; bits by row id by walking the
/// display order from its start, which suits rows spread over the whole order (the rows holding
/// a text) but not a prefix's, which are one stretch of it.
class RowMarks {
public:
    enum class Over { RowIds, Positions };
    RowMarks(Over over, std::vector<std::uint64_t> bits, std::size_t count,
             std::shared_ptr<const Ids> order)
        : m_over(over), m_bits(std::move(bits)), m_count(count), m_order(std::move(order)) {}
    std::size_t count() const { return m_count; }
    /// The id of the n-th marked row in display order (n < count()).
    std::uint32_t id(std::size_t n) const;

private:
    Over m_over;
    std::vector<std::uint64_t> m_bits;
    std::size_t m_count;
    std::shared_ptr<const Ids> m_order; ///< ids by display position
    mutable std::mutex m_mutex;
    mutable std::vector<std::uint32_t> m_listed; ///< the marked ids met so far, in display order
    mutable std::size_t m_walked = 0; ///< display positions (or words of them) looked at so far
};

/// The rows a statement selected from a word index, in the order the lists show them: a run
/// of the index's display order, marked rows, or the ids themselves.
struct Selection {
    std::shared_ptr<const Ids> order;      ///< set for a run of the order
    std::size_t begin = 0, end = 0;        ///< the run
    std::shared_ptr<const RowMarks> marks; ///< set for marked rows
    std::vector<std::uint32_t> ids;        ///< otherwise: the row ids

    std::size_t size() const { return order ? end - begin : marks ? marks->count() : ids.size(); }
    std::uint32_t id(std::size_t row) const {
        return order ? (*order)[begin + row] : marks ? marks->id(row) : ids[row];
    }
};

/// How much of a table there is; changes when rows are added or removed.
struct TableSignature {
    std::int64_t maxRowid = 0;
    std::int64_t rows = 0;
    bool operator==(const TableSignature&) const = default;
};

/// Called while a table is read for the first time: rows read so far and rows in all.
using ReadProgressFn = std::function<void(std::int64_t done, std::int64_t total)>;

/// One word table held in memory: its words, their folded forms for matching, their concept
/// numbers, and the orders the statements need, built once from the table and then kept up to
/// date by reading only the rows added since.
///
/// The display order is exactly that of the SQL statements: rows without a word first (by
/// rowid), then by the language's ICU collation (tertiary strength), equal words by their bytes,
/// then by rowid. Matching is exactly the store's LIKE: each character case-folded on its own.
/// Row ids number the rows in rowid order and never change; rows added later get new ids.
class WordIndex final {
public:
    /// One row of a word table, as its source read it. The word's bytes are the caller's,
    /// needed only until the call they are handed to returns.
    struct TableRow {
        std::int64_t rowid = 0;
        enum class Concept { Null, Integer, Other } conceptKind = Concept::Null;
        std::int64_t conceptId = 0; ///< when an Integer
        bool nullWord = true;
        std::string_view word;
    };
    /// Takes one row; false when the index cannot hold it (the reader then stops).
    using AddRowFn = std::function<bool(const TableRow&)>;
    /// Hands every row with lo <= rowid <= hi to `add`, in rowid order, all within one state of
    /// the table; false when `add` refused one. Throws when the rows cannot be read. Called on
    /// worker threads, several parts at once.
    using PartReaderFn = std::function<bool(std::int64_t lo, std::int64_t hi, const AddRowFn& add)>;

    /// Builds the index of `l`'s table, whose state `signature` describes, from the rows
    /// `readPart` gives: in `parts` runs of rowids at once when `parts` > 1 (the whole table on
    /// the caller's thread, lo and hi the extremes, should that fail), with the result column
    /// names the source gives. Returns an index that is not usable() when the table holds values
    /// the index does not represent (a word that is a number or a blob, a concept that is no
    /// 32-bit integer): the statement then runs in SQL. `readDone` is called once every row is
    /// read, before the sorts, so the source can let its readers go. Throws what `readPart`
    /// throws on the caller's thread.
    static std::shared_ptr<WordIndex> build(const Language& l, const TableSignature& signature,
                                            QString conceptColumn, QString wordColumn, int parts,
                                            const PartReaderFn& readPart,
                                            const ReadProgressFn& progress,
                                            const std::function<void()>& readDone = {});
    /// How many runs of rowids a table of `signature`'s size is best read in at once (1: in one
    /// go), with as many readers as worker threads at most.
    static int partsToRead(const TableSignature& signature);
    /// Whether SQL scans the table in rowid order for the concept lookup (see
    /// equalIgnoringCase()); true unless the source says otherwise.
    void setScansInRowidOrder(bool on) { m_scansInRowidOrder = on; }

    /// Merges in the rows added since (rowid above the last one read), in rowid order. Returns
    /// false when the table changed otherwise (rows removed) or holds values the index does not
    /// represent: the caller then builds a new index.
    bool appendRows(const std::vector<TableRow>& rows, const TableSignature& signature);

    bool usable() const { return m_usable; }
    const TableSignature& signature() const { return m_signature; }
    const Language& language() const { return *m_language; }
    std::size_t rowCount() const { return m_concept.size(); }

    /// The result column names the table's declaration gives ("connect", "EN" as declared).
    const QString& conceptColumn() const { return m_conceptColumn; }
    const QString& wordColumn() const { return m_wordColumn; }

    /// Every row, in display order.
    Selection all() const;
    /// The rows whose word matches `pattern` (already folded) under LIKE, in display order;
    /// rows without a word never match.
    Selection matching(std::string_view foldedPattern) const;
    /// The rows whose word, without accents (accents.h), matches `pattern` (without accents
    /// already) under LIKE, in display order. The words' accent-free forms are made at the
    /// first such search and kept.
    Selection matchingWithoutAccents(std::string_view pattern) const;
    /// The rows whose concept number is `conceptId`, in display order.
    Selection withConcept(std::int64_t conceptId) const;
    /// The rows whose word equals UTF-8 `word` under the language's collation at secondary
    /// strength (letter case aside, accents counting: the store's lexnocase_xx), in rowid order,
    /// which is the order in which SQL scans the table for them. Empty when SQL might scan in
    /// another order (the table has an index holding both columns): `scansInRowidOrder()`.
    Selection equalIgnoringCase(std::string_view word) const;
    bool scansInRowidOrder() const { return m_scansInRowidOrder; }

    /// A row's word as text; the empty text for a row without a word.
    QString word(std::uint32_t id) const;
    /// A row's concept number as decimal text; the empty text when it has none.
    QString conceptText(std::uint32_t id) const;

private:
    struct Reading;
    struct Assembling;
    struct Sorting;
    struct Appending;
    struct Chunk;
    friend struct SavedIndex; // savedindex.cpp writes and reads the members as they are
    WordIndex() = default;
    /// An index of no rows, not usable(): what a build starts from, and gives when it fails.
    static std::shared_ptr<WordIndex> unbuilt(const Language& l, const TableSignature& signature);
    static std::shared_ptr<WordIndex> finish(std::shared_ptr<WordIndex> x,
                                             std::vector<Chunk>& chunks,
                                             const ReadProgressFn& progress);

    // A word as stored: kept apart only when it differs from its folded form.
    std::string_view wordBytes(std::uint32_t id) const {
        const std::uint64_t bits = m_differs[id >> 6];
        if (!((bits >> (id & 63)) & 1))
            return foldedBytes(id);
        const std::uint64_t below = bits & ((std::uint64_t(1) << (id & 63)) - 1);
        const std::size_t k =
            m_differingBefore[id >> 6] + static_cast<std::size_t>(std::popcount(below));
        return {m_words.data() + m_wordStart[k], m_wordStart[k + 1] - m_wordStart[k]};
    }
    std::string_view foldedBytes(std::uint32_t id) const {
        return {m_folded.data() + m_foldStart[id], m_foldStart[id + 1] - m_foldStart[id] - 1};
    }
    bool isNull(std::uint32_t id) const { return (m_null[id >> 6] >> (id & 63)) & 1; }

    Selection inDisplayOrder(const std::vector<std::uint64_t>& idBits, std::size_t count) const;
    Selection atPositions(std::vector<std::uint32_t> positions) const;
    Selection fromBits(RowMarks::Over over, std::vector<std::uint64_t> bits) const;
    std::pair<std::size_t, std::size_t> foldedRange(std::string_view text, bool prefix) const;
    Selection containing(std::string_view needle, std::string_view verify) const;
    std::shared_ptr<const FoundParts> recentContaining(std::string_view needle) const;
    void keepRecent(std::string_view needle, FoundParts found) const;
    std::shared_ptr<const Trigrams> trigrams() const;
    Selection holding(const Trigrams& t, std::vector<std::uint32_t> sure,
                      std::vector<std::uint32_t> unsure, std::string_view needle,
                      std::string_view verify) const;
    void forgetRecent();
    Selection verified(std::vector<std::uint32_t> candidates, std::string_view pattern) const;
    void countDiffering();

    const Language* m_language = nullptr;
    bool m_usable = false;
    bool m_scansInRowidOrder = true;
    TableSignature m_signature;
    QString m_conceptColumn, m_wordColumn;

    // By row id. Most words equal their folded form: only the others are kept as they are.
    Array<std::string> m_folded;                 // folded UTF-8, each followed by a NUL
    Ids m_foldStart;                             // rowCount() + 1 offsets (NUL excluded)
    Array<std::vector<std::int32_t>> m_concept;  // NullConcept when missing
    Array<std::vector<std::uint64_t>> m_null;    // bit per row: no word
    Array<std::vector<std::uint64_t>> m_differs; // bit per row: the word differs when folded
    Ids m_differingBefore;                       // differing words before each 64 rows
    Array<std::string> m_words;                  // the differing words, UTF-8, one after the other
    Ids m_wordStart;                             // their offsets, one more than there are

    // Orders.
    std::shared_ptr<const Ids> m_order; // ids by display position
    std::size_t m_nullWords = 0;        // rows without a word, first
    Ids m_byFolded;                     // display positions of rows with a word, by folded bytes
    Ids m_byConcept;                    // ids of rows with a concept, by concept, position

    // The words containing the last few texts searched for anywhere in a word.
    struct RecentScan {
        std::string needle;
        std::shared_ptr<const FoundParts> found;
    };
    // Enough for the texts of many users typing at once, in at most 16 MiB.
    static constexpr std::size_t RecentScans = 256;
    static constexpr std::size_t RecentMemory = std::size_t(16) << 20;
    mutable std::mutex m_recentMutex;
    mutable std::vector<RecentScan> m_recent;

    // The rows holding each run of three characters, made at the first search that wants them
    // and again when many rows have been added since.
    mutable std::mutex m_trigramMutex;
    mutable std::shared_ptr<const Trigrams> m_trigrams;
    mutable bool m_trigramsTooMany = false;

    // The words without accents, made when first searched so and extended to rows added since.
    mutable std::mutex m_unaccentedMutex;
    mutable std::string m_unaccented;
    mutable std::vector<std::uint32_t> m_unaccentedStart{0};
};

} // namespace store::detail
