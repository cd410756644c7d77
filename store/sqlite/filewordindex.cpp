// The rows of a word table read through SQLite, for the word index.
#include "store/sqlite/filewordindex.h"

#include "store/index/parallel.h"
#include "store/sqlite/sqlitecall.h"
#include "store/sqlite/storesql.h"

#include <QtGlobal>

#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace store::detail {
namespace {

using TableRow = WordIndex::TableRow;

// One row as SQLite gives it (rowid, connect, word); false for a value the index does not
// represent.
bool readRow(sqlite3_stmt* st, TableRow& row) {
    row.rowid = sqlite3_column_int64(st, 0);
    switch (sqlite3_column_type(st, 1)) {
    case SQLITE_NULL:
        row.conceptKind = TableRow::Concept::Null;
        break;
    case SQLITE_INTEGER: // the index checks the range
        row.conceptKind = TableRow::Concept::Integer;
        row.conceptId = sqlite3_column_int64(st, 1);
        break;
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

// Whether the row's concept is none or a 32-bit integer, the index's concept numbers.
bool fitsConcept(const TableRow& row) {
    return row.conceptKind == TableRow::Concept::Null ||
           (row.conceptId > std::numeric_limits<std::int32_t>::min() &&
            row.conceptId <= std::numeric_limits<std::int32_t>::max());
}

// Hands the rows lo <= rowid <= hi to `add` (the whole table when they are the extremes).
bool readRows(sqlite3* handle, const Language& l, std::int64_t lo, std::int64_t hi,
              const WordIndex::AddRowFn& add) {
    const bool all = lo == std::numeric_limits<std::int64_t>::min() &&
                     hi == std::numeric_limits<std::int64_t>::max();
    SqliteStatement st(handle,
                       sql::tableRows(l, all ? sql::RowRange::All : sql::RowRange::Between));
    if (!all) {
        st.bindInt64(1, lo);
        st.bindInt64(2, hi);
    }
    TableRow row;
    while (st.next())
        if (!readRow(st.get(), row) || !add(row))
            return false;
    return true;
}

// The read-only handles the parts of a read share: the caller's own on its thread, and one of
// the others for each worker while it reads a part.
class PartHandles {
public:
    explicit PartHandles(sqlite3* own) : m_own(own), m_caller(std::this_thread::get_id()) {}
    ~PartHandles() {
        for (sqlite3* h : m_opened)
            sqlite3_close(h);
    }
    Q_DISABLE_COPY_MOVE(PartHandles)

    /// Takes over a handle opened for the workers; false for none.
    bool add(sqlite3* h) {
        if (!h)
            return false;
        m_opened.push_back(h);
        m_free.push_back(h);
        return true;
    }

    /// A handle for one part, given back when it goes.
    class Taken {
    public:
        explicit Taken(PartHandles& from) : m_from(from), m_handle(from.take()) {}
        ~Taken() { m_from.give(m_handle); }
        Q_DISABLE_COPY_MOVE(Taken)
        sqlite3* get() const { return m_handle; }

    private:
        PartHandles& m_from;
        sqlite3* m_handle;
    };

private:
    sqlite3* take() {
        if (std::this_thread::get_id() == m_caller)
            return m_own;
        const std::lock_guard lock(m_mutex);
        if (m_free.empty()) // no more threads run parts at once than handles were opened
            throw std::logic_error("more readers at once than handles");
        sqlite3* h = m_free.back();
        m_free.pop_back();
        return h;
    }
    void give(sqlite3* h) {
        if (h == m_own)
            return;
        const std::lock_guard lock(m_mutex);
        m_free.push_back(h);
    }

    sqlite3* m_own;
    std::thread::id m_caller;
    std::mutex m_mutex;
    std::vector<sqlite3*> m_opened, m_free;
};

} // namespace

std::shared_ptr<WordIndex> buildFromFile(sqlite3* handle, const Language& l,
                                         const TableSignature& signature,
                                         const ReadProgressFn& progress,
                                         const ReaderFn& openReader) {
    QString conceptColumn, wordColumn;
    {
        SqliteStatement names(handle, sql::columnNames(l));
        conceptColumn = names.columnName(0);
        wordColumn = names.columnName(1);
    }
    bool scansInRowidOrder = true;
    {
        SqliteStatement covering(handle, sql::coveringIndexes(l));
        scansInRowidOrder = covering.next() && sqlite3_column_int64(covering.get(), 0) == 0;
    }
    int parts = openReader ? WordIndex::partsToRead(signature) : 1;
    // Opened here: opening one reads on `handle`, which only this thread may use. Without all
    // of them the table is read on `handle` alone.
    auto handles = std::make_unique<PartHandles>(handle);
    for (int w = 1; parts > 1 && w < std::min(parts, workerThreads()); ++w)
        if (!handles->add(openReader()))
            parts = 1;
    std::shared_ptr<WordIndex> x = WordIndex::build(
        l, signature, conceptColumn, wordColumn, parts,
        [&](std::int64_t lo, std::int64_t hi, const WordIndex::AddRowFn& add) {
            const PartHandles::Taken reader(*handles);
            return readRows(reader.get(), l, lo, hi, add);
        },
        progress, [&] { handles.reset(); }); // closed before the sorts take their memory
    x->setScansInRowidOrder(scansInRowidOrder);
    return x;
}

bool appendNewRows(WordIndex& index, sqlite3* handle, const TableSignature& signature) {
    if (!index.usable())
        return false;
    std::vector<TableRow> rows;
    std::vector<std::string> words; // the rows' words, kept until they are merged
    {
        SqliteStatement st(handle, sql::tableRows(index.language(), sql::RowRange::After));
        st.bindInt64(1, index.signature().maxRowid);
        TableRow row;
        while (st.next()) {
            if (!readRow(st.get(), row) || !fitsConcept(row) ||
                rows.size() > index.rowCount() / 4 + 64)
                return false; // odd values, or so many rows that reading afresh is as quick
            words.emplace_back(row.word);
            rows.push_back(row);
        }
    }
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i].word = words[i];
    return index.appendRows(rows, signature);
}

} // namespace store::detail
