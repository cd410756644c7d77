#pragma once

#include <functional>

class QLineEdit;

namespace controls {

/// Refuses typing or pasting that would make `edit` longer than its maximum length, instead of
/// letting the edit keep only the part that fits: the edit goes back to the text it had before,
/// and `refused` runs afterwards (to say why), outside the edit's own handling of the input.
void refuseOverlongInput(QLineEdit* edit, std::function<void()> refused);

} // namespace controls
