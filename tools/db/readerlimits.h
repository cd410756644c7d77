#pragma once

#include <QString>

namespace tools::db {

/// How far the Access reader's process may go on one file: a damaged file can make the library
/// read on and on, taking ever more memory. Its resident memory in MiB (1 GiB and four times
/// the file's size) and its time in seconds (five minutes and a second per MiB of the file).
/// LEXANDOR_DB_READER_MIB and LEXANDOR_DB_READER_SECONDS set them instead, for tests.
struct ReaderLimits {
    qint64 mib = 0;
    qint64 seconds = 0;
};
ReaderLimits readerLimits(const QString& path);

/// In the reader's own process: ends it with the process that started it, and bounds its
/// address space well above the memory limit (the parent, which watches the limit itself and
/// says why it stopped the reader, comes first; this holds when it cannot watch in time).
void limitThisReader(const ReaderLimits& limits);

/// The resident memory of the process `pid` in MiB; -1 when it cannot be read.
qint64 residentMiB(qint64 pid);

} // namespace tools::db
