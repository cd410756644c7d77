// Keeping the word indexes up to date: cheap checks before every statement, the rows added
// since read when the table grew, the table read afresh when it changed otherwise.
#include "store/detail/indexcache.h"

#include "store/connection.h"
#include "store/detail/damage.h"
#include "store/detail/pglink.h"
#include "store/detail/savedindex.h"
#include "store/detail/sqlerror.h"
#include "store/detail/sqlitecall.h"
#include "store/detail/storesql.h"
#include "store/detail/wordindex.h"
#include "store/error.h"
#include "store/progress.h"

#include <QFile>
#include <QSqlError>

#include <sqlite3.h>
#include <sys/stat.h>

#include <map>
#include <mutex>

namespace store {
namespace {

ReadProgressHandler& progressHandler() {
    static ReadProgressHandler handler;
    return handler;
}

} // namespace

void setReadProgressHandler(ReadProgressHandler handler) {
    progressHandler() = std::move(handler);
}

namespace detail {

const ReadProgressHandler& readProgressHandler() {
    return progressHandler();
}
namespace {

bool g_indexed = true;
std::size_t g_saveFromRows = 20000; // smaller tables are read in less time than a saved one
std::uint64_t g_indexedAnswers = 0;

// One index per file and language, shared by the connections; `writes` counts the rows this
// process added, which the other connections' data version does not show to the writer itself.
struct Shared {
    std::weak_ptr<WordIndex> index;
    std::uint64_t writes = 0;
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

Error lockError(const SqliteFailure& f) {
    return sqlError(QSqlError(QStringLiteral("Unable to fetch row"), f.message,
                              QSqlError::StatementError, QString::number(f.code)));
}

} // namespace

FileKey fileKeyOf(const QString& path) {
    FileKey key;
    key.path = path;
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) == 0) {
        key.device = static_cast<std::uint64_t>(info.st_dev);
        key.inode = static_cast<std::uint64_t>(info.st_ino);
    }
    return key;
}

void setIndexedLookups(bool on) {
    g_indexed = on;
}

bool indexedLookups() {
    return g_indexed;
}

std::uint64_t indexedAnswers() {
    return g_indexedAnswers;
}

void countIndexedAnswer() {
    ++g_indexedAnswers;
}

ConnectionState::ConnectionState(sqlite3* handle, FileKey file)
    : m_handle(handle), m_file(std::move(file)) {}

ConnectionState::ConnectionState(std::unique_ptr<ServerLink> server)
    : m_handle(server->echoHandle()), m_server(std::move(server)) {}

ConnectionState::~ConnectionState() = default;

bool ConnectionState::alive() const {
    return !m_server || m_server->alive();
}

sqlite3* ConnectionState::openReader() const {
    // Other handles see what this one sees only while its read transaction keeps writers out,
    // which a write-ahead log does not.
    {
        SqliteStatement mode(m_handle, QString::fromLatin1(sql::JournalMode));
        if (!mode.next() ||
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(mode.get(), 0)))
                    .compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0)
            return nullptr;
    }
    // Checked before the open too: a named pipe put in the file's place would block it.
    const FileKey before = fileKeyOf(m_file.path);
    if (before.device != m_file.device || before.inode != m_file.inode)
        return nullptr;
    sqlite3* reader = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(m_file.path).constData(), &reader,
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close(reader);
        return nullptr;
    }
    sqlite3_busy_timeout(reader, Connection::busyTimeoutMs());
    const FileKey now = fileKeyOf(m_file.path);
    if (now.device != m_file.device || now.inode != m_file.inode) { // another file by that name
        sqlite3_close(reader);
        return nullptr;
    }
    return reader;
}

std::shared_ptr<WordIndex> ConnectionState::savedOrBuilt(const Language& l,
                                                         const TableSignature& signature) {
    // The saved index of the last program on this file, if the file is provably as it was.
    SourceState state;
    if (signature.rows >= static_cast<std::int64_t>(g_saveFromRows)) {
        state = sourceStateOf(m_file.path, signature);
        state.provable = state.provable && state.device == m_file.device &&
                         state.inode == m_file.inode; // still the file this connection opened
        if (std::shared_ptr<WordIndex> saved = loadSavedIndex(m_file.path, l, state))
            return saved;
    }
    const ReadProgressHandler& handler = progressHandler();
    std::shared_ptr<WordIndex> index = WordIndex::build(
        m_handle, l, signature,
        [&](std::int64_t done, std::int64_t total) {
            if (handler)
                handler(ReadProgress{&l, done, total});
        },
        [this] { return openReader(); });
    saveIndex(m_file.path, *index, state);
    return index;
}

void setSavedIndexMinimumRows(std::size_t rows) {
    g_saveFromRows = rows;
}

void ConnectionState::noteWrite(const Language& l) {
    if (m_server)
        return m_server->noteWrite(l);
    ++shared(m_file, l).writes;
}

std::shared_ptr<const WordIndex> ConnectionState::freshIndex(const Language& l) {
    if (m_server)
        return m_server->freshIndex(l);
    if (!g_indexed || !sqlite3_get_autocommit(m_handle))
        return nullptr; // inside a transaction the connection sees rows others do not
    Binding& b = m_bindings[static_cast<std::size_t>(l.code)];
    Shared& s = shared(m_file, l);
    try {
        const std::int64_t dataVersion = single(m_handle, QString::fromLatin1(sql::DataVersion));
        std::shared_ptr<WordIndex> index = s.index.lock();
        if (!(b.index && b.index == index && b.dataVersion == dataVersion &&
              b.writes == s.writes)) {
            const std::uint64_t writes = s.writes;
            ReadTransaction transaction(m_handle);
            const TableSignature signature = signatureOf(m_handle, l);
            if (!index || index->signature() != signature) {
                if (!(index && index->appendNewRows(m_handle, signature))) {
                    index = savedOrBuilt(l, signature);
                    s.index = index;
                }
            }
            transaction.commit();
            b = Binding{index, dataVersion, writes};
        }
        return index->usable() ? index : nullptr;
    } catch (const SqliteFailure& f) {
        if (f.isBusy())
            throw lockError(f);
        if (isDamageCode(f.code))
            noteDamaged(m_file);
        b = Binding{};
        return nullptr; // SQL runs the statement and reports what is wrong
    }
}

} // namespace detail
} // namespace store
