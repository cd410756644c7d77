/*
 * Draws a bar on standard error that overwrites itself in place, and lets a noted signal end the
 * work. The signal check comes first in update(), so it also works where no bar is drawn.
 */
#include "tools/db/progress.h"

#include "tools/db/stop.h"

#include <cstdio>
#include <unistd.h>

namespace tools::db {

Progress::Progress(const QString& label) : m_label(label), m_terminal(isatty(STDERR_FILENO)) {
    m_started.start();
}

Progress::~Progress() {
    finish();
}

void Progress::update(qint64 done, qint64 total) {
    throwIfStopped();
    if (!m_terminal || m_started.elapsed() < 500 || total <= 0)
        return;
    // m_lastDrawn is started only by a first drawing, so m_drawn is tested before it.
    if (m_drawn && m_lastDrawn.elapsed() < 200)
        return;
    m_lastDrawn.start();
    m_drawn = true;
    const double part = std::min(1.0, static_cast<double>(done) / static_cast<double>(total));
    const int width = 30, filled = static_cast<int>(part * width);
    std::fprintf(stderr, "\r%s [%s%s] %3d%%", qPrintable(m_label),
                 QByteArray(filled, '#').constData(), QByteArray(width - filled, ' ').constData(),
                 static_cast<int>(part * 100));
    std::fflush(stderr);
}

void Progress::finish() {
    // Clearing m_drawn makes a second call, such as the destructor's, do nothing.
    if (m_drawn) {
        std::fprintf(stderr, "\r\033[K");
        std::fflush(stderr);
        m_drawn = false;
    }
}

} // namespace tools::db
