#pragma once

#include "tools/db/errors.h"

#include <csignal>

namespace tools::db {

/// A long job stopped by SIGINT, SIGTERM or SIGHUP. Thrown where the job can stop cleanly, so
/// that unwinding rolls the transaction back and removes the files not yet in place.
class Stopped : public Failure {
public:
    explicit Stopped(int signal);
    int signal() const { return m_signal; }

private:
    int m_signal;
};

/// While one lives, SIGINT, SIGTERM and SIGHUP do not end the program at once: the first is
/// noted, and the work stops at its next throwIfStopped(). Destroyed, the handlers before it
/// come back.
class StopOnSignals final {
public:
    StopOnSignals();
    ~StopOnSignals();
    StopOnSignals(const StopOnSignals&) = delete;
    StopOnSignals& operator=(const StopOnSignals&) = delete;

private:
    struct sigaction m_before[3];
};

/// The signal noted, 0 when none was.
int stopSignal();
/// Throws Stopped when a signal was noted.
void throwIfStopped();
/// The exit code of a program a signal stopped: 128 + its number, as a shell reports it.
int stoppedExitCode(int signal);

} // namespace tools::db
