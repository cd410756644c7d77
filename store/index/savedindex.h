#pragma once

#include "store/index/savedindexes.h"
#include "store/index/sourcestamp.h"
#include "store/index/wordindex.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace store::detail {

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
