/*
 * Reads a grid through its model and sends widgets key and mouse events.
 */
#include "tests/support/widgets.h"

#include <QtTest>

QStringList gridColumn(const QAbstractItemView* grid, int column) {
    const QAbstractItemModel* model = grid->model();
    QStringList out;
    for (int row = 0; row < model->rowCount(); ++row)
        out << model->data(model->index(row, column)).toString();
    return out;
}

void typeText(QWidget* widget, const QString& text) {
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

void clickCell(QAbstractItemView* grid, int row, int column, Qt::MouseButton button) {
    const QRect cell = grid->visualRect(grid->model()->index(row, column));
    // visualRect() is in viewport coordinates, so the click goes to the viewport; sent to the grid
    // itself it would land off by the header and frame.
    QTest::mouseClick(grid->viewport(), button, {}, cell.center());
}
