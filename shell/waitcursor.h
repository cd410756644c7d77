#pragma once

namespace shell {

/// The wait cursor over the whole program while it lives: a write may wait for another
/// program's lock, and the user should see that the program is at work, not frozen.
class WaitCursor final {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace shell
