#include "tools/db/files.h"

#include "tools/db/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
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
    // A folder that opens but cannot be flushed is let pass; for a file the same error is thrown.
    if (rc != 0 && !directory)
        throw Failure(QStringLiteral("%1: %2").arg(QFile::decodeName(path), systemError()));
}

// Whether the file begins as a rollback journal that SQLite plays back.
bool hotJournal(const QByteArray& path) {
    static const char magic[] = {'\xd9', '\xd5', '\x05', '\xf9', '\x20', '\xa1', '\x63', '\xd7'};
    QFile file(QFile::decodeName(path));
    return file.open(QIODevice::ReadOnly) && file.read(8) == QByteArray(magic, sizeof magic);
}

// A journal at the name of a file that is not there belongs to a dictionary that is gone: the
// first program to open a new file by that name would roll it into it.
void removeLeftJournal(const QString& target) {
    const QByteArray path = QFile::encodeName(target), journal = path + "-journal";
    struct stat st {};
    if (::lstat(path.constData(), &st) == 0 || errno != ENOENT ||
        ::lstat(journal.constData(), &st) != 0 || !S_ISREG(st.st_mode) || !hotJournal(journal))
        return;
    if (::unlink(journal.constData()) != 0)
        throw Failure(QStringLiteral("%1-journal is left from a dictionary that is gone and "
                                     "cannot be removed: %2")
                          .arg(target, systemError()));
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
    // These three mean that the rename or its flag is not supported, so the hard link is tried
    // next.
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

namespace {

// What SQLite writes beside a database file while it is written.
const char* const SideFiles[] = {"-journal", "-wal", "-shm"};

// A plain file of this user's, not a link.
bool ownFile(const QByteArray& path) {
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

void removeSideFiles(const QByteArray& path) {
    for (const char* side : SideFiles)
        if (ownFile(path + side))
            ::unlink((path + side).constData());
}

// The temporary files (and the journals of those gone) that killed jobs left for `target`:
// this user's, named as this program names them. Called only when no job is in the folder.
void removeLeftPartials(const QFileInfo& target) {
    const QDir folder = target.dir();
    const QRegularExpression ours(QStringLiteral("^\\.%1\\.[0-9a-f]{12}\\.partial(-journal)?$")
                                      .arg(QRegularExpression::escape(target.fileName())));
    for (const QString& name :
         folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted)) {
        const QRegularExpressionMatch m = ours.match(name);
        const QByteArray path = QFile::encodeName(folder.filePath(name));
        if (!m.hasMatch() || !ownFile(path))
            continue;
        ::unlink(path.constData());
        if (m.capturedLength(1) == 0)
            removeSideFiles(path);
    }
}

} // namespace

PendingFile::PendingFile(const QString& target) : m_target(target) {
    const QFileInfo info(target);
    // Every job making a file here holds the folder's shared lock while its temporary file
    // exists; one that gets the exclusive lock knows that no other job is here, so what it
    // finds of their names was left by killed ones.
    m_folderLock = ::open(QFile::encodeName(info.absolutePath()).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_folderLock >= 0) {
        if (::flock(m_folderLock, LOCK_EX | LOCK_NB) == 0)
            removeLeftPartials(info);
        ::flock(m_folderLock, LOCK_SH);
    }
    m_path = info.dir().filePath(
        QStringLiteral(".%1.%2.partial")
            .arg(info.fileName(), QUuid::createUuid().toString(QUuid::Id128).left(12)));
}

PendingFile::~PendingFile() {
    if (!m_placed) {
        const QByteArray path = QFile::encodeName(m_path);
        ::unlink(path.constData());
        removeSideFiles(path);
    }
    if (m_folderLock >= 0)
        ::close(m_folderLock); // after the temporary file is gone
}

void PendingFile::place(bool replace) {
    syncPath(QFile::encodeName(m_path), false);
    if (replace) {
        if (std::rename(QFile::encodeName(m_path).constData(),
                        QFile::encodeName(m_target).constData()) != 0)
            throw Failure(QStringLiteral("Cannot write %1: %2").arg(m_target, systemError()));
    } else {
        removeLeftJournal(m_target);
        if (!renameNoReplace(m_path, m_target))
            throw Failure(QStringLiteral("%1 exists; it is not replaced").arg(m_target));
    }
    m_placed = true;
    syncPath(QFile::encodeName(QFileInfo(m_target).absolutePath()), true);
}

} // namespace tools::db
