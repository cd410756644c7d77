#pragma once

namespace common {

/// For tests that must catch a program at a known point: when the environment variable
/// `variable` names a FIFO, waits until a byte comes through it (or its writer closes it);
/// returns at once when the variable is unset or the FIFO cannot be opened.
void holdAtFifo(const char* variable);

} // namespace common
