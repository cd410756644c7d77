/*
 * Checks that a path leads to an SQLite dictionary, opens it without ever creating one, and has
 * SQLite undo a change that was left half written. The check uses plain system calls, so that each
 * kind of wrong file gets a message of its own before SQLite sees it. The undoing leaves quietly
 * whenever there is nothing to do or it cannot be done.
 */
#include "store/sqlite/dictionaryfile.h"

#include "store/detail/checkcommand.h"
#include "store/detail/sqlerror.h"
#include "store/error.h"

#include <QByteArray>
#include <QFile>
#include <QUrl>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace store::detail {
namespace {

QString systemMessage(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// What a file that is neither a folder nor a regular file is, in the user's words.
QString kindOf(mode_t mode) {
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    return QStringLiteral("not a regular file");
}

// Shared by the check of the path and the check of the opened descriptor, so both give the same
// messages. A mode of 0 counts as not regular.
void requireRegular(const QString& path, mode_t mode) {
    if (S_ISDIR(mode))
        throw Error(QStringLiteral("%1 is a folder, not a dictionary file").arg(path));
    if (!S_ISREG(mode))
        throw Error(QStringLiteral("%1 is %2, not a dictionary file").arg(path, kindOf(mode)));
}

// The file's first bytes, read from a descriptor opened without waiting: should a named pipe
// take the file's place between the check and the open, nothing blocks.
QByteArray head(const QString& path, const QByteArray& native) {
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        throw Error(QStringLiteral("Cannot read the dictionary file %1: %2")
                        .arg(path, systemMessage(errno)));
    // Zeroed, so that when fstat() fails the mode is 0 and requireRegular() below throws.
    struct stat info {};
    QByteArray bytes(100, '\0');
    ssize_t n = -1;
    int error = 0;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        n = ::pread(fd, bytes.data(), static_cast<std::size_t>(bytes.size()), 0);
        // Kept at once, because close() may change errno before the message is made.
        error = errno;
    }
    ::close(fd);
    requireRegular(path, info.st_mode);
    if (n < 0)
        throw Error(QStringLiteral("Cannot read the dictionary file %1: %2")
                        .arg(path, systemMessage(error)));
    // A file shorter than the buffer gives only the bytes it has, and an empty file gives an empty
    // array, which the caller tests for.
    bytes.truncate(n);
    return bytes;
}

} // namespace

// Goes from the path to the contents: whether it exists, whether it is a regular file, then what
// its first bytes say. Returning means that the file begins as an SQLite database, not that its
// tables are a dictionary's.
void checkDictionaryFile(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (::stat(native.constData(), &info) != 0) {
        const int error = errno;
        struct stat link {};
        if (error == ELOOP)
            throw Error(QStringLiteral("%1 is a link that leads nowhere: its links go round in "
                                       "a circle")
                            .arg(path));
        // stat() follows links and lstat() does not. When the first finds nothing and the second
        // finds a link, the link is there but its target is missing.
        if (error == ENOENT && ::lstat(native.constData(), &link) == 0 && S_ISLNK(link.st_mode))
            throw Error(QStringLiteral("%1 is a link that leads nowhere: the file it names is "
                                       "missing")
                            .arg(path));
        if (error == ENOENT || error == ENOTDIR)
            throw Error(QStringLiteral("Cannot find the dictionary file %1").arg(path));
        throw Error(QStringLiteral("Cannot read the dictionary file %1: %2")
                        .arg(path, systemMessage(error)));
    }
    requireRegular(path, info.st_mode);
    const QByteArray bytes = head(path, native);
    // Tested apart because SQLite itself takes an empty file for a new, empty database.
    if (bytes.isEmpty())
        throw Error(QStringLiteral("The dictionary file %1 is empty").arg(path));
    // Looks at bytes 4 to 18. In a shorter file mid() returns what there is, which then matches
    // neither text.
    if (bytes.mid(4, 15) == "Standard Jet DB" || bytes.mid(4, 15) == "Standard ACE DB")
        throw Error(QStringLiteral("%1 is a Microsoft Access database, not a Lexandor dictionary; "
                                   "convert it once with the command: lexandor-db convert %2")
                        .arg(path, shellQuoted(path)));
    // The literal keeps its final zero byte, so 16 bytes are compared, and a text file that merely
    // begins with these words is refused.
    if (!bytes.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        throw Error(
            QStringLiteral("%1 is not a Lexandor dictionary (not an SQLite database)").arg(path));
}

void openExistingFile(QSqlDatabase& db, const QString& path, bool readOnly, int busyTimeoutMs) {
    // mode=rw: an existing file for reading and writing, never a new one; mode=ro: reading.
    db.setDatabaseName(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) +
                       (readOnly ? QStringLiteral("?mode=ro") : QStringLiteral("?mode=rw")));
    db.setConnectOptions(
        QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
    if (!db.open()) {
        // The driver's error is taken before close(), so that closing cannot replace it.
        const Error e = sqlError(db.lastError());
        db.close();
        throw Error(
            QStringLiteral("Cannot open the dictionary file %1: %2").arg(path, e.message()));
    }
}

void takeBackUnfinishedChange(const QString& path) {
    // Only a journal that begins as one that holds pages (others keep a zeroed one, or none,
    // between their writes): reading its first bytes costs far less than opening the file.
    const QByteArray name = QFile::encodeName(path);
    static constexpr unsigned char Magic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
    unsigned char head[8] = {};
    const int fd = ::open((name + "-journal").constData(),
                          O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return;
    // Whatever sits under the journal's name must be a regular file and yield all 8 bytes; a
    // shorter one is treated as having nothing to undo.
    struct stat journal {};
    const bool pages = ::fstat(fd, &journal) == 0 && S_ISREG(journal.st_mode) &&
                       ::pread(fd, head, sizeof head, 0) == sizeof head &&
                       std::memcmp(head, Magic, sizeof head) == 0;
    ::close(fd);
    if (!pages)
        return;
    // Undoing writes to the dictionary, so without the right to write it is left alone. AT_EACCESS
    // asks for the effective user, the one that counts when the file is opened.
    struct stat file {};
    if (::stat(name.constData(), &file) != 0 || !S_ISREG(file.st_mode) ||
        ::faccessat(AT_FDCWD, name.constData(), W_OK, AT_EACCESS) != 0)
        return;
    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(name.constData(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                        nullptr) == SQLITE_OK) {
        // With no waiting, a file that another connection has locked is left as it is at once.
        sqlite3_busy_timeout(handle, 0);
        // Opening alone does not read the file. This reads from it, and SQLite rolls back a
        // leftover journal before its first read. The result is not looked at, so a failure here
        // is not reported.
        sqlite3_exec(handle, "PRAGMA schema_version", nullptr, nullptr, nullptr);
    }
    // Outside the test on purpose: a failed open can still leave a handle to release, and closing
    // a null one does nothing.
    sqlite3_close(handle);
}

} // namespace store::detail
