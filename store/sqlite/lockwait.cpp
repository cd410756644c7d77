#include "store/sqlite/lockwait.h"

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstdint>

namespace store::detail {
namespace {

std::atomic<int> g_waitsBegun{0};

// SQLite calls this each time a lock is refused, `tries` counting from 0 for each statement
// step that waits; the steps of one thread never wait at the same time.
int waitForLock(void* timeout, int tries) {
    using Clock = std::chrono::steady_clock;
    thread_local Clock::time_point since;
    const Clock::time_point now = Clock::now();
    if (tries == 0) {
        since = now;
        ++g_waitsBegun;
    }
    const auto limit = std::chrono::milliseconds(reinterpret_cast<std::intptr_t>(timeout));
    if (now - since >= limit)
        return 0;
    sqlite3_sleep(tries < 50 ? 1 : 2);
    return 1;
}

int g_lockTimeoutMs = 5000;

} // namespace

int lockWaitsBegun() {
    return g_waitsBegun;
}

int lockTimeoutMs() {
    return g_lockTimeoutMs;
}

void setLockTimeoutMs(int ms) {
    g_lockTimeoutMs = ms;
}

void setLockWait(sqlite3* handle, int timeoutMs) {
    if (timeoutMs <= 0)
        sqlite3_busy_handler(handle, nullptr, nullptr);
    else
        sqlite3_busy_handler(handle, waitForLock,
                             reinterpret_cast<void*>(static_cast<std::intptr_t>(timeoutMs)));
}

} // namespace store::detail
