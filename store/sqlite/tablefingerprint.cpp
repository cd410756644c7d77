// A word table's fingerprint, read from its b-tree pages through SQLite's own open file.
//
// While a read transaction holds its shared lock, and the file has no write-ahead log, the file
// holds exactly the committed state and no other program can write to it, so the table's pages
// can be read straight from it: the interior pages lead to the leaves, each leaf cell is one
// row (its rowid and its record, which may go on in overflow pages). Reading them costs about a
// tenth of visiting the rows through SQL.
#include "store/sqlite/tablefingerprint.h"

#include "store/index/parallel.h"
#include "store/sqlite/sqlitecall.h"
#include "store/sqlite/storesql.h"

#include <QByteArray>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace store::detail {
namespace {

std::uint64_t finish(std::uint64_t k) {
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdULL;
    k ^= k >> 33;
    k *= 0xc4ceb9fe1a85ec53ULL;
    k ^= k >> 33;
    return k;
}

// A row's hash: its rowid and its bytes, eight at a time.
std::uint64_t rowHash(std::int64_t rowid, const unsigned char* p, std::size_t n) {
    constexpr std::uint64_t M = 0x9fb21c651e98df25ULL;
    std::uint64_t h = finish(static_cast<std::uint64_t>(rowid) ^ 0x9e3779b97f4a7c15ULL) ^
                      (static_cast<std::uint64_t>(n) * 0xc2b2ae3d27d4eb4fULL);
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        h = (h ^ w) * M;
        h ^= h >> 29;
    }
    std::uint64_t w = 0;
    std::memcpy(&w, p, n);
    h = (h ^ w ^ (static_cast<std::uint64_t>(n) << 56)) * M;
    return finish(h);
}

void addRow(TableFingerprint& f, std::int64_t rowid, std::uint64_t hash) {
    f.maxRowid = f.rows == 0 ? rowid : std::max(f.maxRowid, rowid);
    ++f.rows;
    f.sum += hash;
    if (rowid <= f.upTo) {
        ++f.rowsUpTo;
        f.sumUpTo += hash;
    }
}

// Adds what another part of the table's rows gave.
void merge(TableFingerprint& f, const TableFingerprint& part) {
    if (part.rows == 0)
        return;
    f.maxRowid = f.rows == 0 ? part.maxRowid : std::max(f.maxRowid, part.maxRowid);
    f.rows += part.rows;
    f.sum += part.sum;
    f.rowsUpTo += part.rowsUpTo;
    f.sumUpTo += part.sumUpTo;
}

std::uint32_t be16(const unsigned char* p) {
    return (std::uint32_t(p[0]) << 8) | p[1];
}
std::uint32_t be32(const unsigned char* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
           p[3];
}

// SQLite's variable-length integer at p[at], no further than `end`; false when it runs over.
bool varint(const unsigned char* p, std::size_t& at, std::size_t end, std::uint64_t& value) {
    value = 0;
    for (int i = 0; i < 9; ++i) {
        if (at >= end)
            return false;
        const unsigned char b = p[at++];
        if (i == 8) {
            value = (value << 8) | b;
            return true;
        }
        value = (value << 7) | (b & 0x7f);
        if (!(b & 0x80))
            return true;
    }
    return true;
}

// The pages of the main database file, read through the file SQLite itself has open.
class Pages final {
public:
    // False when the file cannot be read this way (no file, a file not as expected).
    bool open(sqlite3* handle) {
        if (sqlite3_file_control(handle, "main", SQLITE_FCNTL_FILE_POINTER, &m_file) != SQLITE_OK ||
            !m_file || !m_file->pMethods)
            return false;
        unsigned char header[100];
        sqlite3_int64 size = 0;
        if (!read(header, sizeof header, 0) || m_file->pMethods->xFileSize(m_file, &size) != 0)
            return false;
        m_pageSize = be16(header + 16) == 1 ? 65536u : be16(header + 16);
        if (m_pageSize < 512 || (m_pageSize & (m_pageSize - 1)) || header[20] > m_pageSize / 2)
            return false;
        m_usable = m_pageSize - header[20];
        m_pageCount = static_cast<std::uint32_t>(size / m_pageSize);
        changeCounter = be32(header + 24);
        schema = be32(header + 40);
        return true;
    }

