#pragma once

#include <cstddef>
#include <cstdint>

namespace store::detail {

/// Whether the word lists are answered from the in-memory indexes (the default) or every
/// statement runs in SQL; the benchmark and the tests compare the two.
void setIndexedLookups(bool on);
bool indexedLookups();

/// Tables of fewer rows are read afresh at every start, not saved (the tests lower it).
void setSavedIndexMinimumRows(std::size_t rows);
std::size_t savedIndexMinimumRows();

/// The most rows a table may have for a statement to wait while it is read afresh after another
/// program changed it otherwise than by adding rows (default 100 000). A larger table is read in
/// the background while the index at hand answers; its connections then tell their listeners.
void setForegroundReadLimit(std::int64_t rows);
std::int64_t foregroundReadLimit();

} // namespace store::detail
