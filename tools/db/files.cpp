#include "tools/db/files.h"

#include "tools/db/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tools::db {
namespace {

QString systemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

void syncPath(const QByteArray& path, bool directory) {
    const int fd = ::open(path.constData(), directory ? O_RDONLY | O_DIRECTORY : O_RDONLY);
    if (fd < 0)
        throw Failure(QStringLiteral("%1: %2").arg(QFile::decodeName(path), systemError()));
    const int rc = ::fsync(fd);
    ::close(fd);
    if (rc != 0 && !directory)
        throw Failure(QStringLiteral("%1: %2").arg(QFile::decodeName(path), systemError()));
}

} // namespace

void syncToDisk(const QString& path) {
    syncPath(QFile::encodeName(path), false);
    syncPath(QFile::encodeName(QFileInfo(path).absolutePath()), true);
}

bool sameFile(const QString& a, const QString& b) {
    struct stat sa {
    }, sb{};
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

bool renameNoReplace(const QString& from, const QString& to) {
    const QByteArray a = QFile::encodeName(from), b = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        throw Failure(QStringLiteral("Cannot rename %1 to %2: %3").arg(from, to, systemError()));
    // A file system without that rename: a hard link never replaces either.
    if (::link(a.constData(), b.constData()) != 0) {
        if (errno == EEXIST)
            return false;
        throw Failure(QStringLiteral("Cannot rename %1 to %2: %3").arg(from, to, systemError()));
    }
    ::unlink(a.constData());
    return true;
}

PendingFile::PendingFile(const QString& target) : m_target(target) {
    const QFileInfo info(target);
    m_path = info.dir().filePath(
        QStringLiteral(".%1.%2.partial")
            .arg(info.fileName(), QUuid::createUuid().toString(QUuid::Id128).left(12)));
}

PendingFile::~PendingFile() {
    if (!m_placed)
        QFile::remove(m_path);
}

void PendingFile::place(bool replace) {
    syncPath(QFile::encodeName(m_path), false);
    if (replace) {
        if (std::rename(QFile::encodeName(m_path).constData(),
                        QFile::encodeName(m_target).constData()) != 0)
            throw Failure(QStringLiteral("Cannot write %1: %2").arg(m_target, systemError()));
    } else if (!renameNoReplace(m_path, m_target)) {
        throw Failure(QStringLiteral("%1 exists; it is not replaced").arg(m_target));
    }
    m_placed = true;
    syncPath(QFile::encodeName(QFileInfo(m_target).absolutePath()), true);
}

} // namespace tools::db
