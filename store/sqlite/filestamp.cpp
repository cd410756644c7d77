#include "store/sqlite/filestamp.h"

#include "store/savedindexes.h"

#include <QFile>

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstring>

namespace store::detail {
namespace {

std::uint32_t bigEndian32(const unsigned char* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
           p[3];
}

} // namespace

SourceState sourceStateOf(sqlite3* handle, const QString& path) {
    SourceState s;
    if (savedIndexFolder().isEmpty())
        return s;
    // The header is read through the file SQLite itself has open: opening and closing a
    // descriptor of our own on the dictionary would drop this process's locks on it (POSIX
    // locks belong to the process and go with any descriptor's close), letting writers in.
    const QByteArray name = QFile::encodeName(path);
    sqlite3_file* file = nullptr;
    struct stat info {};
    unsigned char header[100];
    if (sqlite3_file_control(handle, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
        !file || !file->pMethods || file->pMethods->xRead(file, header, 100, 0) != SQLITE_OK ||
        ::stat(name.constData(), &info) != 0 || std::memcmp(header, "SQLite format 3", 16) != 0)
        return s;
    s.device = static_cast<std::uint64_t>(info.st_dev);
    s.inode = static_cast<std::uint64_t>(info.st_ino);
    s.size = static_cast<std::uint64_t>(info.st_size);
    s.mtimeNs = std::int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    s.changeCounter = bigEndian32(header + 24);
    s.schemaCookie = bigEndian32(header + 40);
    // Bytes 18 and 19 are 2 in a file that uses a write-ahead log; its commits move neither the
    // change counter nor, until a checkpoint, the file. A log beside the file counts the same.
    struct stat wal {};
    const bool walMode =
        header[18] == 2 || header[19] == 2 || ::stat((name + "-wal").constData(), &wal) == 0;
    s.provable = !walMode;
    return s;
}

} // namespace store::detail