    std::uint32_t pageSize() const { return m_pageSize; }
    std::uint32_t usable() const { return m_usable; }
    std::uint32_t pageCount() const { return m_pageCount; }
    std::uint32_t changeCounter = 0, schema = 0;

    // Reads `count` pages from page number `first` on into `out`.
    bool readPages(std::uint32_t first, std::uint32_t count, std::string& out) {
        out.resize(std::size_t(count) * m_pageSize);
        return readPages(first, count, out.data());
    }
    bool readPages(std::uint32_t first, std::uint32_t count, char* out) {
        if (first < 1 || count == 0 || first - 1 + std::uint64_t(count) > m_pageCount)
            return false;
        return read(out, static_cast<int>(std::size_t(count) * m_pageSize),
                    sqlite3_int64(first - 1) * m_pageSize);
    }

private:
    bool read(void* into, int bytes, sqlite3_int64 offset) {
        return m_file->pMethods->xRead(m_file, into, bytes, offset) == SQLITE_OK;
    }

    sqlite3_file* m_file = nullptr;
    std::uint32_t m_pageSize = 0, m_usable = 0, m_pageCount = 0;
};

constexpr unsigned char InteriorTable = 0x05, LeafTable = 0x0d;
constexpr std::size_t BatchBytes = std::size_t(4) << 20; // read, then hashed on the workers

// The table's leaf pages, found from its root through the interior pages; false for a tree that
// is not a table's (an index, a loop, a page beyond the file). A b-tree has all its leaves at one
// depth, so the interior pages are read level by level and the first page of a level tells
// whether it is the leaves (each leaf's own type is checked when it is hashed).
bool leavesOf(Pages& pages, std::uint32_t root, std::vector<std::uint32_t>& leaves) {
    std::vector<std::uint32_t> level{root}, next;
    std::string page;
    for (int depth = 0; depth < 40; ++depth) {
        if (!pages.readPages(level.front(), 1, page))
            return false;
        const std::size_t first = level.front() == 1 ? 100 : 0;
        if (static_cast<unsigned char>(page[first]) == LeafTable) {
            leaves = std::move(level);
            return true;
        }
        next.clear();
        for (const std::uint32_t number : level) {
            if (!pages.readPages(number, 1, page))
                return false;
            const auto* p = reinterpret_cast<const unsigned char*>(page.data());
            const std::size_t h = number == 1 ? 100 : 0;
            const std::uint32_t cells = be16(p + h + 3);
            if (p[h] != InteriorTable || h + 12 + 2 * std::size_t(cells) > pages.usable())
                return false;
            for (std::uint32_t c = 0; c < cells; ++c) {
                const std::uint32_t at = be16(p + h + 12 + 2 * c);
                if (at + 4 > pages.usable())
                    return false;
                next.push_back(be32(p + at));
            }
            next.push_back(be32(p + h + 8)); // the right-most child
            if (next.size() > pages.pageCount())
                return false;
        }
        level.swap(next);
    }
    return false;
}

// A record that goes on in overflow pages: the whole of it.
bool wholeRecord(Pages& pages, const std::string& local, std::uint32_t next, std::uint64_t size,
                 std::string& out) {
    out = local;
    std::string page;
    for (std::uint32_t hops = 0; out.size() < size; ++hops) {
        if (next == 0 || hops > pages.pageCount() || !pages.readPages(next, 1, page))
            return false;
        const auto* p = reinterpret_cast<const unsigned char*>(page.data());
        const std::size_t take =
            std::min<std::uint64_t>(size - out.size(), pages.usable() - std::size_t(4));
        out.append(page, 4, take);
        next = be32(p);
    }
    return true;
}

// A record that goes on in overflow pages, left for later: reading those pages is not for the
// workers (SQLite's file is read through one file position).
struct LongRecord {
    std::int64_t rowid;
    std::string local;
    std::uint32_t next;
    std::uint64_t size;
};

