// Reading a large table afresh in the background, and the read-only handles that read a table.
#include "store/sqlite/freshread.h"

#include "store/index/wordindex.h"
#include "store/sqlite/filewordindex.h"
#include "store/sqlite/lockwait.h"
#include "store/sqlite/sqlitecall.h"
#include "store/sqlite/storesql.h"

#include <QFile>

#include <sqlite3.h>

namespace store::detail {

sqlite3* openReadOnly(const FileKey& file) {
    // Checked before the open too: a named pipe put in the file's place would block it.
    const FileKey before = fileKeyOf(file.path);
    if (before.device != file.device || before.inode != file.inode)
        return nullptr;
    sqlite3* reader = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(file.path).constData(), &reader,
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close(reader);
        return nullptr;
    }
    sqlite3_busy_timeout(reader, lockTimeoutMs());
    const FileKey now = fileKeyOf(file.path);
    if (now.device != file.device || now.inode != file.inode) { // another file by that name
        sqlite3_close(reader);
        return nullptr;
    }
    return reader;
}

sqlite3* openPartReader(sqlite3* handle, const FileKey& file) {
    // Other handles see what this one sees only while its read transaction keeps writers out,
    // which a write-ahead log does not.
    SqliteStatement mode(handle, QString::fromLatin1(sql::JournalMode));
    if (!mode.next() ||
        qstricmp(reinterpret_cast<const char*>(sqlite3_column_text(mode.get(), 0)), "wal") == 0)
        return nullptr;
    return openReadOnly(file);
}

std::int64_t mappedRowCount(sqlite3* handle, const FileKey& file, const Language& l) {
    sqlite3* reader = openPartReader(handle, file);
    if (!reader)
        return -1;
    std::int64_t rows = -1;
    try {
        // No waiting: a writer waiting for `handle`'s lock to go keeps new readers out meanwhile.
        sqlite3_busy_timeout(reader, 0);
        sqliteExec(reader, sql::MapWholeFile);
        SqliteStatement count(reader, sql::rowCount(l));
        if (count.next())
            rows = sqlite3_column_int64(count.get(), 0);
    } catch (const SqliteFailure&) {
        rows = -1;
    }
    sqlite3_close(reader);
    return rows;
}

FreshRead::FreshRead(const FileKey& file, const Language& l, QObject* receiver,
                     std::function<void()> onFinished) {
    m_thread = std::thread([this, file, &l, receiver, onFinished = std::move(onFinished)] {
        read(file, l);
        m_finished.store(true, std::memory_order_release);
        // The receiver outlives this thread (its owner waits for the thread first).
        QMetaObject::invokeMethod(receiver, onFinished, Qt::QueuedConnection);
    });
}

FreshRead::~FreshRead() {
    if (m_thread.joinable())
        m_thread.join();
}

void FreshRead::read(const FileKey& file, const Language& l) {
    sqlite3* handle = openReadOnly(file);
    if (!handle)
        return;
    try {
        sqliteExec(handle, sql::BeginRead);
        TableSignature signature;
        {
            SqliteStatement top(handle, sql::highestRowid(l));
            signature.maxRowid = top.next() ? sqlite3_column_int64(top.get(), 0) : 0;
            SqliteStatement count(handle, sql::rowCount(l));
            signature.rows = count.next() ? sqlite3_column_int64(count.get(), 0) : 0;
        }
        m_fingerprint = fingerprintOf(handle, l, 0);
        m_index =
            buildFromFile(handle, l, signature, {}, [&] { return openPartReader(handle, file); });
        sqliteExec(handle, sql::Commit);
    } catch (...) { // nothing may leave the thread; the next statement reads it again
        m_index.reset();
    }
    sqlite3_close(handle);
}

} // namespace store::detail
