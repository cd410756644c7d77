/*
 * Restores a minimized window with showNormal(), because show() would leave it minimized, then
 * activates it.
 */
#include "shell/windows.h"

#include <QWidget>

namespace shell {

void showWindow(QWidget* window) {
    if (!window)
        return;
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    window->raise();
    window->activateWindow();
}

} // namespace shell
