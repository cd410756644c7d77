#pragma once

#include "store/detail/filekey.h"
#include "store/language.h"
#include "store/sqlite/tablefingerprint.h"

#include <QObject>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

struct sqlite3;

namespace store::detail {

class WordIndex;

/// A read-only handle of its own on the file `file` names, or nullptr when it cannot be opened
/// or another file has taken that name.
sqlite3* openReadOnly(const FileKey& file);

/// A handle for reading part of a table beside `handle`, which holds the read transaction that
/// keeps writers out meanwhile; nullptr where that does not hold (a write-ahead log).
sqlite3* openPartReader(sqlite3* handle, const FileKey& file);

/// `l`'s row count (SQLite's count(*), exact) on a handle of its own beside `handle`, which holds
/// the read lock, that reads the file through a memory mapping: count(*) visits every page of
/// the table's smallest b-tree, which costs a fifth of reading each page into SQLite's cache.
/// -1 when no such handle can be had at once (a write-ahead log, a writer about to commit): the
/// caller counts on its own handle.
std::int64_t mappedRowCount(sqlite3* handle, const FileKey& file, const Language& l);

/// A language's table read afresh on a thread of its own, through a handle of its own, while
/// statements go on answering from the index at hand. When it has finished, `onFinished` runs
/// on the thread that started it, from its event loop (if it runs one).
class FreshRead final {
public:
    FreshRead(const FileKey& file, const Language& l, QObject* receiver,
              std::function<void()> onFinished);
    ~FreshRead(); ///< waits for the thread
    FreshRead(const FreshRead&) = delete;
    FreshRead& operator=(const FreshRead&) = delete;

    bool finished() const { return m_finished.load(std::memory_order_acquire); }
    /// Once finished: the index read and the fingerprint of the table it holds; nullptr when
    /// the read failed (the table is then read again at the next statement).
    std::shared_ptr<WordIndex> index() const { return m_index; }
    const TableFingerprint& fingerprint() const { return m_fingerprint; }

private:
    void read(const FileKey& file, const Language& l);

    std::shared_ptr<WordIndex> m_index;
    TableFingerprint m_fingerprint;
    std::atomic<bool> m_finished{false};
    std::thread m_thread;
};

} // namespace store::detail
