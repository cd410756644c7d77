/*
 * Takes a file's identity from stat() and compares two identities field by field.
 */
#include "store/detail/filekey.h"

#include <QFile>

#include <sys/stat.h>

namespace store::detail {

FileKey fileKeyOf(const QString& path) {
    FileKey key;
    key.path = path;
    struct stat info {};
    // If stat() fails, as for a missing file, both numbers stay 0, which is how
    // Connection::fileChanged() notices a deletion.
    if (::stat(QFile::encodeName(path).constData(), &info) == 0) {
        key.device = static_cast<std::uint64_t>(info.st_dev);
        key.inode = static_cast<std::uint64_t>(info.st_ino);
    }
    return key;
}

bool sameFile(const FileKey& a, const FileKey& b) {
    return a.path == b.path && a.device == b.device && a.inode == b.inode;
}

} // namespace store::detail
