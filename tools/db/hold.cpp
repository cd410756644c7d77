/*
 * Pauses a job at a chosen point by polling a condition; the environment is read afresh at each
 * request, and an unknown value means no hold.
 */
#include "tools/db/hold.h"

#include "tools/db/stop.h"

#include <QElapsedTimer>

#include <cstdio>
#include <unistd.h>

namespace tools::db {

Hold requestedHold() {
    const QByteArray name = qgetenv("LEXANDOR_DB_HOLD");
    if (name == "bar")
        return Hold::Bar;
    if (name == "stop")
        return Hold::Stop;
    if (name == "placing")
        return Hold::Placing;
    return Hold::None;
}

void holdWhile(const std::function<bool()>& waiting) {
    QElapsedTimer held;
    held.start();
    while (waiting() && held.elapsed() < 10 * 60 * 1000)
        ::usleep(10000);
}

void holdBeforePlacing() {
    if (requestedHold() != Hold::Placing)
        return;
    std::fprintf(stderr, "held before placing\n");
    // Flushed before the wait, so that a process watching for the line can answer with the signal.
    std::fflush(stderr);
    holdWhile([] { return stopSignal() == 0; });
}

} // namespace tools::db
