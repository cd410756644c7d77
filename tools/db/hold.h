#pragma once

#include <functional>

namespace tools::db {

/// Where the tests hold a job, named by the environment variable LEXANDOR_DB_HOLD, so that they
/// meet it at a known point however quick or slow the machine is:
/// - `bar`: the first progress step waits until the bar's delay has passed (on a terminal the
///   bar is drawn then), and the job goes on;
/// - `stop`: the first progress step waits, the bar drawn, until a stop signal (stop.h) comes,
///   and the job stops there;
/// - `placing`: a new file waits just before it is put in its place (after convert kept the
///   original) until a stop signal comes, having written "held before placing" on standard
///   error.
/// Unset, nothing waits.
enum class Hold { None, Bar, Stop, Placing };

/// The hold LEXANDOR_DB_HOLD asks for.
Hold requestedHold();

/// Waits while `waiting()` holds, asking it every few milliseconds, at most ten minutes (a test
/// that went away leaves no job waiting for good).
void holdWhile(const std::function<bool()>& waiting);

/// With `placing` asked for: says so, then waits for a stop signal.
void holdBeforePlacing();

} // namespace tools::db
