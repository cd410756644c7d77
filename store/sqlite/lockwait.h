#pragma once

struct sqlite3;

namespace store::detail {

/// How a statement on `handle` waits for another program's lock: it looks again every
/// millisecond or two for up to `timeoutMs` (0: it fails at once). SQLite's own wait sleeps ever
/// longer between looks, up to a tenth of a second, so among several busy writers one that waits
/// keeps missing its turn and can give up while the others go on; looking often gives every
/// writer its turn.
void setLockWait(sqlite3* handle, int timeoutMs);

/// How many statement steps of this process have begun to wait for another program's lock: a
/// test of a step that must never wait compares it before and after, on any machine's speed.
int lockWaitsBegun();

/// How long a writer waits for another program's lock (Connection::busyTimeoutMs(); 5 s by
/// default), for every handle the store opens.
int lockTimeoutMs();
void setLockTimeoutMs(int ms);

} // namespace store::detail
