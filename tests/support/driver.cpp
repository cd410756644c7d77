#include "tests/support/driver.h"

#include <QtTest>

QStringList gridColumn(const QAbstractItemView* grid, int column) {
    QAbstractItemModel* model = grid->model();
    while (model->canFetchMore({}))
        model->fetchMore({});
    QStringList out;
    for (int row = 0; row < model->rowCount(); ++row)
        out << model->data(model->index(row, column)).toString();
    return out;
}

void typeText(QWidget* widget, const QString& text) {
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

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
    QTest::mouseClick(grid->viewport(), button, {}, point);
}
