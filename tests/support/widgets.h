#pragma once

#include <QAbstractItemView>
#include <QString>
#include <QStringList>

class QWidget;

/// Every row of a grid's column as the user can scroll to it.
QStringList gridColumn(const QAbstractItemView* grid, int column);

/// Types like a user: one key press per character, whatever the alphabet (QTest::keyClicks drops
/// every character outside Latin-1, such as ő, ű and ł).
void typeText(QWidget* widget, const QString& text);

/// Clicks the middle of a grid's cell, as the user does.
void clickCell(QAbstractItemView* grid, int row, int column,
               Qt::MouseButton button = Qt::LeftButton);
