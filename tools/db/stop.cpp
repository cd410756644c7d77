/*
 * Turns a stop signal into an exception thrown at a point the work chooses. The handler only notes
 * the signal, and throwIfStopped(), called from the working code, throws Stopped for it.
 */
#include "tools/db/stop.h"

#include <cstring>

namespace tools::db {
namespace {

constexpr int Signals[] = {SIGINT, SIGTERM, SIGHUP};

// Nothing sets this back to 0, so once a signal is noted, every later throwIfStopped() throws.
volatile std::sig_atomic_t noted = 0;

extern "C" void note(int signal) {
    // The first signal wins: SIGTERM after SIGINT is still reported as SIGINT.
    if (noted == 0)
        noted = signal;
}

QString nameOf(int signal) {
    switch (signal) {
    case SIGINT:
        return QStringLiteral("SIGINT");
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    case SIGHUP:
        return QStringLiteral("SIGHUP");
    default:
        return QStringLiteral("signal %1").arg(signal);
    }
}

} // namespace

Stopped::Stopped(int signal)
    : Failure(QStringLiteral("stopped by %1; nothing was changed").arg(nameOf(signal))),
      m_signal(signal) {}

StopOnSignals::StopOnSignals() {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = note;
    action.sa_flags = SA_RESTART; // the work goes on to where it can stop cleanly
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(Signals); ++i)
        sigaction(Signals[i], &action, &m_before[i]);
}

// Puts back the handlers the constructor saved in m_before.
StopOnSignals::~StopOnSignals() {
    for (std::size_t i = 0; i < std::size(Signals); ++i)
        sigaction(Signals[i], &m_before[i], nullptr);
}

int stopSignal() {
    return noted;
}

void throwIfStopped() {
    if (noted != 0)
        throw Stopped(noted);
}

// The shell's convention: SIGINT, signal 2, gives 130.
int stoppedExitCode(int signal) {
    return 128 + signal;
}

} // namespace tools::db
