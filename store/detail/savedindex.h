#pragma once

#include "store/detail/tablefingerprint.h"
#include "store/detail/wordindex.h"
#include "store/savedindexes.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

struct sqlite3;

namespace store::detail {

/// What makes a dictionary file provably the one an index was built from: its identity, size
/// and modification time, its SQLite header's change counter and schema cookie, and the table's
/// row count and highest rowid (counted by loadSavedIndex()). Read while the caller's read
/// transaction keeps writers out.
struct SourceState {
    std::uint64_t device = 0, inode = 0, size = 0;
    std::int64_t mtimeNs = 0;
    std::uint32_t changeCounter = 0, schemaCookie = 0;
    TableSignature signature;
    /// False when nothing can prove the file unchanged: a write-ahead log (whose commits leave
    /// the header's change counter as it was), a file that cannot be read, a cache switched off.
    bool provable = false;
};
SourceState sourceStateOf(sqlite3* handle, const QString& path);

/// The index of `l`'s table saved for the file at `path` in the state `state`, with the table's
/// fingerprint as it was built (`fingerprint`), or nullptr when there is none, it was saved for
/// another state of the file, or the saved file is damaged, truncated or foreign (which is then
/// removed). The index looks into the saved file mapped into memory. `countRows` gives the
/// table's signature, which it stores in `state`; it runs on this thread while the saved file
/// is checked on another. Throws only what `countRows` throws.
std::shared_ptr<WordIndex> loadSavedIndex(const QString& path, const Language& l,
                                          SourceState& state, TableFingerprint& fingerprint,
                                          const std::function<TableSignature()>& countRows);

/// Starts checking on a thread of its own the index of `l` saved for the file at `path`, if
/// there is one, ahead of the statement that will ask for it: loadSavedIndex() then takes what it
/// found, and compares the file's state with the one it was saved for as ever. A large
/// dictionary's first statement opens its connection meanwhile.
void checkSavedIndexAhead(const QString& path, const Language& l);

/// Saves a usable index built in state `state`, where the table's fingerprint is `fingerprint`,
/// for the next program on the same file, on a thread of its own; the oldest saved indexes go
/// when the folder holds more than its bound (1 GiB, or `LEXANDOR_INDEX_CACHE_MIB`). Failures
/// leave no file behind and are otherwise ignored. The index must not change until the save
/// has finished: waitForSavedIndexes().
void saveIndex(const QString& path, std::shared_ptr<const WordIndex> index,
               const SourceState& state, const TableFingerprint& fingerprint);

/// Returns when every save started so far has finished (the program's end waits as well).
void waitForSavedIndexes();

/// For the tests of what a saved file must not get past even when its checksum matches: calls
/// `change` on the bytes of its array number `array` (in the file's order: 1 the folded words, 2
/// their offsets, 8 the offsets of the words that differ from their folded form, 9 to 11 row
/// ids and positions), then writes the checksum anew. False when `file` is no saved index.
bool changeSavedArray(const QString& file, int array,
                      const std::function<void(char* data, std::size_t bytes)>& change);

/// How many indexes were loaded from saved files so far (for the tests and the benchmark).
std::uint64_t savedIndexLoads();

} // namespace store::detail
