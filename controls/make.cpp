/*
 * Builds the windows' controls from fixed design values. Each function creates one child of the
 * given parent, which owns and deletes it, names it so that it can be found by object name, and
 * returns it for further setup. Colours go through setColours(), except in the edit, which fills
 * its own palette.
 */
#include "controls/make.h"

#include "controls/fonts.h"
#include "controls/glyphbutton.h"
#include "controls/syscolors.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace controls {

QLabel* makeLabel(QWidget* parent, const char* name, const QString& caption, QRect geometry,
                  const QFont& font, QColor text, QColor ground) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    label->setFont(font);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setColours(label, text, ground);
    return label;
}

void widenToCaption(QLabel* label) {
    // The size hint depends on the caption and font, so both must be set before. A label 100 wide
    // with a hint of 130 becomes 130; with a hint of 80 it stays at 100.
    label->resize(std::max(label->width(), label->sizeHint().width()), label->height());
}

QLabel* makePicture(QWidget* parent, const char* name, QRect geometry, const char* picture,
                    bool stretch) {
    auto* image = new QLabel(parent);
    image->setObjectName(QLatin1String(name));
    image->setGeometry(geometry);
    // A picture that cannot be loaded gives a null pixmap, and the label then shows nothing.
    image->setPixmap(QPixmap(QLatin1String(picture)));
    image->setScaledContents(stretch);
    image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return image;
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption, QRect geometry,
                        const QFont& font, QColor text) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    button->setFont(font);
    setColours(button, text);
    return button;
}

GlyphButton* makeFlag(QWidget* parent, const char* name, QPoint place, const char* picture) {
    auto* flag = new GlyphButton(parent);
    flag->setObjectName(QLatin1String(name));
    flag->setGeometry(QRect(place, QSize(65, 41)));
    // An unreadable picture gives a null image, which leaves just the button's frame. The glyph is
    // centred, the default of setGlyph().
    flag->setGlyph(QImage(QLatin1String(picture)));
    return flag;
}

QLineEdit* makeEdit(QWidget* parent, const char* name, QRect geometry) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setGeometry(geometry);
    // Changed on a copy and set back, so the palette's other roles keep their values.
    QPalette p = edit->palette();
    p.setColor(QPalette::Text, systemColor(SystemColor::WindowText));
    p.setColor(QPalette::Base, systemColor(SystemColor::Window));
    edit->setPalette(p);
    return edit;
}

DataGrid* makeGrid(QWidget* parent, const char* name, QRect geometry,
                   const DataGrid::Options& options, QColor text) {
    auto* grid = new DataGrid(parent, options);
    grid->setObjectName(QLatin1String(name));
    grid->setGeometry(geometry);
    setColours(grid, text);
    // The column titles get their own font here; the cells keep the grid's.
    grid->horizontalHeader()->setFont(designFont(SansSerif, 11));
    return grid;
}

} // namespace controls
