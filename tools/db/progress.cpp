/*
 * Draws a progress bar on stderr and gives long jobs their regular point to stop. Each update
 * first checks for a noted signal, then serves a requested hold once, then draws if the terminal,
 * the elapsed time and the total allow it. The destructor clears the bar, also when Stopped
 * unwinds through the job.
 */
#include "tools/db/progress.h"

#include "tools/db/stop.h"

#include <cstdio>
#include <unistd.h>
#include <utility>

namespace tools::db {
namespace {

constexpr qint64 BarDelayMs = 500; // a job done sooner shows no bar

} // namespace

Progress::Progress(const QString& label) : m_label(label), m_terminal(isatty(STDERR_FILENO)) {
    const Hold hold = requestedHold();
    if (hold == Hold::Bar || hold == Hold::Stop)
        m_hold = hold;
    m_started.start();
}

Progress::~Progress() {
    finish();
}

void Progress::update(qint64 done, qint64 total) {
    throwIfStopped();
    if (m_hold != Hold::None) {
        // Cleared before waiting, so only the first update holds.
        const Hold hold = std::exchange(m_hold, Hold::None);
        // Bar waits until the delay has passed; Stop waits on until a signal is noted too, which
        // the check after it turns into Stopped.
        holdWhile([&] {
            draw(done, total);
            return m_started.elapsed() < BarDelayMs || (hold == Hold::Stop && stopSignal() == 0);
        });
        throwIfStopped();
    }
    draw(done, total);
}

void Progress::draw(qint64 done, qint64 total) {
    // A total of zero or less is refused before the division below.
    if (!m_terminal || m_started.elapsed() < BarDelayMs || total <= 0)
        return;
    if (m_drawn && m_lastDrawn.elapsed() < 200)
        return;
    m_lastDrawn.start();
    m_drawn = true;
    // Capped at 1 so that done beyond total cannot make the padding negative. For 1 of 4, part is
    // 0.25, which fills 7 of 30 places and shows 25%.
    const double part = std::min(1.0, static_cast<double>(done) / static_cast<double>(total));
    const int width = 30, filled = static_cast<int>(part * width);
    std::fprintf(stderr, "\r%s [%s%s] %3d%%", qPrintable(m_label),
                 QByteArray(filled, '#').constData(), QByteArray(width - filled, ' ').constData(),
                 static_cast<int>(part * 100));
    std::fflush(stderr);
}

void Progress::finish() {
    if (m_drawn) {
        std::fprintf(stderr, "\r\033[K");
        std::fflush(stderr);
        m_drawn = false;
    }
}

} // namespace tools::db