// Adds the rows of one leaf page to `f`, those with overflow pages to `longRecords`.
bool addLeaf(const Pages& pages, std::uint32_t number, const unsigned char* p, TableFingerprint& f,
             std::vector<LongRecord>& longRecords) {
    const std::size_t h = number == 1 ? 100 : 0, usable = pages.usable();
    if (p[h] != LeafTable)
        return false;
    const std::uint32_t cells = be16(p + h + 3);
    if (h + 8 + 2 * std::size_t(cells) > usable)
        return false;
    // Where a record stops being kept on the page (SQLite's own rule for table leaves).
    const std::uint64_t most = usable - 35, least = (usable - 12) * 32 / 255 - 23;
    for (std::uint32_t c = 0; c < cells; ++c) {
        std::size_t at = be16(p + h + 8 + 2 * c);
        std::uint64_t size = 0, rowid = 0;
        if (!varint(p, at, usable, size) || !varint(p, at, usable, rowid))
            return false;
        std::uint64_t local = size;
        if (size > most) {
            const std::uint64_t k = least + (size - least) % (usable - 4);
            local = k <= most ? k : least;
        }
        if (at + local + (local < size ? 4 : 0) > usable)
            return false;
        const auto id = static_cast<std::int64_t>(rowid);
        if (local == size) {
            addRow(f, id, rowHash(id, p + at, size));
            continue;
        }
        longRecords.push_back(LongRecord{id,
                                         std::string(reinterpret_cast<const char*>(p + at), local),
                                         be32(p + at + local), size});
    }
    return true;
}

// The file alone is the whole truth (no write-ahead log holds commits beside it).
bool fileHoldsAll(sqlite3* handle) {
    SqliteStatement mode(handle, QString::fromLatin1(sql::JournalMode));
    const auto* text = mode.next() ? sqlite3_column_text(mode.get(), 0) : nullptr;
    return text && qstricmp(reinterpret_cast<const char*>(text), "wal") != 0;
}

bool fromPages(sqlite3* handle, const Language& l, TableFingerprint& f) {
    if (!fileHoldsAll(handle))
        return false;
    SqliteStatement root(handle, sql::rootPage(l));
    if (!root.next())
        return false;
    f.rootPage = static_cast<std::uint32_t>(sqlite3_column_int64(root.get(), 0));
    Pages pages;
    std::vector<std::uint32_t> leaves;
    if (f.rootPage == 0 || !pages.open(handle) || !leavesOf(pages, f.rootPage, leaves))
        return false;
    f.schema = pages.schema;
    f.changeCounter = pages.changeCounter;
    // A batch of leaves is read, runs of neighbouring pages at once (a table written in one go
    // lies in a few runs), then its rows are hashed on the workers.
    std::sort(leaves.begin(), leaves.end());
    const std::size_t perBatch = std::max<std::size_t>(BatchBytes / pages.pageSize(), 1);
    const auto batch = std::make_unique_for_overwrite<char[]>(perBatch * pages.pageSize());
    std::vector<std::uint32_t> numbers;
    std::vector<LongRecord> longRecords;
    for (std::size_t i = 0; i < leaves.size();) {
        numbers.clear();
        while (i < leaves.size() && numbers.size() < perBatch) {
            std::size_t j = i + 1;
            while (j < leaves.size() && numbers.size() + (j - i) < perBatch &&
                   leaves[j] == leaves[j - 1] + 1)
                ++j;
            if (!pages.readPages(leaves[i], static_cast<std::uint32_t>(j - i),
                                 batch.get() + numbers.size() * pages.pageSize()))
                return false;
            numbers.insert(numbers.end(), leaves.begin() + static_cast<std::ptrdiff_t>(i),
                           leaves.begin() + static_cast<std::ptrdiff_t>(j));
            i = j;
        }
        const int pieces = piecesFor(numbers.size(), 64);
        std::vector<TableFingerprint> parts(static_cast<std::size_t>(pieces));
        std::vector<std::vector<LongRecord>> longParts(static_cast<std::size_t>(pieces));
        std::vector<char> ok(static_cast<std::size_t>(pieces), 1);
        runPieces(pieces, [&](int piece) {
            const auto k = static_cast<std::size_t>(piece);
            parts[k].upTo = f.upTo;
            for (std::size_t n = pieceBegin(numbers.size(), pieces, piece);
                 n < pieceBegin(numbers.size(), pieces, piece + 1) && ok[k]; ++n)
                ok[k] = addLeaf(pages, numbers[n],
                                reinterpret_cast<const unsigned char*>(batch.get()) +
                                    n * pages.pageSize(),
                                parts[k], longParts[k]);
        });
        for (std::size_t k = 0; k < parts.size(); ++k) {
            if (!ok[k])
                return false;
            merge(f, parts[k]);
            std::move(longParts[k].begin(), longParts[k].end(), std::back_inserter(longRecords));
        }
    }
    std::string record;
    for (const LongRecord& r : longRecords) {
        if (!wholeRecord(pages, r.local, r.next, r.size, record))
            return false;
        addRow(f, r.rowid,
               rowHash(r.rowid, reinterpret_cast<const unsigned char*>(record.data()), r.size));
    }
    f.method = TableFingerprint::Method::Pages;
    return true;
}

