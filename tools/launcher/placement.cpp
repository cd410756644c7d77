#include "tools/launcher/placement.h"

#include "common/testhold.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tools::launcher {
namespace {

[[noreturn]] void fail(const std::string& what, int error) {
    throw std::runtime_error(what + ": " + std::strerror(error));
}

// Closes the descriptor and removes the temporary file unless it was handed on.
class TemporaryFile {
public:
    explicit TemporaryFile(const QString& folder) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            path = QFile::encodeName(folder) + "/.data.mdb." +
                   QByteArray::number(QRandomGenerator::global()->generate(), 36);
            // 0666: the kernel takes the umask off, as for any file the user makes.
            fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            // Only a name already taken is worth another try; any other error would come back, so
            // the loop ends with fd still negative.
            if (fd >= 0 || errno != EEXIST)
                return;
        }
    }
    ~TemporaryFile() {
        if (fd >= 0)
            ::close(fd);
        ::unlink(path.constData()); // linked into place, renamed, or given up
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    QByteArray path;
    int fd = -1;
};

void copyContents(const QByteArray& from, int to) {
    const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        fail("cannot read the starter dictionary " + from.toStdString(), errno);
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            // Saved first, since close may overwrite errno.
            const int error = errno;
            ::close(in);
            fail("cannot read the starter dictionary " + from.toStdString(), error);
        }
        // write may take less than it was given: with n = 65536 and a first write of 40000, the
        // next starts at buffer + 40000 and asks for 25536.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(to, buffer + done, size_t(n - done));
            if (w < 0) {
                const int error = errno;
                ::close(in);
                fail("cannot write the copy", error);
            }
            done += w;
        }
    }
    ::close(in);
    // Flushed before the file gets its final name, so a write error the kernel reports late still
    // surfaces while the target is untouched.
    if (::fsync(to) != 0)
        fail("cannot write the copy", errno);
}

// Test hooks, for the tests of the launcher alone: LEXANDOR_TEST_NO_HARD_LINKS=1 makes every
// hard link fail as on a file system without them; LEXANDOR_TEST_PLACEMENT_HOLD=FIFO holds the
// finished copy before it is moved into place until a byte comes through that FIFO, so that a
// test can put a file at the target meanwhile.
bool hardLinksTurnedOff() {
    return qgetenv("LEXANDOR_TEST_NO_HARD_LINKS") == "1";
}

void holdBeforeTheMove() {
    common::holdAtFifo("LEXANDOR_TEST_PLACEMENT_HOLD");
}

int makeLink(const QByteArray& from, const QByteArray& to) {
    if (hardLinksTurnedOff()) {
        errno = EPERM;
        return -1;
    }
    return ::link(from.constData(), to.constData());
}

// Moves the finished copy to `target` unless something is there: a hard link where the file
// system has them, else a rename that refuses to replace. False when `target` exists.
bool moveIntoPlace(const QByteArray& temporary, const QByteArray& target) {
    holdBeforeTheMove();
    if (makeLink(temporary, target) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS && errno != EXDEV)
        fail("cannot place the copy at " + target.toStdString(), errno);
    if (::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, target.constData(),
                    RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    fail("cannot place the copy at " + target.toStdString(), errno);
}

} // namespace

bool somethingAt(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

bool placeStarter(const QString& starter, const QString& target) {
    // Merely saves the copying: what appears after this look is caught by moveIntoPlace.
    if (somethingAt(target))
        return false;
    // Neither links nor renames cross file systems, hence the target's own folder.
    const QString folder = QFileInfo(target).absolutePath();
    TemporaryFile copy(folder);
    if (copy.fd < 0)
        fail("cannot create a file in " + folder.toStdString(), errno);
    copyContents(QFile::encodeName(starter), copy.fd);
    if (::close(copy.fd) != 0) {
        // Linux releases the descriptor even when close fails; closing it again in the destructor
        // could hit another file.
        copy.fd = -1;
        fail("cannot write the copy", errno);
    }
    copy.fd = -1;
    return moveIntoPlace(copy.path, QFile::encodeName(target));
}

} // namespace tools::launcher
