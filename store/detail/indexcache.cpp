// Keeping the word indexes up to date: cheap checks before every statement; when another
// connection or program committed, the table's fingerprint tells whether it changed, and how:
// the rows added since are read when it only grew, the table is read afresh when it changed
// otherwise (a large one in the background while the index at hand answers).
#include "store/detail/indexcache.h"

#include "store/detail/indexswitches.h"
#include "store/detail/readprogress.h"
#include "store/detail/sqlerror.h"
#include "store/error.h"
#include "store/index/savedindex.h"
#include "store/index/wordindex.h"
#include "store/postgres/pglink.h"
#include "store/sqlite/damage.h"
#include "store/sqlite/filestamp.h"
#include "store/sqlite/filewordindex.h"
#include "store/sqlite/freshread.h"
#include "store/sqlite/lockwait.h"
#include "store/sqlite/sqlitecall.h"
#include "store/sqlite/storesql.h"

#include <QSqlError>

#include <sqlite3.h>

#include <algorithm>
#include <future>
#include <map>
#include <mutex>

namespace store::detail {
namespace {

// One index per file and language, shared by the connections, with the fingerprint of the table
// it holds; `writes` counts the rows this process added, which the other connections' data
// version does not show to the writer itself. `receiver` takes the news of a background read
// (it outlives the read, which is declared after it and so waited for first).
struct Shared {
    std::weak_ptr<WordIndex> index;
    TableFingerprint fingerprint;
    std::uint64_t writes = 0;
    std::unique_ptr<QObject> receiver;
    std::unique_ptr<FreshRead> freshRead;
    bool freshReadTaken = false;
};

Shared& shared(const FileKey& file, const Language& l) {
    static std::map<QString, Shared> registry;
    const QString key = QStringLiteral("%1\n%2\n%3\n%4")
                            .arg(file.path)
                            .arg(file.device)
                            .arg(file.inode)
                            .arg(QLatin1String(l.codeText));
    return registry[key];
}

std::int64_t single(sqlite3* handle, const QString& sql) {
    SqliteStatement st(handle, sql);
    return st.next() ? sqlite3_column_int64(st.get(), 0) : 0;
}

// The table's rows for the check of a saved index: counted through a memory mapping when the
// table may be large enough to have one (counting its pages through SQLite's cache would cost a
// large table's first statement several milliseconds), else on `handle`.
std::int64_t rowCountOf(sqlite3* handle, const FileKey& file, const Language& l, bool mapped) {
    const std::int64_t rows = mapped ? mappedRowCount(handle, file, l) : -1;
    return rows >= 0 ? rows : single(handle, sql::rowCount(l));
}

TableSignature signatureOf(sqlite3* handle, const Language& l) {
    // Two statements: count(*) alone is answered from the smallest b-tree, max(rowid) alone
    // from the last page.
    TableSignature s;
    s.maxRowid = single(handle, sql::highestRowid(l));
    s.rows = single(handle, sql::rowCount(l));
    return s;
}

// A read transaction: the checks and the rows read see one state of the file.
class ReadTransaction final {
public:
    explicit ReadTransaction(sqlite3* handle) : m_handle(handle) {
        sqliteExec(handle, sql::BeginRead);
    }
    ~ReadTransaction() {
        if (!sqlite3_get_autocommit(m_handle))
            sqlite3_exec(m_handle, sql::Rollback, nullptr, nullptr, nullptr);
    }
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;
    void commit() { sqliteExec(m_handle, sql::Commit); }

private:
    sqlite3* m_handle;
};

// While it lives, a lock held by another program fails a statement at once instead of after
// the busy timeout (when `on`).
class WithoutWaiting final {
public:
    WithoutWaiting(sqlite3* handle, bool on) : m_handle(on ? handle : nullptr) {
        if (m_handle)
            setLockWait(m_handle, 0);
    }
    ~WithoutWaiting() {
        if (m_handle)
            setLockWait(m_handle, lockTimeoutMs());
    }
    WithoutWaiting(const WithoutWaiting&) = delete;
    WithoutWaiting& operator=(const WithoutWaiting&) = delete;

private:
    sqlite3* m_handle;
};

Error lockError(const SqliteFailure& f) {
    return sqlError(QSqlError(QStringLiteral("Unable to fetch row"), f.message,
                              QSqlError::StatementError, QString::number(f.code)));
}

} // namespace

void prepareFirstStatement(const QString& path, const Language& l) {
    const Shared& s = shared(fileKeyOf(path), l);
    if (indexedLookups() && !s.index.lock() && !s.freshRead)
        checkSavedIndexAhead(path, l);
}

std::vector<ConnectionState*>& ConnectionState::open() {
    static std::vector<ConnectionState*> states;
    return states;
}

ConnectionState::ConnectionState(sqlite3* handle, FileKey file)
    : m_handle(handle), m_file(std::move(file)) {
    open().push_back(this);
}

ConnectionState::ConnectionState(std::unique_ptr<ServerLink> server)
    : m_handle(server->echoHandle()), m_server(std::move(server)) {}

ConnectionState::~ConnectionState() {
    if (m_server)
        return;
    std::erase(open(), this);
    // The last connection to the file lets its background reads finish and go.
    if (std::none_of(open().begin(), open().end(),
                     [this](const ConnectionState* c) { return sameFile(c->m_file, m_file); }))
        for (const Language& l : languages())
            shared(m_file, l).freshRead.reset();
}

bool ConnectionState::alive() const {
    return !m_server || m_server->alive();
}

sqlite3* ConnectionState::openReader() const {
    return openPartReader(m_handle, m_file);
}

void ConnectionState::readAfresh(const Language& l) {
    Shared& s = shared(m_file, l);
    if (!s.receiver)
        s.receiver = std::make_unique<QObject>();
    s.freshRead.reset();
    s.freshReadTaken = false;
    const FileKey file = m_file;
    s.freshRead = std::make_unique<FreshRead>(m_file, l, s.receiver.get(),
                                              [file, &l] { takeFreshRead(file, l, true); });
}

// The index a background read made replaces the one at hand for every connection to the file.
// Told from the event loop (`tell`), their connections say so, so that the lists read before it
// run again; a statement that finds the read finished first takes the index without a word.
void ConnectionState::takeFreshRead(const FileKey& file, const Language& l, bool tell) {
    Shared& s = shared(file, l);
    if (!s.freshRead || !s.freshRead->finished())
        return;
    const std::shared_ptr<WordIndex> index = s.freshRead->index();
    if (!s.freshReadTaken) {
        s.freshReadTaken = true;
        if (index) {
            s.index = index;
            s.fingerprint = s.freshRead->fingerprint();
        }
        for (ConnectionState* c : open()) {
            Binding& b = c->m_bindings[static_cast<std::size_t>(l.code)];
            if (!sameFile(c->m_file, file))
                continue;
            b = Binding{index ? index : b.index, -1, 0}; // checked at its next statement
            c->m_renewals += index ? 1 : 0;
        }
    }
    if (!tell)
        return;
    s.freshRead.reset();
    if (!index)
        return;
    const std::vector<ConnectionState*> states = open();
    for (ConnectionState* c : states)
        if (std::find(open().begin(), open().end(), c) != open().end() &&
            sameFile(c->m_file, file) && c->m_onWordsRenewed)
            c->m_onWordsRenewed(l);
}

std::shared_ptr<WordIndex> ConnectionState::savedOrBuilt(const Language& l,
                                                         TableSignature& signature, bool counted,
                                                         TableFingerprint& fingerprint) {
    // The saved index of the last program on this file, if the file is provably as it was; it
    // brings the table's fingerprint, which then needs no reading. Its file is checked while the
    // table's rows are counted. The highest rowid first, when not known: its statement takes the
    // read lock (BEGIN takes none), so the file's header read next, the rows counted (on another
    // handle, which sees what this one sees while the lock keeps writers out) and the rows read
    // are one state of the file.
    TableSignature now = signature;
    if (!counted)
        now.maxRowid = single(m_handle, sql::highestRowid(l));
    SourceState state = sourceStateOf(m_handle, m_file.path);
    state.provable = state.provable && state.device == m_file.device &&
                     state.inode == m_file.inode; // still the file this connection opened
    TableFingerprint saved;
    std::shared_ptr<WordIndex> loaded = loadSavedIndex(m_file.path, l, state, saved, [&] {
        if (!counted)
            now.rows = rowCountOf(m_handle, m_file, l,
                                  state.provable && now.maxRowid >= static_cast<std::int64_t>(
                                                                        savedIndexMinimumRows()));
        return now;
    });
    signature = state.signature;
    if (signature.rows < static_cast<std::int64_t>(savedIndexMinimumRows()))
        state.provable = false; // read afresh in less time than a saved one takes
    else if (loaded) {
        fingerprint = saved;
        return loaded;
    }
    // The fingerprint, when not known, is taken on a handle of its own while the table is read
    // (the caller's read transaction keeps both to the same state of the file).
    std::future<TableFingerprint> printed;
    if (fingerprint.method == TableFingerprint::Method::None)
        if (sqlite3* reader = openReader())
            printed = std::async(std::launch::async, [reader, &l] {
                TableFingerprint f;
                try {
                    sqliteExec(reader, sql::BeginRead);
                    f = fingerprintOf(reader, l, 0);
                    sqliteExec(reader, sql::Commit);
                } catch (...) { // taken again below, on the caller's handle
                    f = TableFingerprint{};
                }
                sqlite3_close(reader);
                return f;
            });
    const ReadProgressHandler& handler = readProgressHandler();
    std::shared_ptr<WordIndex> index = buildFromFile(
        m_handle, l, signature,
        [&](std::int64_t done, std::int64_t total) {
            if (handler)
                handler(ReadProgress{&l, done, total});
        },
        [this] { return openReader(); });
    if (printed.valid())
        fingerprint = printed.get();
    if (fingerprint.method == TableFingerprint::Method::None)
        fingerprint = fingerprintOf(m_handle, l, 0);
    saveIndex(m_file.path, index, state, fingerprint); // in the background
    return index;
}

void ConnectionState::noteWrite(const Language& l) {
    if (m_server)
        return m_server->noteWrite(l);
    ++shared(m_file, l).writes;
}

std::shared_ptr<const WordIndex> ConnectionState::freshIndex(const Language& l) {
    if (m_server)
        return m_server->freshIndex(l);
    if (!indexedLookups() || !sqlite3_get_autocommit(m_handle))
        return nullptr; // inside a transaction the connection sees rows others do not
    Binding& b = m_bindings[static_cast<std::size_t>(l.code)];
    Shared& s = shared(m_file, l);
    // With an index in hand, another program's lock is not waited for: the index answers as the
    // file stood at its last read (what the other program has not committed is invisible
    // anyway), so a keystroke never waits for the busy timeout. Only a first read waits.
    const std::shared_ptr<WordIndex> held = s.index.lock();
    const WithoutWaiting noWait(m_handle, held != nullptr);
    try {
        if (s.freshRead && !s.freshRead->finished()) {
            // The table is being read afresh: the index at hand answers meanwhile.
            const std::shared_ptr<WordIndex> atHand = b.index ? b.index : s.index.lock();
            if (atHand)
                return atHand->usable() ? atHand : nullptr;
        }
        takeFreshRead(m_file, l, false);
        const std::int64_t dataVersion = single(m_handle, QString::fromLatin1(sql::DataVersion));
        std::shared_ptr<WordIndex> index = s.index.lock();
        if (!(b.index && b.index == index && b.dataVersion == dataVersion &&
              b.writes == s.writes)) {
            const std::uint64_t writes = s.writes;
            ReadTransaction transaction(m_handle);
            // The file's change counter alone shows a file untouched since the index's
            // fingerprint, and so the table as the index holds it (no count of its rows, which
            // costs a connection's first statement on a large table tens of milliseconds);
            // otherwise the fingerprint tells what changed.
            const bool untouched = index && unchangedSince(m_handle, s.fingerprint);
            TableSignature signature;
            if (!index) { // the first statement on the table: saved or read, with its fingerprint
                TableFingerprint taken;
                index = savedOrBuilt(l, signature, false, taken);
                s.index = index;
                s.fingerprint = taken;
            } else if (!untouched) {
                signature = signatureOf(m_handle, l);
                TableFingerprint now = fingerprintOf(m_handle, l, s.fingerprint.maxRowid);
                const TableChange change = changeBetween(s.fingerprint, now);
                bool appended = false;
                if (change == TableChange::RowsAdded) {
                    waitForSavedIndexes(); // the index changes: no save may be reading it
                    appended = appendNewRows(*index, m_handle, signature);
                }
                if (appended || change == TableChange::None) {
                    s.fingerprint = now; // the None case: the same rows, a new change counter
                } else if (index->usable() && signature.rows > foregroundReadLimit()) {
                    readAfresh(l); // too large to wait for: the index at hand answers meanwhile
                } else {
                    index = savedOrBuilt(l, signature, true, now);
                    s.index = index;
                    s.fingerprint = now;
                }
            }
            transaction.commit();
            b = Binding{index, dataVersion, writes};
        }
        return index->usable() ? index : nullptr;
    } catch (const SqliteFailure& f) {
        // Locked, or a change another program left unfinished that this connection cannot take
        // back: the index answers as the file stood at its last read.
        if ((f.isBusy() || f.code == SQLITE_READONLY_ROLLBACK) && held)
            return held->usable() ? held : nullptr;
        if (f.isBusy())
            throw lockError(f);
        if (isDamageCode(f.code))
            noteDamaged(m_file);
        b = Binding{};
        return nullptr; // SQL runs the statement and reports what is wrong
    }
}

} // namespace store::detail
