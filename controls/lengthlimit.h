#pragma once

#include <functional>

class QLineEdit;

namespace controls {

/// Refuses any text longer than `maximum` characters in `edit`, instead of letting the edit keep
/// only the part that fits, whatever puts it there: typing, a paste, or the accessibility
/// interface through which screen readers and automation tools set a line's whole text. The edit
/// goes back to the text it had before, and `refused` runs afterwards (to say why), outside the
/// edit's own handling of the input. Sets the edit's maximum length for this.
void refuseOverlongInput(QLineEdit* edit, int maximum, std::function<void()> refused);

} // namespace controls
