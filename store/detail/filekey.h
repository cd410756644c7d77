#pragma once

#include <QString>

#include <cstdint>

namespace store::detail {

/// Which file a connection opened: its path and, so that a file put in its place counts as
/// another file, its device and inode numbers at that moment.
struct FileKey {
    QString path;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};
FileKey fileKeyOf(const QString& path);

/// The same path, device and inode.
bool sameFile(const FileKey& a, const FileKey& b);

} // namespace store::detail