// Each value as its type and its bytes, so that 5 and '5' differ.
void appendValue(sqlite3_stmt* st, int column, std::string& out) {
    const int type = sqlite3_column_type(st, column);
    out.push_back(static_cast<char>(type));
    if (type == SQLITE_INTEGER) {
        const sqlite3_int64 v = sqlite3_column_int64(st, column);
        out.append(reinterpret_cast<const char*>(&v), sizeof v);
    } else if (type == SQLITE_FLOAT) {
        const double v = sqlite3_column_double(st, column);
        out.append(reinterpret_cast<const char*>(&v), sizeof v);
    } else if (type != SQLITE_NULL) {
        const void* bytes = sqlite3_column_blob(st, column);
        out.append(static_cast<const char*>(bytes),
                   static_cast<std::size_t>(sqlite3_column_bytes(st, column)));
        out.push_back('\0');
    }
}

void fromRows(sqlite3* handle, const Language& l, TableFingerprint& f) {
    SqliteStatement st(handle, sql::tableRows(l, sql::RowRange::All));
    std::string row;
    while (st.next()) {
        row.clear();
        appendValue(st.get(), 1, row);
        appendValue(st.get(), 2, row);
        const std::int64_t rowid = sqlite3_column_int64(st.get(), 0);
        addRow(f, rowid,
               rowHash(rowid, reinterpret_cast<const unsigned char*>(row.data()), row.size()));
    }
    f.method = TableFingerprint::Method::Rows;
}

} // namespace

TableFingerprint fingerprintOf(sqlite3* handle, const Language& l, std::int64_t upTo) {
    TableFingerprint f;
    f.upTo = upTo;
    if (fromPages(handle, l, f))
        return f;
    f = TableFingerprint{};
    f.upTo = upTo;
    fromRows(handle, l, f);
    return f;
}

bool unchangedSince(sqlite3* handle, const TableFingerprint& f) {
    Pages pages;
    return f.method == TableFingerprint::Method::Pages && fileHoldsAll(handle) &&
           pages.open(handle) && pages.changeCounter == f.changeCounter && pages.schema == f.schema;
}

TableChange changeBetween(const TableFingerprint& before, const TableFingerprint& now) {
    using Method = TableFingerprint::Method;
    if (before.method == Method::None || now.method != before.method ||
        now.schema != before.schema || now.rootPage != before.rootPage)
        return TableChange::Other;
    if (now.rows == before.rows && now.maxRowid == before.maxRowid && now.sum == before.sum)
        return TableChange::None;
    if (now.upTo == before.maxRowid && now.rowsUpTo == before.rows && now.sumUpTo == before.sum &&
        now.rows > before.rows)
        return TableChange::RowsAdded;
    return TableChange::Other;
}

} // namespace store::detail
