/*
 * Qt stacks override cursors, so nested objects each take back one wait cursor.
 */
#include "shell/waitcursor.h"

#include <QApplication>
#include <QCursor>

namespace shell {

WaitCursor::WaitCursor() {
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

WaitCursor::~WaitCursor() {
    QApplication::restoreOverrideCursor();
}

} // namespace shell
