/*
 * Blocks the calling thread twice: in open until the FIFO has a writer, then in a one-byte read.
 */
#include "common/testhold.h"

#include <QByteArray>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace common {

void holdAtFifo(const char* variable) {
    const QByteArray fifo = qgetenv(variable);
    if (fifo.isEmpty())
        return;
    const int fd = ::open(fifo.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    char byte = 0;
    // Only a read interrupted by a signal is retried; a byte, end of file or another error ends
    // the wait.
    while (::read(fd, &byte, 1) < 0 && errno == EINTR) {
    }
    ::close(fd);
}

} // namespace common
