#pragma once

#include "controls/datagrid.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace controls {

class GlyphButton;

// The windows' controls are built from their design values with these: each gets its design
// name as object name, its place and size in its parent, and its font and colours.

/// An opaque label, its text at the top left: it fills its rectangle with `ground`, its
/// parent's colour when `ground` is not valid.
QLabel* makeLabel(QWidget* parent, const char* name, const QString& caption, QRect geometry,
                  const QFont& font, QColor text, QColor ground = QColor());
/// Widens a label (never narrows it) so that its whole caption shows.
void widenToCaption(QLabel* label);
/// A picture at the top left of its rectangle; `stretch` scales it to the rectangle.
QLabel* makePicture(QWidget* parent, const char* name, QRect geometry, const char* picture,
                    bool stretch);
QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption, QRect geometry,
                        const QFont& font, QColor text);
/// A flag button of the design's size (65 x 41) showing `picture`.
GlyphButton* makeFlag(QWidget* parent, const char* name, QPoint place, const char* picture);
/// A one-line edit, black on white.
QLineEdit* makeEdit(QWidget* parent, const char* name, QRect geometry);
/// A grid with its text colour; its column titles in the design's sans serif.
DataGrid* makeGrid(QWidget* parent, const char* name, QRect geometry,
                   const DataGrid::Options& options, QColor text);

} // namespace controls
