/*
 * Starts the program and works its main window through simulated mouse and key input. start() must
 * come first, because every control is looked up in the window of the program it creates.
 */
#include "tests/support/driver.h"

#include <QtTest>

bool MainWindowDriver::start() {
    program = std::make_unique<app::Program>();
    program->showMainWindow();
    return QTest::qWaitForWindowActive(&form());
}

void MainWindowDriver::click(const char* name) const {
    QTest::mouseClick(find(name), Qt::LeftButton);
}

void MainWindowDriver::typeInto(const char* name, const QString& text) const {
    QTest::mouseClick(box(name), Qt::LeftButton);
    typeText(box(name), text);
}

void MainWindowDriver::clickHit(int row, int column, Qt::MouseButton button) const {
    QAbstractItemView* grid = hitList();
    // The concept column's one pixel is its left edge; other cells are clicked in their middle.
    const QRect cell = grid->visualRect(grid->model()->index(row, column));
    const QPoint point = cell.width() > 2 ? cell.center() : QPoint(cell.left(), cell.center().y());
    // Sent to the viewport, since visualRect gives its coordinates there and not in the view's
    // frame.
    QTest::mouseClick(grid->viewport(), button, {}, point);
}
