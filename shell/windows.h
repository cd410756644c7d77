#pragma once

class QWidget;

namespace shell {

/// Shows a window without making it modal: visible, in front of the program's other windows and
/// active. Showing a visible window only brings it to the front; nothing is reset.
void showWindow(QWidget* window);

} // namespace shell
