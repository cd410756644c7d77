/*
 * Gives each SystemColor one fixed RGB value, whatever the desktop's theme, and applies colours to
 * a widget through its palette.
 */
#include "controls/syscolors.h"

#include <QWidget>

namespace controls {

QColor systemColor(SystemColor c) {
    switch (c) {
    case SystemColor::BtnFace:
        return QColor(0xF0, 0xF0, 0xF0);
    case SystemColor::Window:
        return QColor(0xFF, 0xFF, 0xFF);
    case SystemColor::WindowText:
        return QColor(0x00, 0x00, 0x00);
    case SystemColor::HotLight:
        return QColor(0x00, 0x66, 0xCC);
    case SystemColor::ActiveCaption:
        return QColor(0x00, 0x54, 0xE3);
    case SystemColor::Menu:
        return QColor(0xF0, 0xF0, 0xF0);
    case SystemColor::Highlight:
        return QColor(0x33, 0x99, 0xFF);
    case SystemColor::InfoText:
        return QColor(0x00, 0x00, 0x00);
    case SystemColor::WindowFrame:
        return QColor(0x00, 0x00, 0x00);
    case SystemColor::Light3D:
        return QColor(0xE3, 0xE3, 0xE3);
    }
    // Reached only by a value outside the enumerators; without a default case, compilers can warn
    // about an enumerator left out of the switch.
    return QColor(Qt::black);
}

void setColours(QWidget* w, QColor text, QColor ground) {
    // Starting from the widget's present palette leaves the roles not set below as they are.
    QPalette p = w->palette();
    // With no colour group named, setColor covers active, inactive and disabled, so the palette
    // holds the same text colour for a disabled control.
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Text, text);
    // The default QColor() is invalid and leaves the ground alone.
    if (ground.isValid()) {
        p.setColor(QPalette::Window, ground);
        w->setAutoFillBackground(true);
    }
    w->setPalette(p);
}

} // namespace controls
